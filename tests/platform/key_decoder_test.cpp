/*
 * Gives Decode_input the bytes a terminal sends and checks the event it makes of the front of the
 * buffer and how many bytes that took. The cases are table rows built by Key, More, Drop and
 * Click, and one parameterised test runs both the keyboard and the mouse table. A row also says
 * how long the line has been idle, since a lone ESC can be a key or the start of a sequence.
 * Separate tests cover the timeout value, the empty buffer and Alt_key_code.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro {
namespace {

struct Decode_row {
    // Becomes part of the test's name, so it must be unique within its table and made of letters,
    // digits or underscores.
    const char* name;
    std::string bytes;
    int idle_ms;
    // Expected: need_more, or the event and how many bytes it took.
    bool need_more;
    // None together with need_more false means that the bytes are taken but give no event.
    Input_event::Kind kind;
    // Letters are upper-cased here and kept as typed in raw: 'y' gives 89 and 121. For function,
    // cursor and Alt keys the value is raw plus 128, as in F1 with 59 + 128 = 187.
    int key;
    int raw;
    int consumed;
    int row = 0, column = 0, button = 0;
};

constexpr int T = 40;  // the ESC timeout the rows are written for

Decode_row Key(const char* name, std::string bytes, int key, int raw, int consumed,
               int idle = 0) {
    return {name, std::move(bytes), idle, false, Input_event::Key, key, raw, consumed};
}
// The zeros are fillers: the test returns before it compares them when more bytes are needed.
Decode_row More(const char* name, std::string bytes, int idle = 0) {
    return {name, std::move(bytes), idle, true, Input_event::None, 0, 0, 0};
}
// The consumed count matters most here, because bytes left behind would be read as typed keys on
// the next call.
Decode_row Drop(const char* name, std::string bytes, int consumed, int idle = 0) {
    return {name, std::move(bytes), idle, false, Input_event::None, 0, 0, consumed};
}
Decode_row Click(const char* name, std::string bytes, int row, int column, int button,
                 int consumed) {
    Decode_row r{name, std::move(bytes), 0, false, Input_event::Click, 0, 0, consumed};
    r.row = row;
    r.column = column;
    r.button = button;
    return r;
}

class KeyDecoder : public testing::TestWithParam<Decode_row> {};

TEST_P(KeyDecoder, DecodesTheFrontOfTheBuffer) {
    const Decode_row& row = GetParam();
    std::vector<std::uint8_t> bytes(row.bytes.begin(), row.bytes.end());
    Decode_result r = Decode_input(bytes, row.idle_ms, T);
    if (row.need_more) {
        EXPECT_EQ(r.status, Decode_result::Need_more);
        // An incomplete sequence has no event yet, so neither the event nor the count is looked
        // at.
        return;
    }
    // Stops the row here on a mismatch, since the event is meaningful just for a finished decode.
    ASSERT_EQ(r.status, Decode_result::Done);
    EXPECT_EQ(r.consumed, row.consumed);
    EXPECT_EQ(r.event.kind, row.kind);
    if (row.kind == Input_event::Key) {
        EXPECT_EQ(r.event.key, row.key);
        EXPECT_EQ(r.event.raw, row.raw);
    }
    if (row.kind == Input_event::Click) {
        EXPECT_EQ(r.event.row, row.row);
        EXPECT_EQ(r.event.column, row.column);
        EXPECT_EQ(r.event.button, row.button);
    }
}

// The rows sit on both sides of the limit: a lone ESC waits at 39 ms and is key 27 at 40 ms. A
// timed out ESC O becomes Alt-O, while a timed out ESC [ is dropped. Unknown sequences are
// swallowed whole: ESC [99x takes 5 bytes, or 99x would appear as typing. The literal for Alt-1 is
// split in two because a hex escape takes every hex digit that follows it. The NUL row uses a
// counted string because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoder,
    testing::Values(
        Key("LowerYIsUpperCasedRawKept", "y", 89, 121, 1),
        Key("UpperY", "Y", 89, 89, 1),
        Key("DigitPlain", "1", '1', '1', 1),
        Key("OnlyFirstKeyTaken", "ab", 'A', 'a', 1),
        Key("CarriageReturnIsEnter", "\r", 13, 13, 1),
        Key("LineFeedIsEnter", "\n", 13, 13, 1),
        Key("DeleteByteIsBackspace", "\x7f", 8, 8, 1),
        Key("CtrlHIsBackspace", "\x08", 8, 8, 1),
        Key("Tab", "\t", 9, 9, 1),
        Key("CtrlA", "\x01", 1, 1, 1),
        Drop("NulIgnored", std::string(1, '\0'), 1),
        Drop("Utf8LetterDropped", "\xc3\xa9x", 2),
        More("Utf8Incomplete", "\xc3"),
        More("LoneEscWaits", "\x1b", 0),
        More("LoneEscJustBeforeTimeout", "\x1b", T - 1),
        Key("LoneEscAfterTimeout", "\x1b", 27, 27, 1, T),
        Key("EscEscIsLoneEsc", "\x1b\x1b", 27, 27, 1),
        Key("EscThenEnterIsEsc", "\x1b\r", 27, 27, 1),
        Key("AltX", "\x1bx", 173, 45, 2),
        Key("AltShiftX", "\x1bX", 173, 45, 2),
        Key("AltQ", "\x1bq", 144, 16, 2),
        Key("AltH", "\x1bh", 163, 35, 2),
        Key("AltM", "\x1bm", 178, 50, 2),
        Key("Alt1", "\x1b" "1", 248, 120, 2),
        Key("Alt3", "\x1b" "3", 250, 122, 2),
        Drop("AltMinusHasNoCode", "\x1b-", 2),
        More("EscOWaitsForSs3", "\x1bO"),
        Key("EscOTimedOutIsAltO", "\x1bO", 152, 24, 2, T),
        Drop("EscBracketTimedOutDropped", "\x1b[", 2, T),
        More("CsiIncomplete", "\x1b[1;"),
        Drop("CsiPieceTimedOutDropped", "\x1b[1;", 4, T),
        Key("F1Ss3", "\x1bOP", 187, 59, 3),
        Key("F4Ss3", "\x1bOS", 190, 62, 3),
        Key("ShiftF1Ss3", "\x1bO2P", 187, 59, 4),
        Key("CtrlUpSs3", "\x1bO5A", 200, 72, 4),
        More("Ss3ModifierWaitsForItsKey", "\x1bO2"),
        Drop("Ss3ModifierCutOff", "\x1bO2", 3, T),
        Key("F1Tilde", "\x1b[11~", 187, 59, 5),
        Key("F5", "\x1b[15~", 191, 63, 5),
        Key("F6", "\x1b[17~", 192, 64, 5),
        Key("F9", "\x1b[20~", 195, 67, 5),
        Key("F10", "\x1b[21~", 196, 68, 5),
        Key("F1LinuxConsole", "\x1b[[A", 187, 59, 4),
        Key("F5LinuxConsole", "\x1b[[E", 191, 63, 4),
        Drop("F11HasNoCode", "\x1b[23~", 5),
        Key("Up", "\x1b[A", 200, 72, 3),
        Key("Down", "\x1b[B", 208, 80, 3),
        Key("Right", "\x1b[C", 205, 77, 3),
        Key("Left", "\x1b[D", 203, 75, 3),
        Key("UpApplicationMode", "\x1bOA", 200, 72, 3),
        Key("KeypadEnterApplicationMode", "\x1bOM", 13, 13, 3),
        Key("CtrlUpIsUp", "\x1b[1;5A", 200, 72, 6),
        Key("HomeCsiH", "\x1b[H", 199, 71, 3),
        Key("HomeTilde1", "\x1b[1~", 199, 71, 4),
        Key("HomeTilde7", "\x1b[7~", 199, 71, 4),
        Key("HomeSs3", "\x1bOH", 199, 71, 3),
        Key("EndCsiF", "\x1b[F", 207, 79, 3),
        Key("EndTilde4", "\x1b[4~", 207, 79, 4),
        Key("Ins", "\x1b[2~", 210, 82, 4),
        Key("Del", "\x1b[3~", 211, 83, 4),
        Key("PgUp", "\x1b[5~", 201, 73, 4),
        Key("PgDn", "\x1b[6~", 209, 81, 4),
        Key("KeyAfterSequenceLeftAlone", "\x1b[Ax", 200, 72, 3),
        Drop("UnknownCsiDropped", "\x1b[99x", 5),
        Drop("FocusReportDropped", "\x1b[?1;2c", 7)),
    [](const auto& info) { return info.param.name; });

// SGR reports give the button, then the column, then the row: 0;10;5 is button 1 at row 5, column
// 10. Ctrl adds 16 to the button number and leaves the button as it is, while 32 marks motion and
// 64 the wheel, both dropped. X10 reports add 32 to each value: byte 42 is column 10, byte 37 is
// row 5, and 34 gives 2, the right button, reported as 3. A button value of 3, byte 35, is a
// release.
INSTANTIATE_TEST_SUITE_P(
    Mouse, KeyDecoder,
    testing::Values(
        Click("SgrLeftPress", "\x1b[<0;10;5M", 5, 10, 1, 10),
        Click("SgrMiddlePress", "\x1b[<1;1;1M", 1, 1, 2, 9),
        Click("SgrRightPress", "\x1b[<2;80;25M", 25, 80, 3, 11),
        Click("SgrCtrlLeftStillLeft", "\x1b[<16;3;4M", 4, 3, 1, 10),
        Drop("SgrReleaseDropped", "\x1b[<0;10;5m", 10),
        Drop("SgrMotionDropped", "\x1b[<32;10;5M", 11),
        Drop("SgrWheelDropped", "\x1b[<64;10;5M", 11),
        More("SgrIncomplete", "\x1b[<0;10"),
        Click("X10LeftPress", std::string("\x1b[M") + char(32) + char(33 + 9) + char(33 + 4),
              5, 10, 1, 6),
        Click("X10RightPress", std::string("\x1b[M") + char(34) + char(33) + char(33), 1, 1,
              3, 6),
        Drop("X10Release", std::string("\x1b[M") + char(35) + char(40) + char(40), 6),
        More("X10Incomplete", "\x1b[M ")),
    [](const auto& info) { return info.param.name; });

TEST(KeyDecoder, TimeoutIsAParameter) {
    const std::uint8_t esc[] = {27};
    EXPECT_EQ(Decode_input(esc, 100, 200).status, Decode_result::Need_more);
    // Idle time equal to the limit already counts as timed out; with a limit of 0 the ESC is
    // decoded at once.
    EXPECT_EQ(Decode_input(esc, 200, 200).status, Decode_result::Done);
    EXPECT_EQ(Decode_input(esc, 0, 0).event.key, 27);
}

TEST(KeyDecoder, EmptyBufferNeedsMore) {
    // Even a long idle time must not produce an event out of no bytes.
    EXPECT_EQ(Decode_input({}, 1000).status, Decode_result::Need_more);
}

TEST(KeyDecoder, AltCodesOfTheWholeAlphabet) {
    // The BIOS Alt codes the menus use.
    const std::pair<char, int> codes[] = {
        {'Q', 144}, {'W', 145}, {'R', 147}, {'T', 148}, {'U', 150}, {'O', 152},
        {'P', 153}, {'A', 158}, {'S', 159}, {'F', 161}, {'G', 162}, {'H', 163},
        {'L', 166}, {'X', 173}, {'C', 174}, {'B', 176}, {'M', 178}, {'Z', 172},
        {'E', 146}, {'I', 151}, {'D', 160}, {'K', 165}, {'N', 177}, {'V', 175}};
    for (auto [letter, code] : codes) {
        // Puts the letter into the failure message, which would otherwise show two bare numbers.
        SCOPED_TRACE(letter);
        EXPECT_EQ(Alt_key_code(static_cast<std::uint8_t>(letter)), code);
    }
}

}  // namespace
}  // namespace tavro
