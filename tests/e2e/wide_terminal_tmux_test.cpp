// A terminal larger than 80x25: the screen stays in its top-left 80x25 cells,
// exactly as on an 80x25 terminal, and with timer 2 a panel beside it shows
// T2CON, RCAP2H/L, TH2 and TL2.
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

// MOV RCAP2H,#56; MOV RCAP2L,#34; MOV TH2,#12; MOV TL2,#9A; MOV T2CON,#01; SJMP $
const std::string Timer2_program = e2e::Hex_text(
    {{0x0000, {0x75, 0xCB, 0x56, 0x75, 0xCA, 0x34, 0x75, 0xCD, 0x12, 0x75, 0xCC, 0x9A, 0x75, 0xC8,
               0x01, 0x80, 0xFE}}});

class Wide_terminal : public testing::Test {
protected:
    void SetUp() override {
        if (!e2e::Tmux_present()) GTEST_SKIP() << "tmux is missing";
        dir = fs::temp_directory_path() / ("tavro_wide_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "t2.hex", std::ios::binary) << Timer2_program;
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    // The program on a terminal of the size, five steps done (an 8051 reports
    // the first timer 2 address and waits); the screen then.
    std::string Screen_after_steps(int columns, int rows, const std::string& chip, int run,
                                   const std::string& shown = "000F 80FE   SJMP") {
        const fs::path work = dir / ("run" + std::to_string(run));
        fs::create_directories(work);
        fs::copy_file(dir / "t2.hex", work / "t2.hex");
        std::ofstream(work / "run.sh") << "cd '" << work.string() << "' && exec '" << TAVRO_EXE << "' "
                                       << chip << " t2.hex\n";
        Tmux_session tmux("tavro-wide-" + std::to_string(::getpid()) + "-" + std::to_string(run), "w");
        EXPECT_EQ(tmux.Start((work / "run.sh").string(), columns, rows), 0);
        EXPECT_TRUE(tmux.Wait_for("Press any key")) << tmux.Screen();
        tmux.Keys("Space");
        EXPECT_TRUE(tmux.Wait_for("T A V R O in mode")) << tmux.Screen();
        tmux.Keys("r");
        EXPECT_TRUE(tmux.Wait_for("Step")) << tmux.Screen();
        for (int i = 0; i < 5; ++i) tmux.Keys("s");
        EXPECT_TRUE(tmux.Wait_for(shown)) << tmux.Screen();
        return tmux.Screen();
    }

    fs::path dir;
};

TEST_F(Wide_terminal, Timer2PanelRightOfTheScreenWhichStaysAsOn80x25) {
    const std::vector<std::string> narrow = e2e::Screen_lines(Screen_after_steps(80, 25, "--8052", 1));
    const std::vector<std::string> wide = e2e::Screen_lines(Screen_after_steps(100, 30, "--8052", 2));
    ASSERT_GE(narrow.size(), 25u);
    ASSERT_GE(wide.size(), 25u);
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(e2e::Padded_cells(wide[row], 1, 80), e2e::Padded_cells(narrow[row], 1, 80)) << "row " << row + 1;
    const char* panel[7] = {"┌─TIMER 2────┐", "│ T2CON   01 │", "│ RCAP2H  56 │", "│ RCAP2L  34 │",
                            "│ TH2     12 │", "│ TL2     9A │", "└────────────┘"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(e2e::Padded_cells(wide[1 + i], 82, 14), panel[i]) << "row " << i + 2;
    EXPECT_EQ(e2e::Padded_cells(wide[0], 81, 20), std::string(20, ' '));
}

TEST_F(Wide_terminal, Timer2PanelUnderTheScreenWhereOnlyRowsAreSpare) {
    const std::vector<std::string> tall = e2e::Screen_lines(Screen_after_steps(80, 32, "--8032", 1));
    ASSERT_GE(tall.size(), 32u);
    EXPECT_EQ(e2e::Padded_cells(tall[26], 67, 14), "│ T2CON   01 │") << tall[26];
    EXPECT_EQ(e2e::Padded_cells(tall[30], 67, 14), "│ TL2     9A │") << tall[30];
}

TEST_F(Wide_terminal, NoPanelWithoutTimer2) {
    const std::vector<std::string> wide = e2e::Screen_lines(Screen_after_steps(100, 32, "--8051", 1, "Out of Range"));
    ASSERT_GE(wide.size(), 25u);
    for (std::size_t row = 0; row < wide.size(); ++row) {
        EXPECT_EQ(e2e::Padded_cells(wide[row], 81, 20), std::string(20, ' ')) << "row " << row + 1;
        if (row >= 25) {
            EXPECT_EQ(e2e::Padded_cells(wide[row], 1, 80), std::string(80, ' ')) << "row " << row + 1;
        }
    }
}

}  // namespace
}  // namespace tavro
