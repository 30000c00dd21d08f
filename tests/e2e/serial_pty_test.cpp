// tavro --batch --serial-pty: a host program opens the printed device,
// writes to the firmware and reads its answers, comes and goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "platform/serial_pty.h"

namespace {

std::string Program(const char* name) {
    return std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/" + name;
}

// What comes on fd within timeout_ms, until want bytes are there.
std::string Read_some(int fd, std::size_t want, int timeout_ms) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (got.size() < want) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

class Serial_pty_test : public ::testing::Test {
protected:
    void Start(const char* hex, const char* freq, const char* max_cycles = nullptr) {
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        pid_ = fork();
        if (pid_ == 0) {
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(err[1], 2);
            close(err[0]);
            close(err[1]);
            const std::string program = Program(hex);
            std::vector<const char*> argv{TAVRO_EXE, "--batch", program.c_str(), "--freq", freq,
                                          "--serial-pty"};
            if (max_cycles != nullptr) {
                argv.push_back("--max-cycles");
                argv.push_back(max_cycles);
            }
            argv.push_back(nullptr);
            execv(TAVRO_EXE, const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(err[1]);
        err_fd_ = err[0];
        const std::string prefix = "tavro: serial line on ";
        std::string text;
        while (text.find('\n') == std::string::npos) {
            const std::string more = Read_some(err_fd_, 1, 5000);
            if (more.empty()) break;
            text += more;
        }
        ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
        device_ = text.substr(prefix.size(), text.find('\n') - prefix.size());
        ASSERT_EQ(device_.rfind("/dev/pts/", 0), 0u) << device_;
    }

    int Open_peer() {
        const int fd = open(device_.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        if (fd >= 0 && tcgetattr(fd, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
        return fd;
    }

    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (err_fd_ >= 0) close(err_fd_);
    }

    pid_t pid_ = -1;
    int err_fd_ = -1;
    std::string device_;
};

TEST_F(Serial_pty_test, EchoComesBackAndAPeerMayReconnect) {
    Start("serial_echo.hex", "12");
    for (const std::string& text : {std::string("ping\r"), std::string("\x00\xff" "again\r\n", 9)}) {
        const int fd = Open_peer();
        ASSERT_GE(fd, 0) << device_;
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        EXPECT_EQ(Read_some(fd, text.size(), 5000), text);
        close(fd);
    }
}

TEST_F(Serial_pty_test, LineEditorAnswersALine) {
    Start("serial_line_edit.hex", "11.0592");
    const int fd = Open_peer();
    ASSERT_GE(fd, 0) << device_;
    const std::string line = "ab\bc\r";
    ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const std::string want = "ab\b \bc\r\n2:ac\r\n";
    EXPECT_EQ(Read_some(fd, want.size(), 5000), want);
    close(fd);
}

// Everything the firmware sent while nobody read waits for the peer that
// comes later: more than the terminal itself keeps (40960 bytes), and the
// firmware is done and no longer sends, so nothing but the run's keyboard
// poll hands the rest over.
TEST_F(Serial_pty_test, PeerThatComesLateGetsAllThatWasSent) {
    Start("serial_burst.hex", "12");
    usleep(300 * 1000);  // the burst is over after a few simulated ms
    const int fd = Open_peer();
    ASSERT_GE(fd, 0) << device_;
    const std::string got = Read_some(fd, 40960, 10000);
    close(fd);
    ASSERT_EQ(got.size(), 40960u);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (static_cast<unsigned char>(got[i]) != i % 256) ++wrong;
    EXPECT_EQ(wrong, 0u);
}

// With nobody reading, what the terminal and the waiting buffer cannot keep
// is dropped, and at the end of the run all that the terminal did not take
// is counted: about 263 000 bytes are sent in 10 million machine cycles.
TEST_F(Serial_pty_test, BytesNobodyReadsAreDroppedAndCounted) {
    const tavro::testing::Process_result counted = tavro::testing::Run_tavro(
        {"--batch", Program("serial_flood.hex"), "--max-cycles", "10000000", "--serial-out", "-"});
    ASSERT_EQ(counted.status, 1) << counted.err;
    const std::size_t sent = counted.out.size();
    ASSERT_GT(sent, 200000u);

    Start("serial_flood.hex", "12", "10000000");
    std::string err;
    while (true) {
        const std::string more = Read_some(err_fd_, 1, 20000);
        if (more.empty()) break;
        err += more;
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string prefix = "tavro: serial line on " + device_ + ": ";
    const std::size_t at = err.find(prefix);
    ASSERT_NE(at, std::string::npos) << err;
    const unsigned long long dropped = std::stoull(err.substr(at + prefix.size()));
    EXPECT_NE(err.find(" bytes dropped, its peer did not read them\n", at), std::string::npos) << err;
    EXPECT_LT(dropped, sent);  // the terminal itself keeps some
    EXPECT_GT(dropped, sent - 2 * tavro::Serial_pty::Pending_limit);
}

}  // namespace
