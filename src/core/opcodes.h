// The 256 instruction handlers. Each fetches its operands (PC already points
// behind the opcode) and does its work; Execute_opcode adds the cycles.
#pragma once

#include <array>
#include <cstdint>

#include "core/simulator.h"

namespace tavro {

using Opcode_handler = void (*)(Simulator& sim);

extern const std::array<Opcode_handler, 256> Opcode_table;

// Machine cycles of each opcode (1, 2 or 4).
extern const std::array<std::uint8_t, 256> Opcode_cycles;

// Bytes of each instruction, opcode included (1, 2 or 3).
extern const std::array<std::uint8_t, 256> Opcode_length;

// The handler of an opcode just fetched, then its cycles: a handler adds
// none itself, so what it reports or times sees the instruction's start.
[[gnu::always_inline]] inline void Execute_opcode(Simulator& sim, std::uint8_t opcode) {
    Opcode_table[opcode](sim);
    Add_cycles(sim.m, Opcode_cycles[opcode]);
}

// SP + 1, then the byte into IRAM; past 7F the byte is lost with a report.
// Calls push their return address with it, and so do interrupt entries.
void Stack_push(Simulator& sim, std::uint8_t value);
// Marks the two bytes just pushed as a return address (call or interrupt entry).
void Mark_return_address(Machine_state& m);

// A new Nesting_table entry when nesting is on; past 127 entries only the
// overflow text on row 22 and Nesting_valid off.
void Record_nesting(Simulator& sim, std::uint16_t return_address, std::uint8_t kind,
                    std::uint8_t level);

}  // namespace tavro
