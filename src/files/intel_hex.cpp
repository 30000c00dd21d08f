#include "files/intel_hex.h"

#include <cerrno>
#include <array>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "core/hex_digits.h"
#include "files/file_system.h"

namespace tavro {
namespace {

constexpr char Ctrl_z = 26;

// A record line is read into a buffer of 256 characters: the longest record
// (122 data bytes) has 255. Longer lines are refused, never cut.
constexpr std::size_t Line_buffer = 255;

// Only upper-case digits count, both ways.
int Hex_value(char c) { return Hex_digit(static_cast<unsigned char>(c), Hex_case::Upper_only); }

unsigned Hex_byte(std::string_view line, std::size_t pos) {
    return static_cast<unsigned>(Hex_value(line[pos]) * 16 + Hex_value(line[pos + 1]));
}

void Put_hex2(std::string& out, unsigned value) { Append_hex(out, value, 2); }

void Put_hex4(std::string& out, unsigned value) { Append_hex(out, value, 4); }

// Lines of a text file: a line ends at CR LF, CR or LF, and a Ctrl-Z or the
// physical end ends the file. Only one line is held at a time.
class Line_reader {
public:
    explicit Line_reader(Input_file& file) : file_(file) {}

    bool At_end() {
        const int c = file_.Peek();
        return c < 0 || c == Ctrl_z;
    }

    // Reads the next line without its end and moves behind the line end.
    // False when the line is longer than limit; the reading stops there.
    bool Read_line(std::string& line, std::size_t limit) {
        line.clear();
        for (;;) {
            const int c = file_.Peek();
            if (c < 0 || c == Ctrl_z) return true;
            file_.Get();
            if (c == '\n') return true;
            if (c == '\r') {
                if (file_.Peek() == '\n') file_.Get();
                return true;
            }
            if (line.size() == limit) return false;
            line += static_cast<char>(c);
        }
    }

    bool Failed() const { return file_.Failed(); }

private:
    Input_file& file_;
};

bool Is_executable_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext == ".EXE" || ext == ".COM";
}

bool Record_is_sound(std::string_view line) {
    const std::size_t n = line.size();
    if (n <= 8 || n > Line_buffer || line[0] != ':') return false;
    for (std::size_t i = 1; i < n; ++i)
        if (Hex_value(line[i]) < 0) return false;
    const unsigned count = Hex_byte(line, 1);
    const unsigned type = Hex_byte(line, 7);
    if (n != 2 * count + 11) return false;
    if (count == 0 && type != 1) return false;
    unsigned sum = 0;
    for (std::size_t pos = 1; pos < n; pos += 2) sum += Hex_byte(line, pos);
    return sum % 256 == 0;
}

enum class Check_verdict : std::uint8_t { Accepted, Fault, Read_error };

// What a checked file puts into CODE memory, gathered in a copy so that
// nothing changes before the whole file is known to be sound.
struct Hex_image {
    std::array<std::uint8_t, 65536> code{};
    bool has_records = false;
    bool has_end_record = false;
    std::uint16_t end_address = 0;
    std::uint16_t first = 0;
    std::uint16_t running = 0;
};

void Apply_record(std::string_view line, Hex_image& image) {
    const unsigned count = Hex_byte(line, 1);
    const auto address = static_cast<std::uint16_t>(Hex_byte(line, 3) * 256 + Hex_byte(line, 5));
    if (!image.has_records) image.first = address;
    image.has_records = true;
    image.running = address;
    if (Hex_byte(line, 7) == 0) {
        for (unsigned b = 0; b < count; ++b)
            image.code[image.running++] = static_cast<std::uint8_t>(Hex_byte(line, 9 + 2 * b));
    } else {
        image.has_end_record = true;
        image.end_address = address;
    }
}

// Checks the whole file line by line, applying each record to image when
// one is given; stops at the first fault.
Check_verdict Check_lines(Input_file& file, Hex_image* image) {
    Line_reader reader(file);
    std::string line;
    Check_verdict verdict = Check_verdict::Accepted;
    while (verdict == Check_verdict::Accepted && !reader.At_end()) {
        if (!reader.Read_line(line, Line_buffer) || !Record_is_sound(line)) {
            verdict = Check_verdict::Fault;
        } else {
            // Nothing may follow the end record, not even an empty line.
            const bool end_record = Hex_byte(line, 1) == 0;
            if (end_record && !reader.At_end()) verdict = Check_verdict::Fault;
            if (image) Apply_record(line, *image);
        }
    }
    return reader.Failed() ? Check_verdict::Read_error : verdict;
}

std::string Save_error_text(const std::string& path) {
    if (path.size() < 39) return " " + path + "  Write error, press ESC";
    return " Write error, press ESC";
}

// The file may not be written by this user: it stays as it is.
std::string Read_only_error_text(const std::string& path) {
    if (path.size() < 39) return " " + path + "  Read-only file, press ESC";
    return " Read-only file, press ESC";
}

// An old file that is there but cannot be read is never taken for empty:
// its records would be lost.
std::string Append_read_error_text(const std::string& path) {
    if (path.size() < 39) return " " + path + "  Read error, press ESC";
    return " Read error, press ESC";
}

}  // namespace

bool Check_hex_file(const std::string& path) {
    if (Is_executable_name(path)) return false;
    Input_file file;
    return file.Open(path) && Check_lines(file, nullptr) == Check_verdict::Accepted;
}

std::string Hex_error_text(Hex_status status, const std::string& full_path) {
    const bool named = full_path.size() < 39;
    switch (status) {
    case Hex_status::Loaded:
        return "";
    case Hex_status::Not_found:
        return named ? " " + full_path + "  File not found, press ESC" : " File not Found, press ESC";
    case Hex_status::Not_hex:
        return named ? " " + full_path + " is not HEX file, press ESC" : " Is not HEX file, press ESC";
    }
    return "";
}

Hex_load_result Load_hex_file(Simulator& sim, const std::string& path) {
    Hex_load_result result;
    const auto fail = [&](Hex_status status) {
        result.status = status;
        result.error = Hex_error_text(status, path);
        return result;
    };

    Input_file file;
    if (!file.Open(path)) return fail(Hex_status::Not_found);
    auto image = std::make_unique<Hex_image>();
    image->code = sim.m.Code_memory;
    Check_verdict verdict = Check_verdict::Fault;
    if (!Is_executable_name(path)) {
        sim.host->Show_message("  Check Hex File ...");
        verdict = Check_lines(file, image.get());
        sim.host->Restore_message();
    }
    if (verdict == Check_verdict::Read_error) return fail(Hex_status::Not_found);
    if (verdict == Check_verdict::Fault) return fail(Hex_status::Not_hex);

    sim.host->Show_message("  Load Hex File ...");
    sim.m.Code_memory = image->code;
    if (image->has_end_record) sim.m.PC = image->end_address;
    sim.host->Restore_message();

    result.status = Hex_status::Loaded;
    result.has_records = image->has_records;
    result.has_end_record = image->has_end_record;
    result.end_address = image->end_address;
    result.start_address = image->has_end_record ? image->running : image->first;
    return result;
}

bool Save_hex_file(std::ostream& out, Simulator& sim, std::uint16_t from, std::uint16_t to) {
    sim.host->Show_message("  Save Hex File ...");
    const auto& code = sim.m.Code_memory;
    std::string line;
    unsigned current = from;
    bool top_written = false;
    while (current <= to && !top_written && out) {
        sim.host->Show_progress(Progress_kind::Hex_save, static_cast<std::uint16_t>(current));

        const unsigned n = to - current + 1 <= 16 ? to - current + 1 : 16;
        line.clear();
        line += ':';
        Put_hex2(line, n);
        Put_hex4(line, current);
        line += "00";
        unsigned sum = ((current & 0xFF) + (current >> 8) + n) % 256;
        for (unsigned i = 0; i < n; ++i) {
            Put_hex2(line, code[current]);
            sum = (sum + code[current]) % 256;
            if (current == 0xFFFF)
                top_written = true;
            else
                ++current;
        }
        Put_hex2(line, (256 - sum) % 256);
        line += "\r\n";
        out << line;
    }
    const unsigned pc = sim.m.PC;
    line.clear();
    line += ":00";
    Put_hex4(line, pc);
    line += "01";
    Put_hex2(line, (256 - ((pc & 0xFF) + (pc >> 8) + 1) % 256) % 256);
    line += "\r\n";
    out << line;
    out.flush();
    sim.host->Restore_message();
    return static_cast<bool>(out);
}

Hex_save_result Save_hex_to_path(Simulator& sim, const std::string& path, std::uint16_t from,
                                 std::uint16_t to, Save_mode mode) {
    Hex_save_result result;
    if (Is_mask_name(path)) {
        result.error = Save_error_text(path);
        return result;
    }
    std::string old_records;
    if (mode == Save_mode::Append) {
        Input_file old;
        if (!old.Open(path) && !old.not_found()) {
            result.error = Append_read_error_text(path);
            return result;
        }
        if (!old.Failed()) {
            // Only the data records stay; the old end record goes. Lines are
            // copied whole, however long.
            Line_reader reader(old);
            std::string line;
            while (!reader.At_end()) {
                reader.Read_line(line, std::string::npos);
                if (line.size() >= 9 && line[7] == '0' && line[8] == '0') {
                    old_records += line;
                    old_records += "\r\n";
                }
            }
            if (reader.Failed()) {
                result.error = Append_read_error_text(path);
                return result;
            }
        }
    }

    // A temporary file of its own beside the target: saves running at once
    // into one directory never meet, and no user's file is touched.
    std::ostringstream out;
    out << old_records;
    old_records = std::string();
    if (!Save_hex_file(out, sim, from, to)) {
        result.error = Save_error_text(path);
        return result;
    }
    const File_result written = Replace_file(path, std::move(out).str());
    if (!written.ok) {
        result.error = written.read_only ? Read_only_error_text(path)
                                                      : Save_error_text(path);
        return result;
    }
    result.ok = true;
    return result;
}

bool Parse_save_command(std::string_view text, std::string& name, Hex_param& from, Hex_param& to) {
    std::size_t i = 0;
    const auto separator = [](char c) { return c == ' ' || c == ','; };
    const auto skip = [&] {
        while (i < text.size() && separator(text[i])) ++i;
    };
    const auto parse_address = [&](Hex_param& p) {
        p = Hex_param{};
        bool faulty = false;
        while (i < text.size() && !separator(text[i])) {
            const char c = text[i++];
            if (Hex_value(c) >= 0)
                p.text += c;
            else
                faulty = true;
        }
        if (p.text.size() >= 5 && p.text.size() <= 8 && !faulty) {
            p.valid = true;
            const std::string_view last = std::string_view(p.text).substr(p.text.size() - 4);
            p.value = static_cast<std::uint16_t>(*Hex_number(last, 4, Hex_case::Upper_only));
        }
        p.text.erase(0, 4);
    };

    name.clear();
    from = Hex_param{};
    to = Hex_param{};
    skip();
    while (i < text.size() && !separator(text[i])) name += text[i++];
    skip();
    parse_address(from);
    skip();
    parse_address(to);
    if (to.valid && to.value < from.value) to.valid = false;
    skip();
    if (i == text.size()) return true;
    to.valid = false;
    return false;
}

}  // namespace tavro
