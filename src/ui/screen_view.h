// The loops of the whole-screen views (the serial terminal, the source
// view): each draws into its own screen and decides what a key does; how
// keys are waited for, and what leaving, Go and a stop during a run mean,
// is the same for both.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text_screen.h"
#include "ui/keyboard.h"
#include "ui/ui.h"

namespace tavro {

enum class View_outcome { Stay, Leave, Go, Stop };

// Row 25 of a view: key labels and their texts, the labels highlighted.
inline void Hint_line(Text_screen& s, std::initializer_list<std::pair<const char*, const char*>> pairs) {
    constexpr std::uint8_t bar = 0x70;
    constexpr std::uint8_t key = 0x74;
    s.Put_text(25, 1, std::string(Text_screen::Columns, ' '), bar);
    int column = 2;
    for (const auto& [label, text] : pairs) {
        s.Put_text(25, column, label, key);
        column += static_cast<int>(std::string_view(label).size());
        s.Put_text(25, column, text, bar);
        column += static_cast<int>(std::string_view(text).size());
    }
}

// Keys until the view is left (0) or Go is asked for (Key_alt_g). A key that
// ran a long step may have left the view on its own (active cleared).
// on_leave runs when a key leaves it.
template <class State, class Draw, class Handle, class On_leave>
int Run_screen_view(Ui& ui, State& v, Draw&& draw, Handle&& handle, On_leave&& on_leave) {
    for (;;) {
        draw(ui);
        ui.terminal.Present(v.screen, true);
        const Input_event ev = ui.terminal.Wait_event(v.screen);
        if (ev.kind == Input_event::None) throw Input_exhausted{};
        if (ev.kind != Input_event::Key) continue;
        switch (handle(ui, ev)) {
        case View_outcome::Leave:
            v.active = false;
            on_leave();
            return 0;
        case View_outcome::Go:
            return Key_alt_g;
        default:
            if (!v.active) return 0;
            break;
        }
    }
}

// The view shown while Go runs: drawn at each poll, a waiting key handled.
// Returns ' ' for a key that stops the run, else 0; leaving the view lets the
// run go on with the run screen, where Space stops it.
template <class State, class Draw, class Handle>
int Poll_screen_view(Ui& ui, State& v, Draw&& draw, Handle&& handle) {
    v.running = true;
    draw(ui);
    ui.terminal.Present(v.screen, false);
    const Input_event ev = ui.terminal.Poll_key(v.screen);
    if (ev.kind != Input_event::Key) return 0;
    switch (handle(ui, ev)) {
    case View_outcome::Stop:
        return ' ';
    case View_outcome::Leave:
        v.active = false;
        v.running = false;
        return 0;
    default:
        return 0;
    }
}

}  // namespace tavro
