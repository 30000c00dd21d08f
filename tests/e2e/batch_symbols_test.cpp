// Batch runs that use the program's symbols, and the rule for calls and
// returns on programs that jump with RET and RETI.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/disk_files.h"

namespace {

namespace fs = std::filesystem;
using tavro::e2e::Read_file;

std::string Program(const std::string& file) {
    return std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/" + file;
}
std::string C_program(const std::string& file) {
    return std::string(TAVRO_SOURCE_DIR) + "/tests/cprog/" + file;
}

struct Batch_case {
    const char* name;
    std::string args;   // after --batch; %D is the test's own directory
    int status;
    std::string err;    // standard error, exactly
    std::string out_line;  // a line standard output must hold ("" = no output)
};

void PrintTo(const Batch_case& c, std::ostream* os) { *os << c.name; }

class Batch_symbols : public ::testing::TestWithParam<Batch_case> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavro_bsym_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // A program beside a map that is not one, and a copy with no symbols.
        fs::copy_file(Program("ret_push_jump.hex"), dir / "bad.hex");
        std::ofstream(dir / "bad.map") << "this is no linker map\n";
        fs::copy_file(Program("ret_push_jump.hex"), dir / "plain.hex");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Expand(std::string s) const {
        for (std::size_t at; (at = s.find("%D")) != std::string::npos;) s.replace(at, 2, dir.string());
        return s;
    }

    fs::path dir;
};

const std::string Iram_00(const char* r6_r7) {
    return std::string("IRAM 00: 00 00 00 00 00 00 ") + r6_r7 + " 00 00 00 00 00 00 00 00";
}

TEST_P(Batch_symbols, Runs_as_expected) {
    const Batch_case& c = GetParam();
    const std::string cmd = std::string("'") + TAVRO_EXE + "' --batch " + Expand(c.args) + " >'" +
                            (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int raw = std::system(cmd.c_str());
    const std::string out = Read_file(dir / "out");
    const std::string err = Read_file(dir / "err");
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << err;
    if (c.status == 2) {
        // A usage error names the problem, then the usage.
        EXPECT_EQ(err.substr(0, c.err.size()), c.err);
        EXPECT_NE(err.find("usage: tavro --batch"), std::string::npos);
    } else {
        EXPECT_EQ(err, Expand(c.err));
    }
    if (c.out_line.empty()) {
        EXPECT_EQ(out, "");
    } else {
        // A line, or the start of one when the row ends in a blank.
        const std::string wanted = c.out_line.back() == ' ' ? "\n" + c.out_line : c.out_line + "\n";
        EXPECT_NE(("\n" + out).find(wanted), std::string::npos) << out;
    }
}

const std::string Dump = " --dump --max-instructions 1000";

INSTANTIATE_TEST_SUITE_P(
    Programs, Batch_symbols,
    ::testing::Values(
        // Only the RET of MOV-written bytes with no call open is reported; the
        // registers show that every jump and return went where it should.
        Batch_case{"push_push_ret_is_a_jump", Program("ret_push_jump.hex") + Dump, 3,
                   "Return without Call PC=0014\n", Iram_00("55 01")},
        Batch_case{"ret_after_pops_closes_both_calls", Program("ret_after_pops.hex") + Dump, 3,
                   "Return without Call PC=0014\n", Iram_00("66 02")},
        Batch_case{"reti_is_a_jump", Program("reti_jump.hex") + Dump, 3,
                   "Return without Call PC=001C\n", Iram_00("77 03")},
        Batch_case{"reports_continue", Program("ret_push_jump.hex") + " --stop-at landed --reports continue",
                   0, "Return without Call PC=0014\n", ""},
        Batch_case{"reports_stop", Program("ret_push_jump.hex") + " --stop-at landed --reports stop", 3,
                   "Return without Call PC=0014\n", ""},
        Batch_case{"no_nesting", Program("ret_push_jump.hex") + " --stop-at landed --no-nesting" + Dump,
                   0, "", "PC=0015 A=00 B=00 PSW=00 SP=30 DPTR=0015"},
        // Names from the files beside the HEX: as31's listing, SDCC's map.
        Batch_case{"stop_at_as31_label", Program("reti_jump.hex") + " --stop-at helper --dump", 0, "",
                   "PC=001F A=00 B=00 PSW=00 SP=32 DPTR=000B"},
        Batch_case{"stop_at_sdcc_main", C_program("printf.ihx") + " --stop-at _main --dump", 0, "",
                   "PC=00FE "},
        Batch_case{"stop_at_name_in_other_case", C_program("printf.ihx") + " --stop-at _MAIN --dump", 0,
                   "", "PC=00FE "},
        Batch_case{"symbols_from_a_named_file", "%D/plain.hex --symbols " + Program("reti_jump.lst") +
                   " --stop-at start --dump", 0, "", "PC=000B A=00 B=00 PSW=00 SP=30 DPTR=0015"},
        // A bad symbol file is reported and the run goes on without it.
        Batch_case{"bad_map_beside", "%D/bad.hex --stop-at 0014 --dump", 0,
                   "tavro: %D/bad.map: not a linker map (no area lines), symbols ignored\n",
                   "PC=0014 A=00 B=00 PSW=00 SP=32 DPTR=0015"},
        Batch_case{"missing_symbols_file", "%D/plain.hex --symbols %D/none.map --stop-at 0014", 0,
                   "tavro: %D/none.map: cannot be found, symbols ignored\n", ""},
        Batch_case{"unknown_name", Program("reti_jump.hex") + " --stop-at nowhere", 2,
                   "tavro: --stop-at nowhere: no such symbol\n", ""},
        Batch_case{"name_without_symbols", "%D/plain.hex --stop-at start", 2,
                   "tavro: --stop-at start: no such symbol (no symbols were read)\n", ""},
        Batch_case{"name_with_no_symbols", Program("reti_jump.hex") + " --stop-at start --no-symbols", 2,
                   "tavro: --stop-at start needs symbols, --no-symbols reads none\n", ""},
        Batch_case{"bad_reports_answer", Program("reti_jump.hex") + " --reports maybe", 2,
                   "tavro: --reports needs continue or stop\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Symbol files given as pipes (bash's process substitution): read once, of
// whichever kind they are; an endless one is read up to the size limit and
// refused, and the run goes on without symbols.
TEST(Batch_symbol_pipes, ReadOnceOrRefusedNeverAborted) {
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
    struct Pipe_case {
        std::string symbols, run;
        int status;
        std::string err_part, out_part;
    };
    const std::vector<Pipe_case> cases = {
        {"<(yes 'C:   00000010  _endless')", "--max-instructions 3", 1,
         ": is larger than 32 MB, symbols ignored\n", "PC=0008 "},
        {"<(cat '" + Program("reti_jump.lst") + "')", "--stop-at start", 0, "", "PC=000B "},
    };
    for (const Pipe_case& c : cases) {
        SCOPED_TRACE(c.symbols);
        std::string pattern = (fs::temp_directory_path() / "tavro_bsym_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path dir = pattern;
        const std::string script = std::string("'") + TAVRO_EXE + "' --batch '" + Program("reti_jump.hex") +
                                   "' --symbols " + c.symbols + " " + c.run + " --dump";
        std::ofstream(dir / "run.sh") << script << "\n";
        const std::string cmd = "bash '" + (dir / "run.sh").string() + "' >'" + (dir / "out").string() +
                                "' 2>'" + (dir / "err").string() + "'";
        const int raw = std::system(cmd.c_str());
        const std::string out = Read_file(dir / "out");
        const std::string err = Read_file(dir / "err");
        fs::remove_all(dir);
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << err;
        if (c.err_part.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.err_part), std::string::npos) << err;
        }
        EXPECT_NE(out.find(c.out_part), std::string::npos) << out;
    }
}

}  // namespace
