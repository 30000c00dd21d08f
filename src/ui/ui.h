// The user interface object: the screen model, the window stack, the message
// stack and the key queue, over one terminal and one simulator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "files/file_names.h"
#include "files/pick_list.h"
#include "files/recording.h"
#include "files/saved_settings.h"
#include "debug/c_model.h"
#include "files/symbols.h"
#include "files/trace_listing.h"
#include "platform/terminal.h"
#include "platform/text_screen.h"
#include "ui/file_ui_state.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/screen_layout.h"
#include "ui/serial_view.h"
#include "ui/tool_state.h"
#include "ui/windows.h"

namespace tavro {

struct Ui {
    Simulator& sim;
    Terminal& terminal;
    Text_screen screen;

    Key_state keys;
    Message_state messages;
    Window_state windows;
    Layout_state layout;
    File_ui_state files;
    Tool_state tools;  // edit copies of the option and serial dialogs
    Serial_view_state serial_view;

    std::uint8_t Language = 1;  // 1 English, 0 Czech
    bool Lcd_option = false;
    std::string Message_text;   // text of the next input window; typed text on accept
    std::string Full_path;
    // The fields an open IE/IP/TCON/TMOD/PCON/SCON editor works on.
    std::array<std::uint8_t, 8> Sfr_edit_copy{};

    // Files of the start directory and what the pick list carries.
    File_names names;
    Pick_list picks;
    std::string Listing_file;  // the trace listing file's path
    std::string Pick_file;     // TAVRO.PCK in the start directory
    Listing_output Listing;    // the trace listing while it is open
    Memory_tool_texts Memory_tools;
    Symbol_table symbols;  // of the loaded program, read beside its HEX
    C_model c_model;       // its C level, from the .cdb beside it (Loaded() false without)
    // --symbols FILE names the symbols of the programs named on the command
    // line (absolute paths); --no-symbols reads none for any program.
    struct {
        bool none = false;
        std::string file;
        std::vector<std::string> programs;
    } Symbols_choice;
    std::uint16_t Lpt_entry = 0x408;  // BIOS word of the emulator board's printer port
    bool Quit_flag = false;

    std::string Loaded_hex;         // the HEX file loaded last, whose .cdb and symbols a recording reads
    Recording_session Recording;    // Break / Record
    std::string Record_command;     // the names typed last
    bool Show_counts = false;       // Break / Exec counts: counts in the code list
    // Options / Real time (--realtime): Go keeps to the wall clock. A setting
    // of the session only: no file keeps it.
    bool Real_time = false;

    Ui(Simulator& simulator, Terminal& term) : sim(simulator), terminal(term) {}
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;
};

}  // namespace tavro
