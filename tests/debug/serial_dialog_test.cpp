// The dialog file's steps, durations and escapes, and the dialog as the
// serial line's peer on a machine whose cycle count the test sets.
#include "debug/serial_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro {
namespace {

// Two parsers are checked against tables and literal texts by exact result, then the parsed steps
// are handed to a dialog that the tests drive by hand. No program runs: a test sets the machine's
// cycle count, then calls Peek, Take, Sent or Check, and the dialog measures its gaps and limits
// against that count. Finished steps come back as lines through a callback, and the end of the
// dialog shows as a stop request in the shared simulator. With this cycle time of 1 us,
// microseconds and cycles are the same number.
constexpr long double Tcy_12mhz = 1e-6L;

struct Duration_row {
    const char* text;
    // Seconds per machine cycle; a time in seconds divided by it gives the cycles, while a count
    // written as "cycles" does not depend on it.
    long double tcy;
    long long cycles;  // -1: not a duration
};

class Dialog_duration : public ::testing::TestWithParam<Duration_row> {};

TEST_P(Dialog_duration, AsMachineCycles) {
    const Duration_row& row = GetParam();
    const auto cycles = Parse_dialog_duration(row.text, row.tcy);
    // Zero is a real duration, so "0cycles" takes the other branch and must yield a value; only
    // negative rows demand an empty result.
    if (row.cycles < 0) {
        EXPECT_FALSE(cycles.has_value());
    } else {
        // Ends the row here on an empty result, before the next line dereferences it.
        ASSERT_TRUE(cycles.has_value());
        EXPECT_EQ(*cycles, static_cast<std::uint64_t>(row.cycles));
    }
}

// At 12 MHz a machine cycle is 1 us; at 11.0592 MHz 1.085 us, so 20 ms are
// 18432 cycles; at 40 MHz 0.3 us, 250 us are 833.3, rounded.
INSTANTIATE_TEST_SUITE_P(
    Table, Dialog_duration,
    ::testing::Values(Duration_row{"250us", Tcy_12mhz, 250}, Duration_row{"20ms", Tcy_12mhz, 20000},
                      Duration_row{"2s", Tcy_12mhz, 2000000},
                      Duration_row{"1.5ms", Tcy_12mhz, 1500},
                      Duration_row{"100000cycles", Tcy_12mhz, 100000},
                      Duration_row{"20ms", 12.0L / 11.0592e6L, 18432},
                      Duration_row{"250us", 12.0L / 40e6L, 833},
                      Duration_row{"0cycles", Tcy_12mhz, 0}, Duration_row{"20", Tcy_12mhz, -1},
                      Duration_row{"ms", Tcy_12mhz, -1}, Duration_row{"1.5cycles", Tcy_12mhz, -1},
                      Duration_row{"2 s", Tcy_12mhz, -1}, Duration_row{"1..2s", Tcy_12mhz, -1},
                      Duration_row{".5s", Tcy_12mhz, -1}, Duration_row{"-1s", Tcy_12mhz, -1},
                      Duration_row{"5min", Tcy_12mhz, -1}));

TEST(Serial_dialog_parse, StepsWithTheirTextsAndTimes) {
    const char* text =
        "# a comment line\r\n"
        "\n"
        "send \"AT\\r\"   # the modem's greeting\n"
        "send \"\\x00\\xFFq\\\"\\\\\\t\\n\" every 5ms\n"
        "expect \"OK # not a comment\"\n"
        "  expect \"READY\" within 2s\n"
        "wait 250us\n";
    std::vector<Dialog_step> steps;
    std::string error;
    ASSERT_TRUE(Parse_serial_dialog(text, Tcy_12mhz, steps, error)) << error;
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].kind, Dialog_step_kind::Send);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[0].text, "AT\r");
    EXPECT_EQ(steps[0].cycles, 0u);
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end. The seven bytes are 00, FF, q, quote, backslash, tab and LF.
    EXPECT_EQ(steps[1].text, std::string("\x00\xFFq\"\\\t\n", 7));
    EXPECT_EQ(steps[1].cycles, 5000u);
    EXPECT_EQ(steps[2].kind, Dialog_step_kind::Expect);
    // A # between the quotes belongs to the text; the one after the first send's closing quote
    // starts a comment.
    EXPECT_EQ(steps[2].text, "OK # not a comment");
    EXPECT_EQ(steps[2].cycles, 1000000u);  // within 1s unless told
    EXPECT_EQ(steps[2].duration_source, "1s");
    EXPECT_EQ(steps[3].line, 6);
    EXPECT_EQ(steps[3].text_source, "READY");
    EXPECT_EQ(steps[3].cycles, 2000000u);
    EXPECT_EQ(steps[4].kind, Dialog_step_kind::Wait);
    EXPECT_EQ(steps[4].cycles, 250u);
}

// A dialog file may spell its hex digits in either case.
TEST(Serial_dialog_parse, HexEscapesTakeEitherCase) {
    std::vector<Dialog_step> steps;
    std::string error;
    ASSERT_TRUE(Parse_serial_dialog("send \"\\xab\\xCD\\xeF\"\n", Tcy_12mhz, steps, error)) << error;
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].text, "\xAB\xCD\xEF");
}

struct Malformed_row {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    const char* text;
    // The whole message, compared exactly: line number, reason, then the offending line as
    // written. Rewording a message in the parser breaks its row.
    const char* error;
};

class Serial_dialog_malformed : public ::testing::TestWithParam<Malformed_row> {};

TEST_P(Serial_dialog_malformed, NamesTheLineAndItsText) {
    std::vector<Dialog_step> steps;
    std::string error;
    EXPECT_FALSE(Parse_serial_dialog(GetParam().text, Tcy_12mhz, steps, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Serial_dialog_malformed,
    ::testing::Values(
        Malformed_row{"UnknownStep", "wait 1ms\nsned \"x\"\n",
                      "line 2: unknown step \"sned\" (send, expect or wait): sned \"x\""},
        Malformed_row{"NoClosingQuote", "send \"abc\n",
                      "line 1: the text has no closing quote: send \"abc"},
        Malformed_row{"NoQuotes", "expect OK\n", "line 1: a quoted text is missing: expect OK"},
        Malformed_row{"BadEscape", "send \"\\q\"", "line 1: unknown escape \\q: send \"\\q\""},
        Malformed_row{"ShortHexEscape", "send \"\\x4\"",
                      "line 1: \\x needs two hexadecimal digits: send \"\\x4\""},
        Malformed_row{"WithinOnSend", "send \"a\" within 1s",
                      "line 1: \"within\" where every or the line's end belongs: send \"a\" within 1s"},
        Malformed_row{"NoDuration", "expect \"a\" within",
                      "line 1: a duration is missing: expect \"a\" within"},
        Malformed_row{"BadDuration", "\n\nwait 3 ms",
                      "line 3: \"3\" is no duration (250us, 20ms, 2s or 100000cycles): wait 3 ms"},
        Malformed_row{"TrailingWords", "wait 1ms please",
                      "line 1: unexpected \"please\" at the end: wait 1ms please"}),
    [](const ::testing::TestParamInfo<Malformed_row>& info) { return std::string(info.param.name); });

TEST(Serial_dialog_escape, PrintableAsItselfTheRestEscaped) {
    // Eleven bytes, counted explicitly because of the zero byte inside. The tilde (7E) is the last
    // character to pass unchanged; 7F and E9 come out as uppercase hex escapes.
    EXPECT_EQ(Escape_dialog_text(std::string("OK\r\n\t\"\\\x00\x7F\xE9~", 11)),
              "OK\\r\\n\\t\\\"\\\\\\x00\\x7F\\xE9~");
}

// The dialog as the line's peer: the test moves the cycle count and plays
// the receiver (Peek, Take) and the transmitter (Sent).
class Serial_dialog_run : public ::testing::Test {
protected:
    std::unique_ptr<Simulator> sim = Make_simulator();
    std::vector<std::string> progress;

    Serial_dialog Make(const char* text) {
        std::vector<Dialog_step> steps;
        std::string error;
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void.
        EXPECT_TRUE(Parse_serial_dialog(text, Tcy_12mhz, steps, error)) << error;
        // The dialog gets the fixture's simulator and a callback holding this, so it must not
        // outlive the fixture; the tests keep it as a local.
        return Serial_dialog(*sim, std::move(steps),
                             [this](const std::string& line) { progress.push_back(line); });
    }
    // Only moves the count; the tests follow it with Peek, Check or Sent to have the dialog act on
    // the new time.
    void At(std::int32_t cycle) { Set_cycles(sim->m, cycle); }
};

TEST_F(Serial_dialog_run, SendEveryOffersEachByteItsTimeAfterTheLast) {
    Serial_dialog d = Make("send \"ab\" every 100cycles\n");
    std::uint8_t ch = 0;
    ASSERT_TRUE(d.Peek(ch, false));
    EXPECT_EQ(ch, 'a');
    // The gap runs from the moment a byte is taken, not from when it was offered: taken at 40, the
    // next is due at 40 + 100 = 140, and 139 is still too early.
    At(40);
    d.Take();
    At(139);
    EXPECT_FALSE(d.Peek(ch, false));
    At(140);
    ASSERT_TRUE(d.Peek(ch, false));
    EXPECT_EQ(ch, 'b');
    // Offering the last byte does not finish the dialog; taking it does.
    EXPECT_EQ(sim->run.Stop_request, 0);
    d.Take();
    EXPECT_EQ(d.State(), Dialog_state::Done);
    EXPECT_EQ(sim->run.Stop_request, 1);  // the run ends after this instruction
    EXPECT_FALSE(d.Peek(ch, false));
    EXPECT_EQ(progress, std::vector<std::string>{"dialog line 1: sent \"ab\" at cycle 140"});
}

TEST_F(Serial_dialog_run, ExpectMatchesWhatCameSinceTheLastMatch) {
    Serial_dialog d = Make("expect \"OK\"\nexpect \"OK\" within 50cycles\nwait 10cycles\n");
    // The first OK ends at the third byte. The trailing O stays pending, so the K sent alone at
    // cycle 20 completes the second match.
    for (const char c : std::string("xOKyO")) d.Sent(static_cast<std::uint8_t>(c));
    // The first OK is used up; the second expect waits, from cycle 0.
    EXPECT_EQ(d.State(), Dialog_state::Running);
    EXPECT_EQ(d.Deadline(), std::optional<std::uint64_t>(50));
    At(20);
    d.Sent('K');
    EXPECT_EQ(d.Deadline(), std::optional<std::uint64_t>(30));  // the wait, from cycle 20
    At(29);
    // No byte arrives during a wait, so Check is what ends it, at 20 + 10 = 30 and not at 29.
    d.Check();
    EXPECT_EQ(d.State(), Dialog_state::Running);
    At(30);
    d.Check();
    EXPECT_EQ(d.State(), Dialog_state::Done);
    EXPECT_EQ(progress.size(), 3u);
}

TEST_F(Serial_dialog_run, AnExpectThatTimesOutNamesItsLineAndTheLastBytes) {
    Serial_dialog d = Make("\nexpect \"PROMPT>\" within 2ms\n");
    std::string noise;
    for (int i = 0; i < 250; ++i) noise += static_cast<char>('a' + i % 26);
    noise += "\r\n";
    for (const char c : noise) d.Sent(static_cast<std::uint8_t>(c));
    At(1999);
    d.Check();
    EXPECT_EQ(d.State(), Dialog_state::Running);
    At(2000);
    d.Check();
    // The failure text is compared only once the dialog has failed.
    ASSERT_EQ(d.State(), Dialog_state::Failed);
    // The last 200 bytes: from index 52 of the noise, ending in CR LF.
    EXPECT_EQ(d.Failure(), "dialog line 2: \"PROMPT>\" not received within 2ms; last received: \"" +
                               noise.substr(52, 198) + "\\r\\n\"");
}

}  // namespace
}  // namespace tavro
