// Batch runs at the C level: --stop-at FILE:LINE, --stop-when with C names,
// --print, on the SDCC programs of tests/cprog/debug. What --print shows is
// compared with what the program itself computed and sent on the serial line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/disk_files.h"

namespace {

namespace fs = std::filesystem;
using tavro::e2e::Read_file;

std::string Debug_program(const std::string& file) {
    return std::string(TAVRO_SOURCE_DIR) + "/tests/cprog/debug/" + file;
}

int Source_line(const std::string& file, const std::string& text) {
    std::ifstream in(Debug_program(file));
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.starts_with(text)) return n;
    }
    ADD_FAILURE() << "no line " << text;
    return 0;
}

class Batch_c : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavro_bc_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    int Run(const std::string& args) {
        const std::string cmd = std::string("'") + TAVRO_EXE + "' --batch " + args + " >'" +
                                (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        const int raw = std::system(cmd.c_str());
        out = Read_file(dir / "out");
        err = Read_file(dir / "err");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    // "EXPR = VALUE" lines of the output.
    std::map<std::string, std::string> Printed() const {
        std::map<std::string, std::string> values;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            const std::size_t eq = line.find(" = ");
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 3);
        }
        return values;
    }

    fs::path dir;
    std::string out, err;
};

// types.c sends "name=value" for each of its variables; every one is printed
// by name at the end and must say the same.
TEST_F(Batch_c, Printed_values_are_what_the_program_sent) {
    const std::string serial = (dir / "serial").string();
    const std::vector<std::string> names = {
        "letter", "count", "temperature", "big", "ubig", "ratio", "origin.x", "origin.y", "origin.tag",
        "fl.low", "fl.mid", "fl.top", "w.whole", "shade", "table[0]", "table[1]", "table[2]", "table[3]",
        "far_points[1].x", "far_points[1].y", "far_points[1].tag", "huge", "paged", "greeting",
        "flag", "hidden", "port1"};
    std::string args = "'" + Debug_program("types.ihx") + "' --8052 --stop-at _finished --serial-out '" +
                       serial + "' --max-cycles 5000000";
    for (const std::string& n : names) args += " --print '" + n + "'";
    ASSERT_EQ(Run(args), 0) << err;
    EXPECT_EQ(err, "");
    const auto printed = Printed();

    std::map<std::string, std::string> sent;
    std::vector<std::string> table;
    std::istringstream in(Read_file(serial));
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << line;
        const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "table[i]") {
            sent["table[" + std::to_string(table.size()) + "]"] = value;
            table.push_back(value);
        } else {
            sent[name] = value;
        }
    }
    ASSERT_EQ(table.size(), 4u);
    for (const std::string& n : names) {
        ASSERT_TRUE(printed.count(n)) << n << " not printed:\n" << out;
        const std::string p = printed.at(n);
        std::string expected;
        if (n == "ratio") {
            // sent as ratio*10 in whole numbers
            expected = std::to_string(std::stol(sent.at("ratio*10")) / 10.0).substr(0, 3);
            EXPECT_EQ(p, expected) << n;
        } else if (n == "huge") {
            EXPECT_EQ(std::stoull(p), std::stoull(sent.at("huge"), nullptr, 16)) << n;
        } else if (n == "greeting") {
            EXPECT_EQ(p, "\"" + sent.at("greeting") + "\"");
        } else {
            // Chars print their code first: 65 'A'.
            EXPECT_EQ(p.substr(0, p.find(' ')), sent.at(n)) << n << " printed " << p;
        }
    }
}

TEST_F(Batch_c, Stop_at_a_line_stops_before_its_first_instruction) {
    const int line = Source_line("types.c", "    checkpoint(2);");
    const std::string serial = (dir / "serial").string();
    ASSERT_EQ(Run("'" + Debug_program("types.ihx") + "' --8052 --stop-at types.c:" + std::to_string(line) +
                  " --serial-out '" + serial + "' --print count --print 'table[3]' --print i"),
              0)
        << err;
    auto printed = Printed();
    EXPECT_EQ(printed["count"], "30 '\\036'");  // the loop before the line has run
    EXPECT_EQ(printed["table[3]"], "21 '\\025'");
    EXPECT_EQ(printed["i"], "4 '\\004'");  // main's register variable
    EXPECT_EQ(Read_file(serial), "");     // nothing was sent before it

    // A leading folder; and a line without code (a declaration) stops at
    // the next line with code: the dump's PC tells.
    const int declaration = Source_line("types.c", "    unsigned char i;");
    const int first_statement = Source_line("types.c", "    uart_init();");
    ASSERT_EQ(Run("'" + Debug_program("types.ihx") + "' --8052 --dump --stop-at tests/cprog/debug/types.c:" +
                  std::to_string(first_statement)),
              0)
        << err;
    const std::string at_line = out.substr(0, 7);
    EXPECT_EQ(at_line.substr(0, 3), "PC=");
    ASSERT_EQ(Run("'" + Debug_program("types.ihx") + "' --8052 --dump --stop-at types.c:" +
                  std::to_string(declaration)),
              0)
        << err;
    EXPECT_EQ(out.substr(0, 7), at_line);
}

TEST_F(Batch_c, Stop_when_a_c_variable_meets_the_condition) {
    // count is 3, then 4, 6, 9 and 30 as the loop adds the table.
    ASSERT_EQ(Run("'" + Debug_program("types.ihx") + "' --8052 --stop-when 'count = 9' --print count"
                  " --print 'table[2]' --max-cycles 5000000"),
              0)
        << err;
    EXPECT_EQ(Printed()["count"], "9 '\\t'");
    // Upper-cased as the Condition dialog takes it, and a member.
    ASSERT_EQ(Run("'" + Debug_program("types.ihx") + "' --8052 --stop-when 'FAR_POINTS[1].Y = 12C'"
                  " --print 'far_points[1]' --max-cycles 5000000"),
              0)
        << err;
    EXPECT_EQ(Printed()["far_points[1]"], "{x = -7, y = 300, tag = 0 '\\000'}");
    // Never true: the limit ends it.
    EXPECT_EQ(Run("'" + Debug_program("types.ihx") + "' --8052 --stop-when 'count = 0FF' --max-cycles 100000"), 1);
}

// A frame from the recursion: the innermost fact's caller chain is on the
// stack when note_depth runs; its locals in registers are gone.
TEST_F(Batch_c, Locals_print_in_their_function_and_are_optimized_out_elsewhere) {
    ASSERT_EQ(Run("'" + Debug_program("frames.ihx") + "' --stop-at _note_depth --print depth_seen"
                  " --print n --print result --print SP"),
              0)
        << err;
    auto printed = Printed();
    EXPECT_EQ(printed["depth_seen"], "0 '\\000'");
    EXPECT_EQ(printed["n"], "<optimized out>");
    EXPECT_EQ(printed["result"], "<optimized out>");
    EXPECT_NE(printed["SP"], "");
}

// In the innermost sum_down of sum_down(8, 2): its stack array and stack
// parameter, and the total the program then sends.
TEST_F(Batch_c, Stack_variables_of_a_reentrant_function_print_in_its_frame) {
    const int line = Source_line("stack.c", "        probe();");
    ASSERT_EQ(Run("'" + Debug_program("stack.ihx") + "' --stop-at stack.c:" + std::to_string(line) +
                  " --print parts --print step --print probes"),
              0)
        << err;
    auto printed = Printed();
    EXPECT_EQ(printed["parts"], "{2, 2}");
    EXPECT_EQ(printed["step"], "2");
    EXPECT_EQ(printed["probes"], "0 '\\000'");
    const std::string serial = (dir / "serial").string();
    ASSERT_EQ(Run("'" + Debug_program("stack.ihx") + "' --stop-at _finished --serial-out '" + serial + "'"), 0);
    EXPECT_EQ(Read_file(serial), "total=20 probes=8\n");  // 8 + 6 + 4 + 2; 1 + 7
}

// main's total (in R6/R7) and a block's own total (in data) of the same name:
// inside the block the block's, after it main's.
TEST_F(Batch_c, A_block_variable_hides_the_function_variable_of_its_name) {
    const int inside = Source_line("stack.c", "        probes += total;");
    const int after = Source_line("stack.c", "    printf(");
    ASSERT_EQ(Run("'" + Debug_program("stack.ihx") + "' --stop-at stack.c:" + std::to_string(inside) +
                  " --print total"),
              0)
        << err;
    EXPECT_EQ(Printed()["total"], "7");
    ASSERT_EQ(Run("'" + Debug_program("stack.ihx") + "' --stop-at stack.c:" + std::to_string(after) +
                  " --print total --print probes"),
              0)
        << err;
    EXPECT_EQ(Printed()["total"], "20");
    EXPECT_EQ(Printed()["probes"], "8 '\\010'");
}

struct Usage_case {
    const char* name;
    std::string args;
    std::string message;  // the start of standard error
};

void PrintTo(const Usage_case& c, std::ostream* os) { *os << c.name; }

class Batch_c_usage : public Batch_c, public ::testing::WithParamInterface<Usage_case> {};

TEST_P(Batch_c_usage, Names_what_is_unknown) {
    EXPECT_EQ(Run(GetParam().args), 2);
    EXPECT_EQ(err.substr(0, GetParam().message.size()), GetParam().message) << err;
    EXPECT_NE(err.find("usage: tavro --batch"), std::string::npos);
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(
    C_level, Batch_c_usage,
    ::testing::Values(
        Usage_case{"UnknownFile", "'" + Debug_program("types.ihx") + "' --stop-at nosuch.c:3",
                   "tavro: --stop-at nosuch.c:3: no source file nosuch.c"},
        Usage_case{"LineBeyondTheCode", "'" + Debug_program("types.ihx") + "' --stop-at types.c:9999",
                   "tavro: --stop-at types.c:9999: line 9999 of types.c has no code"},
        Usage_case{"UnknownPrint", "'" + Debug_program("types.ihx") + "' --print 'nosuch[2]'",
                   "tavro: --print nosuch[2]: no variable or register named nosuch"},
        Usage_case{"UnknownConditionName", "'" + Debug_program("types.ihx") + "' --stop-when 'nosuch = 1'",
                   "tavro: --stop-when nosuch = 1: no variable or register named nosuch"},
        Usage_case{"ConditionOfALongVariable", "'" + Debug_program("types.ihx") + "' --stop-when 'big = 1'",
                   "tavro: --stop-when big = 1: big is no integer variable of 1 or 2 bytes"},
        Usage_case{"NoDebugFile",
                   "'" + std::string(TAVRO_SOURCE_DIR) + "/tests/cprog/isr.ihx' --stop-at isr.c:10",
                   "tavro: --stop-at isr.c:10: no source file isr.c (no debug file was read)"}));

// An assembler program's lines come from its listing (as31's .lst here).
TEST_F(Batch_c, Stop_at_a_line_of_an_assembler_file) {
    const std::string hex = std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/record_toggle.hex";
    // Line 10 is "djnz r6, loop" at 000A; line 14 is beyond the file's code.
    ASSERT_EQ(Run("'" + hex + "' --stop-at record_toggle.asm:10 --dump --max-cycles 100000"), 0) << err;
    EXPECT_EQ(out.substr(0, 8), "PC=000A ");
    EXPECT_EQ(Run("'" + hex + "' --stop-at record_toggle.asm:14"), 2);
    EXPECT_NE(err.find("line 14 of record_toggle.asm has no code"), std::string::npos) << err;
}

// A damaged .cdb is named and left out; the run goes on without C names.
TEST_F(Batch_c, A_damaged_debug_file_is_named_and_ignored) {
    fs::copy_file(Debug_program("types.ihx"), dir / "p.ihx");
    std::ofstream(dir / "p.cdb") << "garbage\n";
    ASSERT_EQ(Run("'" + (dir / "p.ihx").string() + "' --8052 --max-instructions 10 --print SP"), 1) << err;
    EXPECT_EQ(err, "tavro: " + (dir / "p.cdb").string() + ": line 1: not a debug record, C debug information ignored\n");
    EXPECT_EQ(out, "SP = 126\n");
    EXPECT_EQ(Run("'" + (dir / "p.ihx").string() + "' --8052 --print letter"), 2);
    EXPECT_NE(err.find("--print letter: no variable or register named letter"), std::string::npos) << err;
}

// Without a .cdb the chip's registers still print.
TEST_F(Batch_c, Registers_print_without_a_debug_file) {
    ASSERT_EQ(Run("'" + std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/batch_sum.hex' --max-instructions 3"
                  " --print A --print SP --print PC"),
              1)
        << err;
    const auto printed = Printed();
    EXPECT_EQ(printed.count("A"), 1u);
    EXPECT_EQ(printed.at("SP"), "7");
}

}  // namespace
