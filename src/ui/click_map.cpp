// The click mapping: a left click becomes the key or key sequence that the
// keyboard would need to reach the same function.
#include <initializer_list>

#include "ui/field_dialog.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

bool Inside_window(const Window_element& e, int row, int column) {
    const Window_record& r = e.record;
    switch (r.kind) {
    case Kind_menu_bar: return row == r.menu.row;
    case Kind_pull_down:
        return row >= r.menu.row && row <= r.menu.row + r.menu.count + 1 &&
               column >= r.menu.column && column <= r.menu.column + r.menu.width + 1;
    case Kind_text_window:
        return row >= r.text.top - 1 && row <= r.text.bottom + 1 && column >= r.text.left - 1 &&
               column <= r.text.right + 1;
    default:
        return row >= r.dialog.top && row <= r.dialog.bottom && column >= r.dialog.left &&
               column <= r.dialog.right;
    }
}

// Returns ESC and queues the keys so that they come in the order given.
int Sequence(Ui& ui, std::initializer_list<int> keys) {
    for (auto it = keys.end(); it != keys.begin();) Push_key(ui, *--it);
    return Key_escape;
}

int Click_in_top_window(Ui& ui, int row, int column) {
    Window_element& top = Top_window(ui);
    const Window_record& r = top.record;
    switch (r.kind) {
    case Kind_menu_bar: {
        const Menu_fields& m = r.menu;
        const int span = m.width + 3;
        const int first = m.column + (m.selection - 1) * span;
        if (column >= first && column <= first + span - 1) return Key_return;
        const int item = (column - 1) / span + 1;
        if (item <= m.count) Highlight_item(ui, item);
        return 0;
    }
    case Kind_pull_down: {
        const Menu_fields& m = r.menu;
        if (row == m.row + m.selection) return Key_return;
        if (row > m.row && row <= m.row + m.count) Highlight_item(ui, row - m.row);
        return 0;
    }
    case Kind_text_window: {
        const Cell& cell = ui.screen.At(row, column);
        if (cell.attr == r.text.highlight_attribute) return cell.ch;
        return Key_return;
    }
    default:
        return Dialog_click(ui, row, column);
    }
}

int Click_on_bar_row(Ui& ui, int column) {
    const std::vector<Window_element>& stack = ui.windows.stack;
    const Menu_fields& bar = stack.size() > 1 ? stack[1].record.menu : stack[0].record.menu;
    const int item = (column - 1) / (bar.width + 3) + 1;
    if (item > bar.count) return 0;
    return Sequence(ui, {Key_F10, bar.letters[item - 1]});
}

bool In(int row, int column, int top, int bottom, int left, int right) {
    return row >= top && row <= bottom && column >= left && column <= right;
}

}  // namespace

int Map_click(Ui& ui, int row, int column) {
    if (!Text_screen::Inside(row, column)) return 0;
    const std::vector<Window_element>& stack = ui.windows.stack;
    if (!stack.empty() && Inside_window(stack.back(), row, column))
        return Click_in_top_window(ui, row, column);
    if (row == 1 && !stack.empty()) return Click_on_bar_row(ui, column);
    if (stack.size() >= 2 && Inside_window(stack[stack.size() - 2], row, column)) return 0;

    if (In(row, column, 2, 3, 1, 29)) return Key_alt_t;
    if (In(row, column, 4, 14, 1, 29)) return Sequence(ui, {Key_F10, 'R', Key_return});
    if (In(row, column, 15, 17, 1, 29)) return Sequence(ui, {Key_F10, 'O', 'N'});
    if (In(row, column, 18, 18, 1, 29)) return Sequence(ui, {Key_F10, 'B', 'G'});
    if (In(row, column, 19, 19, 1, 29)) return Sequence(ui, {Key_F10, 'B', 'T'});
    if (In(row, column, 20, 20, 1, 14)) return Key_alt_b;
    if (In(row, column, 20, 20, 15, 29)) return Key_alt_c;
    if (In(row, column, 2, 3, 30, 62)) return Sequence(ui, {Key_F10, 'O', 'T'});
    if (In(row, column, 4, 6, 30, 62)) return Key_alt_r;
    if (In(row, column, 7, 9, 30, 62)) return Key_alt_w;
    const bool wide = ui.layout.Mem_ascii_print != 0;
    const int memory_right = wide ? 80 : 62;
    const int sfr_bottom = wide ? 9 : 24;
    if (In(row, column, 10, 15, 30, memory_right)) return Key_alt_1;
    if (In(row, column, 16, 19, 30, memory_right)) return Key_alt_2;
    if (In(row, column, 20, 24, 30, memory_right)) return Key_alt_3;
    if (In(row, column, 2, sfr_bottom, 63, 80)) return Sequence(ui, {Key_F10, 'M', 'C'});
    if (row == Message_row) return Hot_spot_key(ui, column);
    Error_beep(ui);
    return 0;
}

int Read_key(Ui& ui) {
    const int key = Read_raw_key(ui);
    if (key != Key_return || ui.keys.Last_was_keystroke || ui.keys.Mouse_button != 1) return key;
    return Map_click(ui, ui.keys.Mouse_row, ui.keys.Mouse_column);
}

}  // namespace tavro
