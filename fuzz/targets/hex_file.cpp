// HEX check and load against a second, plain reading of the record rules:
// both must agree on every file, a refused file changes nothing, and what a
// loaded file put into CODE memory saves and loads back the same.
#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <vector>

#include "core/simulator.h"
#include "files/intel_hex.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace tavro {
namespace {

// Ends the text like the end of the file; whatever follows it is not read.
constexpr char Ctrl_z = 26;
// Caps the data of a record too: with 2 * count + 11 characters, at most 122 bytes fit (2 * 122 +
// 11 = 255).
constexpr std::size_t Longest_line = 255;

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Both characters must already be known as hex digits, since Digit gives -1 for others. "7F" gives
// 7 * 16 + 15 = 127.
unsigned Byte_at(std::string_view line, std::size_t pos) {
    return static_cast<unsigned>(Digit(line[pos]) * 16 + Digit(line[pos + 1]));
}

// The length is tested first so that the count and type fields can be read at all. The 11 fixed
// characters are the colon, two for the count, four for the address, two for the type and two for
// the checksum. In ":00000001FF" the count is 0, the type 1, and the bytes add up to 1 + 255 =
// 256, which is 0 modulo 256.
bool Sound_record(std::string_view line) {
    const std::size_t n = line.size();
    if (n <= 8 || n > Longest_line || line[0] != ':') return false;
    if (!std::all_of(line.begin() + 1, line.end(), [](char c) { return Digit(c) >= 0; }))
        return false;
    const unsigned count = Byte_at(line, 1);
    if (n != 2 * count + 11) return false;
    // A record without data must be of type 1; one with data passes here whatever its type.
    if (count == 0 && Byte_at(line, 7) != 1) return false;
    unsigned sum = 0;
    for (std::size_t pos = 1; pos < n; pos += 2) sum += Byte_at(line, pos);
    return sum % 256 == 0;
}

// The records of an acceptable file, or nothing when the file is not HEX.
std::optional<std::vector<std::string>> Accepted_records(std::string_view text) {
    // An empty file gives an empty list, which is accepted and differs from nullopt. The lines are
    // copied into strings, so the result does not depend on the text staying alive.
    std::vector<std::string> records;
    std::size_t pos = 0;
    const auto at_end = [&] { return pos >= text.size() || text[pos] == Ctrl_z; };
    while (!at_end()) {
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n' && text[pos] != Ctrl_z)
            ++pos;
        const std::string_view line = text.substr(start, pos - start);
        // CR, LF and CR LF each end one line. Taking CR LF as two ends would produce an empty
        // line, which Sound_record refuses.
        if (pos < text.size() && text[pos] == '\r') {
            ++pos;
            if (pos < text.size() && text[pos] == '\n') ++pos;
        } else if (pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
        if (!Sound_record(line)) return std::nullopt;
        // A record with no data must be the last thing in the file; even a blank line after it
        // makes the file unacceptable.
        if (Byte_at(line, 1) == 0 && !at_end()) return std::nullopt;
        records.emplace_back(line);
    }
    return records;
}

struct Expected_load {
    std::array<std::uint8_t, 65536> code{};
    std::uint16_t pc = 0;
    bool has_end = false;
    std::uint16_t start = 0;
};

// Replays the records in file order, so a later one overwrites an earlier one at the same address.
// The 16-bit running address wraps from 0xFFFF to 0. Any type other than 0 counts as an end
// record, and its data bytes are not stored.
void Apply(const std::vector<std::string>& records, Expected_load& e) {
    std::uint16_t running = 0, first = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string_view r = records[i];
        const auto address = static_cast<std::uint16_t>(Byte_at(r, 3) << 8 | Byte_at(r, 5));
        running = address;
        if (i == 0) first = address;
        if (Byte_at(r, 7) == 0) {
            for (unsigned b = 0; b < Byte_at(r, 1); ++b)
                e.code[running++] = static_cast<std::uint8_t>(Byte_at(r, 9 + 2 * b));
        } else {
            e.pc = address;
            e.has_end = true;
        }
    }
    // With an end record the start is where the last record left the running address, otherwise it
    // is the first record's address. Three bytes at 0x0100 followed by an end record for 0x0200
    // give 0x0200; without that end record the result is 0x0100.
    e.start = e.has_end ? running : first;
}

// CODE memory and PC that no file could produce by chance.
void Fill_pattern(Simulator& sim) {
    // The i >> 8 term makes the 256-byte pages differ: cell 0 holds 0x5A and cell 256 holds 0x5B.
    // Without it a write to the wrong page could go unnoticed.
    for (std::size_t i = 0; i < sim.m.Code_memory.size(); ++i)
        sim.m.Code_memory[i] = static_cast<std::uint8_t>(i * 37 + (i >> 8) + 0x5A);
    sim.m.PC = 0xA55A;
}

void Check_save_command(std::string_view text) {
    // Only the first line is used as the command; min covers a text with no line break, where the
    // search returns npos.
    text = text.substr(0, std::min(text.find_first_of("\r\n"), text.size()));
    std::string name;
    Hex_param from, to;
    Parse_save_command(text, name, from, to);
    for (const Hex_param* p : {&from, &to}) {
        if (!p->valid) continue;
        Fuzz_require(!p->text.empty() && p->text.size() <= 4, "a valid address has 1 to 4 digits");
        unsigned value = 0;
        for (char c : p->text) value = value * 16 + static_cast<unsigned>(Digit(c));
        Fuzz_require(value == p->value, "a valid address has the value of its digits");
    }
    Fuzz_require(!to.valid || to.value >= from.value, "a valid second address is not below the first");
}

}  // namespace

int Fuzz_hex_file(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = As_text(data, size);
    Check_save_command(text);

    Memory_file file(text);
    const std::optional<std::vector<std::string>> records = Accepted_records(text);
    Fuzz_require(Check_hex_file(file.Path()) == records.has_value(),
                 "Check_hex_file agrees with the record rules");

    auto sim = Make_simulator();
    Fill_pattern(*sim);
    auto expected = std::make_unique<Expected_load>();
    // The expectation starts as a copy of the patterned memory, so cells that no record touches
    // are compared too. For a refused file it stays that way, and the two common checks below then
    // prove that nothing changed.
    expected->code = sim->m.Code_memory;
    expected->pc = sim->m.PC;
    const Hex_load_result loaded = Load_hex_file(*sim, file.Path());
    if (!records) {
        Fuzz_require(loaded.status == Hex_status::Not_hex, "a refused file is not HEX");
        Fuzz_require(loaded.error == Hex_error_text(Hex_status::Not_hex, file.Path()),
                     "a refused file gives the not-HEX text");
    } else {
        Apply(*records, *expected);
        Fuzz_require(loaded.ok() && loaded.error.empty(), "an accepted file loads");
        Fuzz_require(loaded.has_records == !records->empty(), "has_records tells an empty file");
        Fuzz_require(loaded.has_end_record == expected->has_end, "the end record is seen");
        Fuzz_require(!loaded.has_end_record || loaded.end_address == expected->pc,
                     "the end address is the record's");
        Fuzz_require(records->empty() || loaded.start_address == expected->start,
                     "the window start follows the records");
    }
    Fuzz_require(sim->m.Code_memory == expected->code, "CODE memory holds exactly the records");
    Fuzz_require(sim->m.PC == expected->pc, "the PC is the end record's or unchanged");
    if (!records) return 0;

    // What was loaded saves as HEX and loads back the same.
    const std::uint16_t from = records->empty() ? 0 : loaded.start_address;
    // The sum is computed as int, so it cannot wrap before min caps it: from 0xFFF0 gives to
    // 0xFFFF. At most 301 bytes are saved.
    const std::uint16_t to = static_cast<std::uint16_t>(std::min(from + 300, 0xFFFF));
    std::ostringstream saved;
    Fuzz_require(Save_hex_file(saved, *sim, from, to), "saving into memory succeeds");
    const std::optional<std::vector<std::string>> saved_records = Accepted_records(saved.str());
    Fuzz_require(saved_records.has_value(), "a saved file is HEX");
    auto again = Make_simulator();
    Memory_file saved_file(saved.str());
    Fuzz_require(Load_hex_file(*again, saved_file.Path()).ok(), "a saved file loads");
    // The range includes its last address, hence the + 1. Cells outside it are not compared,
    // because the second simulator never got the pattern.
    Fuzz_require(std::equal(again->m.Code_memory.begin() + from,
                            again->m.Code_memory.begin() + to + 1,
                            sim->m.Code_memory.begin() + from),
                 "a saved range loads back the same");
    Fuzz_require(again->m.PC == sim->m.PC, "the saved end record carries the PC");
    return 0;
}

}  // namespace tavro
