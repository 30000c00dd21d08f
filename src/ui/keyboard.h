// Keys and mouse clicks as one stream of Key_codes, and the small services of
// the user interface layer (sounds, delays, run clock, cursor shape).
#pragma once

#include <cstdint>
#include <vector>

namespace tavro {

struct Ui;

// Key codes: upper-cased ASCII, 128 + BIOS scan code for extended keys.
enum Key_code : int {
    Key_none = 0,
    Key_backspace = 8,
    Key_tab = 9,
    Key_return = 13,
    Key_escape = 27,
    Key_space = 32,
    Key_F1 = 187, Key_F2, Key_F3, Key_F4, Key_F5, Key_F6, Key_F7, Key_F8, Key_F9, Key_F10,
    Key_home = 199, Key_up = 200, Key_pgup = 201, Key_left = 203, Key_right = 205,
    Key_end = 207, Key_down = 208, Key_pgdn = 209, Key_ins = 210, Key_del = 211,
    Key_alt_q = 144, Key_alt_w = 145, Key_alt_e = 146, Key_alt_r = 147, Key_alt_t = 148,
    Key_alt_y = 149, Key_alt_u = 150, Key_alt_i = 151, Key_alt_o = 152, Key_alt_p = 153,
    Key_alt_a = 158, Key_alt_s = 159, Key_alt_d = 160, Key_alt_f = 161, Key_alt_g = 162,
    Key_alt_hh = 163, Key_alt_j = 164, Key_alt_k = 165, Key_alt_l = 166,
    Key_alt_z = 172, Key_alt_x = 173, Key_alt_c = 174, Key_alt_v = 175, Key_alt_b = 176,
    Key_alt_n = 177, Key_alt_m = 178,
    Key_alt_1 = 248, Key_alt_2 = 249, Key_alt_3 = 250,
};

struct Key_state {
    std::vector<int> Key_queue;  // LIFO: back() is the newest entry
    int Last_raw_key = 0;  // byte before upper-casing; 0 for a queued key or a click
    bool Mouse_present = false;
    int Mouse_row = 0, Mouse_column = 0;  // cell of the last press
    int Mouse_button = 0;                 // 0 none, 1 left, 2 middle, 3 right
    bool Last_was_keystroke = true;
    double Run_clock_start = 0;           // seconds, see Start_run_clock
};

// Waits for a key or click: keys upper-cased, left click 13, other buttons 27.
// Shows the screen first. Throws Input_exhausted when the input has ended.
int Read_raw_key(Ui& ui);
// Read_raw_key with the click mapping; 0 when a click was consumed.
int Read_key(Ui& ui);
// The key as it was typed: a letter in lower case where the keyboard gave
// one. Fields that take names keep the case (Linux file names and C symbols
// are case-sensitive); every other field takes the upper-cased key.
int Typed_case(const Ui& ui, int key);
void Push_key(Ui& ui, int key);
// The newest queued key; an empty queue is reported at the cursor and gives 0.
int Pop_key(Ui& ui);
bool Key_queue_empty(const Ui& ui);
// Run-time poll: the character of a waiting key (0 for an extended key), or 0
// when none; keys typed ahead are dropped. Also shows the screen, paced.
int Poll_run_key(Ui& ui);
// True when a keystroke waits (no key is taken).
bool Key_pressed(Ui& ui);

// Asks the terminal whether a mouse is there; sets Mouse_present.
void Mouse_reset(Ui& ui);

// Waits n x 100 ms, after showing the screen.
void Delay(Ui& ui, int tenths);
// The run clock: Start_run_clock notes the time, Run_clock_elapsed gives the
// seconds since then, hundredths included.
void Start_run_clock(Ui& ui);
double Run_clock_elapsed(Ui& ui);
// Cursor shape as the BIOS scan lines: hidden = start line 32, normal = 6..7.
void Cursor_hidden(Ui& ui);
void Cursor_normal(Ui& ui);
// True on a terminal without colours (the monochrome adapter of the PC).
bool Monochrome_adapter(const Ui& ui);
// The first printer is ready when its status reads exactly 90 hex.
bool Printer_ready();

}  // namespace tavro
