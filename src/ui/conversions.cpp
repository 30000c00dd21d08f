#include "ui/conversions.h"

#include <algorithm>
#include <cstdio>

#include "core/hex_digits.h"

namespace tavro {

int Hex_digit_value(char ch) {
    return std::max(0, Hex_digit(static_cast<unsigned char>(ch), Hex_case::Upper_only));
}

std::string Hex_byte(std::uint8_t value) { return Hex_text(value, 2); }

std::string Hex_word(std::uint16_t value) { return Hex_text(value, 4); }

std::uint16_t Hex_last4(std::string_view text) {
    if (text.size() > 4) text = text.substr(text.size() - 4);
    unsigned value = 0;
    for (char ch : text) value = value * 16 + static_cast<unsigned>(Hex_digit_value(ch));
    return static_cast<std::uint16_t>(value);
}

std::uint8_t Hex_last2(std::string_view text) {
    if (text.size() > 2) text = text.substr(text.size() - 2);
    return static_cast<std::uint8_t>(Hex_last4(text));
}

std::uint16_t Screen_hex(const Text_screen& screen, int row, int column, int digits) {
    return Hex_last4(Screen_text(screen, row, column, digits));
}

char Bit_char(std::uint8_t value, int bit) { return (value >> bit) & 1 ? '1' : '0'; }

char Flag_letter(bool flag) { return flag ? 'T' : 'F'; }

std::string_view On_off(bool flag) { return flag ? "ON " : "OFF"; }

std::string Without_spaces(std::string_view text) {
    std::string out;
    for (char ch : text)
        if (ch != ' ') out += ch;
    return out;
}

std::string Real_text(double value, int width, int decimals) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
    return buffer;
}

std::string Screen_text(const Text_screen& screen, int row, int column, int count) {
    std::string out;
    for (int c = column; c < column + count; ++c)
        if (Text_screen::Inside(row, c)) out += static_cast<char>(screen.At(row, c).ch);
    return out;
}

void Put_padded(Text_screen& screen, int row, int column, std::string_view text, int width) {
    std::string padded(text.substr(0, width > 0 ? static_cast<std::size_t>(width) : 0));
    if (static_cast<int>(padded.size()) < width) padded.resize(width, ' ');
    screen.Put_chars(row, column, padded);
}

}  // namespace tavro
