// Start-up of the whole program: the logo, the first screen with the reset
// values, the command-line options and a HEX file named on the command line.
#include "e2e/interactive_support.h"

namespace tavro::e2e {
namespace {

using Startup = Interactive_test;

TEST_F(Startup, LogoThenFirstScreenWithResetValuesIn8031Mode) {
    ASSERT_EQ(Run("DUMP logo.txt SPACE DUMP first.txt"), 0) << Read("err.txt");

    EXPECT_NE(Row("logo.txt", 17).find("8051  Software Simulator, Ver. 4.6"), std::string::npos)
        << Read("logo.txt");
    EXPECT_EQ(At("logo.txt", 24, 60, 18), " Press any key ...");

    const std::string f = "first.txt";
    EXPECT_EQ(At(f, 1, 1, 16), "   File         ") << Read(f);
    EXPECT_EQ(At(f, 3, 31, 32), "EXECUTION TIME:       0.000 usec");
    EXPECT_EQ(At(f, 6, 31, 32), "0000 00 00 00 00 00 00 00 00 00 ");
    EXPECT_EQ(At(f, 9, 31, 31), "00  0 0 0 0 0 0 0 0  0000 07 00");
    // P0 is not present in 8031 mode; the other ports hold FF after reset.
    EXPECT_EQ(At(f, 3, 64, 7), "P0   ..");
    EXPECT_EQ(At(f, 4, 64, 7), "P1   FF");
    EXPECT_EQ(At(f, 5, 64, 7), "P2   FF");
    EXPECT_EQ(At(f, 6, 64, 7), "P3   FF");
    EXPECT_EQ(At(f, 3, 72, 7), "TH0  00");
    EXPECT_EQ(At(f, 18, 3, 17), "Mode GO:  trace  ");
    EXPECT_EQ(At(f, 19, 3, 20), "Trace in procedure  ");
    EXPECT_EQ(At(f, 20, 3, 18), "Break:      Cond: ");
    EXPECT_EQ(At(f, 24, 57, 22), "T A V R O in mode 8031");
    // Code list empty, memory windows of zeros.
    EXPECT_EQ(At(f, 7, 2, 28), std::string(28, ' '));
    EXPECT_EQ(At(f, 13, 31, 32), std::string(32, '0'));
    // Without Quit no pick list is written.
    EXPECT_FALSE(fs::exists(dir / "TAVRO.PCK"));
}

struct Option_row {
    const char* name;
    const char* arguments;
    const char* nesting;  // row 16 from column 11
};

class Nesting_option : public Interactive_test,
                       public testing::WithParamInterface<Option_row> {};

TEST_P(Nesting_option, IsCaseSensitive) {
    ASSERT_EQ(Run("SPACE DUMP s.txt", GetParam().arguments), 0) << Read("err.txt");
    EXPECT_EQ(At("s.txt", 16, 11, 9), GetParam().nesting) << Read("s.txt");
    EXPECT_EQ(Row("s.txt", 10).find("ERROR"), std::string::npos);  // no file was loaded
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Nesting_option,
    testing::Values(Option_row{"none", "", "         "},
                    Option_row{"NES", "/NES", " not uses"},
                    Option_row{"NES_and_LCD", "/LCD /NES", " not uses"},
                    Option_row{"lower_case_ignored", "/nes", "         "},
                    Option_row{"LPT2_colon", "/LPT2: /NES", " not uses"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, HexFileOnTheCommandLineIsLoadedIntoTheCodeWindow) {
    // 0000: LJMP 0030h
    Write("prog.hex", Hex_text({{0x0000, {0x02, 0x00, 0x30}}, {0x0030, {0x74, 0x42}}}));
    ASSERT_EQ(Run("SPACE DUMP s.txt", "prog.hex"), 0) << Read("err.txt");
    EXPECT_EQ(At("s.txt", 20, 31, 14), "mem:CODE  pos:") << Read("s.txt");
    EXPECT_EQ(At("s.txt", 21, 31, 8), "02003000");
    EXPECT_EQ(At("s.txt", 6, 31, 4), "0000");
}

TEST_F(Startup, MissingHexFileIsNamedInTheErrorWindowUntilEscape) {
    ASSERT_EQ(Run("SPACE DUMP e.txt ESC DUMP s.txt", "nothere.hex"), 0) << Read("err.txt");
    EXPECT_NE(Row("e.txt", 9).find("ERROR"), std::string::npos) << Read("e.txt");
    EXPECT_NE(Row("e.txt", 10).find("File not "), std::string::npos) << Read("e.txt");
    EXPECT_EQ(Row("s.txt", 10).find("File not "), std::string::npos) << Read("s.txt");
}

TEST_F(Startup, PickListOfAnotherVersionIsIgnoredWithAPrompt) {
    // One trailing blank too many in the first line.
    Write("TAVRO.PCK", Version_line() + " \r\nT\r\n");
    ASSERT_EQ(Run("SPACE DUMP w.txt \"X\" DUMP s.txt"), 0) << Read("err.txt");
    EXPECT_NE(Row("w.txt", 25).find("Wrong version of PCK file, file ignored. Press any Key ..."),
              std::string::npos)
        << Row("w.txt", 25);
    EXPECT_EQ(At("s.txt", 18, 3, 17), "Mode GO:  trace  ") << Read("s.txt");
    EXPECT_EQ(Row("s.txt", 25).find("Wrong version"), std::string::npos);
}

TEST_F(Startup, PickListSettingsAreTakenAtStartUp) {
    Write_pick_list(dir, [](Simulator& sim) {
        sim.s.Run_mode = 2;
        sim.s.Watch_flag = 1;
        sim.s.Trace_over = 1;
        sim.dbg.Break_regs[2] = {true, Mark_direct_write, 0x1234};
    });
    ASSERT_EQ(Run("SPACE DUMP s.txt"), 0) << Read("err.txt");
    EXPECT_EQ(At("s.txt", 18, 3, 17), "Mode GO:  watch  ") << Read("s.txt");
    EXPECT_EQ(At("s.txt", 19, 3, 20), "Trace over procedure");
    EXPECT_EQ(At("s.txt", 20, 3, 12), "Break: 3    ");
}

TEST_F(Startup, DamagedPickListIsNamedInTheErrorWindowAndChangesNothing) {
    Write("TAVRO.PCK", Version_line() + "\r\nnot a setting\r\n");
    ASSERT_EQ(Run("SPACE DUMP e.txt ESC DUMP s.txt"), 0) << Read("err.txt");
    EXPECT_NE(Row("e.txt", 9).find("ERROR"), std::string::npos) << Read("e.txt");
    EXPECT_EQ(At("s.txt", 18, 3, 17), "Mode GO:  trace  ") << Read("s.txt");
    EXPECT_EQ(Row("s.txt", 9).find("ERROR"), std::string::npos);
}

struct Lcd_row {
    const char* name;
    const char* option;
    const char* text_attribute;  // of the ERROR window
};

class Lcd_option : public Interactive_test, public testing::WithParamInterface<Lcd_row> {};

// The ERROR window of the missing file shows the field colour in use.
TEST_P(Lcd_option, ChangesTheFieldColourOnlyInUpperCase) {
    ASSERT_EQ(Run("SPACE DUMPATTR a.txt", std::string(GetParam().option) + " nothere.hex"), 0)
        << Read("err.txt");
    EXPECT_EQ(Row("a.txt", 10).substr(3 * 7, 2), GetParam().text_attribute) << Read("a.txt");
}

INSTANTIATE_TEST_SUITE_P(Rows, Lcd_option,
                         testing::Values(Lcd_row{"none", "", "4C"}, Lcd_row{"LCD", "/LCD", "76"},
                                         Lcd_row{"lower_case", "/lcd", "4C"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro::e2e
