// The Options dialogs that decide how the microcomputer is built: processor
// mode with XDATA size and ports, and where each part of CODE and XDATA
// lives. Each works on a copy that takes effect on ESC, except that the
// processor-type switch hides or gives back CODE pages at once.
#include <string>

#include "files/options.h"
#include "ui/conversions.h"
#include "ui/field_dialog.h"
#include "ui/message_line.h"
#include "ui/state_display.h"
#include "ui/tool_editors.h"
#include "ui/windows.h"

namespace tavro {
namespace {

constexpr std::string_view Memory_labels[4] = {"undef ", "PC    ", "Q51   ", "----  "};
constexpr std::string_view Port_labels[4] = {"undefined ", "Keyboard  ", "Q51       ",
                                             "----      "};

std::string_view Memory_label(std::uint8_t value) { return Memory_labels[value & 3]; }

void Label(Ui& ui, int row, int column, std::string_view text) {
    ui.screen.Put_text(row, column, text, Normal_attr(ui));
}
void Field(Ui& ui, int row, int column, std::string_view text) {
    ui.screen.Put_text(row, column, text, Field_attr(ui));
}

// ---- "Processor mode".

constexpr int Mode_row = 6, Xdata_row = 7, Code_row = 8, Iram_row = 9, First_port_row = 10;
constexpr int Label_column = 42, Mode_column = 61, Xdata_column = 59, Port_column = 55;

void Draw_processor_mode(Ui& ui) {
    const Processor_mode_copy& copy = ui.tools.Processor_copy;
    const bool i8051 = Has_internal_code(copy.mode);  // P0 is a port
    Label(ui, Mode_row, Label_column, " Processor mode :");
    Field(ui, Mode_row, Mode_column, Processor_name(copy.mode));
    Label(ui, Xdata_row, Label_column, "  XDATA memory = ");
    Field(ui, Xdata_row, Xdata_column, copy.xdata == Xdata_kind::Size_256 ? "256 B " : "64 kB ");
    Label(ui, Code_row, Label_column,
          copy.mode == Processor_kind::I8051   ? "  CODE  memory =  4 kB "
          : copy.mode == Processor_kind::I8052 ? "  CODE  memory =  8 kB "
                                               : "  CODE  memory = 64 kB ");
    Label(ui, Iram_row, Label_column, "  IDATA memory = ");
    Field(ui, Iram_row, Xdata_column, Has_timer2(copy.mode) ? "256 B " : "128 B ");
    for (int port = 0; port < 4; ++port) {
        const int row = First_port_row + port;
        Label(ui, row, Label_column, std::string(" Port   P") + static_cast<char>('0' + port) + "   ");
        const std::string_view text = Port_labels[copy.ports[port] & 3];
        if (port == 0 && !i8051)
            Label(ui, row, Port_column, text);
        else
            Field(ui, row, Port_column, text);
    }
    Light_cursor_field(ui);
}

void Open_processor_mode_dialog(Ui& ui) {
    ui.Message_text.clear();
    Dialog_fields& d = ui.windows.Description(Window_id::Processor_mode_dialog).dialog;
    d.cursor_row = Mode_row;
    d.cursor_column = Mode_column;
    Open_window(ui, Window_id::Processor_mode_dialog);
    ui.tools.Processor_copy = Open_processor_mode(ui.sim.s);
    Draw_processor_mode(ui);
}

void Change_processor_mode(Ui& ui) {
    Processor_mode_copy& copy = ui.tools.Processor_copy;
    const int row = Top_window(ui).record.dialog.cursor_row;
    if (row == Mode_row) {
        Switch_processor_copy(ui.sim.s, copy);
    } else if (row == Iram_row) {
        Switch_iram_copy(ui.sim.s, copy);
    } else if (row == Xdata_row) {
        copy.xdata = copy.xdata == Xdata_kind::Size_256 ? Xdata_kind::Size_64k : Xdata_kind::Size_256;
    } else if (row >= First_port_row && row < First_port_row + 4) {
        Toggle_port_copy(copy, row - First_port_row);
    }
    Draw_processor_mode(ui);
}

// The condition registers the new mode could not compile, as "CR1 CR4".
std::string Register_names(unsigned registers) {
    std::string names;
    for (int k = 1; k <= 5; ++k) {
        if ((registers >> (k - 1) & 1u) == 0) continue;
        if (!names.empty()) names += ' ';
        names += "CR" + std::to_string(k);
    }
    return names;
}

void Save_processor_mode(Ui& ui) {
    unsigned replaced = 0;
    if (Apply_processor_mode(ui.sim, ui.tools.Processor_copy, &replaced)) Redraw_after_reset(ui);
    if (replaced != 0) {
        Information(ui, "  " + Register_names(replaced) +
                            std::string(Lang(ui, ": nezname jmeno, nyni A = 0 OFF ",
                                             ": unknown name, now A = 0 OFF ")));
    }
    Close_window(ui);
    Close_window(ui);
    Refresh_state(ui, true);
    Show_title(ui);
    Open_window(ui, Window_id::Options_menu);
}

// ---- "CODE Memory Mapped to" and "XDATA Memory Mapped to".

constexpr int First_row = 5, First_column = 5, Group_width = 18, Label_offset = 11;

int Line_row(int line) { return First_row + line % 16; }
int Line_column(int line) { return First_column + Group_width * (line / 16); }

// The line (0..63) whose label holds the cursor of the dialog on top.
int Cursor_line(const Ui& ui) {
    const Dialog_fields& d = Top_window(ui).record.dialog;
    const int group = (d.cursor_column - First_column - Label_offset) / Group_width;
    return d.cursor_row - First_row + 16 * group;
}

bool Cursor_on_label(const Ui& ui) {
    const Dialog_fields& d = Top_window(ui).record.dialog;
    if (d.cursor_row < First_row || d.cursor_row > First_row + 15) return false;
    const int offset = d.cursor_column - First_column - Label_offset;
    return offset >= 0 && offset % Group_width == 0 && offset / Group_width < 4 &&
           ui.screen.At(d.cursor_row, d.cursor_column).attr == d.Field_attribute;
}

void Draw_line(Ui& ui, int line, std::string_view range, std::uint8_t value) {
    const int row = Line_row(line), column = Line_column(line);
    Label(ui, row, column, std::string(range) + ": ");
    if (value == Map_absent)
        Label(ui, row, column + Label_offset, Memory_label(value));
    else
        Field(ui, row, column + Label_offset, Memory_label(value));
}

std::string Line_range(int line) {
    return Hex_byte(static_cast<std::uint8_t>(4 * line)) + "00-" +
           Hex_byte(static_cast<std::uint8_t>(4 * line + 3)) + "FF";
}

void Finish_map_drawing(Ui& ui) {
    if (!Cursor_on_label(ui)) {
        Dialog_fields& d = Top_window(ui).record.dialog;
        d.cursor_row = First_row;
        d.cursor_column = First_column + Label_offset;
    }
    Light_cursor_field(ui);
}

void Draw_code_map(Ui& ui) {
    for (int page = 0; page < 64; ++page) Draw_line(ui, page, Line_range(page), ui.tools.Code_map_copy[page]);
    Finish_map_drawing(ui);
}

void Draw_xdata_map(Ui& ui) {
    const bool small = ui.sim.s.Xdata_size == Xdata_kind::Size_256;
    for (int line = 0; line < 64; ++line) {
        std::string range = Line_range(line);
        if (small && line == 0) range = "0000-00FF";
        if (small && line == 1) range = "0100-07FF";
        Draw_line(ui, line, range, ui.tools.Xdata_map_copy[4 * line]);
    }
    Finish_map_drawing(ui);
}

void Open_map_dialog(Ui& ui, Window_id id) {
    ui.Message_text.clear();
    Open_window(ui, id);
    Add_hot_label(ui, "R-Repl", 72, 78);
    if (id == Window_id::Code_map_dialog) {
        ui.tools.Code_map_copy = ui.sim.s.Code_map;
        Draw_code_map(ui);
    } else {
        ui.tools.Xdata_map_copy = ui.sim.s.Xdata_map;
        Draw_xdata_map(ui);
    }
    ui.tools.Processor_copy = Processor_mode_in_force(ui.sim.s);
}

void Close_map_dialog(Ui& ui) {
    Close_window(ui);
    Close_window(ui);
    Show_memory_windows(ui);
    Open_window(ui, Window_id::Options_menu);
}

}  // namespace

bool Options_dialog_action(Ui& ui, Action code) {
    Sim_settings& s = ui.sim.s;
    switch (code) {
    case Action::Mode_8031_51: Open_processor_mode_dialog(ui); return true;
    case Action::Processor_mode_typed:
    case Action::Processor_mode_f10: return true;
    case Action::Processor_mode_enter: Change_processor_mode(ui); return true;
    case Action::Processor_mode_escape: Save_processor_mode(ui); return true;
    case Action::Processor_mode_f9:
        ui.tools.Processor_copy = Processor_mode_in_force(s);
        Draw_processor_mode(ui);
        return true;

    case Action::Map_code: Open_map_dialog(ui, Window_id::Code_map_dialog); return true;
    case Action::Code_map_typed:
        if (ui.windows.Dialog_key == 'R') {
            Replicate_code_page(ui.tools.Code_map_copy, Cursor_line(ui), ui.tools.Processor_copy.mode);
            Draw_code_map(ui);
        }
        return true;
    case Action::Code_map_enter: {
        const int page = Cursor_line(ui);
        if (page >= 0 && page < 64)
            ui.tools.Code_map_copy[page] = Toggled_map_value(ui.tools.Code_map_copy[page]);
        Draw_code_map(ui);
        return true;
    }
    case Action::Code_map_escape:
        s.Code_map = ui.tools.Code_map_copy;
        Close_map_dialog(ui);
        return true;
    case Action::Code_map_f10:
    case Action::Xdata_map_f10: return true;
    case Action::Code_map_f9:
        ui.tools.Code_map_copy = s.Code_map;
        Draw_code_map(ui);
        return true;

    case Action::Map_xdata: Open_map_dialog(ui, Window_id::Xdata_map_dialog); return true;
    case Action::Xdata_map_typed:
        if (ui.windows.Dialog_key == 'R') {
            Replicate_xdata_line(ui.tools.Xdata_map_copy, Cursor_line(ui), s.Xdata_size);
            Draw_xdata_map(ui);
        }
        return true;
    case Action::Xdata_map_enter:
        Toggle_xdata_line(ui.tools.Xdata_map_copy, Cursor_line(ui), s.Xdata_size);
        Draw_xdata_map(ui);
        return true;
    case Action::Xdata_map_escape:
        s.Xdata_map = ui.tools.Xdata_map_copy;
        Close_map_dialog(ui);
        return true;
    case Action::Xdata_map_f9:
        ui.tools.Xdata_map_copy = s.Xdata_map;
        Draw_xdata_map(ui);
        return true;
    default: return false;
    }
}

}  // namespace tavro
