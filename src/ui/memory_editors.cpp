// The Memory menu's editors: the three memory windows, the register row, the
// status word, the SFR panel and Fill. They edit the main screen's cells in
// place; ESC reads those cells back into the state.
#include <array>
#include <string>

#include "core/hex_digits.h"
#include "core/sfr_access.h"
#include "files/memory_tools.h"
#include "ui/conversions.h"
#include "ui/field_dialog.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/state_display.h"
#include "ui/symbol_prompt.h"
#include "ui/tool_editors.h"
#include "ui/windows.h"

namespace tavro {
namespace {

using L = Screen_layout;

bool Is_hex_key(int key) { return Is_hex_digit(key, Hex_case::Upper_only); }

bool Is_move(int key) {
    return key == Key_left || key == Key_right || key == Key_up || key == Key_down ||
           key == Key_home || key == Key_end;
}

Dialog_fields& Dialog(Ui& ui) { return Top_window(ui).record.dialog; }

void Put_key(Ui& ui, int key) {
    const Dialog_fields& d = Dialog(ui);
    ui.screen.At(d.cursor_row, d.cursor_column).ch = static_cast<std::uint8_t>(key);
}

void Mark_cursor_cell(Ui& ui) {
    const Dialog_fields& d = Dialog(ui);
    if (Text_screen::Inside(d.cursor_row, d.cursor_column))
        ui.screen.At(d.cursor_row, d.cursor_column).attr = d.Cursor_attribute;
}

// ---- Memory windows 1..3.

Window_id Memory_dialog(int window) {
    return window == 0 ? Window_id::Memory_window_1
                       : window == 1 ? Window_id::Memory_window_2 : Window_id::Memory_window_3;
}

bool On_data_row(const Mem_window& w, int row) {
    return row >= w.First_data_row && row <= w.Last_data_row;
}

void Position(Ui& ui, const Mem_window& w) {
    const Dialog_fields& d = Dialog(ui);
    const bool idata = w.Space == Space_idata;
    std::string text;
    if (!On_data_row(w, d.cursor_row)) {
        text = idata ? "..  " : "....";
    } else {
        const int offset = (d.cursor_column - w.First_data_column) / 2 + 16 * (d.cursor_row - w.First_data_row);
        const auto address = static_cast<std::uint16_t>(w.Current_address + offset);
        text = idata ? Hex_byte(address & (ui.sim.m.Timer2 ? 0xFF : 0x7F)) + "  " : Hex_word(address);
    }
    ui.screen.Put_text(w.Position_row, w.Position_column, text, d.normal_attribute);
}

void Draw_memory_window(Ui& ui, int window) {
    Mem_window& w = ui.layout.Mem_windows[window];
    Show_memory_window(ui, w, Normal_attr(ui), Field_attr(ui));
    Dialog_fields& d = Dialog(ui);
    if (ui.screen.At(d.cursor_row, d.cursor_column).attr != d.Field_attribute) {
        d.cursor_row = w.First_data_row;
        d.cursor_column = w.First_data_column;
    }
    Mark_cursor_cell(ui);
    Position(ui, w);
}

void Open_memory_window(Ui& ui, int window) {
    Mem_ascii_print_on(ui);
    Show_memory_windows(ui);
    Close_window(ui);
    ui.Message_text.clear();
    Open_window(ui, Memory_dialog(window));
    Draw_memory_window(ui, window);
}

// The character column of a data row follows the byte typed over.
void Show_byte_character(Ui& ui, const Mem_window& w, int row, int column) {
    const int k = (column - w.First_data_column) / 2;
    const int first = w.First_data_column + 2 * k;
    const std::string digits = Screen_text(ui.screen, row, first, 2);
    const std::uint8_t value = Hex_last2(digits);
    const char ch = digits == ".." || value < 32 ? '.' : static_cast<char>(value);
    ui.screen.At(row, L::Ascii_column + k).ch = static_cast<std::uint8_t>(ch);
}

void Memory_window_key(Ui& ui, int window) {
    Mem_window& w = ui.layout.Mem_windows[window];
    const int key = ui.windows.Dialog_key;
    const Dialog_fields& d = Dialog(ui);
    if (!Is_hex_key(key) && Starts_symbol_name(ui, key)) {
        // A CODE window's address field takes a label too, an IDATA or
        // XDATA window's a C variable of its space.
        const bool takes_name = w.Space == Space_code || ui.c_model.Has_c_level();
        if (!takes_name || On_data_row(w, d.cursor_row)) {
            Error_beep(ui);
            Position(ui, w);
            return;
        }
        const Name_use use = w.Space == Space_code    ? Name_use::Code
                             : w.Space == Space_xdata ? Name_use::Xdata_variable
                                                      : Name_use::Idata_variable;
        if (const auto address = Ask_symbol_address(ui, key, use)) {
            w.Current_address = *address;
            Show_memory_window(ui, w, Normal_attr(ui), Field_attr(ui));
            Mark_cursor_cell(ui);
        }
    } else if (Is_hex_key(key)) {
        const int row = d.cursor_row, column = d.cursor_column;
        if (On_data_row(w, row)) {
            Put_key(ui, key);
            if (ui.layout.Mem_ascii_print) Show_byte_character(ui, w, row, column);
            Move_cell_cursor(ui, Key_right);
        } else if (w.Space == Space_idata && column == w.Address_column && key >= '8' &&
                   !ui.sim.m.Timer2) {
            Error_beep(ui);
        } else {
            Put_key(ui, key);
            const int digits = w.Space == Space_idata ? 2 : 4;
            w.Current_address = Screen_hex(ui.screen, w.Address_row, w.Address_column, digits);
            Show_memory_window(ui, w, Normal_attr(ui), Field_attr(ui));
            Mark_cursor_cell(ui);
            Move_cell_cursor(ui, Key_right);
        }
    }
    Position(ui, w);
}

void Save_memory_window(Ui& ui, int window) {
    Mem_window& w = ui.layout.Mem_windows[window];
    std::array<std::uint8_t, 48> bytes{};
    std::size_t i = 0;
    for (int row = w.First_data_row; row <= w.Last_data_row; ++row)
        for (int k = 0; k < 16 && i < bytes.size(); ++k)
            bytes[i++] = Hex_last2(Screen_text(ui.screen, row, w.First_data_column + 2 * k, 2));
    const std::uint8_t space = w.Space <= Space_code ? w.Space : std::uint8_t{Space_code};
    Write_memory_bytes(ui.sim, space, w.Current_address, bytes);
    w.Start_address[space] = w.Current_address;
    Close_window(ui);
    Show_memory_windows(ui);
    Show_registers(ui);
    Open_window(ui, Window_id::Memory_menu);
}

void Next_space(Ui& ui, int window) {
    Mem_window& w = ui.layout.Mem_windows[window];
    w.Space = static_cast<std::uint8_t>(w.Space >= Space_code ? Space_idata : w.Space + 1);
    w.Current_address = w.Start_address[w.Space];
    Draw_memory_window(ui, window);
}

bool Memory_window_code(Ui& ui, Action code) {
    for (int window = 0; window < static_cast<int>(Memory_window_codes.size()); ++window) {
        const Memory_window_actions& a = Memory_window_codes[window];
        if (code == a.open) {
            Open_memory_window(ui, window);
        } else if (code == a.typed) {
            Memory_window_key(ui, window);
        } else if (code == a.escape) {
            Save_memory_window(ui, window);
        } else if (code == a.f8) {
            Next_space(ui, window);
        } else if (code == a.f10) {
            Show_memory_window(ui, ui.layout.Mem_windows[window], Attr_label, Attr_value);
        } else if (code == a.f9) {
            Draw_memory_window(ui, window);
        } else {
            continue;
        }
        return true;
    }
    return false;
}

// ---- Registers: PC, A, R0..R7 of the bank in use.

constexpr int Pc_column = 31, A_column = 36, R0_column = 39;

void Draw_registers(Ui& ui) {
    const Machine_state& m = ui.sim.m;
    const int row = L::Registers_row;
    const std::uint8_t field = Field_attr(ui);
    ui.screen.Put_text(row, Pc_column, Hex_word(m.PC), field);
    ui.screen.Put_text(row, A_column, Hex_byte(m.ACC), field);
    for (int i = 0; i < 8; ++i)
        ui.screen.Put_text(row, R0_column + 3 * i, Hex_byte(m.Iram[(m.Bank_base + i) & 0x7F]), field);
    Mark_cursor_cell(ui);
}

void Save_registers(Ui& ui) {
    Machine_state& m = ui.sim.m;
    const int row = L::Registers_row;
    m.PC = Screen_hex(ui.screen, row, Pc_column, 4);
    m.ACC = static_cast<std::uint8_t>(Screen_hex(ui.screen, row, A_column, 2));
    m.P = Parity(m.ACC);
    for (int i = 0; i < 8; ++i)
        m.Iram[(m.Bank_base + i) & 0x7F] =
            static_cast<std::uint8_t>(Screen_hex(ui.screen, row, R0_column + 3 * i, 2));
    Show_memory_windows(ui);
    Show_psw(ui);
    Close_window(ui);
    Open_window(ui, Window_id::Memory_menu);
}

// ---- Status word: PSW bits, DPTR, SP, B.

constexpr int Psw_value_column = 31, First_bit_column = 35, Dptr_column = 52;
constexpr int Sp_column = 57, B_column = 60;

std::uint8_t Psw_from_cells(const Ui& ui) {
    std::uint8_t value = 0;
    for (int bit = 7; bit >= 0; --bit) {
        const int column = First_bit_column + 2 * (7 - bit);
        if (ui.screen.At(L::Psw_row, column).ch == '1') value |= static_cast<std::uint8_t>(1 << bit);
    }
    return value;
}

void Draw_psw(Ui& ui) {
    const Machine_state& m = ui.sim.m;
    const int row = L::Psw_row;
    const std::uint8_t psw = Psw_value(m), field = Field_attr(ui);
    ui.screen.Put_text(row, Psw_value_column, Hex_byte(psw), Normal_attr(ui));
    for (int bit = 7; bit >= 0; --bit)
        ui.screen.Put_text(row, First_bit_column + 2 * (7 - bit), std::string(1, Bit_char(psw, bit)), field);
    ui.screen.Put_text(row, Dptr_column, Hex_word(m.DPTR), field);
    ui.screen.Put_text(row, Sp_column, Hex_byte(m.SP), field);
    ui.screen.Put_text(row, B_column, Hex_byte(m.B), field);
    Mark_cursor_cell(ui);
}

void Psw_key(Ui& ui) {
    const int key = ui.windows.Dialog_key;
    if (Is_move(key)) return;
    const bool bit_cell = Dialog(ui).cursor_column < Dptr_column;
    if (bit_cell ? key != '0' && key != '1' : !Is_hex_key(key)) {
        Error_beep(ui);
        return;
    }
    Put_key(ui, key);
    ui.screen.Put_chars(L::Psw_row, Psw_value_column, Hex_byte(Psw_from_cells(ui)));
    Move_cell_cursor(ui, Key_right);
}

void Save_psw(Ui& ui) {
    Simulator& sim = ui.sim;
    Write_direct(sim, Psw_address, Psw_from_cells(ui));
    sim.m.DPTR = Screen_hex(ui.screen, L::Psw_row, Dptr_column, 4);
    sim.m.SP = static_cast<std::uint8_t>(Screen_hex(ui.screen, L::Psw_row, Sp_column, 2));
    sim.m.B = static_cast<std::uint8_t>(Screen_hex(ui.screen, L::Psw_row, B_column, 2));
    sim.m.P = Parity(sim.m.ACC);
    Show_registers(ui);
    Show_psw(ui);
    Close_window(ui);
    Open_window(ui, Window_id::Memory_menu);
}

// ---- SFR panel.

int Panel_row(int reg) { return L::Sfr_first_row + reg % 7; }
int Panel_column(int reg) { return reg < 7 ? L::Sfr_value_column_1 : L::Sfr_value_column_2; }

int Register_under_cursor(const Ui& ui) {
    const Dialog_fields& d = Top_window(ui).record.dialog;
    const int row = std::min(std::max(d.cursor_row, L::Sfr_first_row), L::Sfr_first_row + 6);
    return (d.cursor_column < L::Sfr_label_column_2 ? 0 : 7) + row - L::Sfr_first_row;
}

// True when the cursor is on a port's value; port names it.
bool Port_cursor(const Ui& ui, int& port) {
    port = Register_under_cursor(ui);
    return port <= Rsf_p3;
}

// The cursor never rests on a port that is not simulated in the PC.
void Skip_foreign_ports(Ui& ui) {
    int port = 0;
    while (Port_cursor(ui, port) && ui.sim.s.Port_map[port] != Map_pc) {
        const Dialog_fields& d = Dialog(ui);
        Set_cell_cursor(ui, {d.cursor_row + 1, d.cursor_column});
    }
}

void Draw_sfr_detail(Ui& ui) {
    for (int row = 10; row <= L::Detail_last_row; ++row)
        ui.screen.Fill(row, L::Detail_column, 16, Cell{' ', Attr_label});
    Show_sfr_detail_panel(ui, Register_under_cursor(ui), true);
}

void Refresh_sfr_panel(Ui& ui) {
    Show_sfr_values(ui, Field_attr(ui));
    Mark_cursor_cell(ui);
    Skip_foreign_ports(ui);
    Draw_sfr_detail(ui);
}

void Sfr_key(Ui& ui) {
    const int key = ui.windows.Dialog_key;
    if (Is_hex_key(key)) {
        int port = 0;
        const bool foreign = Port_cursor(ui, port) && (ui.sim.s.Port_map[port] == Map_undefined ||
                                                       ui.sim.s.Port_map[port] == Map_absent);
        if (foreign) {
            Error_beep(ui);
        } else {
            Put_key(ui, key);
            Move_cell_cursor(ui, Key_right);
        }
    }
    Skip_foreign_ports(ui);
    Draw_sfr_detail(ui);
}

int Panel_value(const Ui& ui, int reg) {
    const std::string text = Screen_text(ui.screen, Panel_row(reg), Panel_column(reg), 2);
    for (char ch : text)
        if (!Is_hex_key(ch)) return -1;
    return Hex_last2(text);
}

void Save_sfr_panel(Ui& ui) {
    const int pcon = Panel_value(ui, Rsf_pcon);
    if (pcon >= 0 && (pcon & 3) != 0) {
        Error_box(ui, "Power Down and IDLE mode cannot be set by user");
        Prompt(ui, " Press any key to continue ...", {});
        Close_window(ui);
        return;
    }
    Simulator& sim = ui.sim;
    const auto value = [&](int reg) { return static_cast<std::uint8_t>(std::max(Panel_value(ui, reg), 0)); };
    // A port that is not there shows ".."; its latch keeps what it holds.
    for (int port = 0; port < 4; ++port)
        if (Panel_value(ui, port) >= 0) sim.m.Port_latch[port] = value(port);
    Write_direct(sim, Ip_address, value(Rsf_ip));
    Write_direct(sim, Ie_address, value(Rsf_ie));
    Write_direct(sim, Pcon_address, value(Rsf_pcon));
    sim.m.TH0 = value(Rsf_th0);
    sim.m.TL0 = value(Rsf_tl0);
    sim.m.TH1 = value(Rsf_th1);
    sim.m.TL1 = value(Rsf_tl1);
    Write_direct(sim, Tmod_address, value(Rsf_tmod));
    Write_direct(sim, Tcon_address, value(Rsf_tcon));
    Write_direct(sim, Scon_address, value(Rsf_scon));
    ui.layout.RSF_reg = static_cast<std::uint8_t>(Register_under_cursor(ui));
    Show_memory_windows(ui);
    Close_window(ui);
    Show_sfr_detail(ui, true);
    Mark_sfr_panel(ui);
    Open_window(ui, Window_id::Memory_menu);
}

// ---- Fill.

Memory_tool_texts& Fill_texts(Ui& ui) { return ui.Memory_tools; }

void Fill(Ui& ui) {
    Memory_tool_texts& texts = Fill_texts(ui);
    const std::uint8_t iram_last = ui.sim.m.Timer2 ? 0xFF : 0x7F;
    const Fill_request request = Parse_fill(ui.Message_text, texts, iram_last);
    if (!request.ok) {
        Error_box(ui, Fill_error_text(texts, iram_last));
        return;
    }
    Show_message(ui, "  Filling memory ...");
    Fill_memory(ui.sim, request);
    Status_row(ui, L::Report_first_row, "", Attr_value);
    ui.screen.colour = Attr_value;
    Show_memory_windows(ui);
    Show_registers(ui);
    Restore_message(ui);
}

}  // namespace

bool Memory_tool_action(Ui& ui, Action code) {
    if (Memory_window_code(ui, code)) return true;
    switch (code) {
    case Action::Registers:
        Close_window(ui);
        ui.Message_text.clear();
        Open_window(ui, Window_id::Registers_dialog);
        Draw_registers(ui);
        return true;
    case Action::Registers_typed:
        if (Is_hex_key(ui.windows.Dialog_key)) {
            Put_key(ui, ui.windows.Dialog_key);
            Move_cell_cursor(ui, Key_right);
        }
        return true;
    case Action::Registers_escape: Save_registers(ui); return true;
    case Action::Registers_f10:
        ui.screen.colour = Attr_value;
        Show_registers(ui);
        return true;
    case Action::Registers_f9: Draw_registers(ui); return true;

    case Action::Status_word:
        Close_window(ui);
        ui.Message_text.clear();
        Open_window(ui, Window_id::Psw_dialog);
        Draw_psw(ui);
        return true;
    case Action::Psw_typed: Psw_key(ui); return true;
    case Action::Psw_escape: Save_psw(ui); return true;
    case Action::Psw_f10:
        ui.screen.colour = Attr_value;
        Show_psw(ui);
        return true;
    case Action::Psw_f9: Draw_psw(ui); return true;

    case Action::Change_rsf:
        Mem_ascii_print_off(ui);
        Close_window(ui);
        ui.Message_text.clear();
        Open_window(ui, Window_id::Sfr_dialog);
        Refresh_sfr_panel(ui);
        return true;
    case Action::Sfr_typed: Sfr_key(ui); return true;
    case Action::Sfr_escape: Save_sfr_panel(ui); return true;
    case Action::Sfr_f10:
        ui.screen.colour = Attr_value;
        Show_sfr_detail(ui, true);
        Mark_sfr_panel(ui);
        return true;
    case Action::Sfr_f9: Refresh_sfr_panel(ui); return true;

    case Action::Fill:
        ui.Message_text = Fill_window_text(Fill_texts(ui));
        Open_window(ui, Window_id::Fill_command);
        return true;
    case Action::Fill_command_enter: Fill(ui); return true;
    default: return false;
    }
}

}  // namespace tavro
