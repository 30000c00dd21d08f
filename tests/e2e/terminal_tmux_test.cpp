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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "files/pick_list.h"
#include "targets/settings_bundle.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Tmux {
public:
    explicit Tmux(std::string socket) : socket_(std::move(socket)) {}
    ~Tmux() { Run("kill-server"); }
    int Run(const std::string& args) {
        return std::system(("tmux -u -f /dev/null -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
    }
    std::string Output(const std::string& args) {
        std::string out;
        if (std::FILE* p = ::popen(("tmux -u -f /dev/null -L " + socket_ + " " + args + " 2>/dev/null").c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }
    void Keys(const std::string& keys) { Run("send-keys -t app " + keys); }
    std::string Screen() { return Output("capture-pane -p -t app"); }
    std::string Flag(const std::string& name) {
        std::string v = Output("display-message -p -t app '#{" + name + "}'");
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        return v;
    }
    bool Wait_for(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (Screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool Wait_for_screen(const std::string& screen) {
        for (int i = 0; i < 500; ++i) {
            if (Screen() == screen) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool Wait_flag(const std::string& name, const std::string& value) {
        for (int i = 0; i < 500; ++i) {
            if (Flag(name) == value) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    std::string socket_;
};

bool Wait_for_file(const fs::path& p) {
    for (int i = 0; i < 500; ++i) {
        if (!Read(p).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The program the shell of the pane runs now (its one child).
pid_t Program_pid(Tmux& tmux) {
    const std::string shell = tmux.Flag("pane_pid");
    for (int i = 0; i < 500; ++i) {
        std::istringstream children(Read("/proc/" + shell + "/task/" + shell + "/children"));
        pid_t pid = 0;
        if (children >> pid && pid > 0) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

class Terminal_tmux : public testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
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
        tmux = std::make_unique<Tmux>("tavro-term-" + std::to_string(::getpid()));
        ASSERT_EQ(tmux->Run("new-session -d -s app -x 80 -y 25 'sh " + (dir / "run.sh").string() + "'"), 0);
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
        EXPECT_EQ(Read(dir / done), status + "\n");
        EXPECT_EQ(Read(dir / ("stty_after" + std::to_string(n))),
                  Read(dir / ("stty_before" + std::to_string(n))));
        EXPECT_EQ(tmux->Flag("alternate_on"), "0");
        EXPECT_EQ(tmux->Flag("mouse_any_flag"), "0");
        EXPECT_EQ(tmux->Flag("cursor_flag"), "1");
    }

    // Nothing but what the runs write themselves: no work file of a store.
    void Expect_only_files(std::set<std::string> expected) {
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("stty_", 0) == 0 || name.rfind("done", 0) == 0) continue;
            EXPECT_EQ(expected.erase(name), 1u) << name;
        }
        EXPECT_TRUE(expected.empty());
    }

    fs::path dir;
    std::unique_ptr<Tmux> tmux;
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
        tmux->Run(std::string("resize-window -t app ") + size);
        EXPECT_TRUE(tmux->Wait_for("columns")) << tmux->Screen();
        tmux->Keys("9");  // typed on the unreadable screen: dropped
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tmux->Run("resize-window -t app -x 80 -y 25");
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
    Expect_terminal_back(3, Read(dir / "done3") == "0\n" ? "0" : std::to_string(128 + SIGHUP));
    if (fs::exists(dir / "TAVRO.PCK")) {
        Fuzz_settings read_back;
        EXPECT_EQ(Read_pick_file((dir / "TAVRO.PCK").string(), read_back.Refs()).status,
                  Pick_read_status::Read);
        Expect_only_files({"run.sh", "demo.hex", "TAVRO.PCK"});
    } else {
        Expect_only_files({"run.sh", "demo.hex"});
    }
}

}  // namespace
}  // namespace tavro
