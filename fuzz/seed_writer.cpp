// Writes the seed corpora: files as the program's own writers produce them,
// and broken variants of each (truncated, wrong version, a letter where a
// number stands, binary). Run by make_seeds.sh; the output is committed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/simulator.h"
#include "debug/condition.h"
#include "files/intel_hex.h"
#include "files/pick_list.h"
#include "files/state_file.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& dir, const std::string& name, std::string_view content) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string Replace_line(const std::string& content, int line, std::string_view text) {
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) start = content.find("\r\n", start) + 2;
    const std::size_t end = content.find("\r\n", start);
    return content.substr(0, start) + std::string(text) + content.substr(end);
}

std::string First_lines(const std::string& content, int lines) {
    std::size_t end = 0;
    for (int i = 0; i < lines && end != std::string::npos; ++i) {
        end = content.find("\r\n", end);
        if (end != std::string::npos) end += 2;
    }
    return end == std::string::npos ? content : content.substr(0, end);
}

struct Bundle {
    std::unique_ptr<Simulator> sim = Make_simulator();
    File_names names;
    Pick_list picks;
    Ui_settings ui;
    Bundle() {
        Load_defaults(*sim);
        Init_conditions(*sim);
        names.Default_dir = "/home/user/work";
        ui.Listing_file = "/home/user/work/KLEM51.LST";
    }
    Settings_refs Refs() { return {*sim, names, picks, ui}; }
};

// A program at 0000 and a little data: what LOAD would have put there.
void Put_program(Simulator& sim) {
    const std::uint8_t program[] = {0x78, 0x30, 0x7A, 0x0A, 0xE4, 0x2A, 0xF6, 0x08,
                                    0xDA, 0xFB, 0x90, 0x01, 0x00, 0xF0, 0xA3, 0x74,
                                    0x4B, 0xAB, 0xF0, 0x75, 0xF0, 0x03, 0xD3, 0x80, 0xFE};
    for (std::size_t i = 0; i < sizeof program; ++i) sim.m.Code_memory[i] = program[i];
    for (int i = 0; i < 256; ++i) sim.m.Xdata_memory[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    for (int i = 0; i < 128; ++i) sim.m.Iram[i] = static_cast<std::uint8_t>(i * 3);
}

// Settings a user would have changed during a session.
void Change_settings(Bundle& b) {
    Simulator& sim = *b.sim;
    sim.dbg.Break_regs[0] = {true, 0, 0x0016};
    sim.dbg.Break_regs[3] = {false, 3, 0x0030};
    sim.dbg.Cond_regs[1].Cond_ON = true;
    sim.dbg.Cond_regs[1].Cond_txt = "(A + R2) * 2 >= 0FF";
    Init_conditions(sim);
    Update_any_cond_on(sim);
    sim.s.Run_mode = 2;
    sim.s.Trace_over = 1;
    sim.m.Fre = 11.0592L;
    sim.m.Tcy = 12.0L / (sim.m.Fre * 1e6L);
    sim.s.Int0_generator.Time_on = true;
    sim.s.Int0_generator.Period_us = 1500;
    sim.s.T0_generator.On = true;
    sim.s.Serial_in_list.count = 3;
    sim.s.Serial_in_list.ch[1] = 'O';
    sim.s.Serial_in_list.ch[2] = 'K';
    sim.s.Serial_in_list.ch[3] = '\r';
    b.names.Load_name = "/home/user/work/BLINK.HEX";
    b.names.Save_command = "OUT.HEX 100 1FF";
    b.ui.Language = 0;
    b.ui.RSF_reg = 5;
    b.ui.Memory_tools.Fill_space = 'X';
    Add_pick_entry(b.picks, Pick_load, "/home/user/work/BLINK.HEX");
    Add_pick_entry(b.picks, Pick_save, "/home/user/work/OUT.HEX", "100", "1FF");
    Add_pick_entry(b.picks, Pick_store, "/home/user/work/STORE.I51");
}

// Most pages not present keeps a state file small enough to fuzz quickly.
void Small_maps(Simulator& sim) {
    sim.s.Code_map.fill(Map_absent);
    sim.s.Xdata_map.fill(Map_absent);
    sim.s.Code_map[0] = Map_pc;
    sim.s.Code_map[1] = Map_undefined;
    sim.s.Code_map[2] = Map_board;
    sim.s.Xdata_map[0] = Map_pc;
    sim.s.Xdata_map[1] = Map_undefined;
}

constexpr Date_time Now{1996, 5, 17, 5, 12, 30, 45, 67};

void Hex_seeds(const fs::path& dir) {
    auto sim = Make_simulator();
    Put_program(*sim);
    std::ostringstream saved;
    Save_hex_file(saved, *sim, 0x0000, 0x0018);
    const std::string program = saved.str();
    Write(dir, "saved_program.hex", program);
    std::ostringstream one;
    Save_hex_file(one, *sim, 0, 0);
    Write(dir, "saved_one_byte.hex", one.str());
    std::ostringstream top;
    sim->m.PC = 0xFFF8;
    Save_hex_file(top, *sim, 0xFFF8, 0xFFFF);
    Write(dir, "saved_top.hex", top.str());

    Write(dir, "empty.hex", "");
    Write(dir, "only_end.hex", ":00000001FF\r\n");
    Write(dir, "lf_only.hex", ":03000000020030CB\n:00000001FF\n");
    Write(dir, "cr_only.hex", ":03000000020030CB\r:00000001FF\r");
    Write(dir, "ctrl_z_end.hex", ":03000000020030CB\r\n:00000001FF\r\n\x1A garbage");
    Write(dir, "no_end_record.hex", ":03000000020030CB\r\n");
    Write(dir, "type_02_with_data.hex", ":02123402AABB7D\r\n:03000000020030CB\r\n");
    Write(dir, "wraps_at_ffff.hex", ":04FFFE00DEADBEEFC5\r\n:00000001FF\r\n");
    Write(dir, "longest_record.hex", [] {
        std::string line = ":7A000000";
        unsigned sum = 0x7A;
        for (int i = 0; i < 122; ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02X", i);
            line += b;
            sum += static_cast<unsigned>(i);
        }
        char c[3];
        std::snprintf(c, sizeof c, "%02X", (256 - sum % 256) % 256);
        return line + c + "\r\n:00000001FF\r\n";
    }());
    Write(dir, "bad_lower_case.hex", ":03000000020030cb\r\n:00000001FF\r\n");
    Write(dir, "bad_checksum.hex", ":03000000020030CC\r\n:00000001FF\r\n");
    Write(dir, "bad_trailing_blank.hex", ":03000000020030CB \r\n:00000001FF\r\n");
    Write(dir, "bad_empty_line.hex", ":03000000020030CB\r\n\r\n:00000001FF\r\n");
    Write(dir, "bad_after_end.hex", ":00000001FF\r\n:03000000020030CB\r\n");
    Write(dir, "bad_blank_after_end.hex", ":00000001FF\r\n\r\n");
    Write(dir, "bad_count_zero_type_00.hex", ":0000000000\r\n");
    Write(dir, "bad_short_line.hex", ":000000\r\n");
    Write(dir, "bad_no_colon.hex", "03000000020030CB\r\n");
    Write(dir, "bad_count_mismatch.hex", ":04000000020030CB\r\n");
    Write(dir, "bad_overlong.hex", ":" + std::string(300, '0') + "\r\n");
    Write(dir, "bad_binary.hex", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\xFF\xFE\x1B[2J", 16));
    Write(dir, "bad_truncated.hex", program.substr(0, program.size() / 2));
}

void State_seeds(const fs::path& dir) {
    Bundle small;
    Small_maps(*small.sim);
    Put_program(*small.sim);
    Code_list_snapshot code_list;
    const std::string plain = State_file_content(small.Refs(), code_list, Now);
    Write(dir, "stored_small_maps.i51", plain);

    Bundle changed;
    Small_maps(*changed.sim);
    Put_program(*changed.sim);
    Change_settings(changed);
    Machine_state& m = changed.sim->m;
    m.PC = 0x0013;
    m.SP = 0x0B;
    m.Level_top = 1;
    m.Level_stack = {0, 1, 0};
    m.last_nesting = 2;
    m.Nesting_table[1] = {0x0005, Nesting_call, 0};
    m.Nesting_table[2] = {0x0010, Source_timer0, 1};
    m.ntp = 4711;
    Code_list_snapshot listed;
    const std::string text = " 0013  80 FE     SJMP 0013 ";
    for (std::size_t i = 0; i < text.size(); ++i) listed.chars[0][i] = static_cast<std::uint8_t>(text[i]);
    listed.line_counter = 7;
    const std::string inside = State_file_content(changed.Refs(), listed, Now);
    Write(dir, "stored_in_interrupt.i51", inside);

    Bundle no_memory;
    no_memory.sim->s.Code_map.fill(Map_absent);
    no_memory.sim->s.Xdata_map.fill(Map_absent);
    const std::string bare = State_file_content(no_memory.Refs(), code_list, Now);
    Write(dir, "stored_no_memory.i51", bare);

    Write(dir, "bad_empty.i51", "");
    Write(dir, "bad_version.i51", Replace_line(plain, 1, "       TAVRO.EXE,  Version 4.5   1990-1996        05HEX31.01.94 X64/25"));
    Write(dir, "bad_truncated_half.i51", plain.substr(0, plain.size() / 2));
    Write(dir, "bad_truncated_40_lines.i51", First_lines(plain, 40));
    Write(dir, "bad_letter_for_number.i51", Replace_line(plain, 17, "X 0 0 0 0"));
    Write(dir, "bad_pick_count_12.i51", Replace_line(bare, 27, "12  PCK"));
    Write(dir, "bad_binary.i51", std::string("\0\x01\x02\xFF\r\n\x1A", 7));
}

void Pick_seeds(const fs::path& dir) {
    Bundle defaults;
    const std::string plain = Pick_file_content(defaults.Refs());
    Write(dir, "written_defaults.pck", plain);
    Bundle changed;
    Change_settings(changed);
    const std::string used = Pick_file_content(changed.Refs());
    Write(dir, "written_after_use.pck", used);
    Bundle full;
    for (int i = 0; i < 12; ++i)
        Add_pick_entry(full.picks, static_cast<std::uint8_t>(i % 4),
                       "/home/user/work/FILE" + std::to_string(i) + ".HEX", "0", "FF");
    const std::string ten = Pick_file_content(full.Refs());
    Write(dir, "written_ten_entries.pck", ten);
    Write(dir, "twelve_entries.pck", ten + "L\r\n/A.HEX\r\n    \r\n    \r\nS\r\n/B.HEX\r\n0\r\n1\r\n");

    Write(dir, "bad_empty.pck", "");
    Write(dir, "bad_version.pck", Replace_line(plain, 1, "TAVRO.PCK"));
    Write(dir, "bad_truncated_half.pck", plain.substr(0, plain.size() / 2));
    Write(dir, "bad_letter_for_number.pck", Replace_line(used, 10, "Q 0 0 0 0 0 0 0 0 0 0"));
    Write(dir, "bad_frequency.pck", Replace_line(used, 18, " 0.00000000000000E+0000"));
    Write(dir, "bad_binary.pck", std::string("\xEF\xBB\xBF\0\x80\x1A", 6));
}

void Condition_seeds(const fs::path& dir) {
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"default_1", "A + B = 0"},      {"default_2", "R0 > 5"},
        {"default_3", "SP & 07 = 0"},    {"default_4", "RS = 3"},
        {"default_5", "PC = SP"},        {"precedence", "A + B * R1 - (DPTR # 0F0) / 3 <= T0"},
        {"one_bit", "CY + AC = 0"},      {"divide_by_b", "A / B = 0FF"},
        {"all_symbols", "B+A+PSW+P3+P2+P1+P0+PC+SP+DPTR+IP+IE+SCON+TCON+SBUF+TMOD = R0"},
        {"registers", "R1+R2+R3+R4+R5+R6+R7+CY+AC+F0+RS+OV+P+IT0+T0+T1 > 1"},
        {"five_digits", "PC = 0FFFF"},   {"nested", "((((A)))) >= (B & (R7 # 1))"},
        {"bad_unlogical", "CY = 2"},     {"bad_null_left", "A + 0 = B"},
        {"bad_two_relations", "A <> B"}, {"bad_lower_case", "a = 1"},
        {"bad_name", "FF = A"},          {"bad_too_large", "PC = 10000"},
        {"bad_long_name", "ACCUMULATOR = 1"}, {"bad_empty", ""},
        {"bad_twenty_one_items", "A+A+A+A+A+A+A+A+A+A+A = 1"},
        {"bad_over_80", "A = " + std::string(90, '1')},
    };
    for (const auto& [name, text] : texts) Write(dir, name, text);
    std::string with_machine = "R3 * A # SBUF = PSW & IE";
    with_machine += '\0';
    for (int i = 0; i < 180; ++i) with_machine += static_cast<char>(i * 7 + 3);
    Write(dir, "with_machine_state", with_machine);
}

void Script_seeds(const fs::path& dir) {
    Write(dir, "keys.txt", "ESC ENTER SPACE BS TAB F1 F10 UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL\n");
    Write(dir, "alt_keys.txt", "ALT-A alt-x ALT-Z ALT-1 ALT-2 ALT-3\n");
    Write(dir, "load_and_dump.txt",
          "# comment-like words are tokens too\nF10 \"F\" \"L\" \"blink.hex\" ENTER\n"
          "DUMP screen.txt DUMPATTR \"attr file.txt\"\n");
    Write(dir, "clicks.txt", "CLICK 1 1 RCLICK 25 80 CLICK 12 40\n");
    Write(dir, "escapes.txt", "\"say \\\"hi\\\" \\\\ back\"\n");
    Write(dir, "bad_unterminated.txt", "ENTER \"abc\n");
    Write(dir, "bad_click_range.txt", "CLICK 26 1\n");
    Write(dir, "bad_click_missing.txt", "CLICK 3\n");
    Write(dir, "bad_dump_missing.txt", "DUMP\n");
    Write(dir, "bad_unknown.txt", "ENTER F11\n");
    Write(dir, "bad_non_ascii.txt", "\"\xC3\xA9\"\n");
    Write(dir, "bad_binary.txt", std::string("\0\x01\x7F\xFF", 4));
}

void Batch_seeds(const fs::path& dir, const std::string& sum_hex, const std::string& serial_hex,
                 const std::string& report_hex) {
    const auto with_hex = [](std::string args, const std::string& hex) {
        args += '\0';
        return args + hex;
    };
    Write(dir, "dump_stop_at", with_hex("@HEX\n--dump\n--stop-at\n16", sum_hex));
    Write(dir, "all_options", with_hex("@HEX\n--8051\n--xdata-256\n--freq\n11.0592\n--stop-at\n0\n"
                                       "--stop-at\nFFFF\n--max-instructions\n100\n--max-cycles\n"
                                       "500\n--serial-out\n-\n--dump\n--dump-xdata\n0:1F\n"
                                       "--dump-code\n0:FFFF",
                                       sum_hex));
    Write(dir, "serial_out", with_hex("@HEX\n--serial-out\nOUT.TXT\n--max-cycles\n20000", serial_hex));
    Write(dir, "report", with_hex("@HEX\n--dump", report_hex));
    Write(dir, "empty_hex", with_hex("@HEX\n--max-instructions\n10\n--dump", ""));
    Write(dir, "bad_no_file", "--dump\n");
    Write(dir, "bad_two_files", with_hex("@HEX\n@HEX", sum_hex));
    Write(dir, "bad_freq", with_hex("@HEX\n--freq\n41", sum_hex));
    Write(dir, "bad_range", with_hex("@HEX\n--dump-code\n10:F", sum_hex));
    Write(dir, "bad_unknown_option", with_hex("@HEX\n--fast", sum_hex));
    Write(dir, "bad_missing_value", with_hex("@HEX\n--stop-at", sum_hex));
    Write(dir, "bad_not_hex", with_hex("@HEX", "not a hex file"));
    Write(dir, "bad_missing_file", "NOSUCH.HEX\n--dump");
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace
}  // namespace tavro

// fuzz_seed_writer SOURCE_DIR: writes into SOURCE_DIR/fuzz/corpus/<target>/.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer SOURCE_DIR\n");
        return 2;
    }
    const fs::path source = argv[1];
    const fs::path corpus = source / "fuzz" / "corpus";
    const fs::path programs = source / "tests" / "e2e" / "programs";
    tavro::Hex_seeds(corpus / "hex_file");
    tavro::State_seeds(corpus / "state_file");
    tavro::Pick_seeds(corpus / "pick_list");
    tavro::Condition_seeds(corpus / "condition");
    tavro::Script_seeds(corpus / "script");
    tavro::Batch_seeds(corpus / "batch_cli", tavro::Read(programs / "batch_sum.hex"),
                       tavro::Read(programs / "batch_serial.hex"),
                       tavro::Read(programs / "batch_report.hex"));
    return 0;
}
