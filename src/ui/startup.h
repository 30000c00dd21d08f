// From program start to the first screen, run once before the main loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine_state.h"
#include "core/serial_wire.h"

namespace tavro {

struct Ui;

struct Start_options {
    bool Lcd_option = false;
    bool Nesting_on = true;
    std::uint16_t Lpt_entry = 0x408;
    std::vector<std::string> hex_files;  // plain arguments, loaded after start-up
    // The chip and its surroundings, as batch mode takes them; unset keeps
    // what TAVRO.PCK restored.
    std::optional<Processor_kind> processor;
    bool xdata_256 = false;
    std::optional<long double> freq;  // MHz
    std::optional<std::string> symbols_file;
    bool no_symbols = false;
    bool realtime = false;  // Go keeps to the wall clock
    // The serial line as a wire at this bit rate, in this format.
    std::optional<long> serial_baud;
    std::optional<Wire_format> serial_format;
    std::string record_inputs;  // --record-inputs FILE
};

// The option that connects the serial line to a new pseudo terminal.
inline constexpr std::string_view Serial_pty_option = "--serial-pty";

// Whether a "--" word is an option of the interactive program, and whether
// it takes the next word as its value.
enum class Start_option_kind { Unknown, Flag, With_value };
Start_option_kind Start_option(std::string_view word);

// "/LCD", "/NES", "/LPT2" and "/LPT2:" as whole, case-sensitive words; any
// other word beginning with "/" that names no file is ignored; the "--"
// options above with their values; the rest are HEX files. False with a
// one-line *error for a value out of range, a missing value or options that
// exclude each other.
bool Parse_start_options(int argc, char** argv, Start_options& options, std::string* error);
// The same for a command line already checked.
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
