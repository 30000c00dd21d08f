/*
 * Splits a typed name into drive, directory and file, fills the gaps from the defaults in
 * File_names, and joins the parts again. Split_path comes first and its result goes to one of the
 * two Compose functions: the load form only builds a string, while the save form also moves the
 * process into the directory, which Restore_directory undoes. Set_default_paths uses the same
 * splitting to set up the defaults that later calls rely on.
 */
#include "files/file_names.h"

namespace tavro {
namespace {

// The drive part ends at the first ":" of the first path component; a ":"
// further on is an ordinary character of a POSIX name.
std::size_t Drive_length(std::string_view name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return 0;
    const std::size_t slash = name.find(Path_separator);
    if (slash != std::string_view::npos && slash < colon) return 0;
    // The colon belongs to the drive: "A:X.HEX" gives 2, so the drive is "A:" and the rest
    // "X.HEX".
    return colon + 1;
}

std::string_view Without_leading_separator(std::string_view file) {
    if (!file.empty() && file.front() == Path_separator) file.remove_prefix(1);
    return file;
}

}  // namespace

void Append_separator(std::string& path) {
    if (path.empty() || path.back() != Path_separator) path += Path_separator;
}

Path_parts Split_path(const File_names& names, std::string_view name) {
    Path_parts parts;
    const std::size_t drive_end = Drive_length(name);
    const std::string_view rest = name.substr(drive_end);
    // The last separator belongs to the file part.
    const std::size_t slash = rest.rfind(Path_separator);
    if (slash == std::string_view::npos) {
        parts.file = std::string(rest);
    } else {
        parts.directory = std::string(rest.substr(0, slash));
        parts.file = std::string(rest.substr(slash));
    }
    parts.drive = std::string(name.substr(0, drive_end));

    if (parts.drive.empty()) {
        parts.drive = names.Default_drive;
        if (parts.directory.empty()) parts.directory = names.Default_dir;
    }
    // A name ending in a separator keeps "/" as its file part, so the mask steps in only when
    // nothing follows the drive.
    if (parts.file.empty()) parts.file = "*.*";
    return parts;
}

std::string Compose_load_path(const Path_parts& parts) {
    std::string path = parts.drive;
    std::string_view file = parts.file;
    if (!parts.directory.empty()) {
        path += parts.directory;
        Append_separator(path);
        file = Without_leading_separator(file);
    }
    path += file;
    return path;
}

Composed_path Compose_save_path(const Path_parts& parts) {
    Composed_path result;
    result.Full_path = parts.drive + parts.directory;
    if (!result.Full_path.empty()) {
        // On this early return ok is still false and Full_path still holds drive + directory.
        if (!parts.drive.empty() || !Change_directory(result.Full_path)) return result;
        // Must come after the change: for "SUB/X.HEX" typed in /home/u it yields /home/u/SUB, to
        // which the file is then added.
        if (result.Full_path.front() != Path_separator) result.Full_path = Current_directory();
    }
    Append_separator(result.Full_path);
    result.Full_path += Without_leading_separator(parts.file);
    result.ok = true;
    return result;
}

bool Restore_directory(const File_names& names) {
    if (!names.Default_drive.empty()) return false;
    return Change_directory(names.Default_dir);
}

void Set_default_paths(File_names& names, std::string_view current_directory) {
    // Cleared first, since Split_path would otherwise fill empty parts from the old defaults.
    names.Default_drive.clear();
    names.Default_dir.clear();
    std::string text(current_directory);
    text += Path_separator;
    text += "*.* ";
    const Path_parts parts = Split_path(names, text);
    names.Default_drive = parts.drive;
    names.Default_dir = parts.directory;
    names.Default_file = parts.file;
}

std::string Default_directory_file(const File_names& names, std::string_view file) {
    std::string path = names.Default_drive + names.Default_dir;
    Append_separator(path);
    path += file;
    return path;
}

}  // namespace tavro
