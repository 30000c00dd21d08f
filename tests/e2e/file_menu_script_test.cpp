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

#include "e2e/tmux_session.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// One Intel HEX data record.
std::string Hex_record(unsigned address, const std::vector<unsigned>& bytes, unsigned type = 0) {
    char buf[16];
    std::string line = ":";
    // The checksum covers the length, both address bytes, the type and the data. The address is
    // therefore added as two bytes: 0x0100 adds 1 + 0, not 256.
    unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(buf, sizeof buf, "%02X%04X%02X", static_cast<unsigned>(bytes.size()), address,
                  type);
    line += buf;
    for (unsigned b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
        sum += b;
    }
    // The checksum is the two's complement of the sum. For the single byte 74 at 0000 the sum is
    // 01 + 74 = 75, so the record ends in 8B. The outer modulo is for a sum that is a multiple of
    // 256: without it the result would be 256 and print as the three digits "100".
    std::snprintf(buf, sizeof buf, "%02X", (256 - sum % 256) % 256);
    line += buf;
    return line + "\r\n";
}

// The address field of the end record carries pc. With pc 0 the sum is only the type, 01, which
// gives ":00000001FF".
std::string End_record(unsigned pc = 0) { return Hex_record(pc, {}, 1); }

// Splits at "\n" and drops one "\r" before it, so files with CRLF and with LF compare alike. A
// final line break adds no empty line, and empty text gives no lines. A test that cares about the
// CRLF itself has to look at the raw text.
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

// Gives each test its own directory, the means to put files in it, and Run, which starts the
// program there and waits for it. Tests check the exit status first and then read the files and
// screen dumps the run left behind. Several runs in one test share the directory, which is how the
// restart tests carry TAVRO.PCK over.
class File_menu_script : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal. The resulting path is 20 characters long.
        char pattern[] = "/tmp/tavro_fm_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The overload with an error code keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Runs the program on the script with the test directory as the current
    // directory; extra_env entries are NAME=VALUE.
    int Run(const std::string& script, const std::vector<std::string>& extra_env = {}) {
        // Each run overwrites keys.txt, so the script of the latest run is also an entry of the
        // test directory.
        Write("keys.txt", script);
        const pid_t pid = fork();
        if (pid == 0) {
            // The child leaves with _exit on failure, so it does not run the test program's exit
            // handlers or flush its copied stream buffers. Status 126 means that the directory
            // could not be entered, 127 that the executable could not be started.
            if (chdir(dir.c_str()) != 0) _exit(126);
            // putenv keeps the pointer instead of copying the text. The strings belong to the
            // child's copy of extra_env and last until execl replaces the process. The parent's
            // environment stays as it was.
            for (const std::string& e : extra_env) putenv(const_cast<char*>(e.c_str()));
            // execl does not search PATH, so a test may replace PATH and still start the program.
            // The child has already changed directory, so a relative TAVRO_EXE would be looked up
            // from the test directory.
            execl(TAVRO_EXE, TAVRO_EXE, "--script", "keys.txt", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A program ended by a signal gives -1, so a crash fails a comparison with 0 just as an
        // error status does.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The name may contain a subdirectory, as in "LIST/A.HEX", but that directory has to be
    // created before Write uses it.
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void Write(const std::string& name, const std::string& content) const {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a later Run starts the program. Binary mode keeps "\r\n" as given, and
        // existing content is replaced.
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    // A file that cannot be opened reads as the empty string, the same as an empty file. Tests
    // that need the difference use Exists.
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
        // A row outside the dump, or a dump that was not written, gives "". A search for expected
        // text then fails instead of indexing past the end.
        return row >= 1 && row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
    }
    std::string Screen(const std::string& dump) const { return Read(dump); }

    // Has no trailing slash, so Path and the expected screen texts add "/" themselves. It is empty
    // until SetUp has run.
    std::string dir;
};

// The start: a key for the logo, then the File menu.
constexpr const char* Start = "SPACE \"F\" ";

// Expects the File menu to be open, as it is after Start. "L" opens the prompt, then the name is
// typed and entered.
std::string Load_keys(const std::string& name) { return "\"L\" \"" + name + "\" ENTER "; }
// Also starts from the File menu. The command is a file name with the first and last address in
// hex, both included in the saved range.
std::string Save_keys(const std::string& command) { return "\"S\" \"" + command + "\" ENTER "; }
// Needs the File menu open; "Y" answers the question whether to quit. Tests that look for new
// entries in TAVRO.PCK end their scripts with it.
const std::string Quit_keys = "\"Q\" \"Y\" ";

// Nine bytes at 0000 to 0008 in two records: MOV A,#12 at 0000, MOV B,#34 at 0002, INC A at 0005
// and 0006, and at 0007 a jump to itself. The trace and disassembly tests rely on these addresses,
// and "0 8" is the range that covers the whole program.
const std::string Program = Hex_record(0x0000, {0x74, 0x12, 0x75, 0xF0, 0x34, 0x04, 0x04}) +
                            Hex_record(0x0007, {0x80, 0xFE}) + End_record(0);

// ---- LOAD

struct Load_row {
    // Becomes the last part of the test's name, so it has to be unique in the table and consist of
    // characters that an identifier allows.
    const char* name;
    const char* typed;        // name typed in "Load file name"
    const char* file_name;    // file written beforehand (nullptr: none)
    std::string content;
    // May hold one "%s", which stands for the test directory, because that is not known until
    // SetUp has run.
    const char* error;        // text of the ERROR window row, nullptr when loaded
};

class Load_cases : public File_menu_script, public testing::WithParamInterface<Load_row> {};

// Every row goes through the same script: load, dump the screen, save 0 to 8, quit. A loaded
// program is judged by the file it saves, a refused one by the ERROR window and the pick list.
TEST_P(Load_cases, LoadsOrNamesTheFault) {
    const Load_row& row = GetParam();
    if (row.file_name) Write(row.file_name, row.content);
    // ESC closes the ERROR window when there is one.
    ASSERT_EQ(Run(std::string(Start) + Load_keys(row.typed) + "DUMP d.txt " +
                  (row.error ? "ESC " : "") + Save_keys("OUT.HEX 0 8") + Quit_keys),
              0);
    // The ERROR window has its message on row 10 of the screen.
    const std::string error_row = Row("d.txt", 10);
    if (row.error == nullptr) {
        EXPECT_EQ(error_row.find("ERROR"), std::string::npos);
        // Saving what was loaded gives the program back.
        EXPECT_EQ(Read("OUT.HEX"),
                  Hex_record(0, {0x74, 0x12, 0x75, 0xF0, 0x34, 0x04, 0x04, 0x80, 0xFE}) +
                      End_record(0));
    } else {
        std::string expected = row.error;
        // Replaces the two characters "%s" by the directory. In " %s/BAD.HEX is not HEX file" they
        // stand at index 1, so the result is a space, dir and the text from index 3 on. Messages
        // without "%s" are compared as they are.
        if (const std::size_t at = expected.find("%s"); at != std::string::npos)
            expected = expected.substr(0, at) + dir + expected.substr(at + 2);
        EXPECT_NE(Row("d.txt", 10).find(expected), std::string::npos) << Row("d.txt", 10);
        // A pick entry for a load has the line "L" followed by a line with the full path, so this
        // text would be there if the load had been recorded.
        EXPECT_EQ(Read("TAVRO.PCK").find("L\r\n" + dir + "/" + row.typed), std::string::npos)
            << "a failed load adds no pick entry";
    }
}

// NotHex has the letter o among its digits. In WrongChecksum the bytes add up to 03 + 02 + 30 =
// 35, which calls for CB, but the record ends in CC. LowerCaseNameOnDisk types capitals for a file
// stored in small letters. NotFoundLongPath makes a path of 20 + 1 + 35 = 56 characters, for which
// the message comes without the path.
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
    // Only a part of row 10 has to match, so a row may give a shortened message.
    const char* error;
};

class Save_errors : public File_menu_script, public testing::WithParamInterface<Save_error_row> {};

// Nothing is loaded here, since the command is refused for its form or its directory. ESC closes
// the window and leaves the File menu open for the quit keys.
TEST_P(Save_errors, WriteNothing) {
    const Save_error_row& row = GetParam();
    ASSERT_EQ(Run(std::string(Start) + Save_keys(row.command) + "DUMP d.txt ESC " + Quit_keys), 0);
    EXPECT_NE(Row("d.txt", 10).find(row.error), std::string::npos) << Row("d.txt", 10);
    EXPECT_FALSE(Exists("OUT.HEX"));
    // A refused save must not leave this file behind either, not just the target.
    EXPECT_FALSE(Exists("KLEM51.TMP"));
}

// The rows cover a missing second address, one with more than four digits, a range that runs
// backwards, text after the addresses and a character that is no hex digit. All of them give the
// same message; a directory that does not exist has its own.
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
    // The command is separated by commas here and by spaces in the other tests, so both forms have
    // to be accepted.
    ASSERT_EQ(Run(std::string(Start) + Load_keys("PROG.HEX") + Save_keys("OUT.HEX,1,3") +
                  Quit_keys),
              0);
    // Both ends of the range count: addresses 1 to 3 of 74 12 75 F0 are the three bytes 12 75 F0.
    EXPECT_EQ(Read("OUT.HEX"), Hex_record(1, {0x12, 0x75, 0xF0}) + End_record(0));
    // An entry takes four lines in the pick list file: its letter, the path and two parameters,
    // which for a save are the addresses.
    EXPECT_NE(Read("TAVRO.PCK").find("S\r\n" + dir + "/OUT.HEX\r\n1\r\n3\r\n"), std::string::npos);
}

TEST_F(File_menu_script, AppendKeepsOldDataRecordsAndWritesOneEndRecord) {
    Write("PROG.HEX", Program);
    const std::string old_records = Hex_record(0x100, {1, 2, 3}) + Hex_record(0x200, {4});
    // The old end record has address 0100 and the new one 0000, so the final comparison shows
    // which of them was kept.
    Write("OUT.HEX", old_records + End_record(0x100));
    ASSERT_EQ(Run(std::string(Start) + Load_keys("PROG.HEX") + Save_keys("OUT.HEX 0 1") +
                  "DUMP v.txt \"A\" " + Quit_keys),
              0);
    EXPECT_NE(Row("v.txt", 12).find("Overwrite or append (O/A) ?"), std::string::npos);
    // The new data goes where the old end record was. An end record left in the middle would make
    // a reader stop before the appended bytes.
    EXPECT_EQ(Read("OUT.HEX"), old_records + Hex_record(0, {0x74, 0x12}) + End_record(0));
    EXPECT_FALSE(Exists("KLEM51.TMP"));
}

TEST_F(File_menu_script, OverwriteReplacesAndEscapeKeepsTheOldFile) {
    Write("PROG.HEX", Program);
    const std::string old = Hex_record(0x100, {1, 2, 3}) + End_record(0x100);
    Write("OUT.HEX", old);
    Write("KEEP.HEX", old);
    // "O" answers the question for the first file. ESC at the second question gives up that save
    // and returns to the File menu, where the quit keys continue.
    ASSERT_EQ(Run(std::string(Start) + Load_keys("PROG.HEX") + Save_keys("OUT.HEX 0 0") + "\"O\" " +
                  Save_keys("KEEP.HEX 0 0") + "ESC " + Quit_keys),
              0);
    EXPECT_EQ(Read("OUT.HEX"), Hex_record(0, {0x74}) + End_record(0));
    EXPECT_EQ(Read("KEEP.HEX"), old);
}

TEST_F(File_menu_script, SaveThatCannotBeWrittenIsReportedAndAddsNoPickEntry) {
    // A directory of the target's name: the finished file cannot replace it.
    fs::create_directory(Path("OUT.HEX"));
    // The script answers no overwrite question, so a directory of that name has to lead straight
    // to the ERROR window.
    ASSERT_EQ(Run(std::string(Start) + Save_keys("OUT.HEX 0 0") + "DUMP d.txt ESC " + Quit_keys),
              0);
    EXPECT_NE(Row("d.txt", 10).find("Write error, press ESC"), std::string::npos)
        << Row("d.txt", 10);
    EXPECT_TRUE(fs::is_directory(Path("OUT.HEX")));
    // The pick list must not offer a save that did not happen.
    EXPECT_EQ(Read("TAVRO.PCK").find("S\r\n" + dir + "/OUT.HEX"), std::string::npos);
    EXPECT_FALSE(Exists("KLEM51.TMP"));
}

// ---- STORE and RESTORE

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
    // B is A byte for byte, apart from the date line, the name of the store
    // itself and the RESTORE entry of A behind A's own pick list.
    std::vector<std::string> a = Lines(Read("A.I51"));
    std::vector<std::string> b = Lines(Read("B.I51"));
    // One pick entry takes four lines, so the additional RESTORE entry accounts for the whole
    // difference in length.
    ASSERT_EQ(b.size(), a.size() + 4);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_NE(a[1], "");
    // The date line is checked only for not being empty. It is removed from both lists so that the
    // remaining indexes agree.
    a.erase(a.begin() + 1);
    b.erase(b.begin() + 1);
    // Finds the line with the number of pick entries, which ends in "  PCK". The lines before it
    // match in both files, so the index holds for a as well as for b.
    std::size_t picks = 0;
    while (picks < b.size() && b[picks].find("  PCK") == std::string::npos) ++picks;
    ASSERT_LT(picks, b.size());
    // The entries follow the count line at four lines each, and the newest is the last. With a
    // count of 2 it starts at picks + 1 + 4 * 1 = picks + 5.
    const std::size_t restore_entry = picks + 1 + 4 * (static_cast<std::size_t>(std::stoi(b[picks])) - 1);
    EXPECT_EQ(b[picks], std::to_string(std::stoi(a[picks]) + 1) + "  PCK");
    // A RESTORE entry has no addresses, so its two parameter lines are four blanks each.
    EXPECT_EQ(std::vector<std::string>(b.begin() + restore_entry, b.begin() + restore_entry + 4),
              (std::vector<std::string>{"R", dir + "/A.I51", "    ", "    "}));
    // Taking out the entry and putting back A's count makes the two lists line up again, so that
    // the rest can be compared index by index.
    b.erase(b.begin() + restore_entry, b.begin() + restore_entry + 4);
    b[picks] = a[picks];
    // With the last entry erased, restore_entry is the first line behind the pick list. The stored
    // name is the line after that.
    const std::size_t store_name = restore_entry + 1;
    EXPECT_EQ(b[store_name], "B.I51");
    b[store_name] = "A.I51";
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i + 2;

    EXPECT_NE(Row("listing.txt", 4).find(" Path         " + dir + "/"), std::string::npos)
        << Row("listing.txt", 4);
    // The registers and the code list came back on the screen.
    for (int row = 2; row <= 24; ++row)
        EXPECT_EQ(Row("after.txt", row), Row("before.txt", row)) << "row " << row;
}

TEST_F(File_menu_script, StoreAsksBeforeReplacingAFile) {
    Write("A.I51", "old");
    Write("B.I51", "old");
    // "N" declines the first store and "Y" confirms the second, so one run shows both outcomes.
    // Both answers lead back to the File menu.
    ASSERT_EQ(Run(std::string(Start) + "\"T\" \"A.I51\" ENTER DUMP v.txt \"N\" " +
                  "\"T\" \"B.I51\" ENTER \"Y\" " + Quit_keys),
              0);
    EXPECT_NE(Row("v.txt", 12).find("File exists, overwrite (Y/N) ?"), std::string::npos);
    EXPECT_EQ(Read("A.I51"), "old");
    EXPECT_NE(Read("B.I51"), "old");
    // The declined store must not appear in the pick list.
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
    // Lines took the line ends away, so they are put back. Otherwise the file would differ in more
    // than the one damaged line.
    for (const std::string& l : lines) bad += l + "\r\n";
    Write("BAD.I51", bad);
    // This is a new start of the program, so it loads and steps again to have a state of its own
    // that the failed restore could disturb.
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
    // Changes one character of the first line. The choice between X and Y makes sure that it
    // really differs, whatever was there.
    other[10] = other[10] == 'X' ? 'Y' : 'X';
    Write("OTHER.I51", other);
    // Nothing is loaded in this run, while GOOD.I51 was stored with the program in memory. Code
    // bytes on the later screen could therefore come only from the file.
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


// ---- Pick list

// A one-byte program at 0000: the byte tells the files apart.
std::string Marked_program(unsigned byte) { return Hex_record(0, {byte}) + End_record(0); }

TEST_F(File_menu_script, PickListCarriesTenEntriesToTheNextStart) {
    std::string script = Start;
    for (int i = 0; i < 11; ++i) {
        // The longest name, "F10.HEX", takes 8 of the 16 bytes with its terminator.
        char name[16];
        std::snprintf(name, sizeof name, "F%d.HEX", i);
        Write(name, Marked_program(static_cast<unsigned>(i)));
        script += Load_keys(name);
    }
    // Eleven loads go into a list of ten, so the oldest, F0, has dropped out when the program
    // quits.
    ASSERT_EQ(Run(script + Quit_keys), 0);

    // Next start: F1..F10, newest at the bottom; Up from the first entry is
    // the last one, and Enter runs it again (ESC, "L", Enter queued).
    ASSERT_EQ(Run(std::string(Start) + "\"P\" DUMP picks.txt UP ENTER DUMP loaded.txt " +
                  Save_keys("OUT.HEX 0 0") + "\"P\" DUMP again.txt ESC " + Quit_keys),
              0);
    for (int i = 1; i <= 10; ++i) {
        const std::string expected = "LOAD     " + dir + "/F" + std::to_string(i) + ".HEX";
        // The title is on row 5 and the entries start on row 6: F1 is on row 6 and F10 on row 15.
        EXPECT_NE(Row("picks.txt", 5 + i).find(expected), std::string::npos)
            << "row " << 5 + i << ": " << Row("picks.txt", 5 + i);
    }
    EXPECT_EQ(Row("picks.txt", 5).find("The recent works") == std::string::npos, false);
    // F10 holds the byte 10, so the saved byte tells that Enter ran the last entry and not another
    // one.
    EXPECT_EQ(Read("OUT.HEX"), Hex_record(0, {10}) + End_record(0));
    // The re-run added a LOAD of F10 and a SAVE; F1 and F2 went out.
    EXPECT_NE(Row("again.txt", 6).find("/F3.HEX"), std::string::npos) << Row("again.txt", 6);
    // Twelve entries cut to ten leave F3 to F10 on rows 6 to 13, then the second LOAD of F10 on
    // row 14 and the SAVE on row 15. Running an entry again adds a new one and does not move the
    // old one.
    EXPECT_NE(Row("again.txt", 14).find("LOAD     " + dir + "/F10.HEX"), std::string::npos);
    EXPECT_NE(Row("again.txt", 15).find("SAVE     " + dir + "/OUT.HEX 0 0"), std::string::npos)
        << Row("again.txt", 15);
}

TEST_F(File_menu_script, PickEntryOfAVanishedFileOnlyBeeps) {
    Write("GONE.HEX", Marked_program(1));
    ASSERT_EQ(Run(std::string(Start) + Load_keys("GONE.HEX") + Quit_keys), 0);
    // The file goes away between the runs, so the pick list read at the second start still names
    // it.
    fs::remove(Path("GONE.HEX"));
    ASSERT_EQ(Run(std::string(Start) + "\"P\" ENTER DUMP d.txt ESC " + Quit_keys), 0);
    // The title is still on the screen after Enter: the list stays open, no ERROR window replaces
    // it, and one ESC leads back to the File menu.
    EXPECT_NE(Row("d.txt", 5).find("The recent works"), std::string::npos) << Row("d.txt", 5);
    EXPECT_EQ(Read("TAVRO.PCK").find("ERROR"), std::string::npos);
}

TEST_F(File_menu_script, ListingFileOfThirtyNineCharactersSurvivesARestart) {
    // The start directory, "/" and a name: 39 characters in all.
    const std::string name(39 - dir.size() - 1, 'L');
    // Confirms the length the test depends on. With the 20 characters of the directory, the name
    // is 18 letters long.
    ASSERT_EQ(dir.size() + 1 + name.size(), 39u);
    // Options / Listing: to the name field, a new name, "File", ESC; then
    // the listing is switched off again before quitting.
    ASSERT_EQ(Run(std::string(Start) + "ESC \"O\" \"L\" RIGHT ENTER \"" + name +
                  "\" ENTER LEFT ENTER ENTER ESC ESC \"O\" \"L\" ENTER ESC ESC \"F\" " + Quit_keys),
              0);
    ASSERT_TRUE(Exists(name));
    ASSERT_EQ(Run(std::string(Start) + "ESC \"O\" \"L\" DUMP d.txt ESC ESC \"F\" " + Quit_keys), 0);
    EXPECT_NE(Row("d.txt", 5).find("File: " + dir + "/" + name), std::string::npos)
        << Row("d.txt", 5);
    // The line ends on both sides make sure that the whole path was stored and nothing was cut
    // off.
    EXPECT_NE(Read("TAVRO.PCK").find("\r\n" + dir + "/" + name + "\r\n"), std::string::npos);
}

TEST_F(File_menu_script, MalformedPickListFileIsReportedAndChangesNothing) {
    // The header line is one the program accepts, unlike in the next test, so reading goes on to
    // the lines below it, where "not flags" does not fit.
    Write("TAVRO.PCK", "       TAVRO.EXE,  Version 4.6   1990-1996        05HEX31.01.94 X64/25\r\n"
                       "OTHER.HEX 0 0\r\nX.I51\r\nX.HEX\r\n*.X\r\nD 0 1\r\nL.LST\r\nnot flags\r\n");
    const std::string before = Read("TAVRO.PCK");
    // The script ends without the quit keys, so the file can be compared afterwards with what was
    // written here.
    ASSERT_EQ(Run("SPACE DUMP e.txt ESC \"F\" \"S\" DUMP s.txt"), 0);
    EXPECT_NE(Row("e.txt", 10).find("line"), std::string::npos) << Row("e.txt", 10);
    // The defaults stay: SAVE opens with its first command.
    EXPECT_NE(Row("s.txt", 7).find("DATA.HEX 0 0"), std::string::npos) << Row("s.txt", 7);
    EXPECT_EQ(Read("TAVRO.PCK"), before);
}

TEST_F(File_menu_script, PickListFileOfAnotherVersionIsIgnoredAfterThePrompt) {
    Write("TAVRO.PCK", "another program's file\r\n");
    // The first SPACE leaves the start screen and the second answers the prompt about the file.
    ASSERT_EQ(Run("SPACE DUMP p.txt SPACE \"F\" \"L\" DUMP l.txt"), 0);
    EXPECT_NE(Row("p.txt", 25).find("Wrong version of PCK file, file ignored. Press any Key ..."),
              std::string::npos)
        << Row("p.txt", 25);
    EXPECT_NE(Row("l.txt", 5).find("DATA.HEX"), std::string::npos) << Row("l.txt", 5);
}

// ---- Directory list, Change Dir

TEST_F(File_menu_script, DirectoryListPagesThroughFortyFiveEntriesAndLoadsOnEnter) {
    fs::create_directory(Path("LIST"));
    // ".." and 44 files.
    for (int i = 0; i < 44; ++i) {
        char name[16];
        // Two digits keep the names in numerical order when they are sorted as text.
        std::snprintf(name, sizeof name, "LIST/F%02d.HEX", i);
        Write(name, Marked_program(static_cast<unsigned>(i)));
    }
    // The list shows 4 names in each of 10 rows, 40 at a time, on screen rows 10 to 19. Since ".."
    // is entry 1, entry n is the file F with number n - 2. After HOME, RIGHT leads to entry 2 and
    // DOWN adds a row of 4, which gives entry 6, F04.
    ASSERT_EQ(Run(std::string(Start) + "\"D\" \"LIST/*.HEX\" ENTER DUMP first.txt END DUMP end.txt "
                                       "DUMPATTR end_attr.txt HOME DUMP home.txt RIGHT DOWN ENTER " +
                  Save_keys("OUT.HEX 0 0") + "\"D\" \"LIST/*.HEX\" ENTER ENTER DUMP parent.txt ESC " +
                  Quit_keys),
              0);
    // The title is the search path; entry 1 is "..".
    EXPECT_NE(Row("first.txt", 9).find(dir + "/LIST/*.HEX"), std::string::npos);
    EXPECT_NE(Row("first.txt", 10).find("          ../       F00.HEX        F01.HEX        F02.HEX"),
              std::string::npos)
        << Row("first.txt", 10);
    // End: entries 6..45, the cursor on entry 45 in the last cell.
    EXPECT_NE(Row("end.txt", 10).find("F04.HEX        F05.HEX        F06.HEX        F07.HEX"),
              std::string::npos)
        << Row("end.txt", 10);
    EXPECT_NE(Row("end.txt", 19).find("F40.HEX        F41.HEX        F42.HEX        F43.HEX"),
              std::string::npos);
    const std::string attrs = Row("end_attr.txt", 19);
    // The attribute dump has two hex digits and a space for each column, so column c starts at (c
    // - 1) * 3. The cursor covers columns 57 to 69, and 13 values without the last space are 13 *
    // 3 - 1 = 38 characters.
    EXPECT_EQ(attrs.substr((57 - 1) * 3, 13 * 3 - 1), "4F 4F 4F 4F 4F 4F 4F 4F 4F 4F 4F 4F 4F");
    // Cells are 15 columns apart, so the first one starts at column 57 - 3 * 15 = 12. It must not
    // have the cursor's attribute.
    EXPECT_EQ(attrs.substr((12 - 1) * 3, 2), "7F");
    // Home: entries 1..40 again.
    EXPECT_EQ(Row("home.txt", 10), Row("first.txt", 10));
    // The last row of the first page holds entries 37 to 40, which are F35 to F38.
    EXPECT_NE(Row("home.txt", 19).find("F35.HEX        F36.HEX        F37.HEX        F38.HEX"),
              std::string::npos);
    // Right, Down: entry 6 (F04) is loaded.
    EXPECT_EQ(Read("OUT.HEX"), Hex_record(0, {4}) + End_record(0));
    // ".." lists the parent with every file and its subdirectory.
    EXPECT_NE(Row("parent.txt", 9).find(dir + "/*.* "), std::string::npos) << Row("parent.txt", 9);
    EXPECT_NE(Row("parent.txt", 10).find("LIST/"), std::string::npos) << Row("parent.txt", 10);
    // OUT.HEX was saved earlier in the same script, so the list has to be read from the disk each
    // time it opens.
    EXPECT_NE(Screen("parent.txt").find("OUT.HEX"), std::string::npos);
}

TEST_F(File_menu_script, LoadOfAMaskListsTheDirectoryAndRemembersIt) {
    fs::create_directory(Path("LIST"));
    Write("LIST/A.HEX", Marked_program(0xA1));
    Write("LIST/B.HEX", Marked_program(0xB2));
    Write("LIST/C.TXT", "not listed");
    ASSERT_EQ(Run(std::string(Start) + Load_keys("LIST/*.HEX") + "DUMP list.txt RIGHT RIGHT ENTER " +
                  Save_keys("OUT.HEX 0 0") + Quit_keys),
              0);
    EXPECT_NE(Row("list.txt", 9).find(dir + "/LIST/*.HEX"), std::string::npos) << Row("list.txt", 9);
    EXPECT_NE(Row("list.txt", 10).find("  ../         A.HEX          B.HEX  "), std::string::npos)
        << Row("list.txt", 10);
    EXPECT_EQ(Screen("list.txt").find("C.TXT"), std::string::npos);
    // The third entry was loaded; the mask itself loaded nothing.
    EXPECT_EQ(Read("OUT.HEX"), Hex_record(0, {0xB2}) + End_record(0));
    // Load_name is the file taken from the list, Dir_mask the mask.
    const std::vector<std::string> picks = Lines(Read("TAVRO.PCK"));
    // Stops the test before the lines are indexed if the file is too short.
    ASSERT_GT(picks.size(), 4u);
    EXPECT_EQ(picks[3], dir + "/LIST/B.HEX");
    EXPECT_EQ(picks[4], "LIST/*.HEX");
    // Only the file chosen from the list becomes a LOAD entry, not the mask that opened it.
    EXPECT_EQ(Read("TAVRO.PCK").find("L\r\n" + dir + "/LIST/*.HEX"), std::string::npos);
}

TEST_F(File_menu_script, DirectoryTypedWithItsFullPathLoadsFromLowerCaseNames) {
    fs::create_directories(Path("deep/list"));
    Write("deep/list/prog.hex", Marked_program(0x3C));
    // Typed keys arrive in capitals: the whole path does.
    ASSERT_EQ(Run(std::string(Start) + "\"D\" \"" + dir + "/deep/list/*.hex\" ENTER DUMP list.txt " +
                  "RIGHT ENTER DUMP loaded.txt " + Save_keys("OUT.HEX 0 0") + Quit_keys),
              0);
    EXPECT_NE(Row("list.txt", 10).find("prog.hex"), std::string::npos) << Row("list.txt", 10);
    EXPECT_EQ(Row("loaded.txt", 10).find("ERROR"), std::string::npos) << Row("loaded.txt", 10);
    EXPECT_EQ(Read("OUT.HEX"), Hex_record(0, {0x3C}) + End_record(0));
    // The entry has the path in the spelling found on the disk, not in the capitals that were
    // typed.
    EXPECT_NE(Read("TAVRO.PCK").find("L\r\n" + dir + "/deep/list/prog.hex\r\n"), std::string::npos);
}

TEST_F(File_menu_script, ChangeDirMakesPlainNamesMeanTheNewDirectory) {
    fs::create_directory(Path("SUB"));
    Write("SUB/P.HEX", Marked_program(0x55));
    // After the change, P.HEX and OUT.HEX are typed without a directory and both have to mean SUB.
    // The second change goes to a directory that does not exist.
    ASSERT_EQ(Run(std::string(Start) + "\"C\" DUMP c.txt \"SUB\" ENTER " + Load_keys("P.HEX") +
                  Save_keys("OUT.HEX 0 0") + "\"C\" \"NOWHERE\" ENTER DUMP e.txt ESC " + Quit_keys),
              0);
    EXPECT_NE(Row("c.txt", 11).find(dir + "/"), std::string::npos) << Row("c.txt", 11);
    EXPECT_EQ(Read("SUB/OUT.HEX"), Hex_record(0, {0x55}) + End_record(0));
    EXPECT_NE(Row("e.txt", 10).find("  No such directory  "), std::string::npos) << Row("e.txt", 10);
    // The pick list file stays in the start directory.
    EXPECT_TRUE(Exists("TAVRO.PCK"));
}

// ---- Listings

TEST_F(File_menu_script, TraceListingHasAHeaderAndOneLinePerStep) {
    Write("PROG.HEX", Program);
    const std::string script =
        std::string(Start) + Load_keys("PROG.HEX") +
        // NoPrint -> LST1: -> File, ESC: the file is created.
        "ESC ESC \"O\" \"L\" ENTER ENTER ESC ESC \"R\" \"S\" \"S\" \"S\" ESC "
        // Again: the file exists, "A" appends with a new header.
        "\"O\" \"L\" ESC DUMP verify.txt \"A\" ESC \"R\" \"S\" ESC "
        // File -> NoPrint closes it.
        "\"O\" \"L\" ENTER ESC ESC \"F\" " + Quit_keys;
    ASSERT_EQ(Run(script), 0);
    EXPECT_NE(Row("verify.txt", 12).find("Overwrite or append (O/A) ?"), std::string::npos);
    const std::vector<std::string> lines = Lines(Read("KLEM51.LST"));
    // A header and three steps from the first part, then a header and one step from the appended
    // part: 1 + 3 + 1 + 1 = 6.
    ASSERT_EQ(lines.size(), 6u) << Read("KLEM51.LST");
    for (int header : {0, 4}) {
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(lines[header].rfind(" TAVRO  TRACE: ", 0), 0u) << lines[header];
        int d, mo, y, h, mi, se;
        // sscanf returns the number of values it stored; 6 means that the date and the time were
        // both read in full.
        EXPECT_EQ(std::sscanf(lines[header].c_str(), " TAVRO  TRACE: %d-%d-%d  %d:%d:%d", &d, &mo,
                              &y, &h, &mi, &se),
                  6);
    }
    // The registers are those after the step: A already holds 12 from the instruction on this
    // line.
    EXPECT_EQ(lines[1], "PC=0000 7412   MOV   A,#12   A=12 R0=00 R1=00 R2=00 R3=00 R4=00 R5=00 "
                        "R6=00 R7=00 PSW=00 SP=0007");
    EXPECT_EQ(lines[2].substr(0, 30), "PC=0002 75F034 MOV   B,#34   A");
    EXPECT_EQ(lines[3].substr(0, 7), "PC=0005");
    // The appended part goes on where the first one stopped: the steps were at 0000, 0002 and
    // 0005, and the next is at 0006.
    EXPECT_EQ(lines[5].substr(0, 7), "PC=0006");
    // Checked on the raw text, because Lines removes the "\r".
    EXPECT_NE(Read("KLEM51.LST").find("\r\n"), std::string::npos);
}

TEST_F(File_menu_script, ListingsGoToThePrinterThroughLpr) {
    Write("PROG.HEX", Program);
    fs::create_directory(Path("bin"));
    // Stands in for the printer command and collects its input in a file. Appending keeps the
    // output of an earlier start if lpr is run more than once.
    Write("bin/lpr", "#!/bin/sh\ncat >> \"$PRINT_OUT\"\n");
    // Write creates an ordinary file; without the execute permission it could not be started as a
    // command.
    fs::permissions(Path("bin/lpr"), fs::perms::owner_all);
    const std::string script = std::string(Start) + Load_keys("PROG.HEX") +
                               "ESC ESC \"O\" \"D\" \"LPT1: 0 8\" ENTER \"L\" ENTER ESC ESC "
                               "\"R\" \"S\" \"S\" ESC \"F\" " + Quit_keys;
    // The test's bin comes first, so that its lpr is found before one of the system. The other
    // directories are needed for cat.
    const std::string path = "PATH=" + Path("bin") + ":/usr/bin:/bin";
    const std::string out = "PRINT_OUT=" + Path("printed.txt");
    ASSERT_EQ(Run(script, {path, out}), 0);
    const std::vector<std::string> printed = Lines(Read("printed.txt"));
    ASSERT_GE(printed.size(), 10u) << Read("printed.txt");
    EXPECT_EQ(printed[0], "\f");
    EXPECT_EQ(printed[1].rfind(" TAVRO  Disassembler", 0), 0u);
    EXPECT_EQ(printed[4].substr(0, 20), " 0000     7412    MO");
    EXPECT_EQ(printed[8].substr(0, 25), " 0007     80FE    SJMP  0");
    // Then the trace lines of the two steps, without a header.
    EXPECT_EQ(printed[printed.size() - 2].substr(0, 7), "PC=0000");
    EXPECT_EQ(printed.back().substr(0, 7), "PC=0002");
}

TEST_F(File_menu_script, PrinterThatIsNotThereIsReported) {
    const std::string script = "SPACE \"O\" \"D\" \"LST1: 0 FF\" ENTER DUMP d.txt ESC \"L\" ENTER "
                               "ESC DUMP p.txt";
    // PATH names only a directory that does not exist, so no lpr can be found, even on a machine
    // that has one.
    ASSERT_EQ(Run(script, {"PATH=" + Path("nothing")}), 0);
    EXPECT_NE(Row("d.txt", 10).find("  Printer not ready. "), std::string::npos) << Row("d.txt", 10);
    EXPECT_NE(Row("p.txt", 25).find(" Printer not ready. Press any key ..."), std::string::npos)
        << Row("p.txt", 25);
}

TEST_F(File_menu_script, DisassemblyListingAsksBeforeReplacingAFile) {
    Write("PROG.HEX", Program);
    Write("DISASM.INF", "old");
    ASSERT_EQ(Run(std::string(Start) + Load_keys("PROG.HEX") +
                  "ESC ESC \"O\" \"D\" ENTER DUMP q.txt \"N\" \"D\" \"OUT.INF 0 8\" ENTER "
                  "\"D\" \"OUT.INF 0 8\" ENTER \"Y\" \"D\" \"BAD.INF 8 0\" ENTER DUMP e.txt ESC ESC "
                  "\"F\" " + Quit_keys),
              0);
    EXPECT_NE(Row("q.txt", 9).find("File exists. Overwrite ? (Y/[N])"), std::string::npos)
        << Row("q.txt", 9);
    EXPECT_EQ(Read("DISASM.INF"), "old");
    // Four lines come before the five instructions, which makes 9. The listing was written twice,
    // so appending instead of replacing would give 18.
    const std::vector<std::string> lines = Lines(Read("OUT.INF"));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[8], " 0007     80FE    SJMP  0007            ;  ");
    EXPECT_NE(Row("e.txt", 10).find(" Syntax error, only FILE.EXT adr1 adr2 \", adr1<=adr2. "),
              std::string::npos)
        << Row("e.txt", 10);
    // The addresses run backwards, and such a command has to be refused before the file is
    // created.
    EXPECT_FALSE(Exists("BAD.INF"));
}


// ---- OS Shell on a real terminal

TEST_F(File_menu_script, OsShellThatCannotStartShowsTheErrorAndEscReturns) {
    // "Q" and ENTER come while the error is shown and must have no effect; ESC is the key that
    // returns.
    ASSERT_EQ(Run(std::string(Start) + "DUMP before.txt \"O\" DUMP error.txt \"Q\" ENTER "
                                       "DUMP still.txt ESC DUMP after.txt",
                  {"SHELL=" + Path("no-such-shell")}),
              0);
    const std::string error = Screen("error.txt");
    EXPECT_NE(Row("error.txt", 1).find(" Type EXIT to return to TAVRO  ..."), std::string::npos)
        << error;
    // 2 is the system's error number for a file that does not exist.
    EXPECT_NE(error.find(" DosError  # 2  program " + Path("no-such-shell")), std::string::npos)
        << error;
    EXPECT_NE(Row("error.txt", 25).find(" Press ESC to return ..."), std::string::npos) << error;
    // Only ESC returns; then the program's screen is back as it was.
    EXPECT_EQ(Screen("still.txt"), error);
    EXPECT_EQ(Screen("after.txt"), Screen("before.txt"));
}

TEST_F(File_menu_script, OsShellHandsTheTerminalOverAndComesBackToTheSameScreen) {
    if (!e2e::Tmux_present()) GTEST_SKIP() << "tmux is missing";
    // exec lets the program take the place of the shell that runs this file. SHELL is fixed so
    // that OS Shell does not start whatever shell the user has set.
    Write("run.sh", "cd '" + dir + "' && SHELL=/bin/sh TERM=xterm-256color exec '" +
                        std::string(TAVRO_EXE) + "'\n");
    // The process number keeps session names apart when several test processes run at the same
    // time.
    e2e::Tmux_session tmux("tavro-fm-" + std::to_string(getpid()), "fm");
    ASSERT_EQ(tmux.Start(Path("run.sh")), 0);
    ASSERT_TRUE(tmux.Wait_for("Press any key")) << tmux.Screen();
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.Wait_for("Interrupt")) << tmux.Screen();
    tmux.Keys("F");
    ASSERT_TRUE(tmux.Wait_for("OS Shell")) << tmux.Screen();
    // The text waited for can appear before the rest of the screen is drawn. The pause lets it
    // settle, because the next capture is what the screen is compared with after the shell.
    usleep(200000);
    const std::string before = tmux.Screen();

    tmux.Keys("O");
    ASSERT_TRUE(tmux.Wait_for("Type EXIT to return to TAVRO  ...")) << tmux.Screen();
    // The typed line shows the expression and not its value, so "shell-42" can come only from a
    // shell that worked it out.
    tmux.Keys("'echo shell-$((6*7))' Enter");
    EXPECT_TRUE(tmux.Wait_for("shell-42")) << tmux.Screen();
    tmux.Keys("exit Enter");
    EXPECT_TRUE(tmux.Wait_for_screen(before)) << tmux.Screen() << "\nexpected:\n" << before;

    // The program still takes keys: Quit, Y.
    tmux.Keys("Q");
    ASSERT_TRUE(tmux.Wait_for("Are you sure to quit")) << tmux.Screen();
    tmux.Keys("Y");
    // The tmux session runs beside the test, so there is no exit status to wait for as with Run.
    // The file that quitting writes is the sign that "Y" arrived.
    e2e::Wait_until([&] { return Exists("TAVRO.PCK"); });
    EXPECT_TRUE(Exists("TAVRO.PCK"));
}

}  // namespace
}  // namespace tavro
