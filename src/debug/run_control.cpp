#include "debug/run_control.h"

#include <chrono>
#include <cmath>

#include "core/instruction_cycle.h"
#include "core/opcodes.h"
#include "core/sfr_access.h"
#include "debug/break_registers.h"
#include "debug/condition.h"
#include "debug/recorder.h"

namespace tavro {

namespace {

constexpr std::uint8_t Executed_attribute = 0x0F;
constexpr std::uint8_t Preview_attribute = 0x07;

bool Shows_code(const Simulator& sim) {
    return (sim.run.Stop_request == 1 || sim.s.Watch_flag == 1) && sim.run.Trace_over_active == 0;
}

void Fast_loop(Simulator& sim) {
    Run_state& run = sim.run;
    run.Last_key = '.';
    run.Poll_limit = 255;
    run.Poll_counter = 0;
    const auto stop = [&run] { return run.Stop_request == 1 || run.Last_key == ' '; };
    // Recording takes a loop of its own, so that Go without it pays nothing.
    if (Recorder* recorder = sim.dbg.Recording) {
        Run_instructions(sim, false, [&] {
            recorder->After_step(sim);
            return stop();
        });
        return;
    }
    Run_instructions(sim, false, stop);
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

void Check_conditions(Simulator& sim) {
    for (Cond_reg& c : sim.dbg.Cond_regs) {
        if (c.Cond_ON && Condition_holds(sim.m, c.compiled)) {
            c.Cond_hit = true;
            sim.run.Stop_request = 1;
        }
    }
}

// Returns whether the panels were refreshed in the last pass.
bool Trace_loop(Simulator& sim) {
    Machine_state& m = sim.m;
    Run_state& run = sim.run;
    Host& host = *sim.host;
    run.Last_key = '.';
    for (;;) {
        bool refreshed = false;
        m.Reti_guard = false;
        m.Cycle_start = m.ntp;
        m.Instruction_address = m.PC;
        // Instruction_step's fetch and dispatch, with the code line between them.
        const std::uint8_t opcode = Code_read(sim, m.PC);
        m.PC = static_cast<std::uint16_t>(m.PC + 1);
        if (Shows_code(sim)) host.Add_code_line(m.Instruction_address, Executed_attribute);
        Opcode_table[opcode](sim);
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
        After_instruction(sim);
        if (sim.dbg.Recording != nullptr) sim.dbg.Recording->After_step(sim);
        if (sim.dbg.Any_cond_on) Check_conditions(sim);
        if (Shows_code(sim)) {
            host.Refresh_state(false);
            refreshed = true;
        }
        m.Access_mark[Mark_pc].address = m.PC;
        if (run.Stop_request == 1 || run.Last_key == ' ' || First_break_hit(sim) != 0) {
            return refreshed;
        }
    }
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

Run_result Run(Simulator& sim, Wall_clock& clock) {
    Machine_state& m = sim.m;
    Run_state& run = sim.run;
    Host& host = *sim.host;
    Run_result result;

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

Fast_run_result Run_fast_limited(Simulator& sim, const Fast_run_limits& limits) {
    Run_state& run = sim.run;
    Fast_run_result r;
    if (limits.max_instructions == 0) {
        r.stop = Fast_stop::Instruction_limit;
        return r;
    }
    if (limits.max_cycles == 0) {
        r.stop = Fast_stop::Cycle_limit;
        return r;
    }
    run.Last_key = '.';
    run.Poll_limit = 255;
    run.Poll_counter = 0;
    // Locals, so that the loop keeps them in registers across the handler calls.
    static constexpr Stop_addresses no_stops{};
    const Stop_addresses& stop_at = limits.stop_at != nullptr ? *limits.stop_at : no_stops;
    const std::uint64_t max_instructions = limits.max_instructions;
    const std::uint64_t max_cycles = limits.max_cycles;
    std::uint64_t instructions = 0;
    std::uint64_t cycles = 0;
    const std::uint64_t start_cycles = Total_cycles(sim.m);
    // An IDLE wait that lasts past the limit ends there too.
    run.Idle_cycle_limit = max_cycles > std::numeric_limits<std::uint64_t>::max() - start_cycles
                               ? std::numeric_limits<std::uint64_t>::max()
                               : start_cycles + max_cycles;
    Fast_stop stop = Fast_stop::Stop_request;
    const auto stop_after = [&] {
        const Machine_state& m = sim.m;
        ++instructions;
        cycles = Total_cycles(m) - start_cycles;
        // One branch for all reasons in the common case.
        const bool flagged = (run.Stop_request == 1) | (run.Last_key == ' ');
        const bool limit = (instructions >= max_instructions) | (cycles >= max_cycles);
        if (!(flagged | limit | stop_at.Has(m.PC))) [[likely]] return false;
        if (run.Stop_request == 1) {
            stop = Fast_stop::Stop_request;
        } else if (run.Last_key == ' ') {
            stop = Fast_stop::User;
        } else if (stop_at.Has(m.PC)) {
            stop = Fast_stop::Stop_address;
        } else if (instructions >= max_instructions) {
            stop = Fast_stop::Instruction_limit;
        } else {
            stop = Fast_stop::Cycle_limit;
        }
        return true;
    };
    // Recording takes a loop of its own, so that a run without it pays nothing.
    if (Recorder* recorder = sim.dbg.Recording) {
        Run_instructions(sim, limits.set_instruction_address, [&] {
            recorder->After_step(sim);
            return stop_after();
        });
    } else {
        Run_instructions(sim, limits.set_instruction_address, stop_after);
    }
    run.Idle_cycle_limit = std::numeric_limits<std::uint64_t>::max();
    r.stop = stop;
    r.instructions = instructions;
    r.cycles = cycles;
    return r;
}

}  // namespace tavro
