// The few POSIX services the files subsystem needs. They live here rather
// than in platform/ because the files library must not link the platform one.
//
// Typed names arrive upper-cased, so every path is resolved the way DOS saw
// the disk: a component that does not exist exactly is looked up without
// regard to case; a name that matches nothing stays as typed.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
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

// The file a write to the resolved path reaches. Symbolic links are
// followed, never replaced: a rename onto the link would leave the file it
// names as it was. A device, a pipe or a socket is written in place, and so
// is what a descriptor link names (/dev/stdout, /proc/self/fd/N): a rename
// there would replace /dev's entry or the file behind another program's
// descriptor, not write where the descriptor writes.
struct Output_target {
    std::string file;     // links followed
    bool in_place = false;
    int descriptor = -1;  // ours, named by a descriptor link: the bytes go through it
    int error = 0;        // errno when links loop
};
Output_target Find_output_target(const std::string& resolved);

// Where a write that replaces the resolved target goes: the temporary file
// of Create_temp_beside, to be renamed onto target once whole (target is set
// to the file at the end of the links); or, for an Output_target in place,
// the target itself with temp left empty.
int Open_output(std::string& target, std::string& temp);

// Fails as the write of a file at path would fail (a missing directory, one
// the user may not write, a read-only file), leaving nothing behind: a run
// can refuse an output before it has done its work rather than after.
File_result Check_output_place(std::string_view path);

// What a name reaches, to tell whether two names are one file whatever their
// spelling (links, "./", "..", case): the device and inode of the file, or of
// its directory and the name in it when the file does not exist yet.
struct File_identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;     // empty for an existing file
    bool stream = false;  // a device, a pipe or a socket
    int descriptor = -1;  // as in Output_target
    bool Same_file(const File_identity& other) const {
        return device == other.device && inode == other.inode && name == other.name;
    }
};
File_identity Identify_file(std::string_view path);

// One file a run reads or writes, named for a message (an option, a field).
enum class File_use { Read, Written };
struct Named_file {
    std::string label;
    std::string path;
    File_use use = File_use::Written;
};

// The first two of files (in their order) that are one file and that one of
// them writes: the write would destroy what the other reads or writes. A
// stream takes one output after another, and writes through one descriptor
// follow each other, so neither clashes.
struct File_clash {
    std::size_t first = 0, second = 0;
};
std::optional<File_clash> Find_clash(const std::vector<Named_file>& files);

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
