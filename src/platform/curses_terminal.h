// The real terminal through ncursesw: the 80x25 screen in the top-left corner
// of the terminal, keys and mouse presses decoded by Decode_input. Only one
// may exist at a time; it puts the terminal back on every way out (normal
// return, exit(), an uncaught exception, SIGINT/SIGTERM/SIGHUP/SIGQUIT) and
// around a stop (SIGTSTP/SIGCONT).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/terminal.h"

namespace tavro {

class Curses_terminal : public Terminal {
public:
    // True when stdin and stdout are terminals.
    static bool Available();
    // Takes the terminal over; throws std::runtime_error when it cannot.
    Curses_terminal();
    ~Curses_terminal() override;
    Curses_terminal(const Curses_terminal&) = delete;
    Curses_terminal& operator=(const Curses_terminal&) = delete;

    void Present(const Text_screen& screen, bool force) override;
    Input_event Wait_event(const Text_screen& screen) override;
    Input_event Poll_key(const Text_screen& screen) override;
    bool Key_waiting() override;
    void Flush_keys() override;
    bool Mouse_present() const override { return mouse_; }
    bool Monochrome() const override { return colours_ == 0; }
    void Size(int& rows, int& columns) const override;
    void Beep() override;
    void Delay_ms(int ms) override;
    double Clock_seconds() override;
    void Suspend() override;
    void Resume() override;

private:
    void Render(const Text_screen& screen);
    void Draw_cell(int y, int x, Cell cell);  // 0-based terminal position
    void Render_panes(const Text_screen& screen);
    void Show_too_small();
    void Check_size();
    void Handle_signals();
    // Reads what has arrived, waiting up to timeout_ms (-1: until something
    // comes); false when the input has ended.
    bool Read_input(int timeout_ms);
    void Decode_pending();
    bool Take_key(Input_event& ev);
    void Mouse_reporting(bool on);

    void* screen_ = nullptr;           // the curses SCREEN
    std::vector<std::uint8_t> input_;  // bytes not yet decoded
    std::deque<Input_event> events_;   // decoded, not yet taken
    double last_byte_ = 0;
    double last_flush_ = -1;
    double last_poll_ = -1;
    Text_screen latest_;  // what the program last asked to show
    Text_screen shown_;   // what the terminal shows
    bool shown_valid_ = false;
    bool too_small_ = false;
    bool input_ended_ = false;
    bool suspended_ = false;
    bool mouse_ = false;
    bool utf8_ = true;
    int colours_ = 0;      // 16, 8, or 0 for a monochrome terminal
    int cursor_mode_ = -1;  // last curs_set value
};

}  // namespace tavro
