/*
 * Checks what Parse_script makes of script text. One table holds valid scripts with the items they
 * must give, and Describe turns those items into short strings so that a whole list can be
 * compared at once. The other table holds scripts that must be refused, with a piece of the
 * message they must give.
 */
#include "platform/script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace tavro {
namespace {

// Compact expectation: "K<code>/<raw>" for a key, "C<button>@row,col" for a
// click, "D:path" and "A:path" for dumps.
std::string Describe(const Script_item& item) {
    std::ostringstream out;
    const Input_event& e = item.event;
    // The item's own kind is tested first because a dump is described by its path, and its event
    // says nothing. What is left and is not a click is taken for a key.
    if (item.kind == Script_item::Dump)
        out << "D:" << item.path;
    else if (item.kind == Script_item::Dump_attr)
        out << "A:" << item.path;
    else if (e.kind == Input_event::Click)
        out << 'C' << e.button << '@' << e.row << ',' << e.column;
    else
        out << 'K' << e.key << '/' << e.raw;
    return out.str();
}

struct Parse_row {
    const char* name;
    std::string text;
    std::vector<std::string> items;
};

class ScriptParser : public testing::TestWithParam<Parse_row> {};

TEST_P(ScriptParser, ParsesTokens) {
    const Parse_row& row = GetParam();
    Script_parse_result r = Parse_script(row.text);
    // Stops at a refused script and shows the parser's reason, which says more than an empty list
    // would.
    ASSERT_TRUE(r.ok()) << r.error;
    std::vector<std::string> got;
    for (const Script_item& item : r.items) got.push_back(Describe(item));
    // Comparing the full lists also catches a missing, extra or misplaced item.
    EXPECT_EQ(got, row.items);
}

// Quoted text becomes one key per character, upper-cased in the first number and as typed in the
// second: a is K65/97, B is K66/66. In QuotedEscapes the script holds a quote and a backslash,
// each behind a backslash, giving 34 and 92. Empty quotes add no item. CLICK is button 1 and
// RCLICK button 3. Named keys carry the same pairs that the key decoder gives, such as F10 with 68
// + 128 = 196. A carriage return separates tokens like a blank.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ScriptParser,
    testing::Values(
        Parse_row{"Empty", "  \n\t ", {}},
        Parse_row{"PlainKeys", "ESC ENTER SPACE BS TAB",
                  {"K27/27", "K13/13", "K32/32", "K8/8", "K9/9"}},
        Parse_row{"FunctionKeys", "F1 F2 F9 F10", {"K187/59", "K188/60", "K195/67", "K196/68"}},
        Parse_row{"CursorKeys", "UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL",
                  {"K200/72", "K208/80", "K203/75", "K205/77", "K199/71", "K207/79",
                   "K201/73", "K209/81", "K210/82", "K211/83"}},
        Parse_row{"AltKeys", "ALT-A ALT-X ALT-Z ALT-1 ALT-2 ALT-3",
                  {"K158/30", "K173/45", "K172/44", "K248/120", "K249/121", "K250/122"}},
        Parse_row{"NamesAreCaseBlind", "esc Alt-x f10", {"K27/27", "K173/45", "K196/68"}},
        Parse_row{"QuotedTextTypedCharByChar", "\"a B1\"",
                  {"K65/97", "K32/32", "K66/66", "K49/49"}},
        Parse_row{"QuotedEscapes", R"("\"\\")", {"K34/34", "K92/92"}},
        Parse_row{"QuotedEmpty", "\"\" ESC", {"K27/27"}},
        Parse_row{"Clicks", "CLICK 25 80 RCLICK 1 1", {"C1@25,80", "C3@1,1"}},
        Parse_row{"Dumps", "DUMP a.txt DUMPATTR \"b c.txt\"", {"D:a.txt", "A:b c.txt"}},
        Parse_row{"TokensAcrossLines", "F10\n\"x\"\r\nDUMP s1\n",
                  {"K196/68", "K88/120", "D:s1"}}),
    [](const auto& info) { return info.param.name; });

struct Bad_row {
    // Serves as the test's name too, so it must differ from the others in this table.
    const char* name;
    std::string text;
    std::string error;  // the message must contain this
};

class ScriptParserErrors : public testing::TestWithParam<Bad_row> {};

TEST_P(ScriptParserErrors, RejectsWithLineAndReason) {
    Script_parse_result r = Parse_script(GetParam().text);
    EXPECT_FALSE(r.ok());
    // The first word of several rows is a valid ESC; it must not be returned along with the error.
    EXPECT_TRUE(r.items.empty());
    // A search and not a comparison, so a row may leave out the line number or give just the start
    // of the message.
    EXPECT_NE(r.error.find(GetParam().error), std::string::npos) << r.error;
}

// Row 0 and column 81 lie just outside the allowed ranges. A number must fill its whole token, so
// 5x is refused instead of being read as 5. ALT-1 to ALT-3 are known names, while ALT-4 is not.
INSTANTIATE_TEST_SUITE_P(
    Bad, ScriptParserErrors,
    testing::Values(
        Bad_row{"UnknownName", "ESC\nENTRE", "line 2: unknown token \"ENTRE\""},
        Bad_row{"F11", "F11", "unknown token \"F11\""},
        Bad_row{"Alt4", "ALT-4", "unknown token"},
        Bad_row{"AltTwoLetters", "ALT-XY", "unknown token"},
        Bad_row{"ClickWithoutColumn", "CLICK 3", "CLICK needs a row 1..25 and a column 1..80"},
        Bad_row{"ClickRowZero", "CLICK 0 5", "CLICK needs"},
        Bad_row{"ClickColumn81", "RCLICK 5 81", "RCLICK needs"},
        Bad_row{"ClickNotNumber", "CLICK a 5", "CLICK needs"},
        Bad_row{"ClickTrailingJunk", "CLICK 5x 5", "CLICK needs"},
        Bad_row{"DumpWithoutPath", "ESC DUMP", "DUMP needs a file name"},
        Bad_row{"DumpattrEmptyPath", "DUMPATTR \"\"", "DUMPATTR needs a file name"},
        Bad_row{"Unterminated", "ESC\n\"abc", "line 2: unterminated quoted text"},
        Bad_row{"NonAsciiInQuotes", "\"\xc3\xa9\"", "printable ASCII"},
        Bad_row{"TabInQuotes", "\"a\tb\"", "printable ASCII"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tavro
