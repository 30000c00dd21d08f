// Break / Record and Break / Exec counts on the screen: the three files of a recording
// made during Go and Step, and the counts in the code list.
#include "e2e/interactive_support.h"

namespace tavro::e2e {
namespace {

// 0000 MOV R0,#0; 0002 INC R0; 0003 CJNE R0,#10,0002; 0006 NOP; 0007 SJMP 0007
const std::string Count_program =
    Hex_text({{0x0000, {0x78, 0x00, 0x08, 0xB8, 0x0A, 0xFC, 0x00, 0x80, 0xFE}}});

// Starts a recording and goes; Stop_record stops it once the run is over.
const std::string Record_go =
    "SPACE \"B\" \"R\" \"cov.info, prof.txt, wave.vcd\" ENTER ESC \"R\" \"G\" ";
const std::string Stop_record = " ESC \"B\" \"R\" ESC ";

struct Mode_row {
    const char* name;
    std::uint8_t run_mode;  // 0 fast, 1 trace, 2 watch
    const char* stop_keys;  // the fast loop checks no break register
    const char* profile_head;
};

class Record_go_modes : public Interactive_test, public testing::WithParamInterface<Mode_row> {};

TEST_P(Record_go_modes, GoWritesTheThreeFiles) {
    Write("p.hex", Count_program);
    const Mode_row& row = GetParam();
    Write_pick_list(dir, [&row](Simulator& sim) {
        sim.dbg.Break_regs[0] = {true, Mark_pc, 0x0006};
        sim.s.Run_mode = row.run_mode;
        sim.s.Fast_flag = row.run_mode == 0;
        sim.s.Watch_flag = row.run_mode == 2;
    });
    ASSERT_EQ(Run(Record_go + row.stop_keys + Stop_record + "DUMP s.txt", "p.hex"), 0) << Read("err.txt");
    // By address (no listing beside p.hex): INC R0 and CJNE ran ten times.
    // The files have the names as typed: Linux tells cov.info from COV.INFO.
    EXPECT_FALSE(fs::exists(dir / "COV.INFO"));
    const std::string lcov = Read("cov.info");
    EXPECT_NE(lcov.find("SF:CODE\nDA:1,1\nDA:3,10\nDA:4,10\n"), std::string::npos) << lcov;
    EXPECT_NE(Read("prof.txt").find(row.profile_head), std::string::npos) << Read("prof.txt");
    EXPECT_NE(Read("wave.vcd").find("$enddefinitions $end"), std::string::npos);
}

// MOV 1 + ten times (INC 1 + CJNE 2) = 31 cycles, 21 instructions to the break.
INSTANTIATE_TEST_SUITE_P(
    Modes, Record_go_modes,
    testing::Values(Mode_row{"fast", 0, "SPACE", "Flat profile: "},
                    Mode_row{"trace", 1, "", "Flat profile: 21 instructions, 31 machine cycles"},
                    Mode_row{"watch", 2, "", "Flat profile: 21 instructions, 31 machine cycles"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Interactive_test, StepsAreRecordedOneByOne) {
    Write("p.hex", Count_program);
    ASSERT_EQ(Run("SPACE \"B\" \"R\" \"cov.info\" ENTER ESC \"R\" \"S\" \"S\" \"S\"" + Stop_record, "p.hex"), 0)
        << Read("err.txt");
    EXPECT_NE(Read("cov.info").find("SF:CODE\nDA:1,1\nDA:3,1\nDA:4,1\nLF:3\n"), std::string::npos)
        << Read("cov.info");
}

TEST_F(Interactive_test, CodeListShowsCountsOnRequest) {
    Write("p.hex", Count_program);
    Write_pick_list(dir, [](Simulator& sim) { sim.dbg.Break_regs[0] = {true, Mark_pc, 0x0006}; });
    // After the recording: a step from 0006 shows NOP never executed; the
    // list is back to code bytes without Count.
    ASSERT_EQ(Run(Record_go + Stop_record + "\"B\" \"E\" ESC \"R\" \"S\" DUMP on.txt ESC \"B\" \"E\" ESC \"R\" \"S\" DUMP off.txt",
                  "p.hex"),
              0)
        << Read("err.txt");
    EXPECT_EQ(At("on.txt", 7, 2, 18), "0006 never  NOP   ") << Read("on.txt");
    EXPECT_EQ(At("off.txt", 8, 2, 18), "0007 80FE   SJMP  ") << Read("off.txt");
}

TEST_F(Interactive_test, RecordWithoutNamesIsAnError) {
    Write("p.hex", Count_program);
    ASSERT_EQ(Run("SPACE \"B\" \"R\" \" , \" ENTER DUMP e.txt", "p.hex"), 0) << Read("err.txt");
    EXPECT_NE(Read("e.txt").find("No file named"), std::string::npos) << Read("e.txt");
}

struct Refused_row {
    const char* name;
    const char* names;  // typed into Break / Record
    const char* error;
};

void PrintTo(const Refused_row& row, std::ostream* os) { *os << row.name; }

class Record_refused : public Interactive_test, public testing::WithParamInterface<Refused_row> {};

// Refused at once with an error box: no recording starts, so a Go and a
// second Break / Record write nothing, and every file stays as it was.
TEST_P(Record_refused, NamesThatWouldDestroyAFileStartNothing) {
    Write("p.hex", Count_program);
    Write("p.lst", "0000: 78 00        start:  mov r0, #0\n");
    Write("locked", "old\n");
    fs::permissions(dir / "locked", fs::perms(0444));
    fs::create_directories(dir / "sub");
    const std::string script = std::string("SPACE \"B\" \"R\" \"") + GetParam().names +
                               "\" ENTER DUMP e.txt ESC ESC \"R\" \"G\" SPACE ESC \"B\" \"R\" DUMP again.txt";
    ASSERT_EQ(Run(script, "p.hex"), 0) << Read("err.txt");
    EXPECT_NE(Read("e.txt").find(GetParam().error), std::string::npos) << Read("e.txt");
    // The second Break / Record offers the names again: none was recording.
    EXPECT_NE(Read("again.txt").find(GetParam().names), std::string::npos) << Read("again.txt");
    EXPECT_EQ(Read("p.hex"), Count_program);
    EXPECT_EQ(Read("p.lst"), "0000: 78 00        start:  mov r0, #0\n");
    EXPECT_EQ(Read("locked"), "old\n");
    EXPECT_FALSE(fs::exists(dir / "x"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, Record_refused,
    testing::Values(Refused_row{"ThreeTimesOneName", "x, x, x", "The coverage and the profile name the same file"},
                    Refused_row{"VcdOnTheProgram", ", , ./p.hex", "The HEX file and the VCD name the same file"},
                    Refused_row{"ProfileOnItsListing", ", p.lst", "The program's symbols and the profile name the same file"},
                    Refused_row{"CoverageOnAReadOnlyFile", "locked", "Coverage: File is read-only"},
                    Refused_row{"VcdOnADirectory", ", , sub", "VCD: Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro::e2e
