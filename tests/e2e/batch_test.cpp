// tavro --batch through the real executable.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/disk_files.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

using tavro::e2e::Read_file;

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    q += '\'';
    return q;
}

class Batch_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavro_batch_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string Program(const char* name) {
        return std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/" + name;
    }

    Outcome Run(const std::vector<std::string>& args) {
        std::string cmd = Quote(TAVRO_EXE) + " --batch";
        for (const std::string& a : args) {
            cmd += ' ';
            cmd += Quote(a);
        }
        cmd += " >";
        cmd += Quote((dir / "out").string());
        cmd += " 2>";
        cmd += Quote((dir / "err").string());
        Outcome o;
        const int raw = std::system(cmd.c_str());
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = Read_file(dir / "out");
        o.err = Read_file(dir / "err");
        return o;
    }

    fs::path dir;
};

const char* const Sum_dump =
    "PC=0016 A=AB B=03 PSW=81 SP=07 DPTR=0101\n"
    "P0=FF P1=FF P2=FF P3=FF IE=60 IP=E0 PCON=70\n"
    "TCON=00 TMOD=00 TL0=00 TH0=00 TL1=00 TH1=00 SCON=00 SBUF_IN=FF SBUF_OUT=FF\n"
    "CYCLES=65\n"
    "IRAM 00: 3A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "IRAM 10: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "IRAM 20: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "IRAM 30: 0A 13 1B 22 28 2D 31 34 36 37 00 00 00 00 00 00\n"
    "IRAM 40: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "IRAM 50: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "IRAM 60: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "IRAM 70: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n";

TEST_F(Batch_test, StopAtGivesTheExactDump) {
    const Outcome o = Run({Program("batch_sum.hex"), "--stop-at", "16", "--dump",
                           "--dump-xdata", "0100:0112", "--dump-code", "0:5"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, std::string(Sum_dump) +
                         "XDATA 0100: 37 AB 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
                         "XDATA 0110: 00 00 00\n"
                         "CODE 0000: 78 30 7A 0A E4 2A\n");
    EXPECT_EQ(o.err, "");
}

TEST_F(Batch_test, NothingOnStdoutWithoutDump) {
    const Outcome o = Run({Program("batch_sum.hex"), "--stop-at", "0016"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
}

TEST_F(Batch_test, SeveralStopAddressesFirstReachedWins) {
    const Outcome o = Run({Program("batch_sum.hex"), "--stop-at", "16", "--stop-at", "a", "--dump"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.substr(0, 8), "PC=000A ");
    EXPECT_NE(o.out.find("CYCLES=53\n"), std::string::npos);
}

TEST_F(Batch_test, StopAtTheStartAddressExecutesItFirst) {
    // 0000 is the start: the run executes MOV R0,#30h before stopping anywhere.
    const Outcome o = Run({Program("batch_sum.hex"), "--stop-at", "0", "--max-instructions",
                           "1000", "--dump"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out.substr(0, 8), "PC=0016 ");
}

TEST_F(Batch_test, InstructionLimit) {
    const Outcome o = Run({Program("batch_sum.hex"), "--max-instructions", "5", "--dump"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out.substr(0, 8), "PC=0007 ");
    EXPECT_NE(o.out.find("CYCLES=5\n"), std::string::npos);
}

TEST_F(Batch_test, CycleLimitReachedOrPassed) {
    // After 53 cycles the 2-cycle MOV DPTR brings the count to 55, past 54.
    const Outcome o = Run({Program("batch_sum.hex"), "--max-cycles", "54", "--dump"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out.substr(0, 8), "PC=000D ");
    EXPECT_NE(o.out.find("CYCLES=55\n"), std::string::npos);
}

TEST_F(Batch_test, ZeroLimitsRunNothing) {
    Outcome o = Run({Program("batch_sum.hex"), "--max-instructions", "0", "--dump"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out.substr(0, 8), "PC=0000 ");
    o = Run({Program("batch_sum.hex"), "--max-cycles", "0", "--dump"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("CYCLES=0\n"), std::string::npos);
}

TEST_F(Batch_test, ReportEndsTheRunWithOneLine) {
    const Outcome o = Run({Program("batch_report.hex"), "--dump"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "Addr. IDATA Out of Range PC=0002\n");
    // The reporting instruction completes: its value is dropped, PC moves on.
    EXPECT_EQ(o.out.substr(0, 8), "PC=0004 ");
}

TEST_F(Batch_test, ProcessorModeDecidesAboutPort0) {
    Outcome o = Run({Program("batch_port0.hex"), "--max-instructions", "4"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "Port P0 undefined PC=0000\n");
    o = Run({Program("batch_port0.hex"), "--8051", "--stop-at", "3", "--dump"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("\nP0=55 P1=FF"), std::string::npos);
    EXPECT_EQ(o.err, "");
}

TEST_F(Batch_test, SmallXdataReportsAbovePage0) {
    const Outcome o = Run({Program("batch_sum.hex"), "--xdata-256", "--stop-at", "16"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "XDATA Address 0100 undef. PC=000D\n");
}

TEST_F(Batch_test, SerialOutToAFileAppends) {
    const fs::path file = dir / "serial.bin";
    {
        std::ofstream f(file, std::ios::binary);
        f << "old:";
    }
    const Outcome o = Run({Program("batch_serial.hex"), "--stop-at", "1F", "--serial-out",
                           file.string(), "--freq", "11.0592"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(Read_file(file), "old:Hi!\r\n");
}

TEST_F(Batch_test, SerialOutToStdoutComesBeforeTheDump) {
    const Outcome o = Run({Program("batch_serial.hex"), "--stop-at", "1F", "--serial-out", "-",
                           "--dump"});
    EXPECT_EQ(o.status, 0);
    ASSERT_GE(o.out.size(), 13u);
    EXPECT_EQ(o.out.substr(0, 13), "Hi!\r\nPC=001F ");
    EXPECT_NE(o.out.find("SCON=42 SBUF_IN=FF SBUF_OUT=0A\n"), std::string::npos);
}

TEST_F(Batch_test, IdleThatNothingCanEndIsReported) {
    const Outcome o = Run({Program("batch_idle.hex"), "--max-cycles", "1000"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "IDLE mode has been set, no interrupt can end it PC=0000\n");
}

TEST_F(Batch_test, RefusedLowLevelRequestIsReportedOnOneLine) {
    const Outcome o = Run({Program("batch_high_level.hex"), "--max-instructions", "100", "--dump"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "High Level Interrupt is being executed PC=000B\n");
    // Stopped right after the SETB TF1 of the routine; TF1 was cleared and lost.
    EXPECT_EQ(o.out.substr(0, o.out.find("\nIRAM")),
              "PC=000D A=00 B=00 PSW=00 SP=09 DPTR=0000\n"
              "P0=FF P1=FF P2=FF P3=FF IE=EA IP=E2 PCON=70\n"
              "TCON=00 TMOD=00 TL0=00 TH0=00 TL1=00 TH1=00 SCON=00 SBUF_IN=FF SBUF_OUT=FF\n"
              "CYCLES=10");
}

TEST_F(Batch_test, IdleWithTheEnabledTimerStoppedIsReportedUnderAnyLimit) {
    // Reported at the wait's first poll, before the cycle limit would end it.
    const Outcome o =
        Run({Program("batch_idle_stopped.hex"), "--max-cycles", "1000", "--max-instructions", "9"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "IDLE mode has been set, no interrupt can end it PC=0007\n");
}

TEST_F(Batch_test, PowerDownIsAnsweredWithEscAndReported) {
    const Outcome o = Run({Program("batch_pdown.hex"), "--dump"});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "Power Down mode has been set PC=0000\n");
    EXPECT_NE(o.out.find("PCON=70"), std::string::npos);  // PD and IDL cleared
}

TEST_F(Batch_test, IdleEndedByTheTimerInterrupt) {
    // 13 cycles up to IDLE (TL0 F3); 7 more passes of the ORL's 2 cycles
    // up to the overflow (F1); entry 2 (F3), routine 4 (INC R7: F4, then
    // CLR TR0), then 89 SJMPs up to the 100th instruction.
    const Outcome o = Run({Program("batch_idle_timer.hex"), "--max-instructions", "100", "--dump"});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find("\nTCON=00 TMOD=02 TL0=F4 TH0=F0 "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nCYCLES=211\n"), std::string::npos);
    EXPECT_NE(o.out.find("\nIRAM 00: 00 00 00 00 00 00 00 01 21 00 "), std::string::npos);
}

TEST_F(Batch_test, IdleEndedByTheTimer2Interrupt) {
    // 16 cycles up to IDLE (MOV T2CON and ORL count: FFF4); 6 passes of the
    // ORL's 2 cycles up to the overflow (reload FFF0); entry 2 (FFF2), INC R7
    // and CLR TF2 (FFF4), CLR TR2, RETI, then 37 SJMPs up to the 50th instruction.
    const Outcome o = Run({Program("batch_idle_timer2.hex"), "--8052", "--max-instructions", "50",
                           "--dump"});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find("\nT2CON=00 RCAP2L=F0 RCAP2H=FF TL2=F4 TH2=FF\nCYCLES=109\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("\nIRAM 00: 00 00 00 00 00 00 00 01 47 00 "), std::string::npos);
}

// The internal CODE of each mode ends where the map does: 8051 after 4 KB,
// 8052 after 8 KB, the 8031 and 8032 have all 64 KB outside.
struct Code_size_row {
    const char* name;
    const char* mode;
    int status;
    const char* err;
    const char* first_line;
};

class Batch_code_size : public Batch_test, public ::testing::WithParamInterface<Code_size_row> {};

TEST_P(Batch_code_size, FollowsTheProcessorMode) {
    const Code_size_row& r = GetParam();
    std::vector<std::string> args{Program("batch_code_8k.hex"), "--stop-at", "2001", "--dump"};
    if (*r.mode) args.push_back(r.mode);
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, r.status);
    EXPECT_EQ(o.err, r.err);
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')), r.first_line);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Batch_code_size,
    ::testing::Values(
        Code_size_row{"i8031", "", 0, "", "PC=2001 A=03 B=00 PSW=00 SP=07 DPTR=0000"},
        Code_size_row{"i8032", "--8032", 0, "", "PC=2001 A=03 B=00 PSW=00 SP=07 DPTR=0000"},
        Code_size_row{"i8051", "--8051", 3, "CODE Address 1FFE undefined PC=1FFE\n",
                      "PC=1FFF A=00 B=00 PSW=00 SP=07 DPTR=0000"},
        Code_size_row{"i8052", "--8052", 3, "CODE Address 2000 undefined PC=2000\n",
                      "PC=2001 A=02 B=00 PSW=01 SP=07 DPTR=0000"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Usage_row {
    const char* name;
    std::vector<std::string> args;
};

class Batch_usage_test : public Batch_test, public ::testing::WithParamInterface<Usage_row> {};

TEST_P(Batch_usage_test, StatusTwoAndNothingOnStdout) {
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) {
        args.push_back(a == "SUM" ? Program("batch_sum.hex") : a);
    }
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err, "");
}

const Usage_row usage_rows[] = {
    {"NoFile", {}},
    {"TwoFiles", {"SUM", "SUM"}},
    {"UnknownOption", {"SUM", "--fast"}},
    {"StopAtNotHex", {"SUM", "--stop-at", "XYZ"}},
    {"StopAtTooLarge", {"SUM", "--stop-at", "10000"}},
    {"StopAtMissing", {"SUM", "--stop-at"}},
    {"MaxInstructionsNotDecimal", {"SUM", "--max-instructions", "1F"}},
    {"MaxCyclesNegative", {"SUM", "--max-cycles", "-1"}},
    {"FreqTooLow", {"SUM", "--freq", "1.19"}},
    {"FreqTooHigh", {"SUM", "--freq", "40.01"}},
    {"FreqNotNumber", {"SUM", "--freq", "12a"}},
    {"RangeReversed", {"SUM", "--dump-xdata", "10:5"}},
    {"RangeWithoutColon", {"SUM", "--dump-code", "100"}},
    {"FileMissing", {"/nonexistent/dir/none.hex"}},
    {"SerialOutUnwritable", {"SUM", "--serial-out", "/nonexistent/dir/out.bin"}},
    {"SerialInMissing", {"SUM", "--serial-in", "/nonexistent/dir/in.bin"}},
    {"SerialInWithoutName", {"SUM", "--serial-in"}},
    {"SerialInUnreadable", {"SUM", "--serial-in", "/"}},
};

INSTANTIATE_TEST_SUITE_P(Errors, Batch_usage_test, ::testing::ValuesIn(usage_rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Batch_test, FileThatIsNotHex) {
    const fs::path file = dir / "prog.hex";
    {
        std::ofstream f(file, std::ios::binary);
        f << ":0300000002003ocb\n";  // lower case is not HEX
    }
    const Outcome o = Run({file.string(), "--dump"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("s not HEX file"), std::string::npos) << o.err;
}

TEST_F(Batch_test, MissingFileNamesIt) {
    const Outcome o = Run({(dir / "none.hex").string(), "--dump"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("ile not"), std::string::npos) << o.err;
}

TEST_F(Batch_test, EndRecordGivesTheStartAddress) {
    // 0000 SJMP $; 0010 MOV A,#42h; 0012 SJMP $; end record names 0010.
    const fs::path file = dir / "start.hex";
    {
        std::ofstream f(file, std::ios::binary);
        f << ":0200000080FE80\n:04001000744280FEB8\n:00001001EF\n";
    }
    const Outcome o = Run({file.string(), "--stop-at", "12", "--dump"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.substr(0, 14), "PC=0012 A=42 B");
}

}  // namespace

namespace {

// Small forms of two benchmark programs, built by SDCC as the benchmark's
// are; counts from a reference simulator, results from the same C source
// built natively.
struct Program_row {
    const char* name;
    const char* hex;
    const char* stop_at;
    std::uint64_t instructions;
    const char* cycles_line;
    const char* results_line;
};

class Batch_program_test : public Batch_test, public ::testing::WithParamInterface<Program_row> {};

TEST_P(Batch_program_test, RunsToTheReferenceState) {
    const Program_row& row = GetParam();
    const std::string hex = Program(row.hex);
    Outcome o = Run({hex, "--stop-at", row.stop_at, "--dump", "--dump-xdata", "FF00:FF07"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find(row.cycles_line), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(row.results_line), std::string::npos) << o.out;
    // Exactly that many instructions: one fewer is still short of the stop.
    o = Run({hex, "--stop-at", row.stop_at, "--max-instructions",
             std::to_string(row.instructions)});
    EXPECT_EQ(o.status, 0);
    o = Run({hex, "--stop-at", row.stop_at, "--max-instructions",
             std::to_string(row.instructions - 1)});
    EXPECT_EQ(o.status, 1);
}

const Program_row program_rows[] = {
    {"Crc32", "crc32_small.hex", "1AB", 68'799, "\nCYCLES=86667\n",
     "\nXDATA FF00: F8 71 BC BC 54 5A 35 A4\n"},
    {"Sieve", "sieve_small.hex", "137", 176'427, "\nCYCLES=223332\n",
     "\nXDATA FF00: 2F 01 00 00 16 84 08 00\n"},
};

INSTANTIATE_TEST_SUITE_P(Small, Batch_program_test, ::testing::ValuesIn(program_rows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
