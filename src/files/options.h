// How the simulated microcomputer is built and timed: the processor-mode and
// XDATA-size switches with the maps they hide and give back, the map
// dialogs' edits, the baud rate, and the checks of the numbers typed into
// the generator, serial and baud rate dialogs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/simulator.h"

namespace tavro {

// ---- Numbers as the dialogs read them.

// A real number as the user types it: digits with an optional point and
// exponent, blanks around it ignored. A leading "-", anything else, or no
// digit at all is not a number.
std::optional<long double> Read_real(std::string_view text);
// 0..99999999, read as a real and kept whole (the generator periods, usec).
std::optional<std::uint32_t> Read_period(std::string_view text);
// 0 to 4 hex digits, led by zeros to four; empty gives 0000.
std::optional<std::uint16_t> Read_address(std::string_view text);
// 0 to 2 hex digits, led by a zero; empty gives 00 (TH1, TL1).
std::optional<std::uint8_t> Read_hex_byte(std::string_view text);
// A real within min..max inclusive.
std::optional<long double> Read_real_in(std::string_view text, long double min, long double max);

// A real with the given decimals, leading blanks and trailing zeros removed
// (the point stays: 12 MHz reads "12.").
std::string Trimmed_real_text(long double value, int decimals);
// A limit as a message names it: 1.2 gives "1.2", 40 gives "40".
std::string Limit_text(long double value);

// A generator period in usec as a machine-cycle number counted from 0.
std::int32_t Cycles_for_period(std::uint32_t period_us, long double Tcy);

// ---- Baud rate.

struct Baud_settings {
    std::uint8_t Serial_mode = 0;  // 0..3
    std::uint8_t SMOD = 0;
    std::uint8_t CT1 = 0;
    std::uint8_t T1_mode = 0;  // 0..3
    std::uint8_t TH1 = 0, TL1 = 0;
    long double Fosc = 12e6L;  // Hz
    bool operator==(const Baud_settings&) const = default;
};

Baud_settings Baud_settings_of(const Machine_state& m);
// The rate in Bd; C/T1 does not enter it, timer 1 in mode 3 gives 0.
long double Baud_rate(const Baud_settings& b);
// Writes the settings into the chip; Fre and Tcy follow Fosc.
void Apply_baud_settings(Machine_state& m, const Baud_settings& b);
// True when the settings differ from the chip (Fosc compared in MHz).
bool Baud_settings_changed(const Machine_state& m, const Baud_settings& b);

// ---- Processor-mode dialog.

// The dialog's edit copies.
struct Processor_mode_copy {
    Processor_kind mode = Processor_kind::I8031;
    Xdata_kind xdata = Xdata_kind::Size_64k;
    std::array<std::uint8_t, 4> ports{};
};

// Opening the dialog: notes the map the mode in force may hide or give back
// (the CODE map in 8031 mode, the ports in 8051 mode), then the copies.
Processor_mode_copy Open_processor_mode(Sim_settings& s);
Processor_mode_copy Processor_mode_in_force(const Sim_settings& s);
// Enter on the processor row: the CODE map changes at once, the P0 copy
// follows the mode (8031 has no P0 to offer).
void Switch_processor_copy(Sim_settings& s, Processor_mode_copy& copy);
// Enter on the internal-RAM row: 128 B (8031, 8051) or 256 B with timer 2
// (8032, 8052); between 8051 and 8052 the CODE pages 4..7 follow.
void Switch_iram_copy(Sim_settings& s, Processor_mode_copy& copy);
// Enter on a port row: the dialog offers "undefined" and "Keyboard" only.
void Toggle_port_copy(Processor_mode_copy& copy, int port);
// The XDATA-size switch: 256 B hides pages 1..255 and keeps the map they had.
void Set_xdata_size(Sim_settings& s, Xdata_kind size);
// ESC: applies the copies. A change of the processor mode resets the chip
// and compiles the condition registers for the new mode (true is returned so
// the caller clears the panels; the registers whose text the mode does not
// know go into *replaced_conditions, see Recompile_conditions); otherwise the
// ports on the emulator board are given their latches again.
bool Apply_processor_mode(Simulator& sim, const Processor_mode_copy& copy,
                          unsigned* replaced_conditions = nullptr);

// ---- CODE and XDATA map dialogs.

// The value an Enter gives a page: 0 becomes 1, anything else 0.
constexpr std::uint8_t Toggled_map_value(std::uint8_t value) {
    return value == Map_undefined ? Map_pc : Map_undefined;
}
// The last page "R" fills: 3 in 8051 mode (4 KB of CODE), 7 in 8052 mode, else 63.
int Last_code_page(Processor_kind mode);
void Replicate_code_page(std::array<std::uint8_t, 64>& map, int page, Processor_kind mode);
// One screen line of the XDATA dialog stands for four pages; with 256 B only
// its first page is switched.
void Toggle_xdata_line(std::array<std::uint8_t, 256>& map, int line, Xdata_kind size);
// Page 4 x line's value to every following page up to 15 (256 B) or 255.
void Replicate_xdata_line(std::array<std::uint8_t, 256>& map, int line, Xdata_kind size);

}  // namespace tavro
