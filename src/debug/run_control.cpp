#include "debug/run_control.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/instruction_cycle.h"
#include "core/opcodes.h"
#include "core/sfr_access.h"
#include "debug/break_registers.h"
#include "debug/condition.h"
#include "debug/condition_pass.h"
#include "debug/history.h"
#include "debug/recorder.h"

namespace tavro {

namespace {

constexpr std::uint8_t Executed_attribute = 0x0F;
constexpr std::uint8_t Preview_attribute = 0x07;

bool Shows_code(const Simulator& sim) {
    return (sim.run.Stop_request == 1 || sim.s.Watch_flag == 1) && sim.run.Trace_over_active == 0;
}

// Recording: every step goes to the recorder, quiet stretches included.
// setup: the run's own start (poll pacing, Last_key); a run cut into
// chunks does it once.
// history: told of the run's start once its setup is done.
template <bool Set_instruction_address, bool Recording>
Fast_run_result Fast_run(Simulator& sim, const std::uint8_t* stop_map,
                         std::uint64_t max_instructions, std::uint64_t max_cycles,
                         bool setup = true, History* history = nullptr);

constexpr Stop_addresses No_stops{};

void Fast_run_setup(Simulator& sim) {
    // An IDLE wait that the last limited run left at its limit goes on
    // first, with its keyboard pacing as it was.
    const bool resume_idle = sim.m.IDL && !sim.m.PD;
    sim.run.Last_key = '.';
    if (!resume_idle) {
        sim.run.Poll_limit = 255;
        sim.run.Poll_counter = 0;
    }
}

void Fast_loop(Simulator& sim) {
    constexpr auto no_limit = std::numeric_limits<std::uint64_t>::max();
    const bool recording = sim.dbg.Recording != nullptr;
    if (History* const history = sim.dbg.history) {
        // Cut into chunks that end where the history takes a snapshot.
        for (bool first = true;; first = false) {
            const std::uint64_t n = history->Chunk_length();
            History* const hook = first ? history : nullptr;
            const Fast_run_result r =
                recording ? Fast_run<false, true>(sim, No_stops.Map(), n, no_limit, first, hook)
                          : Fast_run<false, false>(sim, No_stops.Map(), n, no_limit, first, hook);
            history->Chunk_done(sim, r.instructions);
            if (r.stop != Fast_stop::Instruction_limit) return;
        }
    }
    // Recording takes a loop of its own, so that Go without it pays nothing.
    if (recording) {
        Fast_run<false, true>(sim, No_stops.Map(), no_limit, no_limit);
    } else {
        Fast_run<false, false>(sim, No_stops.Map(), no_limit, no_limit);
    }
}

void Trace_listing_step(Simulator& sim, std::uint16_t address) {
    switch (sim.run.Trace_listing) {
    case 1:
        sim.host->Trace_listing_line(address);
        break;
    case 2:
        if (!sim.host->Printer_ready()) {
            sim.host->Prompt(Prompt_kind::Printer_not_ready);
            if (!sim.host->Printer_ready()) break;
        }
        sim.host->Trace_listing_line(address);
        break;
    default:
        break;
    }
}

enum class Trace_conditions { None, Single_byte, Any };

// Only once some register holds does it matter which.
template <Trace_conditions Kind>
void Check_conditions(Simulator& sim, Condition_pass& active) {
    const bool any = Kind == Trace_conditions::Single_byte ? active.Single_byte_holds(sim.m) : active.Any(sim.m);
    if (!any) [[likely]] return;
    for (int i = 0; i < active.Count(); ++i) {
        Cond_reg& c = active.Register(i);
        if (Condition_holds_quick(sim.m, c.compiled)) {
            c.Cond_hit = true;
            sim.run.Stop_request = 1;
        }
    }
}

// The trace loop's additions to a step: the code lines around the handler,
// the listing, and the end of a trace over at the call's return.
struct Trace_hooks : Step_hooks {
    Host& host;
    explicit Trace_hooks(Host& h) : Step_hooks{true}, host(h) {}
    void Fetched(Simulator& sim) {
        if (Shows_code(sim)) host.Add_code_line(sim.m.Instruction_address, Executed_attribute);
    }
    void Executed(Simulator& sim) {
        Machine_state& m = sim.m;
        Run_state& run = sim.run;
        Trace_listing_step(sim, m.Instruction_address);
        if (run.Trace_over_active == 1 && m.PC == run.Trace_over_return) {
            run.Stop_request = run.Saved_stop_request;
            run.Trace_over_active = 0;
            if (run.Saved_stop_request == 1 || sim.s.Watch_flag == 1) host.Restore_message();
        }
        if (Shows_code(sim)) {
            host.Add_code_line(m.PC, Preview_attribute);
            host.Code_line_back();
        }
    }
};

// Returns whether the panels were refreshed in the last pass. A loop of
// its own for each kind of conditions, so that a run without pays nothing.
template <Trace_conditions Kind>
bool Trace_loop(Simulator& sim, Condition_pass& active) {
    Machine_state& m = sim.m;
    Run_state& run = sim.run;
    Host& host = *sim.host;
    History* const history = sim.dbg.history;
    if (history != nullptr) history->Segment_starts(sim, true, true, false);
    Trace_hooks hooks(host);
    for (;;) {
        bool refreshed = false;
        Step_instruction(sim, hooks);
        if (sim.dbg.Recording != nullptr) sim.dbg.Recording->After_step(sim);
        if constexpr (Kind != Trace_conditions::None) Check_conditions<Kind>(sim, active);
        if (Shows_code(sim)) {
            host.Refresh_state(false);
            refreshed = true;
        }
        m.Access_mark[Mark_pc].address = m.PC;
        if (history != nullptr) history->Trace_step_done(sim);
        if (run.Stop_request == 1 || run.Last_key == ' ' || First_break_hit(sim) != 0) {
            return refreshed;
        }
    }
}

bool Trace_loop(Simulator& sim) {
    sim.run.Last_key = '.';
    Condition_pass active(sim);
    if (active.Count() == 0) return Trace_loop<Trace_conditions::None>(sim, active);
    return active.Single_byte() ? Trace_loop<Trace_conditions::Single_byte>(sim, active)
                                : Trace_loop<Trace_conditions::Any>(sim, active);
}

void Show_speed_factor(Simulator& sim, double start_seconds, double end_seconds,
                       Run_result& result) {
    Host& host = *sim.host;
    if (sim.run.Show_speed != 1) {
        host.Speed_field_clear_tail();
        return;
    }
    // The clock counts in hundredths: a shorter run shows no factor.
    const double elapsed = std::floor((end_seconds - start_seconds) * 100.0) / 100.0;
    const std::uint64_t cycles = Total_cycles(sim.m) - sim.run.Run_start_cycles;
    const double simulated = static_cast<double>(cycles) * static_cast<double>(sim.m.Tcy);
    if (elapsed <= 0.0 || simulated <= 0.0) return;
    const double factor = elapsed / simulated;
    if (factor > 0.0 && factor < 2000.0) {
        host.Speed_field_show(std::lround(factor));
        result.speed_factor = factor;
    }
}

}  // namespace

double Steady_wall_clock::Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// A run that starts before the history's present goes through the recorded
// future first, with the inputs of the log; true when it stopped there.
bool Run_from_the_past(Simulator& sim, History& history, Run_result& result) {
    Host& host = *sim.host;
    const bool go = sim.run.Stop_request == 0;
    if (go) {
        host.Clear_state_display(sim.s.Watch_flag == 1);
        host.Show_run_message(Run_message::Go);
    }
    host.Show_break_cond();
    host.Speed_field_reset();
    const std::uint16_t address = sim.m.PC;
    const Forward_result f = history.Forward(sim, !go);
    if (f.stop == Forward_stop::Present) return false;
    if (!go) {
        host.Add_code_line(address, Executed_attribute);
        host.Add_code_line(sim.m.PC, Preview_attribute);
        host.Code_line_back();
    }
    switch (f.stop) {
    case Forward_stop::Break_point: result.reason = {Stop_kind::Break_point, f.number}; break;
    case Forward_stop::Condition: result.reason = {Stop_kind::Condition, f.number}; break;
    case Forward_stop::User: result.reason = {Stop_kind::User, 0}; break;
    default: break;
    }
    if (result.reason.kind != Stop_kind::None) host.Show_stop_reason(result.reason);
    host.Speed_field_clear_tail();
    host.Refresh_state(true);
    host.Restore_message();
    return true;
}

}  // namespace

Run_result Run(Simulator& sim, Wall_clock& clock) {
    Machine_state& m = sim.m;
    Run_state& run = sim.run;
    Host& host = *sim.host;
    Run_result result;
    History* const history = sim.dbg.history;
    if (history != nullptr) {
        history->Run_starts(sim);
        if (history->Behind() && Run_from_the_past(sim, *history, result)) {
            history->Run_ends(sim);
            return result;
        }
    }

    run.Last_key = '.';
    run.Poll_counter = 1;
    run.Poll_limit = (sim.s.Watch_flag == 1 || run.Trace_listing != 0) ? 1 : 255;
    const bool go = run.Stop_request == 0;
    if (go) {
        host.Clear_state_display(sim.s.Watch_flag == 1);
        host.Show_run_message(Run_message::Go);
    }
    host.Show_break_cond();
    m.Access_mark[0].valid = true;
    for (std::size_t i = 1; i < m.Access_mark.size(); ++i) m.Access_mark[i].valid = false;
    host.Speed_field_reset();
    run.Show_speed = go ? 1 : 0;
    run.Run_start_cycles = Total_cycles(m);
    run.Trace_over_active = 0;
    run.Trace_over_return = 0;
    const double start_seconds = clock.Seconds();
    if (sim.dbg.Recording != nullptr) sim.dbg.Recording->Resume(sim);

    bool refreshed = false;
    if (sim.s.Fast_flag == 1 && go) {
        Fast_loop(sim);
    } else {
        refreshed = Trace_loop(sim);
    }

    Show_speed_factor(sim, start_seconds, clock.Seconds(), result);
    if (run.Trace_over_active == 1) host.Restore_message();

    for (int k = 5; k >= 1; --k) {
        Cond_reg& c = sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)];
        if (c.Cond_hit) {
            c.Cond_hit = false;
            result.reason = {Stop_kind::Condition, k};
            host.Show_stop_reason(result.reason);
        }
    }
    if (const int k = First_break_hit(sim); k != 0) {
        result.reason = {Stop_kind::Break_point, k};
        host.Show_stop_reason(result.reason);
    } else if (run.Last_key == ' ') {
        result.reason = {Stop_kind::User, 0};
        host.Show_stop_reason(result.reason);
    }

    if (!refreshed) host.Refresh_state(true);
    host.Restore_message();
    if (history != nullptr) history->Run_ends(sim);
    return result;
}

Run_result Go(Simulator& sim, Wall_clock& clock) {
    sim.run.Stop_request = 0;
    return Run(sim, clock);
}

Run_result Step(Simulator& sim, Wall_clock& clock) {
    sim.run.Stop_request = 1;
    return Run(sim, clock);
}

void Next_run_mode(Simulator& sim) {
    Sim_settings& s = sim.s;
    s.Run_mode = s.Run_mode == 1 ? 2 : s.Run_mode == 2 ? 0 : 1;
    s.Fast_flag = s.Run_mode == 0 ? 1 : 0;
    s.Watch_flag = s.Run_mode == 2 ? 1 : 0;
    sim.host->Show_go_mode(s.Run_mode);
    sim.host->Show_break_cond();
}

void Toggle_trace_over(Simulator& sim) {
    if (sim.s.Trace_over == 1) {
        sim.s.Trace_over = 0;
        sim.run.Trace_over_active = 0;
    } else {
        sim.s.Trace_over = 1;
    }
    sim.host->Show_trace_mode(sim.s.Trace_over);
}

namespace {

// Machine cycles one step can add at most: a four-cycle instruction and an
// interrupt entry, with room to spare. A quiet stretch that cannot reach
// the cycle limit this way needs no cycle test per instruction.
constexpr std::uint64_t Max_step_cycles = 16;

bool All_code_in_pc(const Simulator& sim) {
    for (const std::uint8_t block : sim.s.Code_map)
        if (block != Map_pc) return false;
    return true;
}

// The loop of Go's fast mode and of the limited runs. Where nothing but the
// instructions and the quick timer step acts, it runs quiet stretches up to
// the next poll (Quiet_stretch) and checks the limits once per stretch;
// elsewhere it checks everything after every instruction.
template <bool Set_instruction_address, bool Recording>
Fast_run_result Fast_run(Simulator& sim, const std::uint8_t* stop_map,
                         std::uint64_t max_instructions, std::uint64_t max_cycles, bool setup,
                         History* history) {
    Recorder* const recorder = sim.dbg.Recording;
    Machine_state& m = sim.m;
    Run_state& run = sim.run;
    Fast_run_result r;
    // A run cut into chunks never leaves an IDLE wait at a chunk's end.
    const bool resume_idle = setup && m.IDL && !m.PD;
    if (setup) Fast_run_setup(sim);
    // Maps change only between runs.
    const bool code_in_pc = All_code_in_pc(sim);
    std::uint64_t instructions = 0;
    std::uint64_t cycles = 0;
    const std::uint64_t start_cycles = Total_cycles(m);
    // An IDLE wait that lasts past the limit ends there too.
    run.Idle_cycle_limit = max_cycles > std::numeric_limits<std::uint64_t>::max() - start_cycles
                               ? std::numeric_limits<std::uint64_t>::max()
                               : start_cycles + max_cycles;
    Fast_stop stop = Fast_stop::Stop_request;
    const auto count_cycles = [&] { cycles = Total_cycles(m) - start_cycles; };
    const auto stopped = [&] {
        const bool flagged = (run.Stop_request == 1) | (run.Last_key == ' ');
        const bool limit = (instructions >= max_instructions) | (cycles >= max_cycles);
        if (!(flagged | limit | (stop_map[m.PC] != 0))) [[likely]] return false;
        if (run.Stop_request == 1) {
            stop = Fast_stop::Stop_request;
        } else if (run.Last_key == ' ') {
            stop = Fast_stop::User;
        } else if (stop_map[m.PC] != 0) {
            stop = Fast_stop::Stop_address;
        } else if (instructions >= max_instructions) {
            stop = Fast_stop::Instruction_limit;
        } else {
            stop = Fast_stop::Cycle_limit;
        }
        return true;
    };
    // Coverage alone is counted inside the stretch, without a call. The
    // profile and the waveform take whole stretches, with their calls and
    // returns logged, that end where they must see a step on its own
    // (quiet_map, Stretch_watch), and begin nowhere quiet_map marks.
    Step_observer observer;
    bool counts_only = false;
    if constexpr (Recording) {
        observer.counts = recorder->Counts_only();
        counts_only = observer.counts != nullptr;
        if (counts_only) observer.flows = recorder->Counted_flows();
        if (!counts_only) {
            recorder->Begin_stretches(sim, stop_map);
            observer.counts = recorder->Stretch_counts();
            observer.flows = recorder->Stretch_flows();
            m.Stretch_watch = recorder->Stretch_watch();
        }
    }
    const auto quiet_map = [&] {
        if constexpr (Recording) {
            if (!counts_only) return recorder->Stretch_map(m);
        }
        return stop_map;
    };
    const auto may_begin = [&] {
        if constexpr (Recording) return quiet_map()[m.PC] == 0;
        return true;
    };
    const auto stop_after = [&] {
        ++instructions;
        count_cycles();
        return stopped();
    };
    if (history != nullptr) history->Segment_starts(sim, Set_instruction_address, false, resume_idle);
    bool resumed_stop = false;
    if (resume_idle) [[unlikely]] {
        Resume_idle_wait(sim);
        count_cycles();
        resumed_stop = stopped();
    }
    if (!resumed_stop) for (;;) {
        const bool quiet = code_in_pc && Quiet_possible(sim) && !Generators_armed(sim);
        if (quiet && may_begin()) {
            std::uint64_t n = unsigned(run.Poll_limit) - run.Poll_counter;
            // With room, the stretch ends with the instruction that polls.
            n = n < max_instructions - instructions ? n + 1 : max_instructions - instructions;
            if (max_cycles - cycles > n * Max_step_cycles) {
                Quiet_result q;
                if constexpr (Recording) {
                    if (observer.counts != nullptr || observer.flows != nullptr) {
                        q = Quiet_stretch_observed(sim, static_cast<unsigned>(n), quiet_map(),
                                                   Set_instruction_address, observer);
                    } else {
                        q = Quiet_stretch(sim, static_cast<unsigned>(n), quiet_map(),
                                          Set_instruction_address);
                    }
                } else {
                    q = Quiet_stretch(sim, static_cast<unsigned>(n), stop_map,
                                      Set_instruction_address);
                }
                instructions += q.done;
                if (q.wait) {
                    // Counted in two parts, as a reset that ends the wait
                    // restarts the cycle count.
                    if constexpr (Recording) {
                        if (counts_only) {
                            recorder->Counted(sim, q.done + 1);
                        } else {
                            recorder->Before_wait(sim, q.done);
                        }
                    }
                    Finish_wait(sim);
                    if constexpr (Recording) {
                        if (counts_only) {
                            recorder->Counted(sim, 0);
                        } else {
                            recorder->After_wait(sim);
                        }
                    }
                    if (stop_after()) break;
                } else {
                    if constexpr (Recording) {
                        if (counts_only) {
                            recorder->Counted(sim, q.done);
                        } else {
                            recorder->Stretch_end(sim, q.done);
                        }
                    }
                    count_cycles();
                    if (stopped()) break;
                }
                continue;
            }
        }
        if constexpr (Recording) {
            // A step the recorder must see on its own, between two stretches:
            // the general step, without the general loop's setup.
            // No generator is armed and the poll is not due (quiet), and the
            // instruction cannot change either: the step counted, not polled.
            if (!counts_only && quiet && !may_begin()) {
                struct Counting : Step_hooks {
                    void Counted(Simulator& s) { ++s.run.Poll_counter; }
                };
                Step_instruction<Step_pacing::Counted>(sim, Counting{{Set_instruction_address}});
                recorder->After_step(sim);
                if (stop_after()) break;
                continue;
            }
        }
        // Near a limit or with a peripheral busy: every check every time,
        // up to the next poll or the next chance of a quiet stretch.
        bool again = false;
        Run_instructions(sim, Set_instruction_address, [&] {
            if constexpr (Recording) recorder->After_step(sim);
            if (stop_after()) return true;
            again = code_in_pc && Quiet_possible(sim) && !Generators_armed(sim) && may_begin() &&
                    max_cycles - cycles > Max_step_cycles * 256;
            return again;
        });
        if (!again) break;
    }
    if constexpr (Recording) {
        if (!counts_only) {
            m.Stretch_watch = 0;
            recorder->End_stretches();
        }
    }
    run.Idle_cycle_limit = std::numeric_limits<std::uint64_t>::max();
    r.stop = stop;
    r.instructions = instructions;
    r.cycles = cycles;
    return r;
}

// A limited run with the history kept: through the recorded future first
// when it starts in the past, then live in chunks that end where a snapshot
// is due; the limits count over both.
template <bool Set_instruction_address, bool Recording>
Fast_run_result Limited_with_history(Simulator& sim, History& history, const std::uint8_t* map,
                                     const Fast_run_limits& limits) {
    history.Run_starts(sim);
    Fast_run_result total;
    if (history.Behind()) {
        total = history.Forward_limited(sim, map, limits.max_instructions, limits.max_cycles);
        if (history.Behind() || total.instructions >= limits.max_instructions ||
            total.cycles >= limits.max_cycles || total.stop != Fast_stop::Instruction_limit) {
            history.Run_ends(sim);
            return total;
        }
    }
    for (bool first = true;; first = false) {
        const std::uint64_t n =
            std::min(history.Chunk_length(), limits.max_instructions - total.instructions);
        const Fast_run_result r = Fast_run<Set_instruction_address, Recording>(
            sim, map, n, limits.max_cycles - total.cycles, first, first ? &history : nullptr);
        history.Chunk_done(sim, r.instructions);
        total.instructions += r.instructions;
        total.cycles += r.cycles;
        total.stop = r.stop;
        if (r.stop != Fast_stop::Instruction_limit || total.instructions >= limits.max_instructions)
            break;
    }
    history.Run_ends(sim);
    return total;
}

}  // namespace

Fast_run_result Run_fast_limited(Simulator& sim, const Fast_run_limits& limits) {
    Fast_run_result r;
    if (limits.max_instructions == 0) {
        r.stop = Fast_stop::Instruction_limit;
        return r;
    }
    if (limits.max_cycles == 0) {
        r.stop = Fast_stop::Cycle_limit;
        return r;
    }
    const std::uint8_t* map = (limits.stop_at != nullptr ? *limits.stop_at : No_stops).Map();
    // Recording takes a loop of its own, so that a run without it pays nothing.
    const bool recording = sim.dbg.Recording != nullptr;
    if (History* const history = sim.dbg.history) {
        return limits.set_instruction_address
                   ? (recording ? Limited_with_history<true, true>(sim, *history, map, limits)
                                : Limited_with_history<true, false>(sim, *history, map, limits))
                   : (recording ? Limited_with_history<false, true>(sim, *history, map, limits)
                                : Limited_with_history<false, false>(sim, *history, map, limits));
    }
    if (limits.set_instruction_address) {
        return recording ? Fast_run<true, true>(sim, map, limits.max_instructions, limits.max_cycles)
                         : Fast_run<true, false>(sim, map, limits.max_instructions, limits.max_cycles);
    }
    return recording ? Fast_run<false, true>(sim, map, limits.max_instructions, limits.max_cycles)
                     : Fast_run<false, false>(sim, map, limits.max_instructions, limits.max_cycles);
}

}  // namespace tavro
