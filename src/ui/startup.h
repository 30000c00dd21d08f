// From program start to the first screen, run once before the main loop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

struct Ui;

struct Start_options {
    bool Lcd_option = false;
    bool Nesting_on = true;
    std::uint16_t Lpt_entry = 0x408;
    std::vector<std::string> hex_files;  // plain arguments, loaded after start-up
    std::string record_inputs;           // --record-inputs FILE
};

// The option that writes what came from outside to a file as it comes.
inline constexpr std::string_view Record_inputs_option = "--record-inputs";

// The option that connects the serial line to a new pseudo terminal.
inline constexpr std::string_view Serial_pty_option = "--serial-pty";

// "/LCD", "/NES", "/LPT2" and "/LPT2:" as whole, case-sensitive words; any
// other word beginning with "/" that names no file is ignored; the rest are
// HEX files.
Start_options Parse_start_options(int argc, char** argv);

// Logo, command line, memory building, defaults, default paths, pick list,
// hardware reset and the first screen (without the menu bar).
void Start_up(Ui& ui, const Start_options& options);

// Loads a HEX file as File/Load does once its name is complete: checked
// first, CODE memory windows pointed at the program, the PC shown, a pick
// entry added. A file that cannot be loaded is named in the ERROR window,
// which stays until ESC. Returns true when loaded.
bool Load_hex_and_show(Ui& ui, const std::string& full_path);

// The stage labels at the right of row 24 during start-up.
inline constexpr std::string_view Start_tags[5] = {"start-up", "  mouse ", "  memory",
                                                   "defaults", "hw reset"};

}  // namespace tavro
