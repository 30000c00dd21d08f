// Line groups that the state file and the pick list file share.
#pragma once

#include <cstdint>
#include <limits>

#include "core/debug_state.h"
#include "core/machine_state.h"
#include "files/saved_settings.h"
#include "files/text_format.h"

namespace tavro {

constexpr long long Int32_min = std::numeric_limits<std::int32_t>::min();
constexpr long long Int32_max = std::numeric_limits<std::int32_t>::max();
constexpr long long Uint32_max = std::numeric_limits<std::uint32_t>::max();

// Conditions and plain texts are cut to the 80 characters of a work string;
// paths never are.
constexpr std::size_t Text_limit = 80;

// Save command, STORE, LOAD and directory names, disassembler command and
// listing file (six lines).
void Write_name_lines(Text_writer& w, const File_names& names, const Ui_settings& ui);
void Read_name_lines(Text_reader& r, File_names& names, Ui_settings& ui);

// Break registers: ON flags, memory kinds, addresses (three lines).
void Write_break_lines(Text_writer& w, const Debug_state& dbg);
void Read_break_lines(Text_reader& r, Debug_state& dbg);

// Condition ON flags and Any_cond_on, then the five texts (six lines).
void Write_condition_lines(Text_writer& w, const Debug_state& dbg);
void Read_condition_lines(Text_reader& r, Debug_state& dbg);

// Processor mode, display style, XDATA size, port maps (one line).
void Write_mode_line(Text_writer& w, const Sim_settings& s, const Ui_settings& ui);
void Read_mode_line(Text_reader& r, Sim_settings& s, Ui_settings& ui);

// Code_map, Xdata_map and their saved copies (four lines).
void Write_map_lines(Text_writer& w, const Sim_settings& s);
void Read_map_lines(Text_reader& r, Sim_settings& s);

// The serial input list's count and index, where the pick list file repeats them.
void Read_serial_counts(Text_reader& r, Serial_list& in);

// INT0, INT1, T0, T1 generators one line each (the next trigger times follow
// from Tcy), then the four serial tables interleaved and their counts.
void Write_generator_lines(Text_writer& w, const Sim_settings& s);
void Read_generator_lines(Text_reader& r, Sim_settings& s, long double Tcy);

// The T2 and T2EX generators, one line each, as the T0 and T1 lines; both
// files end with them in 8052/8032 mode only.
constexpr int Timer2_generator_line_count = 2;
void Write_timer2_generator_lines(Text_writer& w, const Sim_settings& s);
void Read_timer2_generator_lines(Text_reader& r, Sim_settings& s);

// The serial generator line in two halves: the state file puts the serial
// port's busy flags between them.
void Write_serial_generator_flags(Text_writer& w, const Serial_generator& g);
void Write_serial_generator_timing(Text_writer& w, const Serial_generator& g);  // ends the line
void Read_serial_generator_flags(Text_reader& r, Serial_generator& g);  // starts the line
void Read_serial_generator_timing(Text_reader& r, Serial_generator& g, long double Tcy);

// Memory windows' ASCII column flag, then the RSF register shown (two lines).
void Write_ascii_rsf_lines(Text_writer& w, const Ui_settings& ui);
void Read_ascii_rsf_lines(Text_reader& r, Ui_settings& ui);

// Kind letter, name, from and to of each entry (four lines each).
void Write_pick_entries(Text_writer& w, const Pick_list& picks);
void Read_pick_entry(Text_reader& r, Pick_entry& e);

// The Mem_space only when 0..2, otherwise the window keeps its own.
void Take_mem_space(Mem_window_layout& window, long long space);

// The ten screen places of a memory window, row and column by turns. A place
// off the 80x25 screen is a fault: the editors draw and type at these places.
void Read_mem_places(Text_reader& r, Mem_window_layout& window);

// Tcy from the crystal frequency.
inline long double Cycle_time(long double Fre) { return 12.0L / (Fre * 1e6L); }

// A frequency within min..max, as its dialog allows; anything else, an
// infinity or a NaN included, is a fault.
long double Read_frequency(Text_reader& r, long double min, long double max);

// The crystal frequency in MHz, within the Frequency window's range.
inline long double Read_crystal_frequency(Text_reader& r, const Sim_settings& s) {
    return Read_frequency(r, s.Fre_min, s.Fre_max);
}

// The longest period the interrupt generator dialogs take, in microseconds.
constexpr long long Generator_period_max_us = 99999999;

}  // namespace tavro
