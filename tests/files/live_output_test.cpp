#include "files/live_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "files/temp_dir.h"
#include "files/temp_files.h"
#include "platform/termination.h"

namespace tavro {
namespace {

// The test's clock: it moves only when told.
std::uint64_t now_ms = 0;
std::uint64_t Test_clock() { return now_ms; }

class Live_output_test : public testing::Temp_dir_test {
protected:
    void SetUp() override {
        Temp_dir_test::SetUp();
        now_ms = 1000;
        fd_ = ::open(Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd_, 0);
    }
    void Put(Live_output& out, const std::string& text) {
        for (char c : text) out.Put(static_cast<std::uint8_t>(c));
    }
    int fd_ = -1;
};

// What waits is written at a line's end or a tick, but at most once per
// interval: a line that ends moments after the last write goes at the first
// tick after the interval. Text without a line end goes the same way.
TEST_F(Live_output_test, WrittenAsItComesAtMostOncePerInterval) {
    Live_output out(fd_, true, Test_clock);
    Put(out, "first\r\n");
    EXPECT_EQ(Read("out"), "first\r\n");
    now_ms += Live_output::Interval_ms - 1;
    Put(out, "sec");
    out.Tick();
    Put(out, "ond\r\n");
    out.Tick();
    EXPECT_EQ(Read("out"), "first\r\n");
    now_ms += 1;
    out.Tick();
    EXPECT_EQ(Read("out"), "first\r\nsecond\r\n");
    now_ms += 1;
    Put(out, "> ");
    out.Tick();
    EXPECT_EQ(Read("out"), "first\r\nsecond\r\n");
    now_ms += Live_output::Interval_ms;
    out.Tick();
    EXPECT_EQ(Read("out"), "first\r\nsecond\r\n> ");
    EXPECT_TRUE(out.Close());
}

// Without any line end or tick, a full buffer is written at once, and the
// rest at the end.
TEST_F(Live_output_test, AFullBufferIsWrittenAndTheRestAtClose) {
    Live_output out(fd_, true, Test_clock);
    const std::string text(Live_output::Capacity + 10, 'x');
    Put(out, text);
    EXPECT_EQ(Read("out").size(), Live_output::Capacity);
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(Read("out"), text);
}

// The cleanup a terminating signal runs writes out what waits.
TEST_F(Live_output_test, TerminatingSignalWritesWhatWaits) {
    const pid_t pid = fork();
    if (pid == 0) {
        Live_output out(fd_, true, Test_clock);
        Put(out, "login: ");
        Set_termination_cleanup(Finish_held_files);
        Install_termination_handlers();
        ::raise(SIGTERM);
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(Read("out"), "login: ");
}

// A failed write is kept for the end of the run, never taken for success.
TEST_F(Live_output_test, WriteFailureIsReported) {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full on this machine";
    Live_output out(full, true, Test_clock);
    Put(out, "lost\n");
    EXPECT_FALSE(out.Close());
    EXPECT_EQ(out.Error(), ENOSPC);
}

}  // namespace
}  // namespace tavro
