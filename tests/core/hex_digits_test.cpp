/*
 * Checks the reading and writing of hexadecimal digits against expected values spelled out here.
 * Single characters are compared over a range of codes with their positions in two digit strings,
 * whole texts run through a table of accepted and refused inputs, and the writing side is checked
 * for digit count, padding and appending.
 */
#include "core/hex_digits.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro {
namespace {

// Every byte and a few key codes beyond it, against the digits spelled out.
TEST(Hex_digits, DigitValuesOfEveryCharacter) {
    const std::string upper = "0123456789ABCDEF";
    const std::string lower = "0123456789abcdef";
    for (int c = -1; c <= 0x1FF; ++c) {
        // Codes outside 0 to 255 must be kept from the cast to char: 0x141 would shrink to 'A' and
        // be expected as 10 instead of -1.
        const bool byte = c >= 0 && c < 256;
        const auto u = byte ? upper.find(static_cast<char>(c)) : std::string::npos;
        const auto l = byte ? lower.find(static_cast<char>(c)) : std::string::npos;
        const int want_upper = u == std::string::npos ? -1 : static_cast<int>(u);
        // The decimal digits stand in both strings, so the second lookup matters only for a to f:
        // 'b' is missing from upper and found at 11 in lower.
        const int want_either = want_upper >= 0 ? want_upper
                                : l == std::string::npos ? -1
                                                         : static_cast<int>(l);
        EXPECT_EQ(Hex_digit(c, Hex_case::Upper_only), want_upper) << "character " << c;
        EXPECT_EQ(Hex_digit(c, Hex_case::Either), want_either) << "character " << c;
        EXPECT_EQ(Is_hex_digit(c, Hex_case::Either), want_either >= 0) << "character " << c;
    }
}

struct Number_case {
    const char* name;
    const char* text;
    // A longer text is refused rather than cut, and leading zeros count towards the length.
    std::size_t max_digits;
    Hex_case letters;
    std::optional<std::uint32_t> want;
};

class Hex_numbers : public ::testing::TestWithParam<Number_case> {};

TEST_P(Hex_numbers, ReadWholeTextsOnly) {
    const Number_case& c = GetParam();
    EXPECT_EQ(Hex_number(c.text, c.max_digits, c.letters), c.want);
}

constexpr auto U = Hex_case::Upper_only;
constexpr auto E = Hex_case::Either;

// NineNeverFit may have nine digits, yet 100000000h is 2^32 and does not fit the 32-bit result, so
// the digit limit alone cannot decide.
INSTANTIATE_TEST_SUITE_P(
    All, Hex_numbers,
    ::testing::Values(Number_case{"Empty", "", 4, E, std::nullopt},
                      Number_case{"OneDigit", "7", 4, U, 7},
                      Number_case{"Widest", "FFFF", 4, U, 0xFFFF},
                      Number_case{"LeadingZerosCount", "00FF", 4, U, 0xFF},
                      Number_case{"OneTooMany", "10000", 4, E, std::nullopt},
                      Number_case{"LowerRefused", "ffff", 4, U, std::nullopt},
                      Number_case{"LowerTaken", "ffff", 4, E, 0xFFFF},
                      Number_case{"MixedCase", "aB", 2, E, 0xAB},
                      Number_case{"Blank", " 1", 4, E, std::nullopt},
                      Number_case{"Sign", "+1", 4, E, std::nullopt},
                      Number_case{"Prefix", "0x1", 4, E, std::nullopt},
                      Number_case{"NonDigitLast", "12G", 4, E, std::nullopt},
                      Number_case{"EightDigits", "FFFFFFFF", 8, U, 0xFFFFFFFFu},
                      Number_case{"NineNeverFit", "100000000", 9, U, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hex_digits, TextKeepsTheLowDigitsWithLeadingZeros) {
    EXPECT_EQ(Hex_text(0x1234, 4), "1234");
    // Four digits hold the low 16 bits, so the leading A is dropped.
    EXPECT_EQ(Hex_text(0xABCDE, 4), "BCDE");
    EXPECT_EQ(Hex_text(0x0A, 2), "0A");
    EXPECT_EQ(Hex_text(0x3C, 1), "C");
    EXPECT_EQ(Hex_text(0xFFFFFFFFu, 8), "FFFFFFFF");
    EXPECT_EQ(Hex_text(5, 0), "");
    // The x already in place shows that appending keeps earlier text.
    std::string out = "x";
    Append_hex(out, 0x1F, 2);
    Append_hex(out, 0xBEEF, 4);
    EXPECT_EQ(out, "x1FBEEF");
}

}  // namespace
}  // namespace tavro
