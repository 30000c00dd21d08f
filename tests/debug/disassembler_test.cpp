// The mnemonic table checked against its written form, opcode by opcode,
// and the disassembly lines of the examples and edge cases.
#include "debug/disassembler.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/opcodes.h"
#include "core/simulator.h"
#include "debug/documented_mnemonics.h"

namespace tavro {
namespace {

using namespace documented;

// Two checks together prove a one-to-one table: 256 distinct keys, and for each a row count of 1,
// so an opcode claimed by two documented rows fails even though the map still holds a single entry
// for it.
TEST(Documented_table, ParsesToEveryOpcodeExactlyOnce) {
    const auto table = Documented_table();
    ASSERT_EQ(table.size(), 256u);
    for (const auto& [op, r] : table) EXPECT_EQ(r.rows, 1) << "opcode " << Hex(op, 2);
    // Spot checks of the parser itself, so a parsing slip cannot hide a fault.
    EXPECT_EQ(table.at(0x0F).prefix, "INC   R7");
    // The suffix is the text that comes after the operand. With 87 the direct address stands
    // between the mnemonic and ",@R1", so the parser has to split the row in two.
    EXPECT_EQ(table.at(0x87).suffix, ",@R1");
    EXPECT_EQ(table.at(0xE1).prefix, "AJMP  ");
    // Blanks are part of the expected text. This row has none between mnemonic and operand, while
    // INC A below ends in one, so trimming or padding in the parser would show up here.
    EXPECT_EQ(table.at(0xB7).prefix, "CJNE@R1,#");
    EXPECT_EQ(table.at(0x04).prefix, "INC   A ");
}

// Every opcode, disassembled at 1234 with operand bytes 90 FE: the record
// must match its documented row and the line must follow from it.
class Every_opcode : public ::testing::TestWithParam<int> {};

// The operand fields each documented kind stands for, in the order of the bytes.
std::array<Operand_field, 2> Fields_of_kind(int kind) {
    using enum Operand_field;
    // The index is the documented kind, so the order of the rows matters. Where a row gives fewer
    // than two fields, the rest are value-initialised, and the comparison with the shape's fields
    // covers those entries too.
    static const std::array<Operand_field, 2> fields[15] = {
        {},                      // 0
        {Addr11},                // 1
        {Addr16},                // 2
        {Direct},                // 3
        {Bit, Rel},              // 4
        {Immediate},             // 5
        {Rel},                   // 6
        {Direct},                // 7: a suffix follows
        {Direct, Immediate},     // 8
        {Bit},                   // 9
        {Direct_source, Direct}, // 10: destination shown first
        {Immediate16},           // 11
        {Bit},                   // 12: a suffix follows
        {Immediate, Rel},        // 13
        {Direct, Rel},           // 14
    };
    // There is no range check, so kind must lie within 0 to 14. A new documented kind needs its
    // own row here first, and the array bound raised with it.
    return fields[kind];
}

// The shape table is compared field by field with the documented row before a whole line is
// disassembled, so a failure tells whether the table entry or the formatting is off.
// Instruction_length is checked separately against the same documented length.
TEST_P(Every_opcode, ShapeAndLineFollowTheDocumentedRow) {
    // Being static, the table is parsed once and shared by the 256 parameter runs of a process. It
    // also keeps the reference taken from it below valid for the whole test.
    static const auto table = Documented_table();
    const int op = GetParam();
    const Documented_record& want = table.at(op);
    const Opcode_shape& have = Opcode_shapes[op];
    EXPECT_EQ(have.prefix, want.prefix);
    EXPECT_EQ(have.suffix, want.suffix);
    EXPECT_EQ(have.fields, Fields_of_kind(want.kind));
    EXPECT_EQ(have.length, want.length);
    EXPECT_EQ(Instruction_length(static_cast<std::uint8_t>(op)), want.length);

    // Targets at 1234: 1234+3-2 = 1235 and 1234+2-70 = 11C6.
    auto sim = Make_simulator();
    sim->m.Code_memory[0x1234] = static_cast<std::uint8_t>(op);
    // Two different operand bytes make a swap visible. For 85, the first byte 90 is the source and
    // FE the destination, so P1 must come out second. Expected_line is given only the opcode and
    // the address, so these bytes must stay the ones it assumes.
    sim->m.Code_memory[0x1235] = 0x90;
    sim->m.Code_memory[0x1236] = 0xFE;
    EXPECT_EQ(Disassemble(*sim, 0x1234), Expected_line(op, 0x1234));
}

// Range excludes its upper end, so this runs 00 to FF.
INSTANTIATE_TEST_SUITE_P(Disassembler, Every_opcode, ::testing::Range(0, 256),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Two hex digits keep the names unique and within the letters, digits
                             // and underscores that GoogleTest accepts, for example Op_0F.
                             return "Op_" + Hex(info.param, 2);
                         });

struct Line_case {
    // Becomes the test's name, so it must be unique in the list and use only letters, digits and
    // underscores.
    const char* name;
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;  // placed from address on, wrapping
    // Compared in full, including the padding after the code bytes and any trailing blank.
    const char* line;
};

class Disassembly_line : public ::testing::TestWithParam<Line_case> {};

TEST_P(Disassembly_line, ShowsExactText) {
    const Line_case& c = GetParam();
    auto sim = Make_simulator();
    // The cast wraps the address at 16 bits. For the case at FFFF with bytes 02 12 34, the
    // operands land at 0000 and 0001, just where the disassembler has to fetch them.
    for (std::size_t i = 0; i < c.bytes.size(); ++i)
        sim->m.Code_memory[static_cast<std::uint16_t>(c.address + i)] = c.bytes[i];
    EXPECT_EQ(Disassemble(*sim, c.address), c.line);
}

// Relative targets count from the next instruction, modulo 10000 hex: 80 01 at FFFE gives FFFE+2+1
// = 0001, and DA 80 at 0050 gives 0052-80 = FFD2. AJMP shows just its 11 in-page bits: 21 45 has
// page 1 in the opcode's top three bits, hence 145, though at 0800 the jump goes to 0945. The
// illegal A5 counts as one byte, so the 12 34 behind it must not appear. Trailing blanks in the
// expected text are deliberate parts of the match.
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
    // Going through all 256 values also pins down the addresses without a name, which must read as
    // two hex digits. That includes 00 to 7F and, with no timer 2 argument given, C8 and the other
    // timer 2 registers.
    for (int a = 0; a < 256; ++a) {
        const auto it = named.find(a);
        EXPECT_EQ(Sfr_name(static_cast<std::uint8_t>(a)), it != named.end() ? it->second : Hex(a, 2))
            << "address " << Hex(a, 2);
    }
}

TEST(Disassembler, BitNamesAndDigitsForEveryBitAddress) {
    const auto named = Documented_bits();
    // The sum is 82. Without this check a row lost from the documented table would merely turn its
    // expectation into digits; the count makes such a loss fail on its own.
    ASSERT_EQ(named.size(), 8u * 8 + 5 + 1 + 5 + 1 + 6);
    for (int a = 0; a < 256; ++a) {
        const auto it = named.find(a);
        EXPECT_EQ(Bit_name(static_cast<std::uint8_t>(a)), it != named.end() ? it->second : Hex(a, 2))
            << "bit address " << Hex(a, 2);
    }
}

// With timer 2 its registers and bits have names; everything else reads as
// without it.
TEST(Disassembler, Timer2NamesOnlyWithTimer2) {
    // Holds just the names that timer 2 adds. For other addresses the expected value is the
    // one-argument call, whose results the SFR test above has already compared with fixed names.
    const std::map<int, std::string> sfrs = {{0xC8, "T2CON"}, {0xCA, "RCAP2L"}, {0xCB, "RCAP2H"},
                                             {0xCC, "TL2"},   {0xCD, "TH2"}};
    for (int a = 0; a < 256; ++a) {
        const auto address = static_cast<std::uint8_t>(a);
        const auto it = sfrs.find(a);
        EXPECT_EQ(Sfr_name(address, true), it != sfrs.end() ? it->second : Sfr_name(address))
            << "address " << Hex(a, 2);
    }
    // Bit addresses are a separate space from the register addresses above: C8 is T2CON as a
    // register but CP/RL2 as a bit, and C9 has a name only as a bit. AD and BD lie outside the C8
    // to CF group and gain names too.
    const std::map<int, std::string> bits = {
        {0xC8, "CP/RL2"}, {0xC9, "C/T2"}, {0xCA, "TR2"}, {0xCB, "EXEN2"}, {0xCC, "TCLK"},
        {0xCD, "RCLK"},   {0xCE, "EXF2"}, {0xCF, "TF2"}, {0xAD, "ET2"},   {0xBD, "PT2"}};
    for (int a = 0; a < 256; ++a) {
        const auto bit = static_cast<std::uint8_t>(a);
        const auto it = bits.find(a);
        EXPECT_EQ(Bit_name(bit, true), it != bits.end() ? it->second : Bit_name(bit))
            << "bit address " << Hex(a, 2);
    }
}

// One byte sequence with its two expected lines. There is no address because the bytes always go
// to 0000.
struct Mode_line_case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* line_8051;
    const char* line_8052;
};

class Disassembly_by_mode : public ::testing::TestWithParam<Mode_line_case> {};

TEST_P(Disassembly_by_mode, FollowsTheProcessorMode) {
    const Mode_line_case& c = GetParam();
    for (const bool timer2 : {false, true}) {
        auto sim = Make_simulator();
        // Disassemble receives no mode argument, so it has to take the mode from the simulator;
        // the flag must therefore be set before the call. A fresh simulator per pass keeps one
        // mode from affecting the other.
        sim->m.Timer2 = timer2;
        for (std::size_t i = 0; i < c.bytes.size(); ++i) sim->m.Code_memory[i] = c.bytes[i];
        EXPECT_EQ(Disassemble(*sim, 0), timer2 ? c.line_8052 : c.line_8051);
    }
}

// The direct-to-direct move checks naming and order at once: CC is the source byte and CB the
// destination, so the line reads RCAP2H,TL2. In the last case C9 is a direct address, not a bit,
// so it stays as digits in both modes. The JNB target is 0000+3-3 = 0000.
INSTANTIATE_TEST_SUITE_P(
    Disassembler, Disassembly_by_mode,
    ::testing::Values(
        Mode_line_case{"Mov_t2con", {0x75, 0xC8, 0x34}, "0000 75C834 MOV   C8,#34",
                       "0000 75C834 MOV   T2CON,#34"},
        Mode_line_case{"Mov_direct_direct", {0x85, 0xCC, 0xCB}, "0000 85CCCB MOV   CB,CC",
                       "0000 85CCCB MOV   RCAP2H,TL2"},
        Mode_line_case{"Jnb_tf2", {0x30, 0xCF, 0xFD}, "0000 30CFFD JNB   CF,0000",
                       "0000 30CFFD JNB   TF2,0000"},
        Mode_line_case{"Setb_et2", {0xD2, 0xAD}, "0000 D2AD   SETB  AD", "0000 D2AD   SETB  ET2"},
        Mode_line_case{"Clr_pt2", {0xC2, 0xBD}, "0000 C2BD   CLR   BD", "0000 C2BD   CLR   PT2"},
        Mode_line_case{"Unnamed_c9_stays", {0xE5, 0xC9}, "0000 E5C9   MOV   A,C9",
                       "0000 E5C9   MOV   A,C9"}),
    [](const ::testing::TestParamInfo<Mode_line_case>& info) { return std::string(info.param.name); });

// Records every report; answers as told.
class Recording_host : public Null_host {
public:
    bool stop = false;
    std::vector<std::string> reports;
    bool Stop_or_continue(const Report& r) override {
        // Builds a string of its own from the line, so the text can be examined after the
        // disassembly has returned.
        reports.emplace_back(r.line1);
        return stop;
    }
};

// The NOP at 03FF is the last byte of the first 1K block and needs no operands, yet the two bytes
// behind it are fetched as well. Each fetch from the undefined block gives one report, in address
// order, while the line itself is unaffected.
TEST(Disassembler, ReadsAllThreeBytesEvenBeforeAnUndefinedBlock) {
    auto sim = Make_simulator();
    Recording_host host;
    sim->host = &host;
    sim->s.Code_map[1] = Map_undefined;  // 0400..07FF
    sim->m.Code_memory[0x03FF] = 0x00;
    const auto pc = sim->m.PC;
    EXPECT_EQ(Disassemble(*sim, 0x03FF), "03FF 00     NOP   ");
    // Must be an ASSERT, since the next lines index both entries.
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_NE(host.reports[0].find("0400"), std::string::npos);
    EXPECT_NE(host.reports[1].find("0401"), std::string::npos);
    // Disassembling is only a look at the code: neither the program counter nor a pending stop may
    // change, even when reports were raised on the way.
    EXPECT_EQ(sim->m.PC, pc);
    EXPECT_EQ(sim->run.Stop_request, 0);
}

// With block 0 undefined the opcode itself reads as FF, which is the one-byte MOV R7,A. There are
// still three reports, because the two bytes after it are fetched from the same block.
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

namespace tavro {
namespace {

// A target shown by its name: every kind of CODE target, and the cases that
// keep the digits (no name, a name too long for the width).
struct Named_case {
    const char* name;
    std::uint16_t address;
    std::vector<std::uint8_t> bytes;
    // Limit on the length of the whole line in characters. The LJMP line with the long name has
    // 38, so it falls back to digits at 28 and keeps the name at 40. The CJNE line ending in
    // "loop" has exactly 28 and still fits.
    std::size_t width;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of a dump of its bytes. It has to stay in the namespace of Named_case.
void PrintTo(const Named_case& c, std::ostream* os) { *os << c.name; }

class Disassemble_named_lines : public ::testing::TestWithParam<Named_case> {};

TEST_P(Disassemble_named_lines, NameTheTargetWhereItFits) {
    const Named_case& c = GetParam();
    auto sim = Make_simulator();
    for (std::size_t i = 0; i < c.bytes.size(); ++i)
        sim->m.Code_memory[static_cast<std::uint16_t>(c.address + i)] = c.bytes[i];
    const std::map<std::uint16_t, std::string> names = {
        {0x0810, "_putchar"}, {0x1230, "loop"}, {0x0100, "__a_rather_long_name"}};
    // Returns a pointer into the map, or null where there is no name. The map is captured by
    // reference, so it must outlive the lookup and stay unchanged while a returned pointer is in
    // use.
    const Code_name_lookup lookup = [&names](std::uint16_t a) -> const std::string* {
        auto it = names.find(a);
        return it == names.end() ? nullptr : &it->second;
    };
    EXPECT_EQ(Disassemble_named(*sim, c.address, lookup, c.width), c.line);
    // Without names the line is the plain one.
    EXPECT_EQ(Disassemble_named(*sim, c.address, {}, c.width), Disassemble(*sim, c.address));
}

// The name belongs to the full 16-bit target. 11 10 at 0800 goes to 0810, so _putchar appears; 01
// 10 at 0000 has the same in-page bits but goes to 0010, so the digits 010 remain. The relative
// cases all reach 1230, for example 122D+3+0 or 122E+2+0. The last two must not be named: 0810
// loaded into DPTR is data, and the operand bytes 12 30 are two direct addresses, although read
// together they would match "loop".
INSTANTIATE_TEST_SUITE_P(
    Kinds, Disassemble_named_lines,
    ::testing::Values(
        Named_case{"lcall", 0x0000, {0x12, 0x08, 0x10}, 28, "0000 120810 LCALL _putchar"},
        Named_case{"ljmp_too_long", 0x0000, {0x02, 0x01, 0x00}, 28, "0000 020100 LJMP  0100"},
        Named_case{"ljmp_wide_enough", 0x0000, {0x02, 0x01, 0x00}, 40, "0000 020100 LJMP  __a_rather_long_name"},
        Named_case{"acall_page", 0x0800, {0x11, 0x10}, 28, "0800 1110   ACALL _putchar"},
        Named_case{"ajmp_other_page", 0x0000, {0x01, 0x10}, 28, "0000 0110   AJMP  010"},
        Named_case{"sjmp_back", 0x1230, {0x80, 0xFE}, 28, "1230 80FE   SJMP  loop"},
        Named_case{"jb_bit_rel", 0x122D, {0x20, 0x99, 0x00}, 28, "122D 209900 JB    TI,loop"},
        Named_case{"cjne_imm_rel", 0x122D, {0xB4, 0x05, 0x00}, 28, "122D B40500 CJNE  A,#05,loop"},
        Named_case{"djnz_dir_rel", 0x122D, {0xD5, 0x30, 0x00}, 28, "122D D53000 DJNZ 30,loop"},
        Named_case{"djnz_rn_rel", 0x122E, {0xD8, 0x00}, 28, "122E D800   DJNZ  R0,loop"},
        Named_case{"no_name_there", 0x0000, {0x12, 0x08, 0x11}, 28, "0000 120811 LCALL 0811"},
        Named_case{"mov_dptr_is_no_target", 0x0000, {0x90, 0x08, 0x10}, 28, "0000 900810 MOV   DPTR,#0810"},
        Named_case{"mov_dir_dir_is_no_target", 0x0000, {0x85, 0x12, 0x30}, 28, "0000 851230 MOV   30,12"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
