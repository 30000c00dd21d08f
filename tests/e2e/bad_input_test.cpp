// Bad command lines and bad files through the real executable: --batch,
// --disasm and --script. Each case exits with status 2, says what is wrong
// in one line on standard error, prints nothing on standard output and
// leaves every file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "files/hostile_fs.h"
#include "files/temp_dir.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Files_below;
using testing::First_line;
using testing::Run_tavro;

std::string Source_file(const std::string& relative) {
    std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files every case may name; {DIR} in a row stands for their directory.
class Bad_command_line : public tavro::testing::Temp_dir_test {
protected:
    void SetUp() override {
        Temp_dir_test::SetUp();
        Write("GOOD.HEX", Source_file("tests/e2e/programs/batch_sum.hex"));
        Write("NOTHEX.HEX", "this is not a HEX file\r\n");
        Write("BINARY.HEX", std::string("\x7F" "ELF\x02\x01\x01\0\xFF\xFE\x1B[2J", 14));
        Write("EMPTY.SCR", "");
        Write("BAD.SCR", "DUMP screen.txt\nF11\n");
        Write("BINARY.SCR", std::string("\x01\x1B[2J", 5));
        Write("UNTERMINATED.SCR", "ESC\n\"abc\n");
        fs::create_directory(Path("SUBDIR"));
    }

    std::string Expand(std::string text) const {
        for (std::size_t at; (at = text.find("{DIR}")) != std::string::npos;)
            text.replace(at, 5, dir_);
        return text;
    }
};

struct Cli_row {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // first line of standard error
};

void PrintTo(const Cli_row& row, std::ostream* out) { *out << row.name; }

class Bad_arguments : public Bad_command_line, public ::testing::WithParamInterface<Cli_row> {};

TEST_P(Bad_arguments, ExitTwoWithOneLineAndChangeNothing) {
    const Cli_row& row = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : row.args) args.push_back(Expand(a));
    const auto before = Files_below(dir_);
    const testing::Process_result r = Run_tavro(args, testing::In_directory(dir_));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(First_line(r.err), Expand(row.message));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Files_below(dir_), before);
}

const std::string Freq_text = "tavro: --freq needs a frequency in MHz from 1.2 to 40";
const std::string Stop_text = "tavro: --stop-at needs a hexadecimal address 0..FFFF";
const std::string Range_text = "tavro: --dump-code needs a range A:B (hexadecimal, A <= B)";

INSTANTIATE_TEST_SUITE_P(
    Batch, Bad_arguments,
    ::testing::Values(
        Cli_row{"NoFile", {"--batch"}, "tavro: no HEX file named"},
        Cli_row{"EmptyName", {"--batch", ""}, "tavro: no HEX file named"},
        Cli_row{"MissingFile", {"--batch", "{DIR}/NOSUCH.HEX"},
                " {DIR}/NOSUCH.HEX  File not found, press ESC"},
        Cli_row{"MissingNonAsciiName", {"--batch", "{DIR}/n\xC3\xA9 \xFF.hex"},
                " {DIR}/n\xC3\xA9 \xFF.hex  File not found, press ESC"},
        Cli_row{"NotHex", {"--batch", "{DIR}/NOTHEX.HEX"},
                " {DIR}/NOTHEX.HEX is not HEX file, press ESC"},
        Cli_row{"BinaryFile", {"--batch", "{DIR}/BINARY.HEX"},
                " {DIR}/BINARY.HEX is not HEX file, press ESC"},
        Cli_row{"Directory", {"--batch", "{DIR}/SUBDIR"}, " {DIR}/SUBDIR  File not found, press ESC"},
        Cli_row{"NameOf100000Bytes", {"--batch", std::string(100000, 'N')},
                " File not Found, press ESC"},
        Cli_row{"TwoFiles", {"--batch", "{DIR}/GOOD.HEX", "{DIR}/GOOD.HEX"},
                "tavro: only one HEX file can be run"},
        Cli_row{"UnknownOption", {"--batch", "{DIR}/GOOD.HEX", "--fast"},
                "tavro: unknown option --fast"},
        Cli_row{"UnknownShortOption", {"--batch", "{DIR}/GOOD.HEX", "-v"}, "tavro: unknown option -v"},
        Cli_row{"FreqZero", {"--batch", "{DIR}/GOOD.HEX", "--freq", "0"}, Freq_text},
        Cli_row{"FreqAboveForty", {"--batch", "{DIR}/GOOD.HEX", "--freq", "40.1"}, Freq_text},
        Cli_row{"FreqNotANumber", {"--batch", "{DIR}/GOOD.HEX", "--freq", "nan"}, Freq_text},
        Cli_row{"FreqInWords", {"--batch", "{DIR}/GOOD.HEX", "--freq", "fast"}, Freq_text},
        Cli_row{"FreqEmpty", {"--batch", "{DIR}/GOOD.HEX", "--freq", ""}, Freq_text},
        Cli_row{"FreqMissing", {"--batch", "{DIR}/GOOD.HEX", "--freq"}, Freq_text},
        Cli_row{"StopAtFiveDigits", {"--batch", "{DIR}/GOOD.HEX", "--stop-at", "10000"}, Stop_text},
        Cli_row{"StopAtNegative", {"--batch", "{DIR}/GOOD.HEX", "--stop-at", "-1"}, Stop_text},
        Cli_row{"StopAtBinary", {"--batch", "{DIR}/GOOD.HEX", "--stop-at", "\x01\xFF"}, Stop_text},
        Cli_row{"MaxInstructionsNegative", {"--batch", "{DIR}/GOOD.HEX", "--max-instructions", "-5"},
                "tavro: --max-instructions needs a decimal number"},
        Cli_row{"MaxInstructionsTwentyDigits",
                {"--batch", "{DIR}/GOOD.HEX", "--max-instructions", "99999999999999999999"},
                "tavro: --max-instructions needs a decimal number"},
        Cli_row{"MaxCyclesHex", {"--batch", "{DIR}/GOOD.HEX", "--max-cycles", "0x10"},
                "tavro: --max-cycles needs a decimal number"},
        Cli_row{"DumpCodeReversed", {"--batch", "{DIR}/GOOD.HEX", "--dump-code", "10:F"}, Range_text},
        Cli_row{"DumpCodeBeyondFFFF", {"--batch", "{DIR}/GOOD.HEX", "--dump-code", "0:10000"},
                Range_text},
        Cli_row{"DumpXdataNoColon", {"--batch", "{DIR}/GOOD.HEX", "--dump-xdata", "100"},
                "tavro: --dump-xdata needs a range A:B (hexadecimal, A <= B)"},
        Cli_row{"SerialOutEmpty", {"--batch", "{DIR}/GOOD.HEX", "--serial-out", ""},
                "tavro: --serial-out needs a file name"},
        Cli_row{"SerialOutDirectory",
                {"--batch", "{DIR}/GOOD.HEX", "--serial-out", "{DIR}/SUBDIR", "--stop-at", "16"},
                "tavro: cannot open {DIR}/SUBDIR: Is a directory"},
        Cli_row{"SerialOutMissingDirectory",
                {"--batch", "{DIR}/GOOD.HEX", "--serial-out", "{DIR}/NOSUCH/OUT", "--stop-at", "16"},
                "tavro: cannot open {DIR}/NOSUCH/OUT: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

const std::string Disasm_args_text = "tavro: --disasm needs a HEX file and an address range";

INSTANTIATE_TEST_SUITE_P(
    Disasm, Bad_arguments,
    ::testing::Values(
        Cli_row{"NothingElse", {"--disasm"}, Disasm_args_text},
        Cli_row{"NoRange", {"--disasm", "{DIR}/GOOD.HEX"}, Disasm_args_text},
        Cli_row{"OneArgumentTooMany", {"--disasm", "{DIR}/GOOD.HEX", "0:F", "x"}, Disasm_args_text},
        Cli_row{"RangeReversed", {"--disasm", "{DIR}/GOOD.HEX", "10:F"}, "tavro: bad address range"},
        Cli_row{"RangeBeyondFFFF", {"--disasm", "{DIR}/GOOD.HEX", "0:10000"}, "tavro: bad address range"},
        Cli_row{"RangeEmpty", {"--disasm", "{DIR}/GOOD.HEX", ""}, "tavro: bad address range"},
        Cli_row{"RangeOnlyColon", {"--disasm", "{DIR}/GOOD.HEX", ":"}, "tavro: bad address range"},
        Cli_row{"RangeWithDash", {"--disasm", "{DIR}/GOOD.HEX", "0-F"}, "tavro: bad address range"},
        Cli_row{"RangeBinary", {"--disasm", "{DIR}/GOOD.HEX", "\x01:\xFF"}, "tavro: bad address range"},
        Cli_row{"MissingFile", {"--disasm", "{DIR}/NOSUCH.HEX", "0:F"},
                "tavro: {DIR}/NOSUCH.HEX: File not Found"},
        Cli_row{"NotHex", {"--disasm", "{DIR}/NOTHEX.HEX", "0:F"}, "tavro: {DIR}/NOTHEX.HEX: Is not HEX file"},
        Cli_row{"BinaryFile", {"--disasm", "{DIR}/BINARY.HEX", "0:F"},
                "tavro: {DIR}/BINARY.HEX: Is not HEX file"},
        Cli_row{"Directory", {"--disasm", "{DIR}/SUBDIR", "0:F"}, "tavro: {DIR}/SUBDIR: File not Found"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Script, Bad_arguments,
    ::testing::Values(
        Cli_row{"NoFile", {"--script"}, "tavro: --script needs a file name"},
        Cli_row{"GivenTwice", {"--script", "{DIR}/EMPTY.SCR", "--script", "{DIR}/EMPTY.SCR"},
                "tavro: --script given twice"},
        Cli_row{"MissingFile", {"--script", "{DIR}/NOSUCH.SCR"},
                "tavro: cannot read script {DIR}/NOSUCH.SCR: No such file or directory"},
        Cli_row{"Directory", {"--script", "{DIR}/SUBDIR"},
                "tavro: cannot read script {DIR}/SUBDIR: Is a directory"},
        Cli_row{"UnknownKeyAfterADump", {"--script", "{DIR}/BAD.SCR"},
                "tavro: script {DIR}/BAD.SCR, line 2: unknown token \"F11\""},
        Cli_row{"BinaryIsShownEscaped", {"--script", "{DIR}/BINARY.SCR"},
                "tavro: script {DIR}/BINARY.SCR, line 1: unknown token \"\\x01\\x1B[2J\""},
        Cli_row{"UnterminatedQuote", {"--script", "{DIR}/UNTERMINATED.SCR"},
                "tavro: script {DIR}/UNTERMINATED.SCR, line 2: unterminated quoted text"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------- file contents quoted in messages

// What a message quotes from a file reaches the terminal with its control
// bytes escaped and its long words cut: a file cannot set the terminal's
// title, clear it or flood it.
struct Quoting_row {
    const char* name;
    const char* file;  // beside GOOD.HEX
    std::string content;
    std::vector<std::string> args;  // after --batch GOOD.HEX; {DIR} as above
    std::string shown;              // a part of standard error
};

void PrintTo(const Quoting_row& row, std::ostream* out) { *out << row.name; }

class Quoted_file_text : public Bad_command_line, public ::testing::WithParamInterface<Quoting_row> {};

TEST_P(Quoted_file_text, IsEscapedAndCut) {
    const Quoting_row& row = GetParam();
    Write(row.file, row.content);
    std::vector<std::string> args{"--batch", Path("GOOD.HEX"), "--max-cycles", "100"};
    for (const std::string& a : row.args) args.push_back(Expand(a));
    const auto r = Run_tavro(args);
    EXPECT_NE(r.err.find(row.shown), std::string::npos) << r.err;
    std::size_t line_length = 0;
    for (const char c : r.err) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u >= 0x20 || c == '\n') << "raw byte " << int{u} << " in " << r.err;
        line_length = c == '\n' ? 0 : line_length + 1;
        ASSERT_LT(line_length, 400u) << r.err.substr(0, 400);
    }
}

const std::string Hostile_word = "\x1B]0;pwned\x07\x1B[2J" + std::string(5000, 'A');
// As it is quoted: the quote and 14 characters, then A up to the 100 a word keeps.
const std::string Shown_hostile_word = "\"\\x1B]0;pwned\\x07\\x1B[2J" + std::string(85, 'A') + "...";

INSTANTIATE_TEST_SUITE_P(
    Rows, Quoted_file_text,
    ::testing::Values(
        Quoting_row{"MapBesideTheHex", "GOOD.map",
                    "AREA  0000  0010 = 16. bytes (REL,CON)\nC:   " + Hostile_word + "  _main\n", {},
                    "GOOD.map: line 2: bad address " + Shown_hostile_word + ", symbols ignored\n"},
        Quoting_row{"NamedSymbolFile", "S.map",
                    "AREA  0000  0010 = 16. bytes (REL,CON)\nC:  00" + Hostile_word + "  _main\n",
                    {"--symbols", "{DIR}/S.map"},
                    "S.map: line 2: bad address \"00\\x1B]0;pwned\\x07\\x1B[2J" + std::string(83, 'A') +
                        "..., symbols ignored\n"},
        Quoting_row{"SerialDialogStep", "D.txt", Hostile_word + " \"x\"\n",
                    {"--serial-dialog", "{DIR}/D.txt"},
                    "D.txt line 1: unknown step " + Shown_hostile_word + " (send, expect or wait): "}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------ the file system in the way

class Hostile_files : public Bad_command_line {};

TEST_F(Hostile_files, UnreadableFilesAreRefused) {
    Write("LOCKED.HEX", Source_file("tests/e2e/programs/batch_sum.hex"));
    Write("LOCKED.SCR", "ESC\n");
    fs::permissions(Path("LOCKED.HEX"), fs::perms::none);
    fs::permissions(Path("LOCKED.SCR"), fs::perms::none);
    testing::Open_for_everyone(dir_);
    const auto before = Files_below(dir_);
    const testing::Process_options as_nobody = testing::As_nobody_in(dir_);

    const auto batch = Run_tavro({"--batch", Path("LOCKED.HEX")}, as_nobody);
    EXPECT_EQ(batch.status, 2);
    EXPECT_EQ(First_line(batch.err), " " + Path("LOCKED.HEX") + "  File not found, press ESC");
    const auto disasm = Run_tavro({"--disasm", Path("LOCKED.HEX"), "0:F"}, as_nobody);
    EXPECT_EQ(disasm.status, 2);
    EXPECT_EQ(First_line(disasm.err), "tavro: " + Path("LOCKED.HEX") + ": File not Found");
    const auto script = Run_tavro({"--script", Path("LOCKED.SCR")}, as_nobody);
    EXPECT_EQ(script.status, 2);
    EXPECT_EQ(First_line(script.err),
              "tavro: cannot read script " + Path("LOCKED.SCR") + ": Permission denied");
    EXPECT_EQ(batch.out + disasm.out + script.out, "");
    EXPECT_EQ(Files_below(dir_), before);
}

TEST_F(Hostile_files, SerialOutputIntoAReadOnlyDirectoryIsRefused) {
    testing::Open_for_everyone(dir_);
    const auto before = Files_below(dir_);
    const auto r = Run_tavro({"--batch", Path("GOOD.HEX"), "--serial-out", Path("OUT.TXT"), "--stop-at",
                              "16"},
                             testing::As_nobody_in(dir_));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(First_line(r.err), "tavro: cannot open " + Path("OUT.TXT") + ": Permission denied");
    EXPECT_EQ(Files_below(dir_), before);
}

TEST_F(Hostile_files, AFifoWithoutAWriterIsRefusedAndAPipeWithOneIsRead) {
    ASSERT_EQ(mkfifo(Path("FIFO.HEX").c_str(), 0644), 0);
    const auto refused = Run_tavro({"--batch", Path("FIFO.HEX")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(First_line(refused.err), " " + Path("FIFO.HEX") + "  File not found, press ESC");

    // The shell hands over a pipe whose writer is cat.
    const std::string command = "bash -c '\"$0\" --batch <(cat \"$1\") --stop-at 16 --dump' " +
                                std::string(TAVRO_EXE) + " " + Path("GOOD.HEX") + " >" +
                                Path("OUT.TXT") + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read("OUT.TXT");
    EXPECT_EQ(First_line(Read("OUT.TXT")), "PC=0016 A=AB B=03 PSW=81 SP=07 DPTR=0101");
}

TEST_F(Hostile_files, NamesWithBlanksAndNonAsciiBytesWork) {
    const std::string name = Path("my prog \xC3\xA9\xFF.hex");
    Write("my prog \xC3\xA9\xFF.hex", Source_file("tests/e2e/programs/batch_sum.hex"));
    const auto batch = Run_tavro({"--batch", name, "--stop-at", "16", "--dump"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(First_line(batch.out), "PC=0016 A=AB B=03 PSW=81 SP=07 DPTR=0101");
    const auto disasm = Run_tavro({"--disasm", name, "0:1"});
    EXPECT_EQ(disasm.status, 0) << disasm.err;
    EXPECT_NE(disasm.out.find("MOV"), std::string::npos);
    Write("keys \xC3\xA9.scr", "DUMP \"screen \xC3\xA9.txt\"\n");
    const auto script = Run_tavro({"--script", Path("keys \xC3\xA9.scr")}, testing::In_directory(dir_));
    EXPECT_EQ(script.status, 0) << script.err;
    EXPECT_TRUE(fs::exists(Path("screen \xC3\xA9.txt")));
}

TEST_F(Hostile_files, FullDiskIsAnErrorNotASuccess) {
    testing::Tiny_disk disk(Path("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs needs root";
    disk.Fill();
    const std::string serial = disk.dir() + "/SERIAL.TXT";
    const auto r = Run_tavro({"--batch", TAVRO_SOURCE_DIR "/tests/e2e/programs/batch_serial.hex",
                              "--serial-out", serial, "--max-cycles", "20000"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(First_line(r.err), "tavro: writing " + serial + " failed: No space left on device");

    const auto dump = Run_tavro({"--batch", Path("GOOD.HEX"), "--stop-at", "16", "--dump"},
                                testing::Stdout_to(disk.dir() + "/DUMP.TXT"));
    EXPECT_EQ(dump.status, 2);
    EXPECT_EQ(First_line(dump.err), "tavro: writing standard output failed: No space left on device");

    const auto listing = Run_tavro({"--disasm", Path("GOOD.HEX"), "0:FFFF"},
                                   testing::Stdout_to(disk.dir() + "/LISTING.TXT"));
    EXPECT_EQ(listing.status, 2);
    EXPECT_EQ(First_line(listing.err), "tavro: cannot write the listing to standard output");
}

}  // namespace
}  // namespace tavro
