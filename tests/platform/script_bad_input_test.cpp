// Bad key scripts: each is refused as a whole with the line and a clear
// reason, and yields no item at all (so no dump is taken from a script that
// goes wrong further down).
#include <gtest/gtest.h>

#include <string>

#include "platform/script.h"

namespace tavro {
namespace {

struct Script_row {
    // Also the test's name in the output, so letters, digits and underscores are all it may hold.
    const char* name;
    std::string text;
    // The whole message, compared for equality, so a change of wording in the parser shows up
    // here.
    std::string error;
};

// GoogleTest finds this by the argument's namespace. Without it a failing row would be printed as
// the raw bytes of the struct.
void PrintTo(const Script_row& row, std::ostream* out) { *out << row.name; }

class Script_bad_input : public ::testing::TestWithParam<Script_row> {};

TEST_P(Script_bad_input, IsRefusedWithItsLineAndYieldsNothing) {
    const Script_row& row = GetParam();
    const Script_parse_result r = Parse_script(row.text);
    EXPECT_EQ(r.error, row.error);
    EXPECT_TRUE(r.items.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Script_bad_input,
    ::testing::Values(
        // malformed
        Script_row{"UnknownKey", "ESC\nF11", "line 2: unknown token \"F11\""},
        Script_row{"AltWithoutLetter", "ALT-", "line 1: unknown token \"ALT-\""},
        Script_row{"ClickOffTheScreen", "CLICK 26 1", "line 1: CLICK needs a row 1..25 and a column 1..80"},
        Script_row{"ClickColumnZero", "RCLICK 1 0", "line 1: RCLICK needs a row 1..25 and a column 1..80"},
        Script_row{"ClickQuotedNumbers", "CLICK \"1\" \"2\"",
                   "line 1: CLICK needs a row 1..25 and a column 1..80"},
        Script_row{"DumpOfNothing", "DUMP \"\"", "line 1: DUMP needs a file name"},
        Script_row{"BadTokenAfterADump", "DUMP screen.txt\n\nENTER\nF13",
                   "line 4: unknown token \"F13\""},
        // cut short
        Script_row{"QuoteNotClosed", "ENTER\n\"abc\ndef", "line 2: unterminated quoted text"},
        Script_row{"ClickWithoutColumn", "CLICK 3", "line 1: CLICK needs a row 1..25 and a column 1..80"},
        Script_row{"DumpWithoutName", "DUMPATTR", "line 1: DUMPATTR needs a file name"},
        Script_row{"EscapeAtTheEnd", "\"abc\\", "line 1: unterminated quoted text"},
        // oversized
        Script_row{"TokenOfAMegabyte", std::string(1 << 20, 'K'),
                   "line 1: unknown token \"" + std::string(40, 'K') + "...\""},
        Script_row{"ClickRowOfTwentyDigits", "CLICK 99999999999999999999 1",
                   "line 1: CLICK needs a row 1..25 and a column 1..80"},
        // binary
        Script_row{"ControlBytesAreShownEscaped", std::string("ESC \x01\x1B[2J\x7F\xFF", 11),
                   "line 1: unknown token \"\\x01\\x1B[2J\\x7F\\xFF\""},
        Script_row{"NonAsciiInQuotes", "\"\xC3\xA9\"", "line 1: quoted text may hold printable ASCII only"},
        Script_row{"TabInQuotes", "\"a\tb\"", "line 1: quoted text may hold printable ASCII only"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Script_bad_input_empty, EmptyAndBlankScriptsAreValidAndEmpty) {
    for (const char* text : {"", " \n\t\r\n "}) {
        const Script_parse_result r = Parse_script(text);
        // An empty item list is also what a refused script gives, so ok() is what tells the two
        // apart.
        EXPECT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(r.items.empty());
    }
}

}  // namespace
}  // namespace tavro
