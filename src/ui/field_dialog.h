// Field dialogs (window kind 3): editable fields are the cells painted in the
// dialog's Field_attribute; the machinery moves a cursor by searching the
// screen for that attribute and hands keys to the owner as action codes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/action_codes.h"

namespace tavro {

struct Ui;
enum class Window_id : int;

// Owners plug their own routines into a description; they work on the
// Top_window's working copy (its cursor row and column).
using Field_routine = void (*)(Ui&);

// 256-bit set of Key_codes.
struct Key_set {
    std::array<std::uint64_t, 4> bits{};

    constexpr Key_set& Add(int key) {
        if (key >= 0 && key < 256) bits[key >> 6] |= std::uint64_t{1} << (key & 63);
        return *this;
    }
    constexpr Key_set& Add_range(int first, int last) {
        for (int k = first; k <= last; ++k) Add(k);
        return *this;
    }
    constexpr bool Contains(int key) const {
        return key >= 0 && key < 256 && ((bits[key >> 6] >> (key & 63)) & 1) != 0;
    }
};

enum Dialog_style : std::uint8_t {
    Style_cell_cursor = 0,    // embedded grid, no frame
    Style_owner_cursor = 1,   // framed, the owner moves its cursor
    Style_field_cursor = 2,   // framed, whole fields selected one at a time
};

void Standard_enter_field(Ui& ui);
void Standard_leave_field(Ui& ui);

struct Dialog_fields {
    int top = 1, bottom = 1, left = 1, right = 1;  // the rectangle
    Field_routine Enter_field_routine = Standard_enter_field;
    Field_routine Leave_field_routine = Standard_leave_field;
    std::uint8_t style = Style_owner_cursor;
    std::string_view title;
    int title_offset = 0;  // 0 = centred
    std::uint8_t normal_attribute = 0x70;
    std::uint8_t Cursor_attribute = 0x4F;
    std::uint8_t Field_attribute = 0x7F;
    int cursor_row = 1, cursor_column = 1;  // style 2: first cell of the current field
    Key_set typed;
    // Keys that start a program's name count as typed while symbols are loaded.
    bool takes_names = false;
    std::uint8_t key_1 = 0, key_2 = 0, main_key = 0, key_4 = 0;
    int area_bottom = 1, area_right = 1, area_top = 1, area_left = 1;
    Action typed_action = Action::Empty;
    Action key_1_action = Action::Empty, key_2_action = Action::Empty,
           main_key_action = Action::Empty, key_4_action = Action::Empty;
    std::string_view arrows_text, key_1_text, key_2_text, main_key_text, key_4_text;
};

// The input-line character set of text windows (typed text).
constexpr bool Input_line_character(int key) {
    return key == ' ' || key == '!' || (key >= '#' && key <= '&') ||
           (key >= '(' && key <= ':') || (key >= '<' && key <= 'Z') || key == '\\' ||
           key == '^' || key == '_' || (key >= 'a' && key <= 'z') || key == '|';
}

// ---- Screen searches over the field area of a dialog (attribute bytes only).

struct Cell_position {
    int row = 0, column = 0;
    bool operator==(const Cell_position&) const = default;
};

// First field cell stepping right (wrapping rows, bottom to top) from `from`,
// the start cell itself tested last; false when the area holds none.
bool Search_forward(const Ui& ui, const Dialog_fields& d, Cell_position from,
                    Cell_position& found);
bool Search_backward(const Ui& ui, const Dialog_fields& d, Cell_position from,
                     Cell_position& found);
// First cell of the field run containing `cell` (leftwards while the field
// attribute continues, not past the area's left bound).
Cell_position Field_start(const Ui& ui, const Dialog_fields& d, Cell_position cell);

// ---- Cursor moves of the Top_window dialog (it must be a field dialog).

// Style 0: key is one of Left, Right, Up, Down, Home, End.
void Move_cell_cursor(Ui& ui, int key);
// Style 0: puts the cell cursor on a given cell.
void Set_cell_cursor(Ui& ui, Cell_position cell);
// Style 2: key is one of Left, Right, Up, Down, Home, End.
void Move_field_cursor(Ui& ui, int key);
// Style 1: the owner's cursor to (row, column); a row past first_row or
// last_row wraps round to the other end.
void Move_owner_cursor(Ui& ui, int row, int column, int first_row, int last_row);

// Opens a dialog with an empty Message_text and its cursor first on (row, column).
void Open_dialog_at(Ui& ui, Window_id id, int row, int column);

// Calls the Top_window dialog's routines (owners do so after drawing).
void Enter_field(Ui& ui);
void Leave_field(Ui& ui);

// One selection turn of the Top_window dialog: reads a key into Dialog_key and
// returns its action code, or nothing when the key yields none.
std::optional<Action> Dialog_select_turn(Ui& ui);

// The click mapping inside the Top_window dialog (cell of the left click).
int Dialog_click(Ui& ui, int row, int column);

}  // namespace tavro
