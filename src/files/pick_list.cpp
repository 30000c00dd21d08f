#include "files/pick_list.h"

#include "core/defaults.h"
#include "files/saved_settings.h"
#include "files/settings_lines.h"
#include "files/text_format.h"

namespace tavro {
namespace {

constexpr char Pick_letters[4] = {'L', 'S', 'T', 'R'};

std::string Cut(std::string_view text, std::size_t max) {
    return std::string(text.substr(0, max));
}

void Write_mem_window(Text_writer& w, const Mem_window_layout& window) {
    w.Int(window.Current);
    for (std::uint16_t start : window.Start) w.Int(start);
    w.Int(window.Mem_space);
    for (std::size_t i = 0; i + 1 < window.Place.size(); ++i) w.Int(window.Place[i]);
    w.Last_int(window.Place.back());
    w.End_line();
}

void Read_mem_window(Text_reader& r, Mem_window_layout& window) {
    r.Next_line();
    window.Current = static_cast<std::uint16_t>(r.Int(0, 65535));
    for (std::uint16_t& start : window.Start) start = static_cast<std::uint16_t>(r.Int(0, 65535));
    Take_mem_space(window, r.Int(Int32_min, Int32_max));
    Read_mem_places(r, window);
}

char Letter_line(Text_reader& r) {
    const std::string line = r.Text_line();
    return line.empty() ? ' ' : line[0];
}

bool Only_empty_lines_left(const std::vector<std::string>& lines, std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (!lines[i].empty()) return false;
    }
    return true;
}

// Everything the pick list file changes, read into copies first.
struct Staged_settings {
    Sim_settings s;
    Debug_state dbg;
    File_names names;
    Pick_list picks;
    Ui_settings ui;
    long double Fre;
    long double Tcy;

    explicit Staged_settings(const Settings_refs& refs)
        : s(refs.sim.s), dbg(refs.sim.dbg), names(refs.names), picks(refs.picks), ui(refs.ui),
          Fre(refs.sim.m.Fre), Tcy(refs.sim.m.Tcy) {}
};

void Parse_settings(Text_reader& r, const std::vector<std::string>& lines, Staged_settings& st) {
    Sim_settings& s = st.s;
    Read_name_lines(r, st.names, st.ui);

    Read_break_lines(r, st.dbg);
    Read_condition_lines(r, st.dbg);
    Read_mode_line(r, s, st.ui);
    r.Next_line();
    st.Fre = Read_crystal_frequency(r, s);
    st.Tcy = Cycle_time(st.Fre);
    Read_map_lines(r, s);

    r.Next_line();
    s.Watch_flag = r.Flag() ? 1 : 0;
    s.Fast_flag = r.Flag() ? 1 : 0;
    r.Next_line();
    const long long run_mode = r.Int(Int32_min, Int32_max);
    if (run_mode >= 0 && run_mode <= 2) s.Run_mode = static_cast<std::uint8_t>(run_mode);
    r.Next_line();
    s.Trace_over = r.Flag() ? 1 : 0;

    for (Mem_window_layout& window : st.ui.Mem_windows) Read_mem_window(r, window);
    Read_ascii_rsf_lines(r, st.ui);

    Read_generator_lines(r, s, st.Tcy);
    Read_serial_generator_flags(r, s.Serial_gen);
    Read_serial_generator_timing(r, s.Serial_gen, st.Tcy);

    Memory_tool_texts& t = st.ui.Memory_tools;
    t.Fill_from = r.Text_line(Text_limit);
    t.Fill_to = r.Text_line(Text_limit);
    t.Fill_value = r.Text_line(Text_limit);
    t.Fill_space = Letter_line(r);
    t.Get_from = r.Text_line(Text_limit);
    t.Get_to = r.Text_line(Text_limit);
    t.Get_space = Letter_line(r);
    t.Verify_from = r.Text_line(Text_limit);
    t.Verify_to = r.Text_line(Text_limit);
    t.Verify_space = Letter_line(r);
    t.Put_from = r.Text_line(Text_limit);
    t.Put_to = r.Text_line(Text_limit);

    r.Next_line();
    st.ui.Language = r.Int(Int32_min, Int32_max) != 0 ? 1 : 0;
    Read_serial_counts(r, s.Serial_in_list);

    // The entries run to the end of the file, or to the two timer-2 generator
    // lines that close it in 8052/8032 mode (entries are four lines each, so
    // a file from before them is told by its count of lines); beyond the
    // tenth entry they are checked and dropped.
    std::size_t entry_lines = r.Content_lines_left();
    const bool timer2_lines = Has_timer2(s.Processor_mode) && entry_lines % 4 == 2;
    if (timer2_lines) entry_lines -= Timer2_generator_line_count;
    const std::size_t entries_end = static_cast<std::size_t>(r.Line_number()) + entry_lines;
    int count = 0;
    while (r.ok() && static_cast<std::size_t>(r.Line_number()) < entries_end &&
           !Only_empty_lines_left(lines, static_cast<std::size_t>(r.Line_number()))) {
        Pick_entry discard;
        Pick_entry& e =
            count < Pick_capacity ? st.picks.entries[static_cast<std::size_t>(count)] : discard;
        Read_pick_entry(r, e);
        ++count;
    }
    st.picks.count = count < Pick_capacity ? count : Pick_capacity;
    if (timer2_lines && r.ok()) Read_timer2_generator_lines(r, s);
}

}  // namespace

char Pick_letter(std::uint8_t kind) { return kind < 4 ? Pick_letters[kind] : 'L'; }

bool Pick_kind_of(char letter, std::uint8_t& kind) {
    for (std::uint8_t k = 0; k < 4; ++k) {
        if (Pick_letters[k] == letter) {
            kind = k;
            return true;
        }
    }
    return false;
}

void Add_pick_entry(Pick_list& list, std::uint8_t kind, std::string_view name,
                    std::string_view from, std::string_view to) {
    if (list.count >= Pick_capacity) {
        for (int i = 1; i < Pick_capacity; ++i)
            list.entries[static_cast<std::size_t>(i - 1)] =
                std::move(list.entries[static_cast<std::size_t>(i)]);
        list.count = Pick_capacity - 1;
    }
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    Pick_entry& e = list.entries[static_cast<std::size_t>(list.count++)];
    e.kind = kind;
    e.name = std::string(name);  // a path is never cut
    if (kind == Pick_save) {
        e.from = Cut(from, Text_limit);
        e.to = Cut(to, Text_limit);
    } else {
        e.from = "    ";
        e.to = "    ";
    }
}

std::string Pick_file_content(const Settings_refs& refs) {
    const Sim_settings& s = refs.sim.s;
    Text_writer w;
    w.Line(Version_line());
    Write_name_lines(w, refs.names, refs.ui);
    Write_break_lines(w, refs.sim.dbg);
    Write_condition_lines(w, refs.sim.dbg);
    Write_mode_line(w, s, refs.ui);
    w.Real(refs.sim.m.Fre).End_line();
    Write_map_lines(w, s);
    w.Flag(s.Watch_flag != 0).Flag(s.Fast_flag != 0).End_line();
    w.Last_int(s.Run_mode).End_line();
    w.Flag(s.Trace_over != 0).End_line();
    for (const Mem_window_layout& window : refs.ui.Mem_windows) Write_mem_window(w, window);
    Write_ascii_rsf_lines(w, refs.ui);
    Write_generator_lines(w, s);
    Write_serial_generator_flags(w, s.Serial_gen);
    Write_serial_generator_timing(w, s.Serial_gen);

    const Memory_tool_texts& t = refs.ui.Memory_tools;
    w.Line(t.Fill_from);
    w.Line(t.Fill_to);
    w.Line(t.Fill_value);
    w.Line(std::string(1, t.Fill_space));
    w.Line(t.Get_from);
    w.Line(t.Get_to);
    w.Line(std::string(1, t.Get_space));
    w.Line(t.Verify_from);
    w.Line(t.Verify_to);
    w.Line(std::string(1, t.Verify_space));
    w.Line(t.Put_from);
    w.Line(t.Put_to);

    w.Int(refs.ui.Language).Int(s.Serial_in_list.count).Last_int(s.Serial_in_list.index);
    w.End_line();
    Write_pick_entries(w, refs.picks);
    if (Has_timer2(s.Processor_mode)) Write_timer2_generator_lines(w, s);
    return w.Content();
}

File_result Write_pick_file(std::string_view path, const Settings_refs& refs) {
    File_result result = Replace_file(path, Pick_file_content(refs));
    if (!result.ok) result.error = "  PCK file not written: " + result.error + " ";
    return result;
}

Pick_read_result Read_pick_file(std::string_view path, Settings_refs refs) {
    Pick_read_result result;
    const Read_file_result file = Read_whole_file(path);
    if (!file.ok) {
        if (file.not_found) return result;
        result.status = Pick_read_status::Bad_file;
        result.error = "  PCK file not read: " + file.error + " ";
        return result;
    }
    const std::vector<std::string> lines = Split_text_lines(file.content);
    Text_reader r(file.content);
    r.Next_line();
    if (!r.ok() || r.Rest().substr(0, 80) != Version_line()) {
        result.status = Pick_read_status::Wrong_version;
        return result;
    }
    Staged_settings staged(refs);
    Parse_settings(r, lines, staged);
    if (!r.ok()) {
        result.status = Pick_read_status::Bad_file;
        result.error = "  PCK file error in line " + std::to_string(r.Error_line()) +
                       ", file ignored ";
        return result;
    }
    refs.sim.s = staged.s;
    refs.sim.dbg = staged.dbg;
    refs.sim.m.Fre = staged.Fre;
    refs.sim.m.Tcy = staged.Tcy;
    refs.names = staged.names;
    refs.picks = staged.picks;
    refs.ui = staged.ui;
    result.status = Pick_read_status::Read;
    return result;
}

}  // namespace tavro
