// The C source view and the panes beside the screen in a real terminal
// under tmux, on a program built by SDCC with --debug: the view on 80x25,
// and on 160x50 the source pane right of the 80x25 screen (which stays as on
// an 80x25 terminal) and the serial terminal below it, live during Go.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/interactive_support.h"
#include "e2e/tmux_session.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

using e2e::Tmux_session;

class Source_view_tmux : public testing::Test {
protected:
    void SetUp() override {
        if (!e2e::Tmux_present()) GTEST_SKIP() << "tmux is missing";
        dir = fs::temp_directory_path() / ("tavro_srcview_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "debug");
        for (const char* ext : {".ihx", ".cdb", ".map", ".rst", ".c"})
            fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests/cprog/debug" / (std::string("frames") + ext),
                          dir / "debug" / (std::string("frames") + ext));
        fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests/cprog/uart.h", dir / "uart.h");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    // The program started on a terminal of the size, past the logo, with a
    // directory of its own for TAVRO.PCK.
    void Start(Tmux_session& tmux, int columns, int rows, int run) {
        const fs::path work = dir / ("run" + std::to_string(run));
        fs::create_directories(work);
        std::ofstream(work / "run.sh") << "cd '" << work.string() << "' && exec '" << TAVRO_EXE << "' '"
                                       << (dir / "debug/frames.ihx").string() << "'\n";
        ASSERT_EQ(tmux.Start((work / "run.sh").string(), columns, rows), 0);
        ASSERT_TRUE(tmux.Wait_for("Press any key")) << tmux.Screen();
        tmux.Keys("Space");
        ASSERT_TRUE(tmux.Wait_for("T A V R O in mode")) << tmux.Screen();
    }

    // Alt-V, one line over (from the reset address to main's first line), back.
    std::string Screen_after_one_line(Tmux_session& tmux) {
        tmux.Keys("M-v");
        EXPECT_TRUE(tmux.Wait_for(" C source")) << tmux.Screen();
        tmux.Keys("F8");
        EXPECT_TRUE(tmux.Wait_for("frames.c:45 in main")) << tmux.Screen();
        tmux.Keys("Escape");
        EXPECT_TRUE(tmux.Wait_for("T A V R O in mode")) << tmux.Screen();
        EXPECT_TRUE(tmux.Wait_for("0144")) << tmux.Screen();
        return tmux.Screen();
    }

    std::string Name(int run) const { return "tavro-srcview-" + std::to_string(::getpid()) + "-" + std::to_string(run); }

    fs::path dir;
};

TEST_F(Source_view_tmux, ViewStepsAndGoesBackOn80x25) {
    Tmux_session tmux(Name(1), "v");
    Start(tmux, 80, 25, 1);
    tmux.Keys("M-v");
    ASSERT_TRUE(tmux.Wait_for(" C source  frames.c")) << tmux.Screen();
    tmux.Keys("F8");
    ASSERT_TRUE(tmux.Wait_for("frames.c:45 in main  PC=0144")) << tmux.Screen();
    tmux.Keys("F8 F7");
    ASSERT_TRUE(tmux.Wait_for(" in fact ")) << tmux.Screen();
    const std::vector<std::string> in_fact = e2e::Screen_lines(tmux.Screen());
    ASSERT_GE(in_fact.size(), 25u);
    EXPECT_EQ(e2e::Padded_cells(in_fact[15], 1, 10), ">#0 fact  ") << tmux.Screen();
    EXPECT_EQ(e2e::Padded_cells(in_fact[16], 1, 20), " #1 main  frames.c:4") << tmux.Screen();
    tmux.Keys("F6");
    ASSERT_TRUE(tmux.Wait_for(" in main  PC=")) << tmux.Screen();
    tmux.Keys("Escape");
    EXPECT_TRUE(tmux.Wait_for("T A V R O in mode")) << tmux.Screen();
}

TEST_F(Source_view_tmux, PanesBesideTheScreenOn160x50) {
    std::vector<std::string> narrow, wide;
    {
        Tmux_session tmux(Name(2), "n");
        Start(tmux, 80, 25, 2);
        narrow = e2e::Screen_lines(Screen_after_one_line(tmux));
    }
    Tmux_session tmux(Name(3), "w");
    Start(tmux, 160, 50, 3);
    wide = e2e::Screen_lines(Screen_after_one_line(tmux));
    ASSERT_GE(narrow.size(), 25u);
    ASSERT_GE(wide.size(), 50u);
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(e2e::Padded_cells(wide[row], 1, 80), e2e::Padded_cells(narrow[row], 1, 80)) << "row " << row + 1;
    // The source pane from column 82: where the PC is, and its line marked.
    EXPECT_EQ(e2e::Padded_cells(wide[0], 81, 32), "  frames.c:45 in main  PC=0144  ") << tmux.Screen();
    bool marked = false;
    for (int row = 1; row < 25; ++row)
        marked |= e2e::Padded_cells(wide[row], 82, 24) == ">    45     uart_init();";
    EXPECT_TRUE(marked) << tmux.Screen();
    EXPECT_EQ(e2e::Padded_cells(wide[25], 1, 24), " Serial terminal (Alt-E)");
    // Go: the panes follow the run; the program's output comes in below.
    tmux.Keys("M-g");
    EXPECT_TRUE(tmux.Wait_for("fact=120 depth=5")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_for("ticks=3 in_isr=")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_for("uart.h:28 in finished")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_for("GO, press space to stop")) << tmux.Screen();
    const std::vector<std::string> running = e2e::Screen_lines(tmux.Screen());
    ASSERT_GE(running.size(), 27u);
    EXPECT_EQ(e2e::Padded_cells(running[26], 1, 16), "fact=120 depth=5");
    tmux.Keys("Space");
    EXPECT_TRUE(tmux.Wait_for("T A V R O in mode")) << tmux.Screen();
}

}  // namespace
}  // namespace tavro
