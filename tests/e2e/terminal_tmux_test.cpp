// The real program on a real terminal (tmux) when the terminal gets in the
// way: bytes no key stands for, resized below 80x25 and back while a dialog
// is open, and SIGINT, SIGTERM and SIGHUP with a window open or at the quit
// question. Each time the terminal comes back as the shell had it (line
// settings, main screen, cursor shown, no mouse reports) and no file is left
// half-written.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/disk_files.h"
#include "e2e/tmux_session.h"
#include "files/pick_list.h"
#include "targets/settings_bundle.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

using e2e::Names_in;
using e2e::Read_file;
using e2e::Tmux_session;
using e2e::Wait_until;

bool Wait_for_file(const fs::path& p) {
    return Wait_until([&] { return !Read_file(p).empty(); });
}

// The program the shell of the pane runs now (its one child).
pid_t Program_pid(Tmux_session& tmux) {
    const std::string shell = tmux.Flag("pane_pid");
    pid_t pid = 0;
    Wait_until([&] {
        std::istringstream children(Read_file("/proc/" + shell + "/task/" + shell + "/children"));
        return children >> pid && pid > 0;
    });
    return pid > 0 ? pid : 0;
}

class Terminal_tmux : public testing::Test {
protected:
    void SetUp() override {
        if (!e2e::Tmux_present()) GTEST_SKIP() << "tmux is missing";
        dir = fs::temp_directory_path() / ("tavro_terminal_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "examples" / "demo.hex", dir / "demo.hex");
        // Three runs, each when the test says go; the line settings before
        // and after each one are kept.
        std::ofstream run(dir / "run.sh");
        run << "cd '" << dir.string() << "'\n";
        for (int n = 1; n <= 3; ++n)
            run << "while [ ! -e go" << n << " ]; do sleep 0.01; done; rm go" << n
                << "; stty -g > stty_before" << n << "; '" << TAVRO_EXE << "' demo.hex; echo $? > done"
                << n << "; stty -g > stty_after" << n << "\n";
        run << "sleep 60\n";
        run.close();
        tmux = std::make_unique<Tmux_session>("tavro-term-" + std::to_string(::getpid()), "app");
        ASSERT_EQ(tmux->Start((dir / "run.sh").string()), 0);
    }
    void TearDown() override {
        tmux.reset();
        if (!HasFailure()) fs::remove_all(dir);
    }

    // Starts run n and waits for its main screen.
    void Start_run(int n) {
        std::ofstream(dir / ("go" + std::to_string(n))) << "";
        ASSERT_TRUE(tmux->Wait_for("Press any key")) << tmux->Screen();
        tmux->Keys("Space");
        ASSERT_TRUE(tmux->Wait_for("T A V R O in mode 8031")) << tmux->Screen();
        ASSERT_TRUE(tmux->Wait_flag("alternate_on", "1"));
    }

    // The run ended with status; the terminal is the shell's again.
    void Expect_terminal_back(int n, const std::string& status) {
        const std::string done = "done" + std::to_string(n);
        ASSERT_TRUE(Wait_for_file(dir / done)) << tmux->Screen();
        ASSERT_TRUE(Wait_for_file(dir / ("stty_after" + std::to_string(n))));
        EXPECT_EQ(Read_file(dir / done), status + "\n");
        EXPECT_EQ(Read_file(dir / ("stty_after" + std::to_string(n))),
                  Read_file(dir / ("stty_before" + std::to_string(n))));
        EXPECT_EQ(tmux->Flag("alternate_on"), "0");
        EXPECT_EQ(tmux->Flag("mouse_any_flag"), "0");
        EXPECT_EQ(tmux->Flag("cursor_flag"), "1");
    }

    // Nothing but what the runs write themselves: no work file of a store.
    void Expect_only_files(std::set<std::string> expected) {
        for (const std::string& name : Names_in(dir)) {
            if (name.rfind("stty_", 0) == 0 || name.rfind("done", 0) == 0) continue;
            EXPECT_EQ(expected.erase(name), 1u) << name;
        }
        EXPECT_TRUE(expected.empty());
    }

    fs::path dir;
    std::unique_ptr<Tmux_session> tmux;
};

TEST_F(Terminal_tmux, ResizeBelow80x25AndBackKeepsTheDialogThenSignalsRestoreTheTerminal) {
    // Run 1: the Frequency input window half typed; the terminal too narrow,
    // then too low; back at 80x25 the same screen, and typing goes on.
    Start_run(1);
    tmux->Keys("o");
    ASSERT_TRUE(tmux->Wait_for("Frequency")) << tmux->Screen();
    tmux->Keys("f");
    ASSERT_TRUE(tmux->Wait_for("Frequency [MHz]")) << tmux->Screen();
    tmux->Keys("1 1 .");  // the first typed key replaces the offered value
    ASSERT_TRUE(tmux->Wait_for("\xE2\x94\x82" "11. ")) << tmux->Screen();
    // Control bytes, a UTF-8 letter, bytes that are no UTF-8, Tab, ~ and `:
    // none is a character of an input line; each beeps and leaves it alone.
    tmux->Keys("-H 01 02 c3 a9 ff fe 09 7e 60");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string before = tmux->Screen();
    EXPECT_NE(before.find("\xE2\x94\x82" "11.                    \xE2\x94\x82"), std::string::npos)
        << before;
    for (const char* size : {"-x 79 -y 25", "-x 80 -y 24", "-x 40 -y 10"}) {
        SCOPED_TRACE(size);
        tmux->Resize(size);
        EXPECT_TRUE(tmux->Wait_for("columns")) << tmux->Screen();
        tmux->Keys("9");  // typed on the unreadable screen: dropped
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tmux->Resize("-x 80 -y 25");
        // tmux hands the new size on a moment later; keys before it are dropped.
        EXPECT_TRUE(tmux->Wait_for_screen(before)) << tmux->Screen();
    }
    tmux->Keys("0 5 9 2");
    EXPECT_TRUE(tmux->Wait_for("11.0592 ")) << tmux->Screen();
    tmux->Keys("Enter");
    EXPECT_TRUE(tmux->Wait_for("Period Tcy=1.0851 usec")) << tmux->Screen();

    // SIGINT with the Condition Registers dialog open.
    tmux->Keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a lone ESC, not Alt
    tmux->Keys("b");
    ASSERT_TRUE(tmux->Wait_for("Cond")) << tmux->Screen();
    tmux->Keys("c");
    ASSERT_TRUE(tmux->Wait_for("Condition Registers")) << tmux->Screen();
    const pid_t first = Program_pid(*tmux);
    ASSERT_GT(first, 0);
    ::kill(first, SIGINT);
    Expect_terminal_back(1, std::to_string(128 + SIGINT));

    // Run 2: SIGTERM with the Load input window open.
    Start_run(2);
    tmux->Keys("f");
    ASSERT_TRUE(tmux->Wait_for("Load")) << tmux->Screen();
    tmux->Keys("l");
    ASSERT_TRUE(tmux->Wait_for("Load file name")) << tmux->Screen();
    const pid_t second = Program_pid(*tmux);
    ASSERT_GT(second, 0);
    ::kill(second, SIGTERM);
    Expect_terminal_back(2, std::to_string(128 + SIGTERM));
    Expect_only_files({"run.sh", "demo.hex"});

    // Run 3: SIGHUP as the quit question is answered: the run ends either
    // by itself or by the signal; a pick list file, if there is one, is whole.
    Start_run(3);
    tmux->Keys("f");
    ASSERT_TRUE(tmux->Wait_for("Quit")) << tmux->Screen();
    tmux->Keys("q");
    ASSERT_TRUE(tmux->Wait_for("Are you sure to quit ?")) << tmux->Screen();
    const pid_t third = Program_pid(*tmux);
    ASSERT_GT(third, 0);
    tmux->Keys("y");
    ::kill(third, SIGHUP);
    ASSERT_TRUE(Wait_for_file(dir / "done3"));
    Expect_terminal_back(3, Read_file(dir / "done3") == "0\n" ? "0" : std::to_string(128 + SIGHUP));
    if (fs::exists(dir / "TAVRO.PCK")) {
        Fuzz_settings read_back;
        EXPECT_EQ(Read_pick_file((dir / "TAVRO.PCK").string(), read_back.Refs()).status,
                  Pick_read_status::Read);
        Expect_only_files({"run.sh", "demo.hex", "TAVRO.PCK"});
    } else {
        Expect_only_files({"run.sh", "demo.hex"});
    }
}

// What the terminal still shows of the frame after a change of size (a
// terminal that scrolled or rewrapped its lines) is not known to curses: the
// too-small screen clears the whole terminal each time, so nothing but its
// message stays.
TEST_F(Terminal_tmux, TooSmallScreenLeavesNothingOfTheFrame) {
    Start_run(1);
    tmux->Resize("-x 60 -y 20");
    ASSERT_TRUE(tmux->Wait_for("60 columns")) << tmux->Screen();
    // A piece of the frame on the bottom row, behind the program's back.
    {
        std::ofstream pane(tmux->Flag("pane_tty"), std::ios::binary);
        pane << "\033[20;1H\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80\xE2\x94\xB4\xE2\x94\x80";
    }
    ASSERT_TRUE(tmux->Wait_for("\xE2\x94\x94")) << tmux->Screen();
    tmux->Resize("-x 61 -y 20");
    ASSERT_TRUE(tmux->Wait_for("61 columns")) << tmux->Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string screen = tmux->Screen();
    std::istringstream rows(screen);
    std::string row, words;
    int count = 0;
    while (std::getline(rows, row)) {
        ++count;
        std::istringstream in(row);
        for (std::string word; in >> word;) words += word + " ";
    }
    EXPECT_EQ(count, 20);
    EXPECT_EQ(words, "This program needs a terminal of at least 80 columns and 25 rows; this one has "
                     "61 columns and 20 rows. Please make it larger. ")
        << screen;
    tmux->Resize("-x 80 -y 25");
    EXPECT_TRUE(tmux->Wait_for("T A V R O in mode 8031")) << tmux->Screen();
}

}  // namespace
}  // namespace tavro
