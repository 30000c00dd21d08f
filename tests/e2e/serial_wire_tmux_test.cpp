// The serial terminal with the line as a wire, on a real terminal under
// tmux: keys typed into the running echo firmware go out as frames on RxD
// and come back decoded from TxD; F3 sets the line rate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/tmux_session.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// serial_echo.asm at 12 MHz: timer 1 overflows every 2 cycles with SMOD = 1,
// 16 overflows a bit: 32 cycles, 31250 baud.
TEST(Serial_wire_tmux, TypedKeysGoOutOnTheWireAndTheEchoComesBack) {
    if (!e2e::Tmux_present()) GTEST_SKIP() << "tmux is missing";
    const std::string id = std::to_string(::getpid());
    const fs::path dir = fs::temp_directory_path() / ("tavro_tmux_wire_" + id);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests/e2e/programs/serial_echo.hex", dir / "p.hex");
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "' && '" << TAVRO_EXE
                                  << "' --serial-baud 31250 p.hex 2>err.txt; sleep 60\n";

    e2e::Tmux_session tmux("tavro-wire-" + id, "wire");
    ASSERT_EQ(tmux.Start((dir / "run.sh").string()), 0);
    ASSERT_TRUE(tmux.Wait_for("Press any key")) << tmux.Screen();
    tmux.Keys("Space");
    ASSERT_TRUE(tmux.Wait_for("T A V R O in mode 8031")) << tmux.Screen();
    tmux.Keys("M-e");
    ASSERT_TRUE(tmux.Wait_for("31250 8N1  lost: 0  framing: 0  input: 0")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_for("F3-Rate")) << tmux.Screen();
    tmux.Keys("M-g");
    ASSERT_TRUE(tmux.Wait_for("ESC-Stop Go")) << tmux.Screen();
    tmux.Keys("'on the wire'");
    EXPECT_TRUE(tmux.Wait_for("on the wire")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_for("31250 8N1  lost: 0  framing: 0  input: 0")) << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.Wait_for("AltG-Go")) << tmux.Screen();

    // F3 and a rate: the top line follows; 0 takes the wire away again.
    tmux.Keys("F3");
    ASSERT_TRUE(tmux.Wait_for("Line rate in bit/s (0: no wire), Enter:")) << tmux.Screen();
    tmux.Keys("9600 Enter");
    EXPECT_TRUE(tmux.Wait_for("9600 8N1  lost: 0  framing: 0")) << tmux.Screen();
    tmux.Keys("F3");
    ASSERT_TRUE(tmux.Wait_for("Line rate in bit/s")) << tmux.Screen();
    tmux.Keys("0 Enter");
    EXPECT_TRUE(tmux.Wait_for("input waiting: 0")) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find("F3-Rate"), std::string::npos) << tmux.Screen();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tavro
