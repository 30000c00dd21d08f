// "Break Reg": five rows "  BRk:  ON   XWRITE = 1234" edited in place.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "core/hex_digits.h"
#include "debug/break_registers.h"
#include "ui/conversions.h"
#include "ui/field_dialog.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/register_editors.h"
#include "ui/state_display.h"
#include "ui/symbol_prompt.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

constexpr int First_row = 5, Last_row = 9;
constexpr int Address_last_column = Break_address_column + 3;

constexpr std::array<std::string_view, 5> Kind_names = {"PC    ", "XWRITE", "XREAD ", "IWRITE",
                                                        "IREAD "};
constexpr std::string_view Unnamed_kind = "      ";

Dialog_fields& Dialog(Ui& ui) { return Top_window(ui).record.dialog; }

// Cells lit by the cursor on that column: the whole ON/OFF or kind field, one
// address digit.
int Field_width(int column) {
    if (column == Break_onoff_column) return 3;
    if (column == Break_kind_column) return 6;
    return 1;
}

void Paint_field(Ui& ui, std::uint8_t attribute) {
    const Dialog_fields& d = Dialog(ui);
    for (int c = d.cursor_column; c < d.cursor_column + Field_width(d.cursor_column); ++c)
        if (Text_screen::Inside(d.cursor_row, c)) ui.screen.At(d.cursor_row, c).attr = attribute;
}

int Kind_index(std::string_view text) {
    for (std::size_t i = 0; i < Kind_names.size(); ++i)
        if (Kind_names[i] == text) return static_cast<int>(i);
    return -1;
}

void Move_to(Ui& ui, int row, int column) {
    Move_owner_cursor(ui, row, column, First_row, Last_row);
}

void Move(Ui& ui, int key) {
    const Dialog_fields& d = Dialog(ui);
    const int row = d.cursor_row, column = d.cursor_column;
    switch (key) {
    case Key_right:
        if (column == Break_onoff_column) Move_to(ui, row, Break_kind_column);
        else if (column == Break_kind_column) Move_to(ui, row, Break_address_column);
        else if (column < Address_last_column) Move_to(ui, row, column + 1);
        else Move_to(ui, row + 1, Break_onoff_column);
        break;
    case Key_left:
        if (column > Break_address_column) Move_to(ui, row, column - 1);
        else if (column == Break_address_column) Move_to(ui, row, Break_kind_column);
        else if (column == Break_kind_column) Move_to(ui, row, Break_onoff_column);
        else Move_to(ui, row - 1, Break_address_column);
        break;
    case Key_down: Move_to(ui, row + 1, column); break;
    case Key_up: Move_to(ui, row - 1, column); break;
    case Key_home: Move_to(ui, First_row, Break_onoff_column); break;
    case Key_end: Move_to(ui, Last_row, Break_onoff_column); break;
    default: break;
    }
}

// "R": the current field's text goes into the same field of every row below.
void Replicate(Ui& ui) {
    const Dialog_fields& d = Dialog(ui);
    int column = d.cursor_column, length = Field_width(column);
    if (column >= Break_address_column) {
        column = Break_address_column;
        length = 4;
    }
    const std::string text = Screen_text(ui.screen, d.cursor_row, column, length);
    for (int row = d.cursor_row + 1; row <= Last_row; ++row) ui.screen.Put_chars(row, column, text);
}

}  // namespace

void Break_enter_field(Ui& ui) { Paint_field(ui, Dialog(ui).Cursor_attribute); }
void Break_leave_field(Ui& ui) { Paint_field(ui, Dialog(ui).Field_attribute); }

void Break_draw(Ui& ui) {
    const Dialog_fields& d = Dialog(ui);
    Text_screen& s = ui.screen;
    for (int k = 1; k <= 5; ++k) {
        const int row = First_row + k - 1;
        const Break_reg& b = ui.sim.dbg.Break_regs[static_cast<std::size_t>(k - 1)];
        std::string line = "  BR" + std::to_string(k) + ":  ...  ...... = ....";
        s.Put_text(row, d.area_left, line, d.normal_attribute);
        s.Put_text(row, Break_onoff_column, b.ON ? "ON " : "OFF", d.Field_attribute);
        s.Put_text(row, Break_kind_column, b.Mem < Kind_names.size() ? Kind_names[b.Mem] : Unnamed_kind,
                   d.Field_attribute);
        char address[8];
        std::snprintf(address, sizeof address, "%04X", static_cast<unsigned>(b.Address));
        s.Put_text(row, Break_address_column, address, d.Field_attribute);
    }
    Show_break_cond(ui);
    Enter_field(ui);
}

void Break_open(Ui& ui) {
    ui.Message_text.clear();
    Open_window(ui, Window_id::Break_reg_dialog, ui.Message_text);
    Add_hot_label(ui, "R-Rep ", 69, 74);
    Break_draw(ui);
    if (ui.sim.s.Fast_flag) {
        Open_window(ui, Window_id::Information_box,
                    "  Mode GO-Fast does not use Break Registers");
        Prompt(ui, " Press any key ...", {0, 0});
        Close_window(ui);
        Add_hot_label(ui, "R-Rep ", 69, 74);
    }
}

void Break_step(Ui& ui) {
    const int key = ui.windows.Dialog_key;
    const Dialog_fields& d = Dialog(ui);
    if (key == 'R') {
        Replicate(ui);
    } else if (Starts_symbol_name(ui, key) && !Is_hex_digit(key, Hex_case::Upper_only)) {
        if (d.cursor_column < Break_address_column) {
            Error_beep(ui);
            return;
        }
        // A name fills the whole address field with its four digits.
        const int row = d.cursor_row;
        if (const auto address = Ask_symbol_address(ui, key)) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(*address));
            ui.screen.Put_chars(row, Break_address_column, digits);
        }
    } else if (Is_hex_digit(key, Hex_case::Upper_only)) {
        if (d.cursor_column < Break_address_column) {
            Error_beep(ui);
            return;
        }
        ui.screen.At(d.cursor_row, d.cursor_column).ch = static_cast<std::uint8_t>(key);
        Move(ui, Key_right);
    } else {
        Move(ui, key);
    }
}

void Break_change(Ui& ui) {
    const Dialog_fields& d = Dialog(ui);
    const int row = d.cursor_row;
    if (d.cursor_column == Break_onoff_column) {
        const bool off = Screen_text(ui.screen, row, Break_onoff_column, 3) == "OFF";
        ui.screen.Put_chars(row, Break_onoff_column, off ? "ON " : "OFF");
    } else if (d.cursor_column == Break_kind_column) {
        const int index = Kind_index(Screen_text(ui.screen, row, Break_kind_column, 6));
        const std::size_t next = index < 0 ? 0 : static_cast<std::size_t>(index + 1) % Kind_names.size();
        ui.screen.Put_chars(row, Break_kind_column, Kind_names[next]);
    } else {
        Error_beep(ui);
    }
}

void Break_save(Ui& ui) {
    for (int k = 1; k <= 5; ++k) {
        const int row = First_row + k - 1;
        const Break_reg& old = ui.sim.dbg.Break_regs[static_cast<std::size_t>(k - 1)];
        const bool on = Screen_text(ui.screen, row, Break_onoff_column, 3) != "OFF";
        const int index = Kind_index(Screen_text(ui.screen, row, Break_kind_column, 6));
        const std::uint8_t mem = index < 0 ? old.Mem : static_cast<std::uint8_t>(index);
        unsigned address = 0;
        for (char c : Screen_text(ui.screen, row, Break_address_column, 4))
            address = address * 16 +
                      static_cast<unsigned>(std::max(0, Hex_digit(c, Hex_case::Upper_only)));
        Set_break_register(ui.sim, k, on, mem, static_cast<std::uint16_t>(address));
    }
    Show_break_cond(ui);
    Close_window(ui);
}

}  // namespace tavro
