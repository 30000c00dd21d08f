// " Set Int ": how INT0 and INT1 are requested and the pulse generators that
// feed the timers (in 8052/8032 mode also T2 and T2EX, the generator block
// then one row higher to make room). The screen is the working copy until Save.
#include <cmath>
#include <cstdio>

#include "files/options.h"
#include "ui/conversions.h"
#include "ui/field_dialog.h"
#include "ui/tool_editors.h"
#include "ui/windows.h"

namespace tavro {
namespace {

constexpr int Text_column = 20;
constexpr int On_column = 37, Period_column = 50, Address_column = 54;
constexpr int Generator_on_column = 35, Frequency_column = 52;
constexpr int Ex0_row = 6, Ex1_row = 10;

// Rows of the generator block; T2 and T2EX only with timer 2 (0: none).
struct Generator_rows {
    int heading, t0, t1, t2, t2ex;
};

Generator_rows Rows_of(const Ui& ui) {
    if (Has_timer2(ui.sim.s.Processor_mode)) return {13, 14, 15, 16, 17};
    return {14, 15, 16, 0, 0};
}

bool Generator_row(const Generator_rows& g, int row) {
    return row == g.t0 || row == g.t1 || (g.t2 != 0 && (row == g.t2 || row == g.t2ex));
}

struct Bilingual {
    std::string_view czech, english;
};

constexpr Bilingual Heading{"Preruseni pro  ", "Interrupt from "};
constexpr Bilingual Ex_lines[3] = {
    {"   od casu:  ...   po int......... usec ", "  ExeTime:   ...   period ........ usec "},
    {"   klavesy:  ...   klavesa \"%c\"          ", "  Keyboard:  ...   Key     \"%c\"          "},
    {"    adresy:  ...   PC =       ....      ", "  Address:   ...   PC =       ....      "},
};
constexpr Bilingual Generator_heading{"Ext.generator na:", "Ext.generator to:"};
constexpr Bilingual Generator_line{"         T%c:   ...  frekvence = ........ Hz ",
                                   "         T%c:   ...  frequency = ........ Hz "};
constexpr Bilingual T2ex_line{"       T2EX:   ...  frekvence = ........ Hz ",
                              "       T2EX:   ...  frequency = ........ Hz "};

constexpr Bilingual Period_error{"  Chybny zapis,  max 8 cisel  0..9 ",
                                 "  Syntax error,  max 8 number  0..9"};
constexpr Bilingual Address_error{"  Chybny zapis, max ctyri hexadecimalni cisla 0..F",
                                  "  Syntax error, max four hex character range 0..F "};
constexpr Bilingual Frequency_error{"  Chybny udaj,  rozsah 1..500000 Hz",
                                    "  Syntax error,  range 1..500000 Hz"};

std::string_view Text(const Ui& ui, const Bilingual& b) { return Lang(ui, b.czech, b.english); }

// The key or timer digit in place of "%c".
std::string With_digit(std::string_view pattern, char digit) {
    std::string line(pattern);
    const auto at = line.find("%c");
    if (at != std::string::npos) line.replace(at, 2, 1, digit);
    return line;
}

std::string Period_field(std::uint32_t period) {
    char text[16];
    std::snprintf(text, sizeof text, "%8u", static_cast<unsigned>(period));
    return text;
}

std::string Frequency_field(long double frequency) {
    char text[40];
    std::snprintf(text, sizeof text, "%8.0Lf", frequency);
    return std::string(text).substr(0, 8);
}

void Put_label(Ui& ui, int row, int column, std::string_view text) {
    ui.screen.Put_text(row, column, text, Normal_attr(ui));
}
void Put_field(Ui& ui, int row, int column, std::string_view text) {
    ui.screen.Put_text(row, column, text, Field_attr(ui));
}

void Draw_int_generator(Ui& ui, int row, const Int_generator& g, char source) {
    Put_label(ui, row, Text_column, std::string("EX") + source + ":");
    for (int i = 0; i < 3; ++i)
        Put_label(ui, row + i, Text_column + 4, With_digit(Text(ui, Ex_lines[i]), source));
    Put_field(ui, row, On_column, On_off(g.Time_on));
    Put_field(ui, row, Period_column, Period_field(g.Period_us));
    Put_field(ui, row + 1, On_column, On_off(g.Key_on));
    Put_field(ui, row + 2, On_column, On_off(g.Address_on));
    Put_field(ui, row + 2, Address_column, Hex_word(g.Address));
}

void Draw_pulse_generator(Ui& ui, int row, const Pulse_generator& g, std::string_view label) {
    Put_label(ui, row, Text_column, label);
    Put_field(ui, row, Generator_on_column, On_off(g.On));
    Put_field(ui, row, Frequency_column, Frequency_field(g.Frequency));
}

void Draw(Ui& ui) {
    const Sim_settings& s = ui.sim.s;
    Put_label(ui, 5, 19, Text(ui, Heading));
    Draw_int_generator(ui, Ex0_row, s.Int0_generator, '0');
    Draw_int_generator(ui, Ex1_row, s.Int1_generator, '1');
    const Generator_rows g = Rows_of(ui);
    Put_label(ui, g.heading, Text_column, Text(ui, Generator_heading));
    const std::string_view line = Text(ui, Generator_line);
    Draw_pulse_generator(ui, g.t0, s.T0_generator, With_digit(line, '0'));
    Draw_pulse_generator(ui, g.t1, s.T1_generator, With_digit(line, '1'));
    if (g.t2 == 0) {
        Light_cursor_field(ui);
        return;
    }
    Draw_pulse_generator(ui, g.t2, s.T2_generator, With_digit(line, '2'));
    Draw_pulse_generator(ui, g.t2ex, s.T2ex_generator, Text(ui, T2ex_line));
    Light_cursor_field(ui);
}

bool Shows_on(const Ui& ui, int row, int column) {
    return Screen_text(ui.screen, row, column, 3) == "ON ";
}

void Flip(Ui& ui, int row, int column) {
    ui.screen.Put_chars(row, column, Shows_on(ui, row, column) ? "OFF" : "ON ");
}

void Change(Ui& ui) {
    const Dialog_fields& d = Top_window(ui).record.dialog;
    const int row = d.cursor_row, column = d.cursor_column;
    const bool ex_row = row == Ex0_row || row == Ex1_row;
    const bool generator_row = Generator_row(Rows_of(ui), row);
    if (column == On_column && row >= Ex0_row && row <= Ex1_row + 2) {
        Flip(ui, row, column);
    } else if (column == Generator_on_column && generator_row) {
        Flip(ui, row, column);
    } else if (column == Period_column && ex_row) {
        Open_window(ui, Window_id::Sources_period, Screen_word(ui, row, column, 8));
    } else if (column == Address_column && (row == Ex0_row + 2 || row == Ex1_row + 2)) {
        Open_window(ui, Window_id::Sources_address, Screen_word(ui, row, column, 4));
    } else if (column == Frequency_column && generator_row) {
        Open_window(ui, Window_id::Sources_frequency, Screen_word(ui, row, column, 8));
    }
}

// The accepted input goes into the field under the dialog's cursor.
void Accept(Ui& ui, Action code) {
    const Dialog_fields& d = Top_window(ui).record.dialog;
    const int row = d.cursor_row;
    switch (code) {
    case Action::Sources_period_enter:
        if (const auto period = Read_period(ui.Message_text))
            ui.screen.Put_chars(row, Period_column, Period_field(*period));
        else
            Information(ui, Text(ui, Period_error));
        break;
    case Action::Sources_address_enter:
        if (const auto address = Read_address(ui.Message_text))
            ui.screen.Put_chars(row, Address_column, Hex_word(*address));
        else
            Information(ui, Text(ui, Address_error));
        break;
    default: {
        const Sim_settings& s = ui.sim.s;
        if (const auto f = Read_real_in(ui.Message_text, s.Generator_freq_min, s.Generator_freq_max))
            ui.screen.Put_chars(row, Frequency_column, Frequency_field(*f));
        else
            Information(ui, Text(ui, Frequency_error));
        break;
    }
    }
}

void Save_int_generator(Ui& ui, int row, Int_generator& g) {
    g.Time_on = Shows_on(ui, row, On_column);
    g.Period_us = Read_period(Screen_word(ui, row, Period_column, 8)).value_or(0);
    g.Next_time = Cycles_for_period(g.Period_us, ui.sim.m.Tcy);
    g.Key_on = Shows_on(ui, row + 1, On_column);
    g.Address_on = Shows_on(ui, row + 2, On_column);
    g.Address = Read_address(Screen_word(ui, row + 2, Address_column, 4)).value_or(0);
}

void Save_pulse_generator(Ui& ui, int row, Pulse_generator& g) {
    g.On = Shows_on(ui, row, Generator_on_column);
    const auto f = Read_real(Screen_word(ui, row, Frequency_column, 8));
    if (f && *f > 0) {
        g.Frequency = *f;
        g.Period = 1.0L / *f;
    }
}

void Save(Ui& ui) {
    Sim_settings& s = ui.sim.s;
    Save_int_generator(ui, Ex0_row, s.Int0_generator);
    Save_int_generator(ui, Ex1_row, s.Int1_generator);
    const Generator_rows g = Rows_of(ui);
    Save_pulse_generator(ui, g.t0, s.T0_generator);
    Save_pulse_generator(ui, g.t1, s.T1_generator);
    if (g.t2 == 0) return;
    Save_pulse_generator(ui, g.t2, s.T2_generator);
    Save_pulse_generator(ui, g.t2ex, s.T2ex_generator);
}

}  // namespace

bool Int_sources_action(Ui& ui, Action code) {
    switch (code) {
    case Action::Set_int:
        Open_dialog_at(ui, Window_id::Interrupt_sources, Ex0_row, On_column);
        Draw(ui);
        return true;
    case Action::Interrupt_sources_typed:  // moves: the dialog moved the cursor
    case Action::Interrupt_sources_f10:  // F10
        return true;
    case Action::Interrupt_sources_enter: Change(ui); return true;
    case Action::Interrupt_sources_escape:
        Save(ui);
        Close_window(ui);
        return true;
    case Action::Interrupt_sources_f9: Draw(ui); return true;
    case Action::Sources_period_enter:
    case Action::Sources_address_enter:
    case Action::Sources_frequency_enter: Accept(ui, code); return true;
    default: return false;
    }
}

}  // namespace tavro
