// STORE and RESTORE: the whole simulation in one line-oriented text file.
// Every value is known only by its line and place, so writer and reader
// follow one order: one list of the file's parts, each with its writer
// and its reader.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "files/saved_settings.h"

namespace tavro {

constexpr std::string_view Default_store_name = "STORE.I51";

// Texts the STORE and RESTORE handlers show.
constexpr std::string_view Store_message_text = "  Store all information of Simulation ...";
constexpr std::string_view Restore_message_text = "  Restore all Information of Simulation ...";
constexpr std::string_view Store_overwrite_text = " File exists, overwrite ($Y/$N) ? ";
constexpr std::string_view Wrong_restore_version_text =
    " Wrong version of Restore file, file ignored. Press any Key ...";

// "  File not found, press ESC", with the path in front when it is short.
std::string Restore_not_found_text(std::string_view full_path);

constexpr int Code_list_rows = 8;
constexpr int Code_list_width = 28;

// The panel of executed instructions as it stands on the screen (rows 7 to
// 14, columns 2 to 29), with the panel's line counter.
struct Code_list_snapshot {
    std::array<std::array<std::uint8_t, Code_list_width>, Code_list_rows> chars{};
    std::array<std::array<std::uint8_t, Code_list_width>, Code_list_rows> attrs{};
    int line_counter = 6;

    Code_list_snapshot() {
        for (auto& row : chars) row.fill(' ');
        for (auto& row : attrs) row.fill(0x07);
    }
};

// Told of every memory page as its turn comes in the file, CODE 0..63 then
// XDATA 0..255, whatever the page's map, so the screen can count along.
enum class Page_space : std::uint8_t { Code, Xdata };
using Page_progress = std::function<void(Page_space, int page)>;

// The file content; the date line takes now.
std::string State_file_content(const Settings_refs& refs, const Code_list_snapshot& code_list,
                               const Date_time& now, const Page_progress& progress = {});

// Writes the file atomically. On success a STORE pick entry is added; on
// failure the old file is untouched, the error is returned and no entry added.
File_result Store_state(std::string_view path, Settings_refs refs,
                        const Code_list_snapshot& code_list, const Date_time& now,
                        const Page_progress& progress = {});

enum class Restore_status : std::uint8_t {
    Restored,
    Wrong_version,  // the caller prompts " Wrong version of Restore file, ..."
    Bad_file,       // unreadable or malformed: error holds the text
};

struct Restore_result {
    Restore_status status = Restore_status::Bad_file;
    std::string error;
    std::vector<std::string> listing;  // the informational listing, one text per line
    Code_list_snapshot code_list;      // to be put back on the screen
};

// Reads and checks the whole file first; only a good file changes anything.
// Then the SFRs go through their write routines, the conditions are
// compiled, and a RESTORE pick entry is added. The screen work (listing
// window, redraw, code list, interrupt level marks) is the caller's.
// progress hears of the pages as they are read, before anything is changed.
Restore_result Restore_state(std::string_view path, Settings_refs refs,
                             const Page_progress& progress = {});

// The informational listing from the restored values and the file's date.
std::vector<std::string> Restore_listing(const Settings_refs& refs, const Date_time& stored);

}  // namespace tavro
