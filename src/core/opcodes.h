// The 256 instruction handlers. Each fetches its operands (PC already points
// behind the opcode), does its work and adds its machine cycles to ntp.
#pragma once

#include <array>
#include <cstdint>

#include "core/simulator.h"

namespace tavro {

using Opcode_handler = void (*)(Simulator& sim);

extern const std::array<Opcode_handler, 256> Opcode_table;

// Machine cycles of each opcode (1, 2 or 4).
extern const std::array<std::uint8_t, 256> Opcode_cycles;

}  // namespace tavro
