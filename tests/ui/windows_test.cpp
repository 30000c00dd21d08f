/*
 * Drives the window code of a Ui with scripted keys on a headless terminal and checks the
 * resulting screen cells, returned actions, key queue and beeps. The interactive tests start from
 * Reset_window_stack, which leaves the menu bar as the one open window, then queue keys before the
 * call that reads them. Select_action turns those keys into an Action but does not open what it
 * names, so a test passes the matching Window_id to Open_window itself. Keys that an action leaves
 * over stay in the queue for the next call, which is how hot keys and PgUp/PgDn reach another
 * menu. The last tests need no Ui and compare the initial window descriptions with expected
 * tables.
 */
#include "ui/windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ui/window_test_support.h"

namespace tavro {
namespace {

using test::Window_ui_fixture;

// Takes the Ui and its helpers from Window_ui_fixture by inheritance, so test bodies can call
// Keys, Text and Attrs unqualified.
class Windows : public ::testing::Test, public Window_ui_fixture {
protected:
    // After the reset the stack has two elements but a depth of 1: the bottom element is not
    // counted, the menu bar is.
    void SetUp() override { Reset_window_stack(ui); }
    Window_id Top_id() const { return Top_window(ui).source; }
};

// Column 3 is the blank before "File", so it stays 70 although the item is selected. "Memory"
// starts at column 17 and "Options" at 69, which puts their hot letters in the middle of the
// ranges checked below.
TEST_F(Windows, MenuBarDrawsItemsHotLettersAndSelection) {
    EXPECT_EQ(Window_depth(ui), 1);
    EXPECT_EQ(Text(1, 1, 80),
              "   File         Memory       Break        Run          Interrupt    Options"
              "     ");
    // Selected item: its non-space cells in 4F; others normal with a 74 hot letter.
    EXPECT_EQ(Attrs(1, 3, 6), "70 4F 4F 4F");
    EXPECT_EQ(Attrs(1, 16, 18), "70 74 70");
    EXPECT_EQ(Attrs(1, 68, 70), "70 74 70");
    // The bar's attribute runs to the last column, past the end of the last item.
    EXPECT_EQ(ui.screen.At(1, 80).attr, 0x70);
}

// Item n of the box stands on row 2 + n: Load is item 1 on row 3, Change Dir item 7 on row 9, Quit
// item 9 on row 11.
TEST_F(Windows, PullDownBoxBordersItemsAndSelectedRow) {
    Open_window(ui, Window_id::File_menu);
    EXPECT_EQ(Top_id(), Window_id::File_menu);
    EXPECT_EQ(Window_depth(ui), 2);
    // Box rows 2..12, columns 3..15.
    EXPECT_EQ(Text(2, 3, 15), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(Text(3, 3, 15), "\xB3 Load      \xB3");
    // The longest item fills all 11 inner columns, so it touches the right border.
    EXPECT_EQ(Text(9, 3, 15), "\xB3 Change Dir\xB3");
    EXPECT_EQ(Text(11, 3, 15), "\xB3 Quit      \xB3");
    EXPECT_EQ(Text(12, 3, 15), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
    EXPECT_EQ(Attrs(2, 3, 4), "0F 0F");
    // Unlike in the bar, the selection covers the blanks too, and the hot letter of the selected
    // row is not set apart.
    EXPECT_EQ(Attrs(3, 3, 15), "0F 4F 4F 4F 4F 4F 4F 4F 4F 4F 4F 4F 0F");
    // " Store     " has its hot letter T at position 3.
    EXPECT_EQ(Attrs(6, 4, 7), "70 70 74 70");
}

// One window to open over a patterned screen; text goes to Open_window as the window's content or
// offer.
struct Restore_case {
    const char* name;
    Window_id id;
    std::string text;
};

class Window_restore : public ::testing::TestWithParam<Restore_case>, public Window_ui_fixture {};

// The pattern from Scribble must be drawn after the reset, which paints the bar, and before the
// copy is taken. Otherwise the comparison at the end would have the wrong reference.
TEST_P(Window_restore, ClosingPutsBackEveryCoveredCell) {
    Reset_window_stack(ui);
    Scribble();
    const Text_screen before = ui.screen;
    Open_window(ui, GetParam().id, GetParam().text);
    // An owner painting inside a dialog changes nothing that survives closing.
    const Window_record& r = Top_window(ui).record;
    // A dialog with Style_cell_cursor gets only an attribute change here, so the test does not
    // demand that a character written by its owner be put back. Other dialogs get a changed
    // character as well.
    if (r.kind == Kind_field_dialog) {
        ui.screen.At(r.dialog.area_top, r.dialog.area_left).attr = r.dialog.Field_attribute;
        if (r.dialog.style != Style_cell_cursor)
            ui.screen.At(r.dialog.area_top, r.dialog.area_left).ch = '#';
    }
    Close_window(ui);
    // Row 25 is left out because it carries the key hint line, which follows the top window
    // instead of being restored with the box.
    for (int row = 1; row <= 24; ++row)
        for (int col = 1; col <= 80; ++col)
            ASSERT_EQ(ui.screen.At(row, col), before.At(row, col)) << "row " << row << " col " << col;
    EXPECT_EQ(Window_depth(ui), 1);
    EXPECT_EQ(ui.screen.colour, before.colour);
}

// The lambda makes the name field the last part of the test name, so names must be unique within
// the suite and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, Window_restore,
    ::testing::Values(Restore_case{"File", Window_id::File_menu, ""},
                      Restore_case{"Interrupt", Window_id::Interrupt_menu, ""},
                      Restore_case{"Options", Window_id::Options_menu, ""},
                      Restore_case{"Load", Window_id::Load_file_name, "DATA.HEX"},
                      Restore_case{"Information", Window_id::Information, "x"},
                      Restore_case{"Error", Window_id::Error_window, "  No such directory "},
                      Restore_case{"Listing", Window_id::Listing_window, ""},
                      Restore_case{"Memory1", Window_id::Memory_window_1, ""},
                      Restore_case{"Sfr", Window_id::Sfr_dialog, ""},
                      Restore_case{"Verify", Window_id::Save_verify, " ($O/$A) ? "},
                      Restore_case{"SerialLine", Window_id::Serial_line_dialog, ""},
                      Restore_case{"TraceListing", Window_id::Trace_listing_dialog, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// This dialog lies over characters that belong to someone else: it recolours the cells and leaves
// the text alone. At row 5, column 40 Scribble wrote 'X' with attribute 09; opening turns the
// attribute to 70 and keeps the 'X'.
TEST_F(Windows, StyleZeroDialogKeepsCharactersAndRestoresOnlyAttributes) {
    Scribble();
    const Text_screen before = ui.screen;
    Open_window(ui, Window_id::Registers_dialog, "");
    EXPECT_EQ(ui.screen.At(5, 40).attr, 0x70);
    EXPECT_EQ(ui.screen.At(6, 31).attr, 0x4F);
    EXPECT_EQ(ui.screen.At(5, 40).ch, before.At(5, 40).ch);
    // Scribble writes only capital letters, here 'E', so a '9' found after closing can only be
    // this value.
    ui.screen.At(6, 40).ch = '9';  // the owner writes a value
    Close_window(ui);
    EXPECT_EQ(ui.screen.At(6, 40).ch, '9');
    EXPECT_EQ(ui.screen.At(6, 40).attr, before.At(6, 40).attr);
    EXPECT_EQ(ui.screen.At(4, 30), before.At(4, 30));
}

// A menu's selection outlives its window because it is kept in the description. Three Downs take
// it from 1 to 4, and the reopened box highlights row 6 instead of row 3.
TEST_F(Windows, ReopenedMenuShowsTheLastChoice) {
    Open_window(ui, Window_id::File_menu);
    Keys({Key_down, Key_down, Key_down, Key_return});
    EXPECT_EQ(Select_action(ui), Action::Store);  // Store
    // Choosing an item leaves the pull-down open, so the caller has to close it.
    Close_window(ui);
    EXPECT_EQ(ui.windows.Description(Window_id::File_menu).menu.selection, 4);
    Open_window(ui, Window_id::File_menu);
    EXPECT_EQ(Attrs(6, 4, 14), "4F 4F 4F 4F 4F 4F 4F 4F 4F 4F 4F");
    // The first item is back in normal colours, with its hot letter L in 74 at column 5.
    EXPECT_EQ(Attrs(3, 4, 5), "70 74");
}

// Left and Right inside a pull-down close it, move the bar's selection and return the action of
// the neighbouring menu. The bar has six items, so Left from item 1 gives item 6.
TEST_F(Windows, RightInFileOpensMemoryAndLeftWrapsToOptions) {
    Keys({Key_return});
    ASSERT_EQ(Select_action(ui), Action::File_menu);
    Open_window(ui, Window_id::File_menu);
    Keys({Key_right});
    EXPECT_EQ(Select_action(ui), Action::Memory_menu);
    // The Memory menu is only named by the returned action; the bar is on top until someone opens
    // it.
    EXPECT_EQ(Top_id(), Window_id::Main_menu_bar);
    EXPECT_EQ(Top_window(ui).record.menu.selection, 2);
    EXPECT_EQ(Attrs(1, 16, 18), "70 4F 4F");

    // No pull-down is open at this point, so Left moves within the bar from 2 to 1 and needs
    // Return to yield an action.
    Keys({Key_left, Key_return});  // back on File, then Left from File
    EXPECT_EQ(Select_action(ui), Action::File_menu);
    Open_window(ui, Window_id::File_menu);
    Keys({Key_left});
    EXPECT_EQ(Select_action(ui), Action::Options_menu);
    EXPECT_EQ(Top_window(ui).record.menu.selection, 6);
}

// A fresh menu has its first item selected, so a single Up is enough to wrap round.
TEST_F(Windows, UpOnTheFirstItemSelectsTheLast) {
    Open_window(ui, Window_id::Break_menu);
    Keys({Key_up, Key_return});
    EXPECT_EQ(Select_action(ui), Action::Rev_to_break);  // Rev to break, the last item
}

// Two Rights move the bar from item 1 to item 3. Down then acts as Return, the translation checked
// on its own in the BarDown case.
TEST_F(Windows, DownInTheMenuBarOpensTheSelectedPullDown) {
    Keys({Key_right, Key_right, Key_down});
    EXPECT_EQ(Select_action(ui), Action::Break_menu);
}

// A hot letter selects and chooses in one step, without Return. The Options menu stays open across
// the first three choices, so End and Home move within the same menu.
TEST_F(Windows, LettersHomeEndExitAndMainKeys) {
    Open_window(ui, Window_id::Options_menu);
    Keys({'X'});
    EXPECT_EQ(Select_action(ui), Action::Map_xdata);
    EXPECT_EQ(Top_window(ui).record.menu.selection, 8);
    Keys({Key_end, Key_return});
    EXPECT_EQ(Select_action(ui), Action::Real_time);  // Real time, the last item
    Keys({Key_home, Key_return});
    EXPECT_EQ(Select_action(ui), Action::Listing);
    Open_window(ui, Window_id::Load_file_name, "");
    Keys({Key_F10, 'Q'});  // F10 in the input line, then Q on the bar does nothing
    Keys({'F'});
    EXPECT_EQ(Select_action(ui), Action::File_menu);
    // F10 closed the input line and the Options menu beneath it. One call to Select_action
    // consumed F10, the ignored Q and F.
    EXPECT_EQ(Window_depth(ui), 1);
    Open_window(ui, Window_id::Run_menu);
    // Escape closes the Run menu without an action, and the same call goes on reading, so R is
    // taken by the bar.
    Keys({Key_escape, 'R'});
    EXPECT_EQ(Select_action(ui), Action::Run_menu);
    EXPECT_EQ(Window_depth(ui), 1);
}

// The bar may be closed, which leaves the bottom element alone at depth 0. A further close must
// raise an alert and leave the stack at one element.
TEST_F(Windows, BottomElementIsNeverClosed) {
    Close_window(ui);  // the bar itself
    EXPECT_EQ(ui.windows.stack.size(), 1u);
    // Queued before the call because Close_window itself waits for the answer to its alert.
    Keys({Key_space});  // answers the alert
    Close_window(ui);   // refused
    EXPECT_EQ(ui.windows.stack.size(), 1u);
    // The alert is looked up in the last picture sent to the terminal, not in ui.screen, which
    // need not still hold it once the alert has been answered.
    const Text_screen& alert = terminal.Last_presented();
    std::string row25;
    for (int c = 1; c <= 21; ++c) row25.push_back(static_cast<char>(alert.At(25, c).ch));
    EXPECT_EQ(row25, "IE11: chyba POP menu ");
    EXPECT_EQ(Window_depth(ui), 0);
}

// Leftovers of all three sorts are set up first: an open menu, a queued key and a message text.
// None of them may reach whatever starts after a reset.
TEST_F(Windows, ResetClearsTheQueueAndMessageText) {
    Open_window(ui, Window_id::File_menu);
    Push_key(ui, 'Q');
    ui.Message_text = "left over";
    Reset_window_stack(ui);
    EXPECT_TRUE(Key_queue_empty(ui));
    EXPECT_TRUE(ui.Message_text.empty());
    EXPECT_EQ(Window_depth(ui), 1);
    EXPECT_EQ(ui.windows.stack.size(), 2u);
}

// ---- The line editor.

struct Line_case {
    // One editing session: the offered text, the keys pressed, and the text and number of beeps
    // they must give.
    const char* name;
    std::string prefill;
    std::vector<int> keys;  // then Enter
    std::string result;
    int beeps;
};

class Line_editor : public ::testing::TestWithParam<Line_case>, public Window_ui_fixture {};

// The offer comes in through ui.Message_text because Open_window is called without a text, and the
// accepted line goes out through the same field. Accepting also closes the window, hence the depth
// of 1.
TEST_P(Line_editor, EditsAndAccepts) {
    const Line_case& c = GetParam();
    Reset_window_stack(ui);
    ui.Message_text = c.prefill;
    Open_window(ui, Window_id::Load_file_name);
    for (int k : c.keys) Keys({k});
    Keys({Key_return});
    EXPECT_EQ(Select_action(ui), Action::Load_file_name_enter);
    EXPECT_EQ(ui.Message_text, c.result);
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_EQ(Window_depth(ui), 1);
}

// A character typed first discards the offer, while an editing key first keeps it: 'T' gives "T",
// End then 'T' gives "DATA.HEXT". The field spans columns 12 to 42, 31 cells with one kept for the
// cursor, so 40 N's are cut to 30 and another key only beeps. In BackspaceInside, End and Left put
// the cursor on D, and Backspace removes the C before it. Left, Right, Del and Backspace at a
// limit are silent; refused characters, Up and F1 beep once each.
INSTANTIATE_TEST_SUITE_P(
    Keys, Line_editor,
    ::testing::Values(
        Line_case{"TypingReplacesTheOffer", "DATA.HEX", {'T'}, "T", 0},
        Line_case{"TypingReplacesAnOfferThatFillsTheLine", std::string(40, 'N'), {'T', 'U'},
                  "TU", 0},
        Line_case{"AFullLineTakesNoSecondKey", std::string(40, 'N'), {Key_end, 'T'},
                  std::string(30, 'N'), 1},
        Line_case{"EndFirstAppends", "DATA.HEX", {Key_end, 'T'}, "DATA.HEXT", 0},
        Line_case{"AcceptUnchanged", "DATA.HEX", {}, "DATA.HEX", 0},
        Line_case{"HomeThenInsert", "DATA.HEX", {Key_home, 'X'}, "XDATA.HEX", 0},
        Line_case{"DelAtCursor", "DATA.HEX", {Key_home, Key_del, Key_del}, "TA.HEX", 0},
        Line_case{"DelAtEndDoesNothing", "AB", {Key_end, Key_del}, "AB", 0},
        Line_case{"BackspaceInside", "ABCD", {Key_end, Key_left, Key_backspace}, "ABD", 0},
        Line_case{"BackspaceAtStart", "AB", {Key_home, Key_backspace}, "AB", 0},
        Line_case{"LeftRightBounds", "AB",
                  {Key_left, Key_right, Key_right, Key_right, Key_right, 'C'}, "ABC", 0},
        Line_case{"RefusedCharactersBeep", "", {'A', ';', '"', '=', 'B'}, "A=B", 2},
        Line_case{"CursorKeysAreNotText", "", {Key_up, Key_F1, 'Z'}, "Z", 2},
        Line_case{"BackslashAndPipe", "", {'\\', '|', '_', '^'}, "\\|_^", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Letters as typed on the keyboard (raw bytes, upper-cased by the key mapping):
// names keep their case, numbers and expressions take capitals.
struct Case_row {
    const char* name;
    Window_id window;
    // The numeric value of the Action, compared through Code().
    int action;
    const char* typed;
    const char* result;
};

class Typed_case_line : public ::testing::TestWithParam<Case_row>, public Window_ui_fixture {};

// The offer "OFFER" must be gone from the result, as the first typed character replaces it. The
// typed text goes in through Add_text, unlike the key codes given to Keys.
TEST_P(Typed_case_line, KeepsTheCaseOfNamesOnly) {
    const Case_row& row = GetParam();
    Reset_window_stack(ui);
    Open_window(ui, row.window, "OFFER");
    terminal.Add_text(row.typed);
    Keys({Key_return});
    EXPECT_EQ(Code(Select_action(ui)), row.action);
    EXPECT_EQ(ui.Message_text, row.result);
}

// The window decides the rule. Record keeps the case of all three names, Save and Disasm keep only
// the first field and capitalise the rest, and Condition and Fill capitalise the whole line, so
// "0,ff,aa,x" becomes "0,FF,AA,X".
INSTANTIATE_TEST_SUITE_P(
    Windows, Typed_case_line,
    ::testing::Values(
        Case_row{"Load", Window_id::Load_file_name, 200, "build/Prog.ihx", "build/Prog.ihx"},
        Case_row{"Store", Window_id::Store_to_file, 204, "run1.pck", "run1.pck"},
        Case_row{"Restore", Window_id::Restore_file, 205, "Run1.pck", "Run1.pck"},
        Case_row{"Directory", Window_id::Directory_mask, 201, "src/*.hex", "src/*.hex"},
        Case_row{"Change_dir", Window_id::New_directory, 202, "tests/e2e", "tests/e2e"},
        Case_row{"Listing", Window_id::Listing_file_name, 160, "trace.lst", "trace.lst"},
        Case_row{"Record", Window_id::Record_names, 215, "icov.info, p.txt, w.vcd",
                 "icov.info, p.txt, w.vcd"},
        // Only the file name keeps its case; the addresses after it are hex.
        Case_row{"Save", Window_id::Save_command, 203, "out.hex, 00100, 001ff", "out.hex, 00100, 001FF"},
        Case_row{"Disasm", Window_id::Disasm_command, 177, "d.lst 0 ff", "d.lst 0 FF"},
        Case_row{"Condition", Window_id::Condition_text, 199, "r0 > 5", "R0 > 5"},
        Case_row{"Fill", Window_id::Fill_command, 56, "0,ff,aa,x", "0,FF,AA,X"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Windows, RecordWindowSaysItTakesThreeNamesSeparatedByCommas) {
    Open_window(ui, Window_id::Record_names, "");
    // The title has 30 characters and the frame 41 inner columns, 32 to 72. That leaves 5 border
    // cells on the left and 6 on the right.
    EXPECT_EQ(Text(10, 37, 66), "Record: Coverage, Profile, VCD");
    // In the bottom border under the line (row 12), centred as the title is.
    EXPECT_EQ(Text(12, 31, 73), "\xC0\xC4 the three names separated by commas \xC4\xC4\xC4\xD9");
}

// The 14 cells hold 13 characters plus the cursor, so of the 15 letters typed N and O are refused
// with a beep each.
TEST_F(Windows, LineEditorStopsAtTheMaximumLength) {
    Open_window(ui, Window_id::Baud_new_value_1, "");  // columns 20..33: 13 characters
    Type("ABCDEFGHIJKLMNO");
    Keys({Key_return});
    EXPECT_EQ(Select_action(ui), Action::Baud_new_value_1_enter);
    EXPECT_EQ(ui.Message_text, "ABCDEFGHIJKLM");
    EXPECT_EQ(Beeps(), 2);
}

TEST_F(Windows, InputLineScreenAndCursor) {
    Open_window(ui, Window_id::Load_file_name, "DATA.HEX");
    // Frame rows 4..6, columns 11..43, title centred in the top border.
    EXPECT_EQ(Text(4, 11, 43), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4Load file name\xC4\xC4\xC4"
                               "\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    // The literal is split because a hex escape takes as many hex digits as follow: written in one
    // piece, the D and A of DATA would become part of \xB3.
    EXPECT_EQ(Text(5, 11, 22), "\xB3" "DATA.HEX   ");
    EXPECT_EQ(Attrs(5, 12, 13), "70 70");
    EXPECT_EQ(ui.screen.cursor_row, 5);
    // The cursor starts on the first character of the offer, not behind it.
    EXPECT_EQ(ui.screen.cursor_column, 12);
    EXPECT_FALSE(ui.screen.Cursor_hidden());
    // While the line is being edited the screen's own window is narrowed to the field, columns 12
    // to 42, and its current colour is the field's.
    EXPECT_EQ(ui.screen.window_left, 12);
    EXPECT_EQ(ui.screen.window_right, 42);
    EXPECT_EQ(ui.screen.colour, 0x70);
}

// Neither key yields an action of its own, so Select_action carries on with the following key.
// After Escape the File menu is on top and takes L; after F10 the bar is on top and takes M.
TEST_F(Windows, EscapeAndF10LeaveTheInputLineWithoutACode) {
    Open_window(ui, Window_id::File_menu);
    Open_window(ui, Window_id::Load_file_name, "X");
    Keys({Key_escape, 'L'});
    EXPECT_EQ(Select_action(ui), Action::Load);
    EXPECT_EQ(Top_id(), Window_id::File_menu);
    Open_window(ui, Window_id::Load_file_name, "X");
    Keys({Key_F10, 'M'});
    EXPECT_EQ(Select_action(ui), Action::Memory_menu);
    EXPECT_EQ(Window_depth(ui), 1);
    EXPECT_TRUE(ui.screen.Cursor_hidden());
}

// PgDn is replaced by Return, with Down and Return left in the queue. The first call accepts the
// name and closes the line; the second finds the File menu on top, moves from item 1 to 2 and
// chooses it without new input.
TEST_F(Windows, PgDnInAnInputLineAcceptsThenOpensTheNextItem) {
    Open_window(ui, Window_id::File_menu);
    Open_window(ui, Window_id::Load_file_name, "DATA.HEX");
    Keys({Key_pgdn});
    EXPECT_EQ(Select_action(ui), Action::Load_file_name_enter);
    EXPECT_EQ(ui.Message_text, "DATA.HEX");
    EXPECT_EQ(Top_id(), Window_id::File_menu);
    EXPECT_EQ(Select_action(ui), Action::Pick);  // from the queue: Down, Enter
    EXPECT_EQ(Top_window(ui).record.menu.selection, 2);
}

// An information window has no accept key: Y, N and Return are swallowed without a beep. Escape
// closes it, and the F after it is read by the bar within the same call.
TEST_F(Windows, InformationWindowIgnoresAllButItsKeys) {
    Error_box(ui, "  No such directory ");
    EXPECT_EQ(Top_id(), Window_id::Error_window);
    EXPECT_EQ(Text(10, 6, 25), "  No such directory ");
    EXPECT_EQ(ui.screen.At(10, 6).attr, 0x4C);
    // The frame lies one cell outside the text area, so the double-line corner is at row 9, column
    // 5.
    EXPECT_EQ(ui.screen.At(9, 5).ch, 0xC9);
    Type("YN");
    Keys({Key_return, Key_escape, 'F'});
    EXPECT_EQ(Select_action(ui), Action::File_menu);
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(Windows, AnInputLineOffersNoMoreThanItCanEdit) {
    // A condition row holds 29 characters; its input line edits 23.
    Open_window(ui, Window_id::Condition_text, "A + B = 0 AND MORE THAN IT");
    // Columns 30 to 53 are 24 cells for 23 characters and the cursor. The 26-character offer loses
    // " IT", and the last cell stays blank.
    EXPECT_EQ(Text(16, 30, 53), "A + B = 0 AND MORE THAN ");
    // The right border must survive an offer longer than the field.
    EXPECT_EQ(ui.screen.At(16, 54).ch, 0xB3);
    // End shows that the line is already full: the X is refused and counts as the one beep.
    Keys({Key_end, 'X', Key_return});
    EXPECT_EQ(Select_action(ui), Action::Condition_text_enter);
    EXPECT_EQ(ui.Message_text, "A + B = 0 AND MORE THAN");
    EXPECT_EQ(Beeps(), 1);
}

// The text area spans columns 6 to 74, 69 cells, so of these 76 characters the last 7 are dropped.
// They must neither wrap to the next row nor run over the frame.
TEST_F(Windows, LongInformationTextKeepsItsBeginning) {
    const std::string text(75, 'E');
    Error_box(ui, text + "!");
    EXPECT_EQ(Text(10, 6, 74), std::string(69, 'E'));
    EXPECT_EQ(ui.screen.At(11, 6).ch, 0xCD);  // the frame below is intact
    EXPECT_EQ(ui.screen.At(10, 75).ch, 0xBA);
}

// A $ is not drawn and takes no column; it gives the character after it the highlight attribute.
// The opening bracket lands in column 37, so Y is at 38 and N at 41.
TEST_F(Windows, TextWindowHighlightsDollarMarkedCharacters) {
    Open_window(ui, Window_id::Information_box, " Are you sure to quit ? ($Y/[$N])  ");
    EXPECT_EQ(Text(17, 13, 45), " Are you sure to quit ? (Y/[N])  ");
    EXPECT_EQ(Attrs(17, 37, 41), "70 74 70 70 74");
}

// A newline goes to the left edge of the area, column 10, not to the screen's edge.
TEST_F(Windows, TextWindowWriteWrapsAndScrolls) {
    Open_window(ui, Window_id::Listing_window, "");
    Text_window_write(ui, "first\nsecond");
    EXPECT_EQ(Text(3, 10, 15), "first ");
    EXPECT_EQ(Text(4, 10, 16), "second ");
    // The area has 20 rows, 3 to 22. Two lines plus these 20 make 22, so the text scrolls twice,
    // and "first" and "second" are gone from the top.
    for (int i = 0; i < 20; ++i) Text_window_write(ui, "\nline");
    EXPECT_EQ(Text(22, 10, 14), "line ");
    EXPECT_EQ(Text(3, 10, 15), "line  ");
}

// ---- Next_menu_key: translations and hot keys.

struct Translation_case {
    // What one key from the keyboard becomes under a given top window: the key returned at once,
    // and the keys queued behind it in the order they will be taken.
    const char* name;
    Window_id top;
    int key;
    int returned;
    std::vector<int> queued;
};

class Menu_key_translation : public ::testing::TestWithParam<Translation_case>,
                             public Window_ui_fixture {};

TEST_P(Menu_key_translation, ByTopWindowKind) {
    const Translation_case& c = GetParam();
    Reset_window_stack(ui);
    // The reset has already opened the bar, so opening it here would put a second one on the
    // stack.
    if (c.top != Window_id::Main_menu_bar) Open_window(ui, c.top, "");
    Keys({c.key});
    EXPECT_EQ(Next_menu_key(ui), c.returned);
    EXPECT_EQ(Queue(), c.queued);
}

// PgUp and PgDn mean "go to the neighbouring item and choose it". In a pull-down that is an arrow
// and then Return. From an input line or dialog the window must be finished first, with Return or
// Escape, and the arrow and Return then apply to the menu below it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Menu_key_translation,
    ::testing::Values(
        Translation_case{"BarDown", Window_id::Main_menu_bar, Key_down, Key_return, {}},
        Translation_case{"BarPgDnUnchanged", Window_id::Main_menu_bar, Key_pgdn, Key_pgdn, {}},
        Translation_case{"PullDownPgUp", Window_id::File_menu, Key_pgup, Key_up, {Key_return}},
        Translation_case{"PullDownPgDn", Window_id::File_menu, Key_pgdn, Key_down, {Key_return}},
        Translation_case{"PullDownDownUnchanged", Window_id::File_menu, Key_down, Key_down, {}},
        Translation_case{"TextPgUp", Window_id::Load_file_name, Key_pgup, Key_return,
                         {Key_up, Key_return}},
        Translation_case{"TextPgDn", Window_id::Load_file_name, Key_pgdn, Key_return,
                         {Key_down, Key_return}},
        Translation_case{"DialogPgUp", Window_id::Tcon_dialog, Key_pgup, Key_escape,
                         {Key_up, Key_return}},
        Translation_case{"DialogPgDn", Window_id::Tcon_dialog, Key_pgdn, Key_escape,
                         {Key_down, Key_return}}),
    [](const auto& info) { return std::string(info.param.name); });

// A hot key with the letters that lead to its command: one for the item of the bar, one for the
// item in its pull-down.
struct Hot_key_case {
    const char* name;
    int key;
    int menu_letter;
    int item_letter;
};

class Hot_key : public ::testing::TestWithParam<Hot_key_case>, public Window_ui_fixture {};

// Escape leaves the current window, F10 goes to the bar, and the two letters then walk to the
// command. The path is thus the same whichever window was open.
TEST_P(Hot_key, BecomesEscapeThenF10MenuAndItem) {
    Reset_window_stack(ui);
    Open_window(ui, Window_id::File_menu);
    Keys({GetParam().key});
    EXPECT_EQ(Next_menu_key(ui), Key_escape);
    // The extra parentheses are needed because the macro would otherwise take the commas inside
    // the braces as separators between its arguments.
    EXPECT_EQ(Queue(), (std::vector<int>{Key_F10, GetParam().menu_letter, GetParam().item_letter}));
}

INSTANTIATE_TEST_SUITE_P(
    All19, Hot_key,
    ::testing::Values(Hot_key_case{"AltX", Key_alt_x, 'F', 'Q'},
                      Hot_key_case{"AltQ", Key_alt_q, 'F', 'Q'},
                      Hot_key_case{"AltO", Key_alt_o, 'F', 'O'},
                      Hot_key_case{"AltL", Key_alt_l, 'F', 'L'},
                      Hot_key_case{"AltR", Key_alt_r, 'M', 'R'},
                      Hot_key_case{"AltW", Key_alt_w, 'M', 'W'},
                      Hot_key_case{"Alt1", Key_alt_1, 'M', '1'},
                      Hot_key_case{"Alt2", Key_alt_2, 'M', '2'},
                      Hot_key_case{"Alt3", Key_alt_3, 'M', '3'},
                      Hot_key_case{"AltF", Key_alt_f, 'M', 'F'},
                      Hot_key_case{"AltB", Key_alt_b, 'B', 'B'},
                      Hot_key_case{"AltC", Key_alt_c, 'B', 'C'},
                      Hot_key_case{"AltP", Key_alt_p, 'B', 'P'},
                      Hot_key_case{"AltS", Key_alt_s, 'R', 'S'},
                      Hot_key_case{"AltG", Key_alt_g, 'R', 'G'},
                      Hot_key_case{"AltT", Key_alt_t, 'I', 'T'},
                      Hot_key_case{"AltA", Key_alt_a, 'I', 'L'},
                      Hot_key_case{"AltH", Key_alt_hh, 'O', 'H'},
                      Hot_key_case{"AltM", Key_alt_m, 'O', 'M'}),
    [](const auto& info) { return std::string(info.param.name); });

// The queue is last in, first out, so Down comes back first. Read from the keyboard with the bar
// on top it would have turned into Return, and Alt-X into a whole sequence; queued keys skip that
// step, so a replacement is never translated again.
TEST_F(Windows, QueuedKeysComeBackUntranslated) {
    Push_key(ui, Key_alt_x);
    Push_key(ui, Key_down);
    EXPECT_EQ(Next_menu_key(ui), Key_down);
    EXPECT_EQ(Next_menu_key(ui), Key_alt_x);
}

TEST_F(Windows, HotKeyFromAPullDownReachesItsItem) {
    Open_window(ui, Window_id::Options_menu);
    Keys({Key_alt_s});
    EXPECT_EQ(Select_action(ui), Action::Run_menu);  // ESC closed Options, F10 ignored, R opens Run
    EXPECT_EQ(Window_depth(ui), 1);
    // The item letter waits in the queue between the two calls, so the menu must be opened before
    // the next key is read.
    Open_window(ui, Window_id::Run_menu);
    EXPECT_EQ(Select_action(ui), Action::Step);  // S from the queue
}

// A dialog reports its Escape as an action, so its owner can react before the rest of the sequence
// runs. Until then F10, F and Q stay queued.
TEST_F(Windows, AltXInsideADialogIsFirstItsEscape) {
    Open_window(ui, Window_id::Interrupt_menu);
    Open_window(ui, Window_id::Tcon_dialog, "");
    Keys({Key_alt_x});
    EXPECT_EQ(Select_action(ui), Action::Tcon_escape);  // TCON: save and close
    EXPECT_EQ(Queue(), (std::vector<int>{Key_F10, 'F', 'Q'}));
    // The dialog is still open after its escape action. Closing it and the Interrupt menu leaves
    // the bar on top for the queued keys.
    Close_window(ui);
    Close_window(ui);
    EXPECT_EQ(Select_action(ui), Action::File_menu);  // F10 ignored on the bar, F opens File
    Open_window(ui, Window_id::File_menu);
    EXPECT_EQ(Select_action(ui), Action::Quit);  // Quit
}

// The bytes are in reverse order of use because the last key pushed is the first one taken: Q goes
// in first and comes out last.
TEST_F(Windows, HotKeysTableIsStoredInPushOrder) {
    ASSERT_EQ(Hot_keys.size(), 19u);
    EXPECT_EQ(Hot_keys[0].key, 173);
    EXPECT_EQ(Hot_keys[0].replacement, 27);
    EXPECT_EQ(Hot_keys[0].pushed, (std::array<std::uint8_t, 4>{'Q', 'F', 196, 0}));
}

// ---- Key hint line and message colours of the Top_window.

TEST_F(Windows, KeyHintLinePerWindowKind) {
    EXPECT_EQ(Text(25, 1, 35), "  <-->-Pick topic  <\xD9-Go to topic  ");
    // The label "<-->" fills columns 3 to 6 in the hot attribute; the explanation after it is in
    // the normal one.
    EXPECT_EQ(Attrs(25, 3, 8), "74 74 74 74 70 70");
    Open_window(ui, Window_id::File_menu);
    EXPECT_EQ(Text(25, 1, 63),
              "  \x18\x19-Pick topic  <\xD9-Go to topic  ESC-Exit menu  F10-Main menu  ");
    // The key labels in the menu's hot attribute, $-marked messages in its
    // selected one.
    EXPECT_EQ(Attrs(25, 3, 5), "74 74 70");
    // In a menu the highlight for messages is the selected attribute, whereas the input line below
    // uses its own hot one, 74.
    EXPECT_EQ(ui.messages.Highlight_attr, 0x4F);
    // Five spots for four labels, since the two arrows count separately. The Down spot runs from
    // its arrow in column 4 over "-Pick topic" and the two blanks after it, to column 17.
    EXPECT_EQ(ui.messages.Hot_spots.size(), 5u);
    EXPECT_EQ(ui.messages.Hot_spots[1], (Hot_spot{4, 17, Key_down}));

    Open_window(ui, Window_id::Load_file_name, "");
    EXPECT_EQ(Text(25, 1, 39), "  ESC-No Save  F10-Main menu  <\xD9-Save  ");
    EXPECT_EQ(Attrs(25, 3, 6), "74 74 74 70");
    EXPECT_EQ(ui.messages.Normal_attr, 0x70);
    EXPECT_EQ(ui.messages.Highlight_attr, 0x74);
    // Closing brings back both the hint line and the message colours of the menu underneath.
    Close_window(ui);
    EXPECT_EQ(Text(25, 3, 4), "\x18\x19");
    EXPECT_EQ(ui.messages.Highlight_attr, 0x4F);

    Open_window(ui, Window_id::Tcon_dialog, "");
    EXPECT_EQ(Text(25, 1, 72),
              "  <-->-Pick topic  <\xD9-Change value  ESC-Save  F9-Renew  F10-Main menu  "
              " ");
    Close_window(ui);
    Open_window(ui, Window_id::Save_verify, "");  // Enter has no text there
    EXPECT_EQ(Text(25, 1, 32), "  ESC-Exit menu  F10-Main menu  ");
}

// This window takes no keys, so it has no hints to draw. The old text stays visible, but its
// labels must no longer stand for keys.
TEST_F(Windows, WindowWithoutKeysKeepsRowTwentyFiveButNoHotSpots) {
    const std::string before = Text(25, 1, 80);
    Open_window(ui, Window_id::Listing_window, "");
    EXPECT_EQ(Text(25, 1, 80), before);
    EXPECT_TRUE(ui.messages.Hot_spots.empty());
}

// The hardcopy is written to the current directory, so the test moves into a directory of its own;
// the process id in its name keeps parallel runs apart.
TEST_F(Windows, AltUMakesAHardcopyAndBecomesSpace) {
    const auto old_dir = std::filesystem::current_path();
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tavro_hardcopy_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    Open_window(ui, Window_id::File_menu);
    const Text_screen before = ui.screen;
    // The Return is used up by the hardcopy itself, which is why the call after it sees Down and
    // the queue is empty.
    Keys({Key_alt_u, Key_return, Key_down});
    EXPECT_EQ(Next_menu_key(ui), Key_space);
    EXPECT_EQ(ui.screen.cells, before.cells);  // the menu stays as it was
    EXPECT_EQ(Top_window(ui).source, Window_id::File_menu);
    EXPECT_TRUE(std::filesystem::exists(dir / "TavScrn.txt"));
    EXPECT_EQ(Queue(), std::vector<int>{});
    EXPECT_EQ(Next_menu_key(ui), Key_down);  // the next key is read normally
    // The old directory must be current again before the other is removed, or later tests would
    // run in a directory that no longer exists.
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
}

// The Space of a hardcopy is no key for an input line or a dialog: the offered
// text stays (and is still replaced by typing), a dialog neither types it nor
// beeps.
class Hardcopy_in_windows : public Windows {
protected:
    // The base SetUp has to be called by hand because this override replaces it; without it the
    // stack would not be reset.
    void SetUp() override {
        Windows::SetUp();
        old_dir = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() /
              ("tavro_hardcopy_w_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    // The framework runs this even when an assertion in the test has failed, so the working
    // directory is put back in that case too.
    void TearDown() override {
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path old_dir, dir;
};

TEST_F(Hardcopy_in_windows, InputLineKeepsItsOffer) {
    Open_window(ui, Window_id::Load_file_name, "DATA.HEX");
    // The first Return belongs to the hardcopy and the second accepts the line. A Space counted as
    // typing would have replaced the offer.
    Keys({Key_alt_u, Key_return, Key_return});
    EXPECT_EQ(Select_action(ui), Action::Load_file_name_enter);
    EXPECT_EQ(ui.Message_text, "DATA.HEX");
    EXPECT_EQ(Beeps(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "TavScrn.txt"));

    Open_window(ui, Window_id::Load_file_name, "DATA.HEX");
    Keys({Key_alt_u, Key_return});
    // The offer is still fresh after the hardcopy: the first real character replaces it, giving
    // "T" and not an insertion into DATA.HEX.
    Type("T");
    Keys({Key_return});
    EXPECT_EQ(Select_action(ui), Action::Load_file_name_enter);
    EXPECT_EQ(ui.Message_text, "T");
}

TEST_F(Hardcopy_in_windows, DialogTakesNoKeyFromIt) {
    // The serial transfer strip takes Space as typed text.
    Open_window(ui, Window_id::Serial_transfer_strip, "");
    Keys({Key_alt_u, Key_return, Key_space});
    EXPECT_EQ(Select_action(ui), Action::Serial_transfer_typed);
    // The action only says that something was typed; the key itself is handed over in Dialog_key.
    EXPECT_EQ(ui.windows.Dialog_key, Key_space);
    EXPECT_EQ(Beeps(), 0);
    Open_window(ui, Window_id::Tcon_dialog, "");
    Keys({Key_alt_u, Key_return, Key_escape});
    EXPECT_EQ(Select_action(ui), Action::Tcon_escape);
    EXPECT_EQ(Beeps(), 0);
}

// ---- Descriptions.

struct Text_window_case {
    // The expected description of one text window. The area excludes the frame, so Load, with row
    // 5 and columns 12 to 42, is drawn with its box on rows 4 to 6 and columns 11 to 43.
    const char* name;
    Window_id id;
    const char* title;
    int top, bottom, left, right;  // text area
    int frame;
    int action;  // -1: an information window
    bool keys;   // ESC and F10
    std::uint8_t text_attribute;
};

// No Ui fixture here: the record is obtained from the window id alone.
class Text_window_tables : public ::testing::TestWithParam<Text_window_case> {};

TEST_P(Text_window_tables, MatchTheirDescription) {
    const Text_window_case& c = GetParam();
    const Window_record r = Initial_window_record(c.id);
    // Stops the case at once on a wrong kind, since the checks below read only the text fields.
    ASSERT_EQ(r.kind, Kind_text_window);
    const Text_fields& t = r.text;
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ((std::vector<int>{t.top, t.bottom, t.left, t.right}),
              (std::vector<int>{c.top, c.bottom, c.left, c.right}));
    EXPECT_EQ(t.frame_style, c.frame);
    EXPECT_EQ(t.title_offset, 0);
    EXPECT_EQ(t.frame_attribute, 0x70);
    EXPECT_EQ(t.text_attribute, c.text_attribute);
    EXPECT_EQ(t.highlight_attribute, 0x74);
    // A negative action marks a window that accepts nothing, so its accept key must be 0 and its
    // action field is not compared.
    EXPECT_EQ(t.accept_key, c.action < 0 ? 0 : Key_return);
    if (c.action >= 0) {
        EXPECT_EQ(Code(t.action), c.action);
    }
    EXPECT_EQ(t.no_save_key, c.keys ? Key_escape : 0);
    EXPECT_EQ(t.main_key, c.keys ? Key_F10 : 0);
}

// The areas fix the editable lengths, one less than the number of cells: Condition has 24 cells
// for 23 characters. Listing is the one row without Escape and F10, and Error the one with its own
// text attribute.
INSTANTIATE_TEST_SUITE_P(
    All, Text_window_tables,
    ::testing::Values(
        Text_window_case{"Load", Window_id::Load_file_name, "Load file name", 5, 5, 12, 42, 1, 200,
                         true, 0x70},
        Text_window_case{"Directory", Window_id::Directory_mask, "Directory", 10, 10, 12, 52, 1,
                         201, true, 0x70},
        Text_window_case{"NewDirectory", Window_id::New_directory, "New directory", 11, 11, 12, 52,
                         1, 202, true, 0x70},
        Text_window_case{"Save", Window_id::Save_command, "Save: Name, from, to", 7, 7, 12, 52, 1,
                         203, true, 0x70},
        Text_window_case{"Store", Window_id::Store_to_file, "Store to File", 8, 8, 12, 52, 1, 204,
                         true, 0x70},
        Text_window_case{"Restore", Window_id::Restore_file, "Restore File", 9, 9, 12, 52, 1, 205,
                         true, 0x70},
        Text_window_case{"Fill", Window_id::Fill_command, "Fill: from, to, val, ([C],X,I)", 7, 7,
                         12, 52, 1, 56, true, 0x70},
        Text_window_case{"Condition", Window_id::Condition_text, "Condition", 16, 16, 30, 53, 1,
                         199, true, 0x70},
        Text_window_case{"SourcesPeriod", Window_id::Sources_period, "Period [usec]", 18, 18, 26,
                         56, 1, 133, true, 0x70},
        Text_window_case{"SourcesAddress", Window_id::Sources_address, "Address", 18, 18, 26, 56,
                         1, 134, true, 0x70},
        Text_window_case{"SourcesFrequency", Window_id::Sources_frequency, "Frequency", 18, 18, 26,
                         56, 1, 135, true, 0x70},
        Text_window_case{"BaudValue1", Window_id::Baud_new_value_1, "New Value", 16, 16, 20, 33, 1,
                         136, true, 0x70},
        Text_window_case{"BaudValue2", Window_id::Baud_new_value_2, "New Value", 16, 16, 20, 33, 1,
                         137, true, 0x70},
        Text_window_case{"SerialPeriod", Window_id::Serial_period, "Period [usec]", 16, 16, 26, 56,
                         1, 138, true, 0x70},
        Text_window_case{"SerialAddress", Window_id::Serial_address, "Address", 16, 16, 26, 56, 1,
                         139, true, 0x70},
        Text_window_case{"ListingName", Window_id::Listing_file_name, "New File Name", 8, 8, 38,
                         77, 1, 160, true, 0x70},
        Text_window_case{"Frequency", Window_id::Frequency_mhz, "Frequency [MHz]", 7, 7, 48, 70, 1,
                         176, true, 0x70},
        Text_window_case{"Disasm", Window_id::Disasm_command, "Disasm: File, from, to", 7, 7, 32,
                         72, 1, 177, true, 0x70},
        Text_window_case{"DisasmVerify", Window_id::Disasm_verify, "Verify", 9, 9, 32, 72, 1, -1,
                         true, 0x70},
        Text_window_case{"Listing", Window_id::Listing_window, "new data", 3, 22, 10, 73, 1, -1,
                         false, 0x70},
        Text_window_case{"Information", Window_id::Information, "Information", 9, 19, 16, 66, 2,
                         -1, true, 0x70},
        Text_window_case{"InformationBox", Window_id::Information_box, "INFORMATION", 17, 17, 13,
                         72, 2, -1, true, 0x70},
        Text_window_case{"Error", Window_id::Error_window, "ERROR", 10, 10, 6, 74, 2, -1, true,
                         0x4C}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected kind follows from the position in Window_id: the bar, then pull-downs up to
// Options_menu, text windows up to Error_window, and field dialogs after that. A new id must
// therefore be placed within the range of its kind.
TEST(Window_tables, EveryDescriptionHasItsKind) {
    const auto records = Initial_window_records();
    for (int i = 0; i < Window_count; ++i) {
        const auto id = static_cast<Window_id>(i);
        const std::uint8_t expected = id <= Window_id::Options_menu
                                          ? (id <= Window_id::Main_menu_bar ? Kind_menu_bar
                                                                            : Kind_pull_down)
                                      : id <= Window_id::Error_window ? Kind_text_window
                                                                      : Kind_field_dialog;
        EXPECT_EQ(records[i].kind, expected) << "window " << i;
    }
}

TEST(Window_tables, MenusMatchTheBarAndTheirItems) {
    const auto r = Initial_window_records();
    const auto& bar = r[static_cast<int>(Window_id::Main_menu_bar)].menu;
    EXPECT_EQ(bar.count, 6);
    EXPECT_EQ(bar.letters[4], 'I');
    // One place past the sixth and last item there is no action.
    EXPECT_EQ(bar.actions[6], Action::Empty);
    const auto& interrupt = r[static_cast<int>(Window_id::Interrupt_menu)].menu;
    EXPECT_EQ(interrupt.count, 10);
    EXPECT_EQ(interrupt.items[5], " Set PCON  ");
    // Hot positions count characters from 1, the leading blank included. In " Set PCON  " position
    // 9 is the N, just as 3 is the T of " Store     ".
    EXPECT_EQ(interrupt.hot_positions[5], 9);
    EXPECT_EQ(interrupt.actions[4], Action::Set_tmod);
    const auto& file = r[static_cast<int>(Window_id::File_menu)].menu;
    EXPECT_EQ(file.count, 9);
    EXPECT_EQ(file.actions[7], Action::Os_shell);
    EXPECT_EQ(file.exit_key, Key_escape);
    EXPECT_EQ(file.main_key, Key_F10);
    // With all three keys at 0 there is nothing to offer on the hint line, which is the case
    // WindowWithoutKeysKeepsRowTwentyFiveButNoHotSpots relies on.
    const auto& listing = r[static_cast<int>(Window_id::Listing_window)].text;
    EXPECT_EQ(listing.no_save_key, 0);
    EXPECT_EQ(listing.main_key, 0);
    EXPECT_EQ(listing.accept_key, 0);
}

}  // namespace
}  // namespace tavro
