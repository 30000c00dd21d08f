// "The recent works": the pick list shown one entry a row; Enter re-runs the
// entry under the cursor by queuing the keys a user would type.
#include <algorithm>

#include "files/file_names.h"
#include "files/pick_list.h"
#include "ui/file_actions.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

constexpr int First_row = 6;  // entry 1
constexpr int First_column = 13, Last_column = 65;

std::string_view Kind_label(std::uint8_t kind) {
    switch (kind) {
    case Pick_load: return "LOAD     ";
    case Pick_save: return "SAVE     ";
    case Pick_store: return "STORE    ";
    default: return "RESTORE  ";
    }
}

void Paint_row(Ui& ui, int row, std::uint8_t attribute) {
    for (int c = First_column; c <= Last_column; ++c) ui.screen.At(row, c).attr = attribute;
}

void Draw_entries(Ui& ui) {
    Dialog_fields& d = Top_window(ui).record.dialog;
    const Pick_list& list = ui.picks;
    for (int i = 1; i <= list.count; ++i) {
        const Pick_entry& e = list.entries[i - 1];
        std::string text(Kind_label(e.kind));
        text += e.name + " " + e.from + " " + e.to;
        text.resize(Last_column - First_column + 1, ' ');
        ui.screen.Put_text(First_row + i - 1, First_column, text, d.normal_attribute);
    }
    if (list.count > 0)
        d.cursor_row = std::clamp(d.cursor_row, First_row, First_row + list.count - 1);
    else
        d.cursor_row = First_row;
    Paint_row(ui, d.cursor_row, d.Cursor_attribute);
}

}  // namespace

void Open_pick_window(Ui& ui) {
    ui.Message_text.clear();
    Open_window(ui, Window_id::Recent_works);
    Draw_entries(ui);
}

void Pick_window_move(Ui& ui, int key) {
    const int count = ui.picks.count;
    if (count == 0) return;
    Dialog_fields& d = Top_window(ui).record.dialog;
    const int last = First_row + count - 1;
    int row = d.cursor_row;
    switch (key) {
    case Key_up: row = row <= First_row ? last : row - 1; break;
    case Key_down: row = row >= last ? First_row : row + 1; break;
    case Key_home: row = First_row; break;
    case Key_end: row = last; break;
    default: return;
    }
    Paint_row(ui, d.cursor_row, d.normal_attribute);
    d.cursor_row = row;
    Paint_row(ui, d.cursor_row, d.Cursor_attribute);
}

void Pick_window_enter(Ui& ui) {
    const Pick_list& list = ui.picks;
    if (list.count == 0) return;
    const int index = Top_window(ui).record.dialog.cursor_row - First_row;
    if (index < 0 || index >= list.count) return;
    const Pick_entry& e = list.entries[index];
    int letter = 'L';
    switch (e.kind) {
    case Pick_load: {
        const std::string path = Compose_load_path(Split_path(ui.names, e.name));
        if (!File_exists(path)) {
            Error_beep(ui);
            Error_beep(ui);
            return;
        }
        ui.names.Load_name = path;
        letter = 'L';
        break;
    }
    case Pick_save:
        ui.names.Save_command = e.name + " " + e.from + " " + e.to;
        letter = 'S';
        break;
    case Pick_store:
        ui.names.Store_name = e.name;
        letter = 'T';
        break;
    default:
        ui.names.Store_name = e.name;
        letter = 'R';
        break;
    }
    // Read back last in, first out: ESC closes this window, the letter picks
    // the File menu item, Enter accepts its dialog.
    Push_key(ui, Key_return);
    Push_key(ui, letter);
    Push_key(ui, Key_escape);
}

}  // namespace tavro
