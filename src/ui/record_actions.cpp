#include "ui/record_actions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "files/recording.h"
#include "files/trace_listing.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

constexpr int Half_second = 5;  // tenths

std::string Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

std::string Directory_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

void Brief_message(Ui& ui, std::string_view text) {
    Show_message(ui, text);
    Delay(ui, Half_second);
    Restore_message(ui);
}

}  // namespace

void Record_start_or_stop(Ui& ui) {
    // The Break menu stays open, as after its other switches.
    if (ui.Recording.Active()) {
        Show_message(ui, "  Write recording ...");
        const File_result written = ui.Recording.Stop(ui.sim);
        Restore_message(ui);
        if (!written.ok) {
            Error_box(ui, "  " + written.error + " ");
            return;
        }
        Brief_message(ui, "  Recording written  ...");
        return;
    }
    Open_window(ui, Window_id::Record_names, ui.Record_command);
}

void Record_names_accepted(Ui& ui) {
    ui.Record_command = ui.Message_text;
    std::vector<std::string> names;
    std::string_view rest = ui.Message_text;
    for (;;) {
        const std::size_t comma = rest.find(',');
        names.push_back(Trimmed(rest.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (names.size() > 3) {
        Error_box(ui, "  Three names at most: coverage, profile, VCD ");
        return;
    }
    names.resize(3);
    Recording_request request;
    std::string* targets[3] = {&request.coverage, &request.profile, &request.vcd};
    for (int i = 0; i < 3; ++i) {
        if (names[i].empty()) continue;
        // Completed as the trace listing's name is: the default drive and directory.
        *targets[i] = Complete_listing_name(ui.names, names[i]);
        if (!Directory_exists(Directory_part(*targets[i]))) {
            Error_box(ui, std::string(No_such_directory_text));
            return;
        }
    }
    if (!request.Any()) {
        Error_box(ui, "  No file named ");
        return;
    }
    // Two names of one file would leave only the last one written, and one
    // on the program or its symbols would destroy them.
    std::vector<Named_file> files;
    if (!ui.Loaded_hex.empty()) {
        files.push_back({"HEX file", ui.Loaded_hex, File_use::Read});
        for (const std::string& path : Files_beside_program(ui.Loaded_hex))
            files.push_back({"program's symbols", path, File_use::Read});
    }
    const char* kinds[3] = {"coverage", "profile", "VCD"};
    const char* heads[3] = {"Coverage", "Profile", "VCD"};
    for (int i = 0; i < 3; ++i) {
        if (!targets[i]->empty()) files.push_back({kinds[i], *targets[i], File_use::Written});
    }
    if (const std::optional<File_clash> clash = Find_clash(files)) {
        Error_box(ui, "  The " + files[clash->first].label + " and the " + files[clash->second].label +
                          " name the same file ");
        return;
    }
    // Known now, not when the recording is written; the box has no room
    // for a whole path.
    for (int i = 0; i < 3; ++i) {
        if (targets[i]->empty()) continue;
        if (const File_result place = Check_output_place(*targets[i]); !place.ok) {
            Error_box(ui, "  " + std::string(heads[i]) + ": " + place.error + " ");
            return;
        }
    }
    const File_result started = ui.Recording.Start(ui.sim, request, ui.Loaded_hex, &ui.symbols);
    if (!started.ok) {
        Error_box(ui, "  " + started.error + " ");
        return;
    }
    Brief_message(ui, "  Recording during Go and Step  ...");
}

void Toggle_code_counts(Ui& ui) {
    ui.Show_counts = !ui.Show_counts;
    Brief_message(ui, ui.Show_counts ? "  Code list with counts  ..." : "  Code list without counts  ...");
}

void Stop_recording_at_quit(Ui& ui) {
    if (!ui.Recording.Active()) return;
    const File_result written = ui.Recording.Stop(ui.sim);
    if (!written.ok) Error_box(ui, "  " + written.error + " ");
}

}  // namespace tavro
