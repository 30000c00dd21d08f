// A Ui over the headless terminal for the window, dialog and click tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/simulator.h"
#include "platform/headless_terminal.h"
#include "ui/action_test_support.h"
#include "ui/keyboard.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro::test {

class Window_ui_fixture {
public:
    std::unique_ptr<Simulator> sim = Make_simulator();
    Headless_terminal terminal;
    Ui ui{*sim, terminal};

    void Keys(std::initializer_list<int> keys) {
        for (int k : keys) terminal.Add_key(k);
    }
    // Key codes exactly as given (no upper-casing).
    void Type(std::string_view text) {
        for (char c : text) terminal.Add_key(static_cast<unsigned char>(c));
    }
    void Click(int row, int column, int button = 1) { terminal.Add_click(row, column, button); }
    int Beeps() const { return terminal.Beeps(); }
    // Fills the screen with a pattern, so that restoring shows every cell.
    void Scribble() {
        for (int r = 1; r <= Text_screen::Rows; ++r)
            for (int c = 1; c <= Text_screen::Columns; ++c)
                ui.screen.At(r, c) = Cell{static_cast<std::uint8_t>('A' + (r * 7 + c) % 26),
                                          static_cast<std::uint8_t>((r * 13 + c * 5) & 0xFF)};
    }
    std::string Text(int row, int first, int last) const {
        std::string s;
        for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(ui.screen.At(row, c).ch));
        return s;
    }
    // Attributes as two hex digits each, blank separated.
    std::string Attrs(int row, int first, int last) const {
        std::string s;
        char buf[4];
        for (int c = first; c <= last; ++c) {
            std::snprintf(buf, sizeof buf, "%02X", ui.screen.At(row, c).attr);
            if (!s.empty()) s.push_back(' ');
            s += buf;
        }
        return s;
    }
    // The keys waiting in the Key_queue in the order they will be taken.
    std::vector<int> Queue() const {
        return std::vector<int>(ui.keys.Key_queue.rbegin(), ui.keys.Key_queue.rend());
    }
};

}  // namespace tavro::test
