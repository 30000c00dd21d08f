// The main screen: frames, panels, code list, status rows, report field.
#pragma once

#include <array>
#include <cstdint>

namespace tavro {

struct Ui;

// Fixed places of the main screen; other modules (field dialogs, click
// mapping, editors) refer to the same cells.
struct Screen_layout {
    static constexpr int Registers_row = 6, Registers_column = 31, Registers_width = 32;
    static constexpr int Time_row = 3, Time_column = 46, Time_width = 17;
    static constexpr int Time_value_column = 48;
    static constexpr int Psw_row = 9, Psw_column = 31, Psw_width = 32;
    // In the PSW row, fields left of this column are bits (0/1 only), right of it hex.
    static constexpr int Psw_hex_boundary = 50;
    static constexpr int Sfr_box_left = 63, Sfr_box_top = 2, Sfr_box_right = 80, Sfr_box_bottom = 10;
    static constexpr int Sfr_label_column_1 = 64, Sfr_label_column_2 = 72;
    static constexpr int Sfr_value_column_1 = 69, Sfr_value_column_2 = 77;
    static constexpr int Sfr_first_row = 3;
    static constexpr int Level_row = 3, Level1_column = 19, Level2_column = 24, Level_width = 8;
    static constexpr int Nesting_row = 16, Nesting_column = 11, Nesting_width = 19;
    static constexpr int Code_first_row = 7, Code_left_column = 2, Code_last_row = 14;
    static constexpr int Code_right_column = 29, Code_width = 28;
    static constexpr int Go_mode_row = 18, Trace_row = 19, Break_row = 20, Nesting_count_row = 21;
    static constexpr int Report_first_row = 22, Report_last_row = 23;
    static constexpr int Status_first_column = 3, Status_last_column = 29;
    static constexpr int Detail_first_row = 11, Detail_last_row = 23, Detail_column = 64;
    static constexpr int Ascii_column = 64;
    static constexpr int Message_row = 25;
};

// The 14 registers of the SFR panel in panel order (left column, then right).
enum Rsf_register : std::uint8_t {
    Rsf_p0, Rsf_p1, Rsf_p2, Rsf_p3, Rsf_ip, Rsf_ie, Rsf_pcon,
    Rsf_th0, Rsf_tl0, Rsf_th1, Rsf_tl1, Rsf_tmod, Rsf_tcon, Rsf_scon,
    Rsf_count
};

enum Mem_space : std::uint8_t { Space_idata = 0, Space_xdata = 1, Space_code = 2 };

// One of the three memory windows below the registers.
struct Mem_window {
    std::uint16_t Current_address = 0;
    std::array<std::uint16_t, 3> Start_address{};  // by Mem_space
    std::uint8_t Space = Space_idata;
    std::uint8_t Name_row = 0, Name_column = 0;
    std::uint8_t Position_row = 0, Position_column = 0;
    std::uint8_t Address_row = 0, Address_column = 0;
    std::uint8_t First_data_row = 0, First_data_column = 0;
    std::uint8_t Last_data_row = 0, Last_data_column = 0;
    bool operator==(const Mem_window&) const = default;
};

// Mem1..Mem3 as the program starts (index 0..2): each shows another space,
// and each space starts at another of 0, 48 and 96 in the three windows.
constexpr Mem_window Initial_mem_window(int index) {
    constexpr std::uint16_t starts[3][3] = {{0, 48, 96}, {96, 0, 48}, {48, 96, 0}};
    const auto header = static_cast<std::uint8_t>(12 + 4 * index);
    Mem_window w;
    w.Start_address = {starts[index][0], starts[index][1], starts[index][2]};
    w.Space = static_cast<std::uint8_t>(index);
    w.Name_row = header, w.Name_column = 35;
    w.Position_row = header, w.Position_column = 45;
    w.Address_row = header, w.Address_column = 59;
    w.First_data_row = static_cast<std::uint8_t>(header + 1), w.First_data_column = 31;
    w.Last_data_row = static_cast<std::uint8_t>(header + 3), w.Last_data_column = 62;
    return w;
}

// The characters, attributes, cursor and colour of the whole screen.
struct Screen_snapshot {
    std::array<std::uint8_t, 2000> Characters{};
    std::array<std::uint8_t, 2000> Attributes{};
    int Cursor_column = 1, Cursor_row = 1;
    std::uint8_t Colour = 0x07;
};

struct Layout_state {
    std::array<Mem_window, 3> Mem_windows{Initial_mem_window(0), Initial_mem_window(1),
                                          Initial_mem_window(2)};
    // 1: wide memory windows with the character column; 0: narrow, with the
    // bit view of RSF_reg beside them.
    std::uint8_t Mem_ascii_print = 1;
    std::uint8_t RSF_reg = Rsf_p0;
    // 1 (only from a restored state file): refreshes leave the memory
    // windows, the GO-mode row and the SFR detail alone.
    std::uint8_t Display_style = 0;
    // Row of the last code-list line written; 6 is the row above the list.
    int Code_line = 6;
    // The label line last written into the code list (its row follows
    // scrolling), so that a preview and its executed line share one.
    int Code_label_row = 0;
    std::uint16_t Code_label_address = 0;
    // Row 25 at rest in 78 instead of 7F (a terminal without colours).
    bool Monochrome = false;
    // A: the program's screen while a shell runs; B: the screen found at start.
    Screen_snapshot Snapshot_a;
    Screen_snapshot Snapshot_b;
};

}  // namespace tavro
