// Break / Step back and Rev to break on the screen: every panel shows the
// earlier state, row 20 how far back, and Step from there goes forward again.
#include "e2e/interactive_support.h"

namespace tavro::e2e {
namespace {

// 0000 MOV R0,#0; 0002 INC R0; 0003 CJNE R0,#10,0002; 0006 NOP; 0007 SJMP 0007
const std::string Count_program =
    Hex_text({{0x0000, {0x78, 0x00, 0x08, 0xB8, 0x10, 0xFC, 0x00, 0x80, 0xFE}}});

using History_screen = Interactive_test;

TEST_F(History_screen, StepBackShowsTheEarlierStateAndStepGoesForwardAgain) {
    Write("p.hex", Count_program);
    // Four steps: MOV, INC, CJNE, INC (5 machine cycles, R0 = 2).
    ASSERT_EQ(Run("SPACE \"R\" \"S\" \"S\" \"S\" \"S\" DUMP four.txt ESC \"B\" \"S\" DUMP back1.txt "
                  "\"S\" DUMP back2.txt ESC \"R\" \"S\" DUMP forward.txt",
                  "p.hex"),
              0)
        << Read("err.txt");
    EXPECT_EQ(At("four.txt", 6, 31, 10), "0003 00 02") << Read("four.txt");
    EXPECT_EQ(At("four.txt", 3, 48, 15), "     5.000 usec");

    // One back: after the CJNE, R0 = 1, four cycles; the Break menu open again.
    EXPECT_EQ(At("back1.txt", 3, 48, 15), "     4.000 usec") << Read("back1.txt");
    EXPECT_EQ(At("back1.txt", 20, 3, 18), "History: -1 instr.");
    EXPECT_NE(Row("back1.txt", 10).find("Step back"), std::string::npos);
    EXPECT_NE(Row("back1.txt", 11).find("Rev to break"), std::string::npos);
    // The code list: the three instructions that led here, the next one grey.
    EXPECT_EQ(At("back1.txt", 7, 2, 18), "0000 7800   MOV   ");
    EXPECT_EQ(At("back1.txt", 8, 2, 18), "0002 08     INC   ");
    EXPECT_EQ(At("back1.txt", 9, 2, 18), "0003 B810FC CJNE R");

    // Two back: after the first INC.
    EXPECT_EQ(At("back2.txt", 3, 48, 15), "     2.000 usec") << Read("back2.txt");
    EXPECT_EQ(At("back2.txt", 20, 3, 18), "History: -2 instr.");

    // Step from there: the CJNE again, R0 still 1, PC at the INC.
    EXPECT_EQ(At("forward.txt", 6, 31, 10), "0002 00 01") << Read("forward.txt");
    EXPECT_EQ(At("forward.txt", 3, 48, 15), "     4.000 usec");
}

TEST_F(History_screen, RevToBreakWithoutABreakGoesToTheOldestStateKept) {
    Write("p.hex", Count_program);
    ASSERT_EQ(Run("SPACE \"R\" \"S\" \"S\" \"S\" ESC \"B\" \"V\" ESC DUMP rev.txt \"B\" \"S\" ESC DUMP none.txt",
                  "p.hex"),
              0)
        << Read("err.txt");
    EXPECT_EQ(At("rev.txt", 6, 31, 10), "0000 00 00") << Read("rev.txt");
    EXPECT_EQ(At("rev.txt", 3, 48, 15), "     0.000 usec");
    EXPECT_EQ(At("rev.txt", 20, 3, 18), "History: -3 instr.");
    // Nothing earlier: the state stays.
    EXPECT_EQ(At("none.txt", 6, 31, 10), "0000 00 00") << Read("none.txt");
}

}  // namespace
}  // namespace tavro::e2e
