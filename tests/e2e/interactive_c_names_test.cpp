// A program built with SDCC's --debug in the interactive program: the
// address fields of the break dialog and the memory windows take
// FILE.c:LINE, C function names and C variables, and the condition dialog
// takes C variables.
#include <fstream>

#include "debug/c_model.h"
#include "e2e/interactive_support.h"

namespace tavro::e2e {
namespace {

class C_names_screen : public Interactive_test {
protected:
    void SetUp() override {
        Interactive_test::SetUp();
        for (const char* ext : {".ihx", ".cdb", ".map", ".rst"}) {
            const std::string file = std::string("types") + ext;
            fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests/cprog/debug" / file, dir / file);
        }
        ASSERT_TRUE(model.Load_beside((dir / "types.ihx").string()).loaded);
    }

    int Line(const std::string& text) const {
        std::ifstream in(fs::path(TAVRO_SOURCE_DIR) / "tests/cprog/debug/types.c");
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (line.starts_with(text)) return n;
        }
        ADD_FAILURE() << "no line " << text;
        return 0;
    }

    static std::string Hex4(unsigned v) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", v);
        return text;
    }

    // Variables' addresses do not depend on the machine's state.
    const Simulator& Simulator_for_names() {
        if (!names_sim) names_sim = Make_simulator();
        return *names_sim;
    }

    C_model model;
    std::unique_ptr<Simulator> names_sim;
};

TEST_F(C_names_screen, BreakDialogTakesAFileAndLine) {
    const int line = Line("    checkpoint(2);");
    std::string error;
    const auto address = model.Resolve_file_line("types.c:" + std::to_string(line), &error);
    ASSERT_TRUE(address.has_value()) << error;
    // Typed upper-cased, as the keyboard gives it.
    ASSERT_EQ(Run("SPACE \"BB\" ENTER RIGHT RIGHT \"TYPES.C:" + std::to_string(line) +
                      "\" DUMP typing.txt ENTER DUMP typed.txt ESC ESC",
                  "types.ihx"),
              0)
        << Read("err.txt");
    EXPECT_NE(Row("typing.txt", 25).find("Name: TYPES.C:" + std::to_string(line) + "_"), std::string::npos)
        << Row("typing.txt", 25);
    EXPECT_EQ(At("typed.txt", 5, 21, 26), "  BR1:  ON   PC     = " + Hex4(*address)) << Read("typed.txt");
}

TEST_F(C_names_screen, CodeMemoryWindowTakesAFunctionAndAVariable) {
    // Window 1 shows CODE after two F8; UP reaches its address field.
    ASSERT_EQ(Run("SPACE \"M\" \"1\" F8 F8 UP \"main\" ENTER DUMP f.txt", "types.ihx"), 0) << Read("err.txt");
    const int main_fn = model.Find_function("main");
    ASSERT_GE(main_fn, 0);
    EXPECT_EQ(At("f.txt", 12, 31, 32),
              "mem:CODE  pos:.... adr.from:" + Hex4(model.Functions()[static_cast<std::size_t>(main_fn)].first))
        << Read("f.txt");
    ASSERT_EQ(Run("SPACE \"M\" \"1\" F8 F8 UP \"greeting\" ENTER DUMP v.txt", "types.ihx"), 0)
        << Read("err.txt");
    const int greeting = model.Find_symbol("greeting", nullptr);
    ASSERT_GE(greeting, 0);
    EXPECT_EQ(At("v.txt", 12, 31, 32),
              "mem:CODE  pos:.... adr.from:" + Hex4(model.Symbols()[static_cast<std::size_t>(greeting)].address))
        << Read("v.txt");
}

// A data window takes a C variable of its own space; a code name there beeps.
TEST_F(C_names_screen, DataMemoryWindowsTakeTheirVariables) {
    // "far_points" begins with hex digits: ":" opens the name line first.
    ASSERT_EQ(Run("SPACE \"M\" \"1\" F8 UP \":far_points\" ENTER DUMP x.txt", "types.ihx"), 0) << Read("err.txt");
    const auto xdata = model.Address_of(Simulator_for_names(), "far_points");
    ASSERT_TRUE(xdata.has_value());
    EXPECT_EQ(At("x.txt", 12, 31, 32), "mem:XDATA pos:.... adr.from:" + Hex4(*xdata)) << Read("x.txt");
    ASSERT_EQ(Run("SPACE \"M\" \"1\" UP \"temperature\" ENTER DUMP i.txt UP \"main\" ENTER DUMP code.txt",
                  "types.ihx"),
              0)
        << Read("err.txt");
    const auto data = model.Address_of(Simulator_for_names(), "temperature");
    ASSERT_TRUE(data.has_value());
    const std::string field = "adr.from:" + Hex4(*data).substr(2) + " ";
    EXPECT_NE(Row("i.txt", 12).find(field), std::string::npos) << Read("i.txt");
    // "main" is no variable of the internal RAM: the address stays.
    EXPECT_NE(Row("code.txt", 12).find(field), std::string::npos) << Read("code.txt");
}

// count reaches 9 in main's loop; the condition stops Go there.
TEST_F(C_names_screen, ConditionDialogTakesACVariable) {
    // The program's stack needs the 8052's upper internal RAM.
    Write_pick_list(dir, [](Simulator& sim) { sim.s.Processor_mode = Processor_kind::I8052; });
    ASSERT_EQ(Run("SPACE \"BC\" RIGHT ENTER \"COUNT = 9\" ENTER DUMP accepted.txt LEFT ENTER ESC ESC "
                  "\"R\" \"G\" DUMP g.txt",
                  "types.ihx"),
              0)
        << Read("err.txt");
    EXPECT_EQ(At("accepted.txt", 6, 29, 10), "COUNT = 9 ") << Read("accepted.txt");
    EXPECT_EQ(At("g.txt", 20, 3, 12), "Condition 1 ") << Read("g.txt");
}

// A condition with a C name kept in TAVRO.PCK is still there at the next
// start with the program named on the command line, and stops Go.
TEST_F(C_names_screen, AKeptConditionWithACNameSurvivesTheStart) {
    Write_pick_list(dir, [](Simulator& sim) {
        sim.s.Processor_mode = Processor_kind::I8052;
        sim.dbg.Cond_regs[0].Cond_txt = "COUNT = 9";
        sim.dbg.Cond_regs[0].Cond_ON = true;
        sim.dbg.Any_cond_on = true;
    });
    ASSERT_EQ(Run("SPACE \"R\" \"G\" DUMP g.txt ESC \"BC\" DUMP c.txt", "types.ihx"), 0) << Read("err.txt");
    EXPECT_EQ(At("g.txt", 20, 3, 12), "Condition 1 ") << Read("g.txt");
    EXPECT_EQ(At("c.txt", 6, 15, 24), "  CR1:  ON    COUNT = 9 ") << Read("c.txt");
    EXPECT_NE(Row("c.txt", 6).find("0009 0009 T"), std::string::npos) << Row("c.txt", 6);
}

}  // namespace
}  // namespace tavro::e2e
