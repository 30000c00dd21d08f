// Serial dialogs in batch mode, through the real executable: a conversation
// with the echo program that passes, one that times out (exit status 4), and
// dialog files or option sets that are usage errors (exit status 2).
//
// The echo program (programs/serial_echo.asm) sets up in 11 machine cycles
// (MOV TMOD, MOV TH1, MOV TL1, ORL PCON and MOV SCON of 2 cycles each, SETB
// TR1 of 1), so the receiver is on after cycle 11. Without --serial-baud a
// byte's frame then starts at once and lasts 160 timer-1 overflows, one
// every 2 cycles (TH1 = FE, SMOD = 1): the first byte is taken at cycle 331.
// Its JNB RI loop ends its 2-cycle steps at odd cycles (11 + 2k), so a limit
// at an even cycle ends the run 1 later. The JNB RI that ends at 331 read RI
// before the frame set it; the next one (333) falls through, MOV A,SBUF (334)
// and CLR RI (335) take the byte, and the next frame starts: taken at 655.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/process.h"

namespace {

namespace fs = std::filesystem;
using tavro::testing::Process_result;
using tavro::testing::Run_tavro;

std::string Program(const char* name) {
    return std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/" + name;
}

class Serial_dialog_batch : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavro_dialog_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Dialog(const std::string& text) {
        const std::string path = dir_ + "/dialog.txt";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    Process_result Echo(const std::string& dialog, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--batch", Program("serial_echo.hex"), "--serial-dialog",
                                      Dialog(dialog)};
        args.insert(args.end(), more.begin(), more.end());
        return Run_tavro(args);
    }
    std::string dir_;
};

std::string Cycles_line(const std::string& dump) {
    const std::size_t at = dump.find("CYCLES=");
    return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
}

TEST_F(Serial_dialog_batch, AConversationThatPassesEndsWithStatus0AndItsTranscript) {
    const Process_result r = Echo(
        "# the echo answers every byte\n"
        "send \"hello\\r\"\n"
        "expect \"hello\\r\" within 20ms\n"
        "wait 1ms\n"
        "send \"AB\" every 2ms\n"
        "expect \"AB\"\n",
        {"--serial-out", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // progress only with --verbose
    EXPECT_EQ(r.out, "hello\rAB");
}

TEST_F(Serial_dialog_batch, VerboseShowsEachStepAtItsCycle) {
    // x is taken at 331; its echo is in when the echo's frame ends, so the
    // wait of 100 cycles and then 1 ms (1000 cycles at 12 MHz) end 100 and
    // 1100 cycles after it, at the first instruction end at or after each.
    const Process_result r = Echo("send \"x\"\nexpect \"x\"\nwait 100cycles\nwait 1ms\n",
                                  {"--verbose", "--dump"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string first = "tavro: dialog line 1: sent \"x\" at cycle 331\n";
    ASSERT_EQ(r.err.substr(0, first.size()), first) << r.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < r.err.size();) {
        const std::size_t end = r.err.find('\n', at);
        lines.push_back(r.err.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u) << r.err;
    const auto cycle_of = [](const std::string& line) {
        return std::stoull(line.substr(line.rfind(' ') + 1));
    };
    EXPECT_EQ(lines[1].rfind("tavro: dialog line 2: received \"x\" at cycle ", 0), 0u);
    const unsigned long long echoed = cycle_of(lines[1]);
    // The echo of the byte: at least a whole frame after it was taken.
    EXPECT_GE(echoed, 331u + 320u);
    // The echo loop's instructions take 1 or 2 cycles: a wait ends at most 1 late.
    EXPECT_GE(cycle_of(lines[2]), echoed + 100);
    EXPECT_LE(cycle_of(lines[2]), echoed + 101);
    EXPECT_EQ(lines[2].rfind("tavro: dialog line 3: waited 100cycles at cycle ", 0), 0u);
    EXPECT_EQ(lines[3].rfind("tavro: dialog line 4: waited 1ms at cycle ", 0), 0u);
    EXPECT_GE(cycle_of(lines[3]), cycle_of(lines[2]) + 1000);
    EXPECT_LE(cycle_of(lines[3]), cycle_of(lines[2]) + 1001);
    EXPECT_EQ(Cycles_line(r.out), "CYCLES=" + std::to_string(cycle_of(lines[3])));
}

TEST_F(Serial_dialog_batch, AnExpectThatTimesOutEndsWithStatus4AndWhatCame) {
    // The tab is taken at 655 and both bytes are echoed; "nope" never comes:
    // the run ends at 655 + 5 ms = 5655, an odd cycle, a JNB RI step's end.
    const Process_result r = Echo("send \"x\\t\"\n\nexpect \"nope\" within 5ms\nsend \"y\"\n",
                                  {"--dump", "--serial-out", "-"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "tavro: dialog line 3: \"nope\" not received within 5ms; last received: "
                     "\"x\\t\"\n");
    EXPECT_EQ(Cycles_line(r.out), "CYCLES=5655");
    EXPECT_EQ(r.out.substr(0, 2), "x\t");
}

TEST_F(Serial_dialog_batch, TheDefaultTimeLimitIsOneSecond) {
    const Process_result r = Echo("expect \"hi\"\n", {"--dump", "--freq", "24"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "tavro: dialog line 1: \"hi\" not received within 1s; last received: \"\"\n");
    EXPECT_EQ(Cycles_line(r.out), "CYCLES=2000001");  // 1 s at 24 MHz, the next odd cycle
}

TEST_F(Serial_dialog_batch, AStopOrALimitThatComesFirstEndsTheRunAsUsual) {
    // The echo program's JNB RI loop at 000D: a stop there comes at once.
    Process_result r = Echo("wait 1s\n", {"--stop-at", "D"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Echo("wait 1s\n", {"--max-cycles", "5000", "--dump"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Cycles_line(r.out), "CYCLES=5001");
    // A stop address reached at the end of a piece of the run still stops it.
    r = Echo("send \"z\"\nwait 10ms\n", {"--stop-at", "11", "--dump"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 7), "PC=0011");
}

struct Usage_row {
    const char* name;
    const char* dialog;
    std::vector<std::string> more;
    const char* message;  // the first line of standard error, after "tavro: "
};

class Serial_dialog_usage : public Serial_dialog_batch,
                            public ::testing::WithParamInterface<Usage_row> {};

TEST_P(Serial_dialog_usage, IsAUsageError) {
    const Usage_row& row = GetParam();
    const Process_result r = Echo(row.dialog, row.more);
    EXPECT_EQ(r.status, 2);
    std::string expected = row.message;
    const std::size_t file = expected.find("FILE");
    if (file != std::string::npos) expected.replace(file, 4, dir_ + "/dialog.txt");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "tavro: " + expected);
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Serial_dialog_usage,
    ::testing::Values(
        Usage_row{"MalformedLine", "send \"a\"\n# fine\nexpect \"b\" within soon\n", {},
                  "FILE line 3: \"soon\" is no duration (250us, 20ms, 2s or 100000cycles): "
                  "expect \"b\" within soon"},
        Usage_row{"WithSerialIn", "wait 1ms\n", {"--serial-in", "/dev/null"},
                  "--serial-dialog, --serial-in and --serial-pty exclude one another"},
        Usage_row{"WithSerialPty", "wait 1ms\n", {"--serial-pty"},
                  "--serial-dialog, --serial-in and --serial-pty exclude one another"}),
    [](const ::testing::TestParamInfo<Usage_row>& info) { return std::string(info.param.name); });

TEST(Serial_dialog_file, ThatCannotBeReadIsAUsageError) {
    const Process_result r = Run_tavro({"--batch", Program("serial_echo.hex"), "--serial-dialog",
                                        "/nonexistent/dialog.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tavro: cannot read /nonexistent/dialog.txt: ", 0), 0u) << r.err;
}

}  // namespace
