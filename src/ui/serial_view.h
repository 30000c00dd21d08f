// The serial terminal: a whole-screen view of everything the firmware sent
// since reset, scrollable, where typed keys go to the serial input. Alt-E
// switches to it from any window and back; Alt-G in it runs Go with the view
// kept on screen, and ESC then stops the run (Space is a key for the
// firmware here).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/serial_wire.h"

#include "platform/text_screen.h"
#include "ui/serial_terminal.h"

namespace tavro {

struct Ui;

struct Serial_view_state {
    Serial_terminal line;   // attached to the simulator for the whole program
    bool active = false;    // the view is shown, also while Go runs
    int scroll = 0;         // lines above the newest one at the bottom
    int hex_digits = -1;    // -1, or the hex digits typed after F2 (0 or 1)
    int hex_value = 0;
    Text_screen screen;
    bool running = false;
    // The line as a wire (null: the line without a bit rate), and the rate
    // being typed after F3 (-1: none).
    std::unique_ptr<Serial_wire> wire;
    Wire_format format;
    long rate_typed = -1;
    // What the screen shows, to draw it again only when something changed.
    std::uint64_t drawn_sent = ~std::uint64_t{0};
    std::size_t drawn_pending = ~std::size_t{0};
    int drawn_scroll = -1, drawn_hex = -2;
    bool drawn_running = false;
    std::uint64_t drawn_lost = ~std::uint64_t{0}, drawn_framing = ~std::uint64_t{0};
    long drawn_rate = -2;
};

// The serial line becomes a wire at rate bits per second (0: no wire); a
// new wire starts idle with its counts at 0.
void Set_line_rate(Ui& ui, long rate, Wire_format format);

// The view until it is left (returns 0) or Go is asked for (returns the key
// that asks, Alt-G).
int Serial_view(Ui& ui);

// The run-time poll while the view is active: typed keys go to the serial
// input; returns ' ' (stop) for ESC, else 0.
int Serial_view_poll(Ui& ui);

// A key typed for the firmware: it joins the input after what waits.
void Serial_view_type(Ui& ui, std::uint8_t byte);

}  // namespace tavro
