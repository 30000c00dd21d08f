// An SDCC program in the interactive program: its symbols are read beside
// the HEX, the code list shows its labels, and calls through pointers run to
// the end without a report.
#include "e2e/interactive_support.h"
#include "files/symbols.h"

namespace tavro::e2e {
namespace {

class Symbols_screen : public Interactive_test {
protected:
    void Copy_program(const std::string& name) {
        for (const char* ext : {".ihx", ".map", ".rst"}) {
            const std::string file = name + ext;
            fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests/cprog" / file, dir / file);
        }
    }
    // An address as the linker's map gives it.
    std::uint16_t Address_of(const std::string& program, const std::string& name) {
        Symbol_table table;
        std::string error;
        EXPECT_TRUE(Read_sdcc_map((dir / (program + ".map")).string(), table, &error)) << error;
        const auto address = table.Find(name);
        EXPECT_TRUE(address.has_value()) << name;
        return address.value_or(0);
    }
};

TEST_F(Symbols_screen, CodeListShowsLabelLinesAndNamedTargets) {
    Copy_program("funcptr");
    ASSERT_EQ(Run("SPACE \"R\" \"S\" \"S\" \"S\" DUMP s.txt", "funcptr.ihx"), 0) << Read("err.txt");
    char startup[8];
    std::snprintf(startup, sizeof startup, "%04X", Address_of("funcptr", "__sdcc_external_startup"));
    EXPECT_EQ(At("s.txt", 7, 2, 28), "__interrupt_vect:           ") << Read("s.txt");
    EXPECT_EQ(At("s.txt", 8, 2, 16), "0000 020006 LJMP");
    EXPECT_EQ(At("s.txt", 9, 2, 28), "__sdcc_gsinit_startup:      ");
    // Too long a name for the line: the target stays an address.
    EXPECT_EQ(At("s.txt", 11, 2, 28), "0009 12" + std::string(startup) + " LCALL " + startup + "      ");
    EXPECT_EQ(At("s.txt", 12, 2, 28), "__sdcc_external_startup:    ");
}

TEST_F(Symbols_screen, CallsThroughPointersRunToTheEndWithoutAReport) {
    Copy_program("funcptr");
    const std::uint16_t finished = Address_of("funcptr", "_finished");
    Write_pick_list(dir, [finished](Simulator& sim) { sim.dbg.Break_regs[0] = {true, Mark_pc, finished}; });
    ASSERT_EQ(Run("SPACE \"R\" \"G\" DUMP g.txt", "funcptr.ihx"), 0) << Read("err.txt");
    EXPECT_EQ(At("g.txt", 20, 3, 27), "Break Point 1 at _finished ") << Read("g.txt");
    EXPECT_EQ(At("g.txt", 22, 3, 27), std::string(27, ' '));
    char pc[8];
    std::snprintf(pc, sizeof pc, "%04X", finished);
    EXPECT_EQ(At("g.txt", 6, 31, 4), pc);
}


TEST_F(Symbols_screen, BreakDialogTakesANameForTheAddress) {
    Copy_program("funcptr");
    char finished[8];
    std::snprintf(finished, sizeof finished, "%04X", Address_of("funcptr", "_finished"));
    ASSERT_EQ(Run("SPACE \"BB\" ENTER RIGHT RIGHT \"_fin\" DUMP typing.txt \"ished\" ENTER DUMP typed.txt "
                  "RIGHT \"_nowhere\" ENTER ESC DUMP unknown.txt ESC ESC \"R\" \"G\" DUMP g.txt",
                  "funcptr.ihx"),
              0)
        << Read("err.txt");
    EXPECT_NE(Row("typing.txt", 25).find("Name: _fin_"), std::string::npos) << Row("typing.txt", 25);
    EXPECT_EQ(At("typed.txt", 5, 21, 26), "  BR1:  ON   PC     = " + std::string(finished)) << Read("typed.txt");
    // An unknown name changes nothing.
    EXPECT_EQ(At("unknown.txt", 5, 21, 26), "  BR1:  ON   PC     = " + std::string(finished));
    EXPECT_EQ(At("g.txt", 20, 3, 27), "Break Point 1 at _finished ") << Read("g.txt");
}

TEST_F(Symbols_screen, CodeMemoryWindowTakesANameForItsAddress) {
    Copy_program("funcptr");
    char main_address[8];
    std::snprintf(main_address, sizeof main_address, "%04X", Address_of("funcptr", "_main"));
    // Window 1 shows CODE after two F8; UP reaches its address field.
    ASSERT_EQ(Run("SPACE \"M\" \"1\" F8 F8 UP \"_main\" ENTER DUMP m.txt", "funcptr.ihx"), 0)
        << Read("err.txt");
    EXPECT_EQ(At("m.txt", 12, 31, 32), "mem:CODE  pos:.... adr.from:" + std::string(main_address))
        << Read("m.txt");
}

// Trace over takes a call through a pointer (PUSH, PUSH, RET inside it) as
// one step and stops after it, with no report and no call left open.
TEST_F(Symbols_screen, TraceOverStepsOverACallThroughAPointer) {
    fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests/e2e/programs/ret_push_jump.hex", dir / "p.hex");
    ASSERT_EQ(Run("SPACE \"B\" \"T\" ESC \"R\" \"S\" \"S\" DUMP s.txt", "p.hex"), 0) << Read("err.txt");
    EXPECT_EQ(At("s.txt", 6, 31, 4), "0006") << Read("s.txt");
    EXPECT_EQ(At("s.txt", 22, 3, 27), std::string(27, ' '));
    EXPECT_EQ(At("s.txt", 16, 11, 5), "     ");  // the nesting row is empty again
}

}  // namespace
}  // namespace tavro::e2e
