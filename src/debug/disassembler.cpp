#include "debug/disassembler.h"

#include "core/sfr_table.h"
#include "link/board.h"

namespace tavro {
namespace {

// Operand kinds: how the operand bytes b1, b2 become text.
//  0 none                        8 dir suffix #data
//  1 AJMP/ACALL page address     9 bit
//  2 addr16                     10 dir(b2) suffix dir(b1)
//  3 dir                        11 data16
//  4 bit suffix rel(3)          12 bit suffix
//  5 #data                      13 #data suffix rel(3)
//  6 rel(2)                     14 dir suffix rel(3)
//  7 dir suffix

constexpr std::size_t Max_prefix = 15;
constexpr std::size_t Max_suffix = 4;

// One row covers `count` opcodes `step` apart. A '%' in a text becomes the
// register digit 0.., so a register family is one row.
struct Mnemonic_row {
    std::uint8_t first;
    std::uint8_t count;
    std::uint8_t step;
    std::string_view prefix;
    std::string_view suffix;
    std::uint8_t length;
    std::uint8_t kind;
};

constexpr Mnemonic_row One(std::uint8_t op, std::string_view prefix, std::string_view suffix,
                           std::uint8_t length, std::uint8_t kind) {
    return {op, 1, 1, prefix, suffix, length, kind};
}
constexpr Mnemonic_row Family(std::uint8_t op, std::uint8_t count, std::string_view prefix,
                              std::string_view suffix, std::uint8_t length, std::uint8_t kind) {
    return {op, count, 1, prefix, suffix, length, kind};
}

constexpr Mnemonic_row Mnemonic_rows[] = {
    One(0x00, "NOP   ", "", 1, 0),
    {0x01, 8, 0x20, "AJMP  ", "", 2, 1},
    One(0x02, "LJMP  ", "", 3, 2),
    One(0x03, "RR    A", "", 1, 0),
    One(0x04, "INC   A ", "", 1, 0),
    One(0x05, "INC   ", "", 2, 3),
    Family(0x06, 2, "INC   @R%", "", 1, 0),
    Family(0x08, 8, "INC   R%", "", 1, 0),
    One(0x10, "JBC   ", ",", 3, 4),
    {0x11, 8, 0x20, "ACALL ", "", 2, 1},
    One(0x12, "LCALL ", "", 3, 2),
    One(0x13, "RRC   A", "", 1, 0),
    One(0x14, "DEC   A", "", 1, 0),
    One(0x15, "DEC   ", "", 2, 3),
    Family(0x16, 2, "DEC   @R%", "", 1, 0),
    Family(0x18, 8, "DEC   R%", "", 1, 0),
    One(0x20, "JB    ", ",", 3, 4),
    One(0x22, "RET   ", "", 1, 0),
    One(0x23, "RL    A", "", 1, 0),
    One(0x24, "ADD   A,#", "", 2, 5),
    One(0x25, "ADD   A,", "", 2, 3),
    Family(0x26, 2, "ADD   A,@R%", "", 1, 0),
    Family(0x28, 8, "ADD   A,R%", "", 1, 0),
    One(0x30, "JNB   ", ",", 3, 4),
    One(0x32, "RETI  ", "", 1, 0),
    One(0x33, "RLC   A", "", 1, 0),
    One(0x34, "ADDC  A,#", "", 2, 5),
    One(0x35, "ADDC  A,", "", 2, 3),
    Family(0x36, 2, "ADDC  A,@R%", "", 1, 0),
    Family(0x38, 8, "ADDC  A,R%", "", 1, 0),
    One(0x40, "JC    ", "", 2, 6),
    One(0x42, "ORL   ", ",A", 2, 7),
    One(0x43, "ORL   ", ",#", 3, 8),
    One(0x44, "ORL   A,#", "", 2, 5),
    One(0x45, "ORL   A,", "", 2, 3),
    Family(0x46, 2, "ORL   A,@R%", "", 1, 0),
    Family(0x48, 8, "ORL   A,R%", "", 1, 0),
    One(0x50, "JNC   ", "", 2, 6),
    One(0x52, "ANL   ", ",A", 2, 7),
    One(0x53, "ANL   ", ",#", 3, 8),
    One(0x54, "ANL   A,#", "", 2, 5),
    One(0x55, "ANL   A,", "", 2, 3),
    Family(0x56, 2, "ANL   A,@R%", "", 1, 0),
    Family(0x58, 8, "ANL   A,R%", "", 1, 0),
    One(0x60, "JZ    ", "", 2, 6),
    One(0x62, "XRL   ", ",A", 2, 7),
    One(0x63, "XRL   ", ",#", 3, 8),
    One(0x64, "XRL   A,#", "", 2, 5),
    One(0x65, "XRL   A,", "", 2, 3),
    Family(0x66, 2, "XRL   A,@R%", "", 1, 0),
    Family(0x68, 8, "XRL   A,R%", "", 1, 0),
    One(0x70, "JNZ   ", "", 2, 6),
    One(0x72, "ORL   C,", "", 2, 9),
    One(0x73, "JMP   @A+DPTR", "", 1, 0),
    One(0x74, "MOV   A,#", "", 2, 5),
    One(0x75, "MOV   ", ",#", 3, 8),
    Family(0x76, 2, "MOV   @R%,#", "", 2, 5),
    Family(0x78, 8, "MOV   R%,#", "", 2, 5),
    One(0x80, "SJMP  ", "", 2, 6),
    One(0x82, "ANL   C,", "", 2, 9),
    One(0x83, "MOVC  A,@A+PC", "", 1, 0),
    One(0x84, "DIV   AB", "", 1, 0),
    One(0x85, "MOV   ", ",", 3, 10),
    Family(0x86, 2, "MOV   ", ",@R%", 2, 7),
    Family(0x88, 8, "MOV   ", ",R%", 2, 7),
    One(0x90, "MOV   DPTR,#", "", 3, 11),
    One(0x92, "MOV   ", ",C", 2, 12),
    One(0x93, "MOVC  A,@A+DPTR", "", 1, 0),
    One(0x94, "SUBB  A,#", "", 2, 5),
    One(0x95, "SUBB  A,", "", 2, 3),
    Family(0x96, 2, "SUBB  A,@R%", "", 1, 0),
    Family(0x98, 8, "SUBB  A,R%", "", 1, 0),
    One(0xA0, "ORL   C,/", "", 2, 9),
    One(0xA2, "MOV   C,", "", 2, 9),
    One(0xA3, "INC   DPTR", "", 1, 0),
    One(0xA4, "MUL   AB", "", 1, 0),
    One(0xA5, "????? ", "", 1, 0),
    Family(0xA6, 2, "MOV   @R%,", "", 2, 3),
    Family(0xA8, 8, "MOV   R%,", "", 2, 3),
    One(0xB0, "ANL   C,/", "", 2, 9),
    One(0xB2, "CPL   ", "", 2, 9),
    One(0xB3, "CPL   C", "", 1, 0),
    One(0xB4, "CJNE  A,#", ",", 3, 13),
    One(0xB5, "CJNE  A,", ",", 3, 14),
    Family(0xB6, 2, "CJNE@R%,#", ",", 3, 13),   // no blank after the mnemonic
    Family(0xB8, 8, "CJNE R%,#", ",", 3, 13),   // one blank, not two
    One(0xC0, "PUSH  ", "", 2, 3),
    One(0xC2, "CLR   ", "", 2, 9),
    One(0xC3, "CLR   C", "", 1, 0),
    One(0xC4, "SWAP  A", "", 1, 0),
    One(0xC5, "XCH   A,", "", 2, 3),
    Family(0xC6, 2, "XCH   A,@R%", "", 1, 0),
    Family(0xC8, 8, "XCH   A,R%", "", 1, 0),
    One(0xD0, "POP   ", "", 2, 3),
    One(0xD2, "SETB  ", "", 2, 9),
    One(0xD3, "SETB  C", "", 1, 0),
    One(0xD4, "DA    A", "", 1, 0),
    One(0xD5, "DJNZ ", ",", 3, 14),             // one blank, not two
    Family(0xD6, 2, "XCHD  A,@R%", "", 1, 0),
    Family(0xD8, 8, "DJNZ  R%,", "", 2, 6),
    One(0xE0, "MOVX  A,@DPTR", "", 1, 0),
    Family(0xE2, 2, "MOVX  A,@R%", "", 1, 0),
    One(0xE4, "CLR   A", "", 1, 0),
    One(0xE5, "MOV   A,", "", 2, 3),
    Family(0xE6, 2, "MOV   A,@R%", "", 1, 0),
    Family(0xE8, 8, "MOV   A,R%", "", 1, 0),
    One(0xF0, "MOVX  @DPTR,A", "", 1, 0),
    Family(0xF2, 2, "MOVX  @R%,A", "", 1, 0),
    One(0xF4, "CPL   A", "", 1, 0),
    One(0xF5, "MOV   ", ",A", 2, 7),
    Family(0xF6, 2, "MOV   @R%,A", "", 1, 0),
    Family(0xF8, 8, "MOV   R%,A", "", 1, 0),
};

// The expanded texts live here so that the records can view them.
struct Mnemonic_texts {
    char prefix[256][Max_prefix + 1]{};
    char suffix[256][Max_suffix + 1]{};
    std::uint8_t prefix_length[256]{};
    std::uint8_t suffix_length[256]{};
    std::uint8_t length[256]{};
    std::uint8_t kind[256]{};
    int fills[256]{};
};

constexpr std::uint8_t Expand(std::string_view text, int digit, char* out) {
    std::uint8_t n = 0;
    for (char c : text) out[n++] = c == '%' ? static_cast<char>('0' + digit) : c;
    return n;
}

consteval Mnemonic_texts Build_texts() {
    Mnemonic_texts t;
    for (const Mnemonic_row& row : Mnemonic_rows) {
        for (int i = 0; i < row.count; ++i) {
            const int op = row.first + i * row.step;
            t.prefix_length[op] = Expand(row.prefix, i, t.prefix[op]);
            t.suffix_length[op] = Expand(row.suffix, i, t.suffix[op]);
            t.length[op] = row.length;
            t.kind[op] = row.kind;
            ++t.fills[op];
        }
    }
    return t;
}

constexpr Mnemonic_texts Texts = Build_texts();

consteval bool Every_opcode_once() {
    for (int f : Texts.fills)
        if (f != 1) return false;
    for (const Mnemonic_row& row : Mnemonic_rows)
        if (row.prefix.size() > Max_prefix || row.suffix.size() > Max_suffix || row.kind > 14 ||
            row.length < 1 || row.length > 3)
            return false;
    return true;
}
static_assert(Every_opcode_once(), "each opcode needs exactly one well-formed mnemonic row");

consteval std::array<Mnemonic_record, 256> Build_table() {
    std::array<Mnemonic_record, 256> table{};
    for (int op = 0; op < 256; ++op)
        table[op] = {std::string_view(Texts.prefix[op], Texts.prefix_length[op]),
                     std::string_view(Texts.suffix[op], Texts.suffix_length[op]), Texts.length[op],
                     Texts.kind[op]};
    return table;
}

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

}  // namespace

const std::array<Mnemonic_record, 256> Mnemonic_table = Build_table();

int Instruction_length(std::uint8_t opcode) { return Mnemonic_table[opcode].length; }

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
    const Mnemonic_record& record = Mnemonic_table[op];
    const bool t2 = sim.m.Timer2;
    const auto Sfr_name = [t2](std::uint8_t a) { return tavro::Sfr_name(a, t2); };
    const auto Bit_name = [t2](std::uint8_t a) { return tavro::Bit_name(a, t2); };

    std::string line;
    line.reserve(40);
    Append_hex4(line, address);
    line += ' ';
    Append_hex2(line, op);
    if (record.length >= 2) Append_hex2(line, b1);
    if (record.length >= 3) Append_hex2(line, b2);
    line.resize(12, ' ');

    line += record.prefix;
    switch (record.kind) {
    case 1:
        line += Hex_digits[op >> 5];
        Append_hex2(line, b1);
        break;
    case 2:
        Append_hex2(line, b1);
        Append_hex2(line, b2);
        break;
    case 3:
        line += Sfr_name(b1);
        break;
    case 4:
        line += Bit_name(b1);
        line += record.suffix;
        Append_hex4(line, Relative_target(address, 3, b2));
        break;
    case 5:
        Append_hex2(line, b1);
        break;
    case 6:
        Append_hex4(line, Relative_target(address, 2, b1));
        break;
    case 7:
        line += Sfr_name(b1);
        line += record.suffix;
        break;
    case 8:
        line += Sfr_name(b1);
        line += record.suffix;
        Append_hex2(line, b2);
        break;
    case 9:
        line += Bit_name(b1);
        break;
    case 10:  // MOV dir,dir: destination is the second operand byte
        line += Sfr_name(b2);
        line += record.suffix;
        line += Sfr_name(b1);
        break;
    case 11:
        Append_hex2(line, b1);
        line += record.suffix;
        Append_hex2(line, b2);
        break;
    case 12:
        line += Bit_name(b1);
        line += record.suffix;
        break;
    case 13:
        Append_hex2(line, b1);
        line += record.suffix;
        Append_hex4(line, Relative_target(address, 3, b2));
        break;
    case 14:
        line += Sfr_name(b1);
        line += record.suffix;
        Append_hex4(line, Relative_target(address, 3, b2));
        break;
    default:
        break;
    }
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
    // Every kind with a CODE target writes it last: its digits end the line.
    std::uint16_t target = 0;
    std::size_t digits = 4;
    switch (Mnemonic_table[op].kind) {
    case 1:
        target = static_cast<std::uint16_t>(((address + 2) & 0xF800) | (op >> 5) << 8 | b1);
        digits = 3;
        break;
    case 2: target = static_cast<std::uint16_t>(b1 << 8 | b2); break;
    case 4:
    case 13:
    case 14: target = Relative_target(address, 3, b2); break;
    case 6: target = Relative_target(address, 2, b1); break;
    default: return line;
    }
    const std::string* name = names(target);
    if (name == nullptr || name->empty() || line.size() < digits) return line;
    if (line.size() - digits + name->size() > width) return line;
    line.replace(line.size() - digits, digits, *name);
    return line;
}

}  // namespace tavro
