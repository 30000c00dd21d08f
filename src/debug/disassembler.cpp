#include "debug/disassembler.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/opcodes.h"
#include "link/board.h"

namespace tavro {
namespace {

constexpr std::string_view Sfr_names[128] = {
    // 80..8F
    "P0", "SP", "DPL", "DPH", "", "", "", "", "TCON", "TMOD", "TL0", "TL1", "TH0", "TH1", "", "",
    // 90..9F
    "P1", "", "", "", "", "", "", "", "SCON", "SBUF", "", "", "", "", "", "",
    // A0..AF
    "P2", "", "", "", "", "", "", "", "IE", "", "", "", "", "", "", "",
    // B0..BF
    "P3", "", "", "", "", "", "", "", "IP", "", "", "", "", "", "", "",
    // C0..CF
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    // D0..DF
    "PSW", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    // E0..EF
    "ACC", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    // F0..FF
    "B", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
};

// Names of the eight bits of each bit-addressable SFR (80, 88, ... F8);
// an empty name shows the bit address as two digits. Port and register
// bits are named by Bit_name itself.
constexpr std::string_view Control_bit_names[16][8] = {
    {},                                                       // 80 P0
    {"IT0", "IE0", "IT1", "IE1", "TR0", "TF0", "TR1", "TF1"},  // 88 TCON
    {},                                                       // 90 P1
    {"RI", "TI", "RB8", "TB8", "REN", "SM2", "SM1", "SM0"},   // 98 SCON
    {},                                                       // A0 P2
    {"EX0", "ET0", "EX1", "ET1", "ES", "", "", "EA"},         // A8 IE
    {},                                                       // B0 P3
    {"PX0", "PT0", "PX1", "PT1", "PS", "", "", ""},           // B8 IP
    {}, {},                                                   // C0, C8
    {"P ", "", "OV", "RS0", "RS1", "F0", "AC", "CY"},         // D0 PSW; D1 has no name
    {}, {}, {}, {}, {},                                       // D8..F8 (E0, F0 below)
};

// The names timer 2 adds in 8052/8032 mode.
constexpr std::string_view Timer2_sfr_names[6] = {"T2CON", "", "RCAP2L", "RCAP2H", "TL2", "TH2"};
constexpr std::string_view T2con_bit_names[8] = {"CP/RL2", "C/T2", "TR2",  "EXEN2",
                                                  "TCLK",   "RCLK", "EXF2", "TF2"};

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

std::string Sfr_name(std::uint8_t address, bool timer2) {
    if (timer2 && address >= 0xC8 && address <= 0xCD && !Timer2_sfr_names[address - 0xC8].empty())
        return std::string(Timer2_sfr_names[address - 0xC8]);
    if (address >= 0x80 && !Sfr_names[address - 0x80].empty())
        return std::string(Sfr_names[address - 0x80]);
    std::string text;
    Append_hex2(text, address);
    return text;
}

std::string Bit_name(std::uint8_t bit_address, bool timer2) {
    std::string text;
    if (timer2) {
        if ((bit_address & 0xF8) == 0xC8) return std::string(T2con_bit_names[bit_address & 7]);
        if (bit_address == 0xAD) return "ET2";
        if (bit_address == 0xBD) return "PT2";
    }
    if (bit_address >= 0x80) {
        const unsigned sfr = bit_address & 0xF8;
        const char bit = static_cast<char>('0' + (bit_address & 7));
        switch (sfr) {
        case 0x80: return std::string("P0.") + bit;
        case 0x90: return std::string("P1.") + bit;
        case 0xA0: return std::string("P2.") + bit;
        case 0xB0: return std::string("P3.") + bit;
        case 0xE0: return std::string("ACC.") + bit;
        case 0xF0: return std::string("B.") + bit;
        default: {
            const std::string_view name = Control_bit_names[(sfr - 0x80) >> 3][bit_address & 7];
            if (!name.empty()) return std::string(name);
        }
        }
    }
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
