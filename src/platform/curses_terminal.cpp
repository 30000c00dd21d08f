#include "platform/curses_terminal.h"

#include <algorithm>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>
#undef lines    // term.h names terminfo capabilities as macros
#undef columns

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/termination.h"

namespace tavro {

namespace {

// Signal handlers reach only static storage, so what they need to put the
// terminal back lives here, filled once when the terminal is taken over. It is
// the one piece of process state of the program, owned by the one terminal.
struct Restore_state {
    termios original{};  // the terminal as we found it
    termios program{};   // our mode, set again after a stop
    bool have_termios = false;
    std::array<char, 512> leave{};  // mouse off, colours off, cursor on, main screen
    std::size_t leave_length = 0;
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t suspended = 0;  // a child program has the terminal
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t continued = 0;
    std::terminate_handler previous_terminate = nullptr;
    bool at_exit_registered = false;
};
Restore_state restore;

constexpr const char* Mouse_on = "\033[?1000h\033[?1006h";
constexpr const char* Mouse_off = "\033[?1006l\033[?1000l";

void Write_all(const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Mouse reports (a button let go just after the last key) and keys that
// came after the last read are not for the shell that gets the terminal back:
// dropped once mouse reporting is off and the main screen is back.
void Drop_pending_input() { ::tcflush(STDIN_FILENO, TCIFLUSH); }

// Async-signal-safe: write(), tcsetattr() and tcflush() only.
void Put_terminal_back() {
    if (!restore.active) return;
    Write_all(restore.leave.data(), restore.leave_length);
    if (restore.have_termios) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &restore.original);
    Drop_pending_input();
}

void On_termination(int sig) {
    if (sig == SIGINT && restore.suspended) return;  // meant for the child program
    Put_terminal_back();
    Run_termination_cleanup();
    restore.active = 0;
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void On_stop(int) {
    const int saved_errno = errno;
    if (!restore.suspended) Put_terminal_back();
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    struct sigaction sa {};
    sa.sa_handler = On_stop;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTSTP, &sa, nullptr);
    if (!restore.suspended && restore.active && restore.have_termios)
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &restore.program);
    restore.continued = 1;
    errno = saved_errno;
}

void On_continue(int) { restore.continued = 1; }
void On_resize(int) { restore.resized = 1; }

void Install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;  // poll() still returns EINTR, so waits wake up
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
}

constexpr int Handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT,
                                   SIGWINCH};

void Install_handlers() {
    Install(SIGINT, On_termination);
    Install(SIGTERM, On_termination);
    Install(SIGHUP, On_termination);
    Install(SIGQUIT, On_termination);
    Install(SIGTSTP, On_stop);
    Install(SIGCONT, On_continue);
    Install(SIGWINCH, On_resize);
}

// A crash ends the program too: the terminal is put back first, then the
// signal goes on to whatever handled it before (a sanitizer's report, a core
// dump).
constexpr int Fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous_fatal[std::size(Fatal_signals)];

void On_fatal(int sig) {
    Put_terminal_back();
    restore.active = 0;
    for (std::size_t i = 0; i < std::size(Fatal_signals); ++i)
        if (Fatal_signals[i] == sig) ::sigaction(sig, &previous_fatal[i], nullptr);
    // Delivered to the previous action as soon as this handler returns (a
    // fault would also come back when the instruction runs again).
    ::raise(sig);
}

void Install_fatal_handlers() {
    for (std::size_t i = 0; i < std::size(Fatal_signals); ++i) {
        struct sigaction sa {};
        sa.sa_handler = On_fatal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(Fatal_signals[i], &sa, &previous_fatal[i]);
    }
}

void Default_handlers() {
    for (int sig : Handled_signals) ::signal(sig, SIG_DFL);
    for (std::size_t i = 0; i < std::size(Fatal_signals); ++i)
        ::sigaction(Fatal_signals[i], &previous_fatal[i], nullptr);
}

void Append_leave(const char* s) {
    if (!s || s == reinterpret_cast<const char*>(-1)) return;
    std::size_t n = std::strlen(s);
    if (restore.leave_length + n > restore.leave.size()) return;
    std::memcpy(restore.leave.data() + restore.leave_length, s, n);
    restore.leave_length += n;
}

const char* Capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

constexpr double Frame_seconds = 1.0 / 60;

// CGA colour number to the curses colour of the same look.
constexpr std::array<short, 8> Cga_to_curses = {
    COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
    COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE,
};

// Colour pair of a CGA foreground and background; light grey on black is 0.
short Pair_number(int fg, int bg, int foregrounds) {
    return static_cast<short>(bg * foregrounds + (fg ^ 7));
}

// Plain-ASCII stand-ins where the locale cannot show CP437 glyphs.
char Ascii_stand_in(std::uint8_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
    switch (ch) {
        case 0xB3: case 0xBA: return '|';
        case 0xC4: case 0xCD: return '-';
        case 0x18: return '^';
        case 0x19: return 'v';
        case 0x1A: return '>';
        case 0x1B: return '<';
        case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE:
        case 0xDF: case 0xFE: return '#';
        default: break;
    }
    if (ch >= 0xB4 && ch <= 0xDA) return '+';
    return ch == 0 || ch == 0xFF ? ' ' : '?';
}

std::vector<std::string> Wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        while (static_cast<int>(line.size()) > width && width > 0) {
            lines.push_back(line.substr(0, width));
            line.erase(0, width);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

bool Curses_terminal::Available() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

Curses_terminal::Curses_terminal() {
    if (restore.active) throw std::runtime_error("the terminal is already in use");
    if (!Available()) throw std::runtime_error("standard input and output are not a terminal");

    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 &&
        !std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    restore.have_termios = ::tcgetattr(STDIN_FILENO, &restore.original) == 0;
    // Ours first: curses then leaves these signals alone.
    Install_handlers();
    Install_fatal_handlers();

    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
        Default_handlers();
        throw std::runtime_error("cannot drive this terminal type (TERM)");
    }
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // escape sequences are decoded here
    typeahead(-1);          // never cut a screen update short for waiting keys
    leaveok(stdscr, FALSE);
    if (restore.have_termios) {
        termios mode{};
        ::tcgetattr(STDIN_FILENO, &mode);
        mode.c_iflag &= ~static_cast<tcflag_t>(IXON);  // Ctrl-S and Ctrl-Q are keys
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &mode);
        def_prog_mode();
        restore.program = mode;
    }

    if (has_colors()) {
        start_color();
        // Pair 0 is light grey on black, the screen's everyday colour, so
        // that 8 x 8 combinations fit terminals that have only 64 pairs.
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        if (COLORS >= 16 && COLOR_PAIRS >= 128)
            colours_ = 16;
        else if (COLOR_PAIRS >= 64)
            colours_ = 8;
        const int fgs = colours_ == 16 ? 16 : 8;
        for (int bg = 0; colours_ && bg < 8; ++bg)
            for (int fg = 0; fg < fgs; ++fg)
                if (short pair = Pair_number(fg, bg, colours_))
                    init_pair(pair, static_cast<short>(Cga_to_curses[fg & 7] + (fg & 8)),
                              Cga_to_curses[bg]);
    }

    const char* term = std::getenv("TERM");
    std::string term_name = term ? term : "";
    mouse_ = Capability("kmous") != nullptr || term_name.starts_with("xterm") ||
             term_name.starts_with("screen") || term_name.starts_with("tmux") ||
             term_name.starts_with("rxvt");

    // CAN first: it ends any escape sequence a signal may have cut in half.
    restore.leave_length = 0;
    Append_leave("\030");
    if (mouse_) Append_leave(Mouse_off);
    Append_leave(Capability("sgr0"));
    Append_leave(Capability("cnorm"));
    Append_leave(Capability("rmcup"));
    restore.active = 1;
    if (!restore.at_exit_registered) {
        std::atexit(Put_terminal_back);
        restore.at_exit_registered = true;
    }
    restore.previous_terminate = std::set_terminate([] {
        Put_terminal_back();
        restore.active = 0;
        if (restore.previous_terminate) restore.previous_terminate();
        std::abort();
    });

    Mouse_reporting(true);
    latest_.Clear(0x07);
    erase();
    Check_size();
}

Curses_terminal::~Curses_terminal() {
    Mouse_reporting(false);
    curs_set(1);
    endwin();
    if (restore.have_termios) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &restore.original);
    Drop_pending_input();
    restore.active = 0;
    std::set_terminate(restore.previous_terminate);
    Default_handlers();
    delscreen(static_cast<SCREEN*>(screen_));
}

void Curses_terminal::Mouse_reporting(bool on) {
    if (!mouse_) return;
    const char* s = on ? Mouse_on : Mouse_off;
    fflush(stdout);
    Write_all(s, std::strlen(s));
}

void Curses_terminal::Check_size() {
    int rows = 0, cols = 0;
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
        if (rows != LINES || cols != COLS) resize_term(rows, cols);
    } else {
        rows = LINES;
        cols = COLS;
    }
    too_small_ = rows < Text_screen::Rows || cols < Text_screen::Columns;
    // A terminal that changed its size may have moved or kept what it showed
    // (scrolled up to keep the cursor, rewrapped the lines): the next refresh
    // clears it whole instead of trusting curses' picture of it.
    clear();
    shown_valid_ = false;
    if (too_small_) Show_too_small();
}

void Curses_terminal::Size(int& rows, int& columns) const {
    rows = too_small_ ? Text_screen::Rows : LINES;
    columns = too_small_ ? Text_screen::Columns : COLS;
}

void Curses_terminal::Show_too_small() {
    clear();
    attrset(A_NORMAL);
    curs_set(0);
    cursor_mode_ = 0;
    const std::string text = "This program needs a terminal of at least 80 columns and 25 rows; this "
                             "one has " + std::to_string(COLS) + " columns and " +
                             std::to_string(LINES) + " rows. Please make it larger.";
    std::vector<std::string> lines = Wrap(text, COLS);
    int top = LINES > static_cast<int>(lines.size()) ? (LINES - static_cast<int>(lines.size())) / 2 : 0;
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
        int left = COLS > static_cast<int>(lines[i].size())
                       ? (COLS - static_cast<int>(lines[i].size())) / 2 : 0;
        mvaddnstr(top + static_cast<int>(i), left, lines[i].c_str(), COLS);
    }
    refresh();
}

void Curses_terminal::Handle_signals() {
    if (suspended_) return;
    if (restore.continued) {
        restore.continued = 0;
        // The stop handler gave the terminal back; curses resumes as after a
        // shell escape and repaints everything.
        endwin();
        refresh();
        Mouse_reporting(true);
        cursor_mode_ = -1;
        Check_size();
        if (!too_small_) Render(latest_);
    }
    if (restore.resized) {
        restore.resized = 0;
        Check_size();
        if (!too_small_) Render(latest_);
    }
}

void Curses_terminal::Draw_cell(int y, int x, Cell cell) {
    const int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
    attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (colours_ == 16) {
        pair = Pair_number(fg, bg, 16);
    } else if (colours_ == 8) {
        pair = Pair_number(fg & 7, bg, 8);
        if (fg & 8) attrs |= A_BOLD;
    } else {
        if (bg != 0) attrs |= A_REVERSE;
        if (fg & 8) attrs |= A_BOLD;
    }
    wchar_t glyph[2] = {static_cast<wchar_t>(Cp437_to_unicode(cell.ch)), 0};
    if (!utf8_) glyph[0] = static_cast<wchar_t>(Ascii_stand_in(cell.ch));
    cchar_t cc;
    setcchar(&cc, glyph, attrs, pair, nullptr);
    mvadd_wch(y, x, &cc);
}

// The panes beside the screen: only what changed in a pane that stays where
// it was; a pane that went or moved leaves blanks.
void Curses_terminal::Render_panes(const Text_screen& screen) {
    const auto same_place = [](const Text_screen::Pane& a, const Text_screen::Pane& b) {
        return a.top == b.top && a.left == b.left && a.rows == b.rows && a.columns == b.columns;
    };
    const auto draw = [&](const Text_screen::Pane& p, const Text_screen::Pane* before, bool blank) {
        for (int r = 0; r < p.rows && p.top + r < LINES; ++r) {
            for (int c = 0; c < p.columns && p.left + c < COLS; ++c) {
                const std::size_t i = static_cast<std::size_t>(r * p.columns + c);
                const Cell cell = blank || i >= p.cells.size() ? Cell{' ', 0x07} : p.cells[i];
                if (before != nullptr && i < before->cells.size() && before->cells[i] == cell) continue;
                Draw_cell(p.top + r, p.left + c, cell);
            }
        }
    };
    if (shown_valid_) {
        for (const Text_screen::Pane& old : shown_.panes) {
            const bool kept = std::any_of(screen.panes.begin(), screen.panes.end(),
                                          [&](const Text_screen::Pane& p) { return same_place(p, old); });
            if (!kept) draw(old, nullptr, true);
        }
    }
    for (const Text_screen::Pane& p : screen.panes) {
        const Text_screen::Pane* before = nullptr;
        if (shown_valid_)
            for (const Text_screen::Pane& old : shown_.panes)
                if (same_place(p, old)) before = &old;
        draw(p, before, false);
    }
}

void Curses_terminal::Render(const Text_screen& screen) {
    if (too_small_) return;
    for (int row = 1; row <= Text_screen::Rows; ++row) {
        for (int column = 1; column <= Text_screen::Columns; ++column) {
            const Cell cell = screen.At(row, column);
            if (shown_valid_ && cell == shown_.At(row, column)) continue;
            Draw_cell(row - 1, column - 1, cell);
        }
    }
    // The side panel: right of the screen from row 2 where the width allows,
    // else under its right end; a blank area once it is no longer used.
    const Beside_place side = Lay_out_beside(LINES, COLS, false).side;
    if (side.Used() && (screen.side_used || (shown_valid_ && shown_.side_used))) {
        for (int row = 1; row <= Text_screen::Side_rows; ++row) {
            for (int column = 1; column <= Text_screen::Side_columns; ++column) {
                const Cell cell = screen.side_used ? screen.Side_at(row, column) : Cell{' ', 0x07};
                const Cell before = shown_.side_used ? shown_.Side_at(row, column) : Cell{' ', 0x07};
                if (shown_valid_ && cell == before) continue;
                Draw_cell(side.top + row - 1, side.left + column - 1, cell);
            }
        }
    }
    Render_panes(screen);
    shown_ = screen;
    shown_valid_ = true;
    int mode = screen.Cursor_hidden() ? 0 : screen.cursor_start < 6 ? 2 : 1;
    if (mode != cursor_mode_) {
        curs_set(mode);
        cursor_mode_ = mode;
    }
    if (Text_screen::Inside(screen.cursor_row, screen.cursor_column))
        move(screen.cursor_row - 1, screen.cursor_column - 1);
    refresh();
}

void Curses_terminal::Present(const Text_screen& screen, bool force) {
    Handle_signals();
    const double now = Now();
    if (!force && now - last_flush_ < Frame_seconds) return;
    last_flush_ = now;
    latest_ = screen;
    if (!suspended_) Render(screen);
}

bool Curses_terminal::Read_input(int timeout_ms) {
    if (input_ended_) return false;
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&pfd, 1, timeout_ms);
    if (ready <= 0) return true;  // timeout or a signal
    std::uint8_t buffer[256];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) {
        input_ended_ = true;
        return false;
    }
    input_.insert(input_.end(), buffer, buffer + n);
    last_byte_ = Now();
    return true;
}

void Curses_terminal::Decode_pending() {
    while (!input_.empty()) {
        const int idle_ms = static_cast<int>((Now() - last_byte_) * 1000);
        Decode_result r = Decode_input(input_, idle_ms);
        if (r.status == Decode_result::Need_more) break;
        input_.erase(input_.begin(), input_.begin() + r.consumed);
        // Nothing typed on an unreadable screen counts, and a press beside the
        // 80x25 screen (on a larger terminal) is on no cell of it.
        if (r.event.kind == Input_event::None || too_small_) continue;
        if (r.event.kind == Input_event::Click && !Text_screen::Inside(r.event.row, r.event.column))
            continue;
        events_.push_back(r.event);
    }
}

Input_event Curses_terminal::Wait_event(const Text_screen& screen) {
    Present(screen, true);
    for (;;) {
        Handle_signals();
        Decode_pending();
        if (!events_.empty()) {
            Input_event ev = events_.front();
            events_.pop_front();
            return ev;
        }
        // A piece of an escape sequence waits at most for the ESC timeout;
        // otherwise wake now and then so a lost signal wake-up cannot hang us.
        int timeout = 250;
        if (!input_.empty()) {
            const int idle_ms = static_cast<int>((Now() - last_byte_) * 1000);
            timeout = std::max(1, Esc_timeout_ms - idle_ms);
        }
        if (!Read_input(timeout)) {
            Decode_pending();
            if (!events_.empty()) continue;
            return {};
        }
    }
}

bool Curses_terminal::Take_key(Input_event& ev) {
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (it->kind == Input_event::Key) {
            ev = *it;
            events_.erase(it);
            return true;
        }
    }
    return false;
}

Input_event Curses_terminal::Poll_key(const Text_screen&) {
    Input_event ev;
    if (Take_key(ev)) return ev;
    // Asking the kernel costs a system call; a few ms between asks is enough.
    const double now = Now();
    if (now - last_poll_ < 0.005) return {};
    last_poll_ = now;
    Handle_signals();
    Read_input(0);
    Decode_pending();
    Take_key(ev);
    return ev;
}

bool Curses_terminal::Key_waiting() {
    Read_input(0);
    Decode_pending();
    for (const Input_event& ev : events_)
        if (ev.kind == Input_event::Key) return true;
    return false;
}

void Curses_terminal::Flush_keys() {
    Read_input(0);
    Decode_pending();
    std::erase_if(events_, [](const Input_event& ev) { return ev.kind == Input_event::Key; });
}

void Curses_terminal::Beep() { beep(); }

void Curses_terminal::Delay_ms(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double Curses_terminal::Clock_seconds() { return Now(); }

void Curses_terminal::Suspend() {
    if (suspended_) return;
    Mouse_reporting(false);
    endwin();
    if (restore.have_termios) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &restore.original);
    suspended_ = true;
    restore.suspended = 1;
}

void Curses_terminal::Resume() {
    if (!suspended_) return;
    suspended_ = false;
    restore.suspended = 0;
    restore.continued = 0;
    refresh();  // curses takes the terminal back and repaints
    Mouse_reporting(true);
    cursor_mode_ = -1;
    input_.clear();
    events_.clear();
    Check_size();
    Render(latest_);
}

}  // namespace tavro
