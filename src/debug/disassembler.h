// One 8051 instruction in CODE as one listing line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/simulator.h"

namespace tavro {

// Reads three bytes through Code_peek; changes nothing else.
std::string Disassemble(Simulator& sim, std::uint16_t address);

// The CODE name of an address, or nullptr (the program's symbols).
using Code_name_lookup = std::function<const std::string*(std::uint16_t)>;

// As Disassemble, with the jump or call target shown by its name when it has
// one and the line stays within width characters; otherwise the same text.
std::string Disassemble_named(Simulator& sim, std::uint16_t address, const Code_name_lookup& names,
                              std::size_t width);
// From the opcode's operand fields (Opcode_shapes).
int Instruction_length(std::uint8_t opcode);
// With timer2 (8052/8032 mode) C8..CD and their bits, IE.5 and IP.5 have names too.
std::string Sfr_name(std::uint8_t address, bool timer2 = false);
std::string Bit_name(std::uint8_t bit_address, bool timer2 = false);

}  // namespace tavro
