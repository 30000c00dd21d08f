// What a run executed, where its cycles went and what the pins did: the raw
// data behind the coverage report, the flat profile and the value change dump.
//
// The run loops call After_step once per instruction, and only when a
// recorder is on (Run_fast_limited and Go pick a loop variant with the call,
// the trace loop tests one pointer), so a run without recording pays nothing.
// After_step sees the state after the instruction, its peripheral step and a
// possible interrupt entry; the state before it is what the previous call saw.
// The fast loop's quiet stretches are told in one call at their end instead
// (Counted for coverage alone, else Stretch_end), with the same result.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/instruction_cycle.h"
#include "core/opcodes.h"
#include "core/simulator.h"

namespace tavro {

// A named stretch of CODE, first..last inclusive; a profile entry.
struct Code_function {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::string name;
};

struct Recorder_setup {
    bool coverage = false;
    bool profile = false;
    std::FILE* vcd = nullptr;  // the recorder writes, the caller opens and closes
    // Sorted by first, not overlapping. Code outside them is one entry.
    std::vector<Code_function> functions;
    // Cycles go to the function that was called (labels inside it are no
    // functions of their own: an assembler listing's), not to the one whose
    // range holds the address (a linker map's or the .cdb's functions).
    bool by_call = false;
};

struct Function_profile {
    std::string name;
    std::uint64_t calls = 0;         // calls and interrupt entries
    std::uint64_t instructions = 0;
    std::uint64_t own_cycles = 0;
    std::uint64_t total_cycles = 0;  // with its callees, without interrupts
};

constexpr const char* No_function_name = "(no symbol)";

// Signals of the waveform, in the order of their declarations.
enum Vcd_signal : std::uint8_t {
    Vcd_p0, Vcd_p1, Vcd_p2, Vcd_p3, Vcd_txd, Vcd_rxd, Vcd_int0, Vcd_int1,
    Vcd_tf0, Vcd_tf1, Vcd_ti, Vcd_ri, Vcd_level, Vcd_signal_count,
};

// How the waveform's time steps relate to machine cycles.
struct Vcd_clock {
    std::string unit = "1 us";          // the $timescale
    std::uint64_t steps_per_cycle = 1;  // 0: picoseconds, rounded per cycle
    std::uint64_t millihertz = 12'000'000'000;

    static Vcd_clock For(long double mhz);
    // The step machine cycle `cycle` starts at.
    std::uint64_t Time(std::uint64_t cycle) const {
        return steps_per_cycle != 0 ? cycle * steps_per_cycle : Rounded_time(cycle);
    }
    std::uint64_t Rounded_time(std::uint64_t cycle) const;  // steps of 1 ps
    std::string Cycle_text() const;                  // one cycle, for the header's comment
};

class Recorder {
public:
    // Takes the state the next instruction starts from.
    Recorder(const Simulator& sim, Recorder_setup setup);
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder();

    [[gnu::always_inline]] inline void After_step(const Simulator& sim);

    // Coverage alone: the counters a loop may increment itself, one per
    // step, calling Counted for those steps after them; else null.
    std::uint64_t* Counts_only() {
        return counts_.empty() || profile_on_ || vcd_ != nullptr ? nullptr : counts_.data();
    }
    // The calls and returns such a stretch logs, for the calls of each function.
    Flow_log* Counted_flows() {
        flows_.count = 0;
        return &flows_;
    }
    void Counted(const Simulator& sim, std::uint64_t steps) {
        const auto now = static_cast<std::uint32_t>(sim.m.ntp);
        cycles_ += now - last_ntp_;
        last_ntp_ = now;
        instructions_ += steps;
        next_pc_ = sim.m.PC;
        if (flows_.count != 0) Count_logged(sim.m);
        // An entry that ended the stretch, or came in its wait.
        if (sim.m.Level_top != last_level_) Count_level(sim.m);
    }

    // Profile or waveform: whole quiet stretches, told after they end. Each
    // one changes function only by its calls and returns, which the profile
    // replays from the stretch's flow log (the stop map a stretch takes marks
    // where another change would begin: the run's own stops and the
    // recorder's), and the bits of Stretch_watch end it after an interrupt
    // entry or a change of a pin or a flag, so that only its last step
    // needs a look of its own. A stretch must not begin at an address
    // the map marks. Valid during one run, after Resume.
    void Begin_stretches(const Simulator& sim, const std::uint8_t* stops);
    // The map for a stretch from the state at hand: with P0's latch other
    // than FF, a MOVX (which leaves it FF) is a pin change the waveform must see.
    const std::uint8_t* Stretch_map(const Machine_state& m) const {
        return m.Port_latch[0] == 0xFF ? merged_.data() : merged_movx_.data();
    }
    std::uint8_t Stretch_watch() const {
        const bool any = profile_on_ || vcd_ != nullptr;
        return static_cast<std::uint8_t>((any ? Stretch_watch_overflow : 0) |
                                         (vcd_ != nullptr ? Stretch_watch_ports : 0));
    }
    void End_stretches() { stops_ = nullptr; }
    // The counters a stretch increments per step, if any.
    std::uint64_t* Stretch_counts() { return counts_.empty() ? nullptr : counts_.data(); }
    // The calls, returns and RETIs a stretch logs for the profile and the
    // waveform (the level a RETI returns to); a stretch without counts logs
    // RETIs only, which is all the waveform needs.
    Flow_log* Stretch_flows() { return profile_on_ || vcd_ != nullptr ? &flows_ : nullptr; }
    // After a stretch of `steps` steps.
    void Stretch_end(const Simulator& sim, std::uint64_t steps);
    // A stretch whose last instruction waits (steps: those before it), and
    // once Finish_wait is done, the waiting step.
    void Before_wait(const Simulator& sim, std::uint64_t steps);
    void After_wait(const Simulator& sim);

    // Before a run: the next instruction is at PC, whatever was edited or
    // reset since the last step.
    void Resume(const Simulator& sim);

    // Closes open calls and ends the waveform at the last cycle. Once only.
    void Finish(const Simulator& sim);

    bool Coverage_on() const { return !counts_.empty(); }
    bool Profile_on() const { return profile_on_; }
    // Executions of the instruction at each address (coverage or profile on).
    const std::vector<std::uint64_t>& Counts() const { return counts_; }
    std::vector<Function_profile> Profile() const;
    // Calls of the function that begins at each address (profile on), else 0.
    std::vector<std::uint64_t> Calls_by_address() const;
    std::uint64_t Instructions() const { return instructions_; }
    std::uint64_t Cycles() const { return cycles_; }

private:
    struct Function_stats {
        std::uint64_t calls = 0;
        std::uint64_t instructions = 0;
        std::uint64_t own = 0;
        std::uint64_t own_while_active = 0;  // recursion: already in a span
        std::uint64_t span = 0;
        std::array<std::uint32_t, 3> active{};       // open calls from it, per level
        std::array<std::uint64_t, 3> span_start{};
    };
    struct Frame {
        std::uint16_t function = 0;  // the caller; No_frame_function for an interrupt
        std::uint8_t level = 0;      // Level_top it belongs to
        std::uint8_t sp = 0;         // SP with its return address pushed
        std::uint16_t resume = 0;    // the function running again after it (by_call)
        // A call whose next flow may still be a computed jump into the
        // function it really calls (a call through a pointer's helper).
        bool jump_may_follow = false;
    };

    // One serial frame drawn on TxD or RxD from the port's own timing.
    struct Line_frame {
        bool active = false;
        bool by_overflow = false;  // modes 1 and 3: counted in timer-1 overflows
        std::uint8_t bit_count = 0;
        std::uint16_t bits = 0;     // bit 0 first on the line
        std::uint32_t length = 0;   // overflows or cycles of the whole frame
        std::uint32_t unit = 0;     // overflows of one bit
        std::uint32_t done = 0;     // overflows counted so far
        std::uint64_t start = 0;    // cycle of the start bit
        std::uint32_t next_bit = 1; // cycle-timed frames: next boundary drawn
        long double remaining = 0;
    };
    struct Event {
        std::uint64_t time;
        std::uint8_t signal;
        std::uint8_t value;
    };

    [[gnu::always_inline]] inline void Charge(std::uint16_t function, std::uint8_t level,
                                              std::uint32_t cycles, std::uint64_t steps = 1);
    void Flow_step(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode,
                   std::uint32_t delta);
    // m: the state after the step, read only for an interrupt entry after it.
    // sp and level: after the step; target: a call's.
    void Flow(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode, std::uint32_t delta,
              std::uint8_t sp, std::uint8_t level, std::uint16_t target, std::uint16_t next);
    void Level_step(const Machine_state& m, std::uint8_t new_level, std::uint32_t entry_cycles);
    // The logged flows of a stretch up to its step `limit` (excluded), with
    // the steps between them; returns the steps taken, and the one at
    // `limit` if it is logged.
    std::uint64_t Replay_flows(const Machine_state& m, std::uint64_t limit,
                               const Flow_entry*& at_limit) {
        at_limit = nullptr;
        return flows_.count == 0 ? 0 : Replay_logged(m, limit, at_limit);
    }
    std::uint64_t Replay_logged(const Machine_state& m, std::uint64_t limit,
                                const Flow_entry*& at_limit);
    std::uint16_t Stretch_function() const { return by_call_ ? current_ : function_at_[next_pc_]; }
    void Plain_steps(std::uint64_t steps, std::uint32_t cycles);
    void Last_step(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta,
                   const Flow_entry* flow);
    void Build_marks(const Machine_state& m);
    void Functions_moved(const Machine_state& m);
    void Merge_stops();
    void Open_call(std::uint16_t function, std::uint8_t level, std::uint8_t sp);
    // The function that begins at a (named, or a handler found at its
    // vector), else No_start.
    std::uint16_t Starting_at(std::uint16_t a) const {
        const std::uint16_t f = function_at_[a];
        return f != named_count_ && functions_[f].first == a ? f : No_start;
    }
    static constexpr std::uint16_t No_start = 0xFFFF;
    // A RET over two pushed bytes or a JMP @A+DPTR from `running` to `to`.
    void Computed_jump(std::uint8_t level, std::uint16_t running, std::uint16_t to);
    void Count_jump_entries(const Machine_state& m);
    void Track_flow(std::uint16_t running, std::uint8_t opcode, std::uint8_t level, std::uint8_t sp_after,
                    bool entered, std::uint16_t target, std::uint16_t next);
    [[gnu::noinline]] void Count_step(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode);
    [[gnu::noinline]] void Count_level(const Machine_state& m) { Count_step(m, 0, 0); }
    void Count_logged(const Machine_state& m);
    void Count_logged_flow(const Machine_state& m, const Flow_entry& e);
    void Count_entry(const Machine_state& m, std::uint16_t vector, std::uint8_t level, std::uint8_t sp);
    void Close(const Frame& f);
    void Pop_frame();
    std::uint16_t Handler_function(const Machine_state& m, std::uint16_t vector);

    void Vcd_header(const Simulator& sim);
    // instruction: the step's cycles without an interrupt entry's.
    void Vcd_step(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta);
    // A pin or a flag changed, or a serial frame is (or was) under way.
    [[gnu::always_inline]] inline bool Vcd_due(const Machine_state& m) const;
    // Any step: its events queued, then shown in time order.
    [[gnu::noinline]] void Vcd_events(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta);
    void Tx_step(const Simulator& sim, std::uint64_t t_start, std::uint64_t t_end,
                 std::uint64_t t_overflow, bool overflow);
    void Rx_step(const Simulator& sim, std::uint64_t t_start, std::uint64_t t_end,
                 std::uint64_t t_overflow, bool overflow);
    void Frame_events(Line_frame& f, std::uint8_t signal, std::uint64_t t_end,
                      std::uint64_t t_overflow, bool overflow, long double remaining,
                      bool busy);
    void Start_frame(Line_frame& f, const Machine_state& m, std::uint16_t data,
                     std::uint64_t start, bool receive);
    void Add_event(std::uint64_t time, std::uint8_t signal, std::uint8_t value) {
        if (event_count_ == events_.size()) [[unlikely]] Grow_events();
        events_[event_count_++] = Event{time, signal, value};
    }
    void Grow_events();
    void Flush_events();
    void Keep_step(const Machine_state& m, std::uint8_t flags);
    bool Flag_step(const Machine_state& m, std::uint8_t flags, std::uint32_t delta, std::uint64_t t_end);
    std::uint64_t Overflow_time(const Machine_state& m, int timer, std::uint32_t delta,
                                std::uint64_t t_end) const;
    // A signal's value at t, written where it differs from the one shown.
    [[gnu::always_inline]] inline void Show(std::uint64_t t, std::uint8_t signal, std::uint8_t value);
    void Emit(std::uint8_t signal, std::uint8_t value);
    void Put_time(std::uint64_t t);  // t in cycles
    void Put_text(const char* text, std::size_t n) {
        std::memcpy(out_at_, text, n);
        out_at_ += n;
    }
    void Flush_output();

    // Counting
    std::uint16_t next_pc_ = 0;
    std::uint32_t last_ntp_ = 0;
    std::uint64_t instructions_ = 0;
    std::uint64_t cycles_ = 0;
    std::vector<std::uint64_t> counts_;

    // Profile
    bool profile_on_ = false;
    bool calls_only_ = false;  // coverage alone: the calls without the cycles
    bool by_call_ = false;
    std::uint16_t current_ = 0;  // the called function running (by_call)
    // The named ones sorted, then the entry for code outside them, then
    // handlers found at their vectors during the run.
    std::vector<Code_function> functions_;
    std::size_t named_count_ = 0;
    std::vector<std::uint16_t> function_at_; // per address
    std::vector<Function_stats> stats_;
    std::vector<Frame> frames_;
    std::array<std::uint64_t, 3> level_clock_{};
    std::uint8_t last_level_ = 0;

    // Quiet stretches
    std::vector<std::uint8_t> marks_;       // where a stretch must stop
    std::vector<std::uint8_t> marked_code_; // the code marks_ was made for
    bool marks_stale_ = true;               // function_at_ changed since
    std::vector<std::uint8_t> merged_;      // marks_ and the run's stops
    std::vector<std::uint8_t> merged_movx_; // and MOVX, for the waveform
    const std::uint8_t* stops_ = nullptr;   // the run's, during a run
    std::uint32_t wait_instruction_ = 0;    // cycles of the waiting instruction
    Flow_log flows_;

    // Waveform
    std::FILE* vcd_ = nullptr;
    Vcd_clock clock_;
    std::uint64_t time_ = 0;          // cycle of the state after the last step
    std::uint64_t written_time_ = ~std::uint64_t{0};
    std::array<std::uint8_t, 4> last_latch_{};
    std::uint8_t last_flags_ = 0;
    std::array<std::uint8_t, 4> latch_{};  // the model the events change
    std::uint8_t tx_line_ = 1;
    std::uint8_t rx_line_ = 1;
    std::array<std::uint8_t, Vcd_signal_count> shown_{};
    Line_frame tx_;
    Line_frame rx_;
    bool last_tx_busy_ = false;
    bool last_rx_busy_ = false;
    bool line_was_busy_ = false;       // either of the two
    std::uint32_t last_latch_word_ = 0;  // last_latch_ as one word
    long double last_tx_remaining_ = 0;
    long double last_rx_remaining_ = 0;
    std::uint8_t last_sbuf_out_ = 0;
    std::vector<Event> events_;  // the step's, the first event_count_ of them
    std::size_t event_count_ = 0;
    // Changes not yet handed to vcd_, written at a cursor: flushed once a
    // time's changes leave it past a chunk, so each write has room unchecked.
    std::unique_ptr<char[]> out_;
    char* out_at_ = nullptr;
    // The last time stamp as "#digits\n", the digits ending at Stamp_end,
    // copied out Stamp_copy bytes at a time.
    static constexpr int Stamp_end = 21;
    static constexpr std::size_t Stamp_copy = 24;
    std::array<char, Stamp_end + Stamp_copy> stamp_{};
    int stamp_digits_ = 0;
    std::uint64_t stamp_value_ = 0;
    std::uint32_t stamp_low_ = 0;  // stamp_value_'s last four digits
    bool finished_ = false;
};

// TF0 | TF1 | TI | RI | interrupt level, as the waveform compares them.
[[gnu::always_inline]] inline std::uint8_t Vcd_flags(const Machine_state& m) {
    return static_cast<std::uint8_t>(m.TF0 | (m.TF1 << 1) | (m.TI << 2) | (m.RI << 3) |
                                     (m.Level_stack[m.Level_top] << 4));
}

inline void Recorder::Charge(std::uint16_t function, std::uint8_t level, std::uint32_t cycles,
                             std::uint64_t steps) {
    Function_stats& f = stats_[function];
    f.instructions += steps;
    f.own += cycles;
    if (f.active[level]) f.own_while_active += cycles;
    level_clock_[level] += cycles;
}

// Is_flow_opcode and JMP @A+DPTR (a computed jump that may enter the function
// a call is for) as a table, for the per-step test.
constexpr std::array<std::uint8_t, 256> Flow_opcode = [] {
    std::array<std::uint8_t, 256> t{};
    for (int op = 0; op < 256; ++op) t[static_cast<std::size_t>(op)] = Is_flow_opcode(op) || op == 0x73;
    return t;
}();

inline bool Recorder::Vcd_due(const Machine_state& m) const {
    std::uint32_t latch;
    std::memcpy(&latch, m.Port_latch.data(), sizeof latch);
    return (latch != last_latch_word_) | (Vcd_flags(m) != last_flags_) | m.Tx_busy | m.Rx_busy |
           line_was_busy_;
}

inline void Recorder::After_step(const Simulator& sim) {
    const Machine_state& m = sim.m;
    const std::uint16_t pc = next_pc_;
    next_pc_ = m.PC;
    const auto now = static_cast<std::uint32_t>(m.ntp);
    const std::uint32_t delta = now - last_ntp_;
    last_ntp_ = now;
    cycles_ += delta;
    ++instructions_;
    if (!counts_.empty()) ++counts_[pc];
    if (profile_on_) {
        const std::uint8_t opcode = m.Code_memory[pc];
        if (Flow_opcode[opcode] | (m.Level_top != last_level_)) [[unlikely]] {
            Flow_step(m, pc, opcode, delta);
        } else {
            Charge(by_call_ ? current_ : function_at_[pc], last_level_, delta);
        }
    } else {
        if (calls_only_) {
            const std::uint8_t opcode = m.Code_memory[pc];
            if (Flow_opcode[opcode] | (m.Level_top != last_level_)) [[unlikely]] Count_step(m, pc, opcode);
        }
        last_level_ = m.Level_top;  // where a stretch's entry shows
    }
    if (vcd_ != nullptr) {
        time_ += delta;
        if (Vcd_due(m) || (sim.wire != nullptr && !sim.wire->Step_edges().empty())) [[unlikely]] {
            Vcd_step(sim, std::min<std::uint32_t>(delta, Opcode_cycles[m.Code_memory[pc]]), delta);
        }
    }
}

}  // namespace tavro
