#include "files/trace_listing.h"

#include <unistd.h>

#include <cerrno>

#include "files/temp_files.h"

namespace tavro {
namespace {

std::string_view Without_leading_separator(std::string_view file) {
    if (!file.empty() && file.front() == Path_separator) file.remove_prefix(1);
    return file;
}

}  // namespace

std::string Complete_listing_name(const File_names& names, std::string_view typed) {
    const Path_parts parts = Split_path(names, typed);
    std::string name = parts.drive + parts.directory;
    Append_separator(name);
    name += Without_leading_separator(parts.file);
    return name;
}

std::string Listing_field_text(std::string_view name) {
    std::string text(name.substr(0, Listing_field_width));
    text.resize(Listing_field_width, ' ');
    return text;
}

Listing_target Choose_listing_file(const File_names& names, std::string_view typed) {
    Listing_target target;
    const Composed_path composed = Compose_save_path(Split_path(names, typed));
    target.Listing_file = composed.Full_path;
    if (!composed.ok) return target;
    target.status = File_exists(composed.Full_path) ? Listing_target_status::Ask
                                                    : Listing_target_status::Create;
    return target;
}

std::string Listing_header(const Date_time& now) {
    return " TAVRO  TRACE: " + std::to_string(now.day) + "-" + std::to_string(now.month) + "-" +
           std::to_string(now.year) + "  " + std::to_string(now.hour) + ":" +
           std::to_string(now.minute) + ":" + std::to_string(now.second) + "\r\n";
}

Listing_output::~Listing_output() { Close(); }

File_result Listing_output::Fail(int error_number) {
    Discard();
    return {false, "  Listing not written: " + Error_text(error_number) + " "};
}

void Listing_output::Discard() {
    if (file_ == nullptr) return;
    const Termination_held held;
    std::fclose(file_);
    file_ = nullptr;
    unlink(temp_.c_str());
    Forget_temp();
}

void Listing_output::Forget_temp() {
    Release_temp_file(held_);
    held_ = -1;
    temp_.clear();
}

File_result Listing_output::Open(std::string_view path, bool append) {
    Close();
    target_ = Resolve_path(path);
    // Known now rather than after a whole run, when the lines could not
    // take the directory's place.
    if (Directory_exists(target_)) return {false, "  Listing not opened: " + Error_text(EISDIR) + " "};
    {
        // The temporary file lives for the whole listing; a signal that ends
        // the program removes it, and none may come before it is known.
        const Termination_held held;
        const int fd = Create_temp_beside(target_, temp_);
        if (fd < 0) {
            const int error_number = errno;
            temp_.clear();
            if (fd == Read_only_target)
                return {false, "  Listing not opened: " + std::string(Read_only_text) + " ", true};
            return {false, "  Listing not opened: " + Error_text(error_number) + " "};
        }
        file_ = fdopen(fd, "wb");
        if (file_ == nullptr) {
            const int error_number = errno;
            close(fd);
            unlink(temp_.c_str());
            temp_.clear();
            return {false, "  Listing not opened: " + Error_text(error_number) + " "};
        }
        held_ = Hold_temp_file(temp_);
    }
    if (append && File_exists(target_)) {
        const Read_file_result old = Read_whole_file(target_);
        if (!old.ok) {
            Discard();
            return {false, "  Listing not opened: " + old.error + " "};
        }
        if (File_result put = Put(old.content); !put.ok) return put;
    }
    return {};
}

File_result Listing_output::Put(std::string_view text) {
    if (file_ == nullptr) return {false, "  Listing not open "};
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        return Fail(errno);
    return {};
}

File_result Listing_output::Write_header(const Date_time& now) { return Put(Listing_header(now)); }

File_result Listing_output::Write_line(std::string_view text) {
    if (File_result put = Put(text); !put.ok) return put;
    return Put("\r\n");
}

File_result Listing_output::Close() {
    if (file_ == nullptr) return {};
    if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) return Fail(errno);
    const Termination_held held;
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0 || rename(temp_.c_str(), target_.c_str()) != 0) {
        const int error_number = errno;
        unlink(temp_.c_str());
        Forget_temp();
        return {false, "  Listing not written: " + Error_text(error_number) + " "};
    }
    Forget_temp();
    return {};
}

}  // namespace tavro
