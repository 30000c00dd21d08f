// "Condition Registers": five rows "  CRk:  ON     A + B = 0 ...  0012 0000 F "
// and the "Condition" input that replaces a row's text.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "debug/condition.h"
#include "ui/conversions.h"
#include "ui/field_dialog.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/register_editors.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

constexpr int First_row = 6, Last_row = 10;
constexpr int Label_column = 15;
constexpr int Text_width = 30;
constexpr std::uint8_t Error_highlight = 0x20;

Dialog_fields& Dialog(Ui& ui) { return Top_window(ui).record.dialog; }

std::string Trim_right(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string Fit(std::string_view text, int width) {
    std::string s(text.substr(0, static_cast<std::size_t>(width)));
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

// Left and right values of register k's stored form, then " T " or " F ".
void Show_preview(Ui& ui, int row) {
    const int k = row - First_row + 1;
    const Compiled_condition& c = ui.sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)].compiled;
    char text[16];
    std::snprintf(text, sizeof text, "%04X %04X %s",
                  static_cast<unsigned>(Evaluate_side(ui.sim.m, c, Side::Left)),
                  static_cast<unsigned>(Evaluate_side(ui.sim.m, c, Side::Right)),
                  Condition_holds(ui.sim.m, c) ? "T " : "F ");
    ui.screen.Put_text(row, Cond_preview_column, text, Dialog(ui).normal_attribute);
}

void Move_to(Ui& ui, int row, int column) {
    Move_owner_cursor(ui, row, column, First_row, Last_row);
}

}  // namespace

void Cond_draw(Ui& ui) {
    const Dialog_fields& d = Dialog(ui);
    Text_screen& s = ui.screen;
    for (int k = 1; k <= 5; ++k) {
        const int row = First_row + k - 1;
        const Cond_reg& reg = ui.sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)];
        s.Put_text(row, Label_column, Fit("  CR" + std::to_string(k) + ":", d.right - Label_column),
                   d.normal_attribute);
        s.Put_text(row, Cond_onoff_column, reg.Cond_ON ? "ON " : "OFF", d.Field_attribute);
        s.Put_text(row, Cond_text_column, Fit(reg.Cond_txt, Text_width), d.Field_attribute);
        // The preview compiles the stored text afresh, so it shows what Run will test.
        const Compiled_text compiled = Compile_condition(reg.Cond_txt, ui.sim.m.Timer2, ui.sim.dbg.Names);
        if (compiled.error == 0) Store_condition(ui.sim, k, compiled);
        Show_preview(ui, row);
    }
    Show_break_cond(ui);
    Enter_field(ui);
}

void Cond_open(Ui& ui) {
    ui.Message_text.clear();
    Open_window(ui, Window_id::Condition_reg_dialog, ui.Message_text);
    Cond_draw(ui);
    if (ui.sim.s.Fast_flag) {
        Open_window(ui, Window_id::Information_box,
                    "  Mode GO-Fast does not use Condition Registers");
        Prompt(ui, " Press any key ...", {0, 0});
        Close_window(ui);
    }
}

void Cond_step(Ui& ui) {
    const Dialog_fields& d = Dialog(ui);
    const int row = d.cursor_row, column = d.cursor_column;
    const bool on_switch = column < Cond_text_column;
    switch (ui.windows.Dialog_key) {
    case Key_right:
        if (on_switch) Move_to(ui, row, Cond_text_column);
        else Move_to(ui, row + 1, Cond_onoff_column);
        break;
    case Key_left:
        if (on_switch) Move_to(ui, row - 1, Cond_text_column);
        else if (column > Cond_text_column) Move_to(ui, row, column - 1);
        else Move_to(ui, row, Cond_onoff_column);
        break;
    case Key_down: Move_to(ui, row + 1, column); break;
    case Key_up: Move_to(ui, row - 1, column); break;
    case Key_home: Move_to(ui, First_row, column); break;
    case Key_end: Move_to(ui, Last_row, column); break;
    default: Error_beep(ui); break;  // nothing is typed into the dialog itself
    }
}

void Cond_change(Ui& ui) {
    const Dialog_fields& d = Dialog(ui);
    const int row = d.cursor_row;
    if (d.cursor_column < Cond_text_column) {
        const bool off = Screen_text(ui.screen, row, Cond_onoff_column, 3) == "OFF";
        ui.screen.Put_chars(row, Cond_onoff_column, off ? "ON " : "OFF");
        return;
    }
    ui.Message_text = Trim_right(Screen_text(ui.screen, row, Cond_text_column, Text_width - 1));
    Open_window(ui, Window_id::Condition_text, ui.Message_text);
}

void Cond_accept(Ui& ui) {
    const Window_element& top = Top_window(ui);
    if (top.source != Window_id::Condition_reg_dialog) return;
    const int row = top.record.dialog.cursor_row;
    if (row < First_row || row > Last_row) return;
    const std::string typed = ui.Message_text;
    const Compiled_text compiled = Compile_condition(typed, ui.sim.m.Timer2, ui.sim.dbg.Names);
    if (compiled.error != 0) {
        Error_beep(ui);
        Error_beep(ui);
        Open_window(ui, Window_id::Condition_text, typed);
        const Text_fields& t = Top_window(ui).record.text;
        const int first = t.left + std::max(compiled.position, 1) - 1;
        std::vector<std::uint8_t> saved;
        for (int c = first; c <= t.right; ++c) {
            saved.push_back(ui.screen.At(t.top, c).attr);
            ui.screen.At(t.top, c).attr = Error_highlight;
        }
        const int key =
            Prompt(ui,
                   Condition_error_text(compiled.error) +
                       "Press $ 27ESC$ to end, $ 13return$ to continue ...",
                   {Key_escape, Key_return});
        for (int c = first; c <= t.right; ++c)
            ui.screen.At(t.top, c).attr = saved[static_cast<std::size_t>(c - first)];
        // Return leaves the input open for a correction; ESC keeps the old text.
        if (key == Key_escape) Close_window(ui);
        return;
    }
    // All 30 cells of the row: a longer old text must not leave its tail in
    // what Save reads back.
    ui.screen.Put_chars(row, Cond_text_column, Fit(typed, Text_width));
    Store_condition(ui.sim, row - First_row + 1, compiled);
    Show_preview(ui, row);
}

void Cond_save(Ui& ui) {
    for (int k = 1; k <= 5; ++k) {
        const int row = First_row + k - 1;
        Cond_reg& reg = ui.sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)];
        reg.Cond_ON = Screen_text(ui.screen, row, Cond_onoff_column, 3) != "OFF";
        reg.Cond_txt = Trim_right(Screen_text(ui.screen, row, Cond_text_column, Text_width));
    }
    Update_any_cond_on(ui.sim);
    Show_break_cond(ui);
    Close_window(ui);
}

}  // namespace tavro
