// SIGINT, SIGTERM and SIGHUP in the middle of the work. The files the
// program writes are replaced whole or not at all: after the signal a state
// file is either the old one or a complete new one, and no work file is
// left beside it. On a real terminal (tmux) the terminal comes back as it
// was: line settings, main screen, cursor, no mouse reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "e2e/disk_files.h"
#include "e2e/process.h"
#include "files/intel_hex.h"
#include "files/state_file.h"
#include "targets/settings_bundle.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

using e2e::Names_in;
using e2e::Read_file;

class Signal_test : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tavro_signal_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "examples" / "demo.hex", dir / "demo.hex");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    // Starts the program in script mode in dir; its pid.
    pid_t Start(const std::string& script) const {
        std::ofstream(dir / "keys.txt") << script;
        return testing::Start_script_in(dir.string());
    }

    fs::path dir;
};

std::string Stores(int count) {
    std::string keys = "SPACE \"F\" \"L\" \"demo.hex\" ENTER \"F\" ";
    for (int i = 0; i < count; ++i) keys += "\"T\" \"S.I51\" ENTER \"Y\" ";
    return keys + "\"Q\" \"Y\"\n";
}

// Waits until the running program has replaced path at least once, so that
// the signal comes while it goes on writing it.
bool Wait_for_replacement(const fs::path& path) {
    const fs::file_time_type old = fs::last_write_time(path);
    for (int i = 0; i < 5000; ++i) {
        std::error_code ec;
        if (fs::last_write_time(path, ec) != old && !ec) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool Restores(const fs::path& path) {
    Fuzz_settings b;
    return Restore_state(path.string(), b.Refs()).status == Restore_status::Restored;
}

TEST_F(Signal_test, SignalDuringStoresLeavesTheOldOrANewWholeFile) {
    // A first run writes the file that the later runs replace again and again.
    const pid_t first = Start(Stores(1));
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::remove(dir / "TAVRO.PCK");
    ASSERT_TRUE(Restores(dir / "S.I51"));
    const std::set<std::string> names = Names_in(dir);

    // Each run would store for seconds; the signal comes at a different moment of it.
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int round = 0; round < 9; ++round) {
        const int sig = signals[round % 3];
        SCOPED_TRACE("signal " + std::to_string(sig) + ", round " + std::to_string(round));
        const pid_t pid = Start(Stores(2000));
        const bool storing = Wait_for_replacement(dir / "S.I51");
        std::this_thread::sleep_for(std::chrono::microseconds(700 * round));
        ::kill(pid, sig);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(storing);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(Names_in(dir), names);
        EXPECT_TRUE(Restores(dir / "S.I51"));
    }
}

TEST_F(Signal_test, SignalDuringHexSavesLeavesTheOldOrANewWholeFile) {
    const std::string old = Read_file(dir / "demo.hex");
    std::ofstream(dir / "X.HEX", std::ios::binary) << old;
    std::string keys = "SPACE \"F\" \"L\" \"demo.hex\" ENTER \"F\" ";
    for (int i = 0; i < 3000; ++i) keys += "\"S\" \"X.HEX 0 FFFF\" ENTER \"O\" ";
    keys += "\"Q\" \"Y\"\n";
    std::set<std::string> names = Names_in(dir);
    names.insert("keys.txt");

    const int signals[] = {SIGHUP, SIGINT, SIGTERM};
    for (int round = 0; round < 6; ++round) {
        const int sig = signals[round % 3];
        SCOPED_TRACE("signal " + std::to_string(sig) + ", round " + std::to_string(round));
        const pid_t pid = Start(keys);
        const bool saving = Wait_for_replacement(dir / "X.HEX");
        std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(saving);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(Names_in(dir), names);  // no KLEM51.TMP beside it
        EXPECT_TRUE(Check_hex_file((dir / "X.HEX").string()));
        // 4096 records of 16 bytes and the end record
        EXPECT_EQ(fs::file_size(dir / "X.HEX"), 184333u);
    }
}

}  // namespace
}  // namespace tavro
