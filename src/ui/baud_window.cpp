// " Baud Rate ": the settings that decide the serial port's rate, worked on a
// copy, the formula that applies, the rate on "C", and the write-back after
// a confirmation.
#include <cstdio>
#include <string>

#include "core/hex_digits.h"
#include "core/sfr_table.h"
#include "files/options.h"
#include "ui/conversions.h"
#include "ui/field_dialog.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/state_display.h"
#include "ui/tool_editors.h"
#include "ui/windows.h"

namespace tavro {
namespace {

constexpr int Value_column = 39, Hex_value_column = 38, Fosc_column = 30;
constexpr int Explanation_column = 42, Explanation_width = 34;
constexpr int Mode1_row = 8, Mode0_row = 9, Smod_row = 10, Fosc_row = 11, Ct1_row = 12;
constexpr int T1m1_row = 13, T1m0_row = 14, Th1_row = 15, Tl1_row = 16;

struct Bilingual {
    std::string_view czech, english;
};

std::string_view Text(const Ui& ui, const Bilingual& b) { return Lang(ui, b.czech, b.english); }

constexpr Bilingual Title{"Vypocet prenosove rychlosti pro nastavene hodnoty ",
                          "Baud Rate Calculation                             "};
constexpr Bilingual Mode_names[4] = {
    {"Seriovy port v modu 0", "Serial Port mode 0"},
    {"Seriovy port v modu 1", "Serial Port mode 1"},
    {"Seriovy port v modu 2", "Serial Port mode 2"},
    {"Seriovy port v modu 3", "Serial Port mode 3"},
};
constexpr Bilingual Mode_kinds[4] = {
    {" posuvny reg.", " shift register"},
    {" UART 8 bitu", " 8-bit UART"},
    {" UART 9 bitu", " 9-bit UART"},
    {" UART 9 bitu", " 9-bit UART"},
};
constexpr Bilingual Smod_text{"Bit dvojnasob.prenosove rychlosti", "Double Baud rate bit"};
constexpr Bilingual Fosc_text{"Frekvence oscilatoru [MHz]", "Oscilator Frequency  [MHz]"};
constexpr Bilingual Ct1_text{"Vyber casovac/citac", "Timer or Counter Selector"};
constexpr Bilingual Th1_text{"Vyssi byte casovace 1", "Timer/Counter 1 High byte"};
constexpr Bilingual Tl1_text{"Nizsi byte casovace 1", "Timer/Counter 1 Low byte"};
// Timer 1 mode texts by mode, first and second line.
constexpr Bilingual Timer1_mode_text[4][2] = {
    {{"cas/cit 1 v modu 0: TL1 delic 32", "TC1 Mode 0 : TL1 divide-by 32"},
     {"(jako u 8748)  : TH1 citac 8 bitu", "                TH1 counter 8 bit"}},
    {{"cas/cit 1 v modu 1: TH1 & TL1", "TC1 Mode 1 : TH1&TL1 16 bit"},
     {"                  : citac 16 bitu", ""}},
    {{"cas/cit 1 v modu 2: TH1 plni TL1", "TC1 Mode 2 : TH1 reload TL1"},
     {"                 TL1 citac 8 bitu", "                TL1 counter 8 bit"}},
    {{"cas/cit 1 v modu 3: zastaven", "TC1 Mode 3 : holds its count"}, {"", ""}},
};
constexpr Bilingual Calculation{"Vypoctovy vztah:  ", "  Calculation :  "};
constexpr Bilingual Value_label{"Hodnota:  ", "  Value:  "};
constexpr Bilingual Mode3_lines[2] = {{" Casovac 1 v modu 3      ", " Timer 1 in Mode 3 simply"},
                                      {" je zastaven             ", " holds its count         "}};
constexpr Bilingual Hex_error{"  Chybny zapis, max dve hexadecimalni cisla 0..F",
                              "  Syntax error, max two hex character range 0..F"};
constexpr Bilingual Overwrite{" Prepsat udaje do registru ? ($Y/[$N])",
                              " Registers overwrite ? ($Y/[$N])"};

std::string Padded(std::string_view text, int width) {
    std::string out(text.substr(0, static_cast<std::size_t>(width)));
    out.resize(static_cast<std::size_t>(width), ' ');
    return out;
}

void Label(Ui& ui, int row, int column, std::string_view text) {
    ui.screen.Put_text(row, column, text, Normal_attr(ui));
}
void Field(Ui& ui, int row, int column, std::string_view text) {
    ui.screen.Put_text(row, column, text, Field_attr(ui));
}
void Explain(Ui& ui, int row, std::string_view text) {
    Label(ui, row, Explanation_column, Padded(text, Explanation_width));
}

std::string Bit(int value) { return std::string(1, static_cast<char>('0' + (value & 1))); }

std::string Fosc_field(long double fosc) {
    char text[64];
    std::snprintf(text, sizeof text, "%10.3Lf", fosc / 1e6L);
    return Padded(text, 10);
}

void Draw_formula(Ui& ui) {
    const Baud_settings& b = ui.tools.Baud_copy;
    for (int row = 18; row <= 20; ++row) Label(ui, row, 7, std::string(69, ' '));
    Label(ui, 19, 8, Text(ui, Calculation));
    const int mode = b.Serial_mode & 3;
    if (mode == 0) {
        Label(ui, 19, 25, "Fosc/12");
        return;
    }
    if (mode == 2) {
        Label(ui, 18, 25, "2^SMOD");
        Label(ui, 19, 25, "------ * Fosc");
        Label(ui, 20, 25, "  64  ");
        return;
    }
    const int t1 = b.T1_mode & 3;
    if (t1 == 3) {
        Label(ui, 19, 25, Text(ui, Mode3_lines[0]));
        Label(ui, 20, 25, Text(ui, Mode3_lines[1]));
        return;
    }
    Label(ui, 18, 25, "2^SMOD");
    Label(ui, 19, 25, "------ * ");
    Label(ui, 20, 25, "  32  ");
    static constexpr std::string_view lines[3][3] = {
        {"     Fosc      ", "---------------", "12*32*(256-TH1)"},
        {"       Fosc       ", "------------------", "12*(65536-TH1&TL1)"},
        {"    Fosc    ", "------------", "12*(256-TH1)"},
    };
    for (int i = 0; i < 3; ++i) Label(ui, 18 + i, 34, lines[t1][i]);
}

// The register and bit of each row, named as the SFR table names them.
struct Row_labels {
    int row;
    std::string_view sfr;  // "": none
    int bit;               // -1: the whole byte
    std::string_view symbol = {};  // where it is not the bit's name
};

constexpr Row_labels Rows[] = {
    {Mode1_row, "SCON", 7}, {Mode0_row, "SCON", 6},       {Smod_row, "PCON", 7},
    {Fosc_row, "", -1, "Fosc"}, {Ct1_row, "TMOD", 6, "CT1"}, {T1m1_row, "TMOD", 5},
    {T1m0_row, "TMOD", 4},  {Th1_row, "TH1", -1},          {Tl1_row, "TL1", -1},
};

// Byte address (on a register's first row), "REG.n", symbol and bit address.
void Draw_row_labels(Ui& ui, const Row_labels& r, const Row_labels* previous) {
    if (r.sfr.empty()) {
        Label(ui, r.row, 23, r.symbol);
        return;
    }
    const Sfr_entry& e = *Find_sfr(r.sfr, false);
    if (previous == nullptr || previous->sfr != r.sfr) Label(ui, r.row, 9, Hex_text(e.address, 2));
    if (r.bit < 0) {
        Label(ui, r.row, 14, e.name);
        return;
    }
    Label(ui, r.row, 14, std::string(e.name) + "." + static_cast<char>('0' + r.bit));
    Label(ui, r.row, 23, r.symbol.empty() ? e.bits[static_cast<std::size_t>(r.bit)] : r.symbol);
    Label(ui, r.row, 28, Bit_addressable(e) ? Hex_text(e.address + static_cast<unsigned>(r.bit), 2) : " -");
}

void Draw(Ui& ui) {
    const Baud_settings& b = ui.tools.Baud_copy;
    Label(ui, 5, 8, Text(ui, Title));
    Label(ui, 6, 9, "byte");
    Label(ui, 6, 14, "reg");
    Label(ui, 6, 28, "bit");
    Label(ui, 6, 39, "val");
    Label(ui, 7, 7, std::string(69, '-'));
    for (std::size_t i = 0; i < std::size(Rows); ++i)
        Draw_row_labels(ui, Rows[i], i == 0 ? nullptr : &Rows[i - 1]);
    const int mode = b.Serial_mode & 3, t1 = b.T1_mode & 3;
    Field(ui, Mode1_row, Value_column, Bit(mode >> 1));
    Explain(ui, Mode1_row, Text(ui, Mode_names[mode]));
    Field(ui, Mode0_row, Value_column, Bit(mode));
    Explain(ui, Mode0_row, Text(ui, Mode_kinds[mode]));
    Field(ui, Smod_row, Value_column, Bit(b.SMOD));
    Explain(ui, Smod_row, Text(ui, Smod_text));
    Field(ui, Fosc_row, Fosc_column, Fosc_field(b.Fosc));
    Explain(ui, Fosc_row, Text(ui, Fosc_text));
    Field(ui, Ct1_row, Value_column, Bit(b.CT1));
    Explain(ui, Ct1_row, Text(ui, Ct1_text));
    Field(ui, T1m1_row, Value_column, Bit(t1 >> 1));
    Explain(ui, T1m1_row, Text(ui, Timer1_mode_text[t1][0]));
    Field(ui, T1m0_row, Value_column, Bit(t1));
    Explain(ui, T1m0_row, Text(ui, Timer1_mode_text[t1][1]));
    Field(ui, Th1_row, Hex_value_column, Hex_byte(b.TH1));
    Explain(ui, Th1_row, Text(ui, Th1_text));
    Field(ui, Tl1_row, Hex_value_column, Hex_byte(b.TL1));
    Explain(ui, Tl1_row, Text(ui, Tl1_text));
    Draw_formula(ui);
    Light_cursor_field(ui);
}

void Open(Ui& ui) {
    ui.tools.Baud_copy = Baud_settings_of(ui.sim.m);
    ui.Message_text.clear();
    Open_window(ui, Window_id::Baud_rate_dialog);
    Draw(ui);
}

// Row 25 is rebuilt whenever a window above the dialog closes; the label
// goes back on it then, once.
void Add_compute_label(Ui& ui) {
    for (const Hot_spot& spot : ui.messages.Hot_spots)
        if (spot.key == 'C' && spot.first_column == 72) return;
    Add_hot_label(ui, "C-Comp", 72, 79);
}

void Calculate(Ui& ui) {
    char rate[64];
    std::snprintf(rate, sizeof rate, "%10.2Lf", Baud_rate(ui.tools.Baud_copy));
    Label(ui, 19, 53, Text(ui, Value_label));
    Label(ui, 19, 62, std::string(rate) + " Bd");
}

void Change(Ui& ui) {
    Baud_settings& b = ui.tools.Baud_copy;
    switch (Top_window(ui).record.dialog.cursor_row) {
    case Mode1_row: b.Serial_mode ^= 2; break;
    case Mode0_row: b.Serial_mode ^= 1; break;
    case Smod_row: b.SMOD ^= 1; break;
    case Ct1_row: b.CT1 ^= 1; break;
    case T1m1_row: b.T1_mode ^= 2; break;
    case T1m0_row: b.T1_mode ^= 1; break;
    case Fosc_row:
        Open_window(ui, Window_id::Baud_new_value_1, Trimmed_real_text(b.Fosc / 1e6L, 10));
        return;
    case Th1_row:
        Open_window(ui, Window_id::Baud_new_value_2, Hex_byte(b.TH1));
        return;
    case Tl1_row:
        Open_window(ui, Window_id::Baud_new_value_2, Hex_byte(b.TL1));
        return;
    default: return;
    }
    Draw(ui);
}

std::string Range_error(const Ui& ui) {
    const Sim_settings& s = ui.sim.s;
    const std::string min = Limit_text(s.Fre_min) + "MHz", max = Limit_text(s.Fre_max) + "MHz";
    return ui.Language == 0 ? " Chybny rozsah, povoleno od " + min + " do " + max
                            : " Range Error, available " + min + " to " + max + "    ";
}

void Accept_fosc(Ui& ui) {
    const Sim_settings& s = ui.sim.s;
    const auto mhz = Read_real_in(ui.Message_text, s.Fre_min, s.Fre_max);
    if (!mhz) {
        Information(ui, Range_error(ui));
        return;
    }
    ui.tools.Baud_copy.Fosc = *mhz * 1e6L;
    Draw(ui);
}

void Accept_timer_byte(Ui& ui) {
    const auto value = Read_hex_byte(ui.Message_text);
    if (!value) {
        Information(ui, Text(ui, Hex_error));
        return;
    }
    if (Top_window(ui).record.dialog.cursor_row == Th1_row)
        ui.tools.Baud_copy.TH1 = *value;
    else
        ui.tools.Baud_copy.TL1 = *value;
    Draw(ui);
}

void Save(Ui& ui) {
    Machine_state& m = ui.sim.m;
    const Baud_settings& b = ui.tools.Baud_copy;
    if (Baud_settings_changed(m, b)) {
        if (Question(ui, Text(ui, Overwrite)) != 'Y') {
            Status_row(ui, 23, "", Attr_value);
        } else {
            Apply_baud_settings(m, b);
            char period[64];
            std::snprintf(period, sizeof period, "Period Tcy=%6.4Lf usec", m.Tcy * 1e6L);
            Status_row(ui, 23, period, Attr_value);
        }
    }
    Save_close_interrupt(ui);
}

}  // namespace

bool Baud_window_action(Ui& ui, Action code) {
    switch (code) {
    case Action::Baud_rate:
        Open(ui);
        Add_compute_label(ui);
        return true;
    case Action::Baud_rate_typed:
        if (ui.windows.Dialog_key == 'C') Calculate(ui);
        Add_compute_label(ui);
        return true;
    case Action::Baud_rate_enter: Change(ui); return true;
    case Action::Baud_rate_escape: Save(ui); return true;
    case Action::Baud_rate_f10: return true;
    case Action::Baud_rate_f9:
        ui.tools.Baud_copy = Baud_settings_of(ui.sim.m);
        Draw(ui);
        return true;
    case Action::Baud_new_value_1_enter:
        Accept_fosc(ui);
        Add_compute_label(ui);
        return true;
    case Action::Baud_new_value_2_enter:
        Accept_timer_byte(ui);
        Add_compute_label(ui);
        return true;
    default: return false;
    }
}

}  // namespace tavro
