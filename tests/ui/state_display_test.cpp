#include "ui/state_display.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/sfr_access.h"
#include "screen_test_support.h"
#include "ui/keyboard.h"

namespace tavro {
namespace {

using test::Attrs_at;
using test::Row_text;
using test::Text_at;
using L = Screen_layout;

class State_display : public ::testing::Test, public test::Ui_fixture {
protected:
    Ui& u = *ui;
    Machine_state& m = sim->m;
    Text_screen& screen = ui->screen;
};

// ---- the first screen ----

constexpr const char* First_screen[25] = {
    "                                                                                ",
    "┌────────────────────────────┬────────────────────────────────┬────────────────┐",
    "│LEVEL OF INTR:   ...  ...   │EXECUTION TIME:       0.000 usec│P0   .. TH0  00 │",
    "├────────────────────────────┼────────────────────────────────┤P1   FF TL0  00 │",
    "│PROGRAM CODE ANALYSIS       │ PC  A  R0 R1 R2 R3 R4 R5 R6 R7 │P2   FF TH1  00 │",
    "│ADR  CODE   INSTR  OP       │0000 00 00 00 00 00 00 00 00 00 │P3   FF TL1  00 │",
    "│                            ├────────────────────────────────┤IP   E0 TMOD 00 │",
    "│                            │PSW C A F 1 0 V █ P  DPTR SP B  │IE   60 TCON 00 │",
    "│                            │00  0 0 0 0 0 0 0 0  0000 07 00 │PCON 70 SCON 00 │",
    "│                            ├────────────────────────────────┴────────────────┤",
    "│                            │0 1 2 3 4 5 6 7 8 9 A B C D E F  0123456789ABCDEF│",
    "│                            │mem:IDATA pos:..   adr.from:00                   │",
    "│                            │00000000000000000000000000000000 ................│",
    "│                            │00000000000000000000000000000000 ................│",
    "├────────────────────────────┤00000000000000000000000000000000 ................│",
    "│NESTING:                    │mem:XDATA pos:.... adr.from:0000                 │",
    "├────────────────────────────┤00000000000000000000000000000000 ................│",
    "│ Mode GO:  trace            │00000000000000000000000000000000 ................│",
    "│ Trace in procedure         │00000000000000000000000000000000 ................│",
    "│ Break:      Cond:          │mem:CODE  pos:.... adr.from:0000                 │",
    "│                            │00000000000000000000000000000000 ................│",
    "│                            │00000000000000000000000000000000 ................│",
    "│                            │00000000000000000000000000000000 ................│",
    "└────────────────────────────┴──────────────────────────T A V R O in mode 8031─┘",
    "                                                                                ",
};

TEST_F(State_display, FirstScreenAfterResetIn8031Mode) {
    // Whatever was there before start-up sets its defaults.
    m.ntp = 1234, m.PC = 0x0100, m.SP = 0x30;
    u.layout.Display_style = 1;
    u.layout.Mem_windows[0].Current_address = 0x40;
    Load_defaults(*sim);
    Load_layout_defaults(u);
    Hardware_reset(*sim);
    Draw_first_screen(u);
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(Row_text(screen, row), First_screen[row - 1]) << "row " << row;
    EXPECT_EQ(u.layout.Code_line, 6);
    EXPECT_EQ(u.layout.Display_style, 0);
}

TEST_F(State_display, FirstScreenIn8051ModeNamesIt) {
    sim->s.Processor_mode = Processor_kind::I8051;
    Draw_first_screen(u);
    EXPECT_EQ(Text_at(screen, 24, 57, 22), "T A V R O in mode 8051");
}

struct Attr_row {
    const char* name;
    int row, column, count;
    std::uint8_t attr;
};

class First_screen_attributes : public ::testing::TestWithParam<Attr_row>,
                                public test::Ui_fixture {};

TEST_P(First_screen_attributes, Match) {
    Draw_first_screen(*ui);
    const Attr_row& r = GetParam();
    for (int i = 0; i < r.count; ++i)
        EXPECT_EQ(ui->screen.At(r.row, r.column + i).attr, r.attr)
            << "(" << r.row << ", " << r.column + i << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cells, First_screen_attributes,
    ::testing::Values(
        Attr_row{"frames", 2, 1, 80, 0x07}, Attr_row{"bottom_frame", 24, 1, 80, 0x07},
        Attr_row{"level_label", 3, 2, 16, 0x07}, Attr_row{"level_slots", 3, 19, 3, 0x07},
        Attr_row{"time_label", 3, 31, 16, 0x07}, Attr_row{"time_value", 3, 48, 15, 0x0F},
        Attr_row{"register_header", 5, 31, 31, 0x07}, Attr_row{"registers", 6, 31, 32, 0x0F},
        Attr_row{"psw_header", 8, 31, 31, 0x07}, Attr_row{"psw", 9, 31, 31, 0x0F},
        Attr_row{"sfr_label_p0", 3, 64, 4, 0x07}, Attr_row{"sfr_value_p0", 3, 69, 2, 0x0F},
        Attr_row{"sfr_value_scon", 9, 77, 2, 0x0F},
        Attr_row{"memory_header", 11, 31, 49, 0x07},
        Attr_row{"mem1_name_and_position", 12, 31, 28, 0x07},
        Attr_row{"mem1_idata_address", 12, 59, 2, 0x0F},
        Attr_row{"mem1_idata_address_tail", 12, 61, 2, 0x07},
        Attr_row{"mem2_address", 16, 59, 4, 0x0F}, Attr_row{"mem1_data", 13, 31, 32, 0x0F},
        Attr_row{"mem1_ascii", 13, 64, 16, 0x07}, Attr_row{"status_rows", 18, 3, 27, 0x0F},
        Attr_row{"message_line", 25, 1, 80, 0x7F}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(State_display, MonochromeRowTwentyFive) {
    u.layout.Monochrome = true;
    Draw_main_screen(u);
    EXPECT_EQ(Attrs_at(screen, 25, 1, 3), "78 78 78");
}

// ---- value formats ----

struct Time_row {
    const char* name;
    long double seconds;
    const char* text;
};

class Execution_time : public ::testing::TestWithParam<Time_row> {};

TEST_P(Execution_time, Format) {
    EXPECT_EQ(Execution_time_text(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Units, Execution_time,
    ::testing::Values(Time_row{"zero", 0.0L, "     0.000 usec"},
                      Time_row{"half_second", 0.5L, "   500.000 msec"},
                      Time_row{"half_ms", 0.0005L, "   500.000 usec"},
                      Time_row{"two_ms", 0.002L, "     2.000 msec"},
                      Time_row{"micro", 0.000012L, "    12.000 usec"},
                      Time_row{"seconds", 5.25L, "     5.250 sec "},
                      Time_row{"ninety_s", 90.0L, "     1.500 min "},
                      Time_row{"two_hours", 7200.0L, "     2.000 hod "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(State_display, ExecutionTimeFromCycles) {
    Draw_main_screen(u);
    m.ntp = 500;  // 500 cycles of 1 us
    Show_execution_time(u);
    EXPECT_EQ(Text_at(screen, 3, 48, 15), "   500.000 usec");
}

// The shown time comes from the whole count: past 2^31 cycles (a negative
// ntp) and past 2^32 (the carries in Ntp_wraps) it keeps growing.
struct Long_count_row {
    const char* name;
    std::int32_t ntp;
    std::uint32_t wraps;
    const char* text;  // at 12 MHz, 1 us per cycle
};

class Execution_time_count : public State_display,
                             public ::testing::WithParamInterface<Long_count_row> {};

TEST_P(Execution_time_count, ShowsTheWholeCount) {
    Draw_main_screen(u);
    m.ntp = GetParam().ntp;
    m.Ntp_wraps = GetParam().wraps;
    Show_execution_time(u);
    EXPECT_EQ(Text_at(screen, 3, 48, 15), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, Execution_time_count,
    ::testing::Values(
        Long_count_row{"two_to_31", -0x7FFFFFFF - 1, 0, "    35.791 min "},   // 2147.48 s
        Long_count_row{"all_32_bits", -1, 0, "     1.193 hod "},            // 4294.97 s
        Long_count_row{"one_wrap", 0, 1, "     1.193 hod "},
        Long_count_row{"three_wraps_and_more", 0x10000000, 3, "     3.654 hod "}),  // 13153 s
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(State_display, RegistersOfTheCurrentBank) {
    Draw_main_screen(u);
    m.PC = 0x12AB;
    m.ACC = 0x5A;
    m.Bank_base = 8;
    for (int i = 0; i < 8; ++i) m.Iram[8 + i] = static_cast<std::uint8_t>(0x10 * i + i);
    m.Iram[0] = 0xEE;  // bank 0 is not shown
    Show_registers(u);
    EXPECT_EQ(Text_at(screen, 6, 31, 32), "12AB 5A 00 11 22 33 44 55 66 77 ");
}

TEST_F(State_display, PswRowBitsAndPointers) {
    Draw_main_screen(u);
    m.CY = 1;
    m.OV = 1;
    m.Bank_base = 16;  // RS1
    m.P = 1;
    m.DPTR = 0xBEEF;
    m.SP = 0x2F;
    m.B = 0x9C;
    Show_psw(u);
    EXPECT_EQ(Text_at(screen, 9, 31, 31), "95  1 0 0 1 0 1 0 1  BEEF 2F 9C");
}

// ---- SFR panel ----

TEST_F(State_display, PortsShowLatchOnlyWhenSimulatedOrOnBoard) {
    Draw_main_screen(u);
    sim->s.Port_map = {Map_absent, Map_undefined, Map_board, Map_pc};
    m.Port_latch = {0x11, 0x22, 0x33, 0x44};
    Show_sfr_values(u, Attr_value);
    Mark_sfr_panel(u);
    EXPECT_EQ(Text_at(screen, 3, 64, 7), "P0   ..");
    EXPECT_EQ(Text_at(screen, 4, 64, 7), "P1   ..");
    EXPECT_EQ(Text_at(screen, 5, 64, 7), "P2hw 33");
    EXPECT_EQ(Text_at(screen, 6, 64, 7), "P3   44");
}

TEST_F(State_display, SfrValuesInTheGivenAttribute) {
    Draw_main_screen(u);
    m.TH1 = 0xFD;
    m.EA = 1;
    m.ES = 1;
    Show_sfr_values(u, 0x7F);
    EXPECT_EQ(Text_at(screen, 5, 77, 2), "FD");
    EXPECT_EQ(Text_at(screen, 8, 69, 2), "F0");  // unused IE bits read as 1
    EXPECT_EQ(Attrs_at(screen, 8, 69, 2), "7F 7F");
    EXPECT_EQ(Attrs_at(screen, 8, 72, 5), "07 07 07 07 07");
}

TEST_F(State_display, MarkerHighlightsRsfRegOnlyInNarrowLayout) {
    u.layout.RSF_reg = Rsf_tcon;
    Draw_main_screen(u);
    Mark_sfr_panel(u);
    EXPECT_EQ(Attrs_at(screen, 8, 72, 4), "07 07 07 07");
    Mem_ascii_print_off(u);
    Mark_sfr_panel(u);
    EXPECT_EQ(Attrs_at(screen, 8, 72, 4), "7F 7F 7F 7F");
    EXPECT_EQ(Attrs_at(screen, 3, 64, 4), "07 07 07 07");
}

// ---- SFR detail panels ----

struct Detail_case {
    const char* name;
    int reg;
    std::function<void(Simulator&)> setup;
    std::vector<std::pair<int, std::string>> rows;  // row -> columns 64..79
};

class Sfr_detail : public ::testing::TestWithParam<Detail_case>, public test::Ui_fixture {};

TEST_P(Sfr_detail, Panel) {
    const Detail_case& c = GetParam();
    c.setup(*sim);
    ui->layout.RSF_reg = static_cast<std::uint8_t>(c.reg);
    ui->layout.Mem_ascii_print = 0;
    Draw_main_screen(*ui);
    Refresh_state(*ui, true);
    for (const auto& [row, text] : c.rows)
        EXPECT_EQ(Text_at(ui->screen, row, 64, 16), text) << "row " << row;
    // Labels grey, values white.
    const auto [row, text] = c.rows.back();
    EXPECT_EQ(ui->screen.At(row, 64).attr, 0x07);
    EXPECT_EQ(ui->screen.At(row, 63).ch, 179);
}

void No_setup(Simulator&) {}

INSTANTIATE_TEST_SUITE_P(
    All, Sfr_detail,
    ::testing::Values(
        Detail_case{"P0_absent", Rsf_p0, No_setup,
                    {{11, "PORT0 ADDRESS 80"},
                     {12, "BIT NUM SIGNAL  "},
                     {13, "ADR PIN VALUE   "},
                     {15, "80 32 P0.0=.    "},
                     {23, "87 39 P0.7=.    "}}},
        Detail_case{"P1", Rsf_p1, [](Simulator& s) { s.m.Port_latch[1] = 0x81; },
                    {{11, "PORT1 ADDRESS 90"},
                     {15, "90 01 P1.0=1    "},
                     {16, "91 02 P1.1=0    "},
                     {19, "                "},
                     {20, "94 05 P1.4=0    "},
                     {23, "97 08 P1.7=1    "}}},
        Detail_case{"P2", Rsf_p2, [](Simulator& s) { s.m.Port_latch[2] = 0x0F; },
                    {{11, "PORT2 ADDRESS A0"}, {18, "A3 24 P2.3=1    "},
                     {21, "A5 26 P2.5=0    "}}},
        Detail_case{"P3", Rsf_p3, [](Simulator& s) { s.m.Port_latch[3] = 0x5A; },
                    {{11, "PORT3 ADDRESS B0"},
                     {15, "B0 10 P3.0=0 RxD"},
                     {16, "B1 11 P3.1=1 TxD"},
                     {17, "B2 12 P3.2=0 IT0"},
                     {18, "B3 13 P3.3=1 IT1"},
                     {20, "B4 14 P3.4=1 T0 "},
                     {21, "B5 15 P3.5=0 T1 "},
                     {22, "B6 16 P3.6=1 WR "},
                     {23, "B7 17 P3.7=0 RD "}}},
        Detail_case{"IP", Rsf_ip, [](Simulator& s) { s.m.PS = 1, s.m.PX0 = 1; },
                    {{11, "INT.PRIORITY B8 "},
                     {13, "BF IP.7  --     "},
                     {14, "BE IP.6  --     "},
                     {15, "BD IP.5  --     "},
                     {17, "BC IP.4 PS =1 HI"},
                     {19, "BB IP.3 PT1=0 LO"},
                     {20, "BA IP.2 PX1=0 LO"},
                     {22, "B9 IP.1 PT0=0 LO"},
                     {23, "B8 IP.0 PX0=1 HI"}}},
        Detail_case{"IE", Rsf_ie, [](Simulator& s) { s.m.EA = 1, s.m.ET1 = 1; },
                    {{11, "INT. ENABLE  A8 "},
                     {13, "AF IE.7 EA =1 EN"},
                     {15, "AE IE.6  --     "},
                     {16, "AD IE.5  --     "},
                     {18, "AC IE.4 ES =0 DI"},
                     {20, "AB IE.3 ET1=1 EN"},
                     {21, "AA IE.2 EX1=0 DI"},
                     {22, "A9 IE.1 ET0=0 DI"},
                     {23, "A8 IE.0 EX0=0 DI"}}},
        Detail_case{"PCON", Rsf_pcon, [](Simulator& s) { s.m.SMOD = 1, s.m.GF0 = 1; },
                    {{11, "POWER CNTRL  87 "},
                     {13, "PCON.7 SMOD= 1  "},
                     {15, "PCON.6  --      "},
                     {17, "PCON.4  --      "},
                     {19, "PCON.3 GF1 = 0  "},
                     {20, "PCON.2 GF0 = 1  "},
                     {22, "PCON.1 PD  = 0  "},
                     {23, "PCON.0 IDL = 0  "}}},
        Detail_case{"TH0", Rsf_th0, [](Simulator& s) { s.m.TH0 = 0xA5, s.m.T0_mode = 2; },
                    {{11, "Timer/Counter 0 "},
                     {12, "mode = 02       "},
                     {13, "TH0 hi byte 8C  "},
                     {14, "TL0 lo byte 8A  "},
                     {15, "TH0 bit 7 = 1   "},
                     {18, "TH0 bit 4 = 0   "},
                     {20, "TH0 bit 3 = 0   "},
                     {23, "TH0 bit 0 = 1   "}}},
        Detail_case{"TL0", Rsf_tl0, [](Simulator& s) { s.m.TL0 = 0x01, s.m.T1_mode = 3; },
                    {{11, "Timer/Counter 0 "},
                     {12, "mode = 00       "},
                     {15, "TL0 bit 7 = 0   "},
                     {23, "TL0 bit 0 = 1   "}}},
        Detail_case{"TH1", Rsf_th1, [](Simulator& s) { s.m.TH1 = 0xF0, s.m.T1_mode = 2; },
                    {{11, "Timer/Counter 1 "},
                     {12, "mode = 02       "},
                     {13, "TH1 hi byte 8D  "},
                     {14, "TL1 lo byte 8B  "},
                     {18, "TH1 bit 4 = 1   "},
                     {20, "TH1 bit 3 = 0   "}}},
        Detail_case{"TL1", Rsf_tl1, [](Simulator& s) { s.m.TL1 = 0x80, s.m.T1_mode = 1; },
                    {{12, "mode = 01       "},
                     {15, "TL1 bit 7 = 1   "},
                     {16, "TL1 bit 6 = 0   "}}},
        Detail_case{"TMOD", Rsf_tmod,
                    [](Simulator& s) {
                        s.m.GATE1 = 1, s.m.T1_mode = 2, s.m.CT0 = 1, s.m.T0_mode = 1;
                    },
                    {{11, "T/C MODE   89   "},
                     {13, "TIMER/COUNTER 1 "},
                     {14, "7 GATE=1INT1&TR1"},
                     {15, "6 C/T =0 TIMER  "},
                     {16, "5 M1  =1 mode 2 "},
                     {17, "4 M0  =0        "},
                     {19, "TIMER/COUNTER 0 "},
                     {20, "3 GATE=0 INT0   "},
                     {21, "2 C/T =1 COUNTER"},
                     {22, "1 M1  =0 mode 1 "},
                     {23, "0 M0  =1        "}}},
        Detail_case{"TCON", Rsf_tcon, [](Simulator& s) { s.m.TR1 = 1, s.m.IT0 = 1; },
                    {{11, "T/C CONTROL  88 "},
                     {13, "8F TCON.7 TF1=0 "},
                     {14, "8E TCON.6 TR1=1 "},
                     {16, "8D TCON.5 TF0=0 "},
                     {17, "8C TCON.4 TR0=0 "},
                     {19, "8B TCON.3 IE1=0 "},
                     {20, "8A TCON.2 IT1=0 "},
                     {22, "89 TCON.1 IE0=0 "},
                     {23, "88 TCON.0 IT0=1 "}}},
        Detail_case{"SCON", Rsf_scon, [](Simulator& s) { s.m.Serial_mode = 1, s.m.TI = 1; },
                    {{11, "SERIAL CNTRL 98 "},
                     {13, "9F SCON.7 SM0=0 "},
                     {14, "9E SCON.6 SM1=1 "},
                     {16, "9D SCON.5 SM2=0 "},
                     {17, "9C SCON.4 REN=0 "},
                     {19, "9B SCON.3 TB8=0 "},
                     {20, "9A SCON.2 RB8=0 "},
                     {22, "99 SCON.1 TI =1 "},
                     {23, "98 SCON.0 RI =0 "}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(State_display, DetailValuesOnlyKeepLabelsAndFollowTheState) {
    u.layout.Mem_ascii_print = 0;
    u.layout.RSF_reg = Rsf_ie;
    Draw_main_screen(u);
    Refresh_state(u, true);
    EXPECT_EQ(Text_at(screen, 23, 64, 16), "A8 IE.0 EX0=0 DI");
    screen.At(23, 64).ch = '#';  // a values-only refresh never writes labels
    m.EX0 = 1;
    Refresh_state(u, false);
    EXPECT_EQ(Text_at(screen, 23, 64, 16), "#8 IE.0 EX0=1 EN");
    EXPECT_EQ(Attrs_at(screen, 23, 76, 4), "0F 0F 0F 0F");
}

TEST_F(State_display, DetailReadsTheValueCellsOfThePanel) {
    // An editor types into the SFR panel; the detail shows the typed value.
    u.layout.Mem_ascii_print = 0;
    Draw_main_screen(u);
    Refresh_state(u, true);
    screen.Put_chars(7, 77, "C3");  // TMOD cells
    Show_sfr_detail_panel(u, Rsf_tmod, true);
    EXPECT_EQ(Text_at(screen, 14, 64, 16), "7 GATE=1INT1&TR1");
    EXPECT_EQ(Text_at(screen, 15, 64, 16), "6 C/T =1 COUNTER");
    EXPECT_EQ(Text_at(screen, 22, 64, 16), "1 M1  =1 mode 3 ");
    Show_sfr_detail_panel(u, Rsf_th0, true);
    EXPECT_EQ(Text_at(screen, 12, 64, 16), "mode = 03       ");
    EXPECT_EQ(Text_at(screen, 14, 64, 16), "TL0 lo byte 8A  ");
}

TEST_F(State_display, WideLayoutHasNoDetailPanel) {
    u.layout.RSF_reg = Rsf_p1;
    Draw_main_screen(u);
    Refresh_state(u, true);
    EXPECT_EQ(Text_at(screen, 15, 63, 17), " ................");
}

// ---- memory windows ----

TEST_F(State_display, IdataWindowWrapsAt80) {
    Draw_main_screen(u);
    for (int i = 0; i < 128; ++i) m.Iram[i] = static_cast<std::uint8_t>(i);
    Mem_window& w = u.layout.Mem_windows[0];
    w.Current_address = 0x78;
    Show_memory_window(u, w, Attr_label, Attr_value);
    EXPECT_EQ(Text_at(screen, 13, 31, 32), "78797A7B7C7D7E7F0001020304050607");
    EXPECT_EQ(Text_at(screen, 14, 31, 4), "0809");
    EXPECT_EQ(Text_at(screen, 12, 31, 32), "mem:IDATA pos:..   adr.from:78  ");
    EXPECT_EQ(w.Start_address[Space_idata], 0x78);
}

// With 256 bytes the window runs on through 80..FF and wraps there.
TEST_F(State_display, IdataWindowOf256BytesWrapsAt100) {
    Draw_main_screen(u);
    m.Timer2 = true;
    for (int i = 0; i < 256; ++i) m.Iram[i] = static_cast<std::uint8_t>(i ^ 0x80);
    Mem_window& w = u.layout.Mem_windows[0];
    w.Current_address = 0x78;
    Show_memory_window(u, w, Attr_label, Attr_value);
    EXPECT_EQ(Text_at(screen, 13, 31, 32), "F8F9FAFBFCFDFEFF0001020304050607");
    w.Current_address = 0xF8;
    Show_memory_window(u, w, Attr_label, Attr_value);
    EXPECT_EQ(Text_at(screen, 13, 31, 32), "78797A7B7C7D7E7F8081828384858687");
    EXPECT_EQ(Text_at(screen, 12, 31, 32), "mem:IDATA pos:..   adr.from:F8  ");
}

TEST_F(State_display, WideLayoutShowsCharactersWithDotsBelow32) {
    Draw_main_screen(u);
    Mem_window& w = u.layout.Mem_windows[1];  // XDATA
    for (int i = 0; i < 16; ++i) m.Xdata_memory[0x1F + i] = static_cast<std::uint8_t>(0x1F + i);
    w.Current_address = 0x1F;
    Show_memory_window(u, w, Attr_label, Attr_value);
    EXPECT_EQ(Text_at(screen, 17, 64, 16), ". !\"#$%&'()*+,-.");
    EXPECT_EQ(Text_at(screen, 16, 59, 4), "001F");
    EXPECT_EQ(Attrs_at(screen, 17, 64, 2), "07 07");
}

TEST_F(State_display, UnmappedPagesShowDotsInTheLabelAttribute) {
    Draw_main_screen(u);
    sim->s.Xdata_map[0x01] = Map_absent;
    sim->s.Code_map[0] = Map_undefined;
    Mem_window& x = u.layout.Mem_windows[1];
    x.Current_address = 0x00F8;  // the page changes within the first row
    Show_memory_window(u, x, Attr_label, Attr_value);
    EXPECT_EQ(Text_at(screen, 17, 31, 32), "0000000000000000................");
    EXPECT_EQ(Attrs_at(screen, 17, 45, 4), "0F 0F 07 07");
    Mem_window& c = u.layout.Mem_windows[2];
    Show_memory_window(u, c, Attr_label, Attr_value);  // no report: nothing is read
    EXPECT_EQ(Text_at(screen, 21, 31, 8), "........");
    EXPECT_EQ(Text_at(screen, 21, 64, 4), "....");
}

TEST_F(State_display, BoardCodeIsShownInTheLabelAttribute) {
    Draw_main_screen(u);
    sim->s.Code_map[0] = Map_board;
    sim->s.Code_map[1] = Map_pc;
    m.Code_memory[0x0400] = 0xAB;
    Mem_window& c = u.layout.Mem_windows[2];
    c.Current_address = 0x03F0;
    Show_memory_window(u, c, Attr_label, 0x7F);
    EXPECT_EQ(Attrs_at(screen, 21, 31, 2), "07 07");  // from the (silent) board link
    EXPECT_EQ(Text_at(screen, 22, 31, 2), "AB");
    EXPECT_EQ(Attrs_at(screen, 22, 31, 2), "7F 7F");
}

// ---- layouts ----

TEST_F(State_display, NarrowLayoutDividerAndJoints) {
    Draw_main_screen(u);
    Mem_ascii_print_off(u);
    EXPECT_EQ(u.layout.Mem_ascii_print, 0);
    EXPECT_EQ(Text_at(screen, 10, 60, 21), "───┤                │");
    EXPECT_EQ(Text_at(screen, 11, 62, 3), " │ ");
    EXPECT_EQ(Text_at(screen, 23, 63, 1), "│");
    EXPECT_EQ(Text_at(screen, 11, 31, 33), "0 1 2 3 4 5 6 7 8 9 A B C D E F │");
}

TEST_F(State_display, SwitchingLayoutsBackRestoresTheWideScreen) {
    Draw_first_screen(u);
    const Text_screen wide = screen;
    Mem_ascii_print_off(u);
    Refresh_state(u, true);
    Mem_ascii_print_on(u);
    Refresh_state(u, true);
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(Row_text(screen, row), Row_text(wide, row)) << "row " << row;
    EXPECT_EQ(u.layout.Mem_ascii_print, 1);
}

TEST_F(State_display, DisplayStyleOneLeavesMemoryAndDetailAlone) {
    Draw_first_screen(u);
    u.layout.Display_style = 1;
    u.layout.Mem_ascii_print = 0;
    m.Iram[0] = 0x42;
    m.ACC = 0x33;
    sim->s.Run_mode = 2;
    Refresh_state(u, true);
    EXPECT_EQ(Text_at(screen, 13, 31, 2), "00");
    EXPECT_EQ(Text_at(screen, 6, 36, 2), "33");
    EXPECT_EQ(Text_at(screen, 18, 3, 17), "Mode GO:  trace  ");
    EXPECT_EQ(u.layout.Mem_ascii_print, 1);
}

// ---- clearing ----

TEST_F(State_display, ClearStateDisplayBlanksValuesKeepingAttributes) {
    Draw_first_screen(u);
    Add_code_line(u, 0, Attr_value);
    m.last_nesting = 1;
    Show_nesting(u);
    Clear_state_display(u, false);
    EXPECT_EQ(Text_at(screen, 3, 46, 17), std::string(17, ' '));
    EXPECT_EQ(Text_at(screen, 6, 31, 32), std::string(32, ' '));
    EXPECT_EQ(Text_at(screen, 9, 31, 32), std::string(32, ' '));
    EXPECT_EQ(Attrs_at(screen, 6, 31, 2), "0F 0F");
    EXPECT_EQ(Text_at(screen, 12, 31, 32), "mem:      pos:     adr.from:    ");
    EXPECT_EQ(Text_at(screen, 13, 31, 49), std::string(49, ' '));
    EXPECT_EQ(Text_at(screen, 7, 2, 28), std::string(28, ' '));
    EXPECT_EQ(u.layout.Code_line, 6);
    EXPECT_EQ(Text_at(screen, 16, 11, 19), std::string(19, ' '));
    EXPECT_EQ(Text_at(screen, 3, 64, 7), "P0     ");
    EXPECT_EQ(Text_at(screen, 18, 3, 15), "Mode GO:  trace");  // the GO-mode row stays
}

TEST_F(State_display, WatchRunKeepsCodeListNestingAndSfrValues) {
    Draw_first_screen(u);
    Add_code_line(u, 0, Attr_value);
    m.last_nesting = 1;
    m.Nesting_table[1].return_address = 0x0123;
    Show_nesting(u);
    Prepare_run_screen(u, true);
    EXPECT_EQ(Text_at(screen, 7, 2, 7), "0000 00");
    EXPECT_EQ(u.layout.Code_line, 7);
    EXPECT_EQ(Text_at(screen, 16, 11, 4), "0123");
    EXPECT_EQ(Text_at(screen, 4, 69, 2), "FF");
    EXPECT_EQ(Text_at(screen, 6, 31, 4), "    ");
}

TEST_F(State_display, NarrowClearBlanksOnlyTheWhiteDetailCells) {
    u.layout.Mem_ascii_print = 0;
    u.layout.RSF_reg = Rsf_scon;
    Draw_first_screen(u);
    Clear_state_display(u, true);
    EXPECT_EQ(Text_at(screen, 13, 64, 16), "9F SCON.7 SM0=  ");
    EXPECT_EQ(Text_at(screen, 11, 63, 1), "│");
}

// ---- nesting, levels, status rows ----

TEST_F(State_display, SixNestedCallsShowFourSlotsAndTheCount) {
    Draw_main_screen(u);
    m.last_nesting = 6;
    for (int k = 1; k <= 6; ++k)
        m.Nesting_table[k].return_address = static_cast<std::uint16_t>(0x1000 * k + k);
    Show_nesting(u);
    EXPECT_EQ(Text_at(screen, 16, 11, 19), "1001 2002 3003 4004");
    EXPECT_EQ(Text_at(screen, 21, 3, 27), "Nesting Call     6         ");
    m.last_nesting = 2;
    Show_nesting(u);
    EXPECT_EQ(Text_at(screen, 16, 11, 19), "1001 2002          ");
    EXPECT_EQ(Text_at(screen, 21, 3, 27), std::string(27, ' '));
}

TEST_F(State_display, NestingOffAndInvalid) {
    Draw_main_screen(u);
    m.last_nesting = 1;
    m.Nesting_valid = false;
    Show_nesting(u);
    EXPECT_EQ(Text_at(screen, 16, 11, 4), "    ");  // an overflowed record is not shown
    sim->s.Nesting_on = false;
    Show_nesting(u);
    EXPECT_EQ(Text_at(screen, 16, 11, 9), " not uses");
}

TEST_F(State_display, InterruptLevelSlots) {
    Draw_main_screen(u);
    Show_interrupt_level(u, Source_timer1, 1);
    Show_interrupt_level(u, Nesting_call, 2);
    EXPECT_EQ(Text_at(screen, 3, 19, 8), "CT1  Cll");
    Show_interrupt_level(u, Source_serial, 2);
    EXPECT_EQ(Text_at(screen, 3, 24, 3), "ES ");
    Clear_interrupt_level(u, 1);
    EXPECT_EQ(Text_at(screen, 3, 19, 3), "...");
    EXPECT_EQ(Attrs_at(screen, 3, 19, 3), "07 07 07");
}

TEST_F(State_display, StatusRowBlanksColumnsThreeToTwentyNine) {
    Draw_main_screen(u);
    Status_row(u, 22, "A long report that does not fit the field", Attr_report);
    EXPECT_EQ(Text_at(screen, 22, 1, 30), "│ A long report that does not│");
    EXPECT_EQ(Attrs_at(screen, 22, 3, 1), "0C");
    Status_row(u, 22, "Short", Attr_value);
    EXPECT_EQ(Text_at(screen, 22, 1, 30), "│ Short" + std::string(22, ' ') + "│");
    EXPECT_EQ(Attrs_at(screen, 22, 29, 1), "0F");
    Status_row(u, 23, 10, "X", Attr_value);
    EXPECT_EQ(Text_at(screen, 23, 3, 27), "       X                   ");
}

struct Break_case {
    const char* name;
    std::array<bool, 5> breaks;
    std::array<bool, 5> conds;
    bool fast;
    const char* text;
};

class Break_row : public ::testing::TestWithParam<Break_case>, public test::Ui_fixture {};

TEST_P(Break_row, Text) {
    const Break_case& c = GetParam();
    for (int k = 0; k < 5; ++k) {
        sim->dbg.Break_regs[k].ON = c.breaks[k];
        sim->dbg.Cond_regs[k].Cond_ON = c.conds[k];
    }
    sim->s.Fast_flag = c.fast;
    Show_break_cond(*ui);
    EXPECT_EQ(Text_at(ui->screen, 20, 3, 27), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    All, Break_row,
    ::testing::Values(
        Break_case{"none", {}, {}, false, "Break:      Cond:          "},
        Break_case{"some", {true, false, true, false, false}, {false, true, false, false, true},
                   false, "Break: 13   Cond: 25       "},
        Break_case{"all", {true, true, true, true, true}, {true, true, true, true, true}, false,
                   "Break: 12345 Cond: 12345   "},
        Break_case{"fast", {true, true, true, true, true}, {}, true,
                   "BR and CR are not used     "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(State_display, GoAndTraceModeRows) {
    const char* modes[3] = {"Mode GO:  fast   ", "Mode GO:  trace  ", "Mode GO:  watch  "};
    for (std::uint8_t mode = 0; mode < 3; ++mode) {
        sim->s.Run_mode = mode;
        Show_go_mode(u);
        EXPECT_EQ(Text_at(screen, 18, 3, 17), modes[mode]);
    }
    sim->s.Trace_over = 1;
    Show_trace_mode(u);
    EXPECT_EQ(Text_at(screen, 19, 3, 20), "Trace over procedure");
    sim->s.Trace_over = 0;
    Show_trace_mode(u);
    EXPECT_EQ(Text_at(screen, 19, 3, 20), "Trace in procedure  ");
}

// ---- code list ----

TEST_F(State_display, CodeListScrollsAndEndsWithAGreyPreview) {
    Draw_first_screen(u);
    // NOP at 0..F, then the run loop's pattern: white line, grey preview, back.
    for (std::uint16_t pc = 0; pc < 12; ++pc) {
        Add_code_line(u, pc, Attr_value);
        Add_code_line(u, static_cast<std::uint16_t>(pc + 1), Attr_label);
        Code_line_back(u);
    }
    // Eight rows: the last seven executed (0005..000B) and the preview of 000C.
    for (int row = 7; row <= 13; ++row) {
        char head[5];
        std::snprintf(head, sizeof head, "%04X", row - 2);
        EXPECT_EQ(Text_at(screen, row, 2, 4), head) << "row " << row;
        EXPECT_EQ(screen.At(row, 2).attr, 0x0F) << "row " << row;
    }
    EXPECT_EQ(Text_at(screen, 14, 2, 28), "000C 00     NOP             ");
    EXPECT_EQ(Attrs_at(screen, 14, 2, 2), "07 07");
    EXPECT_EQ(u.layout.Code_line, 13);
    EXPECT_EQ(Text_at(screen, 14, 1, 1), "│");
    EXPECT_EQ(Text_at(screen, 14, 30, 1), "│");
}

TEST_F(State_display, CodeLineIsCutToTheListWidth) {
    Draw_first_screen(u);
    m.Code_memory[0] = 0xB5;  // CJNE A,SCON,0008: 29 characters
    m.Code_memory[1] = 0x98;
    m.Code_memory[2] = 0x05;
    Add_code_line(u, 0, Attr_value);
    EXPECT_EQ(Text_at(screen, 7, 2, 29), "0000 B59805 CJNE  A,SCON,000├");
}

TEST_F(State_display, TraceListingLine) {
    m.Code_memory[0x0100] = 0x74;
    m.Code_memory[0x0101] = 0x55;
    m.ACC = 0x5A;
    m.Bank_base = 8;
    for (int i = 0; i < 8; ++i) m.Iram[8 + i] = static_cast<std::uint8_t>(i + 1);
    m.SP = 0x07;
    EXPECT_EQ(Trace_listing_line(u, 0x0100),
              "PC=0100 7455   MOV   A,#55   A=5A R0=01 R1=02 R2=03 R3=04 R4=05 R5=06 R6=07 "
              "R7=08 PSW=08 SP=0007");
}

// A labelled instruction gets its label on a line of its own, and a call
// target its name.
TEST_F(State_display, TraceListingLineWithSymbols) {
    m.Code_memory[0x0100] = 0x12;  // LCALL 0200
    m.Code_memory[0x0101] = 0x02;
    m.Code_memory[0x0102] = 0x00;
    m.SP = 0x07;
    u.symbols.Add_code("_main", 0x0100);
    u.symbols.Add_code("_helper", 0x0200);
    EXPECT_EQ(Trace_listing_line(u, 0x0100),
              "_main:\r\nPC=0100 120200 LCALL _helper   A=00 R0=00 R1=00 R2=00 R3=00 R4=00 R5=00 "
              "R6=00 R7=00 PSW=00 SP=0007");
}

// The preview of a labelled instruction and its executed line share one
// label line; the next pass through it gets a new one.
TEST_F(State_display, CodeListLabelLineOncePerPass) {
    Draw_first_screen(u);
    m.Code_memory[0] = 0x80;  // 0000 SJMP 0000
    m.Code_memory[1] = 0xFE;
    u.symbols.Add_code("loop", 0x0000);
    Add_code_line(u, 0, Attr_value);  // executed
    Add_code_line(u, 0, Attr_value);  // the preview of the next pass
    Code_line_back(u);
    Add_code_line(u, 0, Attr_value);  // that pass executed
    EXPECT_EQ(Text_at(screen, 7, 2, 16), "loop:           ");
    EXPECT_EQ(Text_at(screen, 8, 2, 16), "0000 80FE   SJMP");
    EXPECT_EQ(Text_at(screen, 9, 2, 16), "loop:           ");
    EXPECT_EQ(Text_at(screen, 10, 2, 22), "0000 80FE   SJMP  loop");
    EXPECT_EQ(Text_at(screen, 11, 2, 16), std::string(16, ' '));
}

// ---- row 24, snapshots, logo ----

TEST_F(State_display, ProgressTagEndsInColumn78) {
    Draw_main_screen(u);
    Show_progress_tag(u, "mouse", false);
    EXPECT_EQ(Text_at(screen, 24, 54, 27), "───T A V R O in modemouse─┘");
    EXPECT_EQ(Attrs_at(screen, 24, 74, 5), "07 07 07 07 07");
    Show_progress_tag(u, "x", true);
    EXPECT_EQ(Text_at(screen, 24, 56, 25), "─T A V R──────────────x─┘");
}

TEST_F(State_display, SnapshotRestoresCellsCursorAndColour) {
    Draw_first_screen(u);
    screen.cursor_row = 5, screen.cursor_column = 7, screen.colour = 0x1E;
    Screen_snapshot snapshot;
    Save_screen_snapshot(screen, snapshot);
    const Text_screen before = screen;
    screen.Clear(0x70);
    screen.cursor_row = 1, screen.colour = 0x07;
    Restore_screen_snapshot(screen, snapshot, false);
    EXPECT_TRUE(screen.cells == before.cells);
    EXPECT_EQ(screen.cursor_row, 5);
    EXPECT_EQ(screen.cursor_column, 7);
    EXPECT_EQ(screen.colour, 0x1E);
    EXPECT_TRUE(screen.Cursor_hidden());
    Restore_screen_snapshot(screen, snapshot, true);
    EXPECT_FALSE(screen.Cursor_hidden());
}

TEST_F(State_display, LogoWaitsForAKeystrokeNotAClick) {
    terminal.Add_click(3, 3);
    terminal.Add_key('A');
    terminal.Add_key('B');
    Show_logo(u);
    ASSERT_TRUE(terminal.Input_left());  // the click and one key were taken
    EXPECT_EQ(terminal.Wait_event(screen).key, 'B');
    EXPECT_TRUE(screen.Cursor_hidden());
    EXPECT_EQ(screen.colour, 0x0F);
    EXPECT_EQ(Text_at(screen, 1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(Text_at(screen, 2, 1, 2), "┌─");
    EXPECT_EQ(Text_at(screen, 24, 79, 2), "─┘");
    EXPECT_EQ(Text_at(screen, 10, 2, 78), std::string(78, ' '));
    EXPECT_GE(terminal.Presents(), 40);
}

TEST_F(State_display, LogoShowsTheWordAndThePressAnyKeyLine) {
    struct Watching_terminal : Headless_terminal {
        Text_screen at_wait;
        Input_event Wait_event(const Text_screen& s) override {
            at_wait = s;
            return Headless_terminal::Wait_event(s);
        }
    } watching;
    Ui other(*sim, watching);
    watching.Add_key(Key_return);
    Show_logo(other);
    const Text_screen& s = watching.at_wait;
    EXPECT_EQ(Text_at(s, 6, 19, 7), "▓▓▓▓▓▓▓");         // the bar of the T
    EXPECT_EQ(Text_at(s, 24, 60, 18), " Press any key ...");
    EXPECT_EQ(Attrs_at(s, 24, 60, 1), "70");
    EXPECT_EQ(Text_at(s, 17, 18, 50), "       8051  Software Simulator, Ver. 4.6         ");
    EXPECT_EQ(Attrs_at(s, 10, 10, 1), "7C");
    EXPECT_EQ(Text_at(s, 20, 19, 2), "──");
    EXPECT_EQ(Text_at(s, 1, 1, 2), "┌─");
    EXPECT_EQ(Text_at(s, 25, 79, 2), "─┘");
}

}  // namespace
}  // namespace tavro
