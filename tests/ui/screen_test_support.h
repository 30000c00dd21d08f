// A Ui over a fresh simulator and the headless terminal,
// and readable views of screen cells for comparisons.
#pragma once

#include <memory>
#include <string>

#include "core/simulator.h"
#include "platform/headless_terminal.h"
#include "ui/ui.h"

namespace tavro::test {

struct Ui_fixture {
    std::unique_ptr<Simulator> sim = Make_simulator();
    Headless_terminal terminal;
    std::unique_ptr<Ui> ui = std::make_unique<Ui>(*sim, terminal);
};

// Cells as UTF-8, line characters and blocks drawn as such, other bytes above 127 as '?'.
inline std::string Utf8_of(std::uint8_t ch) {
    switch (ch) {
    case 179: return "\u2502";
    case 196: return "\u2500";
    case 192: return "\u2514";
    case 218: return "\u250C";
    case 191: return "\u2510";
    case 217: return "\u2518";
    case 195: return "\u251C";
    case 180: return "\u2524";
    case 194: return "\u252C";
    case 193: return "\u2534";
    case 197: return "\u253C";
    case 219: return "\u2588";
    case 178: return "\u2593";
    default: return ch < 32 || ch > 126 ? std::string("?") : std::string(1, static_cast<char>(ch));
    }
}

inline std::string Text_at(const Text_screen& s, int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += Utf8_of(s.At(row, column + i).ch);
    return text;
}

inline std::string Row_text(const Text_screen& s, int row) { return Text_at(s, row, 1, 80); }

inline std::string Attrs_at(const Text_screen& s, int row, int column, int count) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < count; ++i) {
        const auto a = s.At(row, column + i).attr;
        if (i) text += ' ';
        text += digits[a >> 4];
        text += digits[a & 15];
    }
    return text;
}

inline std::string Screen_dump(const Text_screen& s) {
    std::string text;
    for (int row = 1; row <= Text_screen::Rows; ++row) text += Row_text(s, row) + "\n";
    return text;
}

inline std::string Attribute_dump(const Text_screen& s) {
    std::string text;
    for (int row = 1; row <= Text_screen::Rows; ++row) text += Attrs_at(s, row, 1, 80) + "\n";
    return text;
}

}  // namespace tavro::test
