// Bad input for every file reader and writer: malformed, truncated,
// oversized, binary and empty files, and the file system getting in the way
// (unreadable files, directories, odd names, read-only directories, a full
// disk). Each case gives its message and changes nothing: not the machine,
// not the settings, not a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/simulator.h"
#include "files/file_system.h"
#include "files/hostile_fs.h"
#include "files/intel_hex.h"
#include "files/pick_list.h"
#include "files/settings_fixture.h"
#include "files/state_file.h"
#include "files/temp_dir.h"
#include "files/trace_listing.h"
#include "targets/settings_bundle.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Join_lines;
using testing::Files_below;
using testing::Lines_of;

// A fixed time given to each store in these tests, so the text of a state file does not depend on
// the clock of the run.
constexpr Date_time Stored_at{1996, 3, 5, 2, 9, 7, 3, 45};

// Builds one Intel HEX record without its line end. The checksum is the two's complement of the
// sum of all bytes in the record: Record(1, 0, 0, {1}) sums to 1 + 0 + 0 + 1 = 2, and 256 - 2 =
// 254 gives ":0100000001FE". The count is printed as given and not compared with data.size(), so
// the caller keeps the two equal.
std::string Record(unsigned count, unsigned address, unsigned type, const std::vector<int>& data) {
    // Holds the longest piece, the eight digits of the header with their closing NUL, as long as
    // count and type fit a byte and address fits 16 bits.
    char buffer[16];
    std::string line = ":";
    // The address counts as its two bytes: 0x0120 adds 0x01 + 0x20 = 0x21.
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(buffer, sizeof buffer, "%02X%04X%02X", count, address, type);
    line += buffer;
    for (int b : data) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        line += buffer;
        sum += static_cast<unsigned>(b);
    }
    // The outer remainder matters when the sum is a multiple of 256: 256 - 0 would print as the
    // three digits "100", and the record needs "00".
    std::snprintf(buffer, sizeof buffer, "%02X", (256 - sum % 256) % 256);
    return line + buffer;
}

// CODE memory and PC that no file could produce by chance.
void Fill_pattern(Simulator& sim) {
    // 37 is odd, so the 256 cells of one page all differ, and i >> 8 shifts each page by one from
    // the page before. Cell 0 holds 0x5A, cell 1 holds 0x7F and cell 256 holds 0x5B, so data
    // loaded at a wrong place or shifted by a page shows up as well.
    for (std::size_t i = 0; i < sim.m.Code_memory.size(); ++i)
        sim.m.Code_memory[i] = static_cast<std::uint8_t>(i * 37 + (i >> 8) + 0x5A);
    sim.m.PC = 0xA55A;
}

// Compares with a second simulator that gets the same pattern, so it can be true only for a sim
// that went through Fill_pattern first. It looks at CODE memory and PC; a change to another
// register would not be noticed here.
bool Untouched(const Simulator& sim) {
    auto fresh = Make_simulator();
    Fill_pattern(*fresh);
    return sim.m.Code_memory == fresh->m.Code_memory && sim.m.PC == fresh->m.PC;
}

// ---------------------------------------------------------------- HEX files

struct Hex_row {
    // Also becomes the last part of the test's name, so it must be unique in its suite and made of
    // letters, digits or underscores, as gtest demands.
    const char* name;
    std::string content;
    bool accepted;  // an empty file is HEX: it loads nothing
    int good_lines_before = 0;  // sound records put before content when the test runs
};

// Declared ahead because the test body below builds its file with it.
std::string Good_lines(int count);

// gtest calls this to show a parameter. Without it a failure would print the raw bytes of the
// struct instead of the row's name.
void PrintTo(const Hex_row& row, std::ostream* out) { *out << row.name; }

class Hex_bad_input : public testing::Temp_dir_test,
                      public ::testing::WithParamInterface<Hex_row> {};

// Writes the row's file, asks both the quick check and the loader about it, and then compares
// machine and file with what they were. A row with good_lines_before proves that sound records
// ahead of the fault are not loaded either.
TEST_P(Hex_bad_input, GivesItsMessageAndLoadsNothing) {
    const Hex_row& row = GetParam();
    // Large contents are built here: a row's value is made in every test process.
    const std::string content = Good_lines(row.good_lines_before) + row.content;
    Write("PROG.HEX", content);
    const std::string path = Path("PROG.HEX");
    // The expected text below contains the path, and the loader leaves long paths out of its
    // messages (see LongPathsAreNotNamed). A deep temporary directory therefore stops the test
    // here instead of failing on a confusing text.
    ASSERT_LT(path.size(), 39u);  // the message names the file
    auto sim = Make_simulator();
    Fill_pattern(*sim);

    // The check without a simulator must come to the same verdict as the load that follows.
    EXPECT_EQ(Check_hex_file(path), row.accepted);
    const Hex_load_result result = Load_hex_file(*sim, path);
    // The accepted rows hold no record at all, so success goes with has_records being false, and
    // the machine must still be untouched.
    if (row.accepted) {
        EXPECT_TRUE(result.ok());
        EXPECT_FALSE(result.has_records);
    } else {
        EXPECT_EQ(result.status, Hex_status::Not_hex);
        EXPECT_EQ(result.error, " " + path + " is not HEX file, press ESC");
    }
    EXPECT_TRUE(Untouched(*sim));
    // Reading must leave the file as it was, byte for byte.
    EXPECT_EQ(Read("PROG.HEX"), content);
}

// Makes count valid data records of 16 equal bytes, without an end record, so that a row's content
// can follow directly. Each line is 43 characters and CR LF, 45 bytes, so 48000 of them give
// 2160000 bytes. The address is masked to 16 bits: record 4095 lies at 0xFFF0 and record 4096
// starts again at 0, which keeps each record well formed however many are asked for.
std::string Good_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += Record(16, static_cast<unsigned>(16 * i) & 0xFFFF, 0,
                       std::vector<int>(16, i & 0xFF)) + "\r\n";
    return text;
}

// A linear congruential generator with a fixed seed: the bytes look random but are the same in
// each run, so a failure can be repeated. The unsigned arithmetic wraps at 32 bits by definition,
// and the top byte is taken because the low bits of such a generator repeat after a short period.
std::string Pseudo_random_bytes(std::size_t n) {
    std::string bytes;
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245 + 12345;
        bytes += static_cast<char>(x >> 24);
    }
    return bytes;
}

// The sound record used in many rows is ":03000000020030CB": 03 + 02 + 30 is 0x35, and 0x100 -
// 0x35 is 0xCB, so a row differs from a good file just by the fault it is named after. Contents
// with a NUL pass their length, since std::string would otherwise stop at the first one. Literals
// such as "\0" "030CB" are split because the escape would swallow the digits that follow it.
INSTANTIATE_TEST_SUITE_P(
    Files, Hex_bad_input,
    ::testing::Values(
        // malformed
        Hex_row{"LowerCaseDigits", ":03000000020030cb\r\n:00000001FF\r\n", false},
        Hex_row{"WrongChecksum", ":03000000020030CC\r\n:00000001FF\r\n", false},
        Hex_row{"NoColon", "03000000020030CB\r\n", false},
        Hex_row{"TrailingBlank", ":03000000020030CB \r\n:00000001FF\r\n", false},
        Hex_row{"EmptyLineBetween", ":03000000020030CB\r\n\r\n:00000001FF\r\n", false},
        Hex_row{"LineAfterEndRecord", ":00000001FF\r\n:03000000020030CB\r\n", false},
        Hex_row{"EmptyLineAfterEndRecord", ":03000000020030CB\r\n:00000001FF\r\n\r\n", false},
        Hex_row{"CountLongerThanLine", ":04000000020030CB\r\n", false},
        Hex_row{"CountZeroButData", ":0000000000\r\n", false},
        Hex_row{"LetterBeyondF", ":0300000002G030CB\r\n", false},
        Hex_row{"GoodRecordsBeforeABadOne", ":03000000020030CC\r\n", false, 50},
        // truncated
        Hex_row{"RecordCutInTheMiddle", ":03000000020030CB\r\n:0300030002", false},
        Hex_row{"EndRecordCut", ":03000000020030CB\r\n:000000", false},
        Hex_row{"OnlyAColon", ":", false},
        Hex_row{"CutAfterManyRecords", ":1000", false, 200},
        // oversized
        Hex_row{"RecordOf123Bytes", Record(123, 0, 0, std::vector<int>(123, 0xAA)) + "\r\n", false},
        Hex_row{"LineOf100000Characters", ":" + std::string(100000, '0') + "\r\n", false},
        Hex_row{"BadRecordAfterTwoMegabytes", Record(1, 0, 0, {1}).substr(1) + "\r\n", false,
                48000},
        // binary
        Hex_row{"ExecutableHeader", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0", 12), false},
        Hex_row{"NulInsideARecord", std::string(":0300000002\0" "030CB\r\n", 18), false},
        Hex_row{"Utf16Text", std::string("\xFF\xFE:\0" "0\0" "0\0", 8), false},
        Hex_row{"RandomBytes", Pseudo_random_bytes(4096), false},
        Hex_row{"OnlyLineEnds", "\r\n\r\n", false},
        // empty
        Hex_row{"EmptyFile", "", true},
        Hex_row{"OnlyCtrlZ", "\x1A", true}),
    [](const auto& info) { return std::string(info.param.name); });

class Hex_file_system : public testing::Temp_dir_test {};

// A missing file has a status of its own, apart from Not_hex, and the quick check answers false
// for it too.
TEST_F(Hex_file_system, MissingFileIsNotFound) {
    auto sim = Make_simulator();
    Fill_pattern(*sim);
    const std::string path = Path("NOSUCH.HEX");
    const Hex_load_result result = Load_hex_file(*sim, path);
    EXPECT_EQ(result.status, Hex_status::Not_found);
    EXPECT_EQ(result.error, " " + path + "  File not found, press ESC");
    EXPECT_FALSE(Check_hex_file(path));
    EXPECT_TRUE(Untouched(*sim));
}

// On Linux a directory can be opened for reading and fails only when it is read, so a successful
// open does not yet prove that there is a file. The loader must report it like a missing one.
TEST_F(Hex_file_system, DirectoryIsNotFound) {
    fs::create_directory(Path("DIR.HEX"));
    auto sim = Make_simulator();
    Fill_pattern(*sim);
    const Hex_load_result result = Load_hex_file(*sim, Path("DIR.HEX"));
    EXPECT_EQ(result.status, Hex_status::Not_found);
    EXPECT_EQ(result.error, " " + Path("DIR.HEX") + "  File not found, press ESC");
    EXPECT_FALSE(Check_hex_file(Path("DIR.HEX")));
    EXPECT_TRUE(Untouched(*sim));
}

// The content is a valid HEX file, so the permission bits are the only reason to refuse it. Root
// ignores those bits, which is why the load goes through Run_unprivileged. The lambda returns the
// message and the state of its own simulator as one string, to be compared outside.
TEST_F(Hex_file_system, UnreadableFileIsNotFound) {
    Write("LOCKED.HEX", ":03000000020030CB\r\n:00000001FF\r\n");
    fs::permissions(Path("LOCKED.HEX"), fs::perms::none);
    testing::Open_for_everyone(dir_);
    const std::string seen = testing::Run_unprivileged([&] {
        auto sim = Make_simulator();
        Fill_pattern(*sim);
        const Hex_load_result result = Load_hex_file(*sim, Path("LOCKED.HEX"));
        return result.error + (Untouched(*sim) ? "|untouched" : "|changed");
    });
    EXPECT_EQ(seen, " " + Path("LOCKED.HEX") + "  File not found, press ESC|untouched");
}

// The 40 letters of the directory name alone are more than the 38 characters the tests above allow
// for a path, so this holds wherever the temporary directory lies. The short messages differ from
// the long ones in capitals and blanks too, and the comparison is exact.
TEST_F(Hex_file_system, LongPathsAreNotNamed) {
    const std::string long_dir = Path(std::string(40, 'D'));
    fs::create_directory(long_dir);
    std::ofstream(long_dir + "/BAD.HEX") << "junk";
    auto sim = Make_simulator();
    EXPECT_EQ(Load_hex_file(*sim, long_dir + "/BAD.HEX").error, " Is not HEX file, press ESC");
    EXPECT_EQ(Load_hex_file(*sim, long_dir + "/NONE.HEX").error, " File not Found, press ESC");
}

// The content would load without trouble, putting 0x02 in cell 0 where the pattern has 0x5A. The
// refusal therefore has to come from the extension, in capitals and in small letters.
TEST_F(Hex_file_system, ExecutableNamesAreNotHexWhateverTheyHold) {
    for (const char* name : {"PROG.EXE", "prog.com"}) {
        SCOPED_TRACE(name);
        Write(name, ":03000000020030CB\r\n:00000001FF\r\n");
        auto sim = Make_simulator();
        Fill_pattern(*sim);
        EXPECT_EQ(Load_hex_file(*sim, Path(name)).status, Hex_status::Not_hex);
        EXPECT_TRUE(Untouched(*sim));
    }
}

// The name holds a blank, a two-byte UTF-8 letter and the byte 0xFF, which is not valid in UTF-8.
// Paths must be passed on as plain bytes, without any conversion.
TEST_F(Hex_file_system, NamesWithBlanksAndNonAsciiBytesLoad) {
    const std::string name = "my prog \xC3\xA9\xFF.hex";
    Write(name, ":03000000020030CB\r\n:00000001FF\r\n");
    auto sim = Make_simulator();
    const Hex_load_result result = Load_hex_file(*sim, Path(name));
    ASSERT_TRUE(result.ok()) << result.error;
    // The record carries 02 00 30 for address 0; the two cells checked are those with a nonzero
    // byte.
    EXPECT_EQ(sim->m.Code_memory[0], 0x02);
    EXPECT_EQ(sim->m.Code_memory[2], 0x30);
    // The same kind of name in an error message: its bytes must come back unchanged there as well.
    Write("bad \xC3\xA9.hex", "junk");
    EXPECT_EQ(Load_hex_file(*sim, Path("bad \xC3\xA9.hex")).error,
              " " + Path("bad \xC3\xA9.hex") + " is not HEX file, press ESC");
}

struct Save_case {
    const char* name;
    // Each refusal below is run once per mode, as replacing and appending must both leave the old
    // file whole.
    Save_mode mode;
};

void PrintTo(const Save_case& row, std::ostream* out) { *out << row.name; }

class Hex_save_refused : public testing::Temp_dir_test,
                         public ::testing::WithParamInterface<Save_case> {};

// OLD.HEX itself stays writable and only its directory refuses. A save that opened the file in
// place would get through and could destroy the old content, so the expected write error shows
// that saving depends on the directory.
TEST_P(Hex_save_refused, ReadOnlyDirectoryKeepsTheOldFile) {
    const std::string old = ":0100000055AA\r\n:00000001FF\r\n";
    Write("OLD.HEX", old);
    testing::Writable_by_everyone(Path("OLD.HEX"));
    testing::Open_for_everyone(dir_);
    // Follows the creation of OLD.HEX, because a directory without write permission takes no new
    // file.
    fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Taken after the set-up, so any difference found later comes from the save.
    const auto before = Files_below(dir_);
    const std::string error = testing::Run_unprivileged([&] {
        auto sim = Make_simulator();
        return Save_hex_to_path(*sim, Path("OLD.HEX"), 0, 0xFF, GetParam().mode).error;
    });
    EXPECT_EQ(error, " " + Path("OLD.HEX") + "  Write error, press ESC");
    EXPECT_EQ(Files_below(dir_), before);
}

// The old file is written while there is still room, then the disk is filled, and the snapshot
// comes last so that whatever Fill leaves behind counts as part of the state before. Equal
// snapshots at the end mean that the old file is still there and no partly written one lies beside
// it.
TEST_P(Hex_save_refused, FullDiskKeepsTheOldFileAndLeavesNoWorkFile) {
    testing::Tiny_disk disk(Path("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs needs root";
    const std::string target = disk.dir() + "/OLD.HEX";
    std::ofstream(target, std::ios::binary) << ":0100000055AA\r\n:00000001FF\r\n";
    disk.Fill();
    const auto before = Files_below(disk.dir());
    auto sim = Make_simulator();
    // The full 64 KB are asked for: at two digits a byte they would need at least 131072
    // characters of HEX text.
    const Hex_save_result result = Save_hex_to_path(*sim, target, 0, 0xFFFF, GetParam().mode);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, " " + target + "  Write error, press ESC");
    EXPECT_EQ(Files_below(disk.dir()), before);
}

// A plain file cannot take the place of a directory by a rename. The text of the error is left
// open here; what counts is the refusal, the directory and that no KLEM51.TMP is left.
TEST_P(Hex_save_refused, DirectoryAsTargetStays) {
    fs::create_directory(Path("OUT.HEX"));
    auto sim = Make_simulator();
    const Hex_save_result result = Save_hex_to_path(*sim, Path("OUT.HEX"), 0, 0xF, GetParam().mode);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(fs::is_directory(Path("OUT.HEX")));
    EXPECT_FALSE(fs::exists(Path("KLEM51.TMP")));
}

// Linux itself allows * and ? in file names, so the system would create such files without
// complaint. The refusal must be made by the save code before it touches the directory.
TEST_P(Hex_save_refused, MaskNamesAreNeverWritten) {
    const auto before = Files_below(dir_);
    auto sim = Make_simulator();
    for (const char* name : {"*.HEX", "PROG?.HEX", "*.*"}) {
        SCOPED_TRACE(name);
        const Hex_save_result result = Save_hex_to_path(*sim, Path(name), 0, 0xF, GetParam().mode);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, " " + Path(name) + "  Write error, press ESC");
    }
    EXPECT_EQ(Files_below(dir_), before);
}

INSTANTIATE_TEST_SUITE_P(Modes, Hex_save_refused,
                         ::testing::Values(Save_case{"Overwrite", Save_mode::Overwrite},
                                           Save_case{"Append", Save_mode::Append}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------- state and pick list files

// A line of the file replaced, the file cut, or a content of its own.
struct Damage {
    // Used as part of the test's name, under the same limits as in Hex_row.
    const char* name;
    // Receives the text of a good file and returns the text to be tested. Rows for binary or empty
    // files ignore the argument.
    std::function<std::string(const std::string& good)> make;
    // A plain number, because the struct serves two readers with different status enums; the tests
    // cast their result to int to compare.
    int status;       // Restore_status or Pick_read_status as a number
    int error_line;   // 0: no line in the message
    // When set, it is used instead of error_line. It gets the good text, not the damaged one, so a
    // row that cuts the file has to work out from it where the reader will stop. A lambda fits
    // here as long as it captures nothing.
    int (*line_of)(const std::string& good) = nullptr;  // when it depends on the file
};

void PrintTo(const Damage& row, std::ostream* out) { *out << row.name; }

int Line_after_half(const std::string& good) {
    return static_cast<int>(Lines_of(good).size() / 2) + 1;
}
int Last_line(const std::string& good) { return static_cast<int>(Lines_of(good).size()); }
// For a reader that runs off the end of a complete file: the line it asks for next is the one it
// reports.
int Line_after_last(const std::string& good) { return Last_line(good) + 1; }

// Lines are counted from 1, as in the error messages. The line must exist, since the index is not
// checked.
std::string Replace_line(const std::string& good, int line, const std::string& text) {
    std::vector<std::string> lines = Lines_of(good);
    lines[static_cast<std::size_t>(line - 1)] = text;
    return Join_lines(lines);
}

// Keeps the first count lines. The count must not exceed the lines there are, because resize would
// then add empty ones.
std::string Keep_lines(const std::string& good, int count) {
    std::vector<std::string> lines = Lines_of(good);
    lines.resize(static_cast<std::size_t>(count));
    return Join_lines(lines);
}

// Cut inside a line, a few characters after it begins.
std::string Cut_inside_line(const std::string& good, int line) {
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) start = good.find("\r\n", start) + 2;
    // Five characters of the line remain, without a line end, so the line has to be longer than
    // that for the cut to fall inside it.
    return good.substr(0, start + 5);
}

class State_bad_input : public testing::Temp_dir_test,
                        public ::testing::WithParamInterface<Damage> {
protected:
    // Builds the text from a newly filled bundle and the fixed time, so each row damages the same
    // good file.
    static std::string Good_file() {
        testing::Settings_bundle a;
        testing::Fill_settings(a);
        testing::Fill_machine(a);
        return State_file_content(a.Refs(), Code_list_snapshot{}, Stored_at);
    }
};

// The target settings get a picture before the restore and another after it. Their equality is the
// real point: a reader that applied values while still parsing would leave half of a bad file
// behind, even with the right message.
TEST_P(State_bad_input, GivesItsMessageAndChangesNothing) {
    const Damage& row = GetParam();
    const std::string good = Good_file();
    const std::string content = row.make(good);
    // Worked out from the good text, as the damaged one may have lost the lines to be counted.
    const int error_line = row.line_of ? row.line_of(good) : row.error_line;
    Write("BAD.I51", content);
    Fuzz_settings b;
    const Settings_picture before(b);
    const Restore_result result = Restore_state(Path("BAD.I51"), b.Refs());
    EXPECT_EQ(static_cast<int>(result.status), row.status);
    // A wrong version is told by the status alone and carries an empty text; a bad file names the
    // line.
    if (error_line > 0)
        EXPECT_EQ(result.error, "  Restore file error in line " + std::to_string(error_line) +
                                    ", nothing changed ");
    else
        EXPECT_EQ(result.error, "");
    EXPECT_TRUE(Settings_picture(b) == before);
    EXPECT_EQ(Read("BAD.I51"), content);
}

// The enum values as numbers, in the form Damage::status needs.
constexpr int Wrong_version = static_cast<int>(Restore_status::Wrong_version);
constexpr int Bad_state = static_cast<int>(Restore_status::Bad_file);

INSTANTIATE_TEST_SUITE_P(
    Files, State_bad_input,
    ::testing::Values(
        // malformed
        Damage{"VersionOneCharacterOff",
               [](const std::string& g) { return Replace_line(g, 1, Version_line().substr(1) + "X"); },
               Wrong_version, 0},
        Damage{"LetterForARegister",
               [](const std::string& g) { return Replace_line(g, 18, "PC A B"); }, Bad_state, 18},
        Damage{"NegativeCycleCount",
               [](const std::string& g) { return Replace_line(g, 19, " -99999999999  1E-6  12"); },
               Bad_state, 19},
        Damage{"NotANumberFrequency",
               [](const std::string& g) { return Replace_line(g, 19, " 0  1E-6  nan"); }, Bad_state,
               19},
        Damage{"InfiniteFrequency",
               [](const std::string& g) { return Replace_line(g, 19, " 0  1E-6  1E+9999"); },
               Bad_state, 19},
        Damage{"NegativeFrequency",
               [](const std::string& g) { return Replace_line(g, 19, " 0  1E-6  -12"); }, Bad_state,
               19},
        // truncated
        Damage{"OnlyTheVersionLine", [](const std::string& g) { return Keep_lines(g, 1); },
               Bad_state, 2},
        Damage{"HalfTheLines",
               [](const std::string& g) {
                   return Keep_lines(g, static_cast<int>(Lines_of(g).size() / 2));
               },
               Bad_state, 0, Line_after_half},
        Damage{"CutInsideTheInternalRam", [](const std::string& g) { return Cut_inside_line(g, 17); },
               Bad_state, 17},
        Damage{"CutInsideTheLastLine",
               [](const std::string& g) { return g.substr(0, g.size() - 20); }, Bad_state, 0,
               [](const std::string& g) { return Last_line(g.substr(0, g.size() - 20)); }},
        // oversized
        Damage{"DateLineOfAMegabyte",
               [](const std::string& g) { return Replace_line(g, 2, std::string(1 << 20, '7')); },
               Bad_state, 2},
        Damage{"ByteValueOf20Digits",
               [](const std::string& g) {
                   // The number is beyond a signed 64-bit integer, whose limit is about 9.2E18, so
                   // a reader that let it wrap could take the result for a byte.
                   return Replace_line(g, 17, "12345678901234567890 " + std::string(127 * 2, ' '));
               },
               Bad_state, 17},
        Damage{"PickCountBeyondTheFile",
               [](const std::string& g) { return Replace_line(g, 27, "2147483647  PCK"); },
               Bad_state, 0, Line_after_last},
        // binary
        Damage{"BinaryGarbage",
               [](const std::string&) { return Pseudo_random_bytes(5000); }, Wrong_version, 0},
        Damage{"VersionLineThenBinary",
               [](const std::string&) {
                   // The length is given because the text begins with a NUL and would otherwise be
                   // empty.
                   return Version_line() + "\r\n" + std::string("\0\x01\xFE\xFF\x80", 5);
               },
               Bad_state, 2},
        Damage{"NulInsideANumber",
               [](const std::string& g) { return Replace_line(g, 16, std::string("1\0", 2)); },
               Bad_state, 16},
        // empty
        Damage{"EmptyFile", [](const std::string&) { return std::string(); }, Wrong_version, 0},
        Damage{"OnlyCtrlZ", [](const std::string&) { return std::string("\x1A"); }, Wrong_version,
               0}),
    [](const auto& info) { return std::string(info.param.name); });

class State_file_system : public testing::Temp_dir_test {
protected:
    // Restores path in a fresh state; the error text and whether anything changed.
    static std::string Restore_outcome(const std::string& path) {
        // Each call starts with settings of its own, so one outcome cannot affect the next. Text
        // and verdict are joined into one string, which lets a single comparison cover both and
        // suits the tests that call this through Run_unprivileged.
        Fuzz_settings b;
        const Settings_picture before(b);
        const Restore_result result = Restore_state(path, b.Refs());
        return result.error + (Settings_picture(b) == before ? "|untouched" : "|changed");
    }
};

// The middle of the message is the system's own text for the error, framed by two blanks before
// and one after; the frame is part of the comparison.
TEST_F(State_file_system, MissingFileIsAReadError) {
    EXPECT_EQ(Restore_outcome(Path("NOSUCH.I51")),
              "  Read error: No such file or directory |untouched");
}

TEST_F(State_file_system, DirectoryIsAReadError) {
    fs::create_directory(Path("DIR.I51"));
    EXPECT_EQ(Restore_outcome(Path("DIR.I51")), "  Read error: Is a directory |untouched");
}

// The file comes from a real store, so nothing but its mode can make the restore fail.
TEST_F(State_file_system, UnreadableFileIsAReadError) {
    testing::Settings_bundle a;
    ASSERT_TRUE(Store_state(Path("LOCKED.I51"), a.Refs(), Code_list_snapshot{}, Stored_at).ok);
    fs::permissions(Path("LOCKED.I51"), fs::perms::none);
    testing::Open_for_everyone(dir_);
    EXPECT_EQ(testing::Run_unprivileged([&] { return Restore_outcome(Path("LOCKED.I51")); }),
              "  Read error: Permission denied |untouched");
}

TEST_F(State_file_system, NamesWithBlanksAndNonAsciiBytesStoreAndRestore) {
    const std::string path = Path("my state \xC3\xA9\xFF.i51");
    testing::Settings_bundle a;
    testing::Fill_machine(a);
    ASSERT_TRUE(Store_state(path, a.Refs(), Code_list_snapshot{}, Stored_at).ok);
    // A second bundle that was not filled, so the values checked below must have come through the
    // file.
    testing::Settings_bundle b;
    const Restore_result result = Restore_state(path, b.Refs());
    ASSERT_EQ(result.status, Restore_status::Restored) << result.error;
    EXPECT_EQ(b.sim->m.PC, 0x1234);
    // The store went under this very name, and after the restore the list holds one entry with it,
    // byte for byte.
    ASSERT_EQ(b.picks.count, 1);
    EXPECT_EQ(b.picks.entries[0].name, path);
}

// Tries a name that exists and one that does not. Both need a change in the directory, so both
// fail alike, although OLD.I51 itself may be written.
TEST_F(State_file_system, StoreIntoAReadOnlyDirectoryChangesNoFile) {
    Write("OLD.I51", "old state");
    testing::Writable_by_everyone(Path("OLD.I51"));
    testing::Open_for_everyone(dir_);
    fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto before = Files_below(dir_);
    const std::string seen = testing::Run_unprivileged([&] {
        testing::Settings_bundle a;
        std::string text;
        for (const char* name : {"OLD.I51", "NEW.I51"}) {
            const File_result r = Store_state(Path(name), a.Refs(), Code_list_snapshot{}, Stored_at);
            text += r.error + "|";
        }
        // The count is added to the text because the bundle lives only inside the lambda. It must
        // be 0: a refused store puts no name in the pick list.
        return text + std::to_string(a.picks.count);
    });
    EXPECT_EQ(seen, "  Store failed: Permission denied |  Store failed: Permission denied |0");
    EXPECT_EQ(Files_below(dir_), before);
}

// As with the HEX save, the old file goes in before the disk is filled and the snapshot is taken
// after it.
TEST_F(State_file_system, StoreOnAFullDiskKeepsTheOldFile) {
    testing::Tiny_disk disk(Path("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs needs root";
    const std::string target = disk.dir() + "/STORE.I51";
    std::ofstream(target, std::ios::binary) << "old state";
    disk.Fill();
    const auto before = Files_below(disk.dir());
    testing::Settings_bundle a;
    const File_result result = Store_state(target, a.Refs(), Code_list_snapshot{}, Stored_at);
    EXPECT_EQ(result.error, "  Store failed: No space left on device ");
    EXPECT_EQ(a.picks.count, 0);
    EXPECT_EQ(Files_below(disk.dir()), before);
}

// An empty name is completed with the mask "*.*": no file may get that name.
TEST_F(State_file_system, StoreToAMaskNameWritesNothing) {
    // One bundle serves both names, so the count at the end covers the two attempts together.
    testing::Settings_bundle a;
    for (const char* name : {"*.*", "ST?RE.I51"}) {
        SCOPED_TRACE(name);
        const File_result r = Store_state(Path(name), a.Refs(), Code_list_snapshot{}, Stored_at);
        EXPECT_EQ(r.error, "  Store failed: Invalid argument ");
    }
    EXPECT_EQ(a.picks.count, 0);
    EXPECT_TRUE(Files_below(dir_).empty());
}

TEST_F(State_file_system, StoreOverADirectoryLeavesIt) {
    fs::create_directory(Path("DIR.I51"));
    testing::Settings_bundle a;
    const File_result result = Store_state(Path("DIR.I51"), a.Refs(), Code_list_snapshot{}, Stored_at);
    EXPECT_FALSE(result.ok);
    // Tests just the beginning of the message, as rfind with position 0 can match nowhere else.
    // The rest is the system's text, which may differ with the step that fails.
    EXPECT_EQ(result.error.rfind("  Store failed: ", 0), 0u) << result.error;
    EXPECT_TRUE(fs::is_directory(Path("DIR.I51")));
    EXPECT_EQ(Files_below(dir_).size(), 1u);  // the directory, no work file beside it
}

// ----------------------------------------------------------------- pick list

class Pick_bad_input : public testing::Temp_dir_test,
                       public ::testing::WithParamInterface<Damage> {
protected:
    // Settings only: unlike the good state file, this one is made without filling the machine.
    static std::string Good_file() {
        testing::Settings_bundle a;
        testing::Fill_settings(a);
        return Pick_file_content(a.Refs());
    }
};

// The same plan as for state files, with the reader of the pick list: the damaged text is written,
// read into settings of its own, and the pictures before and after must agree.
TEST_P(Pick_bad_input, GivesItsMessageAndChangesNothing) {
    const Damage& row = GetParam();
    const std::string good = Good_file();
    const std::string content = row.make(good);
    const int error_line = row.line_of ? row.line_of(good) : row.error_line;
    Write("TAVRO.PCK", content);
    Fuzz_settings b;
    const Settings_picture before(b);
    const Pick_read_result result = Read_pick_file(Path("TAVRO.PCK"), b.Refs());
    EXPECT_EQ(static_cast<int>(result.status), row.status);
    // As with the state file, only a bad file has a message with a line; another version gives the
    // status and an empty text.
    if (error_line > 0)
        EXPECT_EQ(result.error,
                  "  PCK file error in line " + std::to_string(error_line) + ", file ignored ");
    else
        EXPECT_EQ(result.error, "");
    EXPECT_TRUE(Settings_picture(b) == before);
    EXPECT_EQ(Read("TAVRO.PCK"), content);
}

// Numbers again, since Damage is shared with the state file tests.
constexpr int Pick_wrong_version = static_cast<int>(Pick_read_status::Wrong_version);
constexpr int Bad_pick = static_cast<int>(Pick_read_status::Bad_file);

INSTANTIATE_TEST_SUITE_P(
    Files, Pick_bad_input,
    ::testing::Values(
        // malformed
        Damage{"OtherVersion", [](const std::string& g) { return Replace_line(g, 1, "TAVRO.PCK 4.5"); },
               Pick_wrong_version, 0},
        Damage{"LetterForABreakAddress",
               [](const std::string& g) { return Replace_line(g, 10, "0 0 X 0 0"); }, Bad_pick, 10},
        Damage{"ZeroFrequency",
               [](const std::string& g) { return Replace_line(g, 18, " 0.00000000000000E+0000"); },
               Bad_pick, 18},
        Damage{"FrequencyInWords",
               [](const std::string& g) { return Replace_line(g, 18, "twelve"); }, Bad_pick, 18},
        Damage{"MapValueAbove255",
               [](const std::string& g) { return Replace_line(g, 19, "256"); }, Bad_pick, 19},
        // truncated
        Damage{"OnlyTheVersionLine", [](const std::string& g) { return Keep_lines(g, 1); }, Bad_pick,
               2},
        Damage{"HalfTheLines",
               [](const std::string& g) {
                   return Keep_lines(g, static_cast<int>(Lines_of(g).size() / 2));
               },
               Bad_pick, 0, Line_after_half},
        Damage{"LastEntryWithoutItsToText",
               [](const std::string& g) { return Keep_lines(g, Last_line(g) - 1); }, Bad_pick, 0,
               Last_line},
        Damage{"CutInsideTheMapLine", [](const std::string& g) { return Cut_inside_line(g, 20); },
               Bad_pick, 20},
        // oversized
        Damage{"BreakAddressOf30Digits",
               [](const std::string& g) {
                   // Thirty digits do not fit any 64-bit integer, which holds at most twenty, so
                   // the conversion itself must report the overflow.
                   return Replace_line(g, 10, std::string(30, '9') + " 0 0 0 0");
               },
               Bad_pick, 10},
        Damage{"RunModeLineOfAMegabyte",
               [](const std::string& g) { return Replace_line(g, 24, std::string(1 << 20, '1')); },
               Bad_pick, 24},
        // binary
        Damage{"BinaryGarbage", [](const std::string&) { return Pseudo_random_bytes(3000); },
               Pick_wrong_version, 0},
        Damage{"VersionLineThenBinary",
               [](const std::string&) {
                   return Version_line() + "\r\n" + std::string("\0\x01\xFE\xFF\x80", 5);
               },
               Bad_pick, 3},
        // empty
        Damage{"EmptyFile", [](const std::string&) { return std::string(); }, Pick_wrong_version, 0},
        Damage{"OnlyLineEnds", [](const std::string&) { return std::string("\r\n\r\n"); },
               Pick_wrong_version, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class Pick_file_system : public testing::Temp_dir_test {
protected:
    // The status is part of the outcome because a missing file has no text of its own, and without
    // the number it would look like a successful read.
    static std::string Read_outcome(const std::string& path) {
        Fuzz_settings b;
        const Settings_picture before(b);
        const Pick_read_result result = Read_pick_file(path, b.Refs());
        return std::to_string(static_cast<int>(result.status)) + "|" + result.error +
               (Settings_picture(b) == before ? "|untouched" : "|changed");
    }
};

// A pick file need not exist, so its absence is no error to show: the place for the message,
// between the two bars, stays empty.
TEST_F(Pick_file_system, MissingFileKeepsTheDefaultsQuietly) {
    EXPECT_EQ(Read_outcome(Path("TAVRO.PCK")),
              std::to_string(static_cast<int>(Pick_read_status::Not_found)) + "||untouched");
}

// Something is there under the name but cannot be read, so this counts as a bad file and is
// reported, unlike a missing one. The message gives the reason instead of a line.
TEST_F(Pick_file_system, DirectoryIsReported) {
    fs::create_directory(Path("TAVRO.PCK"));
    EXPECT_EQ(Read_outcome(Path("TAVRO.PCK")),
              std::to_string(Bad_pick) + "|  PCK file not read: Is a directory |untouched");
}

TEST_F(Pick_file_system, UnreadableFileIsReported) {
    testing::Settings_bundle a;
    ASSERT_TRUE(Write_pick_file(Path("TAVRO.PCK"), a.Refs()).ok);
    fs::permissions(Path("TAVRO.PCK"), fs::perms::none);
    testing::Open_for_everyone(dir_);
    EXPECT_EQ(testing::Run_unprivileged([&] { return Read_outcome(Path("TAVRO.PCK")); }),
              std::to_string(Bad_pick) + "|  PCK file not read: Permission denied |untouched");
}

// The file may be written and the directory may not, as in the tests for HEX and state files, so
// the old settings survive only if the writer leaves the file alone when the directory refuses.
TEST_F(Pick_file_system, WriteIntoAReadOnlyDirectoryChangesNoFile) {
    Write("TAVRO.PCK", "old settings");
    testing::Writable_by_everyone(Path("TAVRO.PCK"));
    testing::Open_for_everyone(dir_);
    fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto before = Files_below(dir_);
    EXPECT_EQ(testing::Run_unprivileged([&] {
                  testing::Settings_bundle a;
                  return Write_pick_file(Path("TAVRO.PCK"), a.Refs()).error;
              }),
              "  PCK file not written: Permission denied ");
    EXPECT_EQ(Files_below(dir_), before);
}

// A failed write must not cost the user the settings saved earlier, so the snapshot includes the
// old file as well as what fills the disk.
TEST_F(Pick_file_system, WriteOnAFullDiskKeepsTheOldFile) {
    testing::Tiny_disk disk(Path("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs needs root";
    const std::string target = disk.dir() + "/TAVRO.PCK";
    std::ofstream(target, std::ios::binary) << "old settings";
    disk.Fill();
    const auto before = Files_below(disk.dir());
    testing::Settings_bundle a;
    EXPECT_EQ(Write_pick_file(target, a.Refs()).error,
              "  PCK file not written: No space left on device ");
    EXPECT_EQ(Files_below(disk.dir()), before);
}

// The name travels by two ways, as a pick entry and as the last load name, and the list itself is
// stored under such a name. Both ways must give back the same bytes.
TEST_F(Pick_file_system, NamesWithBlanksAndNonAsciiBytesComeBack) {
    testing::Settings_bundle a;
    Add_pick_entry(a.picks, Pick_load, Path("my prog \xC3\xA9\xFF.hex"));
    a.names.Load_name = Path("my prog \xC3\xA9\xFF.hex");
    ASSERT_TRUE(Write_pick_file(Path("pick list \xC3\xA9.pck"), a.Refs()).ok);
    testing::Settings_bundle b;
    ASSERT_EQ(Read_pick_file(Path("pick list \xC3\xA9.pck"), b.Refs()).status,
              Pick_read_status::Read);
    EXPECT_EQ(b.picks.entries[0].name, Path("my prog \xC3\xA9\xFF.hex"));
    EXPECT_EQ(b.names.Load_name, Path("my prog \xC3\xA9\xFF.hex"));
}

// ------------------------------------------------------ read-only targets

// A file the user may not write (mode 444) in a directory the user may: a
// rename would replace it regardless, so every writer refuses, says so and
// leaves the file, the directory and the pick list as they were.
struct Read_only_row {
    // Ends up in the test's name, like the names in the other tables.
    const char* name;
    // Writes path; what it reported and how many pick entries it added.
    std::function<std::string(const std::string& path, int& picks_added)> write;
    // The whole text that write must return, blanks included.
    std::string error;
};

void PrintTo(const Read_only_row& row, std::ostream* out) { *out << row.name; }

class Read_only_target : public testing::Temp_dir_test,
                         public ::testing::WithParamInterface<Read_only_row> {};

// Rights are not dropped here, so the refusal is also expected when the tests run as root, whom
// permission bits do not stop. A writer therefore has to look at the mode of the target itself and
// cannot wait for the system to object.
TEST_P(Read_only_target, IsRefusedAndStaysAsItWas) {
    Write("MINE", "the user's own file\r\n");
    fs::permissions(Path("MINE"), fs::perms::owner_read | fs::perms::group_read |
                                      fs::perms::others_read);
    const auto before = Files_below(dir_);
    // Starts at -1 so that a row which forgets to set it fails the check for 0.
    int picks_added = -1;
    EXPECT_EQ(GetParam().write(Path("MINE"), picks_added), GetParam().error);
    EXPECT_EQ(picks_added, 0);
    EXPECT_EQ(Files_below(dir_), before);
    // A file put in place of the old one could bring a mode of its own, so the bits are compared
    // too.
    EXPECT_EQ(fs::status(Path("MINE")).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// Each writer puts its own words before the same reason. The last row calls Replace_file directly
// and so gets the bare reason, without the blanks around it.
INSTANTIATE_TEST_SUITE_P(
    Writers, Read_only_target,
    ::testing::Values(
        Read_only_row{"Store",
                      [](const std::string& path, int& added) {
                          testing::Settings_bundle a;
                          // Counted before the store, so the row reports the difference and does
                          // not rely on the list being empty at first.
                          const int count = a.picks.count;
                          const File_result r =
                              Store_state(path, a.Refs(), Code_list_snapshot{}, Stored_at);
                          added = a.picks.count - count;
                          return r.error;
                      },
                      "  Store failed: File is read-only "},
        Read_only_row{"PickList",
                      [](const std::string& path, int& added) {
                          testing::Settings_bundle a;
                          // Writing the pick list is not an action that adds a pick, so the row
                          // just reports 0; the same goes for the two listing rows.
                          added = 0;
                          return Write_pick_file(path, a.Refs()).error;
                      },
                      "  PCK file not written: File is read-only "},
        Read_only_row{"TraceListing",
                      [](const std::string& path, int& added) {
                          added = 0;
                          std::string errors;
                          // Opens once to replace and once to append, with a new listing each
                          // time. Each round adds its error and a bar, and "open" before the bar
                          // if the listing claims to be open after the refusal, so the expected
                          // text has the message twice and no "open".
                          for (const bool append : {false, true}) {
                              Listing_output listing;
                              errors += listing.Open(path, append).error;
                              errors += listing.Is_open() ? "open|" : "|";
                          }
                          return errors;
                      },
                      "  Listing not opened: File is read-only |"
                      "  Listing not opened: File is read-only |"},
        Read_only_row{"WholeFileListing",
                      [](const std::string& path, int& added) {
                          added = 0;
                          const File_result r = Replace_file(path, "a listing\r\n");
                          // The caller also gets a flag for this case. If the write fails for
                          // another reason, the returned text says so, and the failed comparison
                          // shows the cause.
                          return r.read_only ? r.error : "not refused as read-only: " + r.error;
                      },
                      "File is read-only"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
