// Generators, timers 0 and 1, the serial port: advanced after every
// instruction by the cycles it took.
#pragma once

#include "core/simulator.h"

namespace tavro {

void Peripheral_step(Simulator& sim);
int Serial_frame_length(const Machine_state& m);

}  // namespace tavro
