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
    bool operator==(const Input_event&) const = default;
};

// Thrown by the key reader when the input has ended (an exhausted script, a
// closed terminal): the program ends at once, with nothing saved.
struct Input_exhausted {};

class Terminal {
public:
    virtual ~Terminal() = default;
    // Shows the screen; force = now (before waiting for a key), otherwise
    // paced so that fast screen updates do not slow a run down.
    virtual void Present(const Text_screen& screen, bool force) = 0;
    // Blocks until a key or a click; None only when the input has ended.
    virtual Input_event Wait_event(const Text_screen& screen) = 0;
    // Takes a waiting keystroke without blocking (None when there is none);
    // clicks are left for Wait_event. Cheap: called inside run loops.
    virtual Input_event Poll_key(const Text_screen& screen) = 0;
    // True when a keystroke is waiting.
    virtual bool Key_waiting() = 0;
    // Drops keystrokes typed ahead.
    virtual void Flush_keys() {}
    virtual bool Mouse_present() const { return false; }
    // A terminal without colours stands for the monochrome adapter.
    virtual bool Monochrome() const { return false; }
    // The terminal's size in cells (80x25 where it has no other).
    virtual void Size(int& rows, int& columns) const {
        rows = Text_screen::Rows;
        columns = Text_screen::Columns;
    }
    virtual void Beep() {}
    virtual void Delay_ms(int /*ms*/) {}
    virtual double Clock_seconds() = 0;  // monotonic, at least hundredths
    // Hands the terminal to a child program and takes it back (OS shell).
    virtual void Suspend() {}
    virtual void Resume() {}
};

}  // namespace tavro
