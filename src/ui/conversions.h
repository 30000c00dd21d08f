// Small conversions shared by the panels, dialogs and editors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

namespace tavro {

// "0".."9" -> 0..9, "A".."F" -> 10..15, anything else (lower case too) 0.
int Hex_digit_value(char ch);
std::string Hex_byte(std::uint8_t value);   // two upper-case digits
std::string Hex_word(std::uint16_t value);  // four upper-case digits
// The last four (two) characters of text read as hex digits; a shorter text
// counts as led by zeros.
std::uint16_t Hex_last4(std::string_view text);
std::uint8_t Hex_last2(std::string_view text);
// Two or four hex digits read back from the screen at (row, column).
std::uint16_t Screen_hex(const Text_screen& screen, int row, int column, int digits);
char Bit_char(std::uint8_t value, int bit);  // '0' or '1'
char Flag_letter(bool flag);                 // 'T' or 'F'
std::string_view On_off(bool flag);          // "ON " or "OFF"
std::string Without_spaces(std::string_view text);
// A real as text: right-aligned in width, with the given decimals.
std::string Real_text(double value, int width, int decimals);
// count characters of a screen row from column on (cut at the right edge).
std::string Screen_text(const Text_screen& screen, int row, int column, int count);
// Writes text padded with spaces to width, keeping the attributes there.
void Put_padded(Text_screen& screen, int row, int column, std::string_view text, int width);

}  // namespace tavro
