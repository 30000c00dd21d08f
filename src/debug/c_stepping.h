// Stepping by C lines on the C model: one line into calls, one line over
// calls, out of the function, and a run to a line. Each runs the fast loop
// (the one step of the simulator) with the line table's start addresses as
// stop addresses and decides at each stop whether the step is done; so a
// step costs what a run of the same length costs.
//
// Interrupt handlers that fire during a step over or a step into are run
// through, as a debugger does: a step stops in a handler only when it
// started there. A break address (the caller's break registers, a run to
// cursor) ends a step wherever it is met.
#pragma once

#include <cstdint>
#include <limits>

#include "debug/c_model.h"
#include "debug/run_control.h"

namespace tavro {

enum class C_step_kind : std::uint8_t {
    Into,  // to the next line, also in a called function
    Over,  // to the next line of this function (or of its caller once it returns)
    Out,   // to the caller: the instruction after the call returns
};

enum class C_step_stop : std::uint8_t {
    Done,         // stopped where the step ends
    Break,        // at one of limits.breaks first
    Limit,        // limits.max_instructions ran out (an endless loop on one line)
    Report,       // a report of the core ended it (answered with ESC)
    User,         // a key (space) stopped it
    Not_possible, // no C model, or Out with no caller to return to
};

struct C_step_limits {
    std::uint64_t max_instructions = 50'000'000;
    const Stop_addresses* breaks = nullptr;  // also stop at these (not owned)
};

struct C_step_result {
    C_step_stop stop = C_step_stop::Not_possible;
    std::uint64_t instructions = 0;
    std::uint64_t cycles = 0;  // machine cycles
    C_location location;       // where it stopped (Known() false between lines)
};

// One step; sim.run.Stop_request is cleared first.
C_step_result Step_line(Simulator& sim, const C_model& model, C_step_kind kind,
                        const C_step_limits& limits = {});

// Runs until the PC reaches one of the line's start addresses (a line
// without code: the next line that has code); Not_possible for an unknown
// file or a line beyond the file's code.
C_step_result Run_to_line(Simulator& sim, const C_model& model, int file, int line,
                          const C_step_limits& limits = {});

// The depth of calls and interrupts as the stepping sees it: the nesting
// table's when it is kept, else SP (the stack grows upwards).
int Call_depth(const Simulator& sim);

}  // namespace tavro
