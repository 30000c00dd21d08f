// tavro --disasm, --help, --version and usage errors through the real executable.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "debug/documented_mnemonics.h"
#include "e2e/disk_files.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using documented::Documented_table;
using documented::Expected_line;
using documented::Hex;

const std::string Fixtures = std::string(TAVRO_SOURCE_DIR) + "/tests/fixtures/hex/";

using e2e::Read_file;

std::string Quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Run_result {
    int status = -1;
    std::string out;
    std::string err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavro-cli-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    Run_result Run(const std::vector<std::string>& args) const {
        std::string command = Quote(TAVRO_EXE);
        for (const std::string& a : args) {
            command += ' ';
            command += Quote(a);
        }
        const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
        command += " >";
        command += Quote(out);
        command += " 2>";
        command += Quote(err);
        command += " </dev/null";
        const int raw = std::system(command.c_str());
        Run_result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Read_file(out);
        r.err = Read_file(err);
        return r;
    }

    std::string Write(const std::string& name, const std::string& content) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    fs::path dir_;
};

// The listing text of one disassembly line: address from column 2, bytes
// from 11, mnemonic from 19, ';' in 41, then a character per code byte.
std::string Listing_line(const std::string& text, const std::vector<int>& bytes) {
    std::string line(1, ' ');
    line += text.substr(0, 4);
    line += "    ";
    line += text.substr(4, 7);
    line += ' ';
    line += text.substr(11);
    line.resize(std::max<std::size_t>(line.size(), 40), ' ');
    line += ';';
    for (int b : bytes) line += b >= 32 && b <= 127 ? static_cast<char>(b) : ' ';
    return line + "\r\n";
}

// all_opcodes.hex holds every opcode in a 4-byte slot at 4 * opcode, with
// operand bytes 90 FE as far as its length goes and 00 behind.
std::string Expected_all_opcodes_listing() {
    const auto table = Documented_table();
    std::vector<std::string> lines;
    for (int op = 0; op < 256; ++op) {
        const auto address = static_cast<std::uint16_t>(4 * op);
        const int length = table.at(op).length;
        std::vector<int> bytes = {op, 0x90, 0xFE};
        bytes.resize(length);
        lines.push_back(Listing_line(Expected_line(op, address), bytes));
        for (int pad = length; pad < 4; ++pad)
            lines.push_back(Listing_line(Hex(address + pad, 4) + " 00     NOP   ", {0}));
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i % 58 == 0)
            text += "\f\r\n TAVRO  Disassembler" + std::string(32, ' ') + "page " +
                    std::to_string(i / 58 + 1) +
                    "\r\n\r\naddresse  code    instr" + std::string(17, ' ') + "ASCII\r\n";
        text += lines[i];
    }
    return text;
}

TEST_F(Cli, DisasmListsTheWholeOpcodeSpaceByteExact) {
    const Run_result r = Run({"--disasm", Fixtures + "all_opcodes.hex", "0:3FF"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string expected = Expected_all_opcodes_listing();
    ASSERT_EQ(r.out.size(), expected.size());
    EXPECT_TRUE(r.out == expected);
    // On a mismatch, name the first differing line.
    if (r.out != expected) {
        std::size_t at = 0;
        while (r.out[at] == expected[at]) ++at;
        const std::size_t start = expected.rfind('\n', at) + 1;
        ADD_FAILURE() << "first difference in line: " << expected.substr(start, 60) << "\n got: "
                      << r.out.substr(start, 60);
    }
}

TEST_F(Cli, DisasmOfLfOnlyFileEqualsCrLf) {
    std::string lf = Read_file(Fixtures + "all_opcodes.hex");
    for (std::size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
    const std::string path = Write("LF.HEX", lf);
    const Run_result a = Run({"--disasm", Fixtures + "all_opcodes.hex", "100:1FF"});
    const Run_result b = Run({"--disasm", path, "100:1FF"});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(b.status, 0);
    EXPECT_FALSE(a.out.empty());
    EXPECT_TRUE(a.out == b.out);
}

TEST_F(Cli, DisasmOfCompiledProgram) {
    const Run_result r = Run({"--disasm", Fixtures + "blink.hex", "0:2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(" 0000     020006  LJMP  0006"), std::string::npos) << r.out;
}

TEST_F(Cli, DisasmRangeEndsAtFFFF) {
    const std::string path = Write("TOP.HEX", ":02FFFE000241BE\r\n:00000001FF\r\n");
    const Run_result r = Run({"--disasm", path, "fff0:ffff"});
    EXPECT_EQ(r.status, 0);
    const std::string last = " FFFE     024100  LJMP  4100" + std::string(12, ' ') + "; A \r\n";
    ASSERT_GE(r.out.size(), last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
}

struct Failure_case {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // part of the text on standard error
};

class Cli_failure : public Cli, public ::testing::WithParamInterface<Failure_case> {};

TEST_P(Cli_failure, ExitsWithStatus2AndSaysWhy) {
    const Failure_case& c = GetParam();
    std::vector<std::string> args;
    const std::string bad = Write("BAD.HEX", ":03000000020030CC\r\n:00000001FF\r\n");
    for (std::string a : c.args) {
        if (a == "@BAD") a = bad;
        if (a == "@MISSING") a = (dir_ / "MISSING.HEX").string();
        if (a == "@GOOD") a = Fixtures + "all_opcodes.hex";
        if (a == "@DIR") a = dir_.string();
        args.push_back(a);
    }
    const Run_result r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    E2e, Cli_failure,
    ::testing::Values(
        Failure_case{"Missing_file", {"--disasm", "@MISSING", "0:10"}, "File not Found"},
        Failure_case{"Directory_as_file", {"--disasm", "@DIR", "0:10"}, "File not Found"},
        Failure_case{"Bad_checksum", {"--disasm", "@BAD", "0:10"}, "Is not HEX file"},
        Failure_case{"No_arguments", {"--disasm"}, "Usage: tavro --disasm"},
        Failure_case{"No_range", {"--disasm", "@GOOD"}, "Usage: tavro --disasm"},
        Failure_case{"Extra_argument", {"--disasm", "@GOOD", "0:10", "x"}, "Usage"},
        Failure_case{"Range_without_colon", {"--disasm", "@GOOD", "10"}, "bad address range"},
        Failure_case{"Range_reversed", {"--disasm", "@GOOD", "10:5"}, "bad address range"},
        Failure_case{"Range_five_digits", {"--disasm", "@GOOD", "0:10000"}, "bad address range"},
        Failure_case{"Range_not_hex", {"--disasm", "@GOOD", "0:1G"}, "bad address range"},
        Failure_case{"Unknown_option", {"--bogus"}, "unknown option --bogus"},
        Failure_case{"Unknown_option_after_file", {"@GOOD", "--frob"}, "unknown option --frob"},
        Failure_case{"Mode_not_first", {"@GOOD", "--disasm"}, "must be the first argument"}),
    [](const ::testing::TestParamInfo<Failure_case>& info) { return std::string(info.param.name); });

TEST_F(Cli, HelpListsEveryOption) {
    const Run_result r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option :
         {"/LCD", "/NES", "/LPT2", "/LPT2:", "FILE.HEX", "--batch", "--script", "--disasm", "--help",
          "--version", "--8051", "--xdata-256", "--freq", "--stop-at", "--max-instructions",
          "--max-cycles", "--serial-out", "--dump", "--dump-xdata", "--dump-code"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(Cli, VersionNamesTheProgram) {
    const Run_result r = Run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("tavro ", 0), 0u) << r.out;
}

}  // namespace
}  // namespace tavro
