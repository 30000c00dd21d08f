// Field dialogs: selection, screen searches, the cell and field cursors.
#include "ui/field_dialog.h"

#include <algorithm>

#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/symbol_prompt.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

// The reference belongs to the window on top at the moment of the call. Opening or closing a
// window can put another dialog there, so fetch it anew afterwards.
Dialog_fields& Top_dialog(Ui& ui) { return Top_window(ui).record.dialog; }

// Positions off the screen read as 0, which lets the painting loops look past an edge without a
// bounds check of their own.
std::uint8_t Attr(const Ui& ui, int row, int column) {
    return Text_screen::Inside(row, column) ? ui.screen.At(row, column).attr : 0;
}

void Paint(Ui& ui, int row, int column, std::uint8_t attr) {
    if (Text_screen::Inside(row, column)) ui.screen.At(row, column).attr = attr;
}

// Only cells in Field_attribute count. A field or cell lit in Cursor_attribute is invisible to
// each search here, which is why a field must be unlit before its extent is measured or its
// neighbours are sought.
bool Is_field(const Ui& ui, const Dialog_fields& d, int row, int column) {
    return Text_screen::Inside(row, column) && ui.screen.At(row, column).attr == d.Field_attribute;
}

// Both bounds are inclusive: rows 3 to 5 and columns 10 to 19 give 3 * 10 = 30. An inverted range
// counts as 0 instead of turning the product negative.
int Area_cells(const Dialog_fields& d) {
    return std::max(0, d.area_bottom - d.area_top + 1) * std::max(0, d.area_right - d.area_left + 1);
}

bool Is_arrow(int key) {
    return key == Key_left || key == Key_right || key == Key_up || key == Key_down;
}

// ---- Cell cursor (style 0).

bool Cell_cursor_target(const Ui& ui, const Dialog_fields& d, int key, Cell_position& found) {
    const Cell_position cursor{d.cursor_row, d.cursor_column};
    switch (key) {
    case Key_right: return Search_forward(ui, d, cursor, found);
    case Key_left: return Search_backward(ui, d, cursor, found);
    case Key_end: {
        const Cell_position corner{d.area_bottom, d.area_right};
        // The cursor's own cell is lit and so fails Is_field. Without the comparison with the
        // cursor, End pressed in the corner would move away to the field cell before it.
        if (Is_field(ui, d, corner.row, corner.column) || corner == cursor) {
            found = corner;
            return true;
        }
        return Search_backward(ui, d, corner, found);
    }
    case Key_home: {
        const Cell_position corner{d.area_top, d.area_left};
        if (Is_field(ui, d, corner.row, corner.column) || corner == cursor) {
            found = corner;
            return true;
        }
        return Search_forward(ui, d, corner, found);
    }
    default: break;
    }
    // Up and Down: the nearest column first (c, c-1, c+1, c-2, ...), rows
    // beyond the cursor first, then the rows wrapped round, then the row itself.
    const bool down = key == Key_down;
    const int c = d.cursor_column, r0 = d.cursor_row;
    // Column distance outweighs row distance: a column is tested over the whole row range before
    // the next one is tried. The order of the two arguments sets the direction of the row scan.
    auto scan_columns = [&](int row_from, int row_to) -> bool {
        const int step = row_from <= row_to ? 1 : -1;
        for (int k = 0;; ++k) {
            // The scan ends only when both sides have left the area, as the cursor is seldom in
            // the middle. With columns 10 to 20 and the cursor on 12, the left side runs out at k
            // = 3 and the right side goes on to k = 8.
            const bool left_out = c - k < d.area_left, right_out = c + k > d.area_right;
            if (left_out && right_out) return false;
            // At k = 0 both sides are the same column, so it is tested once. Later the left side
            // comes first and wins a tie.
            for (int side = 0; side < (k == 0 ? 1 : 2); ++side) {
                const int col = side == 0 ? c - k : c + k;
                if (col < d.area_left || col > d.area_right) continue;
                for (int r = row_from; step > 0 ? r <= row_to : r >= row_to; r += step) {
                    if (Is_field(ui, d, r, col)) {
                        found = {r, col};
                        return true;
                    }
                }
            }
        }
    };
    if (down) {
        // With the cursor on row 5 of rows 2 to 8, Down scans 6 to 8 and then 2 to 4. The guards
        // matter: from the bottom row, r0 + 1 would exceed row_to, and the scan would run
        // backwards from a row outside the area.
        if (r0 < d.area_bottom && scan_columns(r0 + 1, d.area_bottom)) return true;
        if (r0 > d.area_top && scan_columns(d.area_top, r0 - 1)) return true;
    } else {
        if (r0 > d.area_top && scan_columns(r0 - 1, d.area_top)) return true;
        if (r0 < d.area_bottom && scan_columns(d.area_bottom, r0 + 1)) return true;
    }
    // Last resort when no other row has a field cell: the whole left part of the row, nearest cell
    // first, and only then the right part. The cursor's own cell is not a candidate.
    for (int col = c - 1; col >= d.area_left; --col)
        if (Is_field(ui, d, r0, col)) {
            found = {r0, col};
            return true;
        }
    for (int col = c + 1; col <= d.area_right; ++col)
        if (Is_field(ui, d, r0, col)) {
            found = {r0, col};
            return true;
        }
    return false;
}

// ---- Field cursor (style 2).

// Column after the last cell of the field that starts at `column`.
int Field_end(const Ui& ui, const Dialog_fields& d, int row, int column) {
    // Returns `column` itself when that cell is not a field cell, so callers must expect an empty
    // run.
    int c = column;
    while (c <= d.area_right && Is_field(ui, d, row, c)) ++c;
    return c;
}

bool Field_search_vertical(const Ui& ui, const Dialog_fields& d, bool down, Cell_position& found) {
    const int row = d.cursor_row;
    const int a = d.cursor_column;
    // b is exclusive, and the maximum keeps the band at least one column wide. A field in columns
    // 10 to 14 gives b = 15 and a first band of 10 to 14. The field must already be unlit for
    // Field_end to see it.
    const int b = std::max(Field_end(ui, d, row, a), a + 1);
    int next = down ? (row >= d.area_bottom ? d.area_top : row + 1)
                    : (row <= d.area_top ? d.area_bottom : row - 1);
    // The first round runs from the neighbouring row to the edge, the second from the opposite
    // edge. Down from row 5 of rows 2 to 8 tries 6 to 8, then 2 to 8.
    for (int round = 0; round < 2; ++round) {
        int c = a, i = b - 1;
        // Each band is tested over all rows of the round before it grows by a column on each side.
        // A distant field below the current one therefore beats a nearer one off to the side.
        while (c > d.area_left || i < d.area_right) {
            if (down) {
                for (int r = next; r <= d.area_bottom; ++r)
                    for (int col = c; col <= i; ++col)
                        if (Is_field(ui, d, r, col)) {
                            // This may be a cell in the middle of a field, so the caller still has
                            // to go back to the start with Field_start.
                            found = {r, col};
                            return true;
                        }
            } else {
                for (int r = next; r >= d.area_top; --r)
                    for (int col = c; col <= i; ++col)
                        if (Is_field(ui, d, r, col)) {
                            found = {r, col};
                            return true;
                        }
            }
            if (c > d.area_left) --c;
            if (i < d.area_right) ++i;
        }
        next = down ? d.area_top : d.area_bottom;
    }
    return false;
}

// Moves the position only and paints nothing. The old field must be unlit before this call and the
// new one lit after it, since the standard routines find their field through these two values.
void Place_field_cursor(Ui& ui, Cell_position cell) {
    Dialog_fields& d = Top_dialog(ui);
    d.cursor_row = cell.row;
    d.cursor_column = cell.column;
}

}  // namespace

bool Search_forward(const Ui& ui, const Dialog_fields& d, Cell_position from, Cell_position& found) {
    int row = from.row, column = from.column;
    // From a cell inside the area, step number Area_cells arrives back at the start, so a lone
    // field finds itself again. The count also ends the loop when the area holds no field cell.
    for (int n = Area_cells(d) + 1; n > 0; --n) {
        // In rows 3 to 5 and columns 10 to 19, the step after (5, 19) is (3, 10).
        if (++column > d.area_right) {
            column = d.area_left;
            if (++row > d.area_bottom) row = d.area_top;
        }
        if (Is_field(ui, d, row, column)) {
            found = {row, column};
            return true;
        }
    }
    return false;
}

bool Search_backward(const Ui& ui, const Dialog_fields& d, Cell_position from,
                     Cell_position& found) {
    int row = from.row, column = from.column;
    for (int n = Area_cells(d) + 1; n > 0; --n) {
        // The mirror of the forward step: from (3, 10) it goes to (5, 19).
        if (--column < d.area_left) {
            column = d.area_right;
            if (--row < d.area_top) row = d.area_bottom;
        }
        if (Is_field(ui, d, row, column)) {
            found = {row, column};
            return true;
        }
    }
    return false;
}

// The given cell itself is not tested, only its left neighbours. The run also stops at a lit cell,
// so the result depends on what is lit at the time.
Cell_position Field_start(const Ui& ui, const Dialog_fields& d, Cell_position cell) {
    while (cell.column > d.area_left && Is_field(ui, d, cell.row, cell.column - 1)) --cell.column;
    return cell;
}

// Lights from the cursor column rightwards only, so the cursor must stand on the field's first
// cell or the part to its left stays unlit. The limit is the screen's edge, not the field area.
void Standard_enter_field(Ui& ui) {
    const Dialog_fields& d = Top_dialog(ui);
    for (int c = d.cursor_column; c <= Text_screen::Columns; ++c) {
        if (Attr(ui, d.cursor_row, c) != d.Field_attribute) break;
        Paint(ui, d.cursor_row, c, d.Cursor_attribute);
    }
}

void Standard_leave_field(Ui& ui) {
    const Dialog_fields& d = Top_dialog(ui);
    for (int c = d.cursor_column; c <= Text_screen::Columns; ++c) {
        if (Attr(ui, d.cursor_row, c) != d.Cursor_attribute) break;
        Paint(ui, d.cursor_row, c, d.Field_attribute);
    }
    // The cursor may stand inside the lit run, so the part to its left is unlit too. The cursor's
    // own cell was handled by the first loop.
    for (int c = d.cursor_column - 1; c >= 1; --c) {
        if (Attr(ui, d.cursor_row, c) != d.Cursor_attribute) break;
        Paint(ui, d.cursor_row, c, d.Field_attribute);
    }
}

void Open_dialog_at(Ui& ui, Window_id id, int row, int column) {
    // The position goes into the window's description, and this must precede Open_window for the
    // dialog to start there.
    Dialog_fields& d = ui.windows.Description(id).dialog;
    d.cursor_row = row;
    d.cursor_column = column;
    ui.Message_text.clear();
    Open_window(ui, id);
}

void Enter_field(Ui& ui) {
    // A null routine is allowed and means that nothing is done on entering.
    if (Field_routine f = Top_dialog(ui).Enter_field_routine) f(ui);
}

void Leave_field(Ui& ui) {
    if (Field_routine f = Top_dialog(ui).Leave_field_routine) f(ui);
}

void Move_owner_cursor(Ui& ui, int row, int column, int first_row, int last_row) {
    // Unlighting comes before the position changes, because the routine works on the old cursor
    // position.
    Leave_field(ui);
    Dialog_fields& d = Top_dialog(ui);
    // Wrapping goes to the opposite end, not by a remainder: with rows 3 to 8, both 9 and 12
    // become 3, and 2 becomes 8.
    d.cursor_row = row > last_row ? first_row : row < first_row ? last_row : row;
    d.cursor_column = column;
    Enter_field(ui);
}

void Set_cell_cursor(Ui& ui, Cell_position cell) {
    Dialog_fields& d = Top_dialog(ui);
    // The old cell is restored before the new one is lit, so setting the cursor on its present
    // cell leaves it lit. The target is not checked for being a field cell.
    Paint(ui, d.cursor_row, d.cursor_column, d.Field_attribute);
    d.cursor_row = cell.row;
    d.cursor_column = cell.column;
    Paint(ui, d.cursor_row, d.cursor_column, d.Cursor_attribute);
}

void Move_cell_cursor(Ui& ui, int key) {
    Cell_position found;
    if (Cell_cursor_target(ui, Top_dialog(ui), key, found)) Set_cell_cursor(ui, found);
}

void Move_field_cursor(Ui& ui, int key) {
    Dialog_fields& d = Top_dialog(ui);
    Cell_position found;
    switch (key) {
    case Key_right: {
        // Repainting the lit cells finds where the field ends.
        int end = d.cursor_column;
        for (int c = d.cursor_column; c <= d.area_right; ++c) {
            if (Attr(ui, d.cursor_row, c) != d.Cursor_attribute) break;
            Paint(ui, d.cursor_row, c, d.Field_attribute);
            end = c;
        }
        // Starting behind the last lit cell skips the rest of the current field. For a field in
        // columns 10 to 14 the first cell tested is 15, and a hit is already the first cell of its
        // field.
        if (Search_forward(ui, d, {d.cursor_row, end}, found)) Place_field_cursor(ui, found);
        break;
    }
    case Key_left:
        Leave_field(ui);
        // Going backwards meets a field at its last cell, hence the step to Field_start. A lone
        // field is found again by wrapping round.
        if (Search_backward(ui, d, {d.cursor_row, d.cursor_column}, found))
            Place_field_cursor(ui, Field_start(ui, d, found));
        break;
    case Key_down:
    case Key_up:
        Leave_field(ui);
        if (Field_search_vertical(ui, d, key == Key_down, found))
            Place_field_cursor(ui, Field_start(ui, d, found));
        break;
    case Key_home:
        Leave_field(ui);
        // One column left of the area makes the top left corner the first cell tested.
        if (Search_forward(ui, d, {d.area_top, d.area_left - 1}, found))
            Place_field_cursor(ui, found);
        break;
    case Key_end:
        Leave_field(ui);
        // Stepping back from the same spot wraps both column and row, so the bottom right corner
        // is tested first.
        if (Search_backward(ui, d, {d.area_top, d.area_left - 1}, found))
            Place_field_cursor(ui, Field_start(ui, d, found));
        break;
    // Leaves before anything is unlit, so the current field stays as it is.
    default: return;
    }
    // Also needed when the search found nothing: the position is unchanged and the old field is
    // lit again.
    Enter_field(ui);
}

std::optional<Action> Dialog_select_turn(Ui& ui) {
    const int k = Next_menu_key(ui);
    if (ui.windows.Hardcopy_space) return std::nullopt;  // neither typed nor refused
    ui.windows.Dialog_key = k;
    // A copy, because main_key_action is still read after Close_to_menu_bar has changed the
    // windows.
    const Dialog_fields d = Top_dialog(ui);
    const bool move_key = Is_arrow(k) || k == Key_end || k == Key_home;
    // The typed set outranks all that follows. An arrow listed there is handed to the owner
    // without any cursor move here.
    if (d.typed.Contains(k)) return d.typed_action;
    if (d.takes_names && Starts_symbol_name(ui, k)) return d.typed_action;
    switch (d.style) {
    case Style_cell_cursor:
        if (Is_arrow(k)) {
            Move_cell_cursor(ui, k);
            return d.typed_action;
        }
        break;
    case Style_owner_cursor:
        // No cursor is moved here; the owner finds the key in Dialog_key and acts on the typed
        // action.
        if (move_key) return d.typed_action;
        break;
    default:
        if (move_key) {
            Move_field_cursor(ui, k);
            return d.typed_action;
        }
        break;
    }
    // A key slot of 0 is unused. The main key is the only one that closes windows before its
    // action is returned.
    if (d.main_key != 0 && k == d.main_key) {
        Close_to_menu_bar(ui);
        return d.main_key_action;
    }
    if (d.key_2 != 0 && k == d.key_2) return d.key_2_action;
    if (d.key_1 != 0 && k == d.key_1) return d.key_1_action;
    if (d.key_4 != 0 && k == d.key_4) return d.key_4_action;
    // Home and End come late for this style, so a dialog may assign them to one of its action
    // keys. They move the cursor only if none has claimed them.
    if (d.style == Style_cell_cursor && (k == Key_end || k == Key_home)) {
        Move_cell_cursor(ui, k);
        return d.typed_action;
    }
    Error_beep(ui);
    return std::nullopt;
}

int Dialog_click(Ui& ui, int row, int column) {
    const Dialog_fields d = Top_dialog(ui);
    if (d.style == Style_cell_cursor) {
        // A click on the cell already chosen confirms it. The returned value stands for a key, and
        // 0 means that no key results.
        if (row == d.cursor_row && column == d.cursor_column) {
            Click_sound(ui);
            return Key_return;
        }
        if (Is_field(ui, d, row, column)) {
            Set_cell_cursor(ui, {row, column});
            // The cursor moves in either case, but the key depends on the place: (10, 70) yields
            // 'X' and (10, 40) yields 0.
            return column >= 63 && row >= 2 && row <= 24 ? 'X' : 0;
        }
        static constexpr int Neighbours[8][2] = {{0, -1}, {0, 1},  {-1, 0}, {1, 0},
                                                 {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        // A near miss picks the first adjoining field cell, trying left, right, up and down before
        // the diagonals, and confirms it at once. Is_field rejects neighbours that fall off the
        // screen.
        for (const auto& n : Neighbours) {
            const int r = row + n[0], c = column + n[1];
            if (Is_field(ui, d, r, c)) {
                Set_cell_cursor(ui, {r, c});
                return Key_return;
            }
        }
        Error_beep(ui);
        return 0;
    }
    const Cell& cell = ui.screen.At(row, column);
    if (cell.attr == d.Cursor_attribute) {
        const std::string& text = ui.Message_text;
        // A character behind '$' in the message is a letter that can be clicked. With "$Yes", a
        // click on a lit 'Y' returns 'Y' and one on the 'e' returns Key_return. Writing i + 1 <
        // size keeps an empty text from underflowing.
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '$' && static_cast<std::uint8_t>(text[i + 1]) == cell.ch) return cell.ch;
        return Key_return;
    }
    if (cell.attr == d.Field_attribute) {
        // Worked out while the current field is still lit. After Leave_field, a clicked field
        // directly to its right would run together with it and the start would be wrong.
        const Cell_position start = Field_start(ui, d, {row, column});
        Leave_field(ui);
        Place_field_cursor(ui, start);
        Enter_field(ui);
        ui.screen.cursor_row = start.row;
        ui.screen.cursor_column = start.column;
        return 0;
    }
    Click_sound(ui);
    return 0;
}

}  // namespace tavro
