// Real-time pacing: Options / Real time and --realtime in the interactive
// program, --realtime with --serial-pty in batch mode. Off by default, and no
// file keeps it.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "e2e/interactive_support.h"
#include "e2e/process.h"
#include "e2e/tmux_session.h"

namespace tavro::e2e {
namespace {

using Real_time = Interactive_test;

TEST_F(Real_time, TheLastOptionsItemSwitchesItAndSaysSo) {
    ASSERT_EQ(Run("SPACE \"O\" DUMP off.txt \"R\" DUMP on.txt \"R\" DUMP again.txt"), 0) << Read("err.txt");
    // After Autor_Info: the items before it stay where they were.
    EXPECT_EQ(At("off.txt", 12, 68, 12), "Autor_Info  ") << Read("off.txt");
    EXPECT_EQ(At("off.txt", 13, 68, 12), "Real time   ");
    EXPECT_EQ(At("on.txt", 13, 68, 12), "Real time on") << Read("on.txt");
    EXPECT_EQ(At("again.txt", 13, 68, 12), "Real time   ") << Read("again.txt");
}

TEST_F(Real_time, TheCommandLineSwitchesItOn) {
    ASSERT_EQ(Run("SPACE \"O\" DUMP on.txt", "--realtime"), 0) << Read("err.txt");
    EXPECT_EQ(At("on.txt", 13, 68, 12), "Real time on") << Read("on.txt");
}

TEST_F(Real_time, ThePickListIsTheSameWhateverTheSetting) {
    const std::string quit = " ESC \"F\" \"Q\" \"Y\"";
    ASSERT_EQ(Run("SPACE \"O\"" + quit), 0) << Read("err.txt");
    const std::string untouched = Read("TAVRO.PCK");
    ASSERT_FALSE(untouched.empty());
    fs::remove(dir / "TAVRO.PCK");
    ASSERT_EQ(Run("SPACE \"O\" \"R\" \"R\"" + quit), 0) << Read("err.txt");
    EXPECT_EQ(Read("TAVRO.PCK"), untouched);
    fs::remove(dir / "TAVRO.PCK");
    ASSERT_EQ(Run("SPACE \"O\"" + quit, "--realtime"), 0) << Read("err.txt");
    EXPECT_EQ(Read("TAVRO.PCK"), untouched);
}

TEST(Real_time_batch, NeedsTheSerialPty) {
    const tavro::testing::Process_result r = tavro::testing::Run_tavro(
        {"--batch", TAVRO_SOURCE_DIR "/examples/demo.hex", "--realtime", "--max-cycles", "1000"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--realtime paces a run for a peer on --serial-pty: give both"), std::string::npos)
        << r.err;
}

// 300 000 machine cycles at 12 MHz are 0.3 s of the chip: paced, the run
// cannot end sooner (the demo runs many times faster than that unpaced).
TEST(Real_time_batch, ARunWithThePtyTakesAtLeastItsSimulatedTime) {
    const auto start = std::chrono::steady_clock::now();
    const tavro::testing::Process_result r = tavro::testing::Run_tavro(
        {"--batch", TAVRO_SOURCE_DIR "/examples/demo.hex", "--serial-pty", "--realtime", "--max-cycles", "300000"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_GE(seconds, 0.297);
}

}  // namespace
}  // namespace tavro::e2e

namespace tavro::e2e {
namespace {

// On the real terminal: a Go of about a second shows about a second of the
// chip, never more than the wall clock let pass, and the speed factor 1.
TEST(Real_time_tmux, GoShowsTheTimeThatPassed) {
    if (!Tmux_present()) GTEST_SKIP() << "tmux is missing";
    const fs::path dir = fs::temp_directory_path() / ("tavro_realtime_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "' && exec '" << TAVRO_EXE << "' --realtime '"
                                  << TAVRO_SOURCE_DIR << "/examples/demo.hex'\n";
    Tmux_session tmux("tavro-realtime-" + std::to_string(::getpid()), "rt");
    ASSERT_EQ(tmux.Start((dir / "run.sh").string()), 0);
    ASSERT_TRUE(tmux.Wait_for("Press any key")) << tmux.Screen();
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.Wait_for("T A V R O in mode")) << tmux.Screen();
    tmux.Keys("r");
    ASSERT_TRUE(tmux.Wait_for("Step")) << tmux.Screen();
    const auto start = std::chrono::steady_clock::now();
    tmux.Keys("g");
    ASSERT_TRUE(tmux.Wait_for("GO, press space")) << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    tmux.Keys("Space");
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(tmux.Wait_for("Stopped by user")) << tmux.Screen();
    const std::string screen = tmux.Screen();
    const std::size_t at = screen.find(" sec ");
    ASSERT_NE(at, std::string::npos) << screen;
    const std::size_t begin = screen.rfind(' ', at - 1) + 1;
    const double shown = std::stod(screen.substr(begin, at - begin));
    EXPECT_LE(shown, wall + 0.06) << screen;
    EXPECT_GE(shown, 1.0) << screen;
    EXPECT_NE(screen.find("\xE2\x94\x94\xE2\x94\x80 1\xE2\x94\x80"), std::string::npos) << screen;  // "└─ 1─"
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tavro::e2e
