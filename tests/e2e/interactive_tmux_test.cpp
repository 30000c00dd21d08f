// The real program on a real terminal: tmux runs it on the bundled example,
// the test types keys and a mouse click and reads the screen back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace tavro {
namespace {

namespace fs = std::filesystem;

class Tmux_session {
public:
    explicit Tmux_session(std::string socket) : socket_(std::move(socket)) {}
    ~Tmux_session() { Run("kill-server"); }
    int Run(const std::string& args) {
        const std::string cmd =
            "tmux -u -f /dev/null -L " + socket_ + " " + args + " >/dev/null 2>&1";
        return std::system(cmd.c_str());
    }
    std::string Screen() {
        const std::string cmd = "tmux -u -f /dev/null -L " + socket_ + " capture-pane -p -t app 2>/dev/null";
        std::string out;
        if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }
    void Keys(const std::string& keys) { Run("send-keys -t app " + keys); }
    bool Wait_for(const std::string& text, int seconds = 10) {
        for (int i = 0; i < seconds * 50; ++i) {
            if (Screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    std::string socket_;
};

std::string Read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A left press and release on a cell, as an xterm reports it (SGR mode).
std::string Click(int row, int column) {
    std::string keys = "-H";
    auto add = [&](const std::string& s) {
        for (unsigned char c : s) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", c);
            keys += hex;
        }
    };
    const std::string where = std::to_string(column) + ";" + std::to_string(row);
    add("\x1b[<0;" + where + "M");
    add("\x1b[<0;" + where + "m");
    return keys;
}

TEST(Interactive_tmux, LoadsTheExampleStepsGoesStopsAndQuits) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
    const std::string id = std::to_string(::getpid());
    const fs::path dir = fs::temp_directory_path() / ("tavro_tmux_app_" + id);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "examples" / "demo.hex", dir / "demo.hex");
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "' && '" << TAVRO_EXE
                                  << "' demo.hex; echo \"EXIT=$?\" > done; sleep 60\n";

    Tmux_session tmux("tavro-app-" + id);
    ASSERT_EQ(tmux.Run("new-session -d -s app -x 80 -y 25 'sh " + (dir / "run.sh").string() + "'"),
              0);

    ASSERT_TRUE(tmux.Wait_for("Press any key")) << tmux.Screen();
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.Wait_for("T A V R O in mode 8031")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_for("Mode GO:  trace"));

    // The Run menu by the mouse (one click selects, the next opens), then
    // Step from the keyboard.
    tmux.Keys(Click(1, 44));
    tmux.Keys(Click(1, 44));
    ASSERT_TRUE(tmux.Wait_for("Step")) << tmux.Screen();
    tmux.Keys("s");
    EXPECT_TRUE(tmux.Wait_for("0000 020030 LJMP  0030")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_for("0030 75815F MOV   SP,#5F")) << tmux.Screen();

    // Go in trace mode runs until Space.
    tmux.Keys("g");
    EXPECT_TRUE(tmux.Wait_for("GO, press space to stop")) << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.Keys("Space");
    EXPECT_TRUE(tmux.Wait_for("Stopped by user")) << tmux.Screen();

    // Watch mode: the same, with the screen following every instruction.
    tmux.Keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a lone ESC, not Alt
    tmux.Keys("b");
    ASSERT_TRUE(tmux.Wait_for("Go mode")) << tmux.Screen();
    tmux.Keys("g");
    EXPECT_TRUE(tmux.Wait_for("Mode GO:  watch")) << tmux.Screen();
    // The change shows its message for half a second; an ESC typed into that
    // wait would join the next key as Alt.
    EXPECT_TRUE(tmux.Wait_for("-Exit menu")) << tmux.Screen();
    tmux.Keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tmux.Keys("r");
    ASSERT_TRUE(tmux.Wait_for("Step")) << tmux.Screen();
    tmux.Keys("g");
    EXPECT_TRUE(tmux.Wait_for("Break:      Cond:")) << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.Keys("Space");
    EXPECT_TRUE(tmux.Wait_for("Stopped by user", 2)) << tmux.Screen();

    // Quit: the question, then Y.
    tmux.Keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a lone ESC, not Alt
    tmux.Keys("f");
    ASSERT_TRUE(tmux.Wait_for("Quit")) << tmux.Screen();
    tmux.Keys("q");
    ASSERT_TRUE(tmux.Wait_for("Are you sure to quit ?")) << tmux.Screen();
    tmux.Keys("y");
    for (int i = 0; i < 500 && Read_file(dir / "done").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Read_file(dir / "done"), "EXIT=0\n") << tmux.Screen();
    EXPECT_TRUE(fs::exists(dir / "TAVRO.PCK"));

    tmux.Run("kill-server");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tavro
