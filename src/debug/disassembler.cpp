#include "debug/disassembler.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/opcodes.h"
#include "core/sfr_table.h"
#include "link/board.h"

namespace tavro {
namespace {

constexpr char Hex_digits[] = "0123456789ABCDEF";

void Append_hex2(std::string& out, unsigned value) {
    out += Hex_digits[(value >> 4) & 0xF];
    out += Hex_digits[value & 0xF];
}

void Append_hex4(std::string& out, unsigned value) {
    Append_hex2(out, (value >> 8) & 0xFF);
    Append_hex2(out, value & 0xFF);
}

std::uint16_t Relative_target(std::uint16_t address, int length, std::uint8_t offset) {
    return static_cast<std::uint16_t>(address + length + static_cast<std::int8_t>(offset));
}

// One operand field as the line shows it: byte is its first, next the one after.
struct Shown_field {
    Operand_field field = Operand_field::None;
    std::uint8_t byte = 0;
    std::uint8_t next = 0;
};

// The fields in the order of the text: a source direct address comes last.
std::array<Shown_field, 2> Fields_shown(const Opcode_shape& shape, std::uint8_t b1,
                                        std::uint8_t b2) {
    std::array<Shown_field, 2> shown{{{shape.fields[0], b1, b2}, {shape.fields[1], b2, 0}}};
    if (shape.fields[0] == Operand_field::Direct_source) std::swap(shown[0], shown[1]);
    return shown;
}

}  // namespace

int Instruction_length(std::uint8_t opcode) { return Opcode_shapes[opcode].length; }

// The listing keeps older forms than the register names in three places:
// PCON and PSW.1 show as their addresses, the parity bit with a blank after it.
std::string Sfr_name(std::uint8_t address, bool timer2) {
    const Sfr_entry* entry = Find_sfr(address, timer2);
    if (entry != nullptr && address != Pcon_address) return std::string(entry->name);
    std::string text;
    Append_hex2(text, address);
    return text;
}

std::string Bit_name(std::uint8_t bit_address, bool timer2) {
    const Sfr_entry* entry = bit_address >= 0x80 ? Find_sfr(bit_address & 0xF8, timer2) : nullptr;
    if (entry != nullptr && bit_address != Psw_address + 1) {
        const std::string_view name = entry->bits[bit_address & 7];
        if (name == "P") return "P ";
        if (!name.empty()) return std::string(name);
        if (Numbered_bits(*entry))
            return std::string(entry->name) + "." + static_cast<char>('0' + (bit_address & 7));
    }
    std::string text;
    Append_hex2(text, bit_address);
    return text;
}

std::string Disassemble(Simulator& sim, std::uint16_t address) {
    // All three bytes, in this order, whatever the length: an undefined block
    // behind a short instruction reports too.
    const std::uint8_t op = Code_peek(sim, address);
    const std::uint8_t b1 = Code_peek(sim, static_cast<std::uint16_t>(address + 1));
    const std::uint8_t b2 = Code_peek(sim, static_cast<std::uint16_t>(address + 2));
    const Opcode_shape& shape = Opcode_shapes[op];
    const bool t2 = sim.m.Timer2;

    std::string line;
    line.reserve(40);
    Append_hex4(line, address);
    line += ' ';
    Append_hex2(line, op);
    if (shape.length >= 2) Append_hex2(line, b1);
    if (shape.length >= 3) Append_hex2(line, b2);
    line.resize(12, ' ');

    const auto append = [&](const Shown_field& f) {
        switch (f.field) {
        case Operand_field::None: break;
        case Operand_field::Direct:
        case Operand_field::Direct_source: line += Sfr_name(f.byte, t2); break;
        case Operand_field::Immediate: Append_hex2(line, f.byte); break;
        case Operand_field::Immediate16:
        case Operand_field::Addr16:
            Append_hex2(line, f.byte);
            Append_hex2(line, f.next);
            break;
        case Operand_field::Bit: line += Bit_name(f.byte, t2); break;
        case Operand_field::Rel:
            Append_hex4(line, Relative_target(address, shape.length, f.byte));
            break;
        case Operand_field::Addr11:  // the page digit alone: the current page is not added
            line += Hex_digits[op >> 5];
            Append_hex2(line, f.byte);
            break;
        }
    };
    const std::array<Shown_field, 2> shown = Fields_shown(shape, b1, b2);
    line += shape.prefix;
    append(shown[0]);
    line += shape.suffix;
    append(shown[1]);
    if (line.size() > 80) line.resize(80);
    return line;
}

std::string Disassemble_named(Simulator& sim, std::uint16_t address, const Code_name_lookup& names,
                              std::size_t width) {
    std::string line = Disassemble(sim, address);
    if (!names) return line;
    const std::uint8_t op = Code_peek(sim, address);
    const std::uint8_t b1 = Code_peek(sim, static_cast<std::uint16_t>(address + 1));
    const std::uint8_t b2 = Code_peek(sim, static_cast<std::uint16_t>(address + 2));
    const Opcode_shape& shape = Opcode_shapes[op];
    // A CODE target is always the last field shown: its digits end the line.
    const std::array<Shown_field, 2> shown = Fields_shown(shape, b1, b2);
    const Shown_field& last = shown[1].field != Operand_field::None ? shown[1] : shown[0];
    std::uint16_t target = 0;
    std::size_t digits = 4;
    switch (last.field) {
    case Operand_field::Addr11:
        target = static_cast<std::uint16_t>(((address + shape.length) & 0xF800) | (op >> 5) << 8 |
                                            last.byte);
        digits = 3;
        break;
    case Operand_field::Addr16:
        target = static_cast<std::uint16_t>(last.byte << 8 | last.next);
        break;
    case Operand_field::Rel: target = Relative_target(address, shape.length, last.byte); break;
    default: return line;
    }
    const std::string* name = names(target);
    if (name == nullptr || name->empty() || line.size() < digits) return line;
    if (line.size() - digits + name->size() > width) return line;
    line.replace(line.size() - digits, digits, *name);
    return line;
}

}  // namespace tavro
