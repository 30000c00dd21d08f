// Intel HEX files on real files in a temporary directory.
#include "files/intel_hex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "core/simulator.h"
#include "files/hostile_fs.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// Builds Intel HEX records and whole files as text, puts them in a fresh temporary directory and
// compares what the loader, the saver and the SAVE command parser do with them. Record computes
// its own checksum and so serves both as input to the loader and as the expected output of the
// saver. Loader tests fill a new simulator with marker values first, which makes an unwanted store
// or a moved PC visible. Saver tests go through a string stream for the exact text, or through
// Temp_dir for what happens to real files. Later tests add refused permissions, parallel saves and
// a stream that runs full.
std::string Hex(unsigned value, int digits) {
    static const char* d = "0123456789ABCDEF";
    std::string s(digits, '0');
    // Digits are filled from the right, one nibble at a time, so short values get leading zeros
    // and a value too wide loses its high nibbles: Hex(0x1A, 4) is 001A, Hex(0x1234, 2) is 34.
    for (int i = digits - 1; i >= 0; --i, value >>= 4) s[i] = d[value & 0xF];
    return s;
}

// A record line without its line end, checksum computed here.
std::string Record(unsigned type, unsigned address, const std::vector<unsigned>& data) {
    std::string line(1, ':');
    line += Hex(static_cast<unsigned>(data.size()), 2);
    line += Hex(address, 4);
    line += Hex(type, 2);
    // The checksum covers count, both address bytes, type and data, but not the colon. For Data3
    // that is 3 + 0 + 0 + 0 + 2 + 0 + 0x30 = 53, and 256 - 53 = 203 gives the CB at its end.
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    for (unsigned b : data) {
        line += Hex(b, 2);
        sum += b;
    }
    // The outer modulo turns the 256 that a sum divisible by 256 would give into 0, so the value
    // handed to Hex stays within one byte.
    return line + Hex((256 - sum % 256) % 256, 2);
}

// Owns one directory for the length of a test. Each object makes its own, so tests can count the
// directory's entries to prove that a save left nothing extra behind.
class Temp_dir {
public:
    Temp_dir() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and not
        // a literal. path_ takes its own copy of the result before pattern goes out of scope.
        std::string pattern = (fs::temp_directory_path() / "tavro-hex-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~Temp_dir() {
        // With an error_code, a failed removal is reported in ec and not thrown. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    std::string Write(const std::string& name, const std::string& content) const {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to the code under test.
        std::ofstream(File(name), std::ios::binary) << content;
        return File(name);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        // A file that can't be opened gives an empty string here, not an error, so comparing with
        // a non-empty expected text also proves that the file exists.
        s << in.rdbuf();
        return s.str();
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Stands in for the user interface and keeps what a load shows: the texts in order and the number
// of times the message line was restored.
class Recording_host : public Null_host {
public:
    std::vector<std::string> messages;
    int restores = 0;
    // The view doesn't own its characters, so a string is built from it that stays valid after the
    // call returns.
    void Show_message(std::string_view text) override { messages.emplace_back(text); }
    void Restore_message() override { ++restores; }
};

// ---------------------------------------------------------------- check

struct Check_case {
    const char* name;
    std::string content;
    bool accepted;
    // Rows about the content leave this out and get a plain .HEX name. The rows for executable
    // names set it, with content that would otherwise pass.
    const char* file_name = "PROG.HEX";
};

const std::string Data3 = Record(0, 0x0000, {0x02, 0x00, 0x30});  // :03000000020030CB
const std::string End = Record(1, 0x0000, {});                    // :00000001FF

// A record of n bytes has 11 + 2n characters: the colon, eight digits of header, the data and two
// of checksum. 122 bytes therefore make 255 characters and 123 make 257, the two sides of the
// length limit. The data starts 5, 42, 79 and goes on in steps of 37 modulo 256.
std::string Data_bytes(unsigned n) {
    std::vector<unsigned> data(n);
    for (unsigned i = 0; i < n; ++i) data[i] = (i * 37 + 5) & 0xFF;
    return Record(0, 0x0100, data);
}

class Hex_check : public ::testing::TestWithParam<Check_case> {};

TEST_P(Hex_check, AcceptsOnlyWellFormedFiles) {
    const Check_case& c = GetParam();
    Temp_dir dir;
    const std::string path = dir.Write(c.file_name, c.content);
    EXPECT_EQ(Check_hex_file(path), c.accepted);

    // Loading agrees with the check, and a refused file changes nothing.
    auto sim = Make_simulator();
    // These markers differ from the zeros of a new simulator, so a refused file that had stored
    // even a zero byte or reset PC would be noticed.
    sim->m.Code_memory.fill(0x5A);
    sim->m.PC = 0x4321;
    const Hex_load_result r = Load_hex_file(*sim, path);
    EXPECT_EQ(r.ok(), c.accepted);
    if (!c.accepted) {
        EXPECT_EQ(r.status, Hex_status::Not_hex);
        // ASSERT stops at the first changed address; EXPECT could print 65536 failures for one
        // cause.
        for (unsigned a = 0; a < 65536; ++a) ASSERT_EQ(sim->m.Code_memory[a], 0x5A) << a;
        EXPECT_EQ(sim->m.PC, 0x4321);
    }
}

// The refused rows mostly differ from a good file in a single point. Count_longer_than_line has
// the checksum that fits its count of 04 (4 + 2 + 0x30 = 0x36, so CA), which leaves the count as
// the sole reason to refuse it. Wrong_checksum_on_last_line comes after a good record, so the load
// has to check the whole file before it stores the first byte. Lf_cr gives two line ends, not one,
// and thus an empty line between them.
INSTANTIATE_TEST_SUITE_P(
    Intel_hex, Hex_check,
    ::testing::Values(
        Check_case{"Empty_file", "", true},
        Check_case{"Example_with_end_record", Data3 + "\r\n" + End + "\r\n", true},
        Check_case{"Lf_line_ends", Data3 + "\n" + End + "\n", true},
        Check_case{"Cr_line_ends", Data3 + "\r" + End + "\r", true},
        Check_case{"Mixed_line_ends", Data3 + "\n" + Data3 + "\r" + Data3 + "\r\n" + End, true},
        Check_case{"No_end_record", Data3 + "\r\n" + Data3 + "\r\n", true},
        Check_case{"Last_line_without_line_end", Data3 + "\r\n" + End, true},
        Check_case{"Ctrl_z_ends_the_file", Data3 + "\r\n" + End + "\r\n\x1Agarbage\r\n", true},
        Check_case{"Ctrl_z_inside_a_line_ends_it", Data3 + "\x1A" + "garbage", true},
        Check_case{"Other_type_with_data_passes", Record(2, 0x1234, {0xAB, 0xCD}) + "\r\n", true},
        Check_case{"End_record_with_address", Record(1, 0x1234, {}) + "\r\n", true},
        Check_case{"Longest_record_122_bytes", Data_bytes(122) + "\r\n", true},
        Check_case{"Record_of_123_bytes_too_long", Data_bytes(123) + "\r\n", false},
        Check_case{"Endless_line_refused", std::string(100000, 'A'), false},
        Check_case{"Lower_case_digits", ":03000000020030cb\r\n", false},
        Check_case{"Trailing_blank", Data3 + " \r\n", false},
        Check_case{"Empty_line_between_records", Data3 + "\r\n\r\n" + End + "\r\n", false},
        Check_case{"Empty_line_after_end_record", End + "\r\n\r\n", false},
        Check_case{"Only_an_empty_line", "\r\n", false},
        Check_case{"Lf_cr_makes_an_empty_line", Data3 + "\n\r" + End, false},
        Check_case{"Record_after_end_record", End + "\r\n" + Data3 + "\r\n", false},
        Check_case{"Eight_characters_too_short", ":0000000\r\n", false},
        Check_case{"No_colon", ";03000000020030CB\r\n", false},
        Check_case{"Wrong_checksum_on_last_line", Data3 + "\r\n:03000300020030C9\r\n", false},
        Check_case{"Count_longer_than_line", ":04000000020030CA\r\n", false},
        Check_case{"Count_shorter_than_line", ":02000000020030CC\r\n", false},
        Check_case{"Count_zero_needs_type_01", ":0000000000\r\n", false},
        Check_case{"Non_hex_character", ":03000000020G30CB\r\n", false},
        Check_case{"Executable_name_exe", Data3 + "\r\n", false, "PROG.EXE"},
        Check_case{"Executable_name_com", Data3 + "\r\n", false, "prog.com"}),
    [](const ::testing::TestParamInfo<Check_case>& info) { return std::string(info.param.name); });

// Many expected values in the other tests come from Record itself. Comparing it with literal text
// here keeps a mistake in the helper from passing unnoticed on both sides of those comparisons.
TEST(Intel_hex, RecordHelperMatchesTheDocumentedExample) {
    EXPECT_EQ(Data3, ":03000000020030CB");
    EXPECT_EQ(End, ":00000001FF");
}

TEST(Intel_hex, MissingFileAndDirectoryAreNotFound) {
    Temp_dir dir;
    auto sim = Make_simulator();
    EXPECT_FALSE(Check_hex_file(dir.File("NONE.HEX")));
    EXPECT_EQ(Load_hex_file(*sim, dir.File("NONE.HEX")).status, Hex_status::Not_found);
    // On Linux a directory can be opened for reading and fails only when it is read, so it is a
    // case of its own beside the missing file. Both must give Not_found, not Not_hex.
    EXPECT_EQ(Load_hex_file(*sim, dir.path().string()).status, Hex_status::Not_found);
    EXPECT_FALSE(Check_hex_file(dir.path().string()));
}

// ---------------------------------------------------------------- load

TEST(Intel_hex, LoadStoresDataAndTakesPcFromEndRecord) {
    Temp_dir dir;
    // The two data records leave gaps around them and the end record carries an address unlike
    // either, so each later check can tell which record a value came from.
    const std::string path = dir.Write(
        "A.HEX", Record(0, 0x0100, {0x11, 0x22}) + "\r\n" + Record(0, 0x0200, {0x33}) + "\r\n" +
                     Record(1, 0x0123, {}) + "\r\n");
    auto sim = Make_simulator();
    sim->m.Code_memory.fill(0x5A);
    Recording_host host;
    // The host has to be in place before the load, as the messages are shown while it runs.
    sim->host = &host;
    const Hex_load_result r = Load_hex_file(*sim, path);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(sim->m.Code_memory[0x0100], 0x11);
    EXPECT_EQ(sim->m.Code_memory[0x0101], 0x22);
    EXPECT_EQ(sim->m.Code_memory[0x0200], 0x33);
    // Loading never clears: the rest keeps its old contents.
    EXPECT_EQ(sim->m.Code_memory[0x00FF], 0x5A);
    EXPECT_EQ(sim->m.Code_memory[0x0102], 0x5A);
    EXPECT_EQ(sim->m.Code_memory[0x0201], 0x5A);
    EXPECT_EQ(sim->m.PC, 0x0123);
    EXPECT_TRUE(r.has_end_record);
    EXPECT_EQ(r.end_address, 0x0123);
    EXPECT_TRUE(r.has_records);
    // With an end record the start address is that record's 0123, although the first data record
    // lies at 0100. Without one, the next test expects the first record's address.
    EXPECT_EQ(r.start_address, 0x0123);
    // A load makes two passes, first the check and then the storing. Each shows its own message
    // and restores the line afterwards, hence two restores.
    EXPECT_EQ(host.messages, (std::vector<std::string>{"  Check Hex File ...", "  Load Hex File ..."}));
    EXPECT_EQ(host.restores, 2);
}

TEST(Intel_hex, WithoutEndRecordPcStaysAndWindowsStartAtFirstRecord) {
    Temp_dir dir;
    // The higher address comes first on purpose: start_address must be 0800, the first record in
    // file order, and not 0100, the lowest address.
    const std::string path = dir.Write(
        "A.HEX", Record(0, 0x0800, {0x01}) + "\r\n" + Record(0, 0x0100, {0x02}) + "\r\n");
    auto sim = Make_simulator();
    sim->m.PC = 0x0777;
    const Hex_load_result r = Load_hex_file(*sim, path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(sim->m.PC, 0x0777);
    EXPECT_FALSE(r.has_end_record);
    EXPECT_EQ(r.start_address, 0x0800);
    EXPECT_EQ(sim->m.Code_memory[0x0800], 0x01);
    EXPECT_EQ(sim->m.Code_memory[0x0100], 0x02);
}

TEST(Intel_hex, DataBeyondFFFFContinuesAt0000) {
    Temp_dir dir;
    // Four bytes from FFFE fill FFFE and FFFF, then the address wraps from 10000 to 0000 for the
    // third and 0001 for the fourth.
    const std::string path =
        dir.Write("W.HEX", Record(0, 0xFFFE, {0xA1, 0xA2, 0xA3, 0xA4}) + "\r\n" + End + "\r\n");
    auto sim = Make_simulator();
    ASSERT_TRUE(Load_hex_file(*sim, path).ok());
    EXPECT_EQ(sim->m.Code_memory[0xFFFE], 0xA1);
    EXPECT_EQ(sim->m.Code_memory[0xFFFF], 0xA2);
    EXPECT_EQ(sim->m.Code_memory[0x0000], 0xA3);
    EXPECT_EQ(sim->m.Code_memory[0x0001], 0xA4);
}

TEST(Intel_hex, OtherRecordTypeStoresNothingAndSetsPc) {
    Temp_dir dir;
    // A type other than 00 is handled like an end record: its address goes to PC and its data is
    // dropped. The two memory checks cover the record's own address and address 0000, where a new
    // simulator holds 0.
    const std::string path = dir.Write("T.HEX", Record(2, 0x1234, {0xAB, 0xCD}) + "\r\n");
    auto sim = Make_simulator();
    const Hex_load_result r = Load_hex_file(*sim, path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(sim->m.PC, 0x1234);
    EXPECT_TRUE(r.has_end_record);
    EXPECT_EQ(sim->m.Code_memory[0x1234], 0);
    EXPECT_EQ(sim->m.Code_memory[0x0000], 0);
}

TEST(Intel_hex, EmptyFileLoadsNothing) {
    Temp_dir dir;
    auto sim = Make_simulator();
    sim->m.PC = 0x0042;
    // An empty file is a success with nothing in it, so callers need has_records to tell it from a
    // file that loaded something. PC keeps its value because no end record supplied one.
    const Hex_load_result r = Load_hex_file(*sim, dir.Write("E.HEX", ""));
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.has_records);
    EXPECT_FALSE(r.has_end_record);
    EXPECT_EQ(sim->m.PC, 0x0042);
}

TEST(Intel_hex, LfOnlyFileLoadsExactlyLikeCrLf) {
    std::string crlf, lf;
    // Both texts get the same 64 records of 16 bytes, 1024 bytes in all, and differ in nothing but
    // the line ends.
    for (unsigned a = 0; a < 0x400; a += 16) {
        std::vector<unsigned> data(16);
        for (unsigned i = 0; i < 16; ++i) data[i] = (a + i * 7) & 0xFF;
        crlf += Record(0, a, data) + "\r\n";
        lf += Record(0, a, data) + "\n";
    }
    crlf += Record(1, 0x0040, {}) + "\r\n";
    lf += Record(1, 0x0040, {}) + "\n";
    Temp_dir dir;
    auto a = Make_simulator();
    auto b = Make_simulator();
    ASSERT_TRUE(Load_hex_file(*a, dir.Write("CRLF.HEX", crlf)).ok());
    ASSERT_TRUE(Load_hex_file(*b, dir.Write("LF.HEX", lf)).ok());
    EXPECT_EQ(a->m.Code_memory, b->m.Code_memory);
    EXPECT_EQ(a->m.PC, 0x0040);
    EXPECT_EQ(b->m.PC, 0x0040);
    // Two memories that are equally wrong would still compare equal, so one byte of the last data
    // record is checked by value: record 03F0, second byte, 0x3F7 & 0xFF = F7.
    EXPECT_EQ(b->m.Code_memory[0x03F1], (0x3F0 + 7) & 0xFF);
}

// A file as SDCC's packihx writes it (LF line ends), committed with its source.
TEST(Intel_hex, LoadsACompiledProgramFixture) {
    auto sim = Make_simulator();
    const Hex_load_result r =
        Load_hex_file(*sim, std::string(TAVRO_SOURCE_DIR) + "/tests/fixtures/hex/blink.hex");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(sim->m.Code_memory[0x0000], 0x02);  // LJMP to the start-up code
    EXPECT_TRUE(r.has_end_record);
    EXPECT_EQ(sim->m.PC, 0x0000);
}

struct Error_text_case {
    const char* name;
    Hex_status status;
    std::string path;
    std::string text;
};

class Hex_error : public ::testing::TestWithParam<Error_text_case> {};

TEST_P(Hex_error, NamesShortPathsOnly) {
    EXPECT_EQ(Hex_error_text(GetParam().status, GetParam().path), GetParam().text);
}

// 38 characters is the longest path that the error text still names; from 39 on a shorter text
// without the path is used.
const std::string Path_38(38, 'P');
const std::string Path_39(39, 'P');

// The texts are compared character by character, spacing and capitals included. The plain form is
// not the named form with the path cut out: it says "not Found" where the named one says "not
// found".
INSTANTIATE_TEST_SUITE_P(
    Intel_hex, Hex_error,
    ::testing::Values(
        Error_text_case{"Not_found_short", Hex_status::Not_found, "/W/A.HEX",
                        " /W/A.HEX  File not found, press ESC"},
        Error_text_case{"Not_hex_short", Hex_status::Not_hex, "/W/A.HEX",
                        " /W/A.HEX is not HEX file, press ESC"},
        Error_text_case{"Not_found_38_named", Hex_status::Not_found, Path_38,
                        " " + Path_38 + "  File not found, press ESC"},
        Error_text_case{"Not_found_39_plain", Hex_status::Not_found, Path_39,
                        " File not Found, press ESC"},
        Error_text_case{"Not_hex_39_plain", Hex_status::Not_hex, Path_39,
                        " Is not HEX file, press ESC"}),
    [](const ::testing::TestParamInfo<Error_text_case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- save

std::vector<std::string> Crlf_lines(const std::string& text) {
    // Splits saved text into lines without their CR LF. The CR LF at the end of the text adds no
    // empty last element, so the size is the number of records.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "line without CR LF at " << pos;
        // EXPECT records the failure but goes on, and ASSERT can't be used in a function that
        // returns a value. Without this break, npos + 2 would wrap to 1 and the loop would start
        // over without end.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

TEST(Intel_hex, SaveOneByteWritesOneRecordAndEndRecord) {
    auto sim = Make_simulator();
    sim->m.Code_memory[0] = 0x02;
    std::ostringstream out;
    // Both addresses are inclusive, so 0 to 0 is one byte, not an empty range. The sum 1 + 2 = 3
    // gives the checksum FD.
    ASSERT_TRUE(Save_hex_file(out, *sim, 0, 0));
    EXPECT_EQ(out.str(), ":0100000002FD\r\n:00000001FF\r\n");
}

TEST(Intel_hex, SaveEndRecordCarriesPc) {
    auto sim = Make_simulator();
    sim->m.PC = 0x1234;
    std::ostringstream out;
    ASSERT_TRUE(Save_hex_file(out, *sim, 0x10, 0x10));
    // The end record has count 00 and the PC as its address: 0x12 + 0x34 + 1 = 0x47, and 0x100 -
    // 0x47 = B9.
    EXPECT_EQ(Crlf_lines(out.str()).back(), ":00123401B9");
}

TEST(Intel_hex, SaveWholeSpaceWrites4096RecordsOf16) {
    auto sim = Make_simulator();
    for (unsigned a = 0; a < 65536; ++a) sim->m.Code_memory[a] = static_cast<std::uint8_t>(a * 13);
    std::ostringstream out;
    // FFFF as the last address is the case where a 16-bit counter would wrap to 0000 before it
    // passed the end. 65536 / 16 gives 4096 data records, and the end record makes 4097 lines.
    ASSERT_TRUE(Save_hex_file(out, *sim, 0x0000, 0xFFFF));
    const auto lines = Crlf_lines(out.str());
    ASSERT_EQ(lines.size(), 4097u);
    for (unsigned i = 0; i < 4096; ++i) {
        std::vector<unsigned> data;
        // Multiplication binds tighter than &, so this is the low byte of address * 13, the same
        // value the cast above stored.
        for (unsigned k = 0; k < 16; ++k) data.push_back((i * 16 + k) * 13 & 0xFF);
        ASSERT_EQ(lines[i], Record(0, i * 16, data)) << "record " << i;
    }
    EXPECT_EQ(lines[4096], End);
}

TEST(Intel_hex, SaveTopEightBytesIsOneRecord) {
    auto sim = Make_simulator();
    std::ostringstream out;
    ASSERT_TRUE(Save_hex_file(out, *sim, 0xFFF8, 0xFFFF));
    const auto lines = Crlf_lines(out.str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Record(0, 0xFFF8, std::vector<unsigned>(8, 0)));
}

TEST(Intel_hex, SaveLastRecordHoldsTheRest) {
    auto sim = Make_simulator();
    std::ostringstream out;
    // 0100 to 0122 is 35 bytes: two records of 16 and one of 3. The nine characters compared below
    // are the colon, count, address and type.
    ASSERT_TRUE(Save_hex_file(out, *sim, 0x0100, 0x0122));
    const auto lines = Crlf_lines(out.str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 9), ":10010000");
    EXPECT_EQ(lines[1].substr(0, 9), ":10011000");
    EXPECT_EQ(lines[2].substr(0, 9), ":03012000");
}

TEST(Intel_hex, SaveThenLoadRoundTripsRandomMemory) {
    // A fixed seed makes each run use the same memory and ranges, so a failure can be repeated.
    std::mt19937 random(20240611);
    Temp_dir dir;
    for (int round = 0; round < 3; ++round) {
        auto source = Make_simulator();
        for (auto& b : source->m.Code_memory) b = static_cast<std::uint8_t>(random());
        source->m.PC = static_cast<std::uint16_t>(random());
        unsigned from = random() & 0xFFFF, to = random() & 0xFFFF;
        // The first round always covers the whole address space, which random bounds would hardly
        // hit. The later rounds take the bounds as drawn, swapped if they come in the wrong order.
        if (round == 0) from = 0, to = 0xFFFF;
        if (from > to) std::swap(from, to);
        const std::string path = dir.File("ROUND.HEX");
        const Hex_save_result saved = Save_hex_to_path(*source, path, static_cast<std::uint16_t>(from),
                                                       static_cast<std::uint16_t>(to), Save_mode::Overwrite);
        ASSERT_TRUE(saved.ok) << saved.error;
        EXPECT_FALSE(fs::exists(dir.File("KLEM51.TMP")));

        auto target = Make_simulator();
        const Hex_load_result loaded = Load_hex_file(*target, path);
        ASSERT_TRUE(loaded.ok());
        EXPECT_EQ(target->m.PC, source->m.PC);
        // The counter is wider than 16 bits so that it can reach 65536 and stop. Addresses outside
        // the saved range must still hold the 0 of a new simulator, which shows that the file has
        // no bytes beyond its bounds.
        for (unsigned a = 0; a < 65536; ++a) {
            const bool inside = a >= from && a <= to;
            ASSERT_EQ(target->m.Code_memory[a], inside ? source->m.Code_memory[a] : 0)
                << "round " << round << " address " << a;
        }
    }
}

TEST(Intel_hex, OverwriteReplacesTheOldContent) {
    Temp_dir dir;
    const std::string path = dir.Write("O.HEX", Record(0, 0x0500, {0x77}) + "\r\n" + End + "\r\n");
    auto sim = Make_simulator();
    sim->m.Code_memory[0] = 0x02;
    ASSERT_TRUE(Save_hex_to_path(*sim, path, 0, 0, Save_mode::Overwrite).ok);
    EXPECT_EQ(Temp_dir::Read(path), ":0100000002FD\r\n:00000001FF\r\n");
}

TEST(Intel_hex, AppendKeepsOldDataRecordsAndWritesOneEndRecord) {
    Temp_dir dir;
    const std::string long_record = Data_bytes(60);  // 131 characters, copied whole
    // The old file has LF line ends and an end record of its own. The append must rewrite the
    // lines with CR LF and drop that record, since a record after an end record makes a file
    // unreadable to the loader.
    const std::string old = Record(0, 0x0500, {0x77}) + "\n" + long_record + "\n" +
                            Record(1, 0x0000, {}) + "\n";
    const std::string path = dir.Write("APP.HEX", old);
    auto sim = Make_simulator();
    sim->m.Code_memory[0x0010] = 0x99;
    sim->m.PC = 0x1234;
    ASSERT_TRUE(Save_hex_to_path(*sim, path, 0x0010, 0x0010, Save_mode::Append).ok);
    const auto lines = Crlf_lines(Temp_dir::Read(path));
    EXPECT_EQ(lines, (std::vector<std::string>{Record(0, 0x0500, {0x77}), long_record,
                                              Record(0, 0x0010, {0x99}), ":00123401B9"}));
    EXPECT_FALSE(fs::exists(dir.File("KLEM51.TMP")));

    auto loaded = Make_simulator();
    ASSERT_TRUE(Load_hex_file(*loaded, path).ok());
    EXPECT_EQ(loaded->m.Code_memory[0x0500], 0x77);
    EXPECT_EQ(loaded->m.Code_memory[0x0010], 0x99);
    EXPECT_EQ(loaded->m.PC, 0x1234);
}

TEST(Intel_hex, SaveIntoMissingDirectoryIsReported) {
    Temp_dir dir;
    auto sim = Make_simulator();
    const Hex_save_result r =
        Save_hex_to_path(*sim, dir.File("NO_DIR/X.HEX"), 0, 0x10, Save_mode::Overwrite);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

TEST(Intel_hex, ReadOnlyFileIsNeverReplaced) {
    Temp_dir dir;
    const std::string old = Record(0, 0x0500, {0x77}) + "\r\n" + End + "\r\n";
    const std::string path = dir.Write("KEEP.HEX", old);
    const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // The directory stays writable, so the system itself would allow a new file to be renamed over
    // this one. The save has to look at the file's own permissions and refuse.
    fs::permissions(path, read_only);
    auto sim = Make_simulator();
    for (Save_mode mode : {Save_mode::Overwrite, Save_mode::Append}) {
        const Hex_save_result r = Save_hex_to_path(*sim, path, 0, 0xFF, mode);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, " " + path + "  Read-only file, press ESC");
        EXPECT_EQ(Temp_dir::Read(path), old);
        EXPECT_EQ(fs::status(path).permissions(), read_only);
    }
    // The single entry is the file itself, which shows that neither refused save left a work file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Intel_hex, UsersFileOfTheOldWorkFileNameIsNeverTouched) {
    Temp_dir dir;
    const std::string mine = "the user's own notes\n";
    const std::string work = dir.Write("KLEM51.TMP", mine);
    const std::string path = dir.File("NEW.HEX");
    auto sim = Make_simulator();
    sim->m.Code_memory[0] = 0x02;
    // Overwrite creates the file with one record, then Append adds the same record again. That is
    // why two data records and one end record are expected at the end.
    for (Save_mode mode : {Save_mode::Overwrite, Save_mode::Append}) {
        ASSERT_TRUE(Save_hex_to_path(*sim, path, 0, 0, mode).ok);
        EXPECT_EQ(Temp_dir::Read(work), mine);
    }
    EXPECT_EQ(Temp_dir::Read(path), ":0100000002FD\r\n:0100000002FD\r\n:00000001FF\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

std::string Saver_file(int n) {
    std::string name = "S";
    name += std::to_string(n);
    return name += ".HEX";
}

TEST(Intel_hex, SavesAtOnceIntoOneDirectoryEachWriteTheirOwnFile) {
    Temp_dir dir;
    constexpr int Savers = 8;
    std::vector<std::thread> savers;
    // Each thread adds to its own int. A vector<bool> packs its elements into shared words, and
    // writing neighbouring ones from different threads would be a data race.
    std::vector<int> saved(Savers, 0);
    for (int n = 0; n < Savers; ++n) {
        // n is copied because the loop goes on changing it while the thread runs. The rest is
        // captured by reference, which holds because the threads are joined before those variables
        // go.
        savers.emplace_back([&, n] {
            auto sim = Make_simulator();
            // The fill value differs for each of the eight savers, from 7 for n = 0 to 224 for n =
            // 7, so content that ended up in another saver's file would show.
            for (auto& b : sim->m.Code_memory) b = static_cast<std::uint8_t>(n * 31 + 7);
            for (int round = 0; round < 4; ++round)
                saved[n] += Save_hex_to_path(*sim, dir.File(Saver_file(n)), 0,
                                             0x3FFF, Save_mode::Overwrite)
                                .ok;
        });
    }
    for (std::thread& t : savers) t.join();
    for (int n = 0; n < Savers; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(saved[n], 4);
        auto loaded = Make_simulator();
        ASSERT_TRUE(Load_hex_file(*loaded, dir.File(Saver_file(n))).ok());
        for (unsigned a : {0u, 0x1234u, 0x3FFFu})
            EXPECT_EQ(loaded->m.Code_memory[a], static_cast<std::uint8_t>(n * 31 + 7));
        EXPECT_EQ(loaded->m.Code_memory[0x4000], 0);
    }
    // One entry per saver means that no work file stayed behind and that no two saves shared a
    // name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), Savers);
}

TEST(Intel_hex, AppendToAnUnreadableFileKeepsItAndIsReported) {
    Temp_dir dir;
    const std::string old = Record(0, 0x0500, {0x77}) + "\r\n" + End + "\r\n";
    const std::string path = dir.Write("LOCKED.HEX", old);
    // The directory lets anyone replace the file, which no one may read.
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(path, fs::perms::none);
    // The simulator is made and the save is run in the child, and only the error text comes back.
    // If the child can't run, the result is "child failed", which doesn't match the text expected
    // below.
    const std::string error = testing::Run_unprivileged([&] {
        auto sim = Make_simulator();
        return Save_hex_to_path(*sim, path, 0, 0x0F, Save_mode::Append).error;
    });
    EXPECT_EQ(error, " " + path + "  Read error, press ESC");
    EXPECT_EQ(Temp_dir::Read(path), old);
    EXPECT_FALSE(fs::exists(dir.File("KLEM51.TMP")));
}

TEST(Intel_hex, ReplacedFileKeepsItsPermissions) {
    Temp_dir dir;
    const std::string path = dir.Write("MINE.HEX", Record(0, 0x0500, {0x77}) + "\r\n" + End + "\r\n");
    // Owner-only access differs from what a newly created file usually gets, so a save that swaps
    // in a new file has to carry the old permissions over. Both modes are tried.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    auto sim = Make_simulator();
    for (Save_mode mode : {Save_mode::Overwrite, Save_mode::Append}) {
        ASSERT_TRUE(Save_hex_to_path(*sim, path, 0, 0, mode).ok);
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST(Intel_hex, TargetThatIsADirectoryIsReported) {
    Temp_dir dir;
    fs::create_directory(dir.File("SUB"));
    auto sim = Make_simulator();
    EXPECT_FALSE(Save_hex_to_path(*sim, dir.File("SUB"), 0, 0, Save_mode::Overwrite).ok);
    EXPECT_TRUE(fs::is_directory(dir.File("SUB")));
    EXPECT_FALSE(fs::exists(dir.File("KLEM51.TMP")));
}

// A stream that takes limit characters and then fails, like a full disk.
class Full_disk_buffer : public std::streambuf {
public:
    // No put area is set up, so each character the stream writes arrives in overflow and is
    // counted there, one by one.
    explicit Full_disk_buffer(std::size_t limit) : left_(limit) {}

protected:
    int_type overflow(int_type c) override {
        // Returning eof is how a buffer reports failure; the stream then sets its bad bit, and the
        // saver has to notice that.
        if (left_ == 0) return traits_type::eof();
        --left_;
        // not_eof turns an eof argument into another value, so success can't be mistaken for the
        // failure above.
        return traits_type::not_eof(c);
    }

private:
    std::size_t left_;
};

TEST(Intel_hex, WriteErrorIsNeverSuccess) {
    auto sim = Make_simulator();
    // A full record takes 43 characters and CR LF two, so the stream fails 10 characters into the
    // third record, in the middle of the output.
    Full_disk_buffer buffer(100);
    std::ostream out(&buffer);
    EXPECT_FALSE(Save_hex_file(out, *sim, 0, 0xFFFF));
}

// ---------------------------------------------------------------- SAVE command

struct Param {
    // The expected outcome for one address. valid comes first here, whereas Hex_param starts with
    // the value, so the braces of the two aren't interchangeable.
    bool valid;
    unsigned value;
    std::string text;
};

struct Save_command_case {
    const char* name;
    std::string command;
    // This is false only for surplus words. Bad or missing addresses still give true and are
    // reported through valid of each parameter, as in the Five_digits row.
    bool result;
    std::string file;
    Param from;
    Param to;
};

class Save_command : public ::testing::TestWithParam<Save_command_case> {};

TEST_P(Save_command, SplitsNameAndAddresses) {
    const Save_command_case& c = GetParam();
    // The outputs start with old contents marked valid, so a parser that leaves one unset for a
    // short or empty command fails the comparison.
    std::string name = "old";
    Hex_param from{0x1111, true, "x"}, to{0x2222, true, "y"};
    EXPECT_EQ(Parse_save_command(c.command, name, from, to), c.result);
    EXPECT_EQ(name, c.file);
    EXPECT_EQ(from.valid, c.from.valid);
    EXPECT_EQ(to.valid, c.to.valid);
    // For a faulty address the value has no agreed content, so only its text and its valid flag
    // are compared.
    if (c.from.valid) {
        EXPECT_EQ(from.value, c.from.value);
    }
    if (c.to.valid) {
        EXPECT_EQ(to.value, c.to.value);
    }
    EXPECT_EQ(from.text, c.from.text);
    EXPECT_EQ(to.text, c.to.text);
}

// A lower-case digit ends the text kept: 1f leaves "1" and is faulty, while the second address is
// still read. A second address below the first makes only the second invalid, and surplus text
// does the same to it even though 10 is a good number.
INSTANTIATE_TEST_SUITE_P(
    Intel_hex, Save_command,
    ::testing::Values(
        Save_command_case{"Default", "DATA.HEX 0 0", true, "DATA.HEX", {true, 0, "0"}, {true, 0, "0"}},
        Save_command_case{"Commas_and_digits_as_typed", "A.HEX,1F,03FF", true, "A.HEX",
                          {true, 0x1F, "1F"}, {true, 0x3FF, "03FF"}},
        Save_command_case{"Separators_around", "  A.HEX , 0,,FFFF  ", true, "A.HEX",
                          {true, 0, "0"}, {true, 0xFFFF, "FFFF"}},
        Save_command_case{"Equal_addresses", "A 5 5", true, "A", {true, 5, "5"}, {true, 5, "5"}},
        Save_command_case{"Five_digits", "A 10000 20000", true, "A", {false, 0, "10000"},
                          {false, 0, "20000"}},
        Save_command_case{"Second_below_first", "A 100 FF", true, "A", {true, 0x100, "100"},
                          {false, 0, "FF"}},
        Save_command_case{"Surplus_text", "A 0 10 20", false, "A", {true, 0, "0"}, {false, 0, "10"}},
        Save_command_case{"Lower_case_is_faulty", "A 1f 20", true, "A", {false, 0, "1"},
                          {true, 0x20, "20"}},
        Save_command_case{"Second_missing", "A 0", true, "A", {true, 0, "0"}, {false, 0, ""}},
        Save_command_case{"Name_only", "A", true, "A", {false, 0, ""}, {false, 0, ""}},
        Save_command_case{"Empty", "", true, "", {false, 0, ""}, {false, 0, ""}}),
    [](const ::testing::TestParamInfo<Save_command_case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
