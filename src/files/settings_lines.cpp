#include "files/settings_lines.h"

#include <cstdlib>

#include "core/defaults.h"

namespace tavro {

void Write_name_lines(Text_writer& w, const File_names& names, const Ui_settings& ui) {
    w.Line(names.Save_command);
    w.Line(names.Store_name);
    w.Line(names.Load_name);
    w.Line(names.Dir_mask);
    w.Line(names.Disasm_command);
    w.Line(ui.Listing_file);
}

void Read_name_lines(Text_reader& r, File_names& names, Ui_settings& ui) {
    names.Save_command = r.Text_line();
    names.Store_name = r.Text_line();
    names.Load_name = r.Text_line();
    names.Dir_mask = r.Text_line();
    names.Disasm_command = r.Text_line();
    ui.Listing_file = r.Text_line();
}

void Write_break_lines(Text_writer& w, const Debug_state& dbg) {
    for (const Break_reg& b : dbg.Break_regs) w.Flag(b.ON);
    w.End_line();
    for (const Break_reg& b : dbg.Break_regs) w.Int(b.Mem);
    w.End_line();
    for (const Break_reg& b : dbg.Break_regs) w.Int(b.Address);
    w.End_line();
}

void Read_break_lines(Text_reader& r, Debug_state& dbg) {
    r.Next_line();
    for (Break_reg& b : dbg.Break_regs) b.ON = r.Flag();
    r.Next_line();
    for (Break_reg& b : dbg.Break_regs) b.Mem = static_cast<std::uint8_t>(r.Int(0, 255));
    r.Next_line();
    for (Break_reg& b : dbg.Break_regs) b.Address = static_cast<std::uint16_t>(r.Int(0, 65535));
}

void Write_condition_lines(Text_writer& w, const Debug_state& dbg) {
    for (const Cond_reg& c : dbg.Cond_regs) w.Flag(c.Cond_ON);
    w.Flag(dbg.Any_cond_on);
    w.End_line();
    for (const Cond_reg& c : dbg.Cond_regs) w.Line(c.Cond_txt);
}

void Read_condition_lines(Text_reader& r, Debug_state& dbg) {
    r.Next_line();
    for (Cond_reg& c : dbg.Cond_regs) c.Cond_ON = r.Flag();
    dbg.Any_cond_on = r.Flag();
    for (Cond_reg& c : dbg.Cond_regs) c.Cond_txt = r.Text_line(Text_limit);
}

void Write_mode_line(Text_writer& w, const Sim_settings& s, const Ui_settings& ui) {
    w.Int(Processor_number(s.Processor_mode));
    w.Int(ui.Display_style);
    w.Int(s.Xdata_size == Xdata_kind::Size_256 ? 1 : 0);
    for (std::uint8_t map : s.Port_map) w.Int(map);
    for (std::uint8_t map : s.Saved_port_map) w.Int(map);
    w.End_line();
}

void Read_mode_line(Text_reader& r, Sim_settings& s, Ui_settings& ui) {
    r.Next_line();
    s.Processor_mode = Processor_from_number(r.Int(Int32_min, Int32_max));
    ui.Display_style = r.Int(Int32_min, Int32_max) != 0 ? 1 : 0;
    s.Xdata_size = r.Int(Int32_min, Int32_max) != 0 ? Xdata_kind::Size_256 : Xdata_kind::Size_64k;
    for (std::uint8_t& map : s.Port_map) map = static_cast<std::uint8_t>(r.Int(0, 255));
    for (std::uint8_t& map : s.Saved_port_map) map = static_cast<std::uint8_t>(r.Int(0, 255));
}

namespace {

template <std::size_t N>
void Write_bytes_line(Text_writer& w, const std::array<std::uint8_t, N>& bytes) {
    for (std::uint8_t b : bytes) w.Int(b);
    w.End_line();
}

template <std::size_t N>
void Read_bytes_line(Text_reader& r, std::array<std::uint8_t, N>& bytes) {
    r.Next_line();
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(r.Int(0, 255));
}

}  // namespace

void Write_map_lines(Text_writer& w, const Sim_settings& s) {
    Write_bytes_line(w, s.Code_map);
    Write_bytes_line(w, s.Xdata_map);
    Write_bytes_line(w, s.Saved_code_map);
    Write_bytes_line(w, s.Saved_xdata_map);
}

void Read_map_lines(Text_reader& r, Sim_settings& s) {
    Read_bytes_line(r, s.Code_map);
    Read_bytes_line(r, s.Xdata_map);
    Read_bytes_line(r, s.Saved_code_map);
    Read_bytes_line(r, s.Saved_xdata_map);
}

long double Read_frequency(Text_reader& r, long double min, long double max) {
    const long double f = r.Real();
    if (!r.ok()) return min;
    // Kept to the digits a file holds, so that what is derived from it (the
    // cycle time) is the same when the state is stored and read back.
    const long double kept = std::strtold(Scientific_real_text(f).c_str(), nullptr);
    if (!(kept >= min && kept <= max)) {
        r.Fail();
        return min;
    }
    return kept;
}

void Read_serial_counts(Text_reader& r, Serial_list& in) {
    in.count = static_cast<std::uint8_t>(r.Int(0, Serial_list_size));
    in.index = static_cast<std::uint8_t>(r.Int(0, Serial_list_size + 1));
}

namespace {

void Write_int_generator(Text_writer& w, const Int_generator& g) {
    w.Flag(g.Time_on).Flag(g.Address_on).Flag(g.Key_on).Blank();
    w.Int(g.Period_us).Last_int(g.Address);
    w.End_line();
}

void Read_int_generator(Text_reader& r, Int_generator& g, long double Tcy) {
    r.Next_line();
    g.Time_on = r.Flag();
    g.Address_on = r.Flag();
    g.Key_on = r.Flag();
    r.Skip_character();
    g.Period_us = static_cast<std::uint32_t>(r.Int(0, Generator_period_max_us));
    g.Address = static_cast<std::uint16_t>(r.Int(0, 65535));
    if (r.ok()) g.Next_time = Period_cycles(g.Period_us, Tcy);
}

void Write_pulse_generator(Text_writer& w, const Pulse_generator& g) {
    w.Flag(g.On).Blank().Real(g.Accumulated).Blank().Real(g.Frequency);
    w.End_line();
}

// What a run leaves in Accumulated is less than a period, and no period is
// longer than a second; a change of frequency keeps it as it was. A hair
// below 0 is the rounding of the last subtraction.
constexpr long double Accumulated_min = -1e-9L, Accumulated_max = 1.0L;

void Read_pulse_generator(Text_reader& r, Pulse_generator& g, const Sim_settings& s) {
    r.Next_line();
    g.On = r.Flag();
    r.Skip_character();
    const long double accumulated = r.Real();
    if (r.ok() && !(accumulated >= Accumulated_min && accumulated <= Accumulated_max)) r.Fail();
    g.Accumulated = accumulated > 0.0L ? accumulated : 0.0L;
    g.Frequency = Read_frequency(r, s.Generator_freq_min, s.Generator_freq_max);
    g.Period = 1.0L / g.Frequency;
}

void Write_serial_lines(Text_writer& w, const Sim_settings& s) {
    const Serial_list& out = s.Serial_out_list;
    const Serial_list& in = s.Serial_in_list;
    for (int i = 1; i <= Serial_list_size; ++i) {
        w.Int(out.ch[i]).Int(out.ninth[i]).Int(in.ch[i]).Int(in.ninth[i]);
    }
    w.End_line();
    w.Int(out.count).Int(in.count).Last_int(in.index);
    w.End_line();
}

void Read_serial_lines(Text_reader& r, Sim_settings& s) {
    Serial_list& out = s.Serial_out_list;
    Serial_list& in = s.Serial_in_list;
    r.Next_line();
    for (int i = 1; i <= Serial_list_size; ++i) {
        out.ch[i] = static_cast<std::uint8_t>(r.Int(0, 255));
        out.ninth[i] = static_cast<std::uint8_t>(r.Int(0, 255));
        in.ch[i] = static_cast<std::uint8_t>(r.Int(0, 255));
        in.ninth[i] = static_cast<std::uint8_t>(r.Int(0, 255));
    }
    r.Next_line();
    out.count = static_cast<std::uint8_t>(r.Int(0, Serial_list_size));
    Read_serial_counts(r, in);
}

}  // namespace

void Write_generator_lines(Text_writer& w, const Sim_settings& s) {
    Write_int_generator(w, s.Int0_generator);
    Write_int_generator(w, s.Int1_generator);
    Write_pulse_generator(w, s.T0_generator);
    Write_pulse_generator(w, s.T1_generator);
    Write_serial_lines(w, s);
}

void Read_generator_lines(Text_reader& r, Sim_settings& s, long double Tcy) {
    Read_int_generator(r, s.Int0_generator, Tcy);
    Read_int_generator(r, s.Int1_generator, Tcy);
    Read_pulse_generator(r, s.T0_generator, s);
    Read_pulse_generator(r, s.T1_generator, s);
    Read_serial_lines(r, s);
}

void Write_timer2_generator_lines(Text_writer& w, const Sim_settings& s) {
    Write_pulse_generator(w, s.T2_generator);
    Write_pulse_generator(w, s.T2ex_generator);
}

void Read_timer2_generator_lines(Text_reader& r, Sim_settings& s) {
    Read_pulse_generator(r, s.T2_generator, s);
    Read_pulse_generator(r, s.T2ex_generator, s);
}

void Write_serial_generator_flags(Text_writer& w, const Serial_generator& g) {
    w.Flag(g.Time_on).Flag(g.Key_on).Flag(g.Address_on);
}

void Write_serial_generator_timing(Text_writer& w, const Serial_generator& g) {
    w.Blank().Int(g.Period_us).Last_int(g.Address).End_line();
}

void Read_serial_generator_flags(Text_reader& r, Serial_generator& g) {
    r.Next_line();
    g.Time_on = r.Flag();
    g.Key_on = r.Flag();
    g.Address_on = r.Flag();
}

void Read_serial_generator_timing(Text_reader& r, Serial_generator& g, long double Tcy) {
    r.Skip_character();
    g.Period_us = static_cast<std::uint32_t>(r.Int(0, Generator_period_max_us));
    g.Address = static_cast<std::uint16_t>(r.Int(0, 65535));
    if (r.ok()) g.Start_time = Period_cycles(g.Period_us, Tcy);
}

void Write_ascii_rsf_lines(Text_writer& w, const Ui_settings& ui) {
    w.Flag(ui.Mem_ascii_print).End_line();
    w.Last_int(ui.RSF_reg).End_line();
}

void Read_ascii_rsf_lines(Text_reader& r, Ui_settings& ui) {
    r.Next_line();
    ui.Mem_ascii_print = r.Flag();
    r.Next_line();
    const long long rsf = r.Int(Int32_min, Int32_max);
    if (rsf >= 0 && rsf <= 13) ui.RSF_reg = static_cast<std::uint8_t>(rsf);
}

void Write_pick_entries(Text_writer& w, const Pick_list& picks) {
    for (int i = 0; i < picks.count; ++i) {
        const Pick_entry& e = picks.entries[static_cast<std::size_t>(i)];
        w.Line(std::string(1, Pick_letter(e.kind)));
        w.Line(e.name);
        w.Line(e.from);
        w.Line(e.to);
    }
}

void Read_pick_entry(Text_reader& r, Pick_entry& e) {
    const std::string letter = r.Text_line();
    std::uint8_t kind;
    if (!letter.empty() && Pick_kind_of(letter[0], kind)) e.kind = kind;
    e.name = r.Text_line();
    e.from = r.Text_line(Text_limit);
    e.to = r.Text_line(Text_limit);
}

void Read_mem_places(Text_reader& r, Mem_window_layout& window) {
    for (std::size_t i = 0; i < window.Place.size(); ++i)
        window.Place[i] = static_cast<std::uint8_t>(r.Int(1, i % 2 == 0 ? 25 : 80));
}

void Take_mem_space(Mem_window_layout& window, long long space) {
    if (space >= 0 && space <= 2) window.Mem_space = static_cast<std::uint8_t>(space);
}

}  // namespace tavro
