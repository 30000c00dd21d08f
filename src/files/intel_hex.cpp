#include "files/intel_hex.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "files/file_system.h"

namespace tavro {
namespace {

constexpr char Ctrl_z = 26;

// A record line is read into a buffer of 256 characters: the longest record
// (122 data bytes) has 255. Longer lines are refused, never cut.
constexpr std::size_t Line_buffer = 255;

constexpr std::string_view Work_file_name = "KLEM51.TMP";

constexpr char Hex_digits[] = "0123456789ABCDEF";

// Only upper-case digits count, both ways.
int Hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

unsigned Hex_byte(std::string_view line, std::size_t pos) {
    return static_cast<unsigned>(Hex_value(line[pos]) * 16 + Hex_value(line[pos + 1]));
}

void Put_hex2(std::string& out, unsigned value) {
    out += Hex_digits[(value >> 4) & 0xF];
    out += Hex_digits[value & 0xF];
}

void Put_hex4(std::string& out, unsigned value) {
    Put_hex2(out, (value >> 8) & 0xFF);
    Put_hex2(out, value & 0xFF);
}

// Lines of a text file: a line ends at CR LF, CR or LF, and a Ctrl-Z or the
// physical end ends the file.
class Line_reader {
public:
    explicit Line_reader(std::FILE* file) : file_(file) {}

    bool At_end() {
        const int c = std::getc(file_);
        if (c == EOF) return true;
        std::ungetc(c, file_);
        return c == Ctrl_z;
    }

    // Reads the next line without its end and moves behind the line end.
    // False when the line is longer than limit; the reading stops there.
    bool Read_line(std::string& line, std::size_t limit) {
        line.clear();
        for (;;) {
            const int c = std::getc(file_);
            if (c == EOF) return true;
            if (c == Ctrl_z) {
                std::ungetc(c, file_);
                return true;
            }
            if (c == '\n') return true;
            if (c == '\r') {
                const int next = std::getc(file_);
                if (next != '\n' && next != EOF) std::ungetc(next, file_);
                return true;
            }
            if (line.size() == limit) return false;
            line += static_cast<char>(c);
        }
    }

    bool Failed() const { return std::ferror(file_) != 0; }

private:
    std::FILE* file_;
};

class Open_file {
public:
    explicit Open_file(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~Open_file() {
        if (file_) std::fclose(file_);
    }
    Open_file(const Open_file&) = delete;
    Open_file& operator=(const Open_file&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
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

// Checks the whole file and keeps its lines; stops at the first fault.
Check_verdict Check_lines(std::FILE* file, std::vector<std::string>* lines) {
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
            if (lines) lines->push_back(line);
        }
    }
    return reader.Failed() ? Check_verdict::Read_error : verdict;
}

std::string Directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Save_error_text(const std::string& path) {
    if (path.size() < 39) return " " + path + "  Write error, press ESC";
    return " Write error, press ESC";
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
    Open_file file(path);
    return file.get() && Check_lines(file.get(), nullptr) == Check_verdict::Accepted;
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

    Open_file file(path);
    if (!file.get()) return fail(Hex_status::Not_found);
    std::vector<std::string> lines;
    Check_verdict verdict = Check_verdict::Fault;
    if (!Is_executable_name(path)) {
        sim.host->Show_message("  Check Hex File ...");
        verdict = Check_lines(file.get(), &lines);
        sim.host->Restore_message();
    }
    if (verdict == Check_verdict::Read_error) return fail(Hex_status::Not_found);
    if (verdict == Check_verdict::Fault) return fail(Hex_status::Not_hex);

    // Checked: every field is well formed and the counts match the lengths.
    sim.host->Show_message("  Load Hex File ...");
    std::uint16_t running = 0;
    std::uint16_t first = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const unsigned count = Hex_byte(line, 1);
        const auto address = static_cast<std::uint16_t>(Hex_byte(line, 3) * 256 + Hex_byte(line, 5));
        running = address;
        if (i == 0) first = address;
        if (Hex_byte(line, 7) == 0) {
            for (unsigned b = 0; b < count; ++b)
                sim.m.Code_memory[running++] = static_cast<std::uint8_t>(Hex_byte(line, 9 + 2 * b));
        } else {
            sim.m.PC = address;
            result.has_end_record = true;
            result.end_address = address;
        }
    }
    sim.host->Restore_message();

    result.status = Hex_status::Loaded;
    result.has_records = !lines.empty();
    result.start_address = result.has_end_record ? running : first;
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
        Open_file old(path);
        if (!old.get() && errno != ENOENT) {
            result.error = Append_read_error_text(path);
            return result;
        }
        if (old.get()) {
            // Only the data records stay; the old end record goes. Lines are
            // copied whole, however long.
            Line_reader reader(old.get());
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

    const Termination_held held;
    const std::string work = Directory_of(path) + std::string(Work_file_name);
    std::ofstream out(work, std::ios::binary | std::ios::trunc);
    if (!out) {
        result.error = Save_error_text(path);
        return result;
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat old_status;
    if (stat(path.c_str(), &old_status) == 0) chmod(work.c_str(), old_status.st_mode & 07777);
    out << old_records;
    bool written = Save_hex_file(out, sim, from, to);
    out.close();
    written = written && !out.fail();
    if (!written || std::rename(work.c_str(), path.c_str()) != 0) {
        std::remove(work.c_str());
        result.error = Save_error_text(path);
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
            unsigned value = 0;
            for (char c : last) value = value * 16 + static_cast<unsigned>(Hex_value(c));
            p.value = static_cast<std::uint16_t>(value);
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
