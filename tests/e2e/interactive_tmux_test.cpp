// The real program on a real terminal: tmux runs it on the bundled example,
// the test types keys and a mouse click and reads the screen back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/disk_files.h"
#include "e2e/tmux_session.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

using e2e::Read_file;
using e2e::Tmux_session;
using e2e::Wait_until;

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

// Row (1-based) of a captured screen, and the 1-based column at which text
// begins on it (0 when it is not there); a cell is one UTF-8 character.
std::string Screen_row(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string line;
    for (int r = 1; r <= row; ++r)
        if (!std::getline(in, line)) return "";
    return line;
}

int Column_of(const std::string& screen, int row, const std::string& text) {
    const std::string line = Screen_row(screen, row);
    const std::size_t at = line.find(text);
    if (at == std::string::npos) return 0;
    int column = 1;
    for (std::size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    return column;
}

// Row (1-based) of the first line of a captured screen that holds text; 0 when none does.
int Row_of(const std::string& screen, const std::string& text) {
    std::istringstream in(screen);
    std::string line;
    for (int row = 1; std::getline(in, line); ++row)
        if (line.find(text) != std::string::npos) return row;
    return 0;
}

TEST(Interactive_tmux, LoadsTheExampleStepsGoesStopsAndQuitsByKeysAndMouse) {
    if (!e2e::Tmux_present()) GTEST_SKIP() << "tmux is missing";
    const std::string id = std::to_string(::getpid());
    const fs::path dir = fs::temp_directory_path() / ("tavro_tmux_app_" + id);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "examples" / "demo.hex", dir / "demo.hex");
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "' && '" << TAVRO_EXE
                                  << "' demo.hex; echo \"EXIT=$?\" > done; sleep 60\n";

    Tmux_session tmux("tavro-app-" + id, "app");
    ASSERT_EQ(tmux.Start((dir / "run.sh").string()), 0);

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

    // Step by a click on the menu item under the bar, then by a click on the
    // key hint "<-Go to topic" (Enter) on the bottom row.
    std::string screen = tmux.Screen();
    const int step_row = Row_of(screen, "Step");
    ASSERT_GT(step_row, 1) << screen;
    tmux.Keys(Click(step_row, Column_of(screen, step_row, "Step")));
    EXPECT_TRUE(tmux.Wait_for("0033 758922 MOV   TMOD,#22")) << tmux.Screen();
    screen = tmux.Screen();
    const int enter_hint = Column_of(screen, 25, "-Go to topic");
    ASSERT_GT(enter_hint, 0) << screen;
    tmux.Keys(Click(25, enter_hint + 3));
    EXPECT_TRUE(tmux.Wait_for("0036 758C38 MOV   TH0,#38")) << tmux.Screen();

    // Go in trace mode from the keyboard runs until Space.
    tmux.Keys("g");
    EXPECT_TRUE(tmux.Wait_for("GO, press space to stop")) << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.Keys("Space");
    EXPECT_TRUE(tmux.Wait_for("Stopped by user")) << tmux.Screen();

    // Go by the mouse: a click on Step moves the bar there, one on Go moves
    // it back, and a click on the item under the bar runs it.
    screen = tmux.Screen();
    const int go_row = Row_of(screen, "│ Go ");
    ASSERT_GT(go_row, 1) << screen;
    const int go_column = Column_of(screen, go_row, "Go");
    tmux.Keys(Click(step_row, Column_of(screen, step_row, "Step")));
    tmux.Keys(Click(go_row, go_column));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(tmux.Screen().find("Stopped by user"), std::string::npos) << tmux.Screen();
    tmux.Keys(Click(go_row, go_column));
    EXPECT_TRUE(tmux.Wait_for("GO, press space to stop")) << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux.Keys("Space");
    EXPECT_TRUE(tmux.Wait_for("Stopped by user", 2)) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_for("-Exit menu")) << tmux.Screen();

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

    // Quit from the keyboard, answered N: only the question closes.
    tmux.Keys("Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a lone ESC, not Alt
    tmux.Keys("f");
    ASSERT_TRUE(tmux.Wait_for("Quit")) << tmux.Screen();
    tmux.Keys("q");
    ASSERT_TRUE(tmux.Wait_for("Are you sure to quit ?")) << tmux.Screen();
    tmux.Keys("n");
    Wait_until([&] { return tmux.Screen().find("Are you sure") == std::string::npos; }, 5);
    screen = tmux.Screen();
    EXPECT_EQ(screen.find("Are you sure"), std::string::npos) << screen;

    // Quit by the mouse: Quit is still the item under the bar, one click
    // asks; a click on the highlighted Y answers.
    const int quit_row = Row_of(screen, "Quit");
    ASSERT_GT(quit_row, 1) << screen;
    tmux.Keys(Click(quit_row, Column_of(screen, quit_row, "Quit")));
    ASSERT_TRUE(tmux.Wait_for("Are you sure to quit ?")) << tmux.Screen();
    screen = tmux.Screen();
    const int question_row = Row_of(screen, "Are you sure to quit ?");
    const int yes_column = Column_of(screen, question_row, "(Y/") + 1;
    ASSERT_GT(yes_column, 1) << screen;
    tmux.Keys(Click(question_row, yes_column));
    Wait_until([&] { return !Read_file(dir / "done").empty(); });
    EXPECT_EQ(Read_file(dir / "done"), "EXIT=0\n") << tmux.Screen();
    EXPECT_TRUE(fs::exists(dir / "TAVRO.PCK"));
    // The terminal has its own screen back.
    screen = tmux.Screen();
    EXPECT_EQ(screen.find("T A V R O"), std::string::npos) << screen;

    tmux.Run("kill-server");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tavro
