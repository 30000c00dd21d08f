/*
 * Drives the message row, row 25, through a real Ui on a fake terminal and checks its characters,
 * colours and clickable spots. Queued keys and clicks must be in place before a call that waits,
 * because the call consumes them before it returns. What such a call leaves behind is read from
 * ui.screen, while text already taken down again is read from the last screen the terminal was
 * given. Saved rows, spots and the nesting depth live together in ui.messages, so the nesting
 * tests compare all three after each round of showing and restoring.
 */
#include "ui/message_line.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen_dump.h"
#include "ui/keyboard.h"
#include "ui/ui_fixture.h"

namespace tavro {
namespace {

// Adds row 25 readers to the shared fixture. Columns count from 1, so a string index is the column
// minus 1.
class MessageLine : public Ui_fixture {
protected:
    // Clears to 0x07, an attribute none of these tests expects on the row, so a cell the code
    // failed to paint cannot pass for a painted 0x70.
    void SetUp() override { ui.screen.Clear(0x07); }
    std::string Row25() const { return Row_text(ui.screen, 25); }
    // Reads what the terminal was last asked to show. Prompts and alerts have already put the old
    // row back when they return, so their text can be seen here but not in ui.screen.
    std::string Row25_shown() const { return Row_text(term.Last_presented(), 25); }
    std::uint8_t Attr(int column) const { return ui.screen.At(25, column).attr; }
    void Pull_down_hints() {
        Build_key_hints(ui, 0x70, 0x74,
                        {{Key_up, ""}, {Key_down, "-Pick topic  "}, {Key_return, "-Go to topic  "},
                         {Key_escape, "-Exit menu  "}, {Key_F10, "-Main menu  "}});
    }
};

// Each markup is a dollar sign, a key number in three places padded with a blank, the label, and a
// closing dollar sign. Only the label takes up columns: "Press " fills 1 to 6, ESC lands on 7 to
// 9, " to stop, " fills 10 to 19 and Return lands on 20 to 25.
constexpr const char* Stop_prompt = "Press $ 27ESC$ to stop, $ 13Return$ to continue ...";

TEST_F(MessageLine, MarkupShowsLabelsHighlightedAndBlinksTheTail) {
    Show_message(ui, Stop_prompt);
    const std::string shown = "Press ESC to stop, Return to continue ...";
    EXPECT_EQ(Row25(), shown + std::string(80 - shown.size(), ' '));
    for (int c = 1; c <= 80; ++c) {
        SCOPED_TRACE(c);
        std::uint8_t expected = 0x70;
        if ((c >= 7 && c <= 9) || (c >= 20 && c <= 25)) expected = 0x4F;
        // The shown text is 41 characters long, so its last three are columns 39 to 41. Blinking
        // is bit 0x80 added to the colour, giving 0xF0 there.
        if (c >= 39 && c <= 41) expected |= 0x80;
        EXPECT_EQ(Attr(c), expected);
    }
    ASSERT_EQ(ui.messages.Hot_spots.size(), 2u);
    EXPECT_EQ(ui.messages.Hot_spots[0], (Hot_spot{7, 9, 27}));
    EXPECT_EQ(ui.messages.Hot_spots[1], (Hot_spot{20, 25, 13}));
}

struct Spot_row {
    const char* name;
    int column;
    int key;
};

class MessageHotSpots : public MessageLine, public testing::WithParamInterface<Spot_row> {};

TEST_P(MessageHotSpots, ClickColumnGivesKey) {
    Show_message(ui, Stop_prompt);
    EXPECT_EQ(Hot_spot_key(ui, GetParam().column), GetParam().key);
}

// Both ends of a spot belong to it. Columns 6, 10 and 26 lie one step outside a label and must
// give 0, meaning no key.
INSTANTIATE_TEST_SUITE_P(
    StopPrompt, MessageHotSpots,
    testing::Values(Spot_row{"BeforeEsc", 6, 0}, Spot_row{"EscFirst", 7, 27},
                    Spot_row{"EscMiddle", 8, 27}, Spot_row{"EscLast", 9, 27},
                    Spot_row{"AfterEsc", 10, 0}, Spot_row{"ReturnFirst", 20, 13},
                    Spot_row{"ReturnLast", 25, 13}, Spot_row{"AfterReturn", 26, 0},
                    Spot_row{"FarRight", 80, 0}),
    [](const auto& info) { return info.param.name; });

// The number 163 fills all three places with no padding, so the label must start right after its
// last digit and not lose its first letter.
TEST_F(MessageLine, MarkupKeysOfThreeDigits) {
    Show_message(ui, " Power Down mode has been set. Do Reset Hardware $163AltH$ or press $ 27ESC$ ...");
    ASSERT_EQ(ui.messages.Hot_spots.size(), 2u);
    EXPECT_EQ(ui.messages.Hot_spots[0].key, 163);
    EXPECT_EQ(Row25().substr(ui.messages.Hot_spots[0].first_column - 1, 4), "AltH");
    EXPECT_EQ(ui.messages.Hot_spots[0].last_column - ui.messages.Hot_spots[0].first_column, 3);
    EXPECT_EQ(ui.messages.Hot_spots[1].key, 27);
}

// Three characters are not enough for a blinking tail; with four, the last three blink and column
// 1 stays steady. The second message is one longer than the first to pin that limit.
TEST_F(MessageLine, ShortMessagesDoNotBlink) {
    Show_message(ui, "abc");
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(Attr(c), 0x70) << c;
    Restore_message(ui);
    Show_message(ui, "abcd");
    EXPECT_EQ(Attr(1), 0x70);
    EXPECT_EQ(Attr(2), 0xF0);
    EXPECT_EQ(Attr(4), 0xF0);
    EXPECT_EQ(Attr(5), 0x70);
}

TEST_F(MessageLine, TextIsCutTo80BeforeMarkup) {
    std::string text(79, 'x');
    text += "$ 13Return$";
    Show_message(ui, text);
    // Only the "$" survives the cut: a markup opened at column 80 with no label.
    EXPECT_EQ(Row25(), std::string(79, 'x') + " ");
}

// The colours are read from ui.messages when the message is drawn. The E of ESC is at column 8,
// after a blank, "Press" and another blank.
TEST_F(MessageLine, ColoursComeFromTheTopWindow) {
    ui.messages.Normal_attr = 0x70;
    ui.messages.Highlight_attr = 0x74;  // a text window
    Show_message(ui, " Press $ 27ESC$ to return ...");
    EXPECT_EQ(Attr(1), 0x70);
    EXPECT_EQ(Attr(8), 0x74);
}

// Each level saves the row and its spots, so restoring must bring back both, in reverse order,
// down to the key hints. "level 1 " is eight characters long, which puts the ESC label at column 9
// on each level.
TEST_F(MessageLine, FiveNestedLevelsRestoreInReverse) {
    Pull_down_hints();
    const std::string hints = Row25();
    const auto hint_spots = ui.messages.Hot_spots;
    std::string rows[5];
    for (int i = 0; i < 5; ++i) {
        Show_message(ui, "level " + std::to_string(i + 1) + " $ 27ESC$");
        rows[i] = Row25();
        EXPECT_EQ(ui.messages.Depth, i + 1);
        EXPECT_EQ(Hot_spot_key(ui, 9), 27);
    }
    for (int i = 4; i >= 1; --i) {
        Restore_message(ui);
        EXPECT_EQ(Row25(), rows[i - 1]) << i;
    }
    Restore_message(ui);
    EXPECT_EQ(ui.messages.Depth, 0);
    EXPECT_EQ(Row25(), hints);
    EXPECT_EQ(ui.messages.Hot_spots, hint_spots);
    EXPECT_EQ(Hot_spot_key(ui, 3), Key_up);
    Restore_message(ui);  // at depth 0: nothing
    EXPECT_EQ(Row25(), hints);
    EXPECT_EQ(ui.messages.Depth, 0);
}

// Five levels is the limit. The refused message must leave depth, row and spots as the fifth level
// set them, and the alert is visible only on the presented screen since the row is put back after
// the key.
TEST_F(MessageLine, SixthLevelAlertsAndChangesNothing) {
    for (int i = 0; i < 5; ++i) Show_message(ui, "level " + std::to_string(i + 1) + " $ 13x$");
    const std::string fifth = Row25();
    const auto spots = ui.messages.Hot_spots;
    term.Add_key('Z');
    Show_message(ui, "sixth");
    EXPECT_FALSE(term.Input_left());  // the alert waited for a key
    std::string alert = "IEC10: pretekl bufr pro radek 25";
    EXPECT_EQ(Row25_shown(), alert + std::string(80 - alert.size(), ' '));
    EXPECT_EQ(term.Last_presented().At(25, 1).attr, 0x7F);
    EXPECT_EQ(ui.messages.Depth, 5);
    EXPECT_EQ(Row25(), fifth);
    EXPECT_EQ(ui.messages.Hot_spots, spots);
}

// Keys outside the accepted list are swallowed: 'y', the space and F1 go by before Return answers.
// The queued 'A' must survive, which shows that reading stops at the answer.
TEST_F(MessageLine, PromptWaitsForOneOfItsKeys) {
    term.Add_raw('y');
    term.Add_key(' ');
    term.Add_key(Key_F1);
    term.Add_key(Key_return);
    term.Add_key('A');
    Pull_down_hints();
    const std::string hints = Row25();
    EXPECT_EQ(Prompt(ui, Stop_prompt, {27, 13}), 13);
    EXPECT_EQ(Row25_shown().substr(0, 5), "Press");
    EXPECT_EQ(Row25(), hints);
    EXPECT_EQ(ui.messages.Depth, 0);
    EXPECT_EQ(Read_raw_key(ui), 'A');  // nothing more was read
}

TEST_F(MessageLine, PromptAnsweredByClickingALabel) {
    term.Add_click(25, 30);  // on the line but on no label: nothing
    term.Add_click(25, 8);   // the S of ESC
    EXPECT_EQ(Prompt(ui, Stop_prompt, {27, 13}), 27);
    EXPECT_FALSE(term.Input_left());
    term.Add_click(25, 22);  // the t of Return
    EXPECT_EQ(Prompt(ui, Stop_prompt, {27, 13}), 13);
}

// A repeated key in the list acts as a single choice: 13 is skipped although it is a common
// answer, and 27 is taken.
TEST_F(MessageLine, PromptWithSameKeyTwice) {
    term.Add_key(13);
    term.Add_key(27);
    EXPECT_EQ(Prompt(ui, "  Press $ 27ESC$ to continue ...", {27, 27}), 27);
    EXPECT_FALSE(term.Input_left());
}

// The pair {0, 0} accepts whatever comes first. Here that is a click outside row 25, reported as
// 27, and the 'B' behind it stays queued.
TEST_F(MessageLine, PromptForAnyKeyTakesExactlyOne) {
    term.Add_click(10, 10, 3);
    term.Add_key('B');
    EXPECT_EQ(Prompt(ui, " Press any key to continue ...", {0, 0}), 27);
    EXPECT_EQ(Read_raw_key(ui), 'B');
}

TEST_F(MessageLine, PressAnyKeyFollowsTheLanguage) {
    term.Add_key('A');
    term.Add_key('B');
    EXPECT_EQ(Press_any_key(ui), 'A');
    EXPECT_EQ(Row25_shown().substr(0, 19), " Press any key ... ");
    // Language 0 selects the Czech text, and the next call picks it up without any redraw.
    ui.Language = 0;
    EXPECT_EQ(Press_any_key(ui), 'B');
    EXPECT_EQ(Row25_shown().substr(0, 13), " Stiskni ... ");
}

// Labels and texts are laid end to end from column 3. A spot covers its label and the text behind
// it, such as 18 to 33 for Enter, while the highlight covers the label alone. Up has an empty
// text, so its spot is the single column 3.
TEST_F(MessageLine, KeyHintsOfAPullDown) {
    Pull_down_hints();
    const std::string expected =
        "  \x18\x19-Pick topic  <\xD9-Go to topic  ESC-Exit menu  F10-Main menu  ";
    Text_screen want;
    want.Put_text(1, 1, expected, 0x70);
    // The expected text is also drawn on a screen and read back with Row_text, so both sides pass
    // through the same character conversion.
    EXPECT_EQ(Row25(), Row_text(want, 1).substr(0, Row25().size()));
    EXPECT_EQ(Attr(1), 0x70);
    EXPECT_EQ(Attr(3), 0x74);   // up label
    EXPECT_EQ(Attr(4), 0x74);   // down label
    EXPECT_EQ(Attr(5), 0x70);   // its text
    EXPECT_EQ(Attr(18), 0x74);  // "<" of Enter
    EXPECT_EQ(Attr(19), 0x74);
    ASSERT_EQ(ui.messages.Hot_spots.size(), 5u);
    EXPECT_EQ(ui.messages.Hot_spots[0], (Hot_spot{3, 3, Key_up}));
    EXPECT_EQ(ui.messages.Hot_spots[1], (Hot_spot{4, 17, Key_down}));
    EXPECT_EQ(ui.messages.Hot_spots[2], (Hot_spot{18, 33, Key_return}));
    EXPECT_EQ(Hot_spot_key(ui, 40), Key_escape);
    EXPECT_EQ(Hot_spot_key(ui, 60), Key_F10);
    EXPECT_EQ(Hot_spot_key(ui, 2), 0);
}

// A key with no label loses its text as well and leaves no gap: F9 starts at column 3, and its ten
// characters end at column 12.
TEST_F(MessageLine, KeysWithoutLabelAreLeftOff) {
    Build_key_hints(ui, 0x70, 0x4F, {{Key_pgup, "-Up  "}, {Key_F9, "-Renew  "}, {Key_alt_x, "-X"}});
    ASSERT_EQ(ui.messages.Hot_spots.size(), 1u);
    EXPECT_EQ(ui.messages.Hot_spots[0], (Hot_spot{3, 12, Key_F9}));
    EXPECT_EQ(Row25().substr(0, 12), "  F9-Renew  ");
}

struct Label_row {
    const char* name;
    int key;
    std::string label;
};

class KeyLabels : public testing::TestWithParam<Label_row> {};

// Codes with no label give an empty string, which is what makes the hint line drop them.
TEST_P(KeyLabels, Table) { EXPECT_EQ(Key_label(GetParam().key), GetParam().label); }

INSTANTIATE_TEST_SUITE_P(
    All, KeyLabels,
    testing::Values(Label_row{"Enter", 13, "<\xD9"}, Label_row{"Esc", 27, "ESC"},
                    Label_row{"Space", 32, "SP"}, Label_row{"F1", 187, "F1"},
                    Label_row{"F10", 196, "F10"}, Label_row{"Up", 200, "\x18"},
                    Label_row{"Left", 203, "<-"}, Label_row{"Right", 205, "->"},
                    Label_row{"Down", 208, "\x19"}, Label_row{"PgUpNone", 201, ""},
                    Label_row{"LetterNone", 'A', ""}),
    [](const auto& info) { return info.param.name; });

// The label is written into the existing row and its spot is appended, so the hint spots keep
// their places. No key is passed in: the spot's key 'R' is the label's first character, which is
// also the one cell drawn in the cursor colour.
TEST_F(MessageLine, HotLabelAddsOneMoreSpot) {
    Build_key_hints(ui, 0x70, 0x4F, {{Key_escape, "-Exit  "}});
    ui.messages.Cursor_attr = 0x4F;
    Add_hot_label(ui, "R-Rep ", 69, 74);
    EXPECT_EQ(Row25().substr(68, 6), "R-Rep ");
    EXPECT_EQ(Attr(69), 0x4F);
    EXPECT_EQ(Attr(70), 0x70);
    ASSERT_EQ(ui.messages.Hot_spots.size(), 2u);
    EXPECT_EQ(ui.messages.Hot_spots[1], (Hot_spot{69, 74, 'R'}));
    EXPECT_EQ(Hot_spot_key(ui, 72), 'R');
}

// An alert uses no message level, so Depth stays 0, and it paints all 80 columns in 0x7F.
// Afterwards text, colours and spots must match the earlier hints.
TEST_F(MessageLine, AlertLineWaitsAndPutsTheRowBack) {
    Pull_down_hints();
    const std::string hints = Row25();
    const auto spots = ui.messages.Hot_spots;
    term.Add_click(5, 5, 3);
    Alert_line(ui, "IE11: chyba POP menu ");
    std::string shown = "IE11: chyba POP menu ";
    EXPECT_EQ(Row25_shown(), shown + std::string(80 - shown.size(), ' '));
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(term.Last_presented().At(25, c).attr, 0x7F);
    EXPECT_EQ(Row25(), hints);
    EXPECT_EQ(Attr(3), 0x74);
    EXPECT_EQ(ui.messages.Hot_spots, spots);
    EXPECT_EQ(ui.messages.Depth, 0);
}

TEST_F(MessageLine, SoundsRingTheBell) {
    Error_beep(ui);
    Click_sound(ui);
    EXPECT_EQ(term.Beeps(), 2);
}

}  // namespace
}  // namespace tavro
