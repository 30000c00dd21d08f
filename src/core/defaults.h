// Initial values of the core and debugging settings, given once at start-up.
// File names, memory window layouts, the display style and the language are
// set by their own modules.
#pragma once

#include "core/simulator.h"

namespace tavro {

void Load_defaults(Simulator& sim);

// Machine cycles of a generator period in microseconds, rounded.
std::int32_t Period_cycles(std::uint32_t period_us, long double Tcy);

}  // namespace tavro
