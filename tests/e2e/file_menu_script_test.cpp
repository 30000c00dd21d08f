// The File menu and the listings through the real executable in script mode,
// each test in a fresh directory that is the program's current directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tavro {
namespace {

namespace fs = std::filesystem;

// One Intel HEX data record.
std::string Hex_record(unsigned address, const std::vector<unsigned>& bytes, unsigned type = 0) {
    char buf[16];
    std::string line = ":";
    unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(buf, sizeof buf, "%02X%04X%02X", static_cast<unsigned>(bytes.size()), address,
                  type);
    line += buf;
    for (unsigned b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
        sum += b;
    }
    std::snprintf(buf, sizeof buf, "%02X", (256 - sum % 256) % 256);
    line += buf;
    return line + "\r\n";
}

std::string End_record(unsigned pc = 0) { return Hex_record(pc, {}, 1); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class File_menu_script : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavro_fm_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Runs the program on the script with the test directory as the current
    // directory; extra_env entries are NAME=VALUE.
    int Run(const std::string& script, const std::vector<std::string>& extra_env = {}) {
        Write("keys.txt", script);
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            for (const std::string& e : extra_env) putenv(const_cast<char*>(e.c_str()));
            execl(TAVRO_EXE, TAVRO_EXE, "--script", "keys.txt", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const { return fs::exists(Path(name)); }
    // A screen row of a dump (1-based), as UTF-8 text.
    std::string Row(const std::string& dump, int row) const {
        const std::vector<std::string> lines = Lines(Read(dump));
        return row >= 1 && row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
    }
    std::string Screen(const std::string& dump) const { return Read(dump); }

    std::string dir;
};

// The start: a key for the logo, then the File menu.
constexpr const char* Start = "SPACE \"F\" ";

std::string Load_keys(const std::string& name) { return "\"L\" \"" + name + "\" ENTER "; }
std::string Save_keys(const std::string& command) { return "\"S\" \"" + command + "\" ENTER "; }
const std::string Quit_keys = "\"Q\" \"Y\" ";

const std::string Program = Hex_record(0x0000, {0x74, 0x12, 0x75, 0xF0, 0x34, 0x04, 0x04}) +
                            Hex_record(0x0007, {0x80, 0xFE}) + End_record(0);

// ---- LOAD

struct Load_row {
    const char* name;
    const char* typed;        // name typed in "Load file name"
    const char* file_name;    // file written beforehand (nullptr: none)
    std::string content;
    const char* error;        // text of the ERROR window row, nullptr when loaded
};

class Load_cases : public File_menu_script, public testing::WithParamInterface<Load_row> {};

TEST_P(Load_cases, LoadsOrNamesTheFault) {
    const Load_row& row = GetParam();
    if (row.file_name) Write(row.file_name, row.content);
    // ESC closes the ERROR window when there is one.
    ASSERT_EQ(Run(std::string(Start) + Load_keys(row.typed) + "DUMP d.txt " +
                  (row.error ? "ESC " : "") + Save_keys("OUT.HEX 0 8") + Quit_keys),
              0);
    const std::string error_row = Row("d.txt", 10);
    if (row.error == nullptr) {
        EXPECT_EQ(error_row.find("ERROR"), std::string::npos);
        // Saving what was loaded gives the program back.
        EXPECT_EQ(Read("OUT.HEX"),
                  Hex_record(0, {0x74, 0x12, 0x75, 0xF0, 0x34, 0x04, 0x04, 0x80, 0xFE}) +
                      End_record(0));
    } else {
        const std::string expected =
            std::string(row.error).find("%s") != std::string::npos
                ? std::string(row.error).replace(std::string(row.error).find("%s"), 2, dir)
                : std::string(row.error);
        EXPECT_NE(Row("d.txt", 10).find(expected), std::string::npos) << Row("d.txt", 10);
        EXPECT_EQ(Read("TAVRO.PCK").find("L\r\n" + dir + "/" + row.typed), std::string::npos)
            << "a failed load adds no pick entry";
    }
}

INSTANTIATE_TEST_SUITE_P(
    File_menu, Load_cases,
    testing::Values(
        Load_row{"Good", "PROG.HEX", "PROG.HEX", Program, nullptr},
        Load_row{"LowerCaseNameOnDisk", "PROG.HEX", "prog.hex", Program, nullptr},
        Load_row{"NotHex", "BAD.HEX", "BAD.HEX", ":0300000002003ocb\r\n",
                 " %s/BAD.HEX is not HEX file, press ESC"},
        Load_row{"WrongChecksum", "BAD.HEX", "BAD.HEX", ":03000000020030CC\r\n" + End_record(),
                 "is not HEX file, press ESC"},
        Load_row{"NotFound", "NONE.HEX", nullptr, "", " %s/NONE.HEX  File not found, press ESC"},
        Load_row{"NotFoundLongPath", "A_VERY_LONG_NAME_FOR_A_HEX_FILE.HEX", nullptr, "",
                 " File not Found, press ESC"}),
    [](const testing::TestParamInfo<Load_row>& info) { return std::string(info.param.name); });

// ---- SAVE

struct Save_error_row {
    const char* name;
    const char* command;
    const char* error;
};

class Save_errors : public File_menu_script, public testing::WithParamInterface<Save_error_row> {};

TEST_P(Save_errors, WriteNothing) {
    const Save_error_row& row = GetParam();
    ASSERT_EQ(Run(std::string(Start) + Save_keys(row.command) + "DUMP d.txt ESC " + Quit_keys), 0);
    EXPECT_NE(Row("d.txt", 10).find(row.error), std::string::npos) << Row("d.txt", 10);
    EXPECT_FALSE(Exists("OUT.HEX"));
    EXPECT_FALSE(Exists("KLEM51.TMP"));
}

INSTANTIATE_TEST_SUITE_P(
    File_menu, Save_errors,
    testing::Values(Save_error_row{"OneAddress", "OUT.HEX 0", "  Missing Parameters, press ESC "},
                    Save_error_row{"FiveDigits", "OUT.HEX 0 12345", "Missing Parameters, press ESC"},
                    Save_error_row{"SecondBelowFirst", "OUT.HEX 10 5", "Missing Parameters"},
                    Save_error_row{"TextAfterAddresses", "OUT.HEX 0 5 X", "Missing Parameters"},
                    Save_error_row{"NotHexDigit", "OUT.HEX 0 5G", "Missing Parameters"},
                    Save_error_row{"UnknownDirectory", "NODIR/OUT.HEX 0 5",
                                   "  No such directory "}),
    [](const testing::TestParamInfo<Save_error_row>& info) {
        return std::string(info.param.name);
    });

TEST_F(File_menu_script, SaveWritesTheRangeAndAnEndRecord) {
    Write("PROG.HEX", Program);
    ASSERT_EQ(Run(std::string(Start) + Load_keys("PROG.HEX") + Save_keys("OUT.HEX,1,3") +
                  Quit_keys),
              0);
    EXPECT_EQ(Read("OUT.HEX"), Hex_record(1, {0x12, 0x75, 0xF0}) + End_record(0));
    EXPECT_NE(Read("TAVRO.PCK").find("S\r\n" + dir + "/OUT.HEX\r\n1\r\n3\r\n"), std::string::npos);
}

TEST_F(File_menu_script, AppendKeepsOldDataRecordsAndWritesOneEndRecord) {
    Write("PROG.HEX", Program);
    const std::string old_records = Hex_record(0x100, {1, 2, 3}) + Hex_record(0x200, {4});
    Write("OUT.HEX", old_records + End_record(0x100));
    ASSERT_EQ(Run(std::string(Start) + Load_keys("PROG.HEX") + Save_keys("OUT.HEX 0 1") +
                  "DUMP v.txt \"A\" " + Quit_keys),
              0);
    EXPECT_NE(Row("v.txt", 12).find("Overwrite or append (O/A) ?"), std::string::npos);
    EXPECT_EQ(Read("OUT.HEX"), old_records + Hex_record(0, {0x74, 0x12}) + End_record(0));
    EXPECT_FALSE(Exists("KLEM51.TMP"));
}

TEST_F(File_menu_script, OverwriteReplacesAndEscapeKeepsTheOldFile) {
    Write("PROG.HEX", Program);
    const std::string old = Hex_record(0x100, {1, 2, 3}) + End_record(0x100);
    Write("OUT.HEX", old);
    Write("KEEP.HEX", old);
    ASSERT_EQ(Run(std::string(Start) + Load_keys("PROG.HEX") + Save_keys("OUT.HEX 0 0") + "\"O\" " +
                  Save_keys("KEEP.HEX 0 0") + "ESC " + Quit_keys),
              0);
    EXPECT_EQ(Read("OUT.HEX"), Hex_record(0, {0x74}) + End_record(0));
    EXPECT_EQ(Read("KEEP.HEX"), old);
}

TEST_F(File_menu_script, SaveThatCannotBeWrittenIsReportedAndAddsNoPickEntry) {
    // A directory of the target's name: the finished file cannot replace it.
    fs::create_directory(Path("OUT.HEX"));
    ASSERT_EQ(Run(std::string(Start) + Save_keys("OUT.HEX 0 0") + "DUMP d.txt ESC " + Quit_keys),
              0);
    EXPECT_NE(Row("d.txt", 10).find("Write error, press ESC"), std::string::npos)
        << Row("d.txt", 10);
    EXPECT_TRUE(fs::is_directory(Path("OUT.HEX")));
    EXPECT_EQ(Read("TAVRO.PCK").find("S\r\n" + dir + "/OUT.HEX"), std::string::npos);
    EXPECT_FALSE(Exists("KLEM51.TMP"));
}

// ---- STORE and RESTORE

// The state file without its date line and its pick list lines, which the
// operations themselves change.
std::vector<std::string> State_without_date_and_picks(const std::string& content) {
    std::vector<std::string> lines = Lines(content);
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 1) continue;
        if (lines[i].size() > 5 && lines[i].substr(lines[i].size() - 5) == "  PCK") {
            const int count = std::stoi(lines[i]);
            i += 4 * static_cast<std::size_t>(count);
            continue;
        }
        kept.push_back(lines[i]);
    }
    return kept;
}

// From the File pull-down: three steps, back on the menu bar.
const std::string Step_keys = "ESC ESC \"R\" \"S\" \"S\" \"S\" ESC ";

TEST_F(File_menu_script, StoreThenRestoreGivesBackTheState) {
    Write("PROG.HEX", Program);
    // Three steps, store, a hardware reset and a new program, restore, store again.
    const std::string script =
        std::string(Start) + Load_keys("PROG.HEX") + Step_keys + "DUMP before.txt \"F\" " +
        "\"T\" \"A.I51\" ENTER ESC ESC \"O\" \"H\" ESC \"F\" " + Load_keys("PROG.HEX") +
        "\"R\" \"A.I51\" ENTER DUMP listing.txt ESC DUMP after.txt \"F\" \"T\" \"B.I51\" ENTER " +
        Quit_keys;
    ASSERT_EQ(Run(script), 0);
    ASSERT_TRUE(Exists("A.I51"));
    ASSERT_TRUE(Exists("B.I51"));
    // Apart from the name of the store itself.
    std::string b = Read("B.I51");
    b.replace(b.find("\r\nB.I51\r\n"), 9, "\r\nA.I51\r\n");
    EXPECT_EQ(State_without_date_and_picks(Read("A.I51")), State_without_date_and_picks(b));
    EXPECT_NE(Row("listing.txt", 4).find(" Path         " + dir + "/"), std::string::npos)
        << Row("listing.txt", 4);
    // The registers and the code list came back on the screen.
    for (int row = 2; row <= 24; ++row)
        EXPECT_EQ(Row("after.txt", row), Row("before.txt", row)) << "row " << row;
    // B's pick list holds the restore of A.
    EXPECT_NE(Read("B.I51").find("R\r\n" + dir + "/A.I51\r\n"), std::string::npos);
}

TEST_F(File_menu_script, StoreAsksBeforeReplacingAFile) {
    Write("A.I51", "old");
    Write("B.I51", "old");
    ASSERT_EQ(Run(std::string(Start) + "\"T\" \"A.I51\" ENTER DUMP v.txt \"N\" " +
                  "\"T\" \"B.I51\" ENTER \"Y\" " + Quit_keys),
              0);
    EXPECT_NE(Row("v.txt", 12).find("File exists, overwrite (Y/N) ?"), std::string::npos);
    EXPECT_EQ(Read("A.I51"), "old");
    EXPECT_NE(Read("B.I51"), "old");
    EXPECT_EQ(Read("TAVRO.PCK").find("A.I51"), std::string::npos);
}

TEST_F(File_menu_script, MalformedStateFileIsReportedAndChangesNothing) {
    Write("PROG.HEX", Program);
    ASSERT_EQ(Run(std::string(Start) + Load_keys("PROG.HEX") + Step_keys +
                  "\"F\" \"T\" \"GOOD.I51\" ENTER " + Quit_keys),
              0);
    std::vector<std::string> lines = Lines(Read("GOOD.I51"));
    lines[11] = "1 2 X";  // the register line
    std::string bad;
    for (const std::string& l : lines) bad += l + "\r\n";
    Write("BAD.I51", bad);
    ASSERT_EQ(Run(std::string(Start) + Load_keys("PROG.HEX") + Step_keys + "DUMP before.txt " +
                  "\"F\" \"R\" \"BAD.I51\" ENTER DUMP error.txt ESC ESC DUMP after.txt \"F\" " +
                  Quit_keys),
              0);
    EXPECT_NE(Row("error.txt", 10).find("line 12"), std::string::npos) << Row("error.txt", 10);
    for (int row = 2; row <= 24; ++row)
        EXPECT_EQ(Row("after.txt", row), Row("before.txt", row)) << "row " << row;
}

TEST_F(File_menu_script, StateFileOfAnotherVersionIsIgnored) {
    Write("PROG.HEX", Program);
    ASSERT_EQ(Run(std::string(Start) + Load_keys("PROG.HEX") + "\"T\" \"GOOD.I51\" ENTER " +
                  Quit_keys),
              0);
    std::string other = Read("GOOD.I51");
    other[10] = other[10] == 'X' ? 'Y' : 'X';
    Write("OTHER.I51", other);
    ASSERT_EQ(Run(std::string(Start) + "\"R\" \"OTHER.I51\" ENTER DUMP prompt.txt SPACE "
                                       "DUMP after.txt " + Quit_keys),
              0);
    EXPECT_NE(Row("prompt.txt", 25).find("Wrong version of Restore file, file ignored."),
              std::string::npos);
    // Nothing loaded: CODE memory is still empty.
    EXPECT_NE(Row("after.txt", 22).find("00000000000000000000000000000000"), std::string::npos)
        << Row("after.txt", 22);
}

TEST_F(File_menu_script, RestoreOfAMissingFileNamesIt) {
    ASSERT_EQ(Run(std::string(Start) + "\"R\" \"NONE.I51\" ENTER DUMP d.txt ESC " + Quit_keys), 0);
    EXPECT_NE(Row("d.txt", 10).find(" " + dir + "/NONE.I51  File not found, press ESC"),
              std::string::npos)
        << Row("d.txt", 10);
}

}  // namespace
}  // namespace tavro
