// The C programs of this directory, built by SDCC (build.sh), run in batch
// mode to their _finished; what they send on the serial line must be what
// they sent on s51 (regenerate.sh wrote the .expected files).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/disk_files.h"

namespace {

namespace fs = std::filesystem;

struct C_program {
    const char* name;
};

void PrintTo(const C_program& p, std::ostream* os) { *os << p.name; }

class C_programs : public ::testing::TestWithParam<C_program> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavro_cprog_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The program's directory: the symbols come from the files beside it.
    static std::string Source(const std::string& file) {
        return std::string(TAVRO_SOURCE_DIR) + "/tests/cprog/" + file;
    }

    int Run(const std::string& args) {
        std::string cmd = "'";
        cmd += TAVRO_EXE;
        cmd += "' --batch " + args;
        cmd += " >'" + (dir / "out").string() + "'";
        cmd += " 2>'" + (dir / "err").string() + "'";
        const int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path dir;
};

TEST_P(C_programs, Send_what_they_send_on_s51) {
    const std::string name = GetParam().name;
    const std::string serial = (dir / "serial").string();
    // The cycle limit only keeps a broken run from hanging the suite.
    std::string args = "'";
    args += Source(name + ".ihx");
    args += "' --stop-at _finished --max-cycles 20000000 --serial-out '";
    args += serial;
    args += "'";
    const int status = Run(args);
    EXPECT_EQ(status, 0) << tavro::e2e::Read_file(dir / "err");
    EXPECT_EQ(tavro::e2e::Read_file(dir / "err"), "");
    const std::string expected = tavro::e2e::Read_file(Source(name + ".expected"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(tavro::e2e::Read_file(serial), expected);
}

INSTANTIATE_TEST_SUITE_P(Sdcc, C_programs,
                         ::testing::Values(C_program{"printf"}, C_program{"funcptr"},
                                           C_program{"recursion"}, C_program{"longlong"},
                                           C_program{"xdata"}, C_program{"isr"}, C_program{"jump"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
