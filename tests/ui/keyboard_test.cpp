/*
 * Checks key reading, run-time polling, the key queue, delays and cursor shapes against a scripted
 * terminal. The fixture supplies ui and term; a test scripts input on term, calls the function
 * under test with ui, then inspects ui.keys, ui.screen or the screen last presented. Blocking
 * reads and run polls draw on the same scripted input, so the order of calls decides which of them
 * gets a key.
 */
#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include "platform/screen_dump.h"
#include "ui/ui_fixture.h"

namespace tavro {
namespace {

class Keyboard : public Ui_fixture {};

TEST_F(Keyboard, LowerCaseKeyIsUpperCasedAndRawKept) {
    term.Add_raw('y');
    // 'y' is 121 and 'Y' is 89: the result is folded to upper case while Last_raw_key keeps the
    // typed code.
    EXPECT_EQ(Read_raw_key(ui), 89);
    EXPECT_EQ(ui.keys.Last_raw_key, 121);
    EXPECT_TRUE(ui.keys.Last_was_keystroke);
}

TEST_F(Keyboard, ExtendedKeyKeepsScanCodeAsRaw) {
    term.Add_key(Key_F1);
    term.Add_key(Key_alt_x);
    // An extended key comes back as its scan code plus 128: 59 becomes 187 and 45 becomes 173.
    EXPECT_EQ(Read_raw_key(ui), 187);
    EXPECT_EQ(ui.keys.Last_raw_key, 59);
    EXPECT_EQ(Read_raw_key(ui), 173);
    EXPECT_EQ(ui.keys.Last_raw_key, 45);
}

TEST_F(Keyboard, LeftClickIsEnterOtherButtonsEsc) {
    term.Add_click(7, 33, 1);
    term.Add_click(2, 5, 3);
    term.Add_click(3, 6, 2);
    EXPECT_EQ(Read_raw_key(ui), Key_return);
    EXPECT_FALSE(ui.keys.Last_was_keystroke);
    EXPECT_EQ(ui.keys.Mouse_row, 7);
    EXPECT_EQ(ui.keys.Mouse_column, 33);
    EXPECT_EQ(ui.keys.Mouse_button, 1);
    EXPECT_EQ(Read_raw_key(ui), Key_escape);
    EXPECT_EQ(ui.keys.Mouse_button, 3);
    EXPECT_EQ(Read_raw_key(ui), Key_escape);
    EXPECT_EQ(ui.keys.Mouse_button, 2);
}

TEST_F(Keyboard, ReadShowsTheScreenFirst) {
    ui.screen.Put_text(3, 4, "shown", 0x0F);
    term.Add_key('A');
    Read_raw_key(ui);
    EXPECT_EQ(term.Last_presented().At(3, 4).ch, 's');
}

TEST_F(Keyboard, ExhaustedInputEndsTheProgram) {
    term.Add_key('A');
    Read_raw_key(ui);
    EXPECT_THROW(Read_raw_key(ui), Input_exhausted);
}

TEST_F(Keyboard, QueueIsLastInFirstOut) {
    EXPECT_TRUE(Key_queue_empty(ui));
    Push_key(ui, 'Q');
    Push_key(ui, 'F');
    Push_key(ui, Key_F10);
    EXPECT_FALSE(Key_queue_empty(ui));
    EXPECT_EQ(Pop_key(ui), Key_F10);
    EXPECT_EQ(Pop_key(ui), 'F');
    EXPECT_EQ(Pop_key(ui), 'Q');
    EXPECT_TRUE(Key_queue_empty(ui));
}

TEST_F(Keyboard, PopOfEmptyQueueIsReportedAtTheCursor) {
    ui.screen.Clear(0x07);
    ui.screen.cursor_row = 10;
    ui.screen.cursor_column = 5;
    ui.screen.colour = 0x1E;
    EXPECT_EQ(Pop_key(ui), 0);
    // Index 4 of the row text is column 5, where the cursor stood, and the message is 46
    // characters long with its blanks.
    EXPECT_EQ(Row_text(ui.screen, 10).substr(4, 46),
              " pokus o odebrani prvku z prazdneho zasobniku ");
    EXPECT_EQ(ui.screen.At(10, 6).attr, 0x1E);
    EXPECT_EQ(ui.screen.At(10, 4).ch, ' ');
}

TEST_F(Keyboard, PollGivesCharacterNotUpperCased) {
    term.Set_poll_patience(0);
    EXPECT_EQ(Poll_run_key(ui), 0);  // nothing typed
    term.Add_raw('a');
    term.Add_key(Key_F5);
    term.Add_key(' ');
    EXPECT_TRUE(Key_pressed(ui));
    EXPECT_EQ(Poll_run_key(ui), 'a');
    EXPECT_EQ(Poll_run_key(ui), 0);  // extended key: no character
    EXPECT_EQ(Poll_run_key(ui), ' ');
    EXPECT_FALSE(Key_pressed(ui));
}

// A click at the head of the input hides the key behind it from polling. Only after Read_raw_key
// takes the click, as Enter, can the poll reach 'X'.
TEST_F(Keyboard, PollLeavesClicksForTheKeyReader) {
    term.Set_poll_patience(0);
    term.Add_click(4, 40);
    term.Add_key('X');
    EXPECT_FALSE(Key_pressed(ui));
    EXPECT_EQ(Poll_run_key(ui), 0);
    EXPECT_EQ(Read_raw_key(ui), Key_return);
    EXPECT_EQ(Poll_run_key(ui), 'X');
}

TEST_F(Keyboard, ScriptedKeyReachesARunOnlyAfterItsPatience) {
    term.Set_poll_patience(3);
    term.Add_key('A');
    term.Add_key(' ');
    term.Add_key('B');
    EXPECT_EQ(Read_raw_key(ui), 'A');
    EXPECT_EQ(Poll_run_key(ui), 0);  // a short run: the key stays for the program
    EXPECT_EQ(Poll_run_key(ui), 0);
    EXPECT_EQ(Poll_run_key(ui), ' ');  // a long one is stopped by it
    EXPECT_EQ(Read_raw_key(ui), 'B');
    EXPECT_FALSE(Key_pressed(ui));
}

// With a patience of 2 the second poll in a row gets the key. Reading 'A' resets the count, so the
// next poll counts as the first again and 'B' arrives one poll later.
TEST_F(Keyboard, WaitingForAKeyRestartsThePatience) {
    term.Set_poll_patience(2);
    term.Add_key('A');
    term.Add_key('B');
    EXPECT_EQ(Poll_run_key(ui), 0);
    EXPECT_EQ(Read_raw_key(ui), 'A');
    EXPECT_EQ(Poll_run_key(ui), 0);
    EXPECT_FALSE(Key_pressed(ui));
    EXPECT_EQ(Poll_run_key(ui), 'B');
}

TEST_F(Keyboard, MousePresenceComesFromTheTerminal) {
    EXPECT_FALSE(ui.keys.Mouse_present);
    Mouse_reset(ui);
    EXPECT_TRUE(ui.keys.Mouse_present);
}

TEST_F(Keyboard, DelayIsTenthsOfSecondsAfterShowing) {
    ui.screen.Put_text(1, 1, "X", 0x07);
    Delay(ui, 3);
    EXPECT_EQ(term.Delayed_ms(), 300);
    EXPECT_EQ(term.Last_presented().At(1, 1).ch, 'X');
}

TEST_F(Keyboard, RunClockMeasuresElapsedSeconds) {
    double now = 1000.0;
    // The lambda captures now by reference, so raising it moves the clock without any real
    // waiting.
    term.Set_clock([&] { return now; });
    Start_run_clock(ui);
    now += 2.37;
    EXPECT_NEAR(Run_clock_elapsed(ui), 2.37, 1e-9);
}

TEST_F(Keyboard, CursorShapes) {
    Cursor_hidden(ui);
    EXPECT_TRUE(ui.screen.Cursor_hidden());
    Cursor_normal(ui);
    EXPECT_FALSE(ui.screen.Cursor_hidden());
    EXPECT_EQ(ui.screen.cursor_start, 6);
    EXPECT_EQ(ui.screen.cursor_end, 7);
}

}  // namespace
}  // namespace tavro
