// What a run executed, where its cycles went and what the pins did: the raw
// data behind the coverage report, the flat profile and the value change dump.
//
// Three parts, each fed by the stepping on its own: the counts per address
// (debug/coverage_counts.h), the functions with their calls and cycles
// (debug/call_profile.h) and the waveform (debug/waveform.h). The recorder
// keeps what they share (the step's start, its cycles, the interrupt level)
// and hands each step, each quiet stretch and each stretch's flow log to the
// parts that are on.
//
// The run loops call After_step once per instruction, and only when a
// recorder is on (Run_fast_limited and Go pick a loop variant with the call,
// the trace loop tests one pointer), so a run without recording pays nothing.
// After_step sees the state after the instruction, its peripheral step and a
// possible interrupt entry; the state before it is what the previous call saw.
// The fast loop's quiet stretches are told in one call at their end instead
// (Counted for coverage alone, else Stretch_end), with the same result.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/instruction_cycle.h"
#include "core/simulator.h"
#include "debug/call_profile.h"
#include "debug/coverage_counts.h"
#include "debug/waveform.h"

namespace tavro {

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
        return !counts_.On() || profile_on_ || waveform_ ? nullptr : counts_.Data();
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
        if (sim.m.Level_top != level_) Count_level(sim.m);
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
        const bool any = profile_on_ || waveform_;
        return static_cast<std::uint8_t>((any ? Stretch_watch_overflow : 0) |
                                         (waveform_ ? Stretch_watch_ports : 0));
    }
    void End_stretches() { stops_ = nullptr; }
    // The counters a stretch increments per step, if any.
    std::uint64_t* Stretch_counts() { return counts_.On() ? counts_.Data() : nullptr; }
    // The calls, returns and RETIs a stretch logs for the profile and the
    // waveform (the level a RETI returns to); a stretch without counts logs
    // RETIs only, which is all the waveform needs.
    Flow_log* Stretch_flows() { return profile_on_ || waveform_ ? &flows_ : nullptr; }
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

    bool Coverage_on() const { return counts_.On(); }
    bool Profile_on() const { return profile_on_; }
    // Executions of the instruction at each address (coverage or profile on).
    const std::vector<std::uint64_t>& Counts() const { return counts_.Counts(); }
    std::vector<Function_profile> Profile() const;
    // Calls of the function that begins at each address (coverage or profile
    // on), else 0.
    std::vector<std::uint64_t> Calls_by_address() const;
    std::uint64_t Instructions() const { return instructions_; }
    std::uint64_t Cycles() const { return cycles_; }

private:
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
    // Steps with nothing to see but their count and cycles: no call, return
    // or level change, no signal changed, all in the function the stretch began in.
    void Plain_steps(std::uint64_t steps, std::uint32_t cycles) {
        cycles_ += cycles;
        instructions_ += steps;
        if (profile_on_) profile_->Charge(profile_->Running(next_pc_), level_, cycles, steps);
        if (waveform_) waveform_->Advance(cycles);
    }
    void Last_step(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta,
                   const Flow_entry* flow);
    void Build_marks(const Machine_state& m);
    void Merge_stops();
    void Functions_moved(const Machine_state& m);
    [[gnu::noinline]] void Count_level(const Machine_state& m);
    void Count_logged(const Machine_state& m);

    // What the next step starts from
    std::uint16_t next_pc_ = 0;
    std::uint32_t last_ntp_ = 0;
    std::uint8_t level_ = 0;  // Level_top
    std::uint64_t instructions_ = 0;
    std::uint64_t cycles_ = 0;

    // The parts: counts with coverage or the profile, the functions with
    // either (their calls alone for coverage), the waveform with a file.
    Coverage_counts counts_;
    bool profile_on_ = false;
    bool calls_only_ = false;
    std::optional<Call_profile> profile_;
    std::optional<Waveform> waveform_;

    // Quiet stretches
    std::vector<std::uint8_t> marks_;       // where a stretch must stop
    std::vector<std::uint8_t> marked_code_; // the code marks_ was made for
    bool marks_stale_ = true;               // the functions moved since
    std::vector<std::uint8_t> merged_;      // marks_ and the run's stops
    std::vector<std::uint8_t> merged_movx_; // and MOVX, for the waveform
    const std::uint8_t* stops_ = nullptr;   // the run's, during a run
    std::uint32_t wait_instruction_ = 0;    // cycles of the waiting instruction
    Flow_log flows_;
    bool finished_ = false;
};

inline void Recorder::After_step(const Simulator& sim) {
    const Machine_state& m = sim.m;
    const std::uint16_t pc = next_pc_;
    next_pc_ = m.PC;
    const auto now = static_cast<std::uint32_t>(m.ntp);
    const std::uint32_t delta = now - last_ntp_;
    last_ntp_ = now;
    cycles_ += delta;
    ++instructions_;
    if (counts_.On()) counts_.Step(pc);
    if (profile_on_) {
        profile_->Step(m, pc, level_, delta);
    } else if (calls_only_) {
        profile_->Count_calls(m, pc, level_);
    }
    level_ = m.Level_top;
    if (waveform_) waveform_->Step(sim, pc, delta);
}

}  // namespace tavro
