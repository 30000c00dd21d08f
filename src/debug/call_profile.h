// The recording's functions: which one runs, how often each was called and,
// for the flat profile, the cycles each took with and without its callees.
// Coverage alone keeps only the calls (its FNDA lines).
//
// Fed by the recorder with each step (Step, or Count_calls for the calls
// alone), with the steps of a stretch in the function it began in
// (Charge), and with the calls, returns and entries a stretch logged
// (Flow, Count_logged_flow). The level given is the interrupt level the
// step started at; the recorder keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/instruction_cycle.h"
#include "core/machine_state.h"
#include "core/opcodes.h"

namespace tavro {

// A named stretch of CODE, first..last inclusive; a profile entry.
struct Code_function {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::string name;
};

struct Function_profile {
    std::string name;
    std::uint64_t calls = 0;         // calls and interrupt entries
    std::uint64_t instructions = 0;
    std::uint64_t own_cycles = 0;
    std::uint64_t total_cycles = 0;  // with its callees, without interrupts
};

constexpr const char* No_function_name = "(no symbol)";

// Is_flow_opcode and JMP @A+DPTR (a computed jump that may enter the function
// a call is for) as a table, for the per-step test.
constexpr std::array<std::uint8_t, 256> Flow_opcode = [] {
    std::array<std::uint8_t, 256> t{};
    for (int op = 0; op < 256; ++op) t[static_cast<std::size_t>(op)] = Is_flow_opcode(op) || op == 0x73;
    return t;
}();

class Call_profile {
public:
    // functions: sorted or not; overlapping and empty ones are left out, code
    // outside them is one entry. by_call: cycles go to the function that was
    // called (labels inside it are no functions of their own: an assembler
    // listing's), not to the one whose range holds the address (a linker
    // map's or the .cdb's functions). pc: where the first step starts.
    Call_profile(std::vector<Code_function> functions, bool by_call, bool calls_only, std::uint16_t pc);

    // Told when an interrupt handler found during the run moves the
    // functions' ranges, so that the stretches' stop map follows (not by_call).
    void On_functions_moved(std::function<void(const Machine_state&)> moved) { moved_ = std::move(moved); }

    // One step that started at pc and level and took delta cycles (its
    // interrupt entry included); m is the state after it.
    [[gnu::always_inline]] void Step(const Machine_state& m, std::uint16_t pc, std::uint8_t level,
                                     std::uint32_t delta) {
        const std::uint8_t opcode = m.Code_memory[pc];
        if (Flow_opcode[opcode] | (m.Level_top != level)) [[unlikely]] {
            Flow_step(m, pc, opcode, delta, level);
        } else {
            Charge(Running(pc), level, delta);
        }
    }
    // The same step for the calls alone.
    [[gnu::always_inline]] void Count_calls(const Machine_state& m, std::uint16_t pc, std::uint8_t level) {
        const std::uint8_t opcode = m.Code_memory[pc];
        if (Flow_opcode[opcode] | (m.Level_top != level)) [[unlikely]] Count_step(m, pc, opcode, level);
    }

    // The function an instruction at pc runs in.
    std::uint16_t Running(std::uint16_t pc) const { return by_call_ ? current_ : function_at_[pc]; }
    [[gnu::always_inline]] void Charge(std::uint16_t function, std::uint8_t level, std::uint32_t cycles,
                                       std::uint64_t steps = 1) {
        Function_stats& f = stats_[function];
        f.instructions += steps;
        f.own += cycles;
        if (f.active[level]) f.own_while_active += cycles;
        level_clock_[level] += cycles;
    }

    // A step that calls, returns or changes the level; m for the target of
    // its call and an interrupt entry after it.
    void Flow_step(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode, std::uint32_t delta,
                   std::uint8_t level);
    // The same from what a stretch logged: sp and new_level after the step,
    // target a call's, next the PC after it.
    void Flow(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode, std::uint32_t delta,
              std::uint8_t sp, std::uint8_t new_level, std::uint16_t target, std::uint16_t next,
              std::uint8_t level);
    // A call, return or RETI a stretch logged (no entry follows it there).
    void Logged_flow(const Machine_state& m, const Flow_entry& e, std::uint8_t level);
    // A step's end at a level other than its start's (level): a RETI's or a
    // reset's lower one closes what ran above it, an entry opens its handler
    // and charges it the entry's own cycles.
    void Level_step(const Machine_state& m, std::uint8_t new_level, std::uint32_t entry_cycles,
                    std::uint8_t level);
    // Calls alone: a flow step or a level change of a step of its own
    // (pc and opcode 0 for a level change alone), and a logged flow.
    void Count_step(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode, std::uint8_t level);
    void Count_logged_flow(const Machine_state& m, const Flow_entry& e);
    // An edit or a reset left the machine at a lower level.
    void Leave_above(std::uint8_t level) {
        while (!frames_.empty() && frames_.back().level > level) Pop_frame();
    }

    // Marks where a stretch must end so that each charges one function: a
    // JMP @A+DPTR, and (by range) where code leads into another function.
    void Mark_stops(const Machine_state& m, std::vector<std::uint8_t>& marks) const;

    // Counts the jumps into functions from the executions per address and
    // closes the open calls. Once, at the end.
    void Finish(const Machine_state& m, const std::vector<std::uint64_t>& counts);

    // Sorted by own cycles; empty for the calls alone.
    std::vector<Function_profile> Profile() const;
    // Calls of the function that begins at each address.
    std::vector<std::uint64_t> Calls_by_address() const;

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
    static constexpr std::uint16_t No_start = 0xFFFF;

    void Open_call(std::uint16_t function, std::uint8_t level, std::uint8_t sp);
    // The function that begins at a (named, or a handler found at its
    // vector), else No_start.
    std::uint16_t Starting_at(std::uint16_t a) const {
        const std::uint16_t f = function_at_[a];
        return f != named_count_ && functions_[f].first == a ? f : No_start;
    }
    // A RET over two pushed bytes or a JMP @A+DPTR from `running` to `to`.
    void Computed_jump(std::uint8_t level, std::uint16_t running, std::uint16_t to);
    void Track_flow(std::uint16_t running, std::uint8_t opcode, std::uint8_t level, std::uint8_t sp_after,
                    bool entered, std::uint16_t target, std::uint16_t next);
    void Count_entry(const Machine_state& m, std::uint16_t vector, std::uint8_t level, std::uint8_t sp);
    void Close(const Frame& f);
    void Pop_frame();
    std::uint16_t Handler_function(const Machine_state& m, std::uint16_t vector);
    void Functions_moved(const Machine_state& m);

    bool calls_only_ = false;
    bool by_call_ = false;
    std::uint16_t current_ = 0;  // the called function running (by_call)
    // The named ones sorted, then the entry for code outside them, then
    // handlers found at their vectors during the run.
    std::vector<Code_function> functions_;
    std::size_t named_count_ = 0;
    std::vector<std::uint16_t> function_at_;  // per address
    std::vector<Function_stats> stats_;
    std::vector<Frame> frames_;
    std::array<std::uint64_t, 3> level_clock_{};
    std::function<void(const Machine_state&)> moved_;
};

}  // namespace tavro
