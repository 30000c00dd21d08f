// A scripted terminal and a Ui fixture for the window, dialog and click tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "core/simulator.h"
#include "platform/terminal.h"
#include "ui/keyboard.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro::test {

// Ends a test's key supply: the code under test never sees it as a key.
struct Out_of_events {};

class Scripted_terminal : public Terminal {
public:
    std::deque<Input_event> events;
    int beeps = 0;
    int delays = 0;

    void Present(const Text_screen&, bool) override {}
    Input_event Wait_event(const Text_screen&) override {
        if (events.empty()) throw Out_of_events{};
        Input_event e = events.front();
        events.pop_front();
        return e;
    }
    Input_event Poll_key(const Text_screen&) { return {}; }
    bool Key_waiting() override { return !events.empty() && events.front().kind == Input_event::Key; }
    bool Mouse_present() const override { return true; }
    void Beep() override { ++beeps; }
    void Delay_ms(int) override { ++delays; }
    double Clock_seconds() override { return 0.0; }
};

inline Input_event Key_event(int key) {
    Input_event e;
    e.kind = Input_event::Key;
    e.key = key;
    e.raw = key >= 128 ? key - 128 : key;
    return e;
}

inline Input_event Click_event(int row, int column, int button = 1) {
    Input_event e;
    e.kind = Input_event::Click;
    e.row = row;
    e.column = column;
    e.button = button;
    return e;
}

class Ui_fixture {
public:
    std::unique_ptr<Simulator> sim = Make_simulator();
    Scripted_terminal terminal;
    Ui ui{*sim, terminal};

    void Keys(std::initializer_list<int> keys) {
        for (int k : keys) terminal.events.push_back(Key_event(k));
    }
    void Type(std::string_view text) {
        for (char c : text) terminal.events.push_back(Key_event(static_cast<unsigned char>(c)));
    }
    void Click(int row, int column, int button = 1) {
        terminal.events.push_back(Click_event(row, column, button));
    }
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
