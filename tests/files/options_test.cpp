// The settings logic of the option, baud rate and generator dialogs, and the
// memory tools that need no screen: switches with their saved maps, the
// baud rate, the number checks, Fill and the memory write-back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/defaults.h"
#include "core/sfr_access.h"
#include "debug/condition.h"
#include "files/memory_tools.h"
#include "files/options.h"

namespace tavro {
namespace {

// ---- Baud rate.

struct Baud_row {
    std::string name;
    Baud_settings settings;
    long double rate;
};

class Baud_rate_test : public testing::TestWithParam<Baud_row> {};

TEST_P(Baud_rate_test, Rate) {
    const Baud_row& row = GetParam();
    EXPECT_NEAR(static_cast<double>(Baud_rate(row.settings)), static_cast<double>(row.rate), 0.005);
}

Baud_settings Settings(int mode, int smod, int t1_mode, int th1, int tl1, long double fosc) {
    Baud_settings b;
    b.Serial_mode = static_cast<std::uint8_t>(mode);
    b.SMOD = static_cast<std::uint8_t>(smod);
    b.T1_mode = static_cast<std::uint8_t>(t1_mode);
    b.TH1 = static_cast<std::uint8_t>(th1);
    b.TL1 = static_cast<std::uint8_t>(tl1);
    b.Fosc = fosc;
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Baud_rate_test,
    testing::Values(
        Baud_row{"Mode1Timer2At11059200", Settings(1, 0, 2, 0xFD, 0, 11059200.0L), 9600.0L},
        Baud_row{"Mode1Timer2Smod", Settings(1, 1, 2, 0xFD, 0, 11059200.0L), 19200.0L},
        Baud_row{"Mode0IgnoresTimer", Settings(0, 1, 1, 0x12, 0x34, 12e6L), 1000000.0L},
        Baud_row{"Mode2", Settings(2, 0, 0, 0, 0, 12e6L), 187500.0L},
        Baud_row{"Mode2Smod", Settings(2, 1, 3, 0, 0, 12e6L), 375000.0L},
        Baud_row{"Mode3Timer0", Settings(3, 0, 0, 0xFF, 0, 12e6L), 12e6L / 32.0L / 384.0L},
        Baud_row{"Mode1Timer1", Settings(1, 0, 1, 0xFF, 0xF0, 12e6L), 12e6L / 32.0L / (16 * 12)},
        Baud_row{"Mode1Timer3HoldsItsCount", Settings(1, 1, 3, 0xFD, 0, 12e6L), 0.0L}),
    [](const testing::TestParamInfo<Baud_row>& info) { return info.param.name; });

TEST(Baud_settings, ApplyWritesTheChipAndTheCycleTime) {
    Machine_state m;
    Baud_settings b = Baud_settings_of(m);
    EXPECT_FALSE(Baud_settings_changed(m, b));
    b.TH1 = 0xFD;
    b.Fosc = 24e6L;
    EXPECT_TRUE(Baud_settings_changed(m, b));
    Apply_baud_settings(m, b);
    EXPECT_EQ(m.TH1, 0xFD);
    EXPECT_DOUBLE_EQ(static_cast<double>(m.Fre), 24.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(m.Tcy * 1e6L), 0.5);
    EXPECT_FALSE(Baud_settings_changed(m, b));
}

// ---- Number checks.

struct Reading_row {
    std::string name;
    std::string text;
    bool accepted;
    long double value;
};

class Period_reading : public testing::TestWithParam<Reading_row> {};
TEST_P(Period_reading, Checks) {
    const auto& row = GetParam();
    const auto value = Read_period(row.text);
    ASSERT_EQ(value.has_value(), row.accepted);
    if (row.accepted) {
        EXPECT_EQ(*value, static_cast<std::uint32_t>(row.value));
    }
}
INSTANTIATE_TEST_SUITE_P(
    Rows, Period_reading,
    testing::Values(Reading_row{"Zero", "0", true, 0}, Reading_row{"Max", "99999999", true, 99999999},
                    Reading_row{"AboveMax", "100000000", false, 0},
                    Reading_row{"LeadingBlanks", "   2000", true, 2000},
                    Reading_row{"Real", "12.5", true, 12}, Reading_row{"Exponent", "2E3", true, 2000},
                    Reading_row{"Negative", "-1", false, 0}, Reading_row{"Letters", "12A", false, 0},
                    Reading_row{"Empty", "", false, 0}, Reading_row{"PointOnly", ".", false, 0}),
    [](const testing::TestParamInfo<Reading_row>& info) { return info.param.name; });

class Address_reading : public testing::TestWithParam<Reading_row> {};
TEST_P(Address_reading, Checks) {
    const auto& row = GetParam();
    const auto value = Read_address(row.text);
    ASSERT_EQ(value.has_value(), row.accepted);
    if (row.accepted) {
        EXPECT_EQ(*value, static_cast<std::uint16_t>(row.value));
    }
}
INSTANTIATE_TEST_SUITE_P(
    Rows, Address_reading,
    testing::Values(Reading_row{"OneDigit", "A", true, 0x000A}, Reading_row{"Empty", "", true, 0},
                    Reading_row{"Four", "FFFF", true, 0xFFFF},
                    Reading_row{"Five", "12345", false, 0}, Reading_row{"NotHex", "12G", false, 0}),
    [](const testing::TestParamInfo<Reading_row>& info) { return info.param.name; });

class Hex_byte_reading : public testing::TestWithParam<Reading_row> {};
TEST_P(Hex_byte_reading, Checks) {
    const auto& row = GetParam();
    const auto value = Read_hex_byte(row.text);
    ASSERT_EQ(value.has_value(), row.accepted);
    if (row.accepted) {
        EXPECT_EQ(*value, static_cast<std::uint8_t>(row.value));
    }
}
INSTANTIATE_TEST_SUITE_P(
    Rows, Hex_byte_reading,
    testing::Values(Reading_row{"OneDigit", "1", true, 0x01}, Reading_row{"Empty", "", true, 0},
                    Reading_row{"Two", "FD", true, 0xFD}, Reading_row{"Three", "123", false, 0},
                    Reading_row{"NotHex", "1G", false, 0}),
    [](const testing::TestParamInfo<Reading_row>& info) { return info.param.name; });

TEST(Real_reading, RangeIsInclusive) {
    EXPECT_TRUE(Read_real_in("1.2", 1.2L, 40.0L));
    EXPECT_TRUE(Read_real_in("40", 1.2L, 40.0L));
    EXPECT_FALSE(Read_real_in("1.19", 1.2L, 40.0L));
    EXPECT_FALSE(Read_real_in("40.01", 1.2L, 40.0L));
    EXPECT_FALSE(Read_real_in("12A", 1.2L, 40.0L));
    EXPECT_FALSE(Read_real_in("0.5", 1.0L, 500000.0L));
    EXPECT_TRUE(Read_real_in("500000", 1.0L, 500000.0L));
}

TEST(Real_text, TrailingZerosGoThePointStays) {
    EXPECT_EQ(Trimmed_real_text(12.0L, 10), "12.");
    EXPECT_EQ(Trimmed_real_text(11.0592L, 10), "11.0592");
    EXPECT_EQ(Limit_text(1.2L), "1.2");
    EXPECT_EQ(Limit_text(40.0L), "40");
}

TEST(Generator_period, CyclesCountFromZero) {
    EXPECT_EQ(Cycles_for_period(2000, 1e-6L), 2000);
    EXPECT_EQ(Cycles_for_period(2000, 0.5e-6L), 4000);
    EXPECT_EQ(Cycles_for_period(0, 1e-6L), 0);
}

// ---- Processor mode, XDATA size, maps.

class Processor_mode_test : public testing::Test {
protected:
    std::unique_ptr<Simulator> sim = Make_simulator();
    Sim_settings& s = sim->s;
};

TEST_F(Processor_mode_test, To8051AndBackRestoresTheCodeMapAndPorts) {
    for (int page = 0; page < 64; ++page) s.Code_map[page] = static_cast<std::uint8_t>(page % 3);
    s.Saved_port_map[0] = Map_pc;
    const auto before = s.Code_map;
    Processor_mode_copy copy = Open_processor_mode(s);
    EXPECT_EQ(copy.ports[0], Map_absent);

    Switch_processor_copy(s, copy);
    EXPECT_EQ(copy.mode, Processor_kind::I8051);
    for (int page = 0; page < 4; ++page) EXPECT_EQ(s.Code_map[page], before[page]) << page;
    for (int page = 4; page < 64; ++page) EXPECT_EQ(s.Code_map[page], Map_absent) << page;
    EXPECT_EQ(copy.ports[0], Map_pc);

    Toggle_port_copy(copy, 0);  // P0 becomes undefined; kept for the next 8051 visit
    Switch_processor_copy(s, copy);
    EXPECT_EQ(copy.mode, Processor_kind::I8031);
    EXPECT_EQ(s.Code_map, before);
    EXPECT_EQ(copy.ports[0], Map_absent);
    EXPECT_EQ(s.Saved_port_map[0], Map_undefined);
    // Nothing else changed yet: the mode is the copy's until ESC.
    EXPECT_EQ(s.Processor_mode, Processor_kind::I8031);
}

TEST_F(Processor_mode_test, ApplyingANewModeResetsTheChip) {
    sim->m.PC = 0x1234;
    Processor_mode_copy copy = Open_processor_mode(s);
    Switch_processor_copy(s, copy);
    EXPECT_TRUE(Apply_processor_mode(*sim, copy));
    EXPECT_EQ(s.Processor_mode, Processor_kind::I8051);
    EXPECT_EQ(sim->m.PC, 0);
    EXPECT_EQ(s.Port_map, copy.ports);
}

// Conditions are compiled for the mode applied: one naming timer 2 in a mode
// without it would read 0 there, so it is replaced and switched off.
struct Mode_condition_row {
    const char* name;
    Processor_kind from, to;
    const char* text;
    bool replaced;
};

class Processor_mode_conditions : public Processor_mode_test,
                                  public testing::WithParamInterface<Mode_condition_row> {};

TEST_P(Processor_mode_conditions, AreCompiledForTheNewMode) {
    const Mode_condition_row& p = GetParam();
    Load_defaults(*sim);
    sim->dbg.Cond_regs[4].Cond_txt = "TL3 = 1";  // known to no mode: left alone
    s.Processor_mode = p.from;
    Hardware_reset(*sim);
    Cond_reg& reg = sim->dbg.Cond_regs[2];
    ASSERT_EQ(Set_condition(*sim, 3, p.text).error, 0);
    reg.Cond_ON = true;
    Update_any_cond_on(*sim);
    Processor_mode_copy copy = Open_processor_mode(s);
    copy.mode = p.to;
    unsigned replaced = 99;
    EXPECT_TRUE(Apply_processor_mode(*sim, copy, &replaced));
    EXPECT_EQ(replaced, p.replaced ? 0x04u : 0u);
    EXPECT_EQ(reg.Cond_txt, p.replaced ? "A = 0" : p.text);
    EXPECT_EQ(sim->dbg.Cond_regs[4].Cond_txt, "TL3 = 1");
    EXPECT_EQ(reg.Cond_ON, !p.replaced);
    EXPECT_EQ(sim->dbg.Any_cond_on, !p.replaced);
    // The stored form is the one the new mode compiles.
    const Compiled_text now = Compile_condition(reg.Cond_txt, Has_timer2(p.to));
    ASSERT_EQ(now.error, 0);
    const Compiled_condition want = Store_condition(now);
    sim->m.ACC = 0x05;
    sim->m.TL2 = 0x07;
    EXPECT_EQ(Evaluate_side(sim->m, reg.compiled, Side::Left),
              Evaluate_side(sim->m, want, Side::Left));
    EXPECT_EQ(Condition_holds(sim->m, reg.compiled), Condition_holds(sim->m, want));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Processor_mode_conditions,
    testing::Values(
        Mode_condition_row{"TimerTwoNameTo8051", Processor_kind::I8052, Processor_kind::I8051, "TL2 = 7", true},
        Mode_condition_row{"TimerTwoBitTo8031", Processor_kind::I8032, Processor_kind::I8031, "TF2 = 0", true},
        Mode_condition_row{"TimerTwoNameTo8032", Processor_kind::I8052, Processor_kind::I8032, "TL2 = 7", false},
        Mode_condition_row{"PlainNameTo8051", Processor_kind::I8052, Processor_kind::I8051, "A = 5", false},
        Mode_condition_row{"PlainNameTo8052", Processor_kind::I8051, Processor_kind::I8052, "A = 5", false}),
    [](const testing::TestParamInfo<Mode_condition_row>& info) { return std::string(info.param.name); });

TEST_F(Processor_mode_test, ApplyingTheSameModeKeepsTheChip) {
    sim->m.PC = 0x1234;
    Processor_mode_copy copy = Open_processor_mode(s);
    Toggle_port_copy(copy, 1);
    EXPECT_FALSE(Apply_processor_mode(*sim, copy));
    EXPECT_EQ(sim->m.PC, 0x1234);
    EXPECT_EQ(s.Port_map[1], Map_undefined);
}

TEST_F(Processor_mode_test, Xdata256AndBackRestoresTheMap) {
    for (int page = 0; page < 256; ++page) s.Xdata_map[page] = static_cast<std::uint8_t>(page % 4);
    const auto before = s.Xdata_map;
    Processor_mode_copy copy = Open_processor_mode(s);
    copy.xdata = Xdata_kind::Size_256;
    Apply_processor_mode(*sim, copy);
    EXPECT_EQ(s.Xdata_size, Xdata_kind::Size_256);
    EXPECT_EQ(s.Xdata_map[0], before[0]);
    for (int page = 1; page < 256; ++page) ASSERT_EQ(s.Xdata_map[page], Map_absent) << page;
    copy.xdata = Xdata_kind::Size_64k;
    Apply_processor_mode(*sim, copy);
    EXPECT_EQ(s.Xdata_map, before);
}

// Each switch of the dialog from each mode: the mode it gives and the CODE
// pages the new mode leaves visible (the rest absent, their map kept).
struct Mode_switch_row {
    const char* name;
    Processor_kind from;
    bool iram_row;  // Enter on the IDATA row, else on the processor row
    Processor_kind to;
    int visible_pages;  // 64: the whole map as it was
};

class Processor_mode_switch : public ::testing::TestWithParam<Mode_switch_row> {};

TEST_P(Processor_mode_switch, FollowsTheInternalMemories) {
    const Mode_switch_row& r = GetParam();
    auto sim = Make_simulator();
    Sim_settings& s = sim->s;
    for (int page = 0; page < 64; ++page) s.Code_map[page] = static_cast<std::uint8_t>(page % 3);
    const auto full = s.Code_map;
    // Enter the starting mode as the dialog would, from 8031.
    Processor_mode_copy copy = Open_processor_mode(s);
    if (Has_internal_code(r.from)) Switch_processor_copy(s, copy);
    if (Has_timer2(r.from)) Switch_iram_copy(s, copy);
    ASSERT_EQ(copy.mode, r.from);
    if (r.iram_row) Switch_iram_copy(s, copy);
    else Switch_processor_copy(s, copy);
    EXPECT_EQ(copy.mode, r.to);
    for (int page = 0; page < 64; ++page)
        EXPECT_EQ(s.Code_map[page], page < r.visible_pages ? full[page] : std::uint8_t{Map_absent}) << page;
    EXPECT_EQ(copy.ports[0], Has_internal_code(r.to) ? Map_pc : Map_absent);
    EXPECT_EQ(Last_code_page(r.to), r.visible_pages - 1);
    EXPECT_EQ(Processor_from_number(Processor_number(r.to)), r.to);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Processor_mode_switch,
    ::testing::Values(
        Mode_switch_row{"i8031_to_8051", Processor_kind::I8031, false, Processor_kind::I8051, 4},
        Mode_switch_row{"i8031_to_8032", Processor_kind::I8031, true, Processor_kind::I8032, 64},
        Mode_switch_row{"i8051_to_8031", Processor_kind::I8051, false, Processor_kind::I8031, 64},
        Mode_switch_row{"i8051_to_8052", Processor_kind::I8051, true, Processor_kind::I8052, 8},
        Mode_switch_row{"i8052_to_8051", Processor_kind::I8052, true, Processor_kind::I8051, 4},
        Mode_switch_row{"i8052_to_8032", Processor_kind::I8052, false, Processor_kind::I8032, 64},
        Mode_switch_row{"i8032_to_8052", Processor_kind::I8032, false, Processor_kind::I8052, 8},
        Mode_switch_row{"i8032_to_8031", Processor_kind::I8032, true, Processor_kind::I8031, 64}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings files keep 0 and 1 as they were; any other unknown number is 8051.
TEST(Processor_numbers, OldValuesReadAsBefore) {
    EXPECT_EQ(Processor_number(Processor_kind::I8031), 0);
    EXPECT_EQ(Processor_number(Processor_kind::I8051), 1);
    EXPECT_EQ(Processor_from_number(0), Processor_kind::I8031);
    EXPECT_EQ(Processor_from_number(1), Processor_kind::I8051);
    EXPECT_EQ(Processor_from_number(-7), Processor_kind::I8051);
    EXPECT_EQ(Processor_from_number(99), Processor_kind::I8051);
}

TEST(Map_edits, EnterOffersUndefinedAndPc) {
    EXPECT_EQ(Toggled_map_value(Map_undefined), Map_pc);
    EXPECT_EQ(Toggled_map_value(Map_pc), Map_undefined);
    EXPECT_EQ(Toggled_map_value(Map_board), Map_undefined);
}

TEST(Map_edits, ReplicateStopsAtTheEndOfTheModesCode) {
    std::array<std::uint8_t, 64> map{};
    map.fill(Map_pc);
    map[1] = Map_undefined;
    Replicate_code_page(map, 1, Processor_kind::I8051);
    EXPECT_EQ(map[0], Map_pc);
    EXPECT_EQ(map[2], Map_undefined);
    EXPECT_EQ(map[3], Map_undefined);
    EXPECT_EQ(map[4], Map_pc);
    Replicate_code_page(map, 1, Processor_kind::I8031);
    for (int page = 1; page < 64; ++page) EXPECT_EQ(map[page], Map_undefined) << page;
}

TEST(Map_edits, XdataLineSwitchesFourPagesOrOne) {
    std::array<std::uint8_t, 256> map{};
    map.fill(Map_pc);
    Toggle_xdata_line(map, 2, Xdata_kind::Size_64k);
    for (int page = 0; page < 16; ++page)
        EXPECT_EQ(map[page], page >= 8 && page < 12 ? Map_undefined : Map_pc) << page;
    Toggle_xdata_line(map, 0, Xdata_kind::Size_256);
    EXPECT_EQ(map[0], Map_undefined);
    EXPECT_EQ(map[1], Map_pc);
    Replicate_xdata_line(map, 0, Xdata_kind::Size_256);
    for (int page = 1; page < 16; ++page) EXPECT_EQ(map[page], Map_undefined) << page;
    EXPECT_EQ(map[16], Map_pc);
}

// ---- Fill.

struct Fill_row {
    std::string name;
    std::string text;
    bool ok;
    unsigned from, to, value;
    std::uint8_t space;
    char letter;
};

class Fill_parsing : public testing::TestWithParam<Fill_row> {};

TEST_P(Fill_parsing, Rules) {
    const Fill_row& row = GetParam();
    Memory_tool_texts texts;
    const Fill_request r = Parse_fill(row.text, texts);
    ASSERT_EQ(r.ok, row.ok);
    EXPECT_EQ(texts.Fill_space, row.letter);
    if (!row.ok) return;
    EXPECT_EQ(r.from, row.from);
    EXPECT_EQ(r.to, row.to);
    EXPECT_EQ(r.value, row.value);
    EXPECT_EQ(r.space, row.space);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Fill_parsing,
    testing::Values(
        Fill_row{"CodeByDefault", "0 FFFF 0", true, 0, 0xFFFF, 0, Fill_code, ' '},
        Fill_row{"Xdata", "0 FFFF 0 X", true, 0, 0xFFFF, 0, Fill_xdata, 'X'},
        Fill_row{"IdataInRange", "10 20 55 I", true, 0x10, 0x20, 0x55, Fill_idata, 'I'},
        Fill_row{"CommasAndBlanks", "  10, 20,,55 ,C", true, 0x10, 0x20, 0x55, Fill_code, 'C'},
        Fill_row{"SameAddress", "3FF 3FF FF", true, 0x3FF, 0x3FF, 0xFF, Fill_code, ' '},
        Fill_row{"IdataAbove7F", "80 90 0 I", false, 0, 0, 0, 0, 'I'},
        Fill_row{"SecondBelowFirst", "20 10 0", false, 0, 0, 0, 0, ' '},
        Fill_row{"FifthWord", "0 10 0 C X", false, 0, 0, 0, 0, 'C'},
        Fill_row{"OtherLetter", "0 10 0 Q", false, 0, 0, 0, 0, 'Q'},
        Fill_row{"FiveDigitAddress", "10000 10 0", false, 0, 0, 0, 0, ' '},
        Fill_row{"ThreeDigitValue", "0 10 100", false, 0, 0, 0, 0, ' '},
        Fill_row{"NotHex", "0 1G 0", false, 0, 0, 0, 0, ' '},
        Fill_row{"TwoWords", "0 10", false, 0, 0, 0, 0, ' '}),
    [](const testing::TestParamInfo<Fill_row>& info) { return info.param.name; });

TEST(Fill_parsing, WordsReadBeforeAFaultAreRemembered) {
    Memory_tool_texts texts;
    EXPECT_FALSE(Parse_fill("12 0034 5G", texts).ok);
    EXPECT_EQ(texts.Fill_from, "12");
    EXPECT_EQ(texts.Fill_to, "0034");
    EXPECT_EQ(Fill_window_text(texts), "12 0034 5G  ");
    EXPECT_EQ(Fill_error_text(texts),
              " Syntax error, only HEX \"adr1 adr2 val\", adr1<=adr2, range 0..FFFF");
    Parse_fill("80 90 0 I", texts);
    EXPECT_EQ(Fill_error_text(texts),
              " Syntax error, only HEX \"adr1 adr2 val\", adr1<=adr2, range 0..7F");
}

class Fill_memory_test : public testing::Test {
protected:
    std::unique_ptr<Simulator> sim = Make_simulator();
    Memory_tool_texts texts;
    void Fill(std::string_view text) {
        const Fill_request r = Parse_fill(text, texts);
        ASSERT_TRUE(r.ok);
        Fill_memory(*sim, r);
    }
};

TEST_F(Fill_memory_test, CodeOnlyWhereThePcHoldsIt) {
    sim->m.Code_memory.fill(0x11);
    sim->s.Code_map[1] = Map_undefined;
    sim->s.Code_map[2] = Map_board;
    Fill("0 FFFF 0");
    EXPECT_EQ(sim->m.Code_memory[0x0000], 0);
    EXPECT_EQ(sim->m.Code_memory[0x0400], 0x11);
    EXPECT_EQ(sim->m.Code_memory[0x0800], 0x11);
    EXPECT_EQ(sim->m.Code_memory[0x0C00], 0);
    EXPECT_EQ(sim->m.Code_memory[0xFFFF], 0);
}

TEST_F(Fill_memory_test, XdataByItsMap) {
    sim->m.Xdata_memory.fill(0x22);
    sim->s.Xdata_map[3] = Map_absent;
    Fill("0 FFFF 0 X");
    EXPECT_EQ(sim->m.Xdata_memory[0x0000], 0);
    EXPECT_EQ(sim->m.Xdata_memory[0x0300], 0x22);
    EXPECT_EQ(sim->m.Xdata_memory[0xFFFF], 0);
    EXPECT_EQ(sim->m.Code_memory[0], 0);  // CODE untouched
}

// With 256 bytes of IRAM the IDATA range is 0..FF, and 80..FF is RAM, not the SFRs.
TEST_F(Fill_memory_test, UpperIdataWithTimer2) {
    EXPECT_FALSE(Parse_fill("70 FF 1 I", texts, 0x7F).ok);
    EXPECT_FALSE(Parse_fill("70 100 1 I", texts, 0xFF).ok);
    EXPECT_EQ(Fill_error_text(texts, 0xFF),
              " Syntax error, only HEX \"adr1 adr2 val\", adr1<=adr2, range 0..FF");
    sim->s.Processor_mode = Processor_kind::I8052;
    Hardware_reset(*sim);
    const Fill_request r = Parse_fill("70 FF 5A I", texts, 0xFF);
    ASSERT_TRUE(r.ok);
    Fill_memory(*sim, r);
    for (int a = 0x70; a <= 0xFF; ++a) ASSERT_EQ(sim->m.Iram[a], 0x5A) << a;
    EXPECT_EQ(sim->m.Iram[0x6F], 0);
    EXPECT_EQ(sim->m.Port_latch[1], 0xFF) << "P1 (90) untouched";
    EXPECT_EQ(sim->m.SP, 0x07) << "SP (81) untouched";
    // The windows' writes wrap at FF.
    const std::uint8_t bytes[] = {1, 2, 3};
    Write_memory_bytes(*sim, 0, 0xFE, bytes);
    EXPECT_EQ(sim->m.Iram[0xFE], 1);
    EXPECT_EQ(sim->m.Iram[0xFF], 2);
    EXPECT_EQ(sim->m.Iram[0x00], 3);
}

TEST_F(Fill_memory_test, IdataThroughTheDirectWrites) {
    Fill("10 20 55 I");
    for (int a = 0x10; a <= 0x20; ++a) EXPECT_EQ(sim->m.Iram[a], 0x55) << a;
    EXPECT_EQ(sim->m.Iram[0x0F], 0);
    EXPECT_EQ(sim->m.Iram[0x21], 0);
}

TEST(Memory_write_back, IdataWrapsAt80) {
    auto sim = Make_simulator();
    std::array<std::uint8_t, 48> bytes{};
    for (int i = 0; i < 48; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    Write_memory_bytes(*sim, 0, 0x78, bytes);
    EXPECT_EQ(sim->m.Iram[0x78], 1);
    EXPECT_EQ(sim->m.Iram[0x7F], 8);
    EXPECT_EQ(sim->m.Iram[0x00], 9);
    EXPECT_EQ(sim->m.Iram[0x27], 48);
}

TEST(Memory_write_back, CodeAndXdataByTheirMaps) {
    auto sim = Make_simulator();
    sim->s.Code_map[0] = Map_board;
    sim->s.Xdata_map[0xFF] = Map_undefined;
    const std::array<std::uint8_t, 2> bytes{0xAA, 0xBB};
    Write_memory_bytes(*sim, 2, 0x03FF, bytes);
    EXPECT_EQ(sim->m.Code_memory[0x03FF], 0);
    EXPECT_EQ(sim->m.Code_memory[0x0400], 0xBB);
    Write_memory_bytes(*sim, 1, 0xFFFF, bytes);  // wraps to 0000
    EXPECT_EQ(sim->m.Xdata_memory[0xFFFF], 0);
    EXPECT_EQ(sim->m.Xdata_memory[0x0000], 0xBB);
}

}  // namespace
}  // namespace tavro
