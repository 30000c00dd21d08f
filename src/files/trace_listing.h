// The file side of the trace listing: the "New File Name" completion, the
// choice between creating and asking, and the listing output with its
// header line and one line per traced instruction.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/file_names.h"
#include "files/file_system.h"
#include "files/temp_files.h"

namespace tavro {

constexpr std::string_view Default_listing_name = "KLEM51.LST";
constexpr std::size_t Listing_field_width = 39;  // the name field of "Trace Listing"
constexpr std::string_view Overwrite_or_append_text = "  Overwrite or append ($O/$A) ? ";

// "New File Name": drive + directory, "/", the file part; no directory is
// checked. The whole name is returned; the field shows Listing_field_text.
std::string Complete_listing_name(const File_names& names, std::string_view typed);

// The name padded with blanks or cut to the width of the field.
std::string Listing_field_text(std::string_view name);

enum class Listing_target_status : std::uint8_t {
    Create,             // no such file: create it and write the header
    Ask,                // the file exists: "  Overwrite or append ($O/$A) ? "
    No_such_directory,  // show No_such_directory_text; the listing stays off
};

struct Listing_target {
    Listing_target_status status = Listing_target_status::No_such_directory;
    std::string Listing_file;  // the new Listing_file (drive + directory only on failure)
};

// Splits the typed name, enters its directory and completes the path.
Listing_target Choose_listing_file(const File_names& names, std::string_view typed);

// " TAVRO  TRACE: 5-3-1996  9:7:3" with CR LF.
std::string Listing_header(const Date_time& now);

// The open listing file. It is written into a temporary file beside the
// target and renamed over it on Close, so a failed listing leaves an old
// file as it was; appending starts the temporary file with the old content.
// A signal that ends the program closes the listing as quitting does: the
// lines written so far, each whole, under its name (see temp_files.h).
class Listing_output {
public:
    Listing_output() = default;
    Listing_output(const Listing_output&) = delete;
    Listing_output& operator=(const Listing_output&) = delete;
    ~Listing_output();

    // An open listing is closed first.
    File_result Open(std::string_view path, bool append);
    File_result Write_header(const Date_time& now);
    File_result Write_line(std::string_view text);  // CR LF is added
    // Makes the file appear under its name. A failure discards the new lines.
    File_result Close();
    // Drops what was written; an old file stays as it was.
    void Discard();

    bool Is_open() const { return buffer_ != nullptr; }
    const std::string& Path() const { return target_; }

private:
    // Adds text and then end as one piece a signal sees whole or not at all.
    File_result Put(std::string_view text, std::string_view end = {});
    // Writes the buffer out; the signals are held meanwhile.
    bool Flush(std::string_view more = {});
    File_result Fail(int error_number);
    void Forget_temp();

    std::unique_ptr<Listing_buffer> buffer_;
    std::string target_;
    std::string temp_;
    bool listing_held_ = false;  // a signal finishes the listing
    int held_ = -1;              // else the slot that lets a signal remove temp_
};

}  // namespace tavro
