// --record-inputs and --replay-inputs through the real executable: a run fed
// from outside is rerun from its record alone, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/disk_files.h"
#include "e2e/process.h"

namespace {

namespace fs = std::filesystem;
using tavro::e2e::Read_file;
using tavro::testing::Run_tavro;

std::string Program(const char* name) {
    return std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/" + name;
}

class Replay_inputs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavro_replay_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    void Write(const char* name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    fs::path dir;
};

TEST_F(Replay_inputs, ARecordedRunIsRerunFromItsRecordAlone) {
    Write("in.bin", std::string("hello\r\x01\xFF", 8));
    const auto first =
        Run_tavro({"--batch", Program("serial_echo.hex"), "--serial-in", Path("in.bin"),
                   "--serial-out", Path("out1.bin"), "--record-inputs", Path("rec.txt"),
                   "--max-cycles", "40000", "--dump"});
    ASSERT_EQ(first.status, 1) << first.err;
    ASSERT_EQ(Read_file(dir / "out1.bin"), std::string("hello\r\x01\xFF", 8));

    // One line a byte, with the cycle its frame started at.
    const std::string record = Read_file(dir / "rec.txt");
    EXPECT_EQ(record.substr(0, record.find('\n')), "tavro-inputs 1");
    EXPECT_NE(record.find("\nserial "), std::string::npos) << record;
    EXPECT_NE(record.find(" 68\n"), std::string::npos) << record;  // 'h'
    EXPECT_NE(record.find(" FF\n"), std::string::npos) << record;
    int lines = 0;
    for (const char c : record) lines += c == '\n';
    EXPECT_EQ(lines, 1 + 8);

    const auto again = Run_tavro({"--batch", Program("serial_echo.hex"), "--replay-inputs",
                                  Path("rec.txt"), "--serial-out", Path("out2.bin"),
                                  "--max-cycles", "40000", "--dump"});
    ASSERT_EQ(again.status, 1) << again.err;
    EXPECT_EQ(Read_file(dir / "out2.bin"), Read_file(dir / "out1.bin"));
    EXPECT_EQ(again.out, first.out);  // the whole machine, cycles included

    // Fed later, the same bytes give other cycles and another end state:
    // the record's cycles are what makes the rerun exact.
    Write("late.txt", "tavro-inputs 1\nserial 30000 68\n");
    const auto late = Run_tavro({"--batch", Program("serial_echo.hex"), "--replay-inputs",
                                 Path("late.txt"), "--serial-out", Path("out3.bin"),
                                 "--max-cycles", "40000", "--dump"});
    ASSERT_EQ(late.status, 1) << late.err;
    EXPECT_EQ(Read_file(dir / "out3.bin"), "h");
    EXPECT_NE(late.out, first.out);
}

// Typed in the serial terminal of the interactive program (before a Go and
// while it runs), recorded, and rerun in batch mode from the record alone.
TEST_F(Replay_inputs, WhatWasTypedInTheSerialTerminalIsRerunInBatchMode) {
    Write("s.txt", "SPACE ALT-E \"hi\" ALT-G \"x\" \"y\" \"z\" ESC DUMP " + Path("term.txt"));
    const auto session = Run_tavro({"--script", Path("s.txt"), "--record-inputs", Path("rec.txt"),
                                    Program("serial_echo.hex")},
                                   tavro::testing::In_directory(dir.string()));
    ASSERT_EQ(session.status, 0) << session.err;
    const std::string record = Read_file(dir / "rec.txt");
    for (const char* byte : {" 68\n", " 69\n", " 78\n", " 79\n", " 7A\n"})
        EXPECT_NE(record.find(byte), std::string::npos) << byte << record;
    // What the terminal showed when ESC stopped the Go is where the rerun begins.
    const std::string screen = Read_file(dir / "term.txt");
    const std::size_t shown = screen.find("hix");
    ASSERT_NE(shown, std::string::npos) << screen;

    const auto rerun = Run_tavro({"--batch", Program("serial_echo.hex"), "--replay-inputs",
                                  Path("rec.txt"), "--max-cycles", "20000000", "--serial-out", "-"});
    EXPECT_EQ(rerun.status, 1) << rerun.err;
    EXPECT_EQ(rerun.out, "hixyz");
}

struct Bad_record {
    const char* name;
    const char* text;
    const char* message;  // part of standard error
};

void PrintTo(const Bad_record& b, std::ostream* out) { *out << b.name; }

class Bad_records : public Replay_inputs, public ::testing::WithParamInterface<Bad_record> {};

TEST_P(Bad_records, AreRefusedWithTheirLineBeforeAnythingRuns) {
    Write("rec.txt", GetParam().text);
    const auto r = Run_tavro({"--batch", Program("serial_echo.hex"), "--replay-inputs",
                              Path("rec.txt"), "--max-cycles", "1000", "--dump"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, Bad_records,
    ::testing::Values(Bad_record{"NoHeader", "serial 10 41\n", "line 1: not a record of inputs"},
                      Bad_record{"Empty", "", "not a record of inputs"},
                      Bad_record{"UnknownKind", "tavro-inputs 1\nmouse 10 41\n", "line 2: unknown kind"},
                      Bad_record{"BadValue", "tavro-inputs 1\nserial 10 4G\n", "line 2: bad value"},
                      Bad_record{"ValueOfThreeDigits", "tavro-inputs 1\nserial 10 041\n",
                                 "line 2: bad value"},
                      Bad_record{"BadCycle", "tavro-inputs 1\nserial -5 41\n", "line 2: bad cycle"},
                      Bad_record{"MissingValue", "tavro-inputs 1\n# a comment\nserial 10\n",
                                 "line 3: expected KIND CYCLE HH"},
                      Bad_record{"CycleGoesBack", "tavro-inputs 1\nserial 10 41\nserial 9 42\n",
                                 "line 3: cycle goes back"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Replay_inputs, ReplayExcludesAnotherSerialInputAndAMissingFileIsNamed) {
    Write("rec.txt", "tavro-inputs 1\n");
    Write("in.bin", "x");
    const auto both = Run_tavro({"--batch", Program("serial_echo.hex"), "--replay-inputs",
                                 Path("rec.txt"), "--serial-in", Path("in.bin")});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("--replay-inputs excludes --serial-in"), std::string::npos) << both.err;
    const auto missing = Run_tavro({"--batch", Program("serial_echo.hex"), "--replay-inputs",
                                    Path("none.txt")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;
    const auto unwritable = Run_tavro({"--batch", Program("serial_echo.hex"), "--record-inputs",
                                       Path("no/such/dir/rec.txt"), "--max-cycles", "10"});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("rec.txt"), std::string::npos) << unwritable.err;
}

}  // namespace
