#include "debug/c_stepping.h"

#include <memory>

namespace tavro {

namespace {

bool Nesting_kept(const Simulator& sim) { return sim.s.Nesting_on && sim.m.Nesting_valid; }

// An interrupt entered above the depth the step started at: its handler is
// run through.
bool In_interrupt_above(const Simulator& sim, int depth) {
    if (!Nesting_kept(sim)) return false;
    for (int k = depth + 1; k <= sim.m.last_nesting && k <= Max_nesting; ++k) {
        if (sim.m.Nesting_table[static_cast<std::size_t>(k)].kind != Nesting_call) return true;
    }
    return false;
}

C_step_stop Stop_of(Fast_stop s) {
    switch (s) {
    case Fast_stop::User: return C_step_stop::User;
    case Fast_stop::Stop_request: return C_step_stop::Report;
    case Fast_stop::Instruction_limit:
    case Fast_stop::Cycle_limit: return C_step_stop::Limit;
    case Fast_stop::Stop_address: break;
    }
    return C_step_stop::Done;
}

// Runs the fast loop with `stops` until accept() takes a stop address;
// a break address ends it too.
template <typename Accept>
C_step_result Run_until(Simulator& sim, const C_model& model, const Stop_addresses& stops,
                        const C_step_limits& limits, Accept accept) {
    C_step_result result;
    sim.run.Stop_request = 0;
    Fast_run_limits run;
    run.stop_at = &stops;
    run.set_instruction_address = true;
    for (;;) {
        run.max_instructions = limits.max_instructions - result.instructions;
        const Fast_run_result r = Run_fast_limited(sim, run);
        result.instructions += r.instructions;
        result.cycles += r.cycles;
        if (r.stop != Fast_stop::Stop_address) {
            result.stop = Stop_of(r.stop);
            break;
        }
        if (accept()) {
            result.stop = C_step_stop::Done;
            break;
        }
        if (limits.breaks != nullptr && limits.breaks->Has(sim.m.PC)) {
            result.stop = C_step_stop::Break;
            break;
        }
        if (result.instructions >= limits.max_instructions) {
            result.stop = C_step_stop::Limit;
            break;
        }
    }
    result.location = model.Location_at(sim.m.PC);
    return result;
}

}  // namespace

int Call_depth(const Simulator& sim) { return Nesting_kept(sim) ? sim.m.last_nesting : sim.m.SP; }

C_step_result Step_line(Simulator& sim, const C_model& model, C_step_kind kind, const C_step_limits& limits) {
    if (!model.Loaded()) return {};
    const int depth = Call_depth(sim);
    const std::uint16_t start_pc = sim.m.PC;
    const C_line_range* start = model.Range_at(start_pc);
    auto stops = std::make_unique<Stop_addresses>();
    for (const C_line_range& r : model.Line_ranges()) stops->Add(r.first);
    if (limits.breaks != nullptr) {
        for (std::uint32_t a = 0; a < 0x10000; ++a) {
            if (limits.breaks->Has(static_cast<std::uint16_t>(a))) stops->Add(static_cast<std::uint16_t>(a));
        }
    }
    // A new line, or the start of the line the step began on again (a loop
    // of one line runs one round a step).
    const auto new_line = [&] {
        const C_line_range* now = model.Range_at(sim.m.PC);
        if (now == nullptr || !model.Is_line_start(sim.m.PC)) return false;
        if (start == nullptr) return true;
        return now->file != start->file || now->line != start->line || sim.m.PC == start->first;
    };
    switch (kind) {
    case C_step_kind::Into:
        return Run_until(sim, model, *stops, limits, [&] {
            return new_line() && !In_interrupt_above(sim, depth);
        });
    case C_step_kind::Over:
        return Run_until(sim, model, *stops, limits, [&] {
            return Call_depth(sim) <= depth && new_line() && !In_interrupt_above(sim, depth);
        });
    case C_step_kind::Out: {
        if (!Nesting_kept(sim) || depth < 1) return {};
        const Nesting_entry& e = sim.m.Nesting_table[static_cast<std::size_t>(depth)];
        stops->Add(e.return_address);
        return Run_until(sim, model, *stops, limits, [&] {
            return Call_depth(sim) < depth && sim.m.PC == e.return_address;
        });
    }
    }
    return {};
}

C_step_result Run_to_line(Simulator& sim, const C_model& model, int file, int line, const C_step_limits& limits) {
    int actual = 0;
    if (!model.Loaded() || !model.Line_address(file, line, &actual)) return {};
    auto stops = std::make_unique<Stop_addresses>();
    for (std::uint16_t a : model.Line_addresses(file, actual)) stops->Add(a);
    if (limits.breaks != nullptr) {
        for (std::uint32_t a = 0; a < 0x10000; ++a) {
            if (limits.breaks->Has(static_cast<std::uint16_t>(a))) stops->Add(static_cast<std::uint16_t>(a));
        }
    }
    return Run_until(sim, model, *stops, limits, [] { return true; });
}

}  // namespace tavro
