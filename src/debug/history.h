// The history for step back. The simulation is deterministic once what
// came from outside is known, so the history keeps full snapshots of the
// simulator every so many instructions, the start of every run (its run
// state), and the log of the outside inputs (Outside_inputs). Going back
// restores the nearest snapshot before the target and executes forward to
// it with the inputs from the log and the output already sent suppressed.
// A position is the number of instructions executed since the history began.
//
// The run control tells it of every run (Run_starts, Segment_starts, the
// steps or chunks, Run_ends). A change the user made between two runs (a
// register, a memory byte, a setting, a break or condition register) is
// found by comparing with the state the last run left: the future beyond
// that point is dropped and the history goes on from the changed state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/simulator.h"
#include "debug/input_log.h"
#include "debug/run_control.h"

namespace tavro {

class Wall_clock;

struct History_limits {
    std::size_t memory_bytes = std::size_t{256} << 20;
    std::uint64_t interval = std::uint64_t{1} << 20;  // instructions between snapshots
    std::uint64_t keep_dense = 10'000'000;            // the last instructions never thinned
};

// Why a run from the past stopped before the present.
enum class Forward_stop : std::uint8_t {
    Present,     // reached the present: the run goes on live
    Done,        // the step is done
    Break_point,
    Condition,
    User,
};

struct Forward_result {
    Forward_stop stop = Forward_stop::Present;
    int number = 0;  // the break or condition register 1..5
};

enum class Back_result : std::uint8_t {
    Found,      // stopped where the test held
    Oldest,     // nothing found: at the oldest position kept
    Nothing,    // already at the oldest position, nothing changed
};

class History {
public:
    explicit History(History_limits limits = {});
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Starts keeping the history of sim from its state now, between the
    // core and the serial peer live (null: none). Detach gives both back.
    void Attach(Simulator& sim, Serial_line* live);
    void Detach(Simulator& sim);
    Outside_inputs& Inputs() { return inputs_; }

    // ---- the run control's calls ----
    // Before a run: a change the user made since the last one starts a new
    // history from here.
    void Run_starts(Simulator& sim);
    // The same without a run (every move below does it first).
    void Take_changes(Simulator& sim);
    // After the run's setup, before its first instruction executed live:
    // whether the loop sets Instruction_address, whether it also keeps the
    // PC's access mark (the trace loop), whether it first resumes an IDLE
    // wait that the last limited run left at its cycle limit.
    void Segment_starts(Simulator& sim, bool set_address, bool trace, bool resume_idle);
    // After each instruction of the trace loop.
    void Trace_step_done(Simulator& sim) {
        if (++position_ >= next_due_) Due(sim);
    }
    // The fast loop runs chunks of at most this many instructions.
    std::uint64_t Chunk_length() const { return next_due_ - position_; }
    void Chunk_done(Simulator& sim, std::uint64_t instructions);
    void Run_ends(Simulator& sim);

    // The current position lies before the present: a run goes through the
    // recorded future first.
    bool Behind() const { return position_ < present_; }
    // Runs the recorded future from here with this run's stops (Step: one
    // instruction, or a whole call with trace over; Go: the break and
    // condition registers in the trace and watch modes, Space or ESC from
    // the host's poll). Silent: the caller refreshes the screen.
    Forward_result Forward(Simulator& sim, bool step);
    // The same for a limited run (Run_fast_limited): stop addresses after
    // at least one instruction, the instruction and cycle limits. Stops with
    // Instruction_limit when it reached the present with room left.
    Fast_run_result Forward_limited(Simulator& sim, const std::uint8_t* stop_map,
                                    std::uint64_t max_instructions, std::uint64_t max_cycles);

    // ---- going back ----
    std::uint64_t Position() const { return position_; }
    std::uint64_t Present() const { return present_; }
    std::uint64_t Oldest() const;
    // To any kept position from the oldest to the present.
    bool Go_to(Simulator& sim, std::uint64_t position);
    // n instructions back (fewer at the oldest position); false when none.
    bool Step_back(Simulator& sim, std::uint64_t n = 1);
    // Back to the last position before this one after whose instruction
    // test holds; test sees the machine after each instruction. At the
    // oldest position when none.
    Back_result Step_back_to(Simulator& sim, const std::function<bool(const Simulator&)>& test);
    // Back to the last position where a break or condition register would
    // have stopped a run; number is the register's, break points negative.
    Back_result Back_to_last_break(Simulator& sim, int* number = nullptr);

    // The addresses of the last instructions before the position, oldest
    // first (at most count; fewer near the oldest position).
    std::vector<std::uint16_t> Recent_addresses(Simulator& sim, int count);

    std::size_t Memory_used() const;
    std::size_t Memory_limit() const { return limits_.memory_bytes; }
    std::size_t Snapshot_count() const { return snapshots_.size(); }

private:
    struct Code_block;
    struct Snapshot;
    struct Segment {
        std::uint64_t position;
        Run_state run;
        std::array<Access_mark_entry, 6> marks;
        bool set_address;
        bool trace;
        bool resume_idle;
    };
    // The state a run left, to find what the user changed since.
    struct Expected;

    // What the replay loop is told after each instruction.
    using Observer = std::function<bool(Simulator&, std::uint64_t position)>;

    void Due(Simulator& sim);
    void Take_snapshot(Simulator& sim, bool barrier);
    void Restore(Simulator& sim, const Snapshot& snap);
    void Remember_expected(const Simulator& sim);
    bool Changed(const Simulator& sim) const;
    void New_history_here(Simulator& sim);
    void Keep_within_limit();
    void Apply_run_starts(Simulator& sim);
    // At the present: the state the last run left there, after the runs
    // that started there without an instruction.
    void Reach_present(Simulator& sim);
    // Executes up to target (or until observe says stop), from the state now.
    void Advance(Simulator& sim, std::uint64_t target, const Observer& observe,
                 bool watch_marks = false);
    std::size_t Snapshot_at_or_before(std::uint64_t position) const;
    // Go_to without looking for changes: the moves' own steps.
    bool Move_to(Simulator& sim, std::uint64_t position);

    History_limits limits_;
    Outside_inputs inputs_;
    Null_host silent_;
    std::vector<std::unique_ptr<Snapshot>> snapshots_;
    std::vector<Segment> segments_;
    std::unique_ptr<Expected> expected_;
    std::uint64_t position_ = 0;
    std::uint64_t present_ = 0;
    std::uint64_t next_due_ = 0;
    std::size_t segments_applied_ = 0;
    bool trace_ = true;  // the loop of the segment in force keeps the PC's access mark
    bool set_address_ = true;  // and sets Instruction_address
    bool attached_ = false;
    // Marks of the instruction in progress while breaks are watched.
    std::array<Access_mark_entry, 6> saved_marks_{};
};

}  // namespace tavro
