// Starts the real terminal backend inside a private tmux server, types keys
// and a mouse press, and reads the screen back with capture-pane. The program
// under test is this test binary itself, re-run as the child test below.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/disk_files.h"
#include "e2e/tmux_session.h"
#include "platform/curses_terminal.h"
#include "platform/key_decoder.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// The child: shows a screen, then echoes every event on row 3 and into the
// log file until Q is typed.
TEST(CursesChild, DISABLED_EchoEvents) {
    const char* log_path = std::getenv("TAVRO_SMOKE_LOG");
    if (!log_path) GTEST_SKIP() << "only run by the tmux smoke test";
    std::ofstream log(log_path);
    log << "PID " << ::getpid() << std::endl;
    Curses_terminal term;
    Text_screen screen;
    screen.Clear(0x07);
    screen.Put_text(1, 1, "TAVRO smoke \xDA\xC4\xBF \xC9\xCD\xBB \x18\x19", 0x1F);
    screen.Put_text(2, 1, "mouse:", 0x4F);
    screen.Put_text(2, 8, term.Mouse_present() ? "yes" : "no", 0x70);
    screen.Put_text(2, 12, term.Monochrome() ? "mono" : "colour", 0x70);
    screen.Put_text(25, 1, "bottom row", 0x8E);
    for (int n = 1;; ++n) {
        Input_event ev = term.Wait_event(screen);
        char line[80];
        if (ev.kind == Input_event::Click)
            std::snprintf(line, sizeof line, "EVENT %d: CLICK %d %d %d", n, ev.row, ev.column,
                          ev.button);
        else if (ev.kind == Input_event::Key)
            std::snprintf(line, sizeof line, "EVENT %d: KEY %d RAW %d", n, ev.key, ev.raw);
        else
            std::snprintf(line, sizeof line, "EVENT %d: END", n);
        screen.Fill(3, 1, 80, Cell{' ', 0x07});
        screen.Put_text(3, 1, line, 0x0E);
        log << line << std::endl;
        if (ev.kind == Input_event::None || ev.key == 'Q') break;
    }
}

// Runs the child as its own foreground job, as a job-control shell would, so
// that Ctrl-Z really stops it; writes its exit status to TAVRO_SMOKE_DONE.
TEST(CursesChild, DISABLED_RunAsJob) {
    const char* done_path = std::getenv("TAVRO_SMOKE_DONE");
    if (!done_path) GTEST_SKIP() << "only run by the tmux smoke test";
    static char filter[] = "--gtest_filter=CursesChild.DISABLED_EchoEvents";
    static char disabled[] = "--gtest_also_run_disabled_tests";
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
        char* args[] = {const_cast<char*>(exe.c_str()), filter, disabled, nullptr};
        ::execv(exe.c_str(), args);
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    int status = 0;
    while (::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
    }
    ::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ofstream(done_path) << code << std::endl;
}

using e2e::Read_file;
using e2e::Tmux_session;

bool Wait_for_file_text(const fs::path& p, const std::string& text) {
    return e2e::Wait_until([&] { return Read_file(p).find(text) != std::string::npos; });
}

TEST(TmuxSmoke, RealTerminalShowsScreenTakesKeysAndRestores) {
    if (!e2e::Tmux_present()) GTEST_SKIP() << "tmux is missing";
    const std::string id = std::to_string(::getpid());
    const fs::path dir = fs::temp_directory_path() / ("tavro_tmux_" + id);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string job = "'" + exe +
                            "' --gtest_filter=CursesChild.DISABLED_RunAsJob "
                            "--gtest_also_run_disabled_tests";
    auto run = [&](const std::string& n) {
        return "TAVRO_SMOKE_LOG=" + (dir / ("log" + n)).string() + " TAVRO_SMOKE_DONE=" +
               (dir / ("done" + n)).string() + " " + job + "; ";
    };
    // Each later run waits for its go-ahead, so that it cannot turn the mouse
    // and the alternate screen on again while the previous restore is read.
    auto after = [&](const std::string& n) {
        return "while [ ! -e '" + (dir / ("go" + n)).string() + "' ]; do sleep 0.05; done; ";
    };
    const std::string script =
        run("1") + after("2") + run("2") + after("3") + run("3") + "sleep 60";
    auto go_ahead = [&](const std::string& n) { std::ofstream(dir / ("go" + n)) << "\n"; };
    std::ofstream(dir / "run.sh") << script << "\n";

    Tmux_session tmux("tavro-smoke-" + id, "smoke");
    ASSERT_EQ(tmux.Start((dir / "run.sh").string()), 0);

    // First run: the screen, keys, a click, a resize, then Q.
    ASSERT_TRUE(tmux.Wait_for("TAVRO smoke ┌─┐ ╔═╗ ↑↓")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_for("mouse: yes colour"));
    // Attributes as colours: 1F bright white on blue, 4F on red, 70 black on
    // grey, 8E blinking yellow.
    const std::string coloured = tmux.Coloured_screen();
    EXPECT_NE(coloured.find("\033[97m\033[44mTAVRO smoke"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("\033[97m\033[41mmouse:"), std::string::npos);
    EXPECT_NE(coloured.find("\033[30m\033[47myes"), std::string::npos);
    EXPECT_NE(coloured.find("\033[5m\033[93mbottom row"), std::string::npos);
    EXPECT_EQ(tmux.Flag("alternate_on"), "1");
    EXPECT_EQ(tmux.Flag("mouse_sgr_flag"), "1");

    struct Step {
        const char* keys;  // tmux send-keys arguments
        const char* shown;
    };
    const Step steps[] = {
        {"F1", "EVENT 1: KEY 187 RAW 59"},
        {"M-x", "EVENT 2: KEY 173 RAW 45"},
        {"Escape", "EVENT 3: KEY 27 RAW 27"},
        {"y", "EVENT 4: KEY 89 RAW 121"},
        {"Up", "EVENT 5: KEY 200 RAW 72"},
        {"PageDown", "EVENT 6: KEY 209 RAW 81"},
        {"F10", "EVENT 7: KEY 196 RAW 68"},
        {"Enter", "EVENT 8: KEY 13 RAW 13"},
        {"-H 1b 5b 3c 30 3b 31 30 3b 35 4d 1b 5b 3c 30 3b 31 30 3b 35 6d",
         "EVENT 9: CLICK 5 10 1"},
        {"DC", "EVENT 10: KEY 211 RAW 83"},
    };
    for (const Step& step : steps) {
        tmux.Keys(step.keys);
        EXPECT_TRUE(tmux.Wait_for(step.shown)) << step.keys << "\n" << tmux.Screen();
    }

    tmux.Resize("-x 60 -y 20");
    EXPECT_TRUE(tmux.Wait_for("at least 80 columns")) << tmux.Screen();
    tmux.Keys("x");  // typed on the unreadable screen: dropped
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tmux.Resize("-x 80 -y 25");
    EXPECT_TRUE(tmux.Wait_for("TAVRO smoke")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_for("EVENT 10: KEY 211"));
    EXPECT_TRUE(tmux.Wait_for("bottom row"));

    // On a larger terminal a press beside the 80x25 screen is no click.
    tmux.Resize("-x 100 -y 30");
    tmux.Keys("-H 1b 5b 3c 30 3b 39 30 3b 32 38 4d 1b 5b 3c 30 3b 39 30 3b 32 38 6d");
    tmux.Keys("z");
    EXPECT_TRUE(tmux.Wait_for("EVENT 11: KEY 90 RAW 122")) << tmux.Screen();
    tmux.Resize("-x 80 -y 25");

    tmux.Keys("q");
    ASSERT_TRUE(Wait_for_file_text(dir / "done1", "\n")) << tmux.Screen();
    EXPECT_EQ(Read_file(dir / "done1"), "0\n");
    EXPECT_NE(Read_file(dir / "log1").find("EVENT 12: KEY 81 RAW 113"), std::string::npos)
        << Read_file(dir / "log1");

    go_ahead("2");

    // Second run: stop and continue, then SIGTERM; each time the terminal
    // must come back to its normal state.
    ASSERT_TRUE(Wait_for_file_text(dir / "log2", "PID "));
    ASSERT_TRUE(tmux.Wait_for("TAVRO smoke")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_flag("alternate_on", "1"));
    const int pid = std::atoi(Read_file(dir / "log2").substr(4).c_str());
    ASSERT_GT(pid, 0);

    tmux.Keys("C-z");
    EXPECT_TRUE(tmux.Wait_flag("alternate_on", "0")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_flag("mouse_any_flag", "0"));
    ::kill(pid, SIGCONT);
    EXPECT_TRUE(tmux.Wait_flag("alternate_on", "1"));
    EXPECT_TRUE(tmux.Wait_for("TAVRO smoke")) << tmux.Screen();
    tmux.Keys("F2");
    EXPECT_TRUE(tmux.Wait_for("EVENT 1: KEY 188 RAW 60")) << tmux.Screen();

    ::kill(pid, SIGTERM);
    ASSERT_TRUE(Wait_for_file_text(dir / "done2", "\n"));
    EXPECT_EQ(Read_file(dir / "done2"), "143\n");
    EXPECT_TRUE(tmux.Wait_flag("alternate_on", "0"));
    EXPECT_TRUE(tmux.Wait_flag("mouse_any_flag", "0"));
    EXPECT_TRUE(tmux.Wait_flag("cursor_flag", "1"));

    go_ahead("3");

    // Third run: a crash (SIGSEGV) also gives the terminal back first.
    ASSERT_TRUE(Wait_for_file_text(dir / "log3", "PID "));
    ASSERT_TRUE(tmux.Wait_for("TAVRO smoke")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_flag("alternate_on", "1"));
    const int crash_pid = std::atoi(Read_file(dir / "log3").substr(4).c_str());
    ASSERT_GT(crash_pid, 0);
    ::kill(crash_pid, SIGSEGV);
    ASSERT_TRUE(Wait_for_file_text(dir / "done3", "\n"));
    EXPECT_NE(Read_file(dir / "done3"), "0\n");
    EXPECT_TRUE(tmux.Wait_flag("alternate_on", "0"));
    EXPECT_TRUE(tmux.Wait_flag("mouse_any_flag", "0"));
    EXPECT_TRUE(tmux.Wait_flag("cursor_flag", "1"));

    tmux.Run("kill-server");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tavro
