// " RxD/TxD ": the characters the serial port sent and those queued for it,
// the editor of the input list, the next-character arrow, and when a
// reception starts. The start fields on the screen are the working copy
// until Save; the list buttons act at once.
#include <array>
#include <string>

#include "core/hex_digits.h"
#include "files/options.h"
#include "ui/conversions.h"
#include "ui/field_dialog.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/tool_editors.h"
#include "ui/windows.h"

namespace tavro {
namespace {

constexpr int Text_column = 7;
constexpr int Out_hex_row = 8, In_hex_row = 14, Arrow_row = 13, Counts_row = 17;
constexpr int Status_row_18 = 18, Time_row = 19, Key_row = 20, Address_row = 21;
constexpr int On_column = 24, Period_column = 43, Address_column = 40;
constexpr int Button_column = 70, Sbuf_column = 70;
constexpr int Index_column = 15, Count_column = 63;
constexpr std::uint8_t Arrow_down = 25;

struct Bilingual {
    std::string_view czech, english;
};

struct Fixed_line {
    int row, column;
    Bilingual text;
};

constexpr std::string_view Dashes = "       ----------------------------------------------------";

constexpr Fixed_line Fixed_lines[] = {
    {4, 7, {" Simulace vstupu/vystupu dat seriove linky procesoru",
            " Processor Serial I/O Lines Simulation"}},
    {5, 67, {"vysilaci ", " output  "}},
    {6, 7, {"       Znaky vyslane z procesoru, spicka TxD  P3.1            SBUF   ",
            "       Output Characters, pin TxD  P3.1                       SBUF   "}},
    {7, 7, {Dashes, Dashes}},
    {8, 7, {"   HEX |", "   HEX |"}},
    {9, 7, {"   TB8 |", "   TB8 |"}},
    {10, 7, {" ASCII |", " ASCII |"}},
    {11, 7, {"       ---------------------------------------------------- prijimaci",
             "       ----------------------------------------------------  input   "}},
    {12, 7, {"       Znaky vstupujici do procesoru, spicka RxD P3.0         SBUF   ",
             "       Input Characters, pin RxD  P3.0                        SBUF   "}},
    {14, 7, {"   HEX |", "   HEX |"}},
    {15, 7, {"   RB8 |", "   RB8 |"}},
    {16, 7, {" ASCII |", " ASCII |"}},
    {18, 7, {"     Seriovy prenos znaku                               Nuluj  TxD   ",
             "    Serial transfer start from                           Null  TxD   "}},
    {19, 7, {"       od casu:  ...   po intervalu ........ usec       Nuluj  RxD   ",
             "       ExeTime:  ...   period       ........ usec        Null  RxD   "}},
    {20, 7, {"    od klavesy:  ...   klavesa \"4\"                      Nastav RxD   ",
             "      Keyboard:  ...   key     \"4\"                        Set  RxD   "}},
    {21, 7, {"     od adresy:  ...   PC  =     ....                   Zmena  RxD   ",
             "       Address:  ...   PC  =     ....                  Change  RxD   "}},
};

constexpr Bilingual Arrow_line{"priste:----------------------------------------------------",
                               " next: ----------------------------------------------------"};
constexpr Bilingual Transfer_running{"Seriovy prenos znaku probiha     ",
                                     "Serial character transfer running"};
constexpr Bilingual Transfer_ready{"Seriovy prenos znaku pripraven   ",
                                   "Serial character transfer ready  "};
constexpr Bilingual Period_error{" Chybny rozsah, povoleno 1 do 99999999 ",
                                 " Range Error, available 1 to 99999999  "};
constexpr Bilingual Address_error{"  Chybny zapis, max ctyri hexadecimalni cisla 0..F",
                                  "  Syntax error, max four hex character range 0..F "};
constexpr Bilingual List_empty{" Vstupni bufr je prazdny ", " Input Buffer empty      "};
constexpr Bilingual List_full{" Vstupni bufr je plny ", " Input Buffer full    "};
constexpr Bilingual Put_initial{" Vstupni bufr je prazdny, vlozit pocatecni znak (Y/N) ?",
                                " Input Buffer empty, put initial char (Y/N) ?"};

std::string_view Text(const Ui& ui, const Bilingual& b) { return Lang(ui, b.czech, b.english); }

int Hex_column(int position) { return 2 * position + 13; }

char Shown_char(std::uint8_t ch) { return ch <= 32 ? '.' : static_cast<char>(ch); }

// The field attribute of the serial line dialog, also while the strips are on top.
std::uint8_t Line_field_attr(const Ui& ui) {
    return ui.windows.Description(Window_id::Serial_line_dialog).dialog.Field_attribute;
}
std::uint8_t Line_normal_attr(const Ui& ui) {
    return ui.windows.Description(Window_id::Serial_line_dialog).dialog.normal_attribute;
}

void Put(Ui& ui, int row, int column, std::string_view text, std::uint8_t attr) {
    ui.screen.Put_text(row, column, text, attr);
}

// A list on its three rows: hex digits, ninth bit, character.
void Draw_list(Ui& ui, int hex_row, const Serial_list& list, std::uint8_t attr) {
    for (int i = 1; i <= Serial_list_size; ++i) {
        const int column = Hex_column(i);
        if (i <= list.count) {
            Put(ui, hex_row, column, Hex_byte(list.ch[i]), attr);
            Put(ui, hex_row + 1, column + 1, std::string(1, static_cast<char>('0' + (list.ninth[i] & 1))), attr);
            Put(ui, hex_row + 2, column + 1, std::string(1, Shown_char(list.ch[i])), attr);
        } else {
            Put(ui, hex_row, column, "--", attr);
            Put(ui, hex_row + 1, column + 1, "-", attr);
            Put(ui, hex_row + 2, column + 1, "-", attr);
        }
    }
}

void Draw_sbuf(Ui& ui, int row, std::uint8_t value) {
    const std::uint8_t attr = Line_normal_attr(ui);
    Put(ui, row - 1, Sbuf_column - 1, "\xDA\xC4\xC4\xBF", attr);
    Put(ui, row, Sbuf_column - 1, "\xB3", attr);
    Put(ui, row, Sbuf_column, Hex_byte(value), attr);
    Put(ui, row, Sbuf_column + 2, "\xB3", attr);
    Put(ui, row + 1, Sbuf_column - 1, "\xC0\xC4\xC4\xD9", attr);
}

void Draw_arrow_and_counts(Ui& ui) {
    const Serial_list& in = ui.sim.s.Serial_in_list;
    const std::uint8_t attr = Line_normal_attr(ui);
    Put(ui, Arrow_row, Text_column, Text(ui, Arrow_line), attr);
    if (in.index >= 1 && in.index <= Serial_list_size)
        ui.screen.At(Arrow_row, Hex_column(in.index)) = Cell{Arrow_down, attr};
    Put(ui, Counts_row, Text_column, Dashes, attr);
    Put(ui, Counts_row, Index_column, Hex_byte(in.index), 0x70);
    Put(ui, Counts_row, Count_column, Hex_byte(in.count), 0x70);
}

// Items 1..6: everything the serial port changes.
void Draw_lists(Ui& ui) {
    const Sim_settings& s = ui.sim.s;
    const std::uint8_t attr = Line_normal_attr(ui);
    Draw_list(ui, Out_hex_row, s.Serial_out_list, attr);
    Draw_list(ui, In_hex_row, s.Serial_in_list, attr);
    Draw_sbuf(ui, Out_hex_row, ui.sim.m.Sbuf_out);
    Draw_sbuf(ui, In_hex_row, ui.sim.m.Sbuf_in);
    Draw_arrow_and_counts(ui);
    Put(ui, Status_row_18, 11,
        Text(ui, ui.sim.m.Rx_busy ? Transfer_running : Transfer_ready), attr);
}

void Draw_fixed(Ui& ui) {
    const std::uint8_t normal = Line_normal_attr(ui), field = Line_field_attr(ui);
    for (const Fixed_line& line : Fixed_lines) Put(ui, line.row, line.column, Text(ui, line.text), normal);
    for (int row = Status_row_18; row <= Address_row; ++row)
        for (int c = Button_column; c < Button_column + 3; ++c) ui.screen.At(row, c).attr = field;
}

// Item 7: the start fields from Serial_gen.
void Draw_start_fields(Ui& ui) {
    const Serial_generator& g = ui.sim.s.Serial_gen;
    const std::uint8_t field = Line_field_attr(ui);
    char period[16];
    std::snprintf(period, sizeof period, "%8u", static_cast<unsigned>(g.Period_us));
    Put(ui, Time_row, On_column, On_off(g.Time_on), field);
    Put(ui, Time_row, Period_column, period, field);
    Put(ui, Key_row, On_column, On_off(g.Key_on), field);
    Put(ui, Address_row, On_column, On_off(g.Address_on), field);
    Put(ui, Address_row, Address_column, Hex_word(g.Address), field);
}

void Draw_window(Ui& ui) {
    Draw_fixed(ui);
    Draw_lists(ui);
    Draw_start_fields(ui);
    Light_cursor_field(ui);
}

bool Shows_on(const Ui& ui, int row) { return Screen_text(ui.screen, row, On_column, 3) == "ON "; }

// ---- "Set  RxD": the next-character arrow, moved by its own key loop.

void Set_next_character(Ui& ui) {
    Serial_list& in = ui.sim.s.Serial_in_list;
    if (in.count == 0) {
        Information(ui, Text(ui, List_empty));
        return;
    }
    ui.Message_text.clear();
    Open_window(ui, Window_id::Serial_display_strip);
    const Dialog_fields& d = Top_window(ui).record.dialog;
    for (int c = d.left; c <= d.right; ++c) ui.screen.At(Arrow_row, c).attr = d.Field_attribute;
    for (;;) {
        Draw_arrow_and_counts(ui);
        for (int c = d.left; c <= d.right; ++c) ui.screen.At(Arrow_row, c).attr = d.Field_attribute;
        if (in.index >= 1 && in.index <= Serial_list_size)
            ui.screen.At(Arrow_row, Hex_column(in.index)).attr = d.Cursor_attribute;
        const int key = Read_key(ui);
        bool done = false;
        switch (key) {
        case Key_left: in.index = in.index <= 1 ? in.count : in.index - 1; break;
        case Key_right: in.index = in.index >= in.count ? 1 : in.index + 1; break;
        case Key_home: in.index = 1; break;
        case Key_end: in.index = in.count; break;
        case Key_escape: done = true; break;
        case Key_alt_x:
            Push_key(ui, 'Q');
            Push_key(ui, 'F');
            Push_key(ui, Key_F10);
            done = true;
            break;
        case Key_F10:  // to the main menu, as from the dialog itself
            Push_key(ui, Key_F10);
            done = true;
            break;
        case Key_F9: break;
        default: Error_beep(ui); break;
        }
        if (done) break;
    }
    Close_window(ui);
    Draw_arrow_and_counts(ui);
}

// ---- Input_list_editor: the serial transfer strip over the input rows.

struct Strip_list {
    int count = 0;
    std::array<std::uint8_t, Serial_list_size + 1> ch{};
    std::array<std::uint8_t, Serial_list_size + 1> ninth{};
};

bool Filled(const Ui& ui, int position) {
    return Screen_text(ui.screen, In_hex_row, Hex_column(position), 2) != "--";
}

Strip_list Read_strip(const Ui& ui) {
    Strip_list list;
    for (int i = 1; i <= Serial_list_size && Filled(ui, i); ++i) {
        list.count = i;
        list.ch[i] = Hex_last2(Screen_text(ui.screen, In_hex_row, Hex_column(i), 2));
        list.ninth[i] = ui.screen.At(In_hex_row + 1, Hex_column(i) + 1).ch == '1' ? 1 : 0;
    }
    return list;
}

void Draw_strip(Ui& ui, const Strip_list& list) {
    Serial_list shown;
    shown.count = static_cast<std::uint8_t>(list.count);
    shown.ch = list.ch;
    shown.ninth = list.ninth;
    const Dialog_fields& d = Top_window(ui).record.dialog;
    Draw_list(ui, In_hex_row, shown, d.normal_attribute);
    for (int i = 1; i <= list.count; ++i) {
        const int column = Hex_column(i);
        ui.screen.At(In_hex_row, column).attr = d.Field_attribute;
        ui.screen.At(In_hex_row, column + 1).attr = d.Field_attribute;
        ui.screen.At(In_hex_row + 1, column + 1).attr = d.Field_attribute;
        ui.screen.At(In_hex_row + 2, column + 1).attr = d.Field_attribute;
    }
}

// The position (1..25) of the character whose cells hold the cursor.
int Cursor_position(const Dialog_fields& d) {
    return d.cursor_row == In_hex_row ? (d.cursor_column - 13) / 2 : (d.cursor_column - 14) / 2;
}

// Back on a field cell after the list changed under the cursor.
void Place_strip_cursor(Ui& ui) {
    Dialog_fields& d = Top_window(ui).record.dialog;
    const Strip_list list = Read_strip(ui);
    int position = std::min(std::max(Cursor_position(d), 1), std::max(list.count, 1));
    if (d.cursor_row == In_hex_row) {
        const int offset = (d.cursor_column - 13) % 2;
        d.cursor_column = Hex_column(position) + offset;
    } else {
        d.cursor_column = Hex_column(position) + 1;
    }
    ui.screen.At(d.cursor_row, d.cursor_column).attr = d.Cursor_attribute;
}

void Draw_editor_labels(Ui& ui) {
    const Dialog_fields& d = Top_window(ui).record.dialog;
    Put(ui, Message_row, 62, "INS", d.Cursor_attribute);
    Put(ui, Message_row, 65, "-ins", d.normal_attribute);
    Put(ui, Message_row, 71, "DEL", d.Cursor_attribute);
    Put(ui, Message_row, 74, "-del", d.normal_attribute);
    auto& spots = ui.messages.Hot_spots;
    if (static_cast<int>(spots.size()) < Max_hot_spots) spots.push_back({62, 68, Key_ins});
    if (static_cast<int>(spots.size()) < Max_hot_spots) spots.push_back({71, 77, Key_del});
}

void Open_list_editor(Ui& ui) {
    Serial_list& in = ui.sim.s.Serial_in_list;
    if (in.count == 0) {
        if (Question(ui, Text(ui, Put_initial)) != 'Y') return;
        in.count = 1;
        in.index = 1;
        in.ch[1] = 0;
        in.ninth[1] = 0;
        Draw_lists(ui);
    }
    ui.tools.List_entry_count = in.count;
    ui.tools.List_entry_index = in.index;
    Dialog_fields& description = ui.windows.Description(Window_id::Serial_transfer_strip).dialog;
    description.cursor_row = In_hex_row;
    description.cursor_column = Hex_column(1);
    ui.Message_text.clear();
    Open_window(ui, Window_id::Serial_transfer_strip);
    Draw_strip(ui, Read_strip(ui));
    Place_strip_cursor(ui);
    Draw_editor_labels(ui);
}

// Keeps the edit: what the rows show becomes the input list.
void Save_list_editor(Ui& ui) {
    Serial_list& in = ui.sim.s.Serial_in_list;
    const Strip_list list = Read_strip(ui);
    in.count = static_cast<std::uint8_t>(list.count);
    for (int i = 1; i <= list.count; ++i) {
        in.ch[i] = list.ch[i];
        in.ninth[i] = list.ninth[i];
    }
    if (in.index > in.count) in.index = in.count;
}

void Close_list_editor(Ui& ui) {
    Close_window(ui);
    Draw_lists(ui);
}

void Insert_character(Ui& ui) {
    Serial_list& in = ui.sim.s.Serial_in_list;
    Strip_list list = Read_strip(ui);
    if (list.count >= Serial_list_size) {
        Information(ui, Text(ui, List_full));
        Draw_editor_labels(ui);
        return;
    }
    const int at = std::min(std::max(Cursor_position(Top_window(ui).record.dialog), 1), list.count + 1);
    for (int i = list.count; i >= at; --i) {
        list.ch[i + 1] = list.ch[i];
        list.ninth[i + 1] = list.ninth[i];
    }
    list.ch[at] = 0;
    list.ninth[at] = 0;
    ++list.count;
    in.count = static_cast<std::uint8_t>(list.count);
    Draw_strip(ui, list);
    Place_strip_cursor(ui);
    Draw_arrow_and_counts(ui);
}

void Delete_character(Ui& ui) {
    Serial_list& in = ui.sim.s.Serial_in_list;
    Strip_list list = Read_strip(ui);
    if (list.count == 0) {
        Information(ui, Text(ui, List_empty));
        Draw_editor_labels(ui);
        return;
    }
    const int at = std::min(std::max(Cursor_position(Top_window(ui).record.dialog), 1), list.count);
    for (int i = at; i < list.count; ++i) {
        list.ch[i] = list.ch[i + 1];
        list.ninth[i] = list.ninth[i + 1];
    }
    --list.count;
    in.count = static_cast<std::uint8_t>(list.count);
    if (in.index > in.count) in.index = in.count;
    Draw_strip(ui, list);
    if (list.count == 0) {
        Save_list_editor(ui);
        Close_list_editor(ui);
        return;
    }
    Place_strip_cursor(ui);
    Draw_arrow_and_counts(ui);
}

std::uint8_t Typed_character(const Ui& ui, int key) {
    return static_cast<std::uint8_t>(Typed_case(ui, key));
}

void List_editor_key(Ui& ui) {
    const int key = ui.windows.Dialog_key;
    if (key == Key_left || key == Key_right || key == Key_up || key == Key_down ||
        key == Key_home || key == Key_end)
        return;
    if (key == Key_ins) return Insert_character(ui);
    if (key == Key_del) return Delete_character(ui);
    const Dialog_fields& d = Top_window(ui).record.dialog;
    const int position = Cursor_position(d);
    if (position < 1 || position > Serial_list_size) return Error_beep(ui);
    const int hex_column = Hex_column(position);
    Text_screen& s = ui.screen;
    if (d.cursor_row == In_hex_row) {
        if (!Is_hex_digit(key, Hex_case::Upper_only)) return Error_beep(ui);
        s.At(d.cursor_row, d.cursor_column).ch = static_cast<std::uint8_t>(key);
        const std::uint8_t value = Hex_last2(Screen_text(s, In_hex_row, hex_column, 2));
        s.At(In_hex_row + 2, hex_column + 1).ch = static_cast<std::uint8_t>(Shown_char(value));
    } else if (d.cursor_row == In_hex_row + 1) {
        if (key != '0' && key != '1') return Error_beep(ui);
        s.At(d.cursor_row, d.cursor_column).ch = static_cast<std::uint8_t>(key);
    } else {
        const std::uint8_t ch = Typed_character(ui, key);
        s.Put_chars(In_hex_row, hex_column, Hex_byte(ch));
        s.At(d.cursor_row, d.cursor_column).ch = static_cast<std::uint8_t>(Shown_char(ch));
    }
    Move_cell_cursor(ui, Key_right);
}

// F9: count and index as the editor found them, the rows from the list.
void Renew_list_editor(Ui& ui) {
    Serial_list& in = ui.sim.s.Serial_in_list;
    in.count = ui.tools.List_entry_count;
    in.index = ui.tools.List_entry_index;
    Strip_list list;
    list.count = in.count;
    list.ch = in.ch;
    list.ninth = in.ninth;
    Draw_strip(ui, list);
    Place_strip_cursor(ui);
    Draw_arrow_and_counts(ui);
}

// ---- The dialog's own keys.

void Change(Ui& ui) {
    const Dialog_fields& d = Top_window(ui).record.dialog;
    const int row = d.cursor_row, column = d.cursor_column;
    Sim_settings& s = ui.sim.s;
    if (column == On_column && row >= Time_row && row <= Address_row) {
        ui.screen.Put_chars(row, column, Shows_on(ui, row) ? "OFF" : "ON ");
    } else if (column == Period_column && row == Time_row) {
        Open_window(ui, Window_id::Serial_period, Screen_word(ui, row, column, 8));
    } else if (column == Address_column && row == Address_row) {
        Open_window(ui, Window_id::Serial_address, Screen_word(ui, row, column, 4));
    } else if (column == Button_column) {
        switch (row) {
        case Status_row_18:
            s.Serial_out_list.count = 0;
            Draw_lists(ui);
            break;
        case Time_row:
            s.Serial_in_list.count = 0;
            s.Serial_in_list.index = 0;
            Draw_lists(ui);
            break;
        case Key_row: Set_next_character(ui); break;
        case Address_row: Open_list_editor(ui); break;
        default: break;
        }
    }
}

void Save(Ui& ui) {
    Serial_generator& g = ui.sim.s.Serial_gen;
    g.Time_on = Shows_on(ui, Time_row);
    g.Period_us = Read_period(Screen_word(ui, Time_row, Period_column, 8)).value_or(0);
    g.Key_on = Shows_on(ui, Key_row);
    g.Address_on = Shows_on(ui, Address_row);
    g.Address = Read_address(Screen_word(ui, Address_row, Address_column, 4)).value_or(0);
}

}  // namespace

bool Serial_window_action(Ui& ui, Action code) {
    switch (code) {
    case Action::Rxd_txd:
        Open_dialog_at(ui, Window_id::Serial_line_dialog, Time_row, On_column);
        Draw_window(ui);
        return true;
    case Action::Serial_line_typed:
    case Action::Serial_line_f10:
    case Action::Serial_transfer_f10: return true;
    case Action::Serial_line_enter: Change(ui); return true;
    case Action::Serial_line_escape:
        Save(ui);
        Save_close_interrupt(ui);
        return true;
    case Action::Serial_line_f9:
        Draw_lists(ui);
        Draw_start_fields(ui);
        Light_cursor_field(ui);
        return true;
    case Action::Serial_period_enter:
        if (const auto period = Read_period(ui.Message_text)) {
            char text[16];
            std::snprintf(text, sizeof text, "%8u", static_cast<unsigned>(*period));
            ui.screen.Put_chars(Time_row, Period_column, text);
        } else {
            Information(ui, Text(ui, Period_error));
        }
        return true;
    case Action::Serial_address_enter:
        if (const auto address = Read_address(ui.Message_text))
            ui.screen.Put_chars(Address_row, Address_column, Hex_word(*address));
        else
            Information(ui, Text(ui, Address_error));
        return true;
    case Action::Serial_transfer_typed: List_editor_key(ui); return true;
    case Action::Serial_transfer_escape:
        Save_list_editor(ui);
        Close_list_editor(ui);
        return true;
    case Action::Serial_transfer_f9: Renew_list_editor(ui); return true;
    default: return false;
    }
}

}  // namespace tavro
