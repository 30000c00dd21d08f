#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro {
namespace {

struct Shown_row {
    const char* name;
    std::string text;
    std::size_t longest;
    std::string shown;
};

class Shown_text_test : public ::testing::TestWithParam<Shown_row> {};

TEST_P(Shown_text_test, AsAMessageShowsIt) {
    EXPECT_EQ(Shown_text(GetParam().text, GetParam().longest), GetParam().shown);
}

const Shown_row shown_rows[] = {
    {"PlainTextStays", "x.map: line 2: bad address \"12G4\"", 40,
     "x.map: line 2: bad address \"12G4\""},
    {"TitleSequenceIsEscaped", "\"\x1B]0;pwned\x07\"", 40, "\"\\x1B]0;pwned\\x07\""},
    {"ClearScreenIsEscaped", "\x1B[2J", 40, "\\x1B[2J"},
    {"TabLineEndsNulAndDel", std::string("a\tb\r\n\0\x7F", 7), 40, "a\\x09b\\x0D\\x0A\\x00\\x7F"},
    {"Utf8Stays", "/home/j\xC3\xBCrgen/\xE2\x82\xAC.map", 40, "/home/j\xC3\xBCrgen/\xE2\x82\xAC.map"},
    {"EightBitCsiIsEscaped", "\x9B" "2J", 40, "\\x9B2J"},
    {"C1CodePointIsEscaped", "\xC2\x9B" "2J", 40, "\\xC2\\x9B2J"},
    {"CutSequenceIsEscaped", "ab\xE2\x82", 40, "ab\\xE2\\x82"},
    {"OverlongFormIsEscaped", "\xE0\x80\xAF", 40, "\\xE0\\x80\\xAF"},
    {"LongWordIsCut", std::string(50, 'K'), 40, std::string(40, 'K') + "..."},
    {"WordOfTheLimitIsWhole", std::string(40, 'K'), 40, std::string(40, 'K')},
    {"EscapedBytesCountAsOneCharacter", std::string(5, '\x1B'), 3, "\\x1B\\x1B\\x1B..."},
    {"OnlyTheLongWordIsCut", "bad \"" + std::string(30, 'A') + "\" here", 10,
     "bad \"AAAAAAAAA... here"},
    {"UncutEscapesOnly", std::string(300, 'z') + "\x07", Uncut, std::string(300, 'z') + "\\x07"},
};

INSTANTIATE_TEST_SUITE_P(Rows, Shown_text_test, ::testing::ValuesIn(shown_rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shown_lines, EachLineIsShownAndTheLineEndsStay) {
    EXPECT_EQ(Shown_lines("a.cdb: \x1B[2J\nb.cdb: " + std::string(12, 'x') + "\n", 8),
              "a.cdb: \\x1B[2J\nb.cdb: xxxxxxxx...\n");
    EXPECT_EQ(Shown_lines("", 8), "");
}

}  // namespace
}  // namespace tavro
