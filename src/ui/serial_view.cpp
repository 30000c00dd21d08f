#include "ui/serial_view.h"

#include <algorithm>
#include <cstdio>

#include "core/hex_digits.h"
#include "ui/keyboard.h"
#include "ui/screen_view.h"
#include "ui/ui.h"

namespace tavro {
namespace {

constexpr int Text_top = 2;
constexpr int Text_rows = 23;  // rows 2..24
constexpr std::uint8_t Bar_attribute = 0x70;
constexpr std::uint8_t Key_attribute = 0x74;
constexpr std::uint8_t Text_attribute = 0x07;


int Max_scroll(const Serial_view_state& v) {
    return std::max(0, static_cast<int>(v.line.Lines().size()) - Text_rows);
}

void Draw(Ui& ui) {
    Serial_view_state& v = ui.serial_view;
    v.scroll = std::clamp(v.scroll, 0, Max_scroll(v));
    const int hex_state = v.hex_digits < 0 ? -1 : v.hex_digits * 16 + v.hex_value;
    const std::uint64_t lost = v.wire ? v.wire->Lost() : 0;
    const std::uint64_t framing = v.wire ? v.wire->Framing_errors() : 0;
    const long rate = v.wire ? v.wire->Baud() : v.rate_typed < 0 ? -1 : -3 - v.rate_typed;
    if (v.drawn_sent == v.line.Sent_count() && v.drawn_pending == v.line.Pending_input() &&
        v.drawn_scroll == v.scroll && v.drawn_hex == hex_state && v.drawn_running == v.running &&
        v.drawn_lost == lost && v.drawn_framing == framing && v.drawn_rate == rate &&
        v.rate_typed < 0)
        return;
    v.drawn_lost = lost;
    v.drawn_framing = framing;
    v.drawn_rate = rate;
    v.drawn_sent = v.line.Sent_count();
    v.drawn_pending = v.line.Pending_input();
    v.drawn_scroll = v.scroll;
    v.drawn_hex = hex_state;
    v.drawn_running = v.running;

    Text_screen& s = v.screen;
    std::string title = " Serial terminal";
    if (v.line.Has_pty()) title += "  -  line on " + v.line.Pty_name();
    if (v.running) title += "  -  running";
    char right[80];
    if (v.wire) {
        // The wire's rate and what it cost: only with a wire, so the view
        // without one stays as it was.
        std::snprintf(right, sizeof right, "%ld %s  lost: %llu  framing: %llu  input: %zu ",
                      v.wire->Baud(), Wire_format_name(v.wire->Format()),
                      static_cast<unsigned long long>(lost), static_cast<unsigned long long>(framing),
                      v.line.Pending_input());
    } else if (const std::uint64_t dropped = v.line.Dropped_output())
        std::snprintf(right, sizeof right, "dropped: %llu  input: %zu ",
                      static_cast<unsigned long long>(dropped), v.line.Pending_input());
    else
        std::snprintf(right, sizeof right, "input waiting: %zu ", v.line.Pending_input());
    title.resize(Text_screen::Columns - std::string_view(right).size(), ' ');
    s.Put_text(1, 1, title + right, Bar_attribute);

    const auto& lines = v.line.Lines();
    const int last = static_cast<int>(lines.size()) - 1 - v.scroll;
    for (int r = 0; r < Text_rows; ++r) {
        const int index = last - (Text_rows - 1 - r);
        std::string text = index >= 0 ? lines[static_cast<std::size_t>(index)] : std::string();
        text.resize(Text_screen::Columns, ' ');
        s.Put_text(Text_top + r, 1, text, Text_attribute);
    }
    if (v.scroll == 0) {
        s.cursor_row = Text_top + std::min(Text_rows, static_cast<int>(lines.size())) - 1;
        s.cursor_column = std::min(v.line.Column(), Text_screen::Columns - 1) + 1;
        s.cursor_start = 6;
        s.cursor_end = 7;
    } else {
        s.cursor_start = 32;  // hidden while scrolled back
        s.cursor_end = 0;
    }

    if (v.rate_typed >= 0) {
        Hint_line(s, {{"", " Line rate in bit/s (0: no wire), Enter: "}});
        const std::string digits = v.rate_typed > 0 ? std::to_string(v.rate_typed) : "";
        s.Put_text(25, 43, digits, Key_attribute);
    } else if (v.hex_digits >= 0) {
        Hint_line(s, {{"", " Byte to send, two hex digits: "}});
        if (v.hex_digits == 1) {
            const char digit[2] = {Hex_digit_char(static_cast<unsigned>(v.hex_value)), 0};
            s.Put_text(25, 33, digit, Key_attribute);
        }
    } else if (v.running) {
        Hint_line(s, {{"ESC", "-Stop Go  "}, {"F2", "-Hex byte  "}, {"PgUp PgDn", "-Scroll  "},
                      {"AltE", "-Run screen  "}, {"", "keys go to RxD"}});
    } else if (v.wire) {
        Hint_line(s, {{"AltG", "-Go  "}, {"F2", "-Hex byte  "}, {"F3", "-Rate  "},
                      {"PgUp PgDn", "-Scroll  "}, {"ESC AltE", "-Back  "}, {"", "keys to RxD"}});
    } else {
        Hint_line(s, {{"AltG", "-Go  "}, {"F2", "-Hex byte  "}, {"PgUp PgDn", "-Scroll  "},
                      {"ESC AltE", "-Back  "}, {"", "keys go to RxD"}});
    }
}

using Outcome = View_outcome;

Outcome Handle_key(Ui& ui, const Input_event& ev) {
    Serial_view_state& v = ui.serial_view;
    const int key = ev.key;
    if (v.rate_typed >= 0) {
        // Digits, Backspace, Enter to take the rate, any other key to drop it.
        if (key >= '0' && key <= '9') {
            if (v.rate_typed <= Line_rate_max / 10) v.rate_typed = v.rate_typed * 10 + (key - '0');
        } else if (key == Key_backspace) {
            v.rate_typed /= 10;
        } else if (key == Key_enter) {
            if (v.rate_typed == 0 || (v.rate_typed >= Line_rate_min && v.rate_typed <= Line_rate_max)) {
                Set_line_rate(ui, v.rate_typed, v.format);
                v.rate_typed = -1;
            }
        } else {
            v.rate_typed = -1;
        }
        return Outcome::Stay;
    }
    if (v.hex_digits >= 0) {
        const int d = Hex_digit(key, Hex_case::Upper_only);
        if (d < 0) {
            v.hex_digits = -1;  // any other key drops the byte
            return Outcome::Stay;
        }
        v.hex_value = v.hex_digits == 0 ? d : v.hex_value * 16 + d;
        if (++v.hex_digits == 2) {
            Serial_view_type(ui, static_cast<std::uint8_t>(v.hex_value));
            v.hex_digits = -1;
        }
        return Outcome::Stay;
    }
    switch (key) {
    case Key_escape: return v.running ? Outcome::Stop : Outcome::Leave;
    case Key_alt_e: return Outcome::Leave;
    case Key_alt_g: return v.running ? Outcome::Stay : Outcome::Go;
    case Key_F2:
        v.hex_digits = 0;
        v.hex_value = 0;
        return Outcome::Stay;
    case Key_F3:
        // A new rate while Go runs would cut a frame in two.
        if (!v.running) v.rate_typed = 0;
        return Outcome::Stay;
    case Key_pgup: v.scroll += Text_rows - 1; return Outcome::Stay;
    case Key_pgdn: v.scroll -= Text_rows - 1; return Outcome::Stay;
    case Key_up: ++v.scroll; return Outcome::Stay;
    case Key_down: --v.scroll; return Outcome::Stay;
    case Key_home: v.scroll = Max_scroll(v); return Outcome::Stay;
    case Key_end: v.scroll = 0; return Outcome::Stay;
    default: break;
    }
    if (key >= 128 || ev.raw <= 0 || ev.raw > 0x7F) return Outcome::Stay;  // no byte
    // Enter arrives as CR, Backspace and DEL as BS.
    Serial_view_type(ui, static_cast<std::uint8_t>(ev.raw));
    v.scroll = 0;
    return Outcome::Stay;
}

}  // namespace

void Set_line_rate(Ui& ui, long rate, Wire_format format) {
    Serial_view_state& v = ui.serial_view;
    v.format = format;
    ui.sim.Attach_wire(nullptr);
    v.wire.reset();
    if (rate > 0) {
        v.wire = std::make_unique<Serial_wire>(rate, format);
        ui.sim.Attach_wire(v.wire.get());
        ui.sim.Rx_armed = 1;
    }
}

void Serial_view_type(Ui& ui, std::uint8_t byte) {
    ui.serial_view.line.Type(byte);
    ui.sim.Rx_armed = 1;
}

int Serial_view(Ui& ui) {
    Serial_view_state& v = ui.serial_view;
    v.active = true;
    v.running = false;
    v.drawn_sent = ~std::uint64_t{0};
    return Run_screen_view(ui, v, Draw, Handle_key, [] {});
}

int Serial_view_poll(Ui& ui) { return Poll_screen_view(ui, ui.serial_view, Draw, Handle_key); }

}  // namespace tavro
