// The codes of the interrupt-source, serial line, baud rate, processor-mode,
// map and memory editors, and the helpers those editors share.
#include "ui/tool_editors.h"

#include "ui/actions.h"
#include "ui/field_dialog.h"
#include "ui/message_line.h"
#include "ui/state_display.h"
#include "ui/windows.h"

namespace tavro {

bool Tool_editor_action(Ui& ui, Action code) {
    return Memory_tool_action(ui, code) || Int_sources_action(ui, code) ||
           Serial_window_action(ui, code) || Baud_window_action(ui, code) ||
           Options_dialog_action(ui, code);
}

void Information(Ui& ui, std::string_view text) {
    Open_window(ui, Window_id::Information_box, text);
    Press_any_key(ui);
    Close_window(ui);
}

int Question(Ui& ui, std::string_view text) {
    Open_window(ui, Window_id::Information_box, text);
    const int key = Read_key(ui);
    Close_window(ui);
    return key;
}

std::uint8_t Field_attr(const Ui& ui) { return Top_window(ui).record.dialog.Field_attribute; }
std::uint8_t Normal_attr(const Ui& ui) { return Top_window(ui).record.dialog.normal_attribute; }
std::uint8_t Cursor_attr(const Ui& ui) { return Top_window(ui).record.dialog.Cursor_attribute; }

void Light_cursor_field(Ui& ui) {
    Dialog_fields& d = Top_window(ui).record.dialog;
    const auto on_field = [&](int row, int column) {
        if (!Text_screen::Inside(row, column)) return false;
        const std::uint8_t attr = ui.screen.At(row, column).attr;
        return attr == d.Field_attribute || attr == d.Cursor_attribute;
    };
    if (!on_field(d.cursor_row, d.cursor_column)) {
        Cell_position found;
        if (!Search_forward(ui, d, {d.area_top, d.area_left - 1}, found)) return;
        d.cursor_row = found.row;
        d.cursor_column = found.column;
    }
    const Cell_position start = Field_start(ui, d, {d.cursor_row, d.cursor_column});
    d.cursor_row = start.row;
    d.cursor_column = start.column;
    Enter_field(ui);
}

std::string Screen_word(const Ui& ui, int row, int column, int count) {
    std::string text;
    for (int c = column; c < column + count; ++c)
        if (Text_screen::Inside(row, c)) text += static_cast<char>(ui.screen.At(row, c).ch);
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

void Save_close_interrupt(Ui& ui) {
    Close_window(ui);
    Close_window(ui);
    Show_sfr_detail(ui, true);
    Open_window(ui, Window_id::Interrupt_menu);
}

}  // namespace tavro
