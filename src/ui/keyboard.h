// Keys and mouse clicks as one stream of Key_codes.
#pragma once

#include <cstdint>
#include <vector>

namespace tavro {

struct Ui;

// Key codes: upper-cased ASCII, 128 + BIOS scan code for extended keys.
enum Key_code : int {
    Key_none = 0,
    Key_backspace = 8,
    Key_return = 13,
    Key_escape = 27,
    Key_space = 32,
    Key_F1 = 187, Key_F2, Key_F3, Key_F4, Key_F5, Key_F6, Key_F7, Key_F8, Key_F9, Key_F10,
    Key_home = 199, Key_up = 200, Key_pgup = 201, Key_left = 203, Key_right = 205,
    Key_end = 207, Key_down = 208, Key_pgdn = 209, Key_ins = 210, Key_del = 211,
    Key_alt_q = 144, Key_alt_w = 145, Key_alt_r = 147, Key_alt_t = 148, Key_alt_u = 150,
    Key_alt_o = 152, Key_alt_p = 153, Key_alt_a = 158, Key_alt_s = 159, Key_alt_f = 161,
    Key_alt_g = 162, Key_alt_hh = 163, Key_alt_l = 166, Key_alt_x = 173, Key_alt_c = 174,
    Key_alt_b = 176, Key_alt_m = 178,
    Key_alt_1 = 248, Key_alt_2 = 249, Key_alt_3 = 250,
};

struct Key_state {
    std::vector<int> Key_queue;  // LIFO: back() is the newest entry
    int Last_raw_key = 0;
    bool Mouse_present = false;
    int Mouse_row = 0, Mouse_column = 0;  // cell of the last press
    int Mouse_button = 0;                 // 0 none, 1 left, 2 middle, 3 right
    bool Last_was_keystroke = true;
};

// Waits for a key or click: keys upper-cased, left click 13, other buttons 27.
int Read_raw_key(Ui& ui);
// Read_raw_key with the click mapping; 0 when a click was consumed.
int Read_key(Ui& ui);
void Push_key(Ui& ui, int key);
int Pop_key(Ui& ui);
bool Key_queue_empty(const Ui& ui);
// Run-time poll: the character of a waiting key, or 0 (cheap when none).
int Poll_run_key(Ui& ui);

}  // namespace tavro
