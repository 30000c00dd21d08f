// The real terminal on a pseudo-terminal, on each way out of the program:
// input that came after the last read (a mouse button let go while quitting,
// a key) is dropped rather than left for the shell, and a signal that ends
// the program closes an open listing as quitting does.
#include "platform/curses_terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/disk_files.h"
#include "files/temp_files.h"
#include "files/trace_listing.h"
#include "platform/termination.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

enum class Way_out { Return, Exit, Terminate, Signal };

struct Exit_case {
    const char* name;
    Way_out way;
    int sig;  // Way_out::Signal
};

int Pending_bytes(int fd) {
    int count = -1;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

class Terminal_exit : public testing::TestWithParam<Exit_case> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tavro_term_exit_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "L.LST", std::ios::binary) << "old listing\r\n";

        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slave_name = ::ptsname(master);
        // The test's own end of the slave: it sees what the program left unread.
        slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        termios raw{};
        ASSERT_EQ(::tcgetattr(slave, &raw), 0);
        ::cfmakeraw(&raw);  // every byte counts as readable, no echo
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ::ioctl(master, TIOCSWINSZ, &ws);
    }
    void TearDown() override {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
        if (!HasFailure()) fs::remove_all(dir);
    }

    // The child takes the terminal over, opens a listing and waits; the bytes
    // typed then stay in the terminal's queue until the child goes.
    [[noreturn]] void Child(Way_out way, int ready_fd, int go_fd) {
        const int fd = ::open(slave_name.c_str(), O_RDWR);
        if (fd < 0) ::_exit(120);
        ::dup2(fd, STDIN_FILENO);
        ::dup2(fd, STDOUT_FILENO);
        ::setenv("TERM", "xterm", 1);
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT and abort() leave no core file
        Set_termination_cleanup(Finish_held_files);
        {
            Curses_terminal terminal;
            Listing_output listing;
            if (!listing.Open((dir / "L.LST").string(), false).ok) ::_exit(121);
            if (!listing.Write_line("PC=0000 00  NOP").ok) ::_exit(121);
            char c = 'r';
            if (::write(ready_fd, &c, 1) != 1) ::_exit(122);
            if (::read(go_fd, &c, 1) != 1) ::_exit(123);  // a signal ends it here
            if (way == Way_out::Exit) std::exit(0);
            if (way == Way_out::Terminate) std::terminate();
        }
        ::_exit(0);
    }

    fs::path dir;
    int master = -1, slave = -1;
    std::string slave_name;
};

TEST_P(Terminal_exit, InputAfterTheLastReadIsDroppedAndNoTemporaryFileIsLeft) {
    const Exit_case c = GetParam();
    const std::set<std::string> names = e2e::Names_in(dir);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        Child(c.way, ready[1], go[0]);
    }
    ::close(ready[1]);
    ::close(go[0]);

    // What the child writes is read away, so it never blocks on output.
    auto drain = [&] {
        char buffer[4096];
        pollfd pfd{master, POLLIN, 0};
        while (::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) &&
               ::read(master, buffer, sizeof buffer) > 0) {
        }
    };
    char byte = 0;
    pollfd wait_ready{ready[0], POLLIN, 0};
    for (int i = 0; i < 500 && ::poll(&wait_ready, 1, 10) == 0; ++i) drain();
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child did not take the terminal";

    // A button let go (SGR mouse report) and a key, after the child's last read.
    const std::string typed = "\033[<0;10;5mx";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    for (int i = 0; i < 2000 && Pending_bytes(slave) < static_cast<int>(typed.size()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(Pending_bytes(slave), static_cast<int>(typed.size()));

    if (c.way == Way_out::Signal) {
        ::kill(pid, c.sig);
    } else {
        ASSERT_EQ(::write(go[1], "g", 1), 1);
    }
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 5000 && (done = ::waitpid(pid, &status, WNOHANG)) == 0; ++i) {
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the child did not end";
    }
    ::close(ready[0]);
    ::close(go[1]);

    switch (c.way) {
    case Way_out::Return:
    case Way_out::Exit: ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status; break;
    case Way_out::Terminate: ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status; break;
    case Way_out::Signal: ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status; break;
    }
    EXPECT_EQ(Pending_bytes(slave), 0);
    if (c.way == Way_out::Signal) {
        EXPECT_EQ(e2e::Names_in(dir), names);
        EXPECT_EQ(e2e::Read_file(dir / "L.LST"), "PC=0000 00  NOP\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, Terminal_exit,
    testing::Values(Exit_case{"Return", Way_out::Return, 0}, Exit_case{"Exit", Way_out::Exit, 0},
                    Exit_case{"Terminate", Way_out::Terminate, 0},
                    Exit_case{"Sigint", Way_out::Signal, SIGINT},
                    Exit_case{"Sigterm", Way_out::Signal, SIGTERM},
                    Exit_case{"Sighup", Way_out::Signal, SIGHUP},
                    Exit_case{"Sigquit", Way_out::Signal, SIGQUIT}),
    [](const testing::TestParamInfo<Exit_case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
