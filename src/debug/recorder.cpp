#include "debug/recorder.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/peripherals.h"

namespace tavro {

namespace {

constexpr std::uint16_t No_frame_function = 0xFFFF;
constexpr std::size_t Output_chunk = 1 << 16;
// What one time's changes can add past a chunk: its stamp ("#", 20 digits,
// newline) and each signal once (8 bits, "b", " ", id, newline at most), and
// the overshoot of a stamp's copy.
constexpr std::size_t Output_room = 256;
static_assert(Output_room >= 22 + Vcd_signal_count * 12 + 24);
constexpr std::array<std::uint16_t, 6> Vectors = {0x0003, 0x000B, 0x0013,
                                                  0x001B, 0x0023, 0x002B};
constexpr std::uint8_t Op_ljmp = 0x02, Op_lcall = 0x12, Op_ret = 0x22, Op_reti = 0x32,
                       Op_sjmp = 0x80;

bool Is_acall(std::uint8_t op) { return (op & 0x1F) == 0x11; }
bool Is_ajmp(std::uint8_t op) { return (op & 0x1F) == 0x01; }

std::uint16_t Code_word(const Machine_state& m, std::uint16_t a) {
    return static_cast<std::uint16_t>(m.Code_memory[static_cast<std::uint16_t>(a + 1)] << 8 |
                                      m.Code_memory[static_cast<std::uint16_t>(a + 2)]);
}

// Where the call or jump at a goes (ACALL/AJMP: the 2 KB page after the instruction).
std::uint16_t Absolute_target(const Machine_state& m, std::uint16_t a) {
    const std::uint8_t op = m.Code_memory[a];
    const auto next = static_cast<std::uint16_t>(a + 2);
    return static_cast<std::uint16_t>((next & 0xF800) | ((op >> 5) << 8) |
                                      m.Code_memory[static_cast<std::uint16_t>(a + 1)]);
}

// Steps a timer counted since its last overflow, from its registers (mode
// 3 is timer 0's TL0 alone).
std::uint32_t Count_since_overflow(std::uint8_t mode, std::uint8_t tl, std::uint8_t th) {
    switch (mode) {
    case 0: return (unsigned(th) << 5) | (tl & 0x1Fu);
    case 1: return (unsigned(th) << 8) | tl;
    case 2: return static_cast<std::uint8_t>(tl - th);
    default: return tl;
    }
}

std::string Interrupt_name(std::uint16_t vector) {
    static constexpr const char* Digits = "0123456789ABCDEF";
    std::string name = "(interrupt ";
    for (int shift = 12; shift >= 0; shift -= 4) name += Digits[(vector >> shift) & 0xF];
    return name + ")";
}

}  // namespace

// The waveform's clock: a legal timescale (1, 10 or 100 of a unit) and the
// time of each machine cycle in it. Where a power of ten of at least 1 ps
// divides the cycle, a cycle is a whole number of steps (12 MHz: one step of
// 1 us); else steps are picoseconds, each cycle's time rounded on its own so
// that no error adds up over a long run.
Vcd_clock Vcd_clock::For(long double mhz) {
    Vcd_clock c;
    c.millihertz = static_cast<std::uint64_t>(std::llroundl(mhz * 1e9L));
    if (c.millihertz == 0) c.millihertz = 1;
    constexpr std::uint64_t Fs_per_cycle_times_mhz = 12'000'000'000'000'000'000u;  // 12e18
    struct Unit { const char* name; std::uint64_t fs; };
    static constexpr Unit Units[] = {{"s", 1'000'000'000'000'000u}, {"ms", 1'000'000'000'000u},
                                     {"us", 1'000'000'000u},        {"ns", 1'000'000u},
                                     {"ps", 1'000u}};
    if (Fs_per_cycle_times_mhz % c.millihertz == 0) {
        const std::uint64_t cycle_fs = Fs_per_cycle_times_mhz / c.millihertz;
        for (const Unit& u : Units) {
            for (std::uint64_t k : {100u, 10u, 1u}) {
                const std::uint64_t step = k * u.fs;
                if (step > cycle_fs || cycle_fs % step != 0) continue;
                c.unit = std::to_string(k) + " " + u.name;
                c.steps_per_cycle = cycle_fs / step;
                return c;
            }
        }
    }
    c.unit = "1 ps";
    c.steps_per_cycle = 0;
    return c;
}

std::uint64_t Vcd_clock::Rounded_time(std::uint64_t cycle) const {
    // cycle * 12e15 ps / mHz, to the nearest picosecond
    const unsigned __int128 twice = static_cast<unsigned __int128>(cycle) * 24'000'000'000'000'000u;
    return static_cast<std::uint64_t>((twice + millihertz) / (2 * static_cast<unsigned __int128>(millihertz)));
}

std::string Vcd_clock::Cycle_text() const {
    char text[96];
    if (steps_per_cycle != 0) {
        std::snprintf(text, sizeof text, "is %llu time step%s of %s",
                      static_cast<unsigned long long>(steps_per_cycle), steps_per_cycle == 1 ? "" : "s",
                      unit.c_str());
    } else {
        std::snprintf(text, sizeof text, "lasts %.3Lf ps; cycle n is at n times that, rounded to 1 ps",
                      12e15L / static_cast<long double>(millihertz));
    }
    return text;
}

namespace {

struct Signal_decl {
    char id;
    int width;
    const char* name;
};
constexpr std::array<Signal_decl, Vcd_signal_count> Signals = {{
    {'!', 8, "P0"}, {'"', 8, "P1"}, {'#', 8, "P2"}, {'$', 8, "P3"},
    {'%', 1, "TxD"}, {'&', 1, "RxD"}, {'\'', 1, "INT0"}, {'(', 1, "INT1"},
    {')', 1, "TF0"}, {'*', 1, "TF1"}, {'+', 1, "TI"}, {',', 1, "RI"},
    {'-', 2, "level"},
}};

}  // namespace

Recorder::Recorder(const Simulator& sim, Recorder_setup setup) {
    const Machine_state& m = sim.m;
    next_pc_ = m.PC;
    last_ntp_ = static_cast<std::uint32_t>(m.ntp);
    last_level_ = m.Level_top;
    if (setup.coverage || setup.profile) counts_.assign(0x10000, 0);
    profile_on_ = setup.profile;
    // Coverage alone counts the calls, without the profile's cycles.
    calls_only_ = setup.coverage && !setup.profile;
    if (profile_on_ || calls_only_) {
        std::sort(setup.functions.begin(), setup.functions.end(),
                  [](const Code_function& a, const Code_function& b) { return a.first < b.first; });
        for (Code_function& f : setup.functions) {
            if (f.last < f.first) continue;
            if (!functions_.empty() && f.first <= functions_.back().last) continue;  // overlap
            functions_.push_back(std::move(f));
        }
        named_count_ = functions_.size();
        functions_.push_back(Code_function{0, 0, No_function_name});
        const auto outside = static_cast<std::uint16_t>(named_count_);
        function_at_.assign(0x10000, outside);
        for (std::size_t i = 0; i + 1 < functions_.size(); ++i) {
            std::fill(function_at_.begin() + functions_[i].first,
                      function_at_.begin() + functions_[i].last + 1, static_cast<std::uint16_t>(i));
        }
        stats_.resize(functions_.size());
        frames_.reserve(64);
        by_call_ = setup.by_call;
        current_ = function_at_[m.PC];
    }
    vcd_ = setup.vcd;
    if (vcd_ != nullptr) {
        time_ = static_cast<std::uint32_t>(m.ntp);
        last_latch_ = m.Port_latch;
        latch_ = m.Port_latch;
        last_flags_ = Vcd_flags(m);
        last_tx_busy_ = false;  // a frame under way shows from the next write on
        last_rx_busy_ = m.Rx_busy;
        line_was_busy_ = last_rx_busy_;
        std::memcpy(&last_latch_word_, m.Port_latch.data(), sizeof last_latch_word_);
        last_tx_remaining_ = m.Tx_remaining;
        last_rx_remaining_ = m.Rx_remaining;
        last_sbuf_out_ = m.Sbuf_out;
        events_.resize(32);
        out_ = std::make_unique_for_overwrite<char[]>(Output_chunk + Output_room);
        out_at_ = out_.get();
        Vcd_header(sim);
    }
}

Recorder::~Recorder() = default;

void Recorder::Resume(const Simulator& sim) {
    const Machine_state& m = sim.m;
    next_pc_ = m.PC;
    last_ntp_ = static_cast<std::uint32_t>(m.ntp);
    if ((profile_on_ || calls_only_) && m.Level_top < last_level_) {
        while (!frames_.empty() && frames_.back().level > m.Level_top) Pop_frame();
    }
    last_level_ = m.Level_top;
}

// ---- Quiet stretches ----

namespace {

constexpr std::uint8_t Op_jmp_a_dptr = 0x73;
constexpr std::uint32_t Interrupt_entry_cycles = 2;  // the hardware LCALL

// Where the instruction at a jumps to, if it names the target itself.
bool Jump_target(const Machine_state& m, std::uint16_t a, std::uint16_t& target) {
    const std::uint8_t op = m.Code_memory[a];
    const auto byte = [&](int k) { return m.Code_memory[static_cast<std::uint16_t>(a + k)]; };
    const auto relative = [&](int length, int k) {
        return static_cast<std::uint16_t>(a + length + static_cast<std::int8_t>(byte(k)));
    };
    if (Is_ajmp(op)) {
        target = Absolute_target(m, a);
        return true;
    }
    switch (op) {
    case Op_ljmp: target = Code_word(m, a); return true;
    case Op_sjmp: case 0x40: case 0x50: case 0x60: case 0x70:  // SJMP JC JNC JZ JNZ
        target = relative(2, 1);
        return true;
    case 0x10: case 0x20: case 0x30: case 0xD5:  // JBC JB JNB, DJNZ direct
        target = relative(3, 2);
        return true;
    default: break;
    }
    if (op >= 0xB4 && op <= 0xBF) {  // CJNE
        target = relative(3, 2);
        return true;
    }
    if (op >= 0xD8) {  // DJNZ Rn
        target = relative(2, 1);
        return true;
    }
    return false;
}

}  // namespace

// Every byte is taken as an instruction's start, whether code reaches it or
// not: a mark too many only ends a stretch early.
void Recorder::Build_marks(const Machine_state& m) {
    marks_.assign(0x10000, 0);
    marked_code_.assign(m.Code_memory.begin(), m.Code_memory.end());
    marks_stale_ = false;
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        const auto a = static_cast<std::uint16_t>(i);
        const std::uint8_t op = m.Code_memory[a];
        // Calls, returns and RETIs are in the stretch's flow log; a JMP
        // @A+DPTR is a step of its own.
        if (profile_on_ && op == Op_jmp_a_dptr) marks_[a] = 1;
        if (!profile_on_ || by_call_) continue;
        // Into another function without a call: the stretch ends before the
        // first instruction there, so that each one charges one function.
        const std::uint16_t here = function_at_[a];
        const auto next = static_cast<std::uint16_t>(a + Opcode_shapes[op].length);
        if (function_at_[next] != here) marks_[next] = 1;
        std::uint16_t target = 0;
        if (Jump_target(m, a, target) && function_at_[target] != here) marks_[target] = 1;
    }
}

void Recorder::Merge_stops() {
    merged_.resize(0x10000);
    for (std::size_t a = 0; a < 0x10000; ++a) merged_[a] = marks_[a] | stops_[a];
    merged_movx_ = merged_;
    if (vcd_ == nullptr) return;
    for (std::size_t a = 0; a < 0x10000; ++a) {
        const std::uint8_t op = marked_code_[a];
        // MOVX A,@Ri / A,@DPTR and @Ri,A / @DPTR,A
        if ((op & 0xEC) == 0xE0 && (op & 0x03) != 0x01) merged_movx_[a] = 1;
    }
}

void Recorder::Begin_stretches(const Simulator& sim, const std::uint8_t* stops) {
    const Machine_state& m = sim.m;
    stops_ = stops;
    flows_.count = 0;
    if (marks_stale_ ||
        std::memcmp(marked_code_.data(), m.Code_memory.data(), m.Code_memory.size()) != 0) {
        Build_marks(m);
    }
    Merge_stops();
}

// Steps with nothing to see but their count and cycles: no call, return or
// level change, no signal changed, all in the function the stretch began in.
void Recorder::Plain_steps(std::uint64_t steps, std::uint32_t cycles) {
    cycles_ += cycles;
    instructions_ += steps;
    if (profile_on_) Charge(Stretch_function(), last_level_, cycles, steps);
    if (vcd_ != nullptr) time_ += cycles;
}

std::uint64_t Recorder::Replay_logged(const Machine_state& m, std::uint64_t limit,
                                      const Flow_entry*& at_limit) {
    std::uint64_t step = 0;
    for (unsigned i = 0; i < flows_.count; ++i) {
        const Flow_entry& e = flows_.entries[i];
        if (e.step >= limit) {
            if (e.step == limit) at_limit = &e;
            break;
        }
        Plain_steps(e.step - step, e.start - last_ntp_);
        const std::uint32_t own = Opcode_cycles[e.opcode];
        cycles_ += own;
        ++instructions_;
        // Inside a stretch no interrupt entry follows it: that ends the stretch.
        if (profile_on_) {
            Flow(m, e.pc, e.opcode, own, e.sp, e.level, e.next, e.next);
        } else {
            if (calls_only_) Count_logged_flow(m, e);
            last_level_ = e.level;
        }
        if (vcd_ != nullptr) {
            time_ += own;
            // A RETI's level is the one change of its step: a pin or a flag
            // would have ended the stretch.
            const auto flags = static_cast<std::uint8_t>((last_flags_ & 0x0F) | e.priority << 4);
            if (flags != last_flags_) {
                Show(time_, Vcd_level, e.priority);
                if (out_at_ >= out_.get() + Output_chunk) Flush_output();
                last_flags_ = flags;
            }
        }
        last_ntp_ = e.start + own;
        next_pc_ = e.next;
        step = e.step + 1u;
    }
    flows_.count = 0;
    return step;
}

// A stretch's last step, as After_step takes it; its counter is the loop's.
void Recorder::Last_step(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta,
                         const Flow_entry* flow) {
    const Machine_state& m = sim.m;
    cycles_ += delta;
    ++instructions_;
    const std::uint32_t own = std::min(delta, instruction);
    if (profile_on_) {
        const std::uint8_t level = last_level_;
        const bool entered = m.Level_top > level;
        if (flow != nullptr) {
            Flow_step(m, flow->pc, flow->opcode, delta);
        } else {
            Charge(Stretch_function(), level, entered ? own : delta);
            if (m.Level_top != level) Level_step(m, m.Level_top, entered ? delta - own : 0);
        }
    } else if (calls_only_) {
        if (flow != nullptr) {
            Count_step(m, flow->pc, flow->opcode);
        } else if (m.Level_top != last_level_) {
            Count_step(m, 0, 0);
        }
    } else {
        last_level_ = m.Level_top;
    }
    if (vcd_ != nullptr) {
        time_ += delta;
        if (Vcd_due(m)) Vcd_step(sim, own, delta);
    }
}

void Recorder::Stretch_end(const Simulator& sim, std::uint64_t steps) {
    const Machine_state& m = sim.m;
    const auto now = static_cast<std::uint32_t>(m.ntp);
    if (steps != 0) {
        // The last instruction began at Cycle_start; an entry after it is the
        // hardware call's two cycles.
        const auto start = static_cast<std::uint32_t>(m.Cycle_start);
        const Flow_entry* last_flow = nullptr;
        const std::uint64_t replayed = Replay_flows(m, steps - 1, last_flow);
        const std::uint32_t last = now - start;
        const std::uint32_t entry = m.Level_top > last_level_ ? Interrupt_entry_cycles : 0;
        Plain_steps(steps - 1 - replayed, start - last_ntp_);
        Last_step(sim, last - std::min(last, entry), last, last_flow);
    }
    last_ntp_ = now;
    next_pc_ = m.PC;
}

void Recorder::Before_wait(const Simulator& sim, std::uint64_t steps) {
    const Machine_state& m = sim.m;
    const auto start = static_cast<std::uint32_t>(m.Cycle_start);
    const Flow_entry* waiting = nullptr;  // no flow instruction waits
    const std::uint64_t replayed = Replay_flows(m, steps, waiting);
    Plain_steps(steps - replayed, start - last_ntp_);
    wait_instruction_ = static_cast<std::uint32_t>(m.ntp) - start;
    last_ntp_ = start;
}

void Recorder::After_wait(const Simulator& sim) {
    const auto now = static_cast<std::uint32_t>(sim.m.ntp);
    Last_step(sim, wait_instruction_, now - last_ntp_, nullptr);
    last_ntp_ = now;
    next_pc_ = sim.m.PC;
}

// ---- Profile ----

void Recorder::Open_call(std::uint16_t function, std::uint8_t level, std::uint8_t sp) {
    // Calls whose return address the new one overwrote are over.
    while (!frames_.empty() && frames_.back().level == level && frames_.back().sp >= sp) {
        Close(frames_.back());
        frames_.pop_back();
    }
    // Only the first flow after a call can be the jump into what it calls.
    if (!frames_.empty() && frames_.back().level == level) frames_.back().jump_may_follow = false;
    Function_stats& f = stats_[function];
    if (f.active[level]++ == 0) f.span_start[level] = level_clock_[level];
    frames_.push_back(Frame{function, level, sp, function, true});
}

// A function entered at its first address by the computed jump that follows
// a call is called once, by that call; a jump inside the running function,
// or one that follows no call, enters nothing.
void Recorder::Computed_jump(std::uint8_t level, std::uint16_t running, std::uint16_t to) {
    if (frames_.empty()) return;
    Frame& call = frames_.back();
    if (call.level != level || !call.jump_may_follow) return;
    call.jump_may_follow = false;
    const std::uint16_t f = Starting_at(to);
    if (f == No_start || f == running) return;
    ++stats_[f].calls;
    if (by_call_) current_ = f;
}

void Recorder::Pop_frame() {
    Close(frames_.back());
    current_ = frames_.back().resume;
    frames_.pop_back();
}

void Recorder::Close(const Frame& frame) {
    if (frame.function == No_frame_function) return;
    Function_stats& f = stats_[frame.function];
    if (--f.active[frame.level] == 0) f.span += level_clock_[frame.level] - f.span_start[frame.level];
}

std::uint16_t Recorder::Handler_function(const Machine_state& m, std::uint16_t vector) {
    const std::uint8_t op = m.Code_memory[vector];
    std::uint16_t target = vector;
    if (op == Op_ljmp) {
        target = Code_word(m, vector);
    } else if (Is_ajmp(op)) {
        target = Absolute_target(m, vector);
    } else if (op == Op_sjmp) {
        target = static_cast<std::uint16_t>(vector + 2 +
                                            static_cast<std::int8_t>(m.Code_memory[vector + 1]));
    }
    std::uint16_t handler = function_at_[target];
    if (handler > named_count_) return handler;  // found at an earlier entry
    const bool named_here = handler < named_count_ && functions_[handler].first == target;
    if (target == vector && !named_here) {
        // A handler in place at its vector with no name of its own: an entry
        // from the vector to the next named code (or the next vector).
        const auto named_end = functions_.begin() + named_count_;
        const auto next = std::upper_bound(functions_.begin(), named_end, vector,
                                           [](std::uint16_t a, const Code_function& f) {
                                               return a < f.first;
                                           });
        const std::uint32_t end = next != named_end ? next->first : std::uint32_t{vector} + 8;
        handler = static_cast<std::uint16_t>(functions_.size());
        functions_.push_back(Code_function{vector, static_cast<std::uint16_t>(end - 1),
                                           Interrupt_name(vector)});
        stats_.emplace_back();
        std::fill(function_at_.begin() + vector, function_at_.begin() + end, handler);
        Functions_moved(m);
        return handler;
    }
    // The jump at the vector belongs to the handler it leads to.
    if (function_at_[vector] != handler) {
        function_at_[vector] = handler;
        Functions_moved(m);
    }
    return handler;
}

// Where a stretch must end depends on which function holds each address.
void Recorder::Functions_moved(const Machine_state& m) {
    if (by_call_) return;
    marks_stale_ = true;
    if (stops_ != nullptr) {
        Build_marks(m);
        Merge_stops();
    }
}

void Recorder::Flow_step(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode,
                         std::uint32_t delta) {
    const bool call = opcode == Op_lcall || Is_acall(opcode);
    const std::uint16_t target =
        !call ? 0 : opcode == Op_lcall ? Code_word(m, pc) : Absolute_target(m, pc);
    Flow(m, pc, opcode, delta, m.SP, m.Level_top, target, m.PC);
}

void Recorder::Flow(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode,
                    std::uint32_t delta, std::uint8_t sp_after, std::uint8_t new_level,
                    std::uint16_t target, std::uint16_t next) {
    const std::uint8_t level = last_level_;
    const bool entered = new_level > level;
    const std::uint32_t own_cycles = std::min<std::uint32_t>(delta, Opcode_cycles[opcode]);
    const std::uint32_t entry_cycles = entered ? delta - own_cycles : 0;
    const std::uint16_t running = by_call_ ? current_ : function_at_[pc];
    Charge(running, level, entered ? own_cycles : delta);

    Track_flow(running, opcode, level, sp_after, entered, target, next);
    if (new_level != level) Level_step(m, new_level, entry_cycles);
}

// The calls a flow step makes or ends, at `level` (the step's own level; an
// entry after it is the caller's to take).
void Recorder::Track_flow(std::uint16_t running, std::uint8_t opcode, std::uint8_t level,
                          std::uint8_t sp_after, bool entered, std::uint16_t target, std::uint16_t next) {
    if (opcode == Op_lcall || Is_acall(opcode)) {
        const auto sp = static_cast<std::uint8_t>(entered ? sp_after - 2 : sp_after);
        Open_call(running, level, sp);
        current_ = function_at_[target];
        // A call into a function's middle (code without a name of its own)
        // is no call of the function whose range holds it.
        if (Starting_at(target) == current_) ++stats_[current_].calls;
    } else if (opcode == Op_ret || opcode == Op_reti) {
        bool returned = false;
        while (!frames_.empty() && frames_.back().level == level && frames_.back().sp > sp_after) {
            Pop_frame();
            returned = true;
        }
        // A RET that closes no call jumps (PUSH, PUSH, RET).
        if (!returned && opcode == Op_ret && !entered) Computed_jump(level, running, next);
    } else if (opcode == Op_jmp_a_dptr && !entered) {
        Computed_jump(level, running, next);
    }
}

// Coverage alone: a flow step or a level change of a step of its own. An
// interrupt's entry opens a frame of its level, so that the calls in the
// handler stay apart; the handlers' entries are counted at the end.
namespace {

// Where an interrupt entered after the step: the return address it pushed.
std::uint16_t Interrupted_pc(const Machine_state& m) {
    if (m.SP >= 0x80 && !m.Timer2) return m.PC;  // pushed nowhere
    return static_cast<std::uint16_t>(m.Iram[m.SP] << 8 | m.Iram[static_cast<std::uint8_t>(m.SP - 1)]);
}

}  // namespace

void Recorder::Count_step(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode) {
    const std::uint8_t level = last_level_;
    const bool entered = m.Level_top > level;
    if (Flow_opcode[opcode]) {
        const bool call = opcode == Op_lcall || Is_acall(opcode);
        const std::uint16_t target = !call ? 0 : opcode == Op_lcall ? Code_word(m, pc) : Absolute_target(m, pc);
        const std::uint16_t next = entered ? Interrupted_pc(m) : m.PC;
        Track_flow(by_call_ ? current_ : function_at_[pc], opcode, level, m.SP, entered, target, next);
    }
    if (m.Level_top < level) {
        while (!frames_.empty() && frames_.back().level > m.Level_top) Pop_frame();
    } else if (entered) {
        Count_entry(m, m.PC, m.Level_top, m.SP);
    }
    last_level_ = m.Level_top;
}

// An interrupt's entry to vector at level: its handler's call, as Level_step
// counts it, and a frame of its level, so that the calls in the handler stay apart.
void Recorder::Count_entry(const Machine_state& m, std::uint16_t vector, std::uint8_t level, std::uint8_t sp) {
    const std::uint16_t handler = Handler_function(m, vector);
    ++stats_[handler].calls;
    frames_.push_back(Frame{No_frame_function, level, sp, current_});
    current_ = handler;
}

// The flows a counted stretch logged. An interrupt's entry inside the
// stretch shows only as the higher level of the flows after it.
void Recorder::Count_logged(const Machine_state& m) {
    for (unsigned i = 0; i < flows_.count; ++i) Count_logged_flow(m, flows_.entries[i]);
    flows_.count = 0;
}

void Recorder::Count_logged_flow(const Machine_state& m, const Flow_entry& e) {
    last_level_ = e.level;
    if (e.opcode == Flow_interrupt_entry) return Count_entry(m, e.next, e.level, e.sp);
    const std::uint16_t running = by_call_ ? current_ : function_at_[e.pc];
    // Back to e.level after a RETI: what ran above it is over.
    if (e.opcode == Op_reti) {
        while (!frames_.empty() && frames_.back().level > e.level) Pop_frame();
    }
    Track_flow(running, e.opcode, e.level, e.sp, false, e.next, e.next);
}

// The step's end at a level other than its start's: a RETI's or a reset's
// lower one closes what ran above it, an entry opens its handler.
void Recorder::Level_step(const Machine_state& m, std::uint8_t new_level,
                          std::uint32_t entry_cycles) {
    const std::uint8_t level = last_level_;
    const bool entered = new_level > level;
    if (new_level < level) {
        while (!frames_.empty() && frames_.back().level > new_level) Pop_frame();
    }
    if (entered) {
        const std::uint16_t handler = Handler_function(m, m.PC);
        Function_stats& h = stats_[handler];
        ++h.calls;
        h.own += entry_cycles;  // the entry's own cycles (the hardware call) count for the handler
        if (h.active[new_level]) h.own_while_active += entry_cycles;
        level_clock_[new_level] += entry_cycles;
        frames_.push_back(Frame{No_frame_function, new_level, m.SP, current_});
        current_ = handler;
    }
    last_level_ = new_level;
}

std::vector<Function_profile> Recorder::Profile() const {
    std::vector<Function_profile> out;
    if (!profile_on_) return out;
    for (std::size_t i = 0; i < stats_.size(); ++i) {
        const Function_stats& s = stats_[i];
        if (s.instructions == 0 && s.calls == 0 && s.own == 0) continue;
        Function_profile p;
        p.name = functions_[i].name;
        p.calls = s.calls;
        p.instructions = s.instructions;
        p.own_cycles = s.own;
        p.total_cycles = s.own - s.own_while_active + s.span;
        out.push_back(std::move(p));
    }
    std::stable_sort(out.begin(), out.end(), [](const Function_profile& a, const Function_profile& b) {
        return a.own_cycles > b.own_cycles;
    });
    return out;
}

std::vector<std::uint64_t> Recorder::Calls_by_address() const {
    std::vector<std::uint64_t> calls(0x10000, 0);
    for (std::size_t i = 0; i < named_count_; ++i) calls[functions_[i].first] = stats_[i].calls;
    return calls;
}

// A jump of its own (LJMP, AJMP, SJMP) from another function to a function's
// first address enters it, as the startup code enters main: each time the
// jump ran. Jumps are no steps the recorder sees one by one, so they are
// counted once, from the counts and the code. Among a listing's labels
// (by_call) a jump is never a call.
void Recorder::Count_jump_entries(const Machine_state& m) {
    if (by_call_ || counts_.empty()) return;
    for (std::uint32_t a = 0; a < 0x10000; ++a) {
        if (counts_[a] == 0) continue;
        const auto at = static_cast<std::uint16_t>(a);
        const std::uint8_t op = m.Code_memory[at];
        std::uint16_t target;
        if (op == Op_ljmp) {
            target = Code_word(m, at);
        } else if (Is_ajmp(op)) {
            target = Absolute_target(m, at);
        } else if (op == Op_sjmp) {
            target = static_cast<std::uint16_t>(at + 2 + static_cast<std::int8_t>(m.Code_memory[static_cast<std::uint16_t>(at + 1)]));
        } else {
            continue;
        }
        const std::uint16_t f = Starting_at(target);
        if (f != No_start && f != function_at_[at]) stats_[f].calls += counts_[a];
    }
}

void Recorder::Finish(const Simulator& sim) {
    if (finished_) return;
    finished_ = true;
    if (profile_on_ || calls_only_) Count_jump_entries(sim.m);
    while (!frames_.empty()) {
        Close(frames_.back());
        frames_.pop_back();
    }
    if (vcd_ != nullptr) {
        (void)sim;
        // The last step's time, so that a viewer shows the run to its end.
        if (written_time_ != time_) Put_time(time_);
        Flush_output();
    }
}

// ---- Waveform ----

void Recorder::Vcd_header(const Simulator& sim) {
    const Machine_state& m = sim.m;
    std::fprintf(vcd_, "$date\n  TAVRO run\n$end\n$version\n  TAVRO 8051 simulator\n$end\n");
    clock_ = Vcd_clock::For(m.Fre);
    std::fprintf(vcd_,
                 "$comment\n  One machine cycle (12 clocks at %.6Lg MHz) %s.\n$end\n", m.Fre,
                 clock_.Cycle_text().c_str());
    std::fprintf(vcd_, "$timescale %s $end\n$scope module mcs51 $end\n", clock_.unit.c_str());
    for (const Signal_decl& s : Signals) {
        if (s.width == 1) {
            std::fprintf(vcd_, "$var wire 1 %c %s $end\n", s.id, s.name);
        } else {
            std::fprintf(vcd_, "$var wire %d %c %s [%d:0] $end\n", s.width, s.id, s.name, s.width - 1);
        }
    }
    std::fprintf(vcd_, "$upscope $end\n$enddefinitions $end\n");
    std::fprintf(vcd_, "#%llu\n$dumpvars\n", static_cast<unsigned long long>(clock_.Time(time_)));
    written_time_ = time_;
    shown_[Vcd_p0] = m.Port_latch[0];
    shown_[Vcd_p1] = m.Port_latch[1];
    shown_[Vcd_p2] = m.Port_latch[2];
    shown_[Vcd_p3] = m.Port_latch[3];
    shown_[Vcd_txd] = (m.Port_latch[3] >> 1) & 1;
    shown_[Vcd_rxd] = m.Port_latch[3] & 1;
    shown_[Vcd_int0] = (m.Port_latch[3] >> 2) & 1;
    shown_[Vcd_int1] = (m.Port_latch[3] >> 3) & 1;
    shown_[Vcd_tf0] = m.TF0;
    shown_[Vcd_tf1] = m.TF1;
    shown_[Vcd_ti] = m.TI;
    shown_[Vcd_ri] = m.RI;
    shown_[Vcd_level] = m.Level_stack[m.Level_top];
    for (std::uint8_t s = 0; s < Vcd_signal_count; ++s) Emit(s, shown_[s]);
    Put_text("$end\n", 5);
}

namespace {

// Emit writes each kind of signal in its own way and derives the id.
static_assert([] {
    for (std::size_t s = 0; s < Signals.size(); ++s) {
        const int width = s <= Vcd_p3 ? 8 : s == Vcd_level ? 2 : 1;
        if (Signals[s].id != static_cast<char>('!' + s) || Signals[s].width != width) return false;
    }
    return true;
}());

// Each byte's bits as text, highest first.
constexpr auto Byte_bits = [] {
    std::array<std::array<char, 8>, 256> t{};
    for (int v = 0; v < 256; ++v) {
        for (int i = 0; i < 8; ++i) t[v][i] = (v >> (7 - i)) & 1 ? '1' : '0';
    }
    return t;
}();

constexpr auto Digit_pairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[2 * i] = static_cast<char>('0' + i / 10);
        t[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// 10^k, except that the first entry is 0 so that 0 has one digit too.
constexpr auto Digit_bounds = [] {
    std::array<std::uint64_t, 20> t{};
    std::uint64_t p = 1;
    for (std::size_t k = 1; k < t.size(); ++k) t[k] = p *= 10;
    return t;
}();

int Decimal_digits(std::uint64_t v) {
    // bit_width * log10(2) is the count of digits or one less.
    const int low = (std::bit_width(v) * 1233) >> 12;
    return low + (v >= Digit_bounds[static_cast<std::size_t>(low)]);
}

void Put_pair(char* at, std::uint32_t v) { std::memcpy(at, Digit_pairs.data() + 2 * v, 2); }

}  // namespace

// The changes go through a buffer of their own: formatting them with
// printf would cost more than the run of a program that changes its pins often.
void Recorder::Emit(std::uint8_t signal, std::uint8_t value) {
    char* const p = out_at_;
    const char id = static_cast<char>('!' + signal);
    if (signal <= Vcd_p3) {
        p[0] = 'b';
        std::memcpy(p + 1, Byte_bits[value].data(), 8);
        p[9] = ' ';
        p[10] = id;
        p[11] = '\n';
        out_at_ = p + 12;
    } else if (signal < Vcd_level) {
        p[0] = value ? '1' : '0';
        p[1] = id;
        p[2] = '\n';
        out_at_ = p + 3;
    } else {
        p[0] = 'b';
        p[1] = static_cast<char>('0' + ((value >> 1) & 1));
        p[2] = static_cast<char>('0' + (value & 1));
        p[3] = ' ';
        p[4] = id;
        p[5] = '\n';
        out_at_ = p + 6;
    }
}

// The stamp is kept as text: the next one mostly differs in its last four
// digits only, which are written over (a division of 64 bits per digit
// pair would cost more than the rest of the step's writing).
void Recorder::Put_time(std::uint64_t t) {
    const std::uint64_t v = clock_.Time(t);
    char* const end = stamp_.data() + Stamp_end;  // after the last digit
    const std::uint64_t low = v >= stamp_value_ ? stamp_low_ + (v - stamp_value_) : ~std::uint64_t{0};
    if (stamp_value_ >= 1000 && low < 10000) {
        // Four digits or more before and after: only the last four change.
        const auto last = static_cast<std::uint32_t>(low);
        Put_pair(end - 4, last / 100);
        Put_pair(end - 2, last % 100);
        stamp_low_ = last;
    } else {
        stamp_digits_ = Decimal_digits(v);
        end[-stamp_digits_ - 1] = '#';
        end[0] = '\n';
        std::uint64_t rest = v;
        char* p = end;
        for (; rest >= 100; rest /= 100) Put_pair(p -= 2, static_cast<std::uint32_t>(rest % 100));
        if (rest >= 10) {
            Put_pair(p - 2, static_cast<std::uint32_t>(rest));
        } else {
            p[-1] = static_cast<char>('0' + rest);
        }
        stamp_low_ = static_cast<std::uint32_t>(v % 10000);
    }
    stamp_value_ = v;
    // A copy of fixed length; what follows the newline is written over.
    std::memcpy(out_at_, end - stamp_digits_ - 1, Stamp_copy);
    out_at_ += stamp_digits_ + 2;
}

void Recorder::Flush_output() {
    if (out_at_ != out_.get()) {
        std::fwrite(out_.get(), 1, static_cast<std::size_t>(out_at_ - out_.get()), vcd_);
    }
    out_at_ = out_.get();
}

inline void Recorder::Show(std::uint64_t t, std::uint8_t signal, std::uint8_t value) {
    if (value == shown_[signal]) return;
    if (written_time_ != t) {
        Put_time(t);
        written_time_ = t;
    }
    Emit(signal, value);
    shown_[signal] = value;
}

// A long wait can pass a whole serial frame in one step.
void Recorder::Grow_events() { events_.resize(events_.size() * 2); }

// Applies the step's events in time order; the derived pins (P3 with the
// serial lines, TxD, RxD, INT0, INT1) follow the latch and the lines.
void Recorder::Flush_events() {
    Event* const events = events_.data();
    const std::size_t count = event_count_;
    if (count == 1 && events[0].signal > Vcd_rxd) {
        // One flag or the level changed.
        event_count_ = 0;
        Show(events[0].time, events[0].signal, events[0].value);
        if (out_at_ >= out_.get() + Output_chunk) Flush_output();
        return;
    }
    // A handful of events, nearly in order: an insertion sort, stable and
    // without the allocation of std::stable_sort.
    for (std::size_t k = 1; k < count; ++k) {
        const Event e = events[k];
        std::size_t j = k;
        for (; j > 0 && events[j - 1].time > e.time; --j) events[j] = events[j - 1];
        events[j] = e;
    }
    constexpr unsigned P3_and_its_pins = 1u << Vcd_p3 | 1u << Vcd_txd | 1u << Vcd_rxd |
                                         1u << Vcd_int0 | 1u << Vcd_int1;
    std::size_t i = 0;
    while (i < count) {
        const std::uint64_t t = events[i].time;
        std::array<std::uint8_t, Vcd_signal_count> now = shown_;
        // Only the signals an event can have changed are compared: P0..P2
        // show their latch as it was after the last time's events.
        unsigned touched = 0;
        for (; i < count && events[i].time == t; ++i) {
            const Event& e = events[i];
            if (e.signal < Vcd_p3) {
                latch_[e.signal] = e.value;
                now[e.signal] = e.value;
                touched |= 1u << e.signal;
            } else if (e.signal <= Vcd_rxd) {
                if (e.signal == Vcd_p3) {
                    latch_[3] = e.value;
                } else if (e.signal == Vcd_txd) {
                    tx_line_ = e.value;
                } else {
                    rx_line_ = e.value;
                }
                touched |= P3_and_its_pins;
            } else {
                now[e.signal] = e.value;  // a flag or the level: the last one stands
                touched |= 1u << e.signal;
            }
        }
        if (touched & P3_and_its_pins) {
            const std::uint8_t p3 = static_cast<std::uint8_t>(
                (latch_[3] & ~0x03) | (latch_[3] & 0x02 & (tx_line_ << 1)) | (latch_[3] & 0x01 & rx_line_));
            now[Vcd_p3] = p3;
            now[Vcd_txd] = (p3 >> 1) & 1;
            now[Vcd_rxd] = p3 & 1;
            now[Vcd_int0] = (p3 >> 2) & 1;
            now[Vcd_int1] = (p3 >> 3) & 1;
        }
        for (; touched != 0; touched &= touched - 1) {
            const auto sig = static_cast<std::uint8_t>(std::countr_zero(touched));
            Show(t, sig, now[sig]);
        }
        if (out_at_ >= out_.get() + Output_chunk) Flush_output();
    }
    event_count_ = 0;
}

void Recorder::Start_frame(Line_frame& f, const Machine_state& m, std::uint16_t data,
                           std::uint64_t start, bool receive) {
    f = Line_frame{};
    f.active = true;
    f.start = start;
    f.length = static_cast<std::uint32_t>(
        Serial_frame_length(m, receive ? Serial_direction::Receive : Serial_direction::Transmit));
    switch (m.Serial_mode) {
    case 0:  // 8 data bits, one per machine cycle, after the idle cycle
        f.bit_count = 9;
        f.bits = static_cast<std::uint16_t>(1 | (data & 0xFF) << 1);
        break;
    case 1:  // start bit, 8 data bits, stop bit
        f.bit_count = 10;
        f.bits = static_cast<std::uint16_t>((data & 0xFF) << 1 | 1u << 9);
        break;
    default:  // start bit, 8 data bits, the ninth bit, stop bit
        f.bit_count = 11;
        f.bits = static_cast<std::uint16_t>((data & 0x1FF) << 1 | 1u << 10);
        break;
    }
    f.by_overflow = m.Serial_mode == 1 || m.Serial_mode == 3;
    f.unit = f.by_overflow ? f.length / f.bit_count : 0;
}

// Draws the bit boundaries a frame passed in this step; ends the frame when
// the port is done with it (or drops it, as a reset does).
void Recorder::Frame_events(Line_frame& f, std::uint8_t signal, std::uint64_t t_end,
                            std::uint64_t t_overflow, bool overflow, long double remaining,
                            bool busy) {
    if (!f.active) return;
    if (f.by_overflow) {
        // The bit clock's ticks of this step: the boundaries they passed
        // fall at the tick (timer 1's overflow, else the step's end).
        const std::uint64_t t_tick = overflow ? t_overflow : t_end;
        const long double left = remaining > 0 ? remaining : 0;
        const auto done = busy ? static_cast<std::uint32_t>(f.length - std::min<long double>(left, f.length))
                               : f.length;
        for (std::uint32_t k = f.done / f.unit + 1; done > f.done && k * f.unit <= done; ++k) {
            Add_event(t_tick, signal, k < f.bit_count ? (f.bits >> k) & 1 : 1);
            if (k >= f.bit_count) f.active = false;
        }
        if (done > f.done) f.done = done;
        if (!busy && f.active) {
            Add_event(t_end, signal, 1);
            f.active = false;
        }
        return;
    }
    const std::uint64_t end = std::min<std::uint64_t>(f.start + f.length, t_end);
    for (; f.next_bit < f.bit_count; ++f.next_bit) {
        const std::uint64_t t = f.start + std::uint64_t{f.next_bit} * f.length / f.bit_count;
        if (t > t_end || (!busy && t > end)) break;
        Add_event(t, signal, (f.bits >> f.next_bit) & 1);
    }
    if (!busy) {
        Add_event(end, signal, 1);
        f.active = false;
    }
}

void Recorder::Tx_step(const Simulator& sim, std::uint64_t t_start, std::uint64_t t_end,
                       std::uint64_t t_overflow, bool overflow) {
    const Machine_state& m = sim.m;
    const std::uint8_t signal = m.Serial_mode == 0 ? Vcd_rxd : Vcd_txd;
    const bool restart = m.Tx_busy && (!last_tx_busy_ || m.Tx_remaining > last_tx_remaining_ ||
                                       m.Sbuf_out != last_sbuf_out_);
    if (restart) {
        // The frame runs from the write of SBUF (its instruction counts, as
        // the port counts it).
        Start_frame(tx_, m, static_cast<std::uint16_t>(m.Sbuf_out | (m.TB8 << 8)), t_start, false);
        Add_event(t_start, signal, tx_.bits & 1);
        // A tick of the bit clock in the writing instruction is the frame's first.
        if (tx_.by_overflow) tx_.done = static_cast<std::uint32_t>(tx_.length - m.Tx_remaining);
        if (!tx_.by_overflow) Frame_events(tx_, signal, t_end, t_overflow, overflow, m.Tx_remaining, true);
        return;
    }
    Frame_events(tx_, signal, t_end, t_overflow, overflow, m.Tx_remaining, m.Tx_busy);
}

void Recorder::Rx_step(const Simulator& sim, std::uint64_t t_start, std::uint64_t t_end,
                       std::uint64_t t_overflow, bool overflow) {
    (void)t_start;
    const Machine_state& m = sim.m;
    const Serial_list& in = sim.s.Serial_in_list;
    const auto next_char = [&] {
        // The peer's byte stays offered until the frame ends.
        std::uint8_t ch = 0;
        if (sim.Rx_from_line && sim.serial_line != nullptr && sim.serial_line->Peek(ch, false)) {
            return static_cast<std::uint16_t>(ch | 0x100);
        }
        const unsigned index = in.index == 0 ? 1 : in.index;
        const unsigned i = index <= Serial_list_size ? index : Serial_list_size;
        return static_cast<std::uint16_t>(in.ch[i] | (in.ninth[i] << 8));
    };
    const bool started = m.Rx_busy && !last_rx_busy_;
    if (started) {
        // The receiver starts counting with the next step.
        Start_frame(rx_, m, next_char(), t_end, true);
        Add_event(t_end, Vcd_rxd, rx_.bits & 1);
        return;
    }
    const bool follows = rx_.active && rx_.by_overflow && m.Rx_busy &&
                         m.Rx_remaining > last_rx_remaining_;
    if (follows) {
        // The frame ended and the next character follows at once.
        const std::uint64_t t = overflow ? t_overflow : t_end;
        Add_event(t, Vcd_rxd, 1);
        Start_frame(rx_, m, next_char(), t, true);
        Add_event(t, Vcd_rxd, rx_.bits & 1);
        return;
    }
    Frame_events(rx_, Vcd_rxd, t_end, t_overflow, overflow, m.Rx_remaining, m.Rx_busy);
}

void Recorder::Vcd_step(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta) {
    const Machine_state& m = sim.m;
    const std::uint8_t flags = Vcd_flags(m);
    std::uint32_t latch;
    std::memcpy(&latch, m.Port_latch.data(), sizeof latch);
    const bool quiet = !(m.Tx_busy | last_tx_busy_ | m.Rx_busy | last_rx_busy_) &&
                       latch == last_latch_word_ && !(flags & ~last_flags_ & 0x0F) &&
                       (sim.wire == nullptr || sim.wire->Step_edges().empty());
    if (!quiet || !Flag_step(m, flags, delta, time_ - delta + instruction)) Vcd_events(sim, instruction, delta);
}

void Recorder::Vcd_events(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta) {
    const Machine_state& m = sim.m;
    const std::uint64_t t_start = time_ - delta;
    const std::uint64_t t_end = t_start + instruction;
    const std::uint8_t flags = Vcd_flags(m);
    const std::uint8_t rose = static_cast<std::uint8_t>(flags & ~last_flags_);
    const std::uint8_t changed = static_cast<std::uint8_t>(flags ^ last_flags_);
    const bool entered = (flags >> 4) > (last_flags_ >> 4);
    const bool tx = m.Tx_busy || last_tx_busy_;
    const bool rx = m.Rx_busy || last_rx_busy_;
    std::uint32_t latch;
    std::memcpy(&latch, m.Port_latch.data(), sizeof latch);

    // Only a rising flag, an entry or a serial frame asks when a timer overflowed.
    const std::uint64_t t_ov0 = (rose & 0x01) | entered ? Overflow_time(m, 0, delta, t_end) : t_end;
    const std::uint64_t t_ov1 = (rose & 0x0E) | entered | tx | rx ? Overflow_time(m, 1, delta, t_end) : t_end;
    if (latch != last_latch_word_) {
        for (std::size_t i = 0; i < 4; ++i) {
            if (m.Port_latch[i] != last_latch_[i]) {
                Add_event(t_end, static_cast<std::uint8_t>(Vcd_p0 + i), m.Port_latch[i]);
            }
        }
    }
    const bool overflow = m.T1_overflow;
    const bool tx_was_active = tx_.active;
    const bool rx_was_active = rx_.active;
    if (sim.wire != nullptr) {
        // The wire's own levels, each at the first cycle that sees it.
        const long double offset = static_cast<long double>(time_) -
                                   static_cast<long double>(Total_cycles(m));
        for (const Serial_wire::Edge& e : sim.wire->Step_edges()) {
            Add_event(static_cast<std::uint64_t>(std::ceil(e.time + offset)), e.txd ? Vcd_txd : Vcd_rxd,
                      e.level);
        }
    } else {
        if (tx) Tx_step(sim, t_start, t_end, t_ov1, overflow);
        if (rx) Rx_step(sim, t_start, t_end, t_ov1, overflow);
    }

    if (changed & 0x01) Add_event(rose & 0x01 ? t_ov0 : t_end, Vcd_tf0, m.TF0);
    if (changed & 0x02) Add_event(rose & 0x02 && m.T0_mode != 3 ? t_ov1 : t_end, Vcd_tf1, m.TF1);
    if (changed & 0x04) {
        const bool by_frame = rose & 0x04 && tx_was_active && !tx_.active && tx_.by_overflow;
        Add_event(by_frame ? t_ov1 : t_end, Vcd_ti, m.TI);
    }
    if (changed & 0x08) {
        const bool by_frame = rose & 0x08 && rx_was_active && rx_.by_overflow;
        Add_event(by_frame ? t_ov1 : t_end, Vcd_ri, m.RI);
    }
    if (changed & 0x30) Add_event(t_end, Vcd_level, static_cast<std::uint8_t>(flags >> 4));
    // A timer flag that the entry of its interrupt cleared in the same step:
    // high from the overflow until the entry begins (at least one cycle).
    if (entered) {
        if (m.PC == Vectors[1] && !m.TF0 && !(last_flags_ & 0x01)) {
            Add_event(std::min(t_ov0, t_end - 1), Vcd_tf0, 1);
            Add_event(t_end, Vcd_tf0, 0);
        } else if (m.PC == Vectors[3] && !m.TF1 && !(last_flags_ & 0x02)) {
            Add_event(std::min(t_ov1, t_end - 1), Vcd_tf1, 1);
            Add_event(t_end, Vcd_tf1, 0);
        }
    }

    Keep_step(m, flags);
    if (event_count_ != 0) Flush_events();
}

// When in the step a timer counting machine cycles last overflowed: the
// count it holds now is the cycles since (the entry's cycles count too).
std::uint64_t Recorder::Overflow_time(const Machine_state& m, int timer, std::uint32_t delta,
                                      std::uint64_t t_end) const {
    const bool runs = timer == 0 ? m.TR0 && !m.CT0 && (!m.GATE0 || (last_latch_[3] & 0x04))
                                 : m.TR1 && !m.CT1 && m.T1_mode != 3 && (!m.GATE1 || (last_latch_[3] & 0x08));
    const std::uint32_t since = timer == 0 ? Count_since_overflow(m.T0_mode, m.TL0, m.TH0)
                                           : Count_since_overflow(m.T1_mode, m.TL1, m.TH1);
    return runs && since < delta ? time_ - since : t_end;
}

void Recorder::Keep_step(const Machine_state& m, std::uint8_t flags) {
    last_latch_ = m.Port_latch;
    std::memcpy(&last_latch_word_, m.Port_latch.data(), sizeof last_latch_word_);
    last_flags_ = flags;
    last_tx_busy_ = m.Tx_busy;
    last_rx_busy_ = m.Rx_busy;
    line_was_busy_ = last_tx_busy_ || last_rx_busy_;
    last_tx_remaining_ = m.Tx_remaining;
    last_rx_remaining_ = m.Rx_remaining;
    last_sbuf_out_ = m.Sbuf_out;
}

// The usual steps of an interrupt's entry and return: no pin changed, no
// serial frame runs and no flag rose, so every change falls at the step's
// end but the flag an entry cleared, which shows high just before. Shown
// as Vcd_events would show them; false (nothing done) where that pulse
// would not come first.
bool Recorder::Flag_step(const Machine_state& m, std::uint8_t flags, std::uint32_t delta,
                         std::uint64_t t_end) {
    const std::uint8_t changed = static_cast<std::uint8_t>(flags ^ last_flags_);
    unsigned at_end = changed & 0x0F;  // TF0, TF1, TI, RI
    std::uint64_t t_pulse = 0;
    std::uint8_t pulse = 0;
    if ((flags >> 4) > (last_flags_ >> 4)) {
        if (m.PC == Vectors[1] && !m.TF0 && !(last_flags_ & 0x01)) {
            pulse = Vcd_tf0;
            t_pulse = std::min(Overflow_time(m, 0, delta, t_end), t_end - 1);
        } else if (m.PC == Vectors[3] && !m.TF1 && !(last_flags_ & 0x02)) {
            pulse = Vcd_tf1;
            t_pulse = std::min(Overflow_time(m, 1, delta, t_end), t_end - 1);
        }
        if (pulse != 0) {
            if (t_pulse >= t_end) return false;
            at_end |= 1u << (pulse - Vcd_tf0);
        }
    }
    // The latch and the serial state are as they were; the rest as Keep_step.
    last_flags_ = flags;
    last_tx_remaining_ = m.Tx_remaining;
    last_rx_remaining_ = m.Rx_remaining;
    last_sbuf_out_ = m.Sbuf_out;
    if (pulse != 0) Show(t_pulse, pulse, 1);
    const std::uint8_t value[4] = {m.TF0, m.TF1, m.TI, m.RI};
    for (; at_end != 0; at_end &= at_end - 1) {
        const int bit = std::countr_zero(at_end);
        Show(t_end, static_cast<std::uint8_t>(Vcd_tf0 + bit), value[bit]);
    }
    if (changed & 0x30) Show(t_end, Vcd_level, static_cast<std::uint8_t>(flags >> 4));
    if (out_at_ >= out_.get() + Output_chunk) Flush_output();
    return true;
}

}  // namespace tavro
