// The Break menu's register dialogs and the Interrupt menu's SFR editors,
// driven by keys through the real window system and a loop that runs codes
// the way the main loop does.
#include "ui/register_editors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/sfr_access.h"
#include "debug/break_registers.h"
#include "debug/condition.h"
#include "platform/headless_terminal.h"
#include "ui/action_test_support.h"
#include "ui/actions.h"
#include "ui/keyboard.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

// Keeps the screen as it was each time the program waited for an input.
class Recording_terminal : public Headless_terminal {
public:
    std::vector<Text_screen> waits;
    Input_event Wait_event(const Text_screen& screen) override {
        waits.push_back(screen);
        return Headless_terminal::Wait_event(screen);
    }
};

std::string Text_of(const Text_screen& s, int row, int first, int last) {
    std::string t;
    for (int c = first; c <= last; ++c) t.push_back(static_cast<char>(s.At(row, c).ch));
    return t;
}

std::string Attrs_of(const Text_screen& s, int row, int first, int last) {
    std::string t;
    char buf[4];
    for (int c = first; c <= last; ++c) {
        std::snprintf(buf, sizeof buf, "%02X", s.At(row, c).attr);
        if (!t.empty()) t.push_back(' ');
        t += buf;
    }
    return t;
}

std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

class Register_editors : public ::testing::Test {
protected:
    std::unique_ptr<Simulator> sim_owner = Make_simulator();
    Simulator& sim = *sim_owner;
    Recording_terminal terminal;
    Ui ui{sim, terminal};
    int inputs = 0;

    void SetUp() override {
        Load_defaults(sim);
        Hardware_reset(sim);
        Init_conditions(sim);
        Load_layout_defaults(ui);
        Draw_main_screen(ui);
        Reset_window_stack(ui);
    }

    void Keys(std::initializer_list<int> keys) {
        for (int k : keys) {
            terminal.Add_key(k);
            ++inputs;
        }
    }
    void Type(std::string_view text) {
        for (char c : text) {
            terminal.Add_key(static_cast<unsigned char>(c));
            ++inputs;
        }
    }
    // The index of the screen kept when the program waits for the next input.
    int Mark() const { return inputs; }
    const Text_screen& Screen_at(int mark) const { return terminal.waits.at(static_cast<std::size_t>(mark)); }

    // Selects and runs codes until the inputs run out: pull-downs for the bar,
    // everything else offered to the register editors.
    void Run() {
        try {
            for (;;) {
                const Action code = Select_action(ui);
                if (Code(code) <= Code(Action::Options_menu))
                    Open_window(ui, Pull_down_for_code(code));
                else Register_editor_action(ui, code);
            }
        } catch (const Input_exhausted&) {
        }
    }

    std::string Text(int row, int first, int last) const { return Text_of(ui.screen, row, first, last); }
    std::string Attrs(int row, int first, int last) const { return Attrs_of(ui.screen, row, first, last); }
    Window_id Top_id() const { return Top_window(ui).source; }
    Break_reg& Br(int k) { return sim.dbg.Break_regs[static_cast<std::size_t>(k - 1)]; }
    Cond_reg& Cr(int k) { return sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)]; }
    std::string Status_line() const {
        return Text(Screen_layout::Break_row, Screen_layout::Status_first_column, 29);
    }
};

// ---------------------------------------------------------------- Break Reg

TEST_F(Register_editors, BreakDialogDrawsEveryRegisterAndLightsTheCursorField) {
    Set_break_register(sim, 2, true, Mark_xdata_write, 0x1234);
    Set_break_register(sim, 5, false, Mark_direct_read, 0x7F);
    Type("BB");
    Run();
    ASSERT_EQ(Top_id(), Window_id::Break_reg_dialog);
    EXPECT_NE(Text(4, 20, 49).find("Break Reg"), std::string::npos);
    EXPECT_EQ(Text(5, 21, 46), "  BR1:  OFF  PC     = 0000");
    EXPECT_EQ(Text(6, 21, 46), "  BR2:  ON   XWRITE = 1234");
    EXPECT_EQ(Text(7, 21, 46), "  BR3:  OFF  PC     = 0000");
    EXPECT_EQ(Text(9, 21, 46), "  BR5:  OFF  IREAD  = 007F");
    // Cursor on BR1's switch; the other fields are editable cells.
    EXPECT_EQ(Attrs(5, 28, 32), "70 4F 4F 4F 70");
    EXPECT_EQ(Attrs(5, 34, 39), "7F 7F 7F 7F 7F 7F");
    EXPECT_EQ(Attrs(5, 43, 46), "7F 7F 7F 7F");
    EXPECT_EQ(Text(25, 69, 74), "R-Rep ");
    EXPECT_EQ(Status_line().substr(0, 17), "Break: 2    Cond:");
}

TEST_F(Register_editors, IreadAddressIsCutToItsLowByteOnSave) {
    Type("BB");
    Keys({Key_return, Key_right});                 // BR1 ON, to the kind
    Keys({Key_return, Key_return, Key_return, Key_return});  // PC -> ... -> IREAD
    Keys({Key_right});
    Type("1234");
    const int before_save = Mark();
    Keys({Key_escape});
    Run();
    EXPECT_EQ(Text_of(Screen_at(before_save), 5, 21, 46), "  BR1:  ON   IREAD  = 1234");
    EXPECT_TRUE(Br(1).ON);
    EXPECT_EQ(Br(1).Mem, Mark_direct_read);
    EXPECT_EQ(Br(1).Address, 0x34);
    EXPECT_EQ(Top_id(), Window_id::Break_menu);
    EXPECT_EQ(Status_line().substr(0, 9), "Break: 1 ");
}

TEST_F(Register_editors, XreadAddressKeepsAllSixteenBits) {
    Type("BB");
    Keys({Key_right, Key_return, Key_return, Key_right});  // XREAD
    Type("BEEF");
    Keys({Key_escape});
    Run();
    EXPECT_FALSE(Br(1).ON);
    EXPECT_EQ(Br(1).Mem, Mark_xdata_read);
    EXPECT_EQ(Br(1).Address, 0xBEEF);
}

TEST_F(Register_editors, ReplicateCopiesTheFieldDownwardsOnly) {
    Set_break_register(sim, 1, false, Mark_pc, 0x1111);
    Set_break_register(sim, 2, true, Mark_xdata_write, 0xABCD);
    Type("BB");
    Keys({Key_down, Key_right, Key_right});  // BR2 address, first digit
    Type("R");
    Keys({Key_left});  // BR2 kind
    Type("R");
    Keys({Key_left});  // BR2 switch
    Type("R");
    Keys({Key_escape});
    Run();
    EXPECT_EQ(Br(1).Address, 0x1111);
    EXPECT_FALSE(Br(1).ON);
    EXPECT_EQ(Br(1).Mem, Mark_pc);
    for (int k = 2; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(Br(k).ON);
        EXPECT_EQ(Br(k).Mem, Mark_xdata_write);
        EXPECT_EQ(Br(k).Address, 0xABCD);
    }
}

TEST_F(Register_editors, ReplicateOnAnyAddressDigitCopiesAllFourDigits) {
    Set_break_register(sim, 4, false, Mark_pc, 0x9876);
    Type("BB");
    Keys({Key_up, Key_left, Key_right, Key_right, Key_right});  // BR4, last digit
    Type("R");
    Keys({Key_escape});
    Run();
    EXPECT_EQ(Br(5).Address, 0x9876);
    EXPECT_EQ(Br(3).Address, 0);
}

TEST_F(Register_editors, DigitsOutsideTheAddressAndEnterOnADigitBeep) {
    Type("BB");
    Type("7");                    // on the switch
    Keys({Key_right});
    Type("A");                    // on the kind
    Keys({Key_right, Key_return});  // Enter on a digit
    Type("X");                    // not in the typed set at all
    Keys({Key_escape});
    Run();
    EXPECT_EQ(terminal.Beeps(), 4);
    EXPECT_EQ(Br(1).Address, 0);
    EXPECT_EQ(Br(1).Mem, Mark_pc);
    EXPECT_FALSE(Br(1).ON);
}

TEST_F(Register_editors, UnnamedKindIsKeptUnlessCycled) {
    Set_break_register(sim, 1, true, Mark_code_read, 0x4321);
    Set_break_register(sim, 2, true, Mark_code_read, 0x4321);
    Type("BB");
    const int shown = Mark();
    Keys({Key_down, Key_right, Key_return, Key_escape});  // BR2's kind cycles to PC
    Run();
    EXPECT_EQ(Text_of(Screen_at(shown), 5, 21, 46), "  BR1:  ON          = 4321");
    EXPECT_EQ(Br(1).Mem, Mark_code_read);
    EXPECT_EQ(Br(1).Address, 0x4321);
    EXPECT_EQ(Br(2).Mem, Mark_pc);
}

TEST_F(Register_editors, RenewDropsUnsavedEditsAndF10SavesNothing) {
    Type("BB");
    Keys({Key_return});
    const int edited = Mark();
    Keys({Key_F9});
    const int renewed = Mark();
    Keys({Key_return, Key_F10});
    Run();
    EXPECT_EQ(Text_of(Screen_at(edited), 5, 29, 31), "ON ");
    EXPECT_EQ(Text_of(Screen_at(renewed), 5, 29, 31), "OFF");
    EXPECT_FALSE(Br(1).ON);
    EXPECT_EQ(Top_id(), Window_id::Main_menu_bar);
}

struct Break_move_case {
    const char* name;
    int row, column;
    int key;
    int want_row, want_column;
};

class Break_moves : public Register_editors,
                    public ::testing::WithParamInterface<Break_move_case> {};

TEST_P(Break_moves, CursorGoesWhereTheRowsSay) {
    const Break_move_case& c = GetParam();
    Dialog_fields& start = ui.windows.Description(Window_id::Break_reg_dialog).dialog;
    start.cursor_row = c.row;
    start.cursor_column = c.column;
    Type("BB");
    Keys({c.key});
    Run();
    const Dialog_fields& d = Top_window(ui).record.dialog;
    EXPECT_EQ(d.cursor_row, c.want_row);
    EXPECT_EQ(d.cursor_column, c.want_column);
    // Exactly the new field is lit: one digit, or the whole switch or kind.
    const int width = c.want_column == 29 ? 3 : c.want_column == 34 ? 6 : 1;
    int lit = 0;
    for (int r = 5; r <= 9; ++r)
        for (int col = 21; col <= 48; ++col)
            if (ui.screen.At(r, col).attr == 0x4F) ++lit;
    EXPECT_EQ(lit, width);
    EXPECT_EQ(ui.screen.At(c.want_row, c.want_column).attr, 0x4F);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Break_moves,
    ::testing::Values(Break_move_case{"RightSwitchToKind", 5, 29, Key_right, 5, 34},
                      Break_move_case{"RightKindToAddress", 6, 34, Key_right, 6, 43},
                      Break_move_case{"RightDigitToDigit", 6, 44, Key_right, 6, 45},
                      Break_move_case{"RightLastDigitToNextRow", 7, 46, Key_right, 8, 29},
                      Break_move_case{"RightLastRowWraps", 9, 46, Key_right, 5, 29},
                      Break_move_case{"LeftDigitToDigit", 5, 46, Key_left, 5, 45},
                      Break_move_case{"LeftFirstDigitToKind", 5, 43, Key_left, 5, 34},
                      Break_move_case{"LeftKindToSwitch", 5, 34, Key_left, 5, 29},
                      Break_move_case{"LeftSwitchToPreviousAddress", 7, 29, Key_left, 6, 43},
                      Break_move_case{"LeftFirstRowWraps", 5, 29, Key_left, 9, 43},
                      Break_move_case{"DownKeepsColumn", 5, 44, Key_down, 6, 44},
                      Break_move_case{"DownWraps", 9, 34, Key_down, 5, 34},
                      Break_move_case{"UpWraps", 5, 45, Key_up, 9, 45},
                      Break_move_case{"Home", 8, 45, Key_home, 5, 29},
                      Break_move_case{"End", 6, 34, Key_end, 9, 29}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Register_editors, TypedDigitsAdvanceIntoTheNextRow) {
    Type("BB");
    Keys({Key_right, Key_right});
    Type("12345");  // the fifth digit lands on BR2's switch and beeps
    Keys({Key_escape});
    Run();
    EXPECT_EQ(Br(1).Address, 0x1234);
    EXPECT_EQ(terminal.Beeps(), 1);
}

TEST_F(Register_editors, FastModeTellsBreakRegistersAreNotUsed) {
    sim.s.Run_mode = 0;
    sim.s.Fast_flag = 1;
    Type("BB");
    const int informed = Mark();
    Keys({Key_space});
    Run();
    const Text_screen& s = Screen_at(informed);
    EXPECT_EQ(Text_of(s, 17, 13, 56), "  Mode GO-Fast does not use Break Registers ");
    EXPECT_EQ(Text_of(s, 25, 1, 18), " Press any key ...");
    // Still editable afterwards, with the label back on the hint line.
    EXPECT_EQ(Top_id(), Window_id::Break_reg_dialog);
    EXPECT_EQ(Text(25, 69, 74), "R-Rep ");
    EXPECT_EQ(Text(17, 13, 30), Text_of(terminal.waits.front(), 17, 13, 30));
    EXPECT_EQ(Status_line().substr(0, 22), "BR and CR are not used");
}

// ------------------------------------------------------- Condition Registers

TEST_F(Register_editors, ConditionDialogShowsTextsAndPreview) {
    sim.m.ACC = 0x80;
    sim.m.B = 0x80;
    Cr(2).Cond_ON = true;
    Type("BC");
    Run();
    ASSERT_EQ(Top_id(), Window_id::Condition_reg_dialog);
    EXPECT_EQ(Text(6, 15, 70),
              "  CR1:  OFF   A + B = 0                     0000 0000 T ");
    EXPECT_EQ(Text(7, 15, 70),
              "  CR2:  ON    R0 > 5                        0000 0005 F ");
    EXPECT_EQ(Text(8, 29, 70), "SP & 07 = 0                   0007 0000 F ");
    EXPECT_EQ(Attrs(6, 22, 26), "70 4F 4F 4F 70");
    EXPECT_EQ(Attrs(7, 28, 30), "70 7F 7F");
    EXPECT_EQ(Attrs(7, 58, 59), "7F 70");
}

struct Preview_case {
    const char* name;
    std::uint8_t a, b;
    const char* preview;
};

class Cond_preview : public Register_editors,
                     public ::testing::WithParamInterface<Preview_case> {};

TEST_P(Cond_preview, APlusBIsTrueExactlyOnMultiplesOf256) {
    sim.m.ACC = GetParam().a;
    sim.m.B = GetParam().b;
    Type("BC");
    Run();
    EXPECT_EQ(Text(6, 59, 70), GetParam().preview);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Cond_preview,
    ::testing::Values(Preview_case{"BothZero", 0, 0, "0000 0000 T "},
                      Preview_case{"SumWraps", 0xFF, 0x01, "0000 0000 T "},
                      Preview_case{"SumNotZero", 0x12, 0x34, "0046 0000 F "},
                      Preview_case{"SumFF", 0xFE, 0x01, "00FF 0000 F "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Register_editors, AcceptedConditionReplacesTheRowAndIsSavedOnEsc) {
    sim.m.Iram[0] = 9;  // R0 of bank 0
    Type("BC");
    Keys({Key_right, Key_return});  // CR1 text -> "Condition"
    const int offered = Mark();
    Type("R0 > 5");
    Keys({Key_return});
    const int accepted = Mark();
    Keys({Key_left, Key_return, Key_escape});  // switch CR1 on, save
    Run();
    EXPECT_EQ(Text_of(Screen_at(offered), 16, 30, 38), "A + B = 0");
    EXPECT_EQ(Text_of(Screen_at(accepted), 6, 29, 70),
              "R0 > 5                        0009 0005 T ");
    EXPECT_EQ(Cr(1).Cond_txt, "R0 > 5");
    EXPECT_TRUE(Cr(1).Cond_ON);
    EXPECT_TRUE(sim.dbg.Any_cond_on);
    EXPECT_TRUE(Condition_holds(sim.m, Cr(1).compiled));
    EXPECT_EQ(Top_id(), Window_id::Break_menu);
    EXPECT_EQ(Status_line().substr(0, 15), "Break:      Con");
    EXPECT_EQ(Status_line().substr(12, 7), "Cond: 1");
}

TEST_F(Register_editors, ConditionErrorShowsTextAndHighlightAndEscKeepsTheOldOne) {
    Type("BC");
    Keys({Key_right, Key_return});
    Type("A + 0 = B");
    Keys({Key_return});
    const int prompted = Mark();
    Keys({Key_escape});
    const int after = Mark();
    Keys({Key_escape});  // save the dialog
    Run();
    const Text_screen& s = Screen_at(prompted);
    EXPECT_EQ(Text_of(s, 16, 30, 38), "A + 0 = B");
    EXPECT_EQ(Text_of(s, 25, 1, 80),
              " Null in the Left Expression.  Press ESC to end, return to continue ..          ");
    EXPECT_EQ(Attrs_of(s, 25, 38, 40), "74 74 74");  // the ESC label
    // From the reported position (after the 0, less 2: the 0 itself) to the end.
    const int position = Compile_condition("A + 0 = B").position;
    EXPECT_EQ(position, 5);
    EXPECT_EQ(s.At(16, 30 + position - 2).attr, 0x70);
    for (int c = 30 + position - 1; c <= 53; ++c) EXPECT_EQ(s.At(16, c).attr, 0x20) << c;
    EXPECT_EQ(terminal.Beeps(), 2);
    EXPECT_EQ(Text_of(Screen_at(after), 6, 29, 38), "A + B = 0 ");
    EXPECT_EQ(Cr(1).Cond_txt, "A + B = 0");
    EXPECT_EQ(Compile_condition("A + B = 0").error, 0);
}

TEST_F(Register_editors, ConditionErrorWithoutPositionHighlightsTheWholeInput) {
    Type("BC");
    Keys({Key_right, Key_return});
    Type("CY = 2");
    Keys({Key_return});
    const int prompted = Mark();
    Keys({Key_return});  // back into the input to correct it
    const int correcting = Mark();
    Keys({Key_end, Key_backspace});
    Type("1");
    Keys({Key_return, Key_escape});
    Run();
    const Text_screen& s = Screen_at(prompted);
    EXPECT_EQ(Attrs_of(s, 16, 30, 31), "20 20");
    EXPECT_EQ(Text_of(s, 25, 1, 31), " Unlogical Expression.         ");
    const Text_screen& c = Screen_at(correcting);
    EXPECT_EQ(Attrs_of(c, 16, 30, 31), "70 70");
    EXPECT_EQ(Text_of(c, 16, 30, 35), "CY = 2");
    EXPECT_EQ(Cr(1).Cond_txt, "CY = 1");
}

TEST_F(Register_editors, ConditionCursorMovesBetweenSwitchAndText) {
    Type("BC");
    const int start = Mark();
    Keys({Key_right});
    const int text = Mark();
    Keys({Key_right});
    const int next_switch = Mark();
    Keys({Key_left});
    const int previous_text = Mark();
    Keys({Key_left});
    const int back_to_switch = Mark();
    Keys({Key_up, Key_up});
    const int wrapped = Mark();
    Keys({Key_end});
    Run();
    EXPECT_EQ(Attrs_of(Screen_at(start), 6, 23, 25), "4F 4F 4F");
    EXPECT_EQ(Attrs_of(Screen_at(text), 6, 29, 29), "4F");
    EXPECT_EQ(Attrs_of(Screen_at(text), 6, 58, 58), "4F");
    EXPECT_EQ(Attrs_of(Screen_at(text), 6, 23, 23), "7F");
    EXPECT_EQ(Attrs_of(Screen_at(next_switch), 7, 23, 23), "4F");
    EXPECT_EQ(Attrs_of(Screen_at(previous_text), 6, 29, 29), "4F");
    EXPECT_EQ(Attrs_of(Screen_at(back_to_switch), 6, 23, 23), "4F");
    EXPECT_EQ(Attrs_of(Screen_at(wrapped), 9, 23, 23), "4F");
    EXPECT_EQ(Top_window(ui).record.dialog.cursor_row, 10);
    EXPECT_EQ(Top_window(ui).record.dialog.cursor_column, 23);
}

TEST_F(Register_editors, LongConditionIsCutToTheRowOnSave) {
    Cr(3).Cond_txt = "A + B + R0 + R1 + R2 + R3 + R4 = 0FF";
    Init_conditions(sim);
    Type("BC");
    Keys({Key_escape});
    Run();
    EXPECT_EQ(Cr(3).Cond_txt, "A + B + R0 + R1 + R2 + R3 + R4");
}

TEST_F(Register_editors, AcceptedShortTextBlanksTheTailOfALongerOne) {
    Cr(1).Cond_txt = "A + B + R0 + R1 + R2 + R3 + R4 = 0FF";
    Init_conditions(sim);
    Type("BC");
    Keys({Key_right, Key_return});
    // The offered text fills the input line: clear it before typing.
    for (int i = 0; i < 23; ++i) Keys({Key_del});
    Type("A = 0");
    Keys({Key_return});
    const int accepted = Mark();
    Keys({Key_escape});
    Run();
    EXPECT_EQ(Text_of(Screen_at(accepted), 6, 29, 70),
              "A = 0                         0000 0000 T ");
    EXPECT_EQ(Cr(1).Cond_txt, "A = 0");
}

TEST_F(Register_editors, FastModeTellsConditionRegistersAreNotUsed) {
    sim.s.Run_mode = 0;
    sim.s.Fast_flag = 1;
    Type("BC");
    const int informed = Mark();
    Keys({Key_space});
    Run();
    EXPECT_EQ(Text_of(Screen_at(informed), 17, 13, 60),
              "  Mode GO-Fast does not use Condition Registers ");
    EXPECT_EQ(Top_id(), Window_id::Condition_reg_dialog);
}

// --------------------------------------------------------------- SFR editors

struct Header_case {
    const char* name;
    char letter;
    Window_id window;
    const char* english;
    const char* czech;
};

class Sfr_headers : public Register_editors,
                    public ::testing::WithParamInterface<Header_case> {};

TEST_P(Sfr_headers, AfterResetTheHeaderShowsTheRegisterInBothLanguages) {
    const Header_case& c = GetParam();
    Type(std::string("I") + c.letter);
    Run();
    ASSERT_EQ(Top_id(), c.window);
    const std::string english = c.english;
    EXPECT_EQ(Text(5, 8, 7 + static_cast<int>(english.size())), english);
    ui.Language = 0;
    Reload_bilingual_headings(ui);
    const std::string czech = c.czech;
    EXPECT_EQ(Text(5, 8, 7 + static_cast<int>(czech.size())), czech);
}

INSTANTIATE_TEST_SUITE_P(
    Editors, Sfr_headers,
    ::testing::Values(
        Header_case{"IE", 'E', Window_id::Ie_dialog,
                    "Interrupt Enable Register IE,  address A8H, value 60",
                    "Registr povoleni preruseni IE, adresa A8H, hodnota 60"},
        Header_case{"IP", 'P', Window_id::Ip_dialog,
                    "Interrupt Priority Register IP, address B8H, value E0",
                    "Registr priority preruseni IP, adresa B8H, hodnota E0"},
        Header_case{"TCON", 'T', Window_id::Tcon_dialog,
                    "Timer/Counter Control Register TCON, address 88H, value 00",
                    "Registr rizeni casovacu/citacu TCON, adresa 88H, hodnota 00"},
        Header_case{"TMOD", 'M', Window_id::Tmod_dialog,
                    "Timer/Counter Mode Control Register TMOD, address 89H, value 00",
                    "Registr rizeni modu casovacu/citacu TMOD, adresa 89H, hodnota 00"},
        Header_case{"PCON", 'N', Window_id::Pcon_dialog,
                    "Power Control Register PCON, adress 87H, value 70",
                    "Ridici registr napajeni PCON, adresa 87H, hodnota 70"},
        Header_case{"SCON", 'S', Window_id::Scon_dialog,
                    "Serial Port Control Register SCON, address 98H, value 00",
                    "Ridici registr serioveho portu SCON, adresa 98H, hodnota 00"}),
    [](const auto& info) { return std::string(info.param.name); });

// Label, bit address and symbol of the eight rows (bit 7 first), columns 8..22.
struct Bit_columns_case {
    const char* name;
    Processor_kind mode;
    const char* keys;
    std::array<const char*, 8> rows;
};

class Sfr_bit_columns : public Register_editors,
                        public ::testing::WithParamInterface<Bit_columns_case> {};

TEST_P(Sfr_bit_columns, NameEachBitAsItsRegisterDoes) {
    const Bit_columns_case& c = GetParam();
    sim.s.Processor_mode = c.mode;
    Hardware_reset(sim);
    Draw_main_screen(ui);
    Type(c.keys);
    Run();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Text(9 + i, 8, 22), c.rows[static_cast<std::size_t>(i)]) << "row " << 9 + i;
}

INSTANTIATE_TEST_SUITE_P(
    Editors, Sfr_bit_columns,
    ::testing::Values(
        Bit_columns_case{"TCON", Processor_kind::I8031, "IT",
                         {"TCON.7 8F  TF1 ", "TCON.6 8E  TR1 ", "TCON.5 8D  TF0 ", "TCON.4 8C  TR0 ",
                          "TCON.3 8B  IE1 ", "TCON.2 8A  IT1 ", "TCON.1 89  IE0 ", "TCON.0 88  IT0 "}},
        Bit_columns_case{"TMOD", Processor_kind::I8031, "IM",
                         {" 7      -  GATE", " 6      -  C/T ", " 5      -  M1  ", " 4      -  M0  ",
                          " 3      -  GATE", " 2      -  C/T ", " 1      -  M1  ", " 0      -  M0  "}},
        Bit_columns_case{"PCON", Processor_kind::I8031, "IN",
                         {" 7      -  SMOD", " 6      -      ", " 5      -      ", " 4      -      ",
                          " 3      -  GF1 ", " 2      -  GF0 ", " 1      -  PD  ", " 0      -  IDL "}},
        Bit_columns_case{"SCON", Processor_kind::I8031, "IS",
                         {"SCON.7 9F  SM0 ", "SCON.6 9E  SM1 ", "SCON.5 9D  SM2 ", "SCON.4 9C  REN ",
                          "SCON.3 9B  TB8 ", "SCON.2 9A  RB8 ", "SCON.1 99  TI  ", "SCON.0 98  RI  "}},
        Bit_columns_case{"IP", Processor_kind::I8031, "IP",
                         {"IP.7   BF  --  ", "IP.6   BE  --  ", "IP.5   BD  --  ", "IP.4   BC  PS  ",
                          "IP.3   BB  PT1 ", "IP.2   BA  PX1 ", "IP.1   B9  PT0 ", "IP.0   B8  PX0 "}},
        Bit_columns_case{"T2CON", Processor_kind::I8052, "I2",
                         {" 7     CF  TF2 ", " 6     CE  EXF2", " 5     CD  RCLK", " 4     CC  TCLK",
                          " 3     CB  EXEN", " 2     CA  TR2 ", " 1     C9  C/T2", " 0     C8  CPRL"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Register_editors, IeEditorDrawsHeadingsRowsAndFixedBits) {
    sim.m.EA = 1;
    sim.m.ET0 = 1;
    Type("IE");
    Run();
    EXPECT_EQ(Text(7, 8, 66).substr(0, 24), "pos   bit symb val Meani");
    EXPECT_EQ(Text(7, 61, 65), "state");
    EXPECT_EQ(Text(8, 7, 75), std::string(69, '-'));
    EXPECT_EQ(Text(9, 8, 75),
              "IE.7   AF  EA   1  All interrupts                      Enable       ");
    EXPECT_EQ(Text(10, 8, 40), "IE.6   AE  --   1  reserved      ");
    EXPECT_EQ(Text(15, 8, 75),
              "IE.1   A9  ET0  1  Tim/Cnt 0 Overflow interrupt  0BH   Enable       ");
    EXPECT_EQ(Text(16, 8, 75),
              "IE.0   A8  EX0  0  External 0 interrupt          03H   Disable      ");
    EXPECT_EQ(Text(5, 58, 59), "E2");
    // The cursor starts on row 9; fixed bits are not fields.
    EXPECT_EQ(Attrs(9, 24, 24), "4F");
    EXPECT_EQ(Attrs(10, 24, 24), "70");
    EXPECT_EQ(Attrs(11, 24, 24), "70");
    EXPECT_EQ(Attrs(12, 24, 24), "7F");
}

TEST_F(Register_editors, FlippingSkipsFixedBitsAndSavesIntoTheMachine) {
    Type("IE");
    Keys({Key_down});    // from EA straight to ES: IE.6 and IE.5 are not fields
    const int on_es = Mark();
    Keys({Key_return});  // ES := 1
    const int flipped = Mark();
    Keys({Key_escape});
    Run();
    EXPECT_EQ(Top_window(ui).record.kind, Kind_pull_down);
    EXPECT_EQ(Attrs_of(Screen_at(on_es), 12, 24, 24), "4F");
    EXPECT_EQ(Text_of(Screen_at(flipped), 12, 24, 24), "1");
    EXPECT_EQ(Text_of(Screen_at(flipped), 5, 58, 59), "70");
    EXPECT_EQ(sim.m.ES, 1);
    EXPECT_EQ(sim.m.EA, 0);
    EXPECT_EQ(Top_id(), Window_id::Interrupt_menu);
    EXPECT_EQ(Window_depth(ui), 2);
}

// With timer 2, bit 5 of IE and IP is a field: ET2 and PT2.
struct Timer2_bit_case {
    const char* name;
    const char* keys;
    int downs;           // from the first field to bit 5
    int first_row;       // where the cursor starts
    const char* row_11;  // bit 5
    std::uint8_t Machine_state::*field;
    const char* header_after;  // once bit 5 is flipped
};

class Sfr_timer2_bits : public Register_editors,
                        public ::testing::WithParamInterface<Timer2_bit_case> {};

TEST_P(Sfr_timer2_bits, BitFiveIsAField) {
    const Timer2_bit_case& c = GetParam();
    sim.s.Processor_mode = Processor_kind::I8052;
    Hardware_reset(sim);
    Type(c.keys);
    const int opened = Mark();
    for (int i = 0; i < c.downs; ++i) Keys({Key_down});
    Keys({Key_return});
    const int flipped = Mark();
    Keys({Key_escape});
    Run();
    EXPECT_EQ(Attrs_of(Screen_at(opened), c.first_row, 24, 24), "4F");
    EXPECT_EQ(Text_of(Screen_at(opened), 11, 8, 75), c.row_11);
    EXPECT_EQ(Attrs_of(Screen_at(opened), 11, 24, 24), c.first_row == 11 ? "4F" : "7F");
    const std::string header = c.header_after;
    EXPECT_EQ(Text_of(Screen_at(flipped), 5, 8, 7 + static_cast<int>(header.size())), header);
    EXPECT_EQ(sim.m.*c.field, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Editors, Sfr_timer2_bits,
    ::testing::Values(
        Timer2_bit_case{"IE", "IE", 1, 9,
                        "IE.5   AD  ET2  0  Tim/Cnt 2 interrupt           2BH   Disable      ",
                        &Machine_state::ET2, "Interrupt Enable Register IE,  address A8H, value 60"},
        Timer2_bit_case{"IP", "IP", 0, 11,
                        "IP.5   BD  PT2  0  Timer 2 interrupt priority level   Low  priority ",
                        &Machine_state::PT2, "Interrupt Priority Register IP, address B8H, value E0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Register_editors, ChangeOnAFixedRowDoesNothing) {
    Type("IE");
    Run();
    Top_window(ui).record.dialog.cursor_row = 10;  // IE.6, unreachable by keys
    const Text_screen before = ui.screen;
    Sfr_change(ui, Sfr_editor_kind::Ie);
    EXPECT_EQ(ui.screen.cells, before.cells);
    EXPECT_EQ(ui.Sfr_edit_copy, (std::array<std::uint8_t, 8>{}));
}

TEST_F(Register_editors, IpEditorStartsOnItsFirstFieldAndSkipsReservedBitsWhenWrapping) {
    Type("IP");
    const int opened = Mark();
    Keys({Key_up});
    Run();
    EXPECT_EQ(Attrs_of(Screen_at(opened), 12, 24, 24), "4F");
    EXPECT_EQ(Text_of(Screen_at(opened), 9, 8, 40), "IP.7   BF  --   1  Reserved      ");
    EXPECT_EQ(Top_window(ui).record.dialog.cursor_row, 16);
}

TEST_F(Register_editors, TmodRowElevenTurnsModeOneIntoModeThree) {
    sim.m.T1_mode = 1;
    Type("IM");
    const int opened = Mark();
    Keys({Key_down, Key_down, Key_return});
    const int flipped = Mark();
    Keys({Key_escape});
    Run();
    EXPECT_EQ(Text_of(Screen_at(opened), 11, 8, 55),
              " 5      -  M1   0  TC1 Mode 1 : TH1&TL1 16 bit  ");
    const Text_screen& s = Screen_at(flipped);
    EXPECT_EQ(Text_of(s, 11, 8, 55), " 5      -  M1   1  TC1 Mode 3 : holds its count ");
    EXPECT_EQ(Text_of(s, 12, 19, 26), "M0   1  ");
    EXPECT_EQ(Text_of(s, 12, 27, 75), std::string(49, ' '));
    EXPECT_EQ(Text_of(s, 5, 69, 70), "30");
    EXPECT_EQ(sim.m.T1_mode, 3);
}

TEST_F(Register_editors, TmodModeTextsInCzech) {
    ui.Language = 0;
    sim.m.T0_mode = 3;
    Type("IM");
    Run();
    EXPECT_EQ(Text(15, 27, 59), "cas/cit 0 v modu 3: 2 citace 8bit");
    EXPECT_EQ(Text(16, 27, 54), "TL0 rizen TR0, TH0 rizen TR1");
    EXPECT_EQ(Text(7, 8, 27), "poz   bit symb hod v");
    EXPECT_EQ(Text(7, 61, 64), "stav");
}

TEST_F(Register_editors, PconSaveWithIdleIsRefusedAndChangesNothing) {
    sim.m.GF0 = 1;
    Type("IN");
    Keys({Key_down, Key_return});   // GF1 := 1
    Keys({Key_end, Key_return});    // IDL := 1
    Keys({Key_escape});
    const int refused = Mark();
    Keys({Key_space});
    const int after = Mark();
    Keys({Key_F10});
    Run();
    const Text_screen& s = Screen_at(refused);
    EXPECT_EQ(Text_of(s, 17, 13, 60), " Power Down and IDLE mode cannot be set by user.");
    EXPECT_EQ(Text_of(s, 25, 1, 18), " Press any key ...");
    // The window is gone, the editor shows its copy as before.
    EXPECT_EQ(Text_of(Screen_at(after), 16, 8, 26), " 0      -  IDL  1  ");
    EXPECT_EQ(Text_of(Screen_at(after), 18, 13, 20), Text_of(Screen_at(refused - 1), 18, 13, 20));
    EXPECT_EQ(Text_of(Screen_at(after), 5, 55, 56), "7D");
    EXPECT_EQ(sim.m.GF1, 0);
    EXPECT_EQ(sim.m.GF0, 1);
    EXPECT_EQ(sim.m.IDL, 0);
    EXPECT_EQ(Top_id(), Window_id::Main_menu_bar);
}

TEST_F(Register_editors, PconRefusalInCzechAndSaveWithoutPowerModes) {
    ui.Language = 0;
    Type("IN");
    Keys({Key_up, Key_return, Key_escape});  // PD := 1, refused
    const int refused = Mark();
    Keys({Key_space, Key_return, Key_home, Key_return, Key_escape});  // PD back, SMOD := 1
    Run();
    EXPECT_EQ(Text_of(Screen_at(refused), 17, 13, 70),
              " Mody Power Down a IDLE nemohou byt nastaveny uzivatelem. ");
    EXPECT_EQ(Text_of(Screen_at(refused), 25, 1, 12), " Stiskni ...");
    EXPECT_EQ(sim.m.PD, 0);
    EXPECT_EQ(sim.m.SMOD, 1);
    EXPECT_EQ(Top_id(), Window_id::Interrupt_menu);
}

TEST_F(Register_editors, SconShowsTransmitAndReceiveFlagsTheRightWayRound) {
    sim.m.TI = 1;
    sim.m.RI = 1;
    sim.m.Serial_mode = 1;
    Type("IS");
    Run();
    // Explanations in columns 27..60, meanings in 61..75.
    EXPECT_EQ(Text(15, 8, 26), "SCON.1 99  TI   1  ");
    EXPECT_EQ(Text(15, 27, 75), Padded("Transmit interrupt flag", 34) + Padded(" transmitted", 15));
    EXPECT_EQ(Text(16, 8, 26), "SCON.0 98  RI   1  ");
    EXPECT_EQ(Text(16, 27, 75), Padded("Receive interrupt flag", 34) + Padded(" received", 15));
    EXPECT_EQ(Text(9, 27, 75), Padded("Serial Port mode 1", 34) + Padded(" 8-bit UART", 15));
    EXPECT_EQ(Text(10, 27, 75), Padded("                     Baud Rate : ", 34) + Padded("variable", 15));
    ui.Language = 0;
    Reload_bilingual_headings(ui);
    EXPECT_EQ(Text(15, 27, 75), Padded("Priznak preruseni pri vysilani", 34) + Padded(" znak vyslan", 15));
    EXPECT_EQ(Text(16, 27, 75), Padded("Priznak preruseni pri prijmu", 34) + Padded(" prijat znak", 15));
    EXPECT_EQ(Text(10, 27, 75), Padded("                      rychlost : ", 34) + Padded("promena", 15));
    EXPECT_EQ(Text(7, 61, 64), "stav");
}

TEST_F(Register_editors, SconModeRowsFlipTheirOwnBit) {
    Type("IS");
    Keys({Key_return, Key_down, Key_return});  // SM0 then SM1: mode 3
    const int flipped = Mark();
    Keys({Key_escape});
    Run();
    EXPECT_EQ(Text_of(Screen_at(flipped), 9, 27, 45), "Serial Port mode 3 ");
    EXPECT_EQ(sim.m.Serial_mode, 3);
}

TEST_F(Register_editors, TconSaveLeavesTimersAlone) {
    sim.m.TL0 = 0x12;
    Type("IT");
    Keys({Key_down, Key_down, Key_down, Key_return, Key_escape});  // TR0 := 1
    Run();
    EXPECT_EQ(sim.m.TR0, 1);
    EXPECT_EQ(sim.m.TL0, 0x12);
    EXPECT_EQ(sim.m.TF0, 0);
}

TEST_F(Register_editors, RenewTakesAFreshCopyAndF10DropsTheEdits) {
    Type("IT");
    Keys({Key_return});
    const int edited = Mark();
    Keys({Key_F9});
    const int renewed = Mark();
    Keys({Key_return, Key_F10});
    Run();
    EXPECT_EQ(Text_of(Screen_at(edited), 9, 24, 24), "1");
    EXPECT_EQ(Text_of(Screen_at(renewed), 9, 24, 24), "0");
    EXPECT_EQ(sim.m.TF1, 0);
    EXPECT_EQ(Top_id(), Window_id::Main_menu_bar);
}

TEST_F(Register_editors, EditorReopensOnItsStartRow) {
    Type("IE");
    Keys({Key_end, Key_F10});
    Type("IE");
    Run();
    EXPECT_EQ(Top_window(ui).record.dialog.cursor_row, 9);
}

TEST_F(Register_editors, OutOfRangeFieldShowsTheInternalErrorAndStays) {
    sim.m.T0_mode = 5;
    Type("IM");
    Keys({Key_end, Key_return});
    const int alert = Mark();
    Keys({Key_space});
    Run();
    EXPECT_EQ(Text_of(Screen_at(alert), 25, 1, 43), "IEC8: CTS/Zmen_01 - chybna vstupni hodnota ");
    EXPECT_EQ(ui.Sfr_edit_copy[5], 5);
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

class T2con_editor : public Register_editors {
protected:
    void Use_mode(Processor_kind mode) {
        sim.s.Processor_mode = mode;
        Hardware_reset(sim);
        Draw_main_screen(ui);  // the title and the Interrupt menu follow the mode
    }
};

TEST_F(T2con_editor, OpensFromTheInterruptMenuAndSavesItsBits) {
    Use_mode(Processor_kind::I8052);
    sim.m.TF2 = 1;
    Type("I");
    const int menu = Mark();
    Type("2");
    const int opened = Mark();
    for (int i = 0; i < 5; ++i) Keys({Key_down});  // TF2, EXF2, RCLK, TCLK, EXEN2 to TR2
    Keys({Key_return});
    const int flipped = Mark();
    Keys({Key_escape});
    Run();
    EXPECT_EQ(Text_of(Screen_at(menu), 13, 56, 66), " Set T2CON ");
    EXPECT_EQ(Text_of(Screen_at(opened), 5, 8, 68),
              "Timer/Counter 2 Control Register T2CON, address C8H, value 80");
    EXPECT_EQ(Text_of(Screen_at(opened), 9, 8, 75),
              " 7     CF  TF2  1  Timer 2 overflow Flag              CT2 overflow  ");
    EXPECT_EQ(Text_of(Screen_at(opened), 16, 8, 75),
              " 0     C8  CPRL 0  Capture or reload from RCAP2       reload        ");
    EXPECT_EQ(Text_of(Screen_at(flipped), 5, 67, 68), "84");
    EXPECT_EQ(T2con_value(sim.m), 0x84);
    EXPECT_EQ(Top_id(), Window_id::Interrupt_menu);
}

// Without timer 2 the menu keeps its ten items and "2" opens nothing.
TEST_F(T2con_editor, AbsentWithoutTimer2) {
    Use_mode(Processor_kind::I8052);
    Use_mode(Processor_kind::I8051);
    Type("I2");
    Run();
    EXPECT_EQ(Top_id(), Window_id::Interrupt_menu);
    EXPECT_EQ(Top_window(ui).record.menu.count, 10);
    EXPECT_NE(Text(13, 56, 66), " Set T2CON ");
}

}  // namespace
}  // namespace tavro
