// The C programs of this directory, built by SDCC (build.sh), run in batch
// mode to their _finished; what they send on the serial line must be what
// they sent on s51 (regenerate.sh wrote the .expected files). The builds for
// 256 bytes of internal RAM (build.sh 8052, in 8052/) run in 8052 mode and
// are compared with s51 -t 8052 (regenerate.sh 8052).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/disk_files.h"

namespace {

namespace fs = std::filesystem;

struct C_program {
    const char* name;
    const char* subdirectory;  // "" for the 8051 builds, "8052/"
    const char* mode_option;   // "" or " --8052"
};

void PrintTo(const C_program& p, std::ostream* os) { *os << p.subdirectory << p.name; }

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
    const std::string name = std::string(GetParam().subdirectory) + GetParam().name;
    const std::string serial = (dir / "serial").string();
    // The cycle limit only keeps a broken run from hanging the suite.
    std::string args = "'";
    args += Source(name + ".ihx");
    args += "'";
    args += GetParam().mode_option;
    args += " --stop-at _finished --max-cycles 20000000 --serial-out '";
    args += serial;
    args += "'";
    const int status = Run(args);
    EXPECT_EQ(status, 0) << tavro::e2e::Read_file(dir / "err");
    EXPECT_EQ(tavro::e2e::Read_file(dir / "err"), "");
    const std::string expected = tavro::e2e::Read_file(Source(name + ".expected"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(tavro::e2e::Read_file(serial), expected);
}

constexpr const char* Program_names[] = {"printf", "funcptr", "recursion", "longlong",
                                          "xdata",  "isr",     "jump"};

std::vector<C_program> Programs(const char* subdirectory, const char* mode_option) {
    std::vector<C_program> programs;
    for (const char* name : Program_names) programs.push_back({name, subdirectory, mode_option});
    return programs;
}

// deepstack needs IRAM above 7F (its stack starts at A1), so it has no 8051 build.
std::vector<C_program> Programs_8052() {
    std::vector<C_program> programs = Programs("8052/", " --8052");
    programs.push_back({"deepstack", "8052/", " --8052"});
    return programs;
}

INSTANTIATE_TEST_SUITE_P(Sdcc, C_programs, ::testing::ValuesIn(Programs("", "")),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Sdcc8052, C_programs, ::testing::ValuesIn(Programs_8052()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
