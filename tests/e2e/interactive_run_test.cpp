// Step and Go on the screen: the code list, trace over, break registers,
// conditions, reports answered with ESC and Return, the GO modes.
#include "debug/condition.h"
#include "e2e/interactive_support.h"

namespace tavro::e2e {
namespace {

// 0000 NOP; 0001 LCALL 0010; 0004 NOP; 0005 SJMP 0005; 0010 MOV A,#55; 0012 RET
const std::string Call_program =
    Hex_text({{0x0000, {0x00, 0x12, 0x00, 0x10, 0x00, 0x80, 0xFE}}, {0x0010, {0x74, 0x55, 0x22}}});

// 0000 MOV R0,#0; 0002 INC R0; 0003 CJNE R0,#10,0002; 0006 NOP; 0007 SJMP 0007
const std::string Count_program =
    Hex_text({{0x0000, {0x78, 0x00, 0x08, 0xB8, 0x10, 0xFC, 0x00, 0x80, 0xFE}}});

// 0000 illegal A5; 0001 INC A; 0002 SJMP 0002
const std::string Illegal_program = Hex_text({{0x0000, {0xA5, 0x04, 0x80, 0xFE}}});

using Run_screen = Interactive_test;

TEST_F(Run_screen, StepOnNopShowsItWhiteAndTheNextInstructionGrey) {
    Write("p.hex", Call_program);
    ASSERT_EQ(Run("SPACE \"R\" \"S\" DUMP s.txt DUMPATTR a.txt", "p.hex"), 0) << Read("err.txt");
    EXPECT_EQ(At("s.txt", 6, 31, 4), "0001") << Read("s.txt");
    EXPECT_EQ(At("s.txt", 7, 2, 18), "0000 00     NOP   ");
    EXPECT_EQ(At("s.txt", 8, 2, 22), "0001 120010 LCALL 0010");
    EXPECT_EQ(Row("a.txt", 7).substr(3, 2), "0F");
    EXPECT_EQ(Row("a.txt", 8).substr(3, 2), "07");
    EXPECT_EQ(At("s.txt", 20, 3, 15), "Break:      Con");  // a Step gives no stop reason
}

struct Call_row {
    const char* name;
    const char* break_keys;  // Break menu keys before the steps
    const char* pc;          // after NOP and the call
    const char* acc;
    const char* trace_row;
};

class Step_call : public Interactive_test, public testing::WithParamInterface<Call_row> {};

TEST_P(Step_call, RunsTheSubroutineAsOneStepOnlyWithTraceOver) {
    Write("p.hex", Call_program);
    const Call_row& row = GetParam();
    const std::string script = std::string("SPACE ") + row.break_keys + " \"R\" \"S\" \"S\" DUMP s.txt";
    ASSERT_EQ(Run(script, "p.hex"), 0) << Read("err.txt");
    EXPECT_EQ(At("s.txt", 6, 31, 7), std::string(row.pc) + " " + row.acc) << Read("s.txt");
    EXPECT_EQ(At("s.txt", 19, 3, 20), row.trace_row);
    EXPECT_EQ(At("s.txt", 8, 2, 22), "0001 120010 LCALL 0010");
    EXPECT_EQ(At("s.txt", 25, 1, 40).find("Trace over, press"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Step_call,
    testing::Values(Call_row{"trace_over", "\"B\" \"T\" ESC", "0004", "55", "Trace over procedure"},
                    Call_row{"trace_in", "", "0010", "00", "Trace in procedure  "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Run_screen, GoStopsAtAPcBreakRegisterBeforeItsInstruction) {
    Write("p.hex", Count_program);
    Write_pick_list(dir, [](Simulator& sim) { sim.dbg.Break_regs[0] = {true, Mark_pc, 0x0006}; });
    ASSERT_EQ(Run("SPACE \"R\" \"G\" DUMP g.txt", "p.hex"), 0) << Read("err.txt");
    EXPECT_EQ(At("g.txt", 20, 3, 15), "Break Point 1  ") << Read("g.txt");
    EXPECT_EQ(At("g.txt", 6, 31, 11), "0006 00 10 ");  // PC, A, R0
}

TEST_F(Run_screen, GoStopsWhenAConditionBecomesTrue) {
    Write("p.hex", Count_program);
    Write_pick_list(dir, [](Simulator& sim) {
        sim.dbg.Cond_regs[0].Cond_txt = "R0 = 5";
        sim.dbg.Cond_regs[0].Cond_ON = true;
        sim.dbg.Any_cond_on = true;
    });
    ASSERT_EQ(Run("SPACE DUMP before.txt \"R\" \"G\" DUMP g.txt", "p.hex"), 0) << Read("err.txt");
    EXPECT_EQ(At("before.txt", 20, 3, 18), "Break:      Cond: ") << Read("before.txt");
    EXPECT_EQ(At("g.txt", 20, 3, 12), "Condition 1 ") << Read("g.txt");
    EXPECT_EQ(At("g.txt", 6, 31, 11), "0003 00 05 ");
}

TEST_F(Run_screen, FastGoIgnoresBreakRegistersAndStopsOnSpace) {
    Write("p.hex", Count_program);
    Write_pick_list(dir, [](Simulator& sim) {
        sim.dbg.Break_regs[0] = {true, Mark_pc, 0x0006};
        sim.s.Run_mode = 0;
        sim.s.Fast_flag = 1;
    });
    ASSERT_EQ(Run("SPACE \"R\" \"G\" SPACE DUMP g.txt", "p.hex"), 0) << Read("err.txt");
    EXPECT_EQ(At("g.txt", 20, 3, 15), "Stopped by user") << Read("g.txt");
    EXPECT_EQ(At("g.txt", 6, 31, 11), "0007 00 10 ");
}

TEST_F(Run_screen, ReportAnsweredWithEscStopsAfterTheInstruction) {
    Write("p.hex", Illegal_program);
    ASSERT_EQ(Run("SPACE \"R\" \"G\" DUMP r.txt ESC DUMP e.txt", "p.hex"), 0) << Read("err.txt");
    EXPECT_EQ(At("r.txt", 22, 3, 21), "Illegal Instruction. ") << Read("r.txt");
    EXPECT_NE(Row("r.txt", 25).find("ESC to stop"), std::string::npos) << Row("r.txt", 25);
    EXPECT_NE(Row("r.txt", 25).find("Return to continue"), std::string::npos);
    EXPECT_EQ(At("e.txt", 22, 3, 27), std::string(27, ' ')) << Read("e.txt");
    EXPECT_EQ(At("e.txt", 6, 31, 7), "0001 00");
    EXPECT_EQ(At("e.txt", 20, 3, 18), "Break:      Cond: ");  // no stop reason of its own
}

TEST_F(Run_screen, ReportAnsweredWithReturnLetsTheRunGoOn) {
    Write("p.hex", Illegal_program);
    ASSERT_EQ(Run("SPACE \"R\" \"G\" ENTER SPACE DUMP c.txt", "p.hex"), 0) << Read("err.txt");
    EXPECT_EQ(At("c.txt", 6, 31, 7), "0002 01") << Read("c.txt");
    EXPECT_EQ(At("c.txt", 20, 3, 15), "Stopped by user");
    EXPECT_EQ(At("c.txt", 22, 3, 27), std::string(27, ' '));
    // An answered report leaves no speed factor.
    EXPECT_EQ(At("c.txt", 24, 2, 14), "──────────────");
}

TEST_F(Run_screen, UndefinedCodeAnsweredWithEscStopsAndKeepsTheRunMenu) {
    // 0000 LJMP 0400, into a CODE block mapped as undefined.
    Write("p.hex", Hex_text({{0x0000, {0x02, 0x04, 0x00}}}));
    Write_pick_list(dir, [](Simulator& sim) { sim.s.Code_map[1] = 0; });
    ASSERT_EQ(Run("SPACE \"R\" \"G\" DUMP r.txt ESC DUMP e.txt \"S\" DUMP s.txt", "p.hex"), 0)
        << Read("err.txt");
    EXPECT_EQ(At("r.txt", 22, 3, 27), "CODE Address 0400 undefined") << Read("r.txt");
    EXPECT_EQ(At("e.txt", 22, 3, 27), std::string(27, ' ')) << Read("e.txt");
    EXPECT_EQ(At("e.txt", 6, 31, 4), "0401");  // the FF fetched ran as MOV R7,A
    // The run menu is still open and takes the next key.
    EXPECT_NE(Row("e.txt", 4).find("Step"), std::string::npos) << Read("e.txt");
    EXPECT_EQ(At("s.txt", 22, 3, 27), "CODE Address 0401 undefined") << Read("s.txt");
}

TEST_F(Run_screen, IdleWaitShowsItsMessageUntilEsc) {
    // 0000 MOV PCON,#01 (IDL); 0003 INC A; 0004 SJMP 0004
    Write("p.hex", Hex_text({{0x0000, {0x75, 0x87, 0x01, 0x04, 0x80, 0xFE}}}));
    ASSERT_EQ(Run("SPACE \"R\" \"G\" DUMP i.txt ESC DUMP a.txt", "p.hex"), 0) << Read("err.txt");
    EXPECT_NE(Row("i.txt", 25).find("IDLE mode has been set, Interrupt expected or press ESC ..."),
              std::string::npos)
        << Row("i.txt", 25);
    EXPECT_EQ(At("a.txt", 6, 31, 7), "0003 00") << Read("a.txt");
    EXPECT_EQ(Row("a.txt", 25).find("IDLE"), std::string::npos);
}

TEST_F(Run_screen, PowerDownPromptResetsWithAltHOrStopsWithEsc) {
    // 0000 INC A; 0001 MOV PCON,#02 (PD); 0004 SJMP 0004
    Write("p.hex", Hex_text({{0x0000, {0x04, 0x75, 0x87, 0x02, 0x80, 0xFE}}}));
    ASSERT_EQ(Run("SPACE \"R\" \"G\" DUMP p.txt ALT-H DUMP q.txt ESC DUMP a.txt", "p.hex"), 0)
        << Read("err.txt");
    const std::string prompt = " Power Down mode has been set. Do Reset Hardware AltH or press ESC";
    EXPECT_NE(Row("p.txt", 25).find(prompt), std::string::npos) << Row("p.txt", 25);
    EXPECT_EQ(At("p.txt", 6, 31, 7), "0004 01");
    // Alt-H: a reset, and the run goes on from 0000 into the next power down.
    EXPECT_NE(Row("q.txt", 25).find(prompt), std::string::npos) << Row("q.txt", 25);
    EXPECT_EQ(At("q.txt", 6, 31, 7), "0004 02") << Read("q.txt");
    EXPECT_EQ(At("a.txt", 6, 31, 7), "0004 02") << Read("a.txt");
    EXPECT_EQ(Row("a.txt", 25).find("Power Down"), std::string::npos);
}

// The bundled example: timer 0 interrupts the serial loop; its level shows
// from the acceptance until the RETI.
TEST_F(Run_screen, ExampleTimerInterruptShowsItsLevelUntilReti) {
    fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "examples" / "demo.hex", dir / "demo.hex");
    Write_pick_list(dir, [](Simulator& sim) { sim.dbg.Break_regs[0] = {true, Mark_pc, 0x000B}; });
    // The vector's LJMP, then PUSH, SETB, INC, CJNE, POP and RETI of the routine.
    ASSERT_EQ(Run("SPACE \"R\" \"G\" DUMP in.txt \"S\" \"S\" \"S\" \"S\" \"S\" \"S\" DUMP "
                  "before.txt \"S\" DUMP out.txt",
                  "demo.hex"),
              0)
        << Read("err.txt");
    EXPECT_EQ(At("in.txt", 20, 3, 15), "Break Point 1  ") << Read("in.txt");
    EXPECT_EQ(At("in.txt", 6, 31, 4), "000B");
    EXPECT_EQ(At("in.txt", 3, 2, 25), "LEVEL OF INTR:   CT0  ...") << Read("in.txt");
    EXPECT_EQ(At("before.txt", 3, 2, 25), "LEVEL OF INTR:   CT0  ...") << Read("before.txt");
    EXPECT_EQ(At("before.txt", 13, 2, 16), "0079 32     RETI") << Read("before.txt");
    EXPECT_EQ(At("out.txt", 3, 2, 25), "LEVEL OF INTR:   ...  ...") << Read("out.txt");
}

TEST_F(Run_screen, GoModeCyclesTraceWatchFastTrace) {
    ASSERT_EQ(Run("SPACE \"B\" \"G\" DUMP m1.txt \"G\" DUMP m2.txt \"G\" DUMP m3.txt"), 0)
        << Read("err.txt");
    EXPECT_EQ(At("m1.txt", 18, 3, 17), "Mode GO:  watch  ") << Read("m1.txt");
    EXPECT_EQ(At("m1.txt", 20, 3, 18), "Break:      Cond: ");
    EXPECT_EQ(At("m2.txt", 18, 3, 17), "Mode GO:  fast   ");
    EXPECT_EQ(At("m2.txt", 20, 3, 22), "BR and CR are not used");
    EXPECT_EQ(At("m3.txt", 18, 3, 17), "Mode GO:  trace  ");
    EXPECT_EQ(At("m3.txt", 20, 3, 18), "Break:      Cond: ");
    // The Break pull-down stays open over the change.
    EXPECT_NE(Row("m3.txt", 6).find("Go mode"), std::string::npos) << Read("m3.txt");
}

}  // namespace
}  // namespace tavro::e2e
