// Terminal input bytes to Key_codes and clicks. Pure: the caller owns the
// byte buffer and the clock, so the rules test from a table.
#pragma once

#include <cstdint>
#include <span>

#include "platform/terminal.h"

namespace tavro {

// How long a lone ESC waits for the rest of an Alt key or escape sequence.
constexpr int Esc_timeout_ms = 40;

struct Decode_result {
    enum Status : std::uint8_t { Need_more, Done } status = Need_more;
    Input_event event;  // kind None: bytes consumed that make no event
    int consumed = 0;
};

// Decodes the event at the front of bytes. idle_ms is the time since the last
// byte arrived: an ESC without its follower counts as a lone ESC once idle_ms
// reaches esc_timeout_ms. Never consumes past one event.
Decode_result Decode_input(std::span<const std::uint8_t> bytes, int idle_ms,
                           int esc_timeout_ms = Esc_timeout_ms);

// A key event from a Key_code (raw byte or scan code filled in).
Input_event Key_event(int key_code);
// The event of one plain byte (printable, Enter, Backspace, Tab, control keys).
Input_event Byte_event(std::uint8_t byte);
// Alt with a letter or digit as BIOS codes (Alt-X 173, Alt-1 248); 0 for none.
int Alt_key_code(std::uint8_t ch);

}  // namespace tavro
