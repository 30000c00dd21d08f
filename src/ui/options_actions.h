// The Options menu's resets and the crystal frequency.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro {

struct Ui;

// The frequency as the "Frequency [MHz]" window offers it: ten decimals,
// leading blanks and trailing zeros removed ("12." and "11.0592").
std::string Frequency_text(long double mhz);

// Options / Real time: switches the pacing of Go to the wall clock; the
// Options pull-down stays open with the item saying "on" or not.
void Toggle_real_time(Ui& ui);
// The Options menu's item as ui.Real_time says.
void Show_real_time_item(Ui& ui);
// A real number as typed after leading blanks: sign, digits, point, exponent.
std::optional<long double> Parse_real(std::string_view text);
// "  Range error, available  1.2 MHz to 40.0 MHz ".
std::string Frequency_range_text(long double min_mhz, long double max_mhz);
// "Period Tcy=1.0000 usec".
std::string Period_text(long double Tcy);

// Code 142: Message_text := the frequency text, then the input window opens.
void Open_frequency(Ui& ui);
// Code 176: takes Message_text as the new frequency, or shows the range error.
void Accept_frequency(Ui& ui);
// Codes 141, 144, 143.
void Reset_hardware(Ui& ui);
void Reset_timer(Ui& ui);
void Reset_nesting(Ui& ui);

}  // namespace tavro
