// The interrupt-source, serial line, baud rate, processor-mode, map and
// memory editors driven by keys through the window system, the way the main
// loop drives them: every code the menus give goes to Tool_editor_action.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "platform/headless_terminal.h"
#include "ui/action_test_support.h"
#include "ui/actions.h"
#include "ui/keyboard.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

class Tool_editors_test : public testing::Test {
protected:
    std::unique_ptr<Simulator> sim = Make_simulator();
    Headless_terminal terminal;
    Ui ui{*sim, terminal};
    std::vector<Action> unhandled;

    void SetUp() override {
        Draw_first_screen(ui);
        Reset_window_stack(ui);
    }

    void Keys(std::initializer_list<int> keys) {
        for (int k : keys) terminal.Add_key(k);
    }
    void Type(std::string_view text) { terminal.Add_text(text); }

    // Runs the menus until the keys run out.
    void Run() {
        try {
            for (;;) {
                const Action code = Select_action(ui);
                if (Code(code) <= Code(Action::Options_menu))
                    Open_window(ui, Pull_down_for_code(code));
                else if (!Tool_editor_action(ui, code))
                    unhandled.push_back(code);
            }
        } catch (const Input_exhausted&) {
        }
    }

    std::string Text(int row, int column, int count) const {
        std::string s;
        for (int c = column; c < column + count; ++c) s += static_cast<char>(ui.screen.At(row, c).ch);
        return s;
    }
    std::string Row(int row) const { return Text(row, 1, 80); }
    std::uint8_t Attr(int row, int column) const { return ui.screen.At(row, column).attr; }
    Window_id Top() const { return Top_window(ui).source; }
};

// ---- Set Int.

TEST_F(Tool_editors_test, SetIntDrawsItsTextAndSavesThePeriodAsCycles) {
    Keys({'I', 'I'});
    Keys({Key_return, Key_right, Key_return});  // EX0 by time ON, then its period
    Type("2000");
    Keys({Key_return});
    Run();
    EXPECT_EQ(Text(5, 19, 15), "Interrupt from ");
    EXPECT_EQ(Text(6, 20, 44), "EX0:  ExeTime:   ON    period     2000 usec ");
    EXPECT_EQ(Text(7, 20, 44), "      Keyboard:  ON    Key     \"0\"          ");
    EXPECT_EQ(Text(8, 20, 44), "      Address:   OFF   PC =       0000      ");
    EXPECT_EQ(Text(10, 20, 17), "EX1:  ExeTime:   ");
    EXPECT_EQ(Text(15, 20, 44), "         T0:   OFF  frequency =     1000 Hz ");
    EXPECT_EQ(Text(16, 20, 44), "         T1:   OFF  frequency =    10000 Hz ");
    EXPECT_FALSE(sim->s.Int0_generator.Time_on);  // nothing saved before ESC
    Keys({Key_escape});
    Run();
    const Int_generator& g = sim->s.Int0_generator;
    EXPECT_TRUE(g.Time_on);
    EXPECT_EQ(g.Period_us, 2000u);
    EXPECT_EQ(g.Next_time, 2000);
    EXPECT_EQ(Top(), Window_id::Interrupt_menu);  // ESC closes the dialog only
    EXPECT_TRUE(unhandled.empty());
}

struct Input_row {
    std::string name;
    std::vector<int> moves;  // from the first field to the input's field
    std::string typed;
    std::string message;  // empty: accepted
    int row, column;
    std::string field;
};

class Set_int_inputs : public Tool_editors_test, public testing::WithParamInterface<Input_row> {};

TEST_P(Set_int_inputs, CheckTheTypedValue) {
    const Input_row& p = GetParam();
    Keys({'I', 'I'});
    for (int k : p.moves) terminal.Add_key(k);
    Keys({Key_return});
    Type(p.typed);
    Keys({Key_return});
    Run();  // ends in the information window, or in the dialog
    if (p.message.empty()) {
        EXPECT_EQ(Top(), Window_id::Interrupt_sources);
        EXPECT_EQ(Text(p.row, p.column, static_cast<int>(p.field.size())), p.field);
    } else {
        EXPECT_EQ(Top(), Window_id::Information_box);
        EXPECT_EQ(Text(17, 13, static_cast<int>(p.message.size())), p.message);
        EXPECT_EQ(Text(25, 1, 18), " Press any key ...");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Set_int_inputs,
    testing::Values(
        Input_row{"PeriodZero", {Key_right}, "0", "", 6, 50, "       0"},
        Input_row{"PeriodMax", {Key_right}, "99999999", "", 6, 50, "99999999"},
        Input_row{"PeriodAboveMax", {Key_right}, "100000000", "  Syntax error,  max 8 number  0..9", 0, 0, ""},
        Input_row{"PeriodNegative", {Key_right}, "-5", "  Syntax error,  max 8 number  0..9", 0, 0, ""},
        Input_row{"AddressOneDigit", {Key_down, Key_down, Key_right}, "A", "", 8, 54, "000A"},
        Input_row{"AddressFiveDigits", {Key_down, Key_down, Key_right}, "12345",
                  "  Syntax error, max four hex character range 0..F ", 0, 0, ""},
        Input_row{"FrequencyMax", {Key_end, Key_up}, "500000", "", 15, 52, "  500000"},
        Input_row{"FrequencyHalf", {Key_end, Key_up}, "0.5", "  Syntax error,  range 1..500000 Hz", 0, 0, ""}),
    [](const testing::TestParamInfo<Input_row>& info) { return info.param.name; });

struct Timer2_generator_row {
    std::string name;
    std::vector<int> moves;  // from the first field to the generator's ON/OFF
    bool t2_on, t2ex_on;
    long double t2_frequency, t2ex_frequency;
};

class Set_int_timer2 : public Tool_editors_test,
                       public testing::WithParamInterface<Timer2_generator_row> {};

// With timer 2 the generator block moves up one row to make room for T2 and
// T2EX; ON and a typed frequency are saved into their generators only.
TEST_P(Set_int_timer2, ShowsAndSavesTheTimerTwoGenerators) {
    const Timer2_generator_row& p = GetParam();
    sim->s.Processor_mode = Processor_kind::I8052;
    Keys({'I', 'I'});
    for (int k : p.moves) terminal.Add_key(k);
    Keys({Key_return, Key_right, Key_return});
    Type("123456");
    Keys({Key_return});
    Run();
    EXPECT_EQ(Text(13, 20, 17), "Ext.generator to:");
    EXPECT_EQ(Text(14, 20, 44), "         T0:   OFF  frequency =     1000 Hz ");
    EXPECT_EQ(Text(15, 20, 44), "         T1:   OFF  frequency =    10000 Hz ");
    EXPECT_EQ(Text(16, 20, 44), std::string("         T2:   ") + (p.t2_on ? "ON " : "OFF") +
                                    "  frequency = " + (p.t2_on ? "  123456" : "   10000") + " Hz ");
    EXPECT_EQ(Text(17, 20, 44), std::string("       T2EX:   ") + (p.t2ex_on ? "ON " : "OFF") +
                                    "  frequency = " + (p.t2ex_on ? "  123456" : "    1000") + " Hz ");
    Keys({Key_escape});
    Run();
    const Sim_settings& s = sim->s;
    EXPECT_EQ(s.T2_generator.On, p.t2_on);
    EXPECT_EQ(s.T2_generator.Frequency, p.t2_frequency);
    EXPECT_EQ(s.T2_generator.Period, 1.0L / p.t2_frequency);
    EXPECT_EQ(s.T2ex_generator.On, p.t2ex_on);
    EXPECT_EQ(s.T2ex_generator.Frequency, p.t2ex_frequency);
    EXPECT_FALSE(s.T0_generator.On);
    EXPECT_FALSE(s.T1_generator.On);
    EXPECT_EQ(s.T1_generator.Frequency, 10000.0L);
    EXPECT_TRUE(unhandled.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Set_int_timer2,
    testing::Values(
        Timer2_generator_row{"T2", {Key_end, Key_up, Key_left}, true, false, 123456.0L, 1000.0L},
        Timer2_generator_row{"T2ex", {Key_end, Key_left}, false, true, 10000.0L, 123456.0L}),
    [](const testing::TestParamInfo<Timer2_generator_row>& info) { return info.param.name; });

TEST_F(Tool_editors_test, SetIntInCzech) {
    ui.Language = 0;
    Keys({'I', 'I'});
    Run();
    EXPECT_EQ(Text(5, 19, 15), "Preruseni pro  ");
    EXPECT_EQ(Text(6, 20, 44), "EX0:   od casu:  OFF   po int.    2000 usec ");
    EXPECT_EQ(Text(14, 20, 17), "Ext.generator na:");
}

// ---- RxD/TxD and the input list editor.

class Serial_test : public Tool_editors_test {
protected:
    void Fill_input(int count) {
        Serial_list& in = sim->s.Serial_in_list;
        in.count = static_cast<std::uint8_t>(count);
        in.index = 1;
        for (int i = 1; i <= count; ++i) in.ch[i] = static_cast<std::uint8_t>('A' + i - 1);
    }
    // From the first field to "Change  RxD", the last field.
    void Open_list_editor() { Keys({'I', 'R', Key_end, Key_return}); }
};

TEST_F(Serial_test, WindowShowsTheListsAndButtons) {
    Fill_input(2);
    sim->s.Serial_in_list.ninth[2] = 1;
    Keys({'I', 'R'});
    Run();
    EXPECT_EQ(Text(6, 7, 69), "       Output Characters, pin TxD  P3.1                       SBUF   ");
    EXPECT_EQ(Text(14, 7, 14), "   HEX |4142--");
    EXPECT_EQ(Text(15, 16, 4), "0 1 ");
    EXPECT_EQ(Text(16, 16, 4), "A B ");
    EXPECT_EQ(Text(14, 19, 2), "--");
    EXPECT_EQ(ui.screen.At(13, 15).ch, 25);  // the arrow over character 1
    EXPECT_EQ(Text(17, 15, 2), "01");
    EXPECT_EQ(Text(17, 63, 2), "02");
    EXPECT_EQ(Text(18, 11, 31), "Serial character transfer ready");
    EXPECT_EQ(Text(19, 7, 69), "       ExeTime:  OFF   period           4000 usec        Null  RxD   ");
    EXPECT_EQ(Attr(21, 70), 0x7F);  // the buttons are fields
}

TEST_F(Serial_test, InsertWithAFullListReportsIt) {
    Fill_input(25);
    Open_list_editor();
    Keys({Key_ins});
    Run();
    EXPECT_EQ(Top(), Window_id::Information_box);
    EXPECT_EQ(Text(17, 13, 22), " Input Buffer full    ");
    EXPECT_EQ(sim->s.Serial_in_list.count, 25);
}

TEST_F(Serial_test, EditorInsertsTypesAndKeepsOnEscape) {
    Fill_input(2);
    Open_list_editor();
    Keys({Key_right, Key_right, Key_ins});  // before character 2
    Type("7");                              // its high digit; the cursor moves on
    Keys({Key_down, Key_down});             // to its character row
    Type("z");
    Keys({Key_escape});
    Run();
    const Serial_list& in = sim->s.Serial_in_list;
    ASSERT_EQ(in.count, 3);
    EXPECT_EQ(in.ch[1], 'A');
    EXPECT_EQ(in.ch[2], 'z');
    EXPECT_EQ(in.ch[3], 'B');
    EXPECT_EQ(Top(), Window_id::Serial_line_dialog);
    EXPECT_EQ(Text(14, 15, 6), "417A42");
}

TEST_F(Serial_test, RenewDropsTheEditAndRestoresTheCounts) {
    Fill_input(2);
    Open_list_editor();
    Keys({Key_ins, Key_ins, Key_F9, Key_escape});
    Run();
    EXPECT_EQ(sim->s.Serial_in_list.count, 2);
    EXPECT_EQ(sim->s.Serial_in_list.ch[1], 'A');
}

TEST_F(Serial_test, DeletingTheLastCharacterEndsTheEditor) {
    Fill_input(1);
    Open_list_editor();
    Keys({Key_del});
    Run();
    EXPECT_EQ(sim->s.Serial_in_list.count, 0);
    EXPECT_EQ(Top(), Window_id::Serial_line_dialog);
}

TEST_F(Serial_test, EmptyListAsksForAnInitialCharacter) {
    Open_list_editor();
    Type("y");
    Run();
    EXPECT_EQ(sim->s.Serial_in_list.count, 1);
    EXPECT_EQ(Top(), Window_id::Serial_transfer_strip);
}

TEST_F(Serial_test, SetRxdMovesTheArrowAndIgnoresF9) {
    Fill_input(3);
    Keys({'I', 'R', Key_end, Key_up, Key_return});  // "Set  RxD"
    Keys({Key_left, Key_F9, Key_escape});
    Run();
    EXPECT_EQ(sim->s.Serial_in_list.index, 3);  // 1 wraps to the count
    EXPECT_EQ(sim->s.Serial_in_list.count, 3);
    EXPECT_EQ(ui.screen.At(13, 19).ch, 25);
    EXPECT_EQ(Top(), Window_id::Serial_line_dialog);
}

TEST_F(Serial_test, SetRxdF10GoesToTheMenuBar) {
    Fill_input(3);
    Keys({'I', 'R', Key_end, Key_up, Key_return, Key_right, Key_F10});
    Run();
    EXPECT_EQ(sim->s.Serial_in_list.index, 2);
    EXPECT_EQ(sim->s.Serial_in_list.count, 3);
    EXPECT_EQ(Top(), Window_id::Main_menu_bar);
}

TEST_F(Serial_test, SaveTakesTheStartFields) {
    Keys({'I', 'R', Key_return, Key_right, Key_return});
    Type("123");
    Keys({Key_return, Key_escape});
    Run();
    EXPECT_TRUE(sim->s.Serial_gen.Time_on);
    EXPECT_EQ(sim->s.Serial_gen.Period_us, 123u);
    EXPECT_EQ(Top(), Window_id::Interrupt_menu);
}

// ---- Baud rate.

class Baud_test : public Tool_editors_test {};

TEST_F(Baud_test, ComputesAt11059200WithTh1Fd) {
    Machine_state& m = sim->m;
    m.Serial_mode = 1;
    m.T1_mode = 2;
    m.TH1 = 0xFD;
    m.Fre = 11.0592L;
    m.Tcy = 12.0L / 11059200.0L;
    Keys({'I', 'B', 'C'});
    Run();
    EXPECT_EQ(Text(5, 8, 21), "Baud Rate Calculation");
    EXPECT_EQ(Text(11, 30, 10), "    11.059");
    EXPECT_EQ(Text(19, 53, 22), "  Value:    9600.00 Bd");
    EXPECT_EQ(Text(20, 34, 12), "12*(256-TH1)");
    EXPECT_EQ(Text(25, 72, 6), "C-Comp");
}

TEST_F(Baud_test, ModeZeroIsAMillionAt12MHz) {
    sim->m.T1_mode = 3;
    Keys({'I', 'B', 'C'});
    Run();
    EXPECT_EQ(Text(19, 25, 7), "Fosc/12");
    EXPECT_EQ(Text(19, 62, 13), "1000000.00 Bd");
}

TEST_F(Baud_test, FrequencyRangeNamesTheLimitsItChecks) {
    Keys({'I', 'B', Key_down, Key_down, Key_down, Key_return});
    Type("40.01");
    Keys({Key_return});
    Run();
    EXPECT_EQ(Top(), Window_id::Information_box);
    EXPECT_EQ(Text(17, 13, 39), " Range Error, available 1.2MHz to 40MHz");
}

TEST_F(Baud_test, FortyMegahertzIsAccepted) {
    Keys({'I', 'B', Key_down, Key_down, Key_down, Key_return});
    Type("40");
    Keys({Key_return, 'C'});
    Run();
    EXPECT_EQ(Text(11, 30, 10), "    40.000");
    EXPECT_EQ(Text(19, 62, 13), "3333333.33 Bd");
}

TEST_F(Baud_test, SaveAsksAndNKeepsTheChip) {
    Keys({'I', 'B', Key_end, Key_up, Key_return});  // TH1
    Type("1");
    Keys({Key_return, Key_escape, 'N'});
    Run();
    EXPECT_EQ(sim->m.TH1, 0);
    EXPECT_EQ(Top(), Window_id::Interrupt_menu);
}

TEST_F(Baud_test, SaveWithYWritesAndShowsThePeriod) {
    Keys({'I', 'B', Key_end, Key_up, Key_return});
    Type("FD");
    Keys({Key_return, Key_escape, 'Y'});
    Run();
    EXPECT_EQ(sim->m.TH1, 0xFD);
    EXPECT_EQ(Text(23, 3, 22), "Period Tcy=1.0000 usec");
}

TEST_F(Baud_test, TimerByteRefusesThreeDigits) {
    Keys({'I', 'B', Key_end, Key_return});  // TL1
    Type("123");
    Keys({Key_return});
    Run();
    EXPECT_EQ(Text(17, 13, 48), "  Syntax error, max two hex character range 0..F");
}

// ---- Processor mode and the maps.

TEST_F(Tool_editors_test, ProcessorModeThereAndBackRestoresTheCodeMap) {
    for (int page = 0; page < 64; ++page) sim->s.Code_map[page] = static_cast<std::uint8_t>(page & 1);
    const auto before = sim->s.Code_map;
    Keys({'O', 'M', Key_return});
    Run();
    EXPECT_EQ(Text(6, 42, 23), " Processor mode :  8051");
    EXPECT_EQ(Text(8, 42, 23), "  CODE  memory =  4 kB ");
    EXPECT_EQ(sim->s.Code_map[10], Map_absent);
    EXPECT_EQ(Attr(10, 55), 0x7F);  // P0 editable in 8051 mode
    Keys({Key_return, Key_escape});
    Run();
    EXPECT_EQ(sim->s.Code_map, before);
    EXPECT_EQ(sim->s.Processor_mode, Processor_kind::I8031);
    EXPECT_EQ(Top(), Window_id::Options_menu);
}

TEST_F(Tool_editors_test, ProcessorModeSaveResetsAndShowsTheTitle) {
    sim->m.PC = 0x0123;
    Keys({'O', 'M', Key_return, Key_escape});
    Run();
    EXPECT_EQ(sim->s.Processor_mode, Processor_kind::I8051);
    EXPECT_EQ(sim->m.PC, 0);
    EXPECT_EQ(Text(24, 57, 22), "T A V R O in mode 8051");
}

TEST_F(Tool_editors_test, XdataSizeAndBackRestoresTheMap) {
    sim->s.Xdata_map[7] = Map_undefined;
    const auto before = sim->s.Xdata_map;
    Keys({'O', 'M', Key_down, Key_return, Key_escape});
    Run();
    EXPECT_EQ(sim->s.Xdata_size, Xdata_kind::Size_256);
    EXPECT_EQ(sim->s.Xdata_map[7], Map_absent);
    Keys({'M', Key_down, Key_return, Key_escape});
    Run();
    EXPECT_EQ(sim->s.Xdata_size, Xdata_kind::Size_64k);
    EXPECT_EQ(sim->s.Xdata_map, before);
}

TEST_F(Tool_editors_test, CodeMapReplicateIn8051StopsAtPage3) {
    sim->s.Processor_mode = Processor_kind::I8051;
    for (int page = 4; page < 64; ++page) sim->s.Code_map[page] = Map_absent;
    Keys({'O', 'C', Key_down, Key_return, 'R', Key_escape});
    Run();
    EXPECT_EQ(sim->s.Code_map[0], Map_pc);
    EXPECT_EQ(sim->s.Code_map[1], Map_undefined);
    EXPECT_EQ(sim->s.Code_map[2], Map_undefined);
    EXPECT_EQ(sim->s.Code_map[3], Map_undefined);
    EXPECT_EQ(sim->s.Code_map[4], Map_absent);
    EXPECT_EQ(Top(), Window_id::Options_menu);
}

TEST_F(Tool_editors_test, CodeMapDrawsPagesAndLabels) {
    sim->s.Code_map[17] = Map_board;
    Keys({'O', 'C'});
    Run();
    EXPECT_EQ(Text(6, 5, 17), "0400-07FF: PC    ");
    EXPECT_EQ(Text(6, 23, 17), "4400-47FF: Q51   ");
    EXPECT_EQ(Text(25, 72, 6), "R-Repl");
    EXPECT_EQ(Attr(5, 16), 0x4F);  // the cursor on page 0
}

TEST_F(Tool_editors_test, XdataMapEnterSwitchesFourPages) {
    Keys({'O', 'X', Key_down, Key_return, Key_escape});
    Run();
    for (int page = 0; page < 12; ++page)
        EXPECT_EQ(sim->s.Xdata_map[page], page >= 4 && page < 8 ? Map_undefined : Map_pc) << page;
}

// ---- Memory windows.

TEST_F(Tool_editors_test, IdataWindowFrom78WrapsAndSavesInTheSameOrder) {
    for (int a = 0; a < 128; ++a) sim->m.Iram[a] = static_cast<std::uint8_t>(a);
    Keys({'M', '1', Key_up});  // from the first byte to the address row
    Type("78");
    Run();
    EXPECT_EQ(Text(12, 59, 2), "78");
    EXPECT_EQ(Text(13, 31, 4), "7879");
    EXPECT_EQ(Text(14, 31, 2), "08");
    Type("AB");  // the cursor went on to the first byte
    Run();
    EXPECT_EQ(Text(12, 45, 2), "79");  // the position of the byte under the cursor
    Keys({Key_escape});
    Run();
    EXPECT_EQ(sim->m.Iram[0x78], 0xAB);
    EXPECT_EQ(sim->m.Iram[0x08], 0x08);
    EXPECT_EQ(ui.layout.Mem_windows[0].Start_address[Space_idata], 0x78);
    EXPECT_EQ(Top(), Window_id::Memory_menu);
}

TEST_F(Tool_editors_test, IdataAddressRefusesAnEightFirst) {
    Keys({'M', '1', Key_up});
    Type("8");
    Run();
    EXPECT_EQ(Text(12, 59, 2), "00");
    EXPECT_EQ(terminal.Beeps(), 1);
}

TEST_F(Tool_editors_test, CodeWindowSkipsBoardPagesOnSave) {
    ui.layout.Mem_windows[0].Space = Space_code;
    ui.layout.Mem_windows[0].Current_address = 0x03F0;
    sim->s.Code_map[1] = Map_board;
    // The PC's copy of the board page differs from what the board shows, so
    // a write-back of the shown bytes would change it.
    for (int a = 0x400; a < 0x420; ++a) sim->m.Code_memory[a] = 0x5C;
    Keys({'M', '1'});
    Type("12");
    Keys({Key_escape});
    Run();
    EXPECT_EQ(sim->m.Code_memory[0x03F0], 0x12);
    EXPECT_NE(Text(14, 31, 2), "5C");  // the board's byte at 0400 on the screen
    for (int a = 0x400; a < 0x420; ++a) EXPECT_EQ(sim->m.Code_memory[a], 0x5C) << a;
}

TEST_F(Tool_editors_test, F8SwitchesTheSpace) {
    Keys({'M', '1', Key_F8});
    Run();
    EXPECT_EQ(ui.layout.Mem_windows[0].Space, Space_xdata);
    EXPECT_EQ(Text(12, 35, 5), "XDATA");
    EXPECT_EQ(Text(12, 59, 4), "0030");
}

// ---- Registers, status word, SFR panel.

TEST_F(Tool_editors_test, RegistersSave) {
    Keys({'M', 'R'});
    Type("12345A");
    Keys({Key_escape});
    Run();
    EXPECT_EQ(sim->m.PC, 0x1234);
    EXPECT_EQ(sim->m.ACC, 0x5A);
    EXPECT_EQ(sim->m.P, 0);
    EXPECT_EQ(Top(), Window_id::Memory_menu);
}

TEST_F(Tool_editors_test, StatusWordBitsSelectTheBank) {
    Keys({'M', 'W', Key_right, Key_right, Key_right});  // to RS1
    Type("11");
    Run();
    EXPECT_EQ(Text(9, 31, 2), "18");
    Keys({Key_escape});
    Run();
    EXPECT_EQ(sim->m.Bank_base, 0x18);
}

TEST_F(Tool_editors_test, StatusWordBitsTakeOnlyZeroAndOne) {
    Keys({'M', 'W'});
    Type("5");
    Run();
    EXPECT_EQ(terminal.Beeps(), 1);
    EXPECT_EQ(Text(9, 35, 1), "0");
}

TEST_F(Tool_editors_test, SfrPanelRefusesPowerDownAndIdle) {
    Keys({'M', 'C', Key_down, Key_down, Key_down, Key_down, Key_down});  // P1 .. PCON
    Type("01");
    Keys({Key_escape});
    Run();  // waits in the prompt
    EXPECT_EQ(Top(), Window_id::Error_window);
    EXPECT_EQ(Text(10, 6, 46), "Power Down and IDLE mode cannot be set by user");
    EXPECT_EQ(Text(25, 1, 30), " Press any key to continue ...");
    EXPECT_EQ(sim->m.IDL, 0);
}

TEST_F(Tool_editors_test, SfrPanelStaysOpenAfterTheRefusal) {
    sim->m.TH0 = 0x11;
    Keys({'M', 'C', Key_down, Key_down, Key_down, Key_down, Key_down});
    Type("02");
    Keys({Key_escape, Key_space});
    Run();
    EXPECT_EQ(Top(), Window_id::Sfr_dialog);
    EXPECT_EQ(Text(9, 69, 2), "02");
    EXPECT_EQ(sim->m.PD, 0);
    EXPECT_EQ(sim->m.TH0, 0x11);
}

TEST_F(Tool_editors_test, SfrPanelCursorSkipsPortsNotInThePc) {
    Keys({'M', 'C'});
    Run();
    // P0 is not present on the 8031: the cursor starts on P1.
    EXPECT_EQ(Top_window(ui).record.dialog.cursor_row, 4);
    Type("3C");
    Keys({Key_escape});
    Run();
    EXPECT_EQ(sim->m.Port_latch[1], 0x3C);
    EXPECT_EQ(sim->m.Port_latch[0], 0xFF);
    EXPECT_EQ(ui.layout.RSF_reg, Rsf_tl0);  // the cursor went on beside P1
}

// ---- Fill.

struct Fill_ui_row {
    std::string name;
    std::string typed;
    std::string message;
};

class Fill_errors : public Tool_editors_test, public testing::WithParamInterface<Fill_ui_row> {};

TEST_P(Fill_errors, ShowTheRange) {
    Keys({'M', 'F'});
    Type(GetParam().typed);
    Keys({Key_return});
    Run();
    EXPECT_EQ(Top(), Window_id::Error_window);
    EXPECT_EQ(Row(10).substr(5, GetParam().message.size()), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Fill_errors,
    testing::Values(
        Fill_ui_row{"IdataRange", "80 90 0 I",
                    " Syntax error, only HEX \"adr1 adr2 val\", adr1<=adr2, range 0..7F"},
        Fill_ui_row{"SecondBelowFirst", "20 10 0",
                    " Syntax error, only HEX \"adr1 adr2 val\", adr1<=adr2, range 0..FFFF"},
        Fill_ui_row{"FifthWord", "0 10 0 C X",
                    " Syntax error, only HEX \"adr1 adr2 val\", adr1<=adr2, range 0..FFFF"}),
    [](const testing::TestParamInfo<Fill_ui_row>& info) { return info.param.name; });

TEST_F(Tool_editors_test, FillOpensWithTheLastParametersAndFills) {
    Keys({'M', 'F'});
    Run();
    EXPECT_EQ(Text(7, 12, 8), "0 3FF 0 ");
    Type("10 20 55 I");
    Keys({Key_return});
    Run();
    EXPECT_EQ(sim->m.Iram[0x10], 0x55);
    EXPECT_EQ(sim->m.Iram[0x20], 0x55);
    EXPECT_EQ(sim->m.Iram[0x21], 0x00);
    EXPECT_EQ(Top(), Window_id::Memory_menu);
    Keys({'F'});
    Run();
    EXPECT_EQ(Text(7, 12, 10), "10 20 55 I");
}

}  // namespace
}  // namespace tavro
