// The serial line of batch mode: --serial-in from a file or a pipe, the
// firmware's answers on --serial-out, through the real executable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/process.h"

namespace {

namespace fs = std::filesystem;
using tavro::testing::Memory_file_content;
using tavro::testing::Process_result;

std::string Program(const char* name) {
    return std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/" + name;
}

// Runs tavro with input written into its standard input through a pipe.
Process_result Run_piped(const std::vector<std::string>& args, const std::string& input) {
    int in[2];
    Process_result result;
    const int out_fd = memfd_create("serial-out", 0);
    const int err_fd = memfd_create("serial-err", 0);
    if (pipe(in) != 0 || out_fd < 0 || err_fd < 0) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        close(in[0]);
        close(in[1]);
        std::vector<std::string> copies = args;
        std::string exe = TAVRO_EXE;
        std::vector<char*> argv{exe.data()};
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(123);
    }
    close(in[0]);
    // A run may end before it took all of its input: that is no failure of the test.
    ::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t put = write(in[1], input.data() + done, input.size() - done);
            if (put <= 0) break;
            done += static_cast<std::size_t>(put);
        }
        close(in[1]);
    });
    int status = 0;
    waitpid(pid, &status, 0);
    writer.join();
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = Memory_file_content(out_fd);
    result.err = Memory_file_content(err_fd);
    close(out_fd);
    close(err_fd);
    return result;
}

std::string All_byte_values() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

// Deterministic bytes, more than the 64 kB the batch reads at a time.
std::string Long_noise() {
    std::string s(70000, '\0');
    std::uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

// A frame of the echo program lasts 320 machine cycles and the answer of one
// byte overlaps the reception of the next; the budget leaves room for the
// answer of the last byte.
std::string Echo_cycles(const std::string& input) {
    return std::to_string(input.size() * 400 + 2000);
}

struct Echo_row {
    const char* name;
    std::string input;
    bool through_pipe;
};

class Serial_echo_test : public ::testing::TestWithParam<Echo_row> {};

TEST_P(Serial_echo_test, EveryByteComesBackInOrder) {
    const Echo_row& row = GetParam();
    Process_result r;
    if (row.through_pipe) {
        r = Run_piped({"--batch", Program("serial_echo.hex"), "--serial-in", "-", "--serial-out",
                       "-", "--max-cycles", Echo_cycles(row.input)},
                      row.input);
    } else {
        char pattern[] = "/tmp/tavro_serial_in_XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, row.input.data(), row.input.size()),
                  static_cast<ssize_t>(row.input.size()));
        close(fd);
        r = tavro::testing::Run_tavro({"--batch", Program("serial_echo.hex"), "--serial-in",
                                       pattern, "--serial-out", "-", "--max-cycles",
                                       Echo_cycles(row.input)});
        fs::remove(pattern);
    }
    EXPECT_EQ(r.status, 1) << r.err;  // the cycle limit: the echo never ends
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.size(), row.input.size());
    EXPECT_TRUE(r.out == row.input);
}

const Echo_row echo_rows[] = {
    {"HelloThroughPipe", "hello\r", true},
    {"CrLfThroughPipe", "one\r\ntwo\r\n", true},
    {"AllByteValuesFromFile", All_byte_values(), false},
    {"ZeroAndFFThroughPipe", std::string("\x00\xff\x00\xff", 4), true},
    {"LongerThanAnyBufferFromFile", Long_noise(), false},
    {"LongerThanAnyBufferThroughPipe", Long_noise(), true},
};

INSTANTIATE_TEST_SUITE_P(Batch, Serial_echo_test, ::testing::ValuesIn(echo_rows),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Repeated(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Many numbered lines, each answered by the editor's echo and its report.
struct Many_lines {
    std::string input, output;
};
Many_lines Numbered_lines(int count) {
    Many_lines m;
    for (int i = 0; i < count; ++i) {
        const std::string text = "line " + std::to_string(i);
        m.input += text + "\r\n";
        m.output += text + "\r\n" + std::to_string(text.size()) + ":" + text + "\r\n";
    }
    return m;
}

struct Edit_row {
    const char* name;
    std::string input;
    std::string output;
};

class Serial_line_edit_test : public ::testing::TestWithParam<Edit_row> {};

TEST_P(Serial_line_edit_test, AnswersAsTheEditorDefines) {
    const Edit_row& row = GetParam();
    // 9600 baud: a frame is 960 machine cycles; every input byte gives at
    // most about five back.
    const std::string cycles = std::to_string((row.input.size() * 6 + 10) * 960);
    const Process_result r =
        Run_piped({"--batch", Program("serial_line_edit.hex"), "--freq", "11.0592", "--serial-in",
                   "-", "--serial-out", "-", "--max-cycles", cycles},
                  row.input);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, row.output);
}

const Edit_row edit_rows[] = {
    {"BackspaceErases", "abc\bd\r", "abc\b \bd\r\n3:abd\r\n"},
    {"DelErasesAndStopsAtTheStart", "a\x7f\x7f" "b\r", "a\b \bb\r\n1:b\r\n"},
    {"CrLfEndsOneLine", "one\r\ntwo\r\n", "one\r\n3:one\r\ntwo\r\n3:two\r\n"},
    {"ZeroAndFFAreKept", std::string("\x00\xff!\r", 4), "..!\r\n3:..!\r\n"},
    {"LongLineRingsTheBell", Repeated('x', 45) + "\r",
     Repeated('x', 40) + Repeated('\a', 5) + "\r\n40:" + Repeated('x', 40) + "\r\n"},
    {"ManyLines", Numbered_lines(300).input, Numbered_lines(300).output},
};

INSTANTIATE_TEST_SUITE_P(Batch, Serial_line_edit_test, ::testing::ValuesIn(edit_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Without REN the receiver takes nothing, whatever waits on the line.
TEST(Serial_batch_test, NothingArrivesWhileTheReceiverIsOff) {
    const Process_result r =
        Run_piped({"--batch", Program("batch_serial.hex"), "--stop-at", "1F", "--serial-in", "-",
                   "--serial-out", "-", "--dump"},
                  "xyz");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 5), "Hi!\r\n");
    EXPECT_NE(r.out.find("SCON=42 SBUF_IN=FF "), std::string::npos) << r.out;
}

// Firmware that hangs after its text: a CI timeout's signal ends the run, and
// what it sent is already where --serial-out put it, while the run goes on.
enum class Serial_sink { Named_file, Pipe, Stdout_file };

struct Killed_row {
    const char* name;
    int sig;
    Serial_sink sink;
};

class Serial_out_killed_test : public ::testing::TestWithParam<Killed_row> {};

TEST_P(Serial_out_killed_test, TextIsThereBeforeAndAfterTheSignal) {
    const Killed_row& row = GetParam();
    char pattern[] = "/tmp/tavro_serial_out_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string file = dir + "/h.out";
    int pipe_fds[2] = {-1, -1};
    if (row.sink == Serial_sink::Pipe) {
        ASSERT_EQ(pipe(pipe_fds), 0);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // As from a shell: the signals act as they do by default.
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 2);
        if (row.sink == Serial_sink::Pipe) {
            dup2(pipe_fds[1], 1);
            close(pipe_fds[0]);
            close(pipe_fds[1]);
        } else if (row.sink == Serial_sink::Stdout_file) {
            dup2(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        } else {
            dup2(null_fd, 1);
        }
        const std::string out = row.sink == Serial_sink::Named_file ? file : "-";
        execl(TAVRO_EXE, TAVRO_EXE, "--batch", Program("batch_serial.hex").c_str(), "--serial-out",
              out.c_str(), "--max-cycles", "100000000000", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    if (row.sink == Serial_sink::Pipe) close(pipe_fds[1]);

    std::string got;
    const auto read_more = [&](int timeout_ms) {
        if (row.sink != Serial_sink::Pipe) {
            std::ifstream in(file, std::ios::binary);
            got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (got.empty()) usleep(static_cast<useconds_t>(timeout_ms) * 1000u);
            return;
        }
        pollfd p{pipe_fds[0], POLLIN, 0};
        char buffer[256];
        if (poll(&p, 1, timeout_ms) > 0) {
            const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < 5 && std::chrono::steady_clock::now() < deadline) read_more(20);
    EXPECT_EQ(got, "Hi!\r\n");
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run has ended by itself";

    kill(pid, row.sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.sig) << status;
    if (row.sink == Serial_sink::Pipe) {
        while (true) {
            char buffer[256];
            const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        close(pipe_fds[0]);
    } else {
        read_more(0);
    }
    EXPECT_EQ(got, "Hi!\r\n");
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, Serial_out_killed_test,
    ::testing::Values(Killed_row{"NamedFileTerminated", SIGTERM, Serial_sink::Named_file},
                      Killed_row{"NamedFileHungUp", SIGHUP, Serial_sink::Named_file},
                      Killed_row{"PipeInterrupted", SIGINT, Serial_sink::Pipe},
                      Killed_row{"StandardOutputFileTerminated", SIGTERM, Serial_sink::Stdout_file}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
