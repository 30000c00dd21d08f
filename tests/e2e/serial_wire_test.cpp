// The serial line as a wire (--serial-baud, --serial-format), through the
// real executable and the as31 programs in programs/ (built by build.sh):
// a software UART that times RxD and writes TxD, a firmware that finds the
// bit rate from a space, bytes lost to RI and to SM2, each frame format,
// and a rate mismatch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/disk_files.h"
#include "e2e/process.h"
#include "e2e/vcd_reader.h"

namespace {

namespace fs = std::filesystem;
using tavro::testing::Process_result;
using tavro::testing::Run_tavro;

std::string Program(const char* name) {
    return std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/" + name;
}

std::string Dump_line(const std::string& out, const std::string& head) {
    const std::size_t at = out.find(head);
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

class Serial_wire_batch : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavro_wire_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Process_result Run(const char* program, const std::string& dialog,
                       std::vector<std::string> more) {
        const std::string path = dir_ + "/dialog.txt";
        std::ofstream(path, std::ios::binary) << dialog;
        std::vector<std::string> args{"--batch", Program(program), "--serial-dialog", path};
        args.insert(args.end(), more.begin(), more.end());
        return Run_tavro(args);
    }
    std::string dir_;
};

// 10000 baud at 12 MHz: a bit is 100 machine cycles. The program (see
// wire_soft_uart.asm) polls RxD with a JB whose 2-cycle steps end at odd
// cycles (after 3 cycles of set-up). The wait ends with the step that ends
// at 1001; in the next step the dialog offers "H" and its frame starts at
// that step's end, E = 1003, where the next JB reads the start bit: P = 1003.
// "H" = 48h goes out LSB first: 0 (start), 0 0 0 1 0 0 1 0, 1 (stop), so RxD
// falls at E, rises at E + 400, falls at E + 500, rises at E + 700, falls at
// E + 800 and rises for the stop bit at E + 900. The echo starts at T = P +
// 953 = 1956 with the same levels. Its stop bit is sampled by the wire's
// decoder at T + 950 = 2906 and seen at the end of the step after it, 2908
// (the polling JB steps end at even cycles from the SJMP at T + 902); "i"
// is offered in the next step: its frame starts at 2910 and its echo at
// 2910 + 953 = 3863. "i" = 69h: 1 0 0 1 0 1 1 0 after the start bit.
TEST_F(Serial_wire_batch, ASoftwareUartReceivesByTimingRxdAndSendsByWritingTxd) {
    const std::string vcd = dir_ + "/wave.vcd";
    const Process_result r =
        Run("wire_soft_uart.hex",
            "wait 1000cycles\nsend \"H\"\nexpect \"H\" within 3ms\nsend \"i\"\nexpect \"i\" within 3ms\n",
            {"--serial-baud", "10000", "--serial-out", "-", "--dump", "--vcd", vcd});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, 2), "Hi");
    EXPECT_EQ(Dump_line(r.out, "IRAM 30:").substr(0, 14), "IRAM 30: 48 69");
    const tavro::e2e::Vcd_file wave = tavro::e2e::Read_vcd(tavro::e2e::Read_file(vcd));
    ASSERT_EQ(wave.error, "");
    const std::vector<std::uint64_t> rxd = wave.wires.at("RxD").Edges();
    const std::vector<std::uint64_t> h_rxd{1003, 1403, 1503, 1703, 1803, 1903};
    ASSERT_GE(rxd.size(), h_rxd.size());
    EXPECT_EQ(std::vector<std::uint64_t>(rxd.begin(), rxd.begin() + 6), h_rxd);
    const std::vector<std::uint64_t> txd = wave.wires.at("TxD").Edges();
    const std::vector<std::uint64_t> expected_txd{
        1956, 2356, 2456, 2656, 2756, 2856,                   // "H"
        3863, 3963, 4063, 4263, 4363, 4463, 4663, 4763};     // "i"
    EXPECT_EQ(txd, expected_txd);
    EXPECT_EQ(wave.wires.at("TxD").At(1955), 1u);
    EXPECT_EQ(wave.wires.at("TxD").At(1956), 0u);
}

struct Autobaud_row {
    const char* name;
    const char* baud;
    const char* th1;  // -(bit / 16) with a bit of 921600 / baud cycles
};

class Serial_wire_autobaud : public Serial_wire_batch,
                             public ::testing::WithParamInterface<Autobaud_row> {};

// The firmware (wire_autobaud.asm) times the low part of a space on RxD,
// sets timer 1 from it, greets and echoes through the serial port.
TEST_P(Serial_wire_autobaud, FindsTheRateFromASpaceAndTalksAtIt) {
    const Autobaud_row& row = GetParam();
    const Process_result r = Run("wire_autobaud.hex",
                                 "wait 1ms\nsend \" \"\nexpect \"READY\\r\\n\" within 200ms\n"
                                 "send \"hello\\r\"\nexpect \"hello\\r\" within 200ms\n",
                                 {"--freq", "11.0592", "--serial-baud", row.baud, "--serial-out",
                                  "-", "--dump"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, 13), "READY\r\nhello\r");
    EXPECT_NE(Dump_line(r.out, "TCON=").find(std::string("TH1=") + row.th1), std::string::npos)
        << Dump_line(r.out, "TCON=");
}

INSTANTIATE_TEST_SUITE_P(Rates, Serial_wire_autobaud,
                         ::testing::Values(Autobaud_row{"B1200", "1200", "D0"},
                                           Autobaud_row{"B2400", "2400", "E8"},
                                           Autobaud_row{"B4800", "4800", "F4"},
                                           Autobaud_row{"B9600", "9600", "FA"},
                                           Autobaud_row{"B19200", "19200", "FD"}),
                         [](const ::testing::TestParamInfo<Autobaud_row>& info) {
                             return std::string(info.param.name);
                         });

// 9600 baud at 11.0592 MHz: a bit is 96 cycles, the receiver's clock ticks
// every 6 (timer 1 overflows every 3, SMOD = 0 halves), a frame is 960. The
// six bytes follow each other; byte k is decided 9 bits and 10 ticks after
// its start, about 924 + 960k cycles after the first start. The program
// (wire_slow_reader.asm) keeps A and clears RI some 2015 cycles later: B
// (960 later) and C (1920) find RI set and are lost, D (2880) is kept, and
// 2015 cycles after it E and F are lost in the same way.
TEST_F(Serial_wire_batch, BytesThatArriveWhileRiIsSetAreLost) {
    const Process_result r = Run("wire_slow_reader.hex", "wait 1ms\nsend \"ABCDEF\"\nwait 10ms\n",
                                 {"--freq", "11.0592", "--serial-baud", "9600", "--dump"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tavro: serial line: 4 bytes lost, 0 framing errors\n");
    EXPECT_EQ(Dump_line(r.out, "IRAM 30:").substr(0, 17), "IRAM 30: 41 44 00");
}

// With 8E1 the ninth bit of mode 3 is the even parity bit: A (41h) and B
// (42h) have two ones and a ninth bit of 0, C (43h) and @ (40h) a 1. With
// SM2 = 1 (wire_sm2.asm) only C and @ are received; A and B are lost.
TEST_F(Serial_wire_batch, SmTwoTakesOnlyFramesWithANinthBitOfOne) {
    const Process_result r =
        Run("wire_sm2.hex", "wait 1ms\nsend \"ABC@\"\nwait 10ms\n",
            {"--freq", "11.0592", "--serial-baud", "9600", "--serial-format", "8E1", "--dump"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tavro: serial line: 2 bytes lost, 0 framing errors\n");
    EXPECT_EQ(Dump_line(r.out, "IRAM 30:").substr(0, 20), "IRAM 30: 43 40 00 00");
}

struct Format_row {
    const char* format;
    const char* iram;  // A, its RB8, C, its RB8
};

class Serial_wire_format : public Serial_wire_batch,
                           public ::testing::WithParamInterface<Format_row> {};

// Serial mode 3 (wire_uart9.asm) reads the ninth slot of each frame into
// RB8: the parity bit with E or O (A has two ones, C three), the stop bit
// with N; its answer has TB8 = RB8 and decodes in the same format.
TEST_P(Serial_wire_format, TheNinthBitIsTheParityOrTheStopBit) {
    const Process_result r =
        Run("wire_uart9.hex", "wait 1ms\nsend \"AC\"\nexpect \"AC\" within 10ms\n",
            {"--freq", "11.0592", "--serial-baud", "9600", "--serial-format", GetParam().format,
             "--serial-out", "-", "--dump"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, 2), "AC");
    EXPECT_EQ(Dump_line(r.out, "IRAM 30:").substr(0, 20), std::string("IRAM 30: ") + GetParam().iram);
}

INSTANTIATE_TEST_SUITE_P(Formats, Serial_wire_format,
                         ::testing::Values(Format_row{"8N1", "41 01 43 01"},
                                           Format_row{"8E1", "41 00 43 01"},
                                           Format_row{"8O1", "41 01 43 00"},
                                           Format_row{"8N2", "41 01 43 01"}),
                         [](const ::testing::TestParamInfo<Format_row>& info) {
                             return std::string(info.param.format);
                         });

// batch_serial.asm sends "Hi!" CR LF at 31250 baud (a bit of 32 cycles at
// 12 MHz); read at half that rate the decoder takes every other bit and
// finds stop bits of 0.
TEST(Serial_wire_rates, AMismatchGivesFramingErrors) {
    const Process_result r = Run_tavro({"--batch", Program("batch_serial.hex"), "--serial-baud",
                                        "15625", "--serial-out", "-", "--max-cycles", "5000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out, "Hi!\r\n");
    EXPECT_TRUE(std::regex_match(r.err, std::regex("tavro: serial line: 0 bytes lost, [1-9][0-9]* "
                                                   "framing errors\n")))
        << r.err;
    // At its own rate every byte comes through and nothing is said.
    const Process_result same = Run_tavro({"--batch", Program("batch_serial.hex"), "--serial-baud",
                                           "31250", "--serial-out", "-", "--max-cycles", "5000"});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.out, "Hi!\r\n");
    EXPECT_EQ(same.err, "");
}

// wire_t2_echo.asm clocks both directions of mode 1 from timer 2 (RCLK,
// TCLK; 8052): it overflows every 6 cycles, 16 overflows a bit, 9600 baud
// at 11.0592 MHz. At that rate the echo comes back; at 4800 the firmware
// reads garbage and answers at its own rate: the expect times out and the
// line's framing error is the last word.
TEST_F(Serial_wire_batch, TimerTwoClocksTheLineAndAWrongRateTimesOut) {
    const char* dialog = "wait 1ms\nsend \"T2 clock\"\nexpect \"T2 clock\" within 20ms\n";
    Process_result r = Run("wire_t2_echo.hex", dialog,
                           {"--8052", "--freq", "11.0592", "--serial-baud", "9600", "--serial-out", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "T2 clock");
    EXPECT_EQ(r.err, "");
    r = Run("wire_t2_echo.hex", dialog, {"--8052", "--freq", "11.0592", "--serial-baud", "4800"});
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(std::regex_match(
        r.err, std::regex("tavro: dialog line 3: \"T2 clock\" not received within 20ms; last "
                          "received: \"[^\n]*\"\ntavro: serial line: 0 bytes lost, [1-9][0-9]* "
                          "framing errors\n")))
        << r.err;
}

// wire_glitch.asm pulls RxD low through the P3.0 latch: for 3 cycles (3
// ticks of the receiver's clock, so samples 7, 8 and 9 read high again: no
// start) and then for 200 (ten bits of 0: a byte 00h with a stop bit of 0,
// loaded with RB8 = 0 since SM2 = 0). SCON after each: 50h, then 51h.
TEST(Serial_wire_receiver, AShortLowIsNoStartAndALongOneIsAFrame) {
    const Process_result r = Run_tavro({"--batch", Program("wire_glitch.hex"), "--serial-baud",
                                        "62500", "--max-cycles", "1000", "--dump"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Dump_line(r.out, "IRAM 30:").substr(0, 17), "IRAM 30: 50 51 00");
}

struct Usage_row {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class Serial_wire_usage : public ::testing::TestWithParam<Usage_row> {};

TEST_P(Serial_wire_usage, IsAUsageError) {
    std::vector<std::string> args{"--batch", Program("serial_echo.hex")};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const Process_result r = Run_tavro(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("tavro: ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Serial_wire_usage,
    ::testing::Values(
        Usage_row{"RateTooLow", {"--serial-baud", "49"}, "--serial-baud needs a bit rate from 50 to 2000000"},
        Usage_row{"RateTooHigh", {"--serial-baud", "2000001"},
                  "--serial-baud needs a bit rate from 50 to 2000000"},
        Usage_row{"RateNotANumber", {"--serial-baud", "9600x"},
                  "--serial-baud needs a bit rate from 50 to 2000000"},
        Usage_row{"UnknownFormat", {"--serial-baud", "9600", "--serial-format", "7N1"},
                  "--serial-format needs 8N1, 8E1, 8O1 or 8N2"},
        Usage_row{"FormatWithoutRate", {"--serial-format", "8E1"}, "--serial-format needs --serial-baud"}),
    [](const ::testing::TestParamInfo<Usage_row>& info) { return std::string(info.param.name); });

}  // namespace
