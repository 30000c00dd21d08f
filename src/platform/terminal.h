// The only door to the real terminal (or its headless stand-in in tests and
// script mode). Everything above it draws into a Text_screen.
#pragma once

#include <cstdint>

#include "platform/text_screen.h"

namespace tavro {

struct Input_event {
    enum Kind : std::uint8_t { None, Key, Click } kind = None;
    int key = 0;       // Key_code for keys (upper-cased, 128 + scan code)
    int raw = 0;       // byte before upper-casing (scan code for extended keys)
    int row = 0, column = 0;  // clicks: 1-based cell
    int button = 0;    // clicks: 1 left, 2 middle, 3 right
};

class Terminal {
public:
    virtual ~Terminal() = default;
    // Shows the screen; force = now (before waiting for a key), otherwise paced.
    virtual void Present(const Text_screen& screen, bool force) = 0;
    // Blocks until a key or a click; an exhausted script returns None.
    virtual Input_event Wait_event(const Text_screen& screen) = 0;
    // True when a key is waiting; cheap.
    virtual bool Key_waiting() = 0;
    virtual bool Mouse_present() const { return false; }
    virtual void Beep() {}
    virtual void Delay_ms(int /*ms*/) {}
    virtual double Clock_seconds() = 0;  // wall clock, at least hundredths
    // Hands the terminal to a child program and takes it back (OS shell).
    virtual void Suspend() {}
    virtual void Resume() {}
};

}  // namespace tavro
