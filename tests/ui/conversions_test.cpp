/*
 * Checks the small conversions between numbers, flags and screen text. None of the cases reports
 * an error: bad digits count as 0 and text that does not fit is cut, so callers must check input
 * beforehand if the difference matters.
 */
#include "ui/conversions.h"

#include <gtest/gtest.h>

namespace tavro {
namespace {

// A refused character gives the same 0 as the digit '0', so the result alone cannot tell them
// apart.
TEST(Conversions, HexDigitAcceptsOnlyUpperCase) {
    EXPECT_EQ(Hex_digit_value('0'), 0);
    EXPECT_EQ(Hex_digit_value('9'), 9);
    EXPECT_EQ(Hex_digit_value('A'), 10);
    EXPECT_EQ(Hex_digit_value('F'), 15);
    EXPECT_EQ(Hex_digit_value('a'), 0);
    EXPECT_EQ(Hex_digit_value('G'), 0);
    EXPECT_EQ(Hex_digit_value(' '), 0);
}

TEST(Conversions, HexTexts) {
    EXPECT_EQ(Hex_byte(0x0A), "0A");
    EXPECT_EQ(Hex_byte(0xFF), "FF");
    EXPECT_EQ(Hex_word(0x00FE), "00FE");
    EXPECT_EQ(Hex_word(0xABCD), "ABCD");
}

TEST(Conversions, LastDigitsOfAText) {
    EXPECT_EQ(Hex_last4("ADDR 12AB"), 0x12AB);
    EXPECT_EQ(Hex_last4("7F"), 0x7F);
    EXPECT_EQ(Hex_last4("1x3F"), 0x103F);  // a non-digit counts 0
    EXPECT_EQ(Hex_last2("ABCD"), 0xCD);
    EXPECT_EQ(Hex_last2("5"), 0x05);
    EXPECT_EQ(Hex_last2(""), 0);
}

// Columns are counted from 1 to 80, so six characters from column 78 give three. In the last call
// only columns 10 to 12 are written; the blank in column 13 is left from the padding of AB.
TEST(Conversions, ScreenReadAndWrite) {
    Text_screen s;
    s.Clear(0x07);
    s.Put_text(4, 10, "C0DE", 0x0F);
    EXPECT_EQ(Screen_hex(s, 4, 10, 4), 0xC0DE);
    EXPECT_EQ(Screen_hex(s, 4, 12, 2), 0xDE);
    EXPECT_EQ(Screen_text(s, 4, 9, 6), " C0DE ");
    EXPECT_EQ(Screen_text(s, 4, 78, 6), "   ");  // cut at the right edge
    Put_padded(s, 4, 10, "AB", 4);
    EXPECT_EQ(Screen_text(s, 4, 10, 4), "AB  ");
    EXPECT_EQ(s.At(4, 12).attr, 0x0F);  // attributes kept
    Put_padded(s, 4, 10, "123456", 3);
    EXPECT_EQ(Screen_text(s, 4, 10, 4), "123 ");
}

TEST(Conversions, Flags) {
    EXPECT_EQ(Bit_char(0x80, 7), '1');
    EXPECT_EQ(Bit_char(0x80, 6), '0');
    EXPECT_EQ(Flag_letter(true), 'T');
    EXPECT_EQ(Flag_letter(false), 'F');
    EXPECT_EQ(On_off(true), "ON ");
    EXPECT_EQ(On_off(false), "OFF");
    EXPECT_EQ(Without_spaces(" A + B = 0 "), "A+B=0");
}

// The second argument is a minimum width, filled with blanks on the left; a longer number such as
// 1.23 is not cut to it.
TEST(Conversions, RealText) {
    EXPECT_EQ(Real_text(12.0, 8, 3), "  12.000");
    EXPECT_EQ(Real_text(1.23456, 1, 2), "1.23");
    EXPECT_EQ(Real_text(5.0, 3, 0), "  5");
}

}  // namespace
}  // namespace tavro
