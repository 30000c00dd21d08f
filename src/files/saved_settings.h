// What the state file and the pick list file carry besides the simulator:
// values owned by the user interface, passed in and out as plain numbers and
// texts so that files/ needs no UI header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/simulator.h"
#include "files/file_names.h"
#include "files/pick_list.h"

namespace tavro {

// The first line of both files: Version_text, the file version as two hex
// digits, Build_tag; 70 characters.
constexpr std::string_view Version_text = "       TAVRO.EXE,  Version 4.6   1990-1996        ";
constexpr std::string_view Version_number = "05";
constexpr std::string_view Build_tag = "HEX31.01.94 X64/25";

inline std::string Version_line() {
    std::string line(Version_text);
    line += Version_number;
    line += Build_tag;
    return line;
}

// One memory window (Mem1..Mem3). Place holds the screen places in this
// order: name row, column; position row, column; address row, column; first
// data row, column; last data row, column.
struct Mem_window_layout {
    std::uint16_t Current = 0;
    std::array<std::uint16_t, 3> Start{};  // IDATA, XDATA, CODE
    std::uint8_t Mem_space = 0;  // 0 IDATA, 1 XDATA, 2 CODE
    std::array<std::uint8_t, 10> Place{};
};

inline std::array<Mem_window_layout, 3> Initial_saved_mem_windows() {
    return {{
        {0, {0, 48, 96}, 0, {12, 35, 12, 45, 12, 59, 13, 31, 15, 62}},
        {0, {96, 0, 48}, 1, {16, 35, 16, 45, 16, 59, 17, 31, 19, 62}},
        {0, {48, 96, 0}, 2, {20, 35, 20, 45, 20, 59, 21, 31, 23, 62}},
    }};
}

// The remembered texts of the memory tools; the space letters are single
// characters, a blank when none was typed.
struct Memory_tool_texts {
    std::string Fill_from = "0";
    std::string Fill_to = "3FF";
    std::string Fill_value = "0";
    char Fill_space = ' ';
    std::string Get_from = "0";
    std::string Get_to = "3FF";
    char Get_space = ' ';
    std::string Verify_from = "0";
    std::string Verify_to = "3FF";
    char Verify_space = ' ';
    std::string Put_from = "0";
    std::string Put_to = "3FF";
};

struct Ui_settings {
    std::uint8_t Language = 1;       // 1 English, 0 Czech
    std::uint8_t Display_style = 0;  // 0 or 1
    std::array<Mem_window_layout, 3> Mem_windows = Initial_saved_mem_windows();
    bool Mem_ascii_print = true;
    std::uint8_t RSF_reg = 0;        // 0..13
    std::string Listing_file;        // path of the trace listing file
    Memory_tool_texts Memory_tools;
};

// Everything one of the two files reads or writes.
struct Settings_refs {
    Simulator& sim;
    File_names& names;
    Pick_list& picks;
    Ui_settings& ui;
};

}  // namespace tavro
