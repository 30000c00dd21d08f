/*
 * Picks the name of a listing and writes it so that the target changes only when Close succeeds.
 * Lines pass through Put into a shared buffer, and Flush writes that to the temporary file, or
 * straight to the target when there is none. The buffer is also registered for the signal
 * handling, so its contents, the registration and the files must change in an order that is valid
 * at each moment; Termination_held covers the steps that cannot be split. After a write error the
 * listing is discarded and closed.
 */
#include "files/trace_listing.h"

#include <unistd.h>

#include <cerrno>

#include "files/temp_files.h"

namespace tavro {
namespace {

// Complete_listing_name adds the separator itself, so one at the front of the file part would
// appear twice.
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

// The ten characters of "KLEM51.LST" get 29 blanks; a longer name loses its end, so the result is
// for display and not for opening.
std::string Listing_field_text(std::string_view name) {
    std::string text(name.substr(0, Listing_field_width));
    text.resize(Listing_field_width, ' ');
    return text;
}

// The status starts as No_such_directory and stays so if the path cannot be composed; Listing_file
// is filled in either way.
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

// The result of Close is lost here; a caller that wants to report a failure calls Close itself
// first.
Listing_output::~Listing_output() { Close(); }

// The error number comes in by value because the close and unlink in Discard may change errno.
File_result Listing_output::Fail(int error_number) {
    Discard();
    return {false, "  Listing not written: " + Error_text(error_number) + " "};
}

void Listing_output::Discard() {
    if (!buffer_) return;
    const Termination_held held;
    // The registrations go before the buffer is freed and the file removed, so that no signal
    // finds them pointing at either.
    Forget_temp();
    close(buffer_->fd);
    if (!temp_.empty()) unlink(temp_.c_str());
    buffer_.reset();
    temp_.clear();
}

void Listing_output::Forget_temp() {
    if (listing_held_) Release_listing(buffer_.get());
    listing_held_ = false;
    Release_temp_file(held_);
    held_ = -1;
}

File_result Listing_output::Open(std::string_view path, bool append) {
    Close();
    target_ = Resolve_path(path);
    // Known now rather than after a whole run, when the lines could not
    // take the directory's place.
    if (Directory_exists(target_)) return {false, "  Listing not opened: " + Error_text(EISDIR) + " "};
    {
        // The temporary file lives for the whole listing; a signal that ends
        // the program finishes it, and none may come before it is known.
        const Termination_held held;
        const int fd = Open_output(target_, temp_);
        if (fd < 0) {
            const int error_number = errno;
            temp_.clear();
            if (fd == Read_only_target)
                return {false, "  Listing not opened: " + std::string(Read_only_text) + " ", true};
            return {false, "  Listing not opened: " + Error_text(error_number) + " "};
        }
        buffer_ = std::make_unique<Listing_buffer>();
        buffer_->fd = fd;
        // The names are copied into the buffer so that they are at hand when a signal finishes the
        // listing. The strict comparison leaves a byte after each, as copy() adds no terminating
        // zero.
        if (temp_.size() < sizeof buffer_->temp && target_.size() < sizeof buffer_->target) {
            temp_.copy(buffer_->temp, temp_.size());
            target_.copy(buffer_->target, target_.size());
            listing_held_ = Hold_listing(buffer_.get());
        }
        // With names too long for the buffer, a signal can only remove the temporary file, not
        // finish the listing.
        if (!listing_held_) held_ = Hold_temp_file(temp_);
    }
    // A device or a pipe (no temporary file) has nothing to append to.
    if (append && !temp_.empty() && File_exists(target_)) {
        // The target still holds the old content, since the new file replaces it only in Close.
        const Read_file_result old = Read_whole_file(target_);
        if (!old.ok) {
            Discard();
            return {false, "  Listing not opened: " + old.error + " "};
        }
        // A failed Put has already discarded the listing, so nothing is left to undo.
        if (File_result put = Put(old.content); !put.ok) return put;
    }
    return {};
}

// Writes the buffer and then more under one hold. write() may take only part, so each text is
// shortened until it is empty. On false, used is unchanged although some bytes may be out; the
// callers then discard the listing.
bool Listing_output::Flush(std::string_view more) {
    const Termination_held held;
    const std::string_view pending(buffer_->data, buffer_->used.load());
    for (std::string_view text : {pending, more}) {
        while (!text.empty()) {
            const ssize_t put = write(buffer_->fd, text.data(), text.size());
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }
    buffer_->used.store(0);
    return true;
}

File_result Listing_output::Put(std::string_view text, std::string_view end) {
    // Also reached after an earlier write failed, because Fail leaves no buffer.
    if (!buffer_) return {false, "  Listing not open "};
    const std::size_t size = text.size() + end.size();
    std::size_t used = buffer_->used.load();
    if (used + size > Listing_buffer::Capacity) {
        if (size > Listing_buffer::Capacity) {
            // Too big for the buffer: written at once, with the signals held.
            if (!Flush(std::string(text).append(end))) return Fail(errno);
            return {};
        }
        if (!Flush()) return Fail(errno);
        used = 0;
    }
    text.copy(buffer_->data + used, text.size());
    end.copy(buffer_->data + used + text.size(), end.size());
    buffer_->used.store(used + size);  // only now may a signal write it
    return {};
}

File_result Listing_output::Write_header(const Date_time& now) { return Put(Listing_header(now)); }

File_result Listing_output::Write_line(std::string_view text) { return Put(text, "\r\n"); }

File_result Listing_output::Close() {
    if (!buffer_) return {};
    // Flush and Fail take a hold of their own inside this one, so holds must nest.
    const Termination_held held;
    const bool in_place = temp_.empty();
    // The data is forced to disk before the rename, so the name does not come to stand for content
    // that could still be lost. Output written in place has no rename to protect.
    if (!Flush() || (!in_place && fsync(buffer_->fd) != 0)) return Fail(errno);
    Forget_temp();
    const int closed = close(buffer_->fd);
    buffer_.reset();
    // Some file systems report a write error only at close; the rename is then skipped and the old
    // file stays.
    if (closed != 0 || (!in_place && rename(temp_.c_str(), target_.c_str()) != 0)) {
        const int error_number = errno;
        if (!in_place) unlink(temp_.c_str());
        temp_.clear();
        return {false, "  Listing not written: " + Error_text(error_number) + " "};
    }
    temp_.clear();
    return {};
}

}  // namespace tavro
