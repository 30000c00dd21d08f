/*
 * Checks that Printer_status looks for a runnable file called lpr in the directories of PATH. The
 * fixture builds one directory with a small lpr script and one without, and the test points PATH
 * at different combinations of them.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tavro {
namespace {

namespace fs = std::filesystem;

class Printer : public testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // getenv gives null when PATH is unset, and a string must not be built from null.
        old_path = path ? path : "";
        dir = fs::temp_directory_path() / ("tavro_lpr_" + std::to_string(::getpid()));
        fs::create_directories(dir / "with");
        fs::create_directories(dir / "without");
        // The temporary stream closes at the end of the statement, so the script is complete
        // before its mode is changed.
        std::ofstream(dir / "with" / "lpr") << "#!/bin/sh\ncat >/dev/null\n";
        ::chmod((dir / "with" / "lpr").c_str(), 0755);
    }
    // The environment belongs to the whole process, so later tests would otherwise search
    // directories that are gone.
    void TearDown() override {
        ::setenv("PATH", old_path.c_str(), 1);
        fs::remove_all(dir);
    }
    std::string old_path;
    fs::path dir;
};

TEST_F(Printer, ReadyOnlyWhenLprIsOnThePath) {
    ::setenv("PATH", (dir / "without").c_str(), 1);
    EXPECT_NE(Printer_status(), Printer_ready_status);
    ::setenv("PATH", ((dir / "without").string() + ":" + (dir / "with").string()).c_str(), 1);
    // The directory without lpr comes first, so the search has to go on to the next entry.
    EXPECT_EQ(Printer_status(), 0x90);
    // Neither a directory nor a file that cannot run is a printer.
    fs::create_directories(dir / "dir" / "lpr");
    fs::create_directories(dir / "plain");
    std::ofstream(dir / "plain" / "lpr") << "#!/bin/sh\n";
    ::chmod((dir / "plain" / "lpr").c_str(), 0644);
    ::setenv("PATH", ((dir / "dir").string() + ":" + (dir / "plain").string()).c_str(), 1);
    EXPECT_NE(Printer_status(), Printer_ready_status);
}

}  // namespace
}  // namespace tavro
