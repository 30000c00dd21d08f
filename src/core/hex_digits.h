// Hexadecimal digits read and written. Every reader says which letters it
// takes: the simulator's own inputs (HEX files, dialogs, conditions) know
// only upper case, while the command line and the tools' files take either.
// Written digits are always upper case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro {

enum class Hex_case : std::uint8_t { Upper_only, Either };

// 0..15 for a digit, -1 for anything else (key codes beyond a byte too).
constexpr int Hex_digit(int c, Hex_case letters) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (letters == Hex_case::Either && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr bool Is_hex_digit(int c, Hex_case letters) { return Hex_digit(c, letters) >= 0; }

// The digit of value's low four bits.
constexpr char Hex_digit_char(unsigned value) { return "0123456789ABCDEF"[value & 15]; }

// 1..max_digits digits (at most eight) and nothing else; their value.
constexpr std::optional<std::uint32_t> Hex_number(std::string_view text, std::size_t max_digits,
                                                  Hex_case letters) {
    if (text.empty() || text.size() > max_digits || text.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = Hex_digit(static_cast<unsigned char>(c), letters);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// The low `digits` digits of value, leading zeros kept.
inline std::string Hex_text(std::uint32_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = Hex_digit_char(value);
    return text;
}

// Appends the low `digits` digits of value.
inline void Append_hex(std::string& out, std::uint32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += Hex_digit_char(value >> shift);
}

}  // namespace tavro
