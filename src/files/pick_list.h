// The recent file operations and the pick list file "TAVRO.PCK", which
// carries them with the user's settings from one run to the next.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_system.h"

namespace tavro {

enum Pick_kind : std::uint8_t { Pick_load = 0, Pick_save = 1, Pick_store = 2, Pick_restore = 3 };

constexpr int Pick_capacity = 10;
constexpr std::string_view Pick_file_name = "TAVRO.PCK";
constexpr std::string_view Wrong_pick_version_text =
    " Wrong version of PCK file, file ignored. Press any Key ...";
constexpr std::string_view Pick_reading_text = "  PCK file reading  ...";

struct Pick_entry {
    std::uint8_t kind = Pick_load;
    std::string name;  // full path of the file
    std::string from;  // address texts as typed (SAVE); four blanks otherwise
    std::string to;
};

// entries[0] is the oldest, entries[count - 1] the newest.
struct Pick_list {
    int count = 0;
    std::array<Pick_entry, Pick_capacity> entries{};
};

// Called after a successful operation only. The eleventh entry pushes out
// the oldest.
void Add_pick_entry(Pick_list& list, std::uint8_t kind, std::string_view name,
                    std::string_view from = {}, std::string_view to = {});

// The kind letters of both files: L, S, T, R.
char Pick_letter(std::uint8_t kind);
bool Pick_kind_of(char letter, std::uint8_t& kind);

struct Settings_refs;

enum class Pick_read_status : std::uint8_t {
    Read,           // settings taken from the file
    Not_found,      // no file: the defaults stay, nothing is shown
    Wrong_version,  // the caller prompts " Wrong version of PCK file, ..."
    Bad_file,       // unreadable or malformed: error holds the text; nothing changed
};

struct Pick_read_result {
    Pick_read_status status = Pick_read_status::Not_found;
    std::string error;
};

// The whole file is read and checked before any setting changes. After a
// successful read the caller finishes start-up as usual (break addresses of
// direct kinds cut to a byte, conditions compiled).
Pick_read_result Read_pick_file(std::string_view path, Settings_refs refs);

// The file content as written at quit.
std::string Pick_file_content(const Settings_refs& refs);

// Writes the file atomically; a failure leaves the old file and is returned.
File_result Write_pick_file(std::string_view path, const Settings_refs& refs);

}  // namespace tavro
