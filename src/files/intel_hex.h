// Intel HEX files for CODE memory: check, load, save, and the SAVE command.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/simulator.h"

namespace tavro {

// One address parameter as typed: the digits as typed in text.
struct Hex_param {
    std::uint16_t value = 0;
    bool valid = false;
    std::string text = "0000";
};

enum class Hex_status : std::uint8_t {
    Loaded,
    Not_found,  // cannot be opened or read
    Not_hex,
};

struct Hex_load_result {
    Hex_status status = Hex_status::Not_found;
    std::string error;  // the Error_box text for the path given; empty when loaded

    bool has_end_record = false;
    std::uint16_t end_address = 0;  // the PC the file sets (valid with has_end_record)
    bool has_records = false;       // false for an empty file
    std::uint16_t start_address = 0;  // where CODE memory windows begin

    bool ok() const { return status == Hex_status::Loaded; }
};

// Opens and checks the whole file; executable names are refused unopened.
bool Check_hex_file(const std::string& path);

// Reads and checks the whole file, then stores its data records into
// Code_memory and sets PC from the end record. Nothing changes when the file
// cannot be read or is not HEX. The file is read a line at a time, so any
// size takes little memory; pipes are read as Input_file reads them.
Hex_load_result Load_hex_file(Simulator& sim, const std::string& path);

// The Error_box text of a failed load: the path is named when it is short.
std::string Hex_error_text(Hex_status status, const std::string& full_path);

// Data records for CODE[from..to] (16 bytes each, the last one shorter) and an
// end record with the current PC, CR LF line ends. False on a write error.
bool Save_hex_file(std::ostream& out, Simulator& sim, std::uint16_t from, std::uint16_t to);

enum class Save_mode : std::uint8_t { Overwrite, Append };

struct Hex_save_result {
    bool ok = false;
    std::string error;  // the Error_box text when not ok
};

// Writes the file at path: Overwrite replaces it (or creates it), Append keeps
// the old file's data records and adds the new ones and one end record. The
// content goes to a temporary file of its own beside the target and replaces
// the target only when it was written completely; on an error, or when the
// user may not write the target, the old file stays.
Hex_save_result Save_hex_to_path(Simulator& sim, const std::string& path, std::uint16_t from,
                                 std::uint16_t to, Save_mode mode);

// Splits "NAME from to" (blanks and commas separate). True when nothing
// follows the second address; to is valid only when it is at least from.
bool Parse_save_command(std::string_view text, std::string& name, Hex_param& from, Hex_param& to);

}  // namespace tavro
