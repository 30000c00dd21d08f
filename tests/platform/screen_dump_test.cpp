/*
 * Checks the two halves of a screen dump. The first is the table between code page 437 bytes and
 * Unicode, tried in both directions. The second is the layout that Dump_text and Dump_attributes
 * give a Text_screen: 25 lines for 80 cells, with nothing trimmed, so that a position in a line
 * can be worked out from the column.
 */
#include "platform/screen_dump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace tavro {
namespace {

// The newline that ends the last line adds no empty entry, so 25 ended lines give a size of 25.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

struct Cp437_row {
    const char* name;
    std::uint8_t ch;
    char32_t unicode;
};

class Cp437 : public testing::TestWithParam<Cp437_row> {};

TEST_P(Cp437, MapsBothWays) {
    EXPECT_EQ(Cp437_to_unicode(GetParam().ch), GetParam().unicode);
    // Byte 0 is shown as a blank, and a blank goes back to 0x20, so this one byte cannot make the
    // round trip.
    if (GetParam().ch != 0) {
        EXPECT_EQ(Unicode_to_cp437(GetParam().unicode), GetParam().ch);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Cp437,
    testing::Values(Cp437_row{"NulIsBlank", 0x00, U' '}, Cp437_row{"Smiley", 0x01, U'☺'},
                    Cp437_row{"UpArrow", 0x18, U'↑'}, Cp437_row{"DownArrow", 0x19, U'↓'},
                    Cp437_row{"Letter", 'A', U'A'}, Cp437_row{"House", 0x7F, U'⌂'},
                    Cp437_row{"CCedilla", 0x80, U'Ç'}, Cp437_row{"LightShade", 0xB0, U'░'},
                    Cp437_row{"SingleVertical", 0xB3, U'│'},
                    Cp437_row{"DoubleTopLeft", 0xC9, U'╔'},
                    Cp437_row{"SingleHorizontal", 0xC4, U'─'},
                    Cp437_row{"DoubleHorizontal", 0xCD, U'═'},
                    Cp437_row{"SingleBottomRight", 0xD9, U'┘'},
                    Cp437_row{"SingleTopLeft", 0xDA, U'┌'}, Cp437_row{"FullBlock", 0xDB, U'█'},
                    Cp437_row{"Alpha", 0xE0, U'α'}, Cp437_row{"Mu", 0xE6, U'µ'},
                    Cp437_row{"Square", 0xFE, U'■'}, Cp437_row{"NoBreakSpace", 0xFF, 0xA0}),
    [](const auto& info) { return info.param.name; });

TEST(Cp437, EveryByteHasItsOwnGlyph) {
    // Starts at 1 because byte 0 shares its blank with 0x20. If two of the other bytes had the
    // same character, one of them would come back as the other.
    for (int ch = 1; ch < 256; ++ch)
        EXPECT_EQ(Unicode_to_cp437(Cp437_to_unicode(static_cast<std::uint8_t>(ch))), ch) << ch;
    // The euro sign is not in the code page; -1 cannot be mistaken for a byte value.
    EXPECT_EQ(Unicode_to_cp437(U'€'), -1);
}

TEST(ScreenDump, TextIs25LinesOf80CellsUntrimmed) {
    Text_screen s;
    s.Clear(0x07);
    // Three bytes fill three cells, which leaves 77 blanks. In UTF-8 the same three cells take
    // nine bytes, so this line is 86 bytes long.
    s.Put_text(1, 1, "\xDA\xC4\xBF", 0x0F);
    // Columns 78 to 80: the text ends exactly at the edge of the last line.
    s.Put_text(25, 78, "end", 0x70);
    std::vector<std::string> lines = Lines(Dump_text(s));
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "┌─┐" + std::string(77, ' '));
    EXPECT_EQ(lines[12], std::string(80, ' '));
    EXPECT_EQ(lines[24], std::string(77, ' ') + "end");
    EXPECT_EQ(Dump_text(s).back(), '\n');
}

TEST(ScreenDump, AttributesAreUpperHexWithOneBlank) {
    Text_screen s;
    s.Clear(0x07);
    s.At(1, 1).attr = 0x4F;
    s.At(1, 80).attr = 0xFA;
    s.At(25, 2).attr = 0x00;
    std::vector<std::string> lines = Lines(Dump_attributes(s));
    ASSERT_EQ(lines.size(), 25u);
    // Two digits for a cell and a blank between cells, but none after the last: 80 * 3 - 1 = 239.
    for (const std::string& line : lines) EXPECT_EQ(line.size(), 80u * 3 - 1);
    EXPECT_EQ(lines[0].substr(0, 6), "4F 07 ");
    // Column 80 starts at offset 79 * 3 = 237.
    EXPECT_EQ(lines[0].substr(237), "FA");
    EXPECT_EQ(lines[24].substr(0, 6), "07 00 ");
}

}  // namespace
}  // namespace tavro
