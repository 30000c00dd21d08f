#include "ui/options_actions.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/sfr_access.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

using L = Screen_layout;

constexpr int Half_second = 5;  // tenths

std::string_view Skip_blanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

}  // namespace

std::string Frequency_text(long double mhz) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%20.10Lf", mhz);
    std::string text(Skip_blanks(buffer));
    while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
}

std::optional<long double> Parse_real(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    const std::string number(text);
    return std::strtold(number.c_str(), nullptr);
}

std::string Frequency_range_text(long double min_mhz, long double max_mhz) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "  Range error, available %4.1Lf MHz to %4.1Lf MHz ",
                  min_mhz, max_mhz);
    return buffer;
}

std::string Period_text(long double Tcy) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Period Tcy=%6.4Lf usec", Tcy * 1e6L);
    return buffer;
}

void Open_frequency(Ui& ui) {
    ui.Message_text = Frequency_text(ui.sim.m.Fre);
    Open_window(ui, Window_id::Frequency_mhz);
}

void Accept_frequency(Ui& ui) {
    const std::optional<long double> value = Parse_real(Skip_blanks(ui.Message_text));
    const Sim_settings& s = ui.sim.s;
    if (value && *value >= s.Fre_min && *value <= s.Fre_max) {
        ui.sim.m.Fre = *value;
        ui.sim.m.Tcy = 12.0L / (*value * 1e6L);
        Status_row(ui, L::Report_last_row, Period_text(ui.sim.m.Tcy), Attr_value);
    } else {
        Error_box(ui, Frequency_range_text(s.Fre_min, s.Fre_max));
    }
}

void Show_real_time_item(Ui& ui) {
    Menu_fields& menu = ui.windows.Description(Window_id::Options_menu).menu;
    for (int i = 0; i < menu.count; ++i)
        if (menu.actions[i] == Action::Real_time)
            menu.items[i] = ui.Real_time ? Real_time_item_on : Real_time_item_off;
}

void Toggle_real_time(Ui& ui) {
    ui.Real_time = !ui.Real_time;
    // Closing writes the pull-down's copy back: the new text goes in after.
    Close_window(ui);
    Show_real_time_item(ui);
    Open_window(ui, Window_id::Options_menu);
    Show_message(ui, ui.Real_time ? "  Go in real time  ..." : "  Go as fast as it can  ...");
    Delay(ui, Half_second);
    Restore_message(ui);
}

void Reset_hardware(Ui& ui) {
    Close_window(ui);
    Show_message(ui, "  Reset Hardware ...");
    Hardware_reset(ui.sim);
    Redraw_after_reset(ui);
    Delay(ui, Half_second);
    Restore_message(ui);
    Open_window(ui, Window_id::Options_menu);
}

void Reset_timer(Ui& ui) {
    Set_cycles(ui.sim.m, 0);
    ui.sim.s.T0_generator.Accumulated = 0.0L;
    ui.sim.s.T1_generator.Accumulated = 0.0L;
    ui.sim.s.T2_generator.Accumulated = 0.0L;
    ui.sim.s.T2ex_generator.Accumulated = 0.0L;
    Show_message(ui, "  Set timer ...");
    Show_execution_time(ui);
    Delay(ui, Half_second);
    Restore_message(ui);
}

void Reset_nesting(Ui& ui) {
    Machine_state& m = ui.sim.m;
    ui.screen.Fill(L::Nesting_row, L::Nesting_column, L::Nesting_width, Cell{' ', Attr_value});
    Clear_interrupt_level(ui, 1);
    Clear_interrupt_level(ui, 2);
    m.last_nesting = 0;
    if (ui.sim.s.Nesting_on) {
        m.Nesting_valid = true;
        Show_message(ui, "  Set nesting ...");
        Delay(ui, Half_second);
        Restore_message(ui);
        Status_row(ui, L::Report_first_row, " ", Attr_value);
    } else {
        ui.screen.Put_text(L::Nesting_row, L::Nesting_column, " not uses", Attr_value);
    }
}

}  // namespace tavro
