#include "files/state_file.h"

#include <cstdio>
#include <memory>

#include "core/defaults.h"
#include "core/hex_digits.h"
#include "core/sfr_access.h"
#include "debug/condition.h"
#include "files/settings_lines.h"
#include "files/text_format.h"

namespace tavro {
namespace {

constexpr int Code_pages = 64;
constexpr int Code_page_size = 1024;
constexpr int Xdata_pages = 256;
constexpr int Xdata_page_size = 256;
constexpr int Values_per_line = 100;

// Characters that would break the line structure on reading.
std::uint8_t Safe_character(std::uint8_t c) {
    return (c == '\r' || c == '\n' || c == 0x1A) ? ' ' : c;
}

void Write_memory_pages(Text_writer& w, const std::uint8_t* memory, const std::uint8_t* map,
                        int pages, int page_size, Page_space space,
                        const Page_progress& progress) {
    for (int page = 0; page < pages; ++page) {
        if (progress) progress(space, page);
        if (map[page] == Map_pc) {
            const std::uint8_t* bytes = memory + page * page_size;
            for (int i = 0; i < page_size; ++i) {
                w.Int(bytes[i]);
                if ((i + 1) % Values_per_line == 0 || i + 1 == page_size) w.End_line();
            }
        } else if (map[page] == Map_undefined || map[page] == Map_board) {
            w.Line(" mem " + std::to_string(page));
        }
    }
}

void Read_memory_pages(Text_reader& r, std::uint8_t* memory, const std::uint8_t* map, int pages,
                       int page_size, Page_space space, const Page_progress& progress) {
    for (int page = 0; page < pages && r.ok(); ++page) {
        if (progress) progress(space, page);
        if (map[page] == Map_pc) {
            std::uint8_t* bytes = memory + page * page_size;
            for (int i = 0; i < page_size; ++i) {
                if (i % Values_per_line == 0) r.Next_line();
                bytes[i] = static_cast<std::uint8_t>(r.Int(0, 255));
            }
        } else if (map[page] == Map_undefined || map[page] == Map_board) {
            r.Next_line();
        }
    }
}

// Everything RESTORE changes, read into copies first.
struct Staged_state {
    Machine_state m;
    Sim_settings s;
    Debug_state dbg;
    File_names names;
    Pick_list picks;
    Ui_settings ui;
    Code_list_snapshot code_list;
    Date_time stored;
    std::uint8_t psw = 0, ip = 0, ie = 0, scon = 0, tcon = 0, tmod = 0, pcon = 0;
    std::uint8_t t2con = 0;

    explicit Staged_state(const Settings_refs& refs)
        : m(refs.sim.m), s(refs.sim.s), dbg(refs.sim.dbg), names(refs.names),
          picks(refs.picks), ui(refs.ui) {}
};

std::uint8_t Byte(Text_reader& r) { return static_cast<std::uint8_t>(r.Int(0, 255)); }
std::uint16_t Word(Text_reader& r) { return static_cast<std::uint16_t>(r.Int(0, 65535)); }

std::string Right(long long value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%*lld", width, value);
    return buffer;
}

// What a STORE writes from.
struct Store_source {
    const Settings_refs& refs;
    const Machine_state& m;
    const Sim_settings& s;
    const Code_list_snapshot& code_list;
    const Date_time& now;
    const Page_progress& progress;
};

// One part of the file, one or more lines: how it is written and how it is
// read back into the staged copies.
struct State_part {
    void (*write)(Text_writer& w, const Store_source& from);
    void (*read)(Text_reader& r, Staged_state& st, const Page_progress& progress);
    // Only in 8052/8032 mode; in the other modes the part is not in the file
    // and `absent` runs in place of the reader.
    bool timer2_only = false;
    void (*absent)(Staged_state& st) = nullptr;
    // Files from before the part end without it; the values then stay as they were.
    bool may_end_before = false;
};

// The whole file after its version line, in file order. A new value is a new
// part here, or a change to one part's writer and reader together.
const State_part State_parts[] = {
    {// the date of the STORE
     [](Text_writer& w, const Store_source& f) {
         w.Int(f.now.year).Int(f.now.month).Int(f.now.day).Int(f.now.day_of_week);
         w.Int(f.now.hour).Int(f.now.minute).Int(f.now.second).Last_int(f.now.hundredths);
         w.End_line();
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         r.Next_line();
         st.stored.year = static_cast<int>(r.Int(0, 9999));
         st.stored.month = static_cast<int>(r.Int(0, 99));
         st.stored.day = static_cast<int>(r.Int(0, 99));
         st.stored.day_of_week = static_cast<int>(r.Int(0, 9));
         st.stored.hour = static_cast<int>(r.Int(0, 99));
         st.stored.minute = static_cast<int>(r.Int(0, 99));
         st.stored.second = static_cast<int>(r.Int(0, 99));
         st.stored.hundredths = static_cast<int>(r.Int(0, 99));
     }},
    {[](Text_writer& w, const Store_source& f) { Write_break_lines(w, f.refs.sim.dbg); },
     [](Text_reader& r, Staged_state& st, const Page_progress&) { Read_break_lines(r, st.dbg); }},
    {[](Text_writer& w, const Store_source& f) { Write_condition_lines(w, f.refs.sim.dbg); },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         Read_condition_lines(r, st.dbg);
     }},
    {// the three memory windows
     [](Text_writer& w, const Store_source& f) {
         for (const Mem_window_layout& window : f.refs.ui.Mem_windows) {
             w.Int(0).Int(window.Mem_space);
             for (std::size_t i = 0; i + 1 < window.Place.size(); ++i) w.Int(window.Place[i]);
             w.Last_int(window.Place.back());
             w.End_line();
         }
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         for (Mem_window_layout& window : st.ui.Mem_windows) {
             r.Next_line();
             r.Int(Int32_min, Int32_max);  // reserved
             Take_mem_space(window, r.Int(Int32_min, Int32_max));
             Read_mem_places(r, window);
         }
     }},
    {[](Text_writer& w, const Store_source& f) { Write_ascii_rsf_lines(w, f.refs.ui); },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         Read_ascii_rsf_lines(r, st.ui);
     }},
    {// the lower 128 bytes of IRAM
     [](Text_writer& w, const Store_source& f) {
         for (std::size_t i = 0; i < 0x80; ++i) w.Int(f.m.Iram[i]);
         w.End_line();
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         r.Next_line();
         for (std::size_t i = 0; i < 0x80; ++i) st.m.Iram[i] = Byte(r);
     }},
    {// the registers and SFRs
     [](Text_writer& w, const Store_source& f) {
         const Machine_state& m = f.m;
         w.Int(m.PC).Int(Psw_value(m)).Int(m.B).Int(m.ACC);
         for (int port = 3; port >= 0; --port) w.Int(m.Port_latch[static_cast<std::size_t>(port)]);
         w.Int(m.SP).Int(Ip_value(m)).Int(Ie_value(m)).Int(Scon_value(m)).Int(Tcon_value(m));
         w.Int(m.Sbuf_out).Int(m.Sbuf_in).Int(Tmod_value(m)).Int(Pcon_value(m));
         w.Int(m.TH0 * 256 + m.TL0).Int(m.TH1 * 256 + m.TL1).Last_int(m.DPTR);
         w.End_line();
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         Machine_state& m = st.m;
         r.Next_line();
         m.PC = Word(r);
         st.psw = Byte(r);
         m.B = Byte(r);
         m.ACC = Byte(r);
         for (int port = 3; port >= 0; --port)
             m.Port_latch[static_cast<std::size_t>(port)] = Byte(r);
         m.SP = Byte(r);
         st.ip = Byte(r);
         st.ie = Byte(r);
         st.scon = Byte(r);
         st.tcon = Byte(r);
         m.Sbuf_out = Byte(r);
         m.Sbuf_in = Byte(r);
         st.tmod = Byte(r);
         st.pcon = Byte(r);
         const std::uint16_t t0 = Word(r);
         const std::uint16_t t1 = Word(r);
         m.DPTR = Word(r);
         m.TH0 = static_cast<std::uint8_t>(t0 >> 8);
         m.TL0 = static_cast<std::uint8_t>(t0);
         m.TH1 = static_cast<std::uint8_t>(t1 >> 8);
         m.TL1 = static_cast<std::uint8_t>(t1);
     }},
    {// cycles, cycle time and crystal
     [](Text_writer& w, const Store_source& f) {
         w.Blank().Text(std::to_string(f.m.ntp)).Blank().Real(f.m.Tcy).Blank().Real(f.m.Fre);
         w.End_line();
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         r.Next_line();
         st.m.ntp = static_cast<std::int32_t>(r.Int(Int32_min, Int32_max));
         r.Real();  // the stored Tcy is only a record
         st.m.Fre = Read_crystal_frequency(r, st.s);
         st.m.Tcy = Cycle_time(st.m.Fre);
     }},
    {[](Text_writer& w, const Store_source& f) { Write_generator_lines(w, f.s); },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         Read_generator_lines(r, st.s, st.m.Tcy);
     }},
    {// the serial generator and the line's busy flags
     [](Text_writer& w, const Store_source& f) {
         Write_serial_generator_flags(w, f.s.Serial_gen);
         w.Flag(f.m.Rx_busy).Flag(f.m.Tx_busy);
         Write_serial_generator_timing(w, f.s.Serial_gen);
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         Read_serial_generator_flags(r, st.s.Serial_gen);
         st.m.Rx_busy = r.Flag();
         st.m.Tx_busy = r.Flag();
         Read_serial_generator_timing(r, st.s.Serial_gen, st.m.Tcy);
     }},
    {// the pick list
     [](Text_writer& w, const Store_source& f) {
         w.Line(std::to_string(f.refs.picks.count) + "  PCK");
         Write_pick_entries(w, f.refs.picks);
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         r.Next_line();
         const long long picks = r.Int(0, Int32_max);
         for (long long i = 0; i < picks && r.ok(); ++i) {
             // Entries beyond the tenth are read and dropped, so the lines stay in step.
             Pick_entry discard;
             Pick_entry& e =
                 i < Pick_capacity ? st.picks.entries[static_cast<std::size_t>(i)] : discard;
             Read_pick_entry(r, e);
         }
         st.picks.count = static_cast<int>(picks < Pick_capacity ? picks : Pick_capacity);
     }},
    {// the file names and the default drive, directory and file
     [](Text_writer& w, const Store_source& f) {
         Write_name_lines(w, f.refs.names, f.refs.ui);
         w.Line(f.refs.names.Default_drive);
         w.Line(f.refs.names.Default_dir);
         w.Line(f.refs.names.Default_file);
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         Read_name_lines(r, st.names, st.ui);
         std::string drive = r.Text_line();
         std::string directory = r.Text_line();
         std::string file = r.Text_line();
         // A file stored where names have drive letters names a directory that
         // is not here; with its drive every later name would fail, Change Dir
         // included, so the defaults of this run stay.
         if (drive.empty()) {
             st.names.Default_drive = std::move(drive);
             st.names.Default_dir = std::move(directory);
             st.names.Default_file = std::move(file);
         }
     }},
    {// watch and fast
     [](Text_writer& w, const Store_source& f) {
         w.Flag(f.s.Watch_flag != 0).Flag(f.s.Fast_flag != 0).End_line();
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         r.Next_line();
         st.s.Watch_flag = r.Flag() ? 1 : 0;
         st.s.Fast_flag = r.Flag() ? 1 : 0;
     }},
    {[](Text_writer& w, const Store_source& f) { w.Flag(f.s.Trace_over != 0).End_line(); },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         r.Next_line();
         st.s.Trace_over = r.Flag() ? 1 : 0;
     }},
    {[](Text_writer& w, const Store_source& f) { w.Last_int(f.s.Run_mode).End_line(); },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         r.Next_line();
         const long long run_mode = r.Int(Int32_min, Int32_max);
         if (run_mode >= 0 && run_mode <= 2) st.s.Run_mode = static_cast<std::uint8_t>(run_mode);
     }},
    {// the interrupt level stack
     [](Text_writer& w, const Store_source& f) {
         const int levels = f.m.Level_top < 2 ? f.m.Level_top : 2;
         w.Last_int(levels).End_line();
         for (int i = 1; i <= levels; ++i) w.Int(f.m.Level_stack[static_cast<std::size_t>(i)]);
         w.End_line();
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         Machine_state& m = st.m;
         r.Next_line();
         const long long levels = r.Int(0, Int32_max);
         r.Next_line();
         for (long long i = 1; i <= levels && r.ok(); ++i) {
             const long long level = r.Int(Int32_min, Int32_max);
             if (i <= 2 && level >= 0 && level <= 2)
                 m.Level_stack[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(level);
         }
         m.Level_top = static_cast<std::uint8_t>(levels < 2 ? levels : 2);
     }},
    {// the nesting record
     [](Text_writer& w, const Store_source& f) {
         const Machine_state& m = f.m;
         const int depth = m.last_nesting < Max_nesting ? m.last_nesting : Max_nesting;
         w.Text(Right(depth, 4)).End_line();
         w.Flag(m.Nesting_valid).End_line();
         for (int i = 1; i <= depth; ++i) {
             const Nesting_entry& e = m.Nesting_table[static_cast<std::size_t>(i)];
             w.Int(e.return_address).Int(e.kind);
         }
         w.End_line();
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         Machine_state& m = st.m;
         r.Next_line();
         const long long depth = r.Int(0, Int32_max);
         r.Next_line();
         m.Nesting_valid = r.Flag();
         r.Next_line();
         for (long long i = 1; i <= depth && r.ok(); ++i) {
             const std::uint16_t address = Word(r);
             const long long kind = r.Int(Int32_min, Int32_max);
             if (i > Max_nesting) continue;
             Nesting_entry& e = m.Nesting_table[static_cast<std::size_t>(i)];
             e.return_address = address;
             if (kind >= 0 && kind <= Source_timer2) e.kind = static_cast<std::uint8_t>(kind);
         }
         m.last_nesting = static_cast<std::uint16_t>(depth < Max_nesting ? depth : Max_nesting);
         // The file keeps no level per entry: the interrupts in the table are the
         // ones on the level stack, in the order they came.
         int next_level = 1;
         for (int i = 1; i <= m.last_nesting; ++i) {
             Nesting_entry& e = m.Nesting_table[static_cast<std::size_t>(i)];
             e.level = 0;
             if (e.kind != Nesting_call && next_level <= m.Level_top)
                 e.level = m.Level_stack[static_cast<std::size_t>(next_level++)];
         }
     }},
    {// the panel of executed instructions
     [](Text_writer& w, const Store_source& f) {
         for (int row = 0; row < Code_list_rows; ++row) {
             std::string text;
             for (std::uint8_t c : f.code_list.chars[static_cast<std::size_t>(row)])
                 text += static_cast<char>(Safe_character(c));
             w.Line(text);
             for (std::uint8_t a : f.code_list.attrs[static_cast<std::size_t>(row)]) w.Int(a);
             w.End_line();
         }
         w.Last_int(f.code_list.line_counter).End_line();
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         for (int row = 0; row < Code_list_rows; ++row) {
             const std::string text = r.Text_line();
             auto& chars = st.code_list.chars[static_cast<std::size_t>(row)];
             chars.fill(' ');
             for (std::size_t i = 0; i < chars.size() && i < text.size(); ++i)
                 chars[i] = static_cast<std::uint8_t>(text[i]);
             r.Next_line();
             for (std::uint8_t& a : st.code_list.attrs[static_cast<std::size_t>(row)]) a = Byte(r);
         }
         r.Next_line();
         st.code_list.line_counter = static_cast<int>(r.Int(6, 14));
     }},
    {[](Text_writer& w, const Store_source& f) { Write_mode_line(w, f.s, f.refs.ui); },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         Read_mode_line(r, st.s, st.ui);
     }},
    {[](Text_writer& w, const Store_source& f) { Write_map_lines(w, f.s); },
     [](Text_reader& r, Staged_state& st, const Page_progress&) { Read_map_lines(r, st.s); }},
    {// CODE, by the map just read
     [](Text_writer& w, const Store_source& f) {
         Write_memory_pages(w, f.m.Code_memory.data(), f.s.Code_map.data(), Code_pages,
                            Code_page_size, Page_space::Code, f.progress);
     },
     [](Text_reader& r, Staged_state& st, const Page_progress& progress) {
         st.m.Code_memory.fill(0);
         Read_memory_pages(r, st.m.Code_memory.data(), st.s.Code_map.data(), Code_pages,
                           Code_page_size, Page_space::Code, progress);
     }},
    {// XDATA
     [](Text_writer& w, const Store_source& f) {
         Write_memory_pages(w, f.m.Xdata_memory.data(), f.s.Xdata_map.data(), Xdata_pages,
                            Xdata_page_size, Page_space::Xdata, f.progress);
     },
     [](Text_reader& r, Staged_state& st, const Page_progress& progress) {
         Read_memory_pages(r, st.m.Xdata_memory.data(), st.s.Xdata_map.data(), Xdata_pages,
                           Xdata_page_size, Page_space::Xdata, progress);
     }},
    {// timer 2
     [](Text_writer& w, const Store_source& f) {
         const Machine_state& m = f.m;
         w.Int(T2con_value(m)).Int(m.RCAP2L).Int(m.RCAP2H).Int(m.TL2).Last_int(m.TH2);
         w.End_line();
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         r.Next_line();
         st.t2con = Byte(r);
         st.m.RCAP2L = Byte(r);
         st.m.RCAP2H = Byte(r);
         st.m.TL2 = Byte(r);
         st.m.TH2 = Byte(r);
     },
     true,
     [](Staged_state& st) { st.m.RCAP2L = st.m.RCAP2H = st.m.TL2 = st.m.TH2 = 0; }},
    {// the upper 128 bytes of IRAM
     [](Text_writer& w, const Store_source& f) {
         for (std::size_t i = 0x80; i < f.m.Iram.size(); ++i) w.Int(f.m.Iram[i]);
         w.End_line();
     },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         r.Next_line();
         for (std::size_t i = 0x80; i < st.m.Iram.size(); ++i) st.m.Iram[i] = Byte(r);
     },
     true,
     [](Staged_state& st) {
         for (std::size_t i = 0x80; i < st.m.Iram.size(); ++i) st.m.Iram[i] = 0;
     }},
    {// the T2 and T2EX generators
     [](Text_writer& w, const Store_source& f) { Write_timer2_generator_lines(w, f.s); },
     [](Text_reader& r, Staged_state& st, const Page_progress&) {
         Read_timer2_generator_lines(r, st.s);
     },
     true, nullptr, true},
};

bool Part_in_file(const State_part& part, const Sim_settings& s) {
    return !part.timer2_only || Has_timer2(s.Processor_mode);
}

void Parse_state(Text_reader& r, Staged_state& st, const Page_progress& progress) {
    for (const State_part& part : State_parts) {
        if (!Part_in_file(part, st.s)) {
            if (part.absent) part.absent(st);
        } else if (!part.may_end_before || r.Content_lines_left() != 0) {
            part.read(r, st, progress);
        }
    }
}

// The stored values take effect in the order the file gives them: the SFRs
// through their write routines after the registers, the ports on the
// emulator board by the mapping in force before the restore.
void Commit(Staged_state& st, Settings_refs& refs) {
    Simulator& sim = refs.sim;
    const std::array<std::uint8_t, 4> old_port_map = sim.s.Port_map;

    sim.m = st.m;
    sim.m.Timer2 = Has_timer2(st.s.Processor_mode);  // before IE and IP take their bit 5
    Set_t2con(sim.m, st.t2con);
    sim.dbg = st.dbg;
    Write_direct(sim, Psw_address, st.psw);
    Write_direct(sim, Ip_address, st.ip);
    Write_direct(sim, Ie_address, st.ie);
    Write_direct(sim, Scon_address, st.scon);
    Write_direct(sim, Tcon_address, st.tcon);
    Write_direct(sim, Tmod_address, st.tmod);
    Write_direct(sim, Pcon_address, st.pcon);
    for (std::size_t port = 0; port < 4; ++port) {
        if (old_port_map[port] == Map_board)
            Write_direct(sim, Port_addresses[port], st.m.Port_latch[port]);
    }
    // What the file gives after the SFR line wins over any side effect of
    // the write routines.
    Set_cycles(sim.m, st.m.ntp);
    sim.m.Fre = st.m.Fre;
    sim.m.Tcy = st.m.Tcy;
    sim.m.Rx_busy = st.m.Rx_busy;
    sim.Rx_from_line = false;  // a frame in the file is one of the queued list
    sim.m.Tx_busy = st.m.Tx_busy;
    sim.m.Level_stack = st.m.Level_stack;
    sim.m.Level_top = st.m.Level_top;
    sim.m.last_nesting = st.m.last_nesting;
    sim.m.Nesting_valid = st.m.Nesting_valid;
    sim.m.Nesting_table = st.m.Nesting_table;
    sim.m.Stack_mark.fill(Stack_plain);  // the file does not say who wrote the stack

    sim.s = st.s;
    refs.names = st.names;
    refs.picks = st.picks;
    refs.ui = st.ui;
    Init_conditions(sim);
}

std::string Hex4(unsigned value) { return Hex_text(value, 4); }

std::string On_off(bool on) { return on ? " ON" : "OFF"; }

void Generator_listing(std::vector<std::string>& out, const Int_generator& g, int number) {
    out.push_back(" EX" + std::to_string(number) + ":  ExeTime  " + On_off(g.Time_on) +
                  "   Period" + Right(g.Period_us, 9) + " usec");
    out.push_back("       Keyboard " + On_off(g.Key_on) + "   \"" + std::to_string(number) + "\"");
    out.push_back("       Address  " + On_off(g.Address_on) + "   PC =    " + Hex4(g.Address));
}

}  // namespace

std::string State_file_content(const Settings_refs& refs, const Code_list_snapshot& code_list,
                               const Date_time& now, const Page_progress& progress) {
    Text_writer w;
    w.Line(Version_line());
    const Store_source from{refs, refs.sim.m, refs.sim.s, code_list, now, progress};
    for (const State_part& part : State_parts)
        if (Part_in_file(part, refs.sim.s)) part.write(w, from);
    return w.Content();
}

File_result Store_state(std::string_view path, Settings_refs refs,
                        const Code_list_snapshot& code_list, const Date_time& now,
                        const Page_progress& progress) {
    File_result result = Replace_file(path, State_file_content(refs, code_list, now, progress));
    if (!result.ok) {
        result.error = "  Store failed: " + result.error + " ";
        return result;
    }
    Add_pick_entry(refs.picks, Pick_store, path);
    return result;
}

Restore_result Restore_state(std::string_view path, Settings_refs refs,
                             const Page_progress& progress) {
    Restore_result result;
    const Read_file_result file = Read_whole_file(path);
    if (!file.ok) {
        result.error = "  Read error: " + file.error + " ";
        return result;
    }
    Text_reader r(file.content);
    r.Next_line();
    if (!r.ok() || r.Rest().substr(0, 80) != Version_line()) {
        result.status = Restore_status::Wrong_version;
        return result;
    }

    auto staged = std::make_unique<Staged_state>(refs);
    Parse_state(r, *staged, progress);
    if (!r.ok()) {
        result.error = "  Restore file error in line " + std::to_string(r.Error_line()) +
                       ", nothing changed ";
        return result;
    }
    Commit(*staged, refs);
    Add_pick_entry(refs.picks, Pick_restore, path);
    result.status = Restore_status::Restored;
    result.listing = Restore_listing(refs, staged->stored);
    result.code_list = staged->code_list;
    return result;
}

std::string Restore_not_found_text(std::string_view full_path) {
    constexpr std::string_view message = "  File not found, press ESC";
    std::string text;
    if (full_path.size() < 39) {
        text += ' ';
        text += full_path;
    }
    text += message;
    return text;
}

std::vector<std::string> Restore_listing(const Settings_refs& refs, const Date_time& stored) {
    const Sim_settings& s = refs.sim.s;
    const Debug_state& dbg = refs.sim.dbg;
    std::vector<std::string> out;

    out.push_back(" Last used at " + Right(stored.hour, 2) + ":" + Right(stored.minute, 2) +
                  " on " + Right(stored.day, 2) + "." + Right(stored.month, 2) + "." +
                  Right(stored.year, 4));
    std::string path = refs.names.Default_drive + refs.names.Default_dir;
    Append_separator(path);
    out.push_back(" Path         " + path);
    out.push_back(std::string(" Procesor mode ") +
                  " " + Processor_name(s.Processor_mode) +
                  (s.Xdata_size == Xdata_kind::Size_256 ? "  XDATA memory: 256 B"
                                                        : "  XDATA memory: 64 kB"));
    out.push_back(" Program Code Memory mapping ");
    for (int r = 0; r < 4; ++r) {
        std::string line = "   page " + Right(16 * r, 2) + ".." + Right(16 * r + 15, 2) + " ";
        for (int page = 16 * r; page < 16 * r + 16; ++page) {
            switch (s.Code_map[static_cast<std::size_t>(page)]) {
                case Map_undefined: line += "un "; break;
                case Map_pc: line += "PR "; break;
                case Map_board: line += "EB "; break;
                default: break;
            }
        }
        out.push_back(line);
    }
    std::string ports = " Port mapping  ";
    static constexpr const char* port_labels[4] = {"und   ", "Keyb  ", "Q51   ", "----  "};
    for (int port = 0; port < 4; ++port) {
        const std::uint8_t map = s.Port_map[static_cast<std::size_t>(port)];
        ports += "  P" + std::to_string(port) + ": " + (map < 4 ? port_labels[map] : "");
    }
    out.push_back(ports);
    out.push_back("");

    auto break_text = [&](int k) {
        const Break_reg& b = dbg.Break_regs[static_cast<std::size_t>(k - 1)];
        return "BR" + std::to_string(k) + "(" + On_off(b.ON) + ")=" + Hex4(b.Address);
    };
    out.push_back(" Break Point " + break_text(1) + "  " + break_text(2) + "  " + break_text(3));
    out.push_back(std::string(13, ' ') + break_text(4) + "  " + break_text(5));
    std::string conditions = " Cond. Point ";
    for (int k = 1; k <= 5; ++k) {
        if (k > 1) conditions += "  ";
        conditions += "CN" + std::to_string(k) + "(" +
                      On_off(dbg.Cond_regs[static_cast<std::size_t>(k - 1)].Cond_ON) + ")";
    }
    out.push_back(conditions);
    out.push_back("");
    Generator_listing(out, s.Int0_generator, 0);
    Generator_listing(out, s.Int1_generator, 1);
    return out;
}

}  // namespace tavro
