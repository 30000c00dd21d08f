// The serial terminal on a real terminal: tmux runs the program with the
// serial line also on a pseudo terminal; keys typed into the running
// firmware and bytes written by a host program both come back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/disk_files.h"
#include "e2e/tmux_session.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

TEST(Serial_terminal_tmux, TypedKeysAndAHostProgramReachTheRunningFirmware) {
    if (!e2e::Tmux_present()) GTEST_SKIP() << "tmux is missing";
    const std::string id = std::to_string(::getpid());
    const fs::path dir = fs::temp_directory_path() / ("tavro_tmux_serial_" + id);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests/e2e/programs/serial_lines.hex",
                  dir / "p.hex");
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "' && '" << TAVRO_EXE
                                  << "' --serial-pty p.hex 2>err.txt; sleep 60\n";

    e2e::Tmux_session tmux("tavro-serial-" + id, "serial");
    ASSERT_EQ(tmux.Start((dir / "run.sh").string()), 0);
    ASSERT_TRUE(tmux.Wait_for("Press any key")) << tmux.Screen();
    const std::string err = e2e::Read_file(dir / "err.txt");
    const std::string prefix = "tavro: serial line on ";
    ASSERT_EQ(err.rfind(prefix, 0), 0u) << err;
    const std::string device = err.substr(prefix.size(), err.find('\n') - prefix.size());

    tmux.Keys("Space");
    ASSERT_TRUE(tmux.Wait_for("T A V R O in mode 8031")) << tmux.Screen();
    tmux.Keys("M-e");
    ASSERT_TRUE(tmux.Wait_for("line on " + device)) << tmux.Screen();
    tmux.Keys("M-g");
    EXPECT_TRUE(tmux.Wait_for("Line 149")) << tmux.Screen();
    EXPECT_TRUE(tmux.Wait_for("ESC-Stop Go")) << tmux.Screen();
    tmux.Keys("'typed keys' Enter");
    EXPECT_TRUE(tmux.Wait_for("typed keys")) << tmux.Screen();

    const int peer = open(device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0) << device;
    termios t{};
    ASSERT_EQ(tcgetattr(peer, &t), 0);
    cfmakeraw(&t);
    tcsetattr(peer, TCSANOW, &t);
    // What the firmware sent before the peer came is still waiting there.
    std::string got;
    char buffer[4096];
    pollfd p{peer, POLLIN, 0};
    while (got.find("Line 149\r\n") == std::string::npos && poll(&p, 1, 5000) > 0) {
        const ssize_t n = read(peer, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got.rfind("Line 000\r\n", 0), 0u) << got;
    ASSERT_EQ(write(peer, "from host\r", 10), 10);
    while (got.find("from host\r") == std::string::npos && poll(&p, 1, 5000) > 0) {
        const ssize_t n = read(peer, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_NE(got.find("typed keys\r"), std::string::npos) << got;
    EXPECT_NE(got.find("from host\r"), std::string::npos) << got;
    EXPECT_TRUE(tmux.Wait_for("from host")) << tmux.Screen();
    close(peer);

    // ESC stops Go and keeps the terminal; Alt-E goes back to the main screen.
    tmux.Keys("Escape");
    EXPECT_TRUE(tmux.Wait_for("AltG-Go")) << tmux.Screen();
    tmux.Keys("M-e");
    EXPECT_TRUE(tmux.Wait_for("Stopped by user")) << tmux.Screen();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tavro
