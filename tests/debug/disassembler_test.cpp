// The mnemonic table checked against its written form, opcode by opcode,
// and the disassembly lines of the examples and edge cases.
#include "debug/disassembler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/simulator.h"

namespace tavro {
namespace {

// The mnemonic table as documented, one row per opcode or opcode family.
// The test reads it independently of the table in the code.
constexpr const char* Documented_mnemonics = R"(
| 00 | "NOP   " |  | 1 | 0 |
| 01, 21, 41, 61, 81, A1, C1, E1 | "AJMP  " |  | 2 | 1 |
| 02 | "LJMP  " |  | 3 | 2 |
| 03 | "RR    A" |  | 1 | 0 |
| 04 | "INC   A " (with one trailing blank) |  | 1 | 0 |
| 05 | "INC   " |  | 2 | 3 |
| 06-07 | "INC   @R0", "INC   @R1" |  | 1 | 0 |
| 08-0F | "INC   R0" .. "INC   R7" |  | 1 | 0 |
| 10 | "JBC   " | "," | 3 | 4 |
| 11, 31, 51, 71, 91, B1, D1, F1 | "ACALL " |  | 2 | 1 |
| 12 | "LCALL " |  | 3 | 2 |
| 13 | "RRC   A" |  | 1 | 0 |
| 14 | "DEC   A" |  | 1 | 0 |
| 15 | "DEC   " |  | 2 | 3 |
| 16-17 | "DEC   @R0", "DEC   @R1" |  | 1 | 0 |
| 18-1F | "DEC   R0" .. "DEC   R7" |  | 1 | 0 |
| 20 | "JB    " | "," | 3 | 4 |
| 22 | "RET   " |  | 1 | 0 |
| 23 | "RL    A" |  | 1 | 0 |
| 24 | "ADD   A,#" |  | 2 | 5 |
| 25 | "ADD   A," |  | 2 | 3 |
| 26-27 | "ADD   A,@R0", "ADD   A,@R1" |  | 1 | 0 |
| 28-2F | "ADD   A,R0" .. "ADD   A,R7" |  | 1 | 0 |
| 30 | "JNB   " | "," | 3 | 4 |
| 32 | "RETI  " |  | 1 | 0 |
| 33 | "RLC   A" |  | 1 | 0 |
| 34 | "ADDC  A,#" |  | 2 | 5 |
| 35 | "ADDC  A," |  | 2 | 3 |
| 36-37 | "ADDC  A,@R0", "ADDC  A,@R1" |  | 1 | 0 |
| 38-3F | "ADDC  A,R0" .. "ADDC  A,R7" |  | 1 | 0 |
| 40 | "JC    " |  | 2 | 6 |
| 42 | "ORL   " | ",A" | 2 | 7 |
| 43 | "ORL   " | ",#" | 3 | 8 |
| 44 | "ORL   A,#" |  | 2 | 5 |
| 45 | "ORL   A," |  | 2 | 3 |
| 46-47 | "ORL   A,@R0", "ORL   A,@R1" |  | 1 | 0 |
| 48-4F | "ORL   A,R0" .. "ORL   A,R7" |  | 1 | 0 |
| 50 | "JNC   " |  | 2 | 6 |
| 52 | "ANL   " | ",A" | 2 | 7 |
| 53 | "ANL   " | ",#" | 3 | 8 |
| 54 | "ANL   A,#" |  | 2 | 5 |
| 55 | "ANL   A," |  | 2 | 3 |
| 56-57 | "ANL   A,@R0", "ANL   A,@R1" |  | 1 | 0 |
| 58-5F | "ANL   A,R0" .. "ANL   A,R7" |  | 1 | 0 |
| 60 | "JZ    " |  | 2 | 6 |
| 62 | "XRL   " | ",A" | 2 | 7 |
| 63 | "XRL   " | ",#" | 3 | 8 |
| 64 | "XRL   A,#" |  | 2 | 5 |
| 65 | "XRL   A," |  | 2 | 3 |
| 66-67 | "XRL   A,@R0", "XRL   A,@R1" |  | 1 | 0 |
| 68-6F | "XRL   A,R0" .. "XRL   A,R7" |  | 1 | 0 |
| 70 | "JNZ   " |  | 2 | 6 |
| 72 | "ORL   C," |  | 2 | 9 |
| 73 | "JMP   @A+DPTR" |  | 1 | 0 |
| 74 | "MOV   A,#" |  | 2 | 5 |
| 75 | "MOV   " | ",#" | 3 | 8 |
| 76-77 | "MOV   @R0,#", "MOV   @R1,#" |  | 2 | 5 |
| 78-7F | "MOV   R0,#" .. "MOV   R7,#" |  | 2 | 5 |
| 80 | "SJMP  " |  | 2 | 6 |
| 82 | "ANL   C," |  | 2 | 9 |
| 83 | "MOVC  A,@A+PC" |  | 1 | 0 |
| 84 | "DIV   AB" |  | 1 | 0 |
| 85 | "MOV   " | "," | 3 | 10 |
| 86-87 | "MOV   " | ",@R0", ",@R1" | 2 | 7 |
| 88-8F | "MOV   " | ",R0" .. ",R7" | 2 | 7 |
| 90 | "MOV   DPTR,#" |  | 3 | 11 |
| 92 | "MOV   " | ",C" | 2 | 12 |
| 93 | "MOVC  A,@A+DPTR" |  | 1 | 0 |
| 94 | "SUBB  A,#" |  | 2 | 5 |
| 95 | "SUBB  A," |  | 2 | 3 |
| 96-97 | "SUBB  A,@R0", "SUBB  A,@R1" |  | 1 | 0 |
| 98-9F | "SUBB  A,R0" .. "SUBB  A,R7" |  | 1 | 0 |
| A0 | "ORL   C,/" |  | 2 | 9 |
| A2 | "MOV   C," |  | 2 | 9 |
| A3 | "INC   DPTR" |  | 1 | 0 |
| A4 | "MUL   AB" |  | 1 | 0 |
| A5 | "????? " |  | 1 | 0 |
| A6-A7 | "MOV   @R0,", "MOV   @R1," |  | 2 | 3 |
| A8-AF | "MOV   R0," .. "MOV   R7," |  | 2 | 3 |
| B0 | "ANL   C,/" |  | 2 | 9 |
| B2 | "CPL   " |  | 2 | 9 |
| B3 | "CPL   C" |  | 1 | 0 |
| B4 | "CJNE  A,#" | "," | 3 | 13 |
| B5 | "CJNE  A," | "," | 3 | 14 |
| B6-B7 | "CJNE@R0,#", "CJNE@R1,#" (no blank after the mnemonic) | "," | 3 | 13 |
| B8-BF | "CJNE R0,#" .. "CJNE R7,#" (one blank, not two) | "," | 3 | 13 |
| C0 | "PUSH  " |  | 2 | 3 |
| C2 | "CLR   " |  | 2 | 9 |
| C3 | "CLR   C" |  | 1 | 0 |
| C4 | "SWAP  A" |  | 1 | 0 |
| C5 | "XCH   A," |  | 2 | 3 |
| C6-C7 | "XCH   A,@R0", "XCH   A,@R1" |  | 1 | 0 |
| C8-CF | "XCH   A,R0" .. "XCH   A,R7" |  | 1 | 0 |
| D0 | "POP   " |  | 2 | 3 |
| D2 | "SETB  " |  | 2 | 9 |
| D3 | "SETB  C" |  | 1 | 0 |
| D4 | "DA    A" |  | 1 | 0 |
| D5 | "DJNZ " (one blank, not two) | "," | 3 | 14 |
| D6-D7 | "XCHD  A,@R0", "XCHD  A,@R1" |  | 1 | 0 |
| D8-DF | "DJNZ  R0," .. "DJNZ  R7," |  | 2 | 6 |
| E0 | "MOVX  A,@DPTR" |  | 1 | 0 |
| E2-E3 | "MOVX  A,@R0", "MOVX  A,@R1" |  | 1 | 0 |
| E4 | "CLR   A" |  | 1 | 0 |
| E5 | "MOV   A," |  | 2 | 3 |
| E6-E7 | "MOV   A,@R0", "MOV   A,@R1" |  | 1 | 0 |
| E8-EF | "MOV   A,R0" .. "MOV   A,R7" |  | 1 | 0 |
| F0 | "MOVX  @DPTR,A" |  | 1 | 0 |
| F2-F3 | "MOVX  @R0,A", "MOVX  @R1,A" |  | 1 | 0 |
| F4 | "CPL   A" |  | 1 | 0 |
| F5 | "MOV   " | ",A" | 2 | 7 |
| F6-F7 | "MOV   @R0,A", "MOV   @R1,A" |  | 1 | 0 |
| F8-FF | "MOV   R0,A" .. "MOV   R7,A" |  | 1 | 0 |
)";

constexpr const char* Documented_bit_names = R"(
| 80-87 | "P0.0" .. "P0.7" |
| 88-8F | "IT0", "IE0", "IT1", "IE1", "TR0", "TF0", "TR1", "TF1" |
| 90-97 | "P1.0" .. "P1.7" |
| 98-9F | "RI", "TI", "RB8", "TB8", "REN", "SM2", "SM1", "SM0" |
| A0-A7 | "P2.0" .. "P2.7" |
| A8-AC | "EX0", "ET0", "EX1", "ET1", "ES" |
| AF | "EA" |
| B0-B7 | "P3.0" .. "P3.7" |
| B8-BC | "PX0", "PT0", "PX1", "PT1", "PS" |
| D0 | "P " (the letter P and one blank) |
| D2-D7 | "OV", "RS0", "RS1", "F0", "AC", "CY" |
| E0-E7 | "ACC.0" .. "ACC.7" |
| F0-F7 | "B.0" .. "B.7" |
)";

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::vector<std::string> Split_cells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t pos = 1;  // behind the leading '|'
    while (pos < line.size()) {
        const std::size_t bar = line.find('|', pos);
        if (bar == std::string::npos) break;
        cells.push_back(Trim(line.substr(pos, bar - pos)));
        pos = bar + 1;
    }
    return cells;
}

std::vector<int> Parse_codes(const std::string& cell) {
    std::vector<int> codes;
    if (cell.size() == 5 && cell[2] == '-') {
        const int first = std::stoi(cell.substr(0, 2), nullptr, 16);
        const int last = std::stoi(cell.substr(3, 2), nullptr, 16);
        for (int c = first; c <= last; ++c) codes.push_back(c);
        return codes;
    }
    std::size_t pos = 0;
    while (pos < cell.size()) {
        codes.push_back(std::stoi(cell.substr(pos, 2), nullptr, 16));
        pos = cell.find_first_of("0123456789ABCDEF", pos + 2);
    }
    return codes;
}

// Quoted texts in order; "a0" .. "a7" runs through the one digit that differs.
std::vector<std::string> Parse_texts(const std::string& cell) {
    std::vector<std::string> texts;
    bool run_next = false;
    std::size_t pos = 0;
    while ((pos = cell.find('"', pos)) != std::string::npos) {
        const std::size_t end = cell.find('"', pos + 1);
        const std::string text = cell.substr(pos + 1, end - pos - 1);
        if (run_next) {
            const std::string first = texts.back();
            std::size_t d = 0;
            while (first[d] == text[d]) ++d;
            for (char c = first[d] + 1; c <= text[d]; ++c) {
                std::string t = first;
                t[d] = c;
                texts.push_back(t);
            }
        } else {
            texts.push_back(text);
        }
        const std::size_t next = cell.find('"', end + 1);
        run_next = next != std::string::npos &&
                   cell.substr(end + 1, next - end - 1).find("..") != std::string::npos;
        pos = end + 1;
    }
    return texts;
}

std::string Text_for(const std::vector<std::string>& texts, std::size_t i) {
    if (texts.empty()) return "";
    return texts.size() == 1 ? texts[0] : texts.at(i);
}

struct Documented_record {
    std::string prefix;
    std::string suffix;
    int length = 0;
    int kind = -1;
    int rows = 0;  // how many rows name this opcode
};

std::map<int, Documented_record> Documented_table() {
    std::map<int, Documented_record> table;
    std::string all = Documented_mnemonics;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find('\n', pos);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        const auto cells = Split_cells(line);
        const auto codes = Parse_codes(cells.at(0));
        const auto prefixes = Parse_texts(cells.at(1));
        const auto suffixes = Parse_texts(cells.at(2));
        for (std::size_t i = 0; i < codes.size(); ++i) {
            Documented_record& r = table[codes[i]];
            r.prefix = Text_for(prefixes, i);
            r.suffix = Text_for(suffixes, i);
            r.length = std::stoi(cells.at(3));
            r.kind = std::stoi(cells.at(4));
            ++r.rows;
        }
    }
    return table;
}

std::map<int, std::string> Documented_bits() {
    std::map<int, std::string> names;
    std::string all = Documented_bit_names;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find('\n', pos);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        const auto cells = Split_cells(line);
        const auto codes = Parse_codes(cells.at(0));
        const auto texts = Parse_texts(cells.at(1));
        for (std::size_t i = 0; i < codes.size(); ++i) names[codes[i]] = texts.at(i);
    }
    return names;
}

std::string Hex(unsigned value, int digits) {
    static const char* d = "0123456789ABCDEF";
    std::string s(digits, '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) s[i] = d[value & 0xF];
    return s;
}

TEST(Documented_table, ParsesToEveryOpcodeExactlyOnce) {
    const auto table = Documented_table();
    ASSERT_EQ(table.size(), 256u);
    for (const auto& [op, r] : table) EXPECT_EQ(r.rows, 1) << "opcode " << Hex(op, 2);
    // Spot checks of the parser itself, so a parsing slip cannot hide a fault.
    EXPECT_EQ(table.at(0x0F).prefix, "INC   R7");
    EXPECT_EQ(table.at(0x87).suffix, ",@R1");
    EXPECT_EQ(table.at(0xE1).prefix, "AJMP  ");
    EXPECT_EQ(table.at(0xB7).prefix, "CJNE@R1,#");
    EXPECT_EQ(table.at(0x04).prefix, "INC   A ");
}

// Every opcode, disassembled at 1234 with operand bytes 90 FE: the record
// must match its documented row and the line must follow from it.
class Every_opcode : public ::testing::TestWithParam<int> {};

std::string Operand_text(int op, int kind, const std::string& suffix) {
    // 90 is P1 as a direct address and P1.0 as a bit; FE is unnamed and,
    // as an offset, -2. Targets: 1234+3-2 = 1235, 1234+2-70 = 11C6.
    switch (kind) {
    case 0: return "";
    case 1: return Hex(op >> 5, 1) + "90";
    case 2: return "90FE";
    case 3: return "P1";
    case 4: return "P1.0" + suffix + "1235";
    case 5: return "90";
    case 6: return "11C6";
    case 7: return "P1" + suffix;
    case 8: return "P1" + suffix + "FE";
    case 9: return "P1.0";
    case 10: return "FE" + suffix + "P1";
    case 11: return "90" + suffix + "FE";
    case 12: return "P1.0" + suffix;
    case 13: return "90" + suffix + "1235";
    case 14: return "P1" + suffix + "1235";
    }
    return "?";
}

TEST_P(Every_opcode, RecordAndLineFollowTheDocumentedRow) {
    static const auto table = Documented_table();
    const int op = GetParam();
    const Documented_record& want = table.at(op);
    const Mnemonic_record& have = Mnemonic_table[op];
    EXPECT_EQ(have.prefix, want.prefix);
    EXPECT_EQ(have.suffix, want.suffix);
    EXPECT_EQ(have.length, want.length);
    EXPECT_EQ(have.kind, want.kind);
    EXPECT_EQ(Instruction_length(static_cast<std::uint8_t>(op)), want.length);

    auto sim = Make_simulator();
    sim->m.Code_memory[0x1234] = static_cast<std::uint8_t>(op);
    sim->m.Code_memory[0x1235] = 0x90;
    sim->m.Code_memory[0x1236] = 0xFE;
    std::string head = "1234 " + Hex(op, 2);
    if (want.length >= 2) head += "90";
    if (want.length >= 3) head += "FE";
    head.resize(12, ' ');
    EXPECT_EQ(Disassemble(*sim, 0x1234),
              head + want.prefix + Operand_text(op, want.kind, want.suffix));
}

INSTANTIATE_TEST_SUITE_P(Disassembler, Every_opcode, ::testing::Range(0, 256),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Op_" + Hex(info.param, 2);
                         });

struct Line_case {
    const char* name;
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;  // placed from address on, wrapping
    const char* line;
};

class Disassembly_line : public ::testing::TestWithParam<Line_case> {};

TEST_P(Disassembly_line, ShowsExactText) {
    const Line_case& c = GetParam();
    auto sim = Make_simulator();
    for (std::size_t i = 0; i < c.bytes.size(); ++i)
        sim->m.Code_memory[static_cast<std::uint16_t>(c.address + i)] = c.bytes[i];
    EXPECT_EQ(Disassemble(*sim, c.address), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Disassembler, Disassembly_line,
    ::testing::Values(
        Line_case{"Nop", 0x0000, {0x00}, "0000 00     NOP   "},
        Line_case{"Mov_a_immediate", 0x0100, {0x74, 0x55}, "0100 7455   MOV   A,#55"},
        Line_case{"Ljmp", 0x0200, {0x02, 0x03, 0x45}, "0200 020345 LJMP  0345"},
        Line_case{"Setb_ea", 0x0010, {0xD2, 0xAF}, "0010 D2AF   SETB  EA"},
        Line_case{"Cjne_a_immediate", 0x0020, {0xB4, 0x03, 0x05},
                  "0020 B40305 CJNE  A,#03,0028"},
        Line_case{"Sjmp_to_itself", 0x0030, {0x80, 0xFE}, "0030 80FE   SJMP  0030"},
        Line_case{"Mov_direct_direct_named", 0x0040, {0x85, 0x90, 0xA0},
                  "0040 8590A0 MOV   P2,P1"},
        Line_case{"Mov_direct_direct_destination_first", 0x0040, {0x85, 0x30, 0x40},
                  "0040 853040 MOV   40,30"},
        Line_case{"Ajmp_shows_in_page_address_only", 0x0800, {0x21, 0x45},
                  "0800 2145   AJMP  145"},
        Line_case{"Acall_page_7", 0x0000, {0xF1, 0x00}, "0000 F100   ACALL 700"},
        Line_case{"Sjmp_target_wraps_past_FFFF", 0xFFFE, {0x80, 0x01},
                  "FFFE 8001   SJMP  0001"},
        Line_case{"Sjmp_target_wraps_below_0", 0x0000, {0x80, 0xFD},
                  "0000 80FD   SJMP  FFFF"},
        Line_case{"Sjmp_back_to_0", 0x0000, {0x80, 0xFE}, "0000 80FE   SJMP  0000"},
        Line_case{"Pcon_has_no_name", 0x0000, {0xF5, 0x87}, "0000 F587   MOV   87,A"},
        Line_case{"Bit_D1_as_digits", 0x0000, {0xD2, 0xD1}, "0000 D2D1   SETB  D1"},
        Line_case{"Bit_D0_is_P_blank", 0x0000, {0xC2, 0xD0}, "0000 C2D0   CLR   P "},
        Line_case{"Illegal_opcode", 0x0005, {0xA5, 0x12, 0x34}, "0005 A5     ????? "},
        Line_case{"Operands_wrap_to_0000", 0xFFFF, {0x02, 0x12, 0x34},
                  "FFFF 021234 LJMP  1234"},
        Line_case{"Cjne_indirect_no_blank", 0x0100, {0xB7, 0x10, 0x80},
                  "0100 B71080 CJNE@R1,#10,0083"},
        Line_case{"Cjne_register_one_blank", 0x0100, {0xBD, 0x7F, 0x7F},
                  "0100 BD7F7F CJNE R5,#7F,0182"},
        Line_case{"Djnz_direct_one_blank", 0x0050, {0xD5, 0xE0, 0xFD},
                  "0050 D5E0FD DJNZ ACC,0050"},
        Line_case{"Djnz_register", 0x0050, {0xDA, 0x80}, "0050 DA80   DJNZ  R2,FFD2"},
        Line_case{"Jbc_named_bit", 0x1000, {0x10, 0x8F, 0x10}, "1000 108F10 JBC   TF1,1013"},
        Line_case{"Jnb_unnamed_bit", 0x1000, {0x30, 0x7F, 0x00}, "1000 307F00 JNB   7F,1003"},
        Line_case{"Mov_dptr_immediate", 0x0000, {0x90, 0x12, 0x34},
                  "0000 901234 MOV   DPTR,#1234"},
        Line_case{"Mov_bit_c", 0x0000, {0x92, 0xE7}, "0000 92E7   MOV   ACC.7,C"},
        Line_case{"Orl_c_not_bit", 0x0000, {0xA0, 0xAF}, "0000 A0AF   ORL   C,/EA"},
        Line_case{"Anl_direct_immediate", 0x0000, {0x53, 0xD0, 0xE7},
                  "0000 53D0E7 ANL   PSW,#E7"},
        Line_case{"Inc_a_trailing_blank", 0x0000, {0x04}, "0000 04     INC   A "},
        Line_case{"Mov_rn_direct_iram", 0x0000, {0xAB, 0x7F}, "0000 AB7F   MOV   R3,7F"},
        Line_case{"Push_b", 0x0000, {0xC0, 0xF0}, "0000 C0F0   PUSH  B"},
        Line_case{"Movx_dptr", 0x0000, {0xF0}, "0000 F0     MOVX  @DPTR,A"}),
    [](const ::testing::TestParamInfo<Line_case>& info) { return std::string(info.param.name); });

TEST(Disassembler, SfrNamesAndDigitsForEveryAddress) {
    const std::map<int, std::string> named = {
        {0x80, "P0"},   {0x81, "SP"},   {0x82, "DPL"},  {0x83, "DPH"},  {0x88, "TCON"},
        {0x89, "TMOD"}, {0x8A, "TL0"},  {0x8B, "TL1"},  {0x8C, "TH0"},  {0x8D, "TH1"},
        {0x90, "P1"},   {0x98, "SCON"}, {0x99, "SBUF"}, {0xA0, "P2"},   {0xA8, "IE"},
        {0xB0, "P3"},   {0xB8, "IP"},   {0xD0, "PSW"},  {0xE0, "ACC"},  {0xF0, "B"}};
    for (int a = 0; a < 256; ++a) {
        const auto it = named.find(a);
        EXPECT_EQ(Sfr_name(static_cast<std::uint8_t>(a)), it != named.end() ? it->second : Hex(a, 2))
            << "address " << Hex(a, 2);
    }
}

TEST(Disassembler, BitNamesAndDigitsForEveryBitAddress) {
    const auto named = Documented_bits();
    ASSERT_EQ(named.size(), 8u * 8 + 5 + 1 + 5 + 1 + 6);
    for (int a = 0; a < 256; ++a) {
        const auto it = named.find(a);
        EXPECT_EQ(Bit_name(static_cast<std::uint8_t>(a)), it != named.end() ? it->second : Hex(a, 2))
            << "bit address " << Hex(a, 2);
    }
}

// Records every report; answers as told.
class Recording_host : public Null_host {
public:
    bool stop = false;
    std::vector<std::string> reports;
    bool Stop_or_continue(const Report& r) override {
        reports.emplace_back(r.line1);
        return stop;
    }
};

TEST(Disassembler, ReadsAllThreeBytesEvenBeforeAnUndefinedBlock) {
    auto sim = Make_simulator();
    Recording_host host;
    sim->host = &host;
    sim->s.Code_map[1] = Map_undefined;  // 0400..07FF
    sim->m.Code_memory[0x03FF] = 0x00;
    const auto pc = sim->m.PC;
    EXPECT_EQ(Disassemble(*sim, 0x03FF), "03FF 00     NOP   ");
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_NE(host.reports[0].find("0400"), std::string::npos);
    EXPECT_NE(host.reports[1].find("0401"), std::string::npos);
    EXPECT_EQ(sim->m.PC, pc);
    EXPECT_EQ(sim->run.Stop_request, 0);
}

TEST(Disassembler, UndefinedBytesShowAsFF) {
    auto sim = Make_simulator();
    Recording_host host;
    sim->host = &host;
    sim->s.Code_map[0] = Map_undefined;
    EXPECT_EQ(Disassemble(*sim, 0x0000), "0000 FF     MOV   R7,A");
    EXPECT_EQ(host.reports.size(), 3u);
}

}  // namespace
}  // namespace tavro
