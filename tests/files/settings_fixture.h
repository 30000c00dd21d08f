// A simulator with its file-carried settings, and a state where every value
// differs from its default, for round trips through the files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/simulator.h"
#include "files/saved_settings.h"
#include "files/temp_dir.h"
#include "files/text_format.h"

namespace tavro::testing {

struct Settings_bundle {
    std::unique_ptr<Simulator> sim = Make_simulator();
    File_names names;
    Pick_list picks;
    Ui_settings ui;

    Settings_bundle() {
        Load_defaults(*sim);
        names.Default_dir = "/work";
        names.Default_file = "/*.* ";
        ui.Listing_file = "/work/KLEM51.LST";
    }
    Settings_refs Refs() { return {*sim, names, picks, ui}; }
};

// Non-default values in every field both files carry.
inline void Fill_settings(Settings_bundle& b) {
    Simulator& sim = *b.sim;
    Sim_settings& s = sim.s;
    Debug_state& d = sim.dbg;
    for (int k = 0; k < 5; ++k) {
        d.Break_regs[k] = {k % 2 == 0, static_cast<std::uint8_t>(k + 1),
                           static_cast<std::uint16_t>(0x1000 * k + 0x23)};
        d.Cond_regs[k].Cond_ON = k % 2 == 1;
    }
    d.Cond_regs[0].Cond_txt = "A = 12";
    d.Cond_regs[4].Cond_txt = "R7 < 3";
    d.Any_cond_on = true;

    s.Processor_mode = Processor_kind::I8051;
    s.Xdata_size = Xdata_kind::Size_256;
    s.Port_map = {1, 0, 3, 1};
    s.Saved_port_map = {3, 1, 0, 1};
    s.Code_map.fill(Map_pc);
    s.Code_map[5] = Map_undefined;
    s.Code_map[6] = Map_board;
    s.Code_map[7] = Map_absent;
    for (int p = 0; p < 256; ++p) s.Xdata_map[p] = static_cast<std::uint8_t>(p % 4);
    s.Saved_code_map.fill(Map_absent);
    s.Saved_code_map[1] = Map_pc;
    s.Saved_xdata_map.fill(Map_board);
    s.Run_mode = 2;
    s.Watch_flag = 1;
    s.Fast_flag = 0;
    s.Trace_over = 1;

    sim.m.Fre = 11.0592L;
    sim.m.Tcy = 12.0L / (sim.m.Fre * 1e6L);
    s.Int0_generator = {true, 1500, 0, false, 0x0123, false};
    s.Int1_generator = {false, 77, 0, true, 0xFFFF, true};
    s.Int0_generator.Next_time = Period_cycles(1500, sim.m.Tcy);
    s.Int1_generator.Next_time = Period_cycles(77, sim.m.Tcy);
    s.T0_generator = {true, 2500.0L, 1.0L / 2500.0L, 0.25L};
    s.T1_generator = {false, 125.5L, 1.0L / 125.5L, 0.75L};
    s.Serial_gen = {true, 9999, 0, false, true, 0x4321};
    s.Serial_gen.Start_time = Period_cycles(9999, sim.m.Tcy);
    for (int i = 1; i <= Serial_list_size; ++i) {
        s.Serial_out_list.ch[i] = static_cast<std::uint8_t>(0x40 + i);
        s.Serial_out_list.ninth[i] = static_cast<std::uint8_t>(i % 2);
        s.Serial_in_list.ch[i] = static_cast<std::uint8_t>(0x60 + i);
        s.Serial_in_list.ninth[i] = static_cast<std::uint8_t>((i + 1) % 2);
    }
    s.Serial_out_list.count = 7;
    s.Serial_in_list.count = 12;
    s.Serial_in_list.index = 4;

    b.names.Load_name = "/work/PROG.HEX";
    b.names.Save_command = "OUT.HEX 100 1FF";
    b.names.Store_name = "/work/SAVED.I51";
    b.names.Dir_mask = "*.IHX";
    b.names.Disasm_command = "LIST.INF 0 FF";

    Ui_settings& ui = b.ui;
    ui.Language = 0;
    ui.Display_style = 1;
    ui.Mem_windows[0] = {0x20, {0x10, 0x200, 0x300}, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    ui.Mem_windows[1] = {0x40, {0x11, 0x210, 0x310}, 2, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}};
    ui.Mem_windows[2] = {0x60, {0x12, 0x220, 0x320}, 0, {21, 22, 23, 24, 25, 26, 19, 28, 23, 80}};
    ui.Mem_ascii_print = false;
    ui.RSF_reg = 9;
    ui.Listing_file = "/work/a/listing/path/of/exactly/39X.LST";  // 39 characters
    ui.Memory_tools = {"10", "20", "55", 'X', "1", "2", 'C', "3", "4", 'I', "5", "6"};

    Add_pick_entry(b.picks, Pick_load, "/work/A.HEX");
    Add_pick_entry(b.picks, Pick_save, "/work/B.HEX", "100", "1FF");
    Add_pick_entry(b.picks, Pick_store, "/work/C.I51");
}

// The machine values only the state file carries.
inline void Fill_machine(Settings_bundle& b) {
    Machine_state& m = b.sim->m;
    for (int i = 0; i < 128; ++i) m.Iram[i] = static_cast<std::uint8_t>(i * 3 + 1);
    for (int i = 0; i < 65536; ++i) {
        m.Code_memory[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
        m.Xdata_memory[i] = static_cast<std::uint8_t>(i * 5 + 3);
    }
    m.PC = 0x1234;
    m.ACC = 0x37;  // five bits: odd parity
    m.P = 1;
    m.CY = 1;
    m.F0 = 1;
    m.Bank_base = 16;
    m.B = 0x42;
    m.SP = 0x5F;
    m.DPTR = 0xBEEF;
    m.Port_latch = {0x11, 0x22, 0x33, 0x44};
    m.EA = 1;
    m.ES = 1;
    m.ET0 = 1;
    m.PS = 1;
    m.PX0 = 1;
    m.TR0 = 1;
    m.IT1 = 1;
    m.T0_mode = 1;
    m.T1_mode = 2;
    m.GATE1 = 1;
    m.Serial_mode = 1;
    m.REN = 1;
    m.TB8 = 1;
    m.SMOD = 1;
    m.GF0 = 1;
    m.TH0 = 0xAB;
    m.TL0 = 0xCD;
    m.TH1 = 0x12;
    m.TL1 = 0x34;
    m.Sbuf_out = 0x5A;
    m.Sbuf_in = 0xA5;
    m.ntp = 123456789;
    m.Rx_busy = true;
    m.Tx_busy = false;
    m.Level_top = 2;
    m.Level_stack = {0, 1, 2};
    m.last_nesting = 3;
    m.Nesting_valid = false;
    m.Nesting_table[1] = {0x0100, 5, 0};
    m.Nesting_table[2] = {0x0200, 0, 1};
    m.Nesting_table[3] = {0x0300, 4, 2};
}

// Lines without their ends, for comparing and editing files.
inline std::vector<std::string> Lines_of(const std::string& content) {
    return Split_text_lines(content);
}

inline std::string Join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace tavro::testing
