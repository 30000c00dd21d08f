// The few POSIX services the files subsystem needs. They live here rather
// than in platform/ because the files library must not link the platform one.
//
// Typed names arrive upper-cased, so every path is resolved the way DOS saw
// the disk: a component that does not exist exactly is looked up without
// regard to case; a name that matches nothing stays as typed.
#pragma once

#include <signal.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

constexpr char Path_separator = '/';

// Outcome of a write or a directory operation. error is the text for the
// Error_box when ok is false.
struct File_result {
    bool ok = true;
    std::string error;
};

struct Read_file_result {
    bool ok = false;
    bool not_found = false;  // the file does not exist (as opposed to unreadable)
    std::string content;
    std::string error;
};

struct Dir_entry {
    std::string name;
    bool is_directory = false;
};

// Local clock with hundredths; day_of_week 0 = Sunday.
struct Date_time {
    int year = 1990, month = 1, day = 1, day_of_week = 1;
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

std::string Resolve_path(std::string_view path);

bool File_exists(std::string_view path);       // a file that is not a directory
bool Directory_exists(std::string_view path);

Read_file_result Read_whole_file(std::string_view path);

// Holds SIGINT, SIGTERM, SIGHUP and SIGQUIT back while a file is being
// replaced: one that comes meanwhile ends the program only after the rename,
// so the target is the old file or the whole new one and no work file stays.
class Termination_held {
public:
    Termination_held();
    ~Termination_held();
    Termination_held(const Termination_held&) = delete;
    Termination_held& operator=(const Termination_held&) = delete;

private:
    sigset_t previous_;
};

// Writes content into a temporary file beside path and renames it over
// path, so a failure or a signal at any point leaves the old file as it was.
File_result Replace_file(std::string_view path, std::string_view content);

File_result Remove_file(std::string_view path);

// True when the last component holds "*" or "?": a mask, never a file to
// write (DOS refused such names; here they would make files that every mask
// of the directory matches).
bool Is_mask_name(std::string_view path);

// Creates an empty temporary file in the directory of the resolved target,
// with the target's permissions (or those of a new file). Returns the open
// descriptor and its name, or -1 with errno set (EINVAL for a mask name).
int Create_temp_beside(const std::string& target, std::string& temp);

// An empty path changes nothing and succeeds.
bool Change_directory(std::string_view path);
std::string Current_directory();

// Entries of a directory whose names match mask, sorted by name. "." and
// ".." are included when the mask matches them.
std::vector<Dir_entry> Find_entries(std::string_view directory, std::string_view mask);

// DOS-style mask: * and ? without regard to case; a trailing ".*" also
// matches a name without an extension.
bool Mask_matches(std::string_view mask, std::string_view name);

Date_time Local_date_time();

// The text of an errno value for a message.
std::string Error_text(int error_number);

}  // namespace tavro
