// The 256 instruction handlers. Each fetches its operands (PC already points
// behind the opcode) and does its work; Execute_opcode adds the cycles.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/simulator.h"

namespace tavro {

using Opcode_handler = void (*)(Simulator& sim);

extern const std::array<Opcode_handler, 256> Opcode_table;

// Machine cycles of each opcode (1, 2 or 4).
extern const std::array<std::uint8_t, 256> Opcode_cycles;

// What an operand byte (or pair of bytes) after the opcode is; its byte
// count follows from it.
enum class Operand_field : std::uint8_t {
    None,
    Direct,         // a direct address
    Direct_source,  // MOV dir,dir's source: first in the bytes, last in the text
    Immediate,      // #data
    Immediate16,    // #data16, high byte first
    Bit,            // a bit address
    Rel,            // a signed offset from the next instruction
    Addr11,         // the low byte of an address in the 2 KB page (AJMP, ACALL)
    Addr16,         // a CODE address, high byte first
};

constexpr int Field_bytes(Operand_field f) {
    switch (f) {
    case Operand_field::None: return 0;
    case Operand_field::Immediate16:
    case Operand_field::Addr16: return 2;
    default: return 1;
    }
}

// An opcode as the disassembler shows it, from the rows that place its
// handler: prefix, the first field shown, suffix, the second field shown.
struct Opcode_shape {
    std::string_view prefix;  // mnemonic and the fixed text before the first field shown
    std::string_view suffix;  // fixed text between the two fields shown, or after the last
    std::array<Operand_field, 2> fields{};  // in the order of their bytes
    std::uint8_t length = 1;                // bytes, opcode included: 1 + the fields'
    std::uint8_t cycles = 1;
};

extern const std::array<Opcode_shape, 256> Opcode_shapes;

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
