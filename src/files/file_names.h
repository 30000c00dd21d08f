// The remembered file names and the completion of typed names against the
// default directory.
//
// Names are split as DOS did, with "/" for the separator. There are no drive
// letters here: Default_drive is empty, and a typed drive part ("A:") makes
// the directory change of the SAVE form fail.
#pragma once

#include <string>
#include <string_view>

#include "files/file_system.h"

namespace tavro {

// What SAVE, STORE, RESTORE and the trace listing show when the SAVE form of
// Compose_path cannot enter the directory.
constexpr std::string_view No_such_directory_text = "  No such directory ";

struct File_names {
    std::string Load_name = "DATA.HEX";
    std::string Save_command = "DATA.HEX 0 0";
    std::string Store_name = "STORE.I51";
    std::string Dir_mask = "*.HEX";
    std::string Disasm_command = "DISASM.INF 0 3FF";
    std::string Default_drive;
    std::string Default_dir;
    std::string Default_file;
};

struct Path_parts {
    std::string drive;
    std::string directory;
    std::string file;
};

// Missing parts take the defaults: the drive Default_drive, the directory
// Default_dir (only when no drive was typed either), the file "*.*".
Path_parts Split_path(const File_names& names, std::string_view name);

// LOAD form: no directory is changed.
std::string Compose_load_path(const Path_parts& parts);

struct Composed_path {
    bool ok = false;        // false: the directory could not be entered
    std::string Full_path;  // on failure drive + directory, for the message
};

// SAVE form: enters drive + directory, then completes the path. A relative
// directory gives the absolute path of the directory entered, so the result
// still names the same file after the change.
Composed_path Compose_save_path(const Path_parts& parts);

// Back to Default_drive + Default_dir; a failure is ignored by the callers.
bool Restore_directory(const File_names& names);

// The start-up defaults from the directory the program started in.
void Set_default_paths(File_names& names, std::string_view current_directory);

// Default_drive + Default_dir + "/" when needed + file: the start directory
// paths of the listing and the pick list file.
std::string Default_directory_file(const File_names& names, std::string_view file);

// Appends "/" unless the text already ends with one.
void Append_separator(std::string& path);

}  // namespace tavro
