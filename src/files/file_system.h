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
    bool read_only = false;  // refused: the user may not write the file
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

// A file opened for reading that never blocks the program in open(): a FIFO
// with no writer would. Only regular files and pipes are read; a device, a
// socket or a directory is refused as not readable. A pipe is read while it
// has a writer; one that shows no writer within Pipe_patience_ms, or that
// ends without giving a single byte, is refused as well. So
// `tavro --batch <(cat x.hex)` works, and a forgotten FIFO costs a moment.
class Input_file {
public:
    static constexpr int Pipe_patience_ms = 500;

    Input_file() = default;
    ~Input_file();
    Input_file(const Input_file&) = delete;
    Input_file& operator=(const Input_file&) = delete;

    // Resolves path and opens it; false with not_found() and error() set.
    bool Open(std::string_view path);

    // The next byte, or -1 at the end or after a read error (see Failed).
    int Get() {
        if (next_ == end_ && !Fill()) return -1;
        return static_cast<unsigned char>(buffer_[next_++]);
    }
    int Peek() {
        if (next_ == end_ && !Fill()) return -1;
        return static_cast<unsigned char>(buffer_[next_]);
    }
    // What is left of the buffer, refilled when empty; empty at the end.
    std::string_view Next_chunk() {
        if (next_ == end_ && !Fill()) return {};
        const std::string_view chunk(buffer_ + next_, end_ - next_);
        next_ = end_;
        return chunk;
    }
    bool Failed() const { return !error_.empty(); }
    bool not_found() const { return not_found_; }
    const std::string& error() const { return error_; }

private:
    bool Fill();
    bool Fail(std::string text);

    int fd_ = -1;
    bool pipe_ = false;
    bool got_bytes_ = false;
    bool not_found_ = false;
    std::string error_;
    std::size_t next_ = 0, end_ = 0;
    char buffer_[65536];
};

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
// descriptor and its name, or -1 with errno set (EINVAL for a mask name), or
// Read_only_target for a target the user may not write: the rename that
// follows would ignore the file's own mode.
constexpr int Read_only_target = -2;
constexpr std::string_view Read_only_text = "File is read-only";
int Create_temp_beside(const std::string& target, std::string& temp);

// Where a write that replaces the resolved target goes: the temporary file
// of Create_temp_beside, to be renamed over the target once whole; or, for a
// device, a pipe or a socket, the target itself with temp left empty, as a
// rename would put a plain file where it was (/dev/null too).
int Open_output(const std::string& target, std::string& temp);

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

// True when the user may write the existing file at the resolved path. Root
// may write anything, so for root a file without any write bit counts as
// read-only, as editors treat it.
bool May_replace(const std::string& resolved);

}  // namespace tavro
