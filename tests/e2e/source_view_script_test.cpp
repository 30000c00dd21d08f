// The C source view (Alt-V) in script mode on programs built by SDCC with
// --debug: where each step stops is checked against the line table of the
// .cdb, the call stack against the program's calls, a break set in the view
// against a Go, and the values against what the programs compute.
#include <cstdio>
#include <fstream>

#include "debug/c_model.h"
#include "e2e/interactive_support.h"

namespace tavro::e2e {
namespace {

class Source_view_screen : public Interactive_test {
protected:
    // The program in dir/debug with its header one directory above, as the
    // build lays them out (the .cdb names "uart.h" by its name alone).
    void Copy_program(const std::string& name, bool with_source = true) {
        fs::create_directories(dir / "debug");
        for (const char* ext : {".ihx", ".cdb", ".map", ".rst", ".c"}) {
            if (!with_source && std::string(ext) == ".c") continue;
            const std::string file = name + ext;
            fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests/cprog/debug" / file, dir / "debug" / file);
        }
        fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests/cprog/uart.h", dir / "uart.h",
                      fs::copy_options::overwrite_existing);
        program = name;
        ASSERT_TRUE(model.Load_beside((dir / "debug" / (name + ".ihx")).string()).loaded);
    }

    int Line(const std::string& text, int after = 0) const {
        std::ifstream in(fs::path(TAVRO_SOURCE_DIR) / "tests/cprog/debug" / (program + ".c"));
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (n > after && line == text) return n;
        }
        ADD_FAILURE() << "no line " << text;
        return 0;
    }

    std::string Pc_of(int line) const {
        const auto address = model.Line_address(model.Find_file(program + ".c"), line);
        EXPECT_TRUE(address.has_value()) << line;
        char text[16];
        std::snprintf(text, sizeof text, "PC=%04X", address.value_or(0));
        return text;
    }

    // The title's right end: where the PC is.
    std::string Where(const std::string& dump) const {
        const std::string title = Row(dump, 1);
        const std::size_t at = title.find("  ", 20);
        if (at == std::string::npos) return title;
        std::string where = title.substr(title.find_first_not_of(' ', at));
        while (!where.empty() && where.back() == ' ') where.pop_back();
        return where;
    }

    // The source row that carries the current-line mark.
    std::string Current_row(const std::string& dump) const {
        for (int r = 2; r <= 14; ++r)
            if (Row(dump, r).starts_with(">")) return Row(dump, r);
        return "<no current line in " + dump + ">";
    }

    int Run_program(const std::string& keys, const std::string& options = "") {
        return Run("SPACE " + keys, options + " debug/" + program + ".ihx");
    }

    C_model model;
    std::string program;
};

TEST_F(Source_view_screen, StepsOverIntoAndOutByTheLineTable) {
    Copy_program("frames");
    const int init = Line("    uart_init();");
    const int call = Line("    result = fact(5);");
    const int fact_body = Line("    if (n <= 1) {");
    const int fact = model.Find_function("fact");
    ASSERT_GE(fact, 0);
    // A step into stops at the function's first address: the line of its head.
    const int fact_head = model.Location_at(model.Functions()[static_cast<std::size_t>(fact)].first).line;
    ASSERT_EQ(fact_head, Line("int fact(int n) __reentrant"));
    ASSERT_EQ(Run_program("ALT-V F8 DUMP over1.txt F8 DUMP over2.txt F7 DUMP into.txt F8 DUMP body.txt "
                          "F6 DUMP out.txt F8 DUMP over3.txt"),
              0)
        << Read("err.txt");
    // From the reset address (no line) one line over reaches main's first.
    EXPECT_EQ(Where("over1.txt"), "frames.c:" + std::to_string(init) + " in main  " + Pc_of(init))
        << Read("over1.txt");
    char number[16];
    std::snprintf(number, sizeof number, "> %5d  ", init);
    EXPECT_EQ(Current_row("over1.txt").substr(0, 9), number) << Read("over1.txt");
    EXPECT_NE(Current_row("over1.txt").find("uart_init();"), std::string::npos);
    EXPECT_EQ(Row("over1.txt", 16).rfind(">#0 main  frames.c:" + std::to_string(init) + " ", 0), 0u);
    // Over the call of uart_init: the next line of main.
    EXPECT_EQ(Where("over2.txt"), "frames.c:" + std::to_string(call) + " in main  " + Pc_of(call));
    // Into fact: its first line with code, main's call below it on the stack.
    EXPECT_EQ(Where("into.txt"), "frames.c:" + std::to_string(fact_head) + " in fact  " + Pc_of(fact_head))
        << Read("into.txt");
    EXPECT_EQ(Row("into.txt", 16).rfind(">#0 fact  frames.c:" + std::to_string(fact_head), 0), 0u)
        << Read("into.txt");
    EXPECT_EQ(Row("into.txt", 17).rfind(" #1 main  frames.c:" + std::to_string(call), 0), 0u)
        << Read("into.txt");
    // The first statement, and the parameter as the caller passed it.
    EXPECT_EQ(Where("body.txt"), "frames.c:" + std::to_string(fact_body) + " in fact  " + Pc_of(fact_body))
        << Read("body.txt");
    EXPECT_NE(Read("body.txt").find(" n = 5 "), std::string::npos) << Read("body.txt");
    // Out: back in main in the middle of the call's line, one frame left.
    EXPECT_EQ(Where("out.txt").rfind("frames.c:" + std::to_string(call) + " in main", 0), 0u)
        << Read("out.txt");
    EXPECT_EQ(Row("out.txt", 17).substr(0, 3), "   ");
    // The rest of the line, then the printf line.
    EXPECT_EQ(Where("over3.txt").rfind("frames.c:" + std::to_string(call + 1) + " in main", 0), 0u)
        << Read("over3.txt");
}

TEST_F(Source_view_screen, BreakAtTheCursorLineStopsGoAndWatchesReadTheValues) {
    Copy_program("frames");
    const int init = Line("    uart_init();");
    const int stop = Line("    TR0 = 0;");
    std::string down;
    for (int i = init; i < stop; ++i) down += "DOWN ";
    ASSERT_EQ(Run_program("ALT-V F8 " + down + "F2 DUMP set.txt ALT-G DUMP hit.txt "
                          "\"w\" \"depth_seen\" ENTER \"W\" \"ticks\" ENTER \"w\" \"nothing\" ENTER "
                          "DUMP watch.txt ESC DUMP main.txt ALT-V F2 DUMP off.txt"),
              0)
        << Read("err.txt");
    // The break register holds the line's first address; the line is marked.
    const std::string set = Read("set.txt");
    EXPECT_NE(Row("set.txt", 25).find("Break register 1: " + Pc_of(stop).replace(0, 3, "PC = ")), std::string::npos)
        << set;
    bool marked = false;
    for (int r = 2; r <= 14; ++r)
        marked |= Row("set.txt", r).starts_with(" *") && Row("set.txt", r).find("TR0 = 0;") != std::string::npos;
    EXPECT_TRUE(marked) << set;
    // Go from the view stops there and comes back to the view.
    EXPECT_EQ(Where("hit.txt"), "frames.c:" + std::to_string(stop) + " in main  " + Pc_of(stop))
        << Read("hit.txt");
    EXPECT_EQ(Current_row("hit.txt").substr(0, 2), ">*");
    // What the program computed by then (it prints the same over the line):
    // fact(5) noted depth 5, the handler ran three times.
    const std::string watch = Read("watch.txt");
    EXPECT_NE(watch.find("depth_seen = 5 '\\005'"), std::string::npos) << watch;
    EXPECT_NE(watch.find("ticks = 3 '\\003'"), std::string::npos) << watch;
    EXPECT_NE(watch.find("nothing = <"), std::string::npos) << watch;
    // Back on the run screen, whose break register is the one set.
    EXPECT_EQ(Row("main.txt", 1).rfind("   File", 0), 0u) << Read("main.txt");
    // F2 again on the line takes the break off.
    EXPECT_NE(Row("off.txt", 25).find("Break register 1 off"), std::string::npos) << Read("off.txt");
    EXPECT_EQ(Current_row("off.txt").substr(0, 2), "> ");
}

// F5 goes one C line back in the history, over calls: from a line's start to
// the start of the line run before it, and from a called function's head to
// the caller's line that called it.
TEST_F(Source_view_screen, OneLineBackRetracesTheLines) {
    Copy_program("frames");
    const int init = Line("    uart_init();");
    const int call = Line("    result = fact(5);");
    const int print = Line("    printf(\"fact=%d depth=%u\\n\", result, depth_seen);");
    ASSERT_EQ(Run_program("ALT-V F8 F8 F8 DUMP ahead.txt F5 DUMP back1.txt F5 DUMP back2.txt "
                          "F8 F7 DUMP into.txt F5 DUMP caller.txt"),
              0)
        << Read("err.txt");
    EXPECT_EQ(Where("ahead.txt"), "frames.c:" + std::to_string(print) + " in main  " + Pc_of(print));
    EXPECT_EQ(Where("back1.txt"), "frames.c:" + std::to_string(call) + " in main  " + Pc_of(call))
        << Read("back1.txt");
    EXPECT_EQ(Where("back2.txt"), "frames.c:" + std::to_string(init) + " in main  " + Pc_of(init))
        << Read("back2.txt");
    EXPECT_NE(Where("into.txt").find(" in fact "), std::string::npos) << Read("into.txt");
    EXPECT_EQ(Where("caller.txt"), "frames.c:" + std::to_string(call) + " in main  " + Pc_of(call))
        << Read("caller.txt");
    // The run screen shows how far back the machine is.
    ASSERT_EQ(Run_program("ALT-V F8 F8 F5 ESC DUMP main.txt"), 0) << Read("err.txt");
    EXPECT_NE(Read("main.txt").find("History: -"), std::string::npos) << Read("main.txt");
}

TEST_F(Source_view_screen, StructsAndArraysOpenWithEnter) {
    Copy_program("types");
    // F4 runs to the cursor line, main's first; the watches come after
    // main's local i there.
    const int first = Line("    uart_init();", Line("void main(void)"));
    std::string down;
    for (int i = 1; i < first; ++i) down += "DOWN ";
    ASSERT_EQ(Run_program("ALT-V " + down + "F4 DUMP here.txt \"w\" \"origin\" ENTER \"w\" \"table\" ENTER TAB TAB DOWN ENTER "
                          "DUMP open.txt DOWN DOWN DOWN DOWN ENTER DUMP both.txt UP UP UP UP ENTER DUMP closed.txt",
                          "--8052"),
              0)
        << Read("err.txt");
    EXPECT_EQ(Where("here.txt"), "types.c:" + std::to_string(first) + " in main  " + Pc_of(first))
        << Read("here.txt");
    const auto rows = [&](const std::string& dump) {
        std::string text;
        for (int r = 16; r <= 24; ++r) text += Cells(Row(dump, r), 31, 50) + "\n";
        return text;
    };
    EXPECT_NE(rows("open.txt").find("-origin = {x = 10, y = 10, tag = 66 'B'}"), std::string::npos) << rows("open.txt");
    EXPECT_NE(rows("open.txt").find("   x = 10 "), std::string::npos) << rows("open.txt");
    EXPECT_NE(rows("open.txt").find("   tag = 66 'B'"), std::string::npos) << rows("open.txt");
    EXPECT_NE(rows("open.txt").find("+table = {1 '\\001', 2 '\\002', 3 '\\003', 0 '\\000'}"), std::string::npos) << rows("open.txt");
    EXPECT_NE(rows("both.txt").find("-table = "), std::string::npos) << rows("both.txt");
    EXPECT_NE(rows("both.txt").find("   [2] = 3 '\\003'"), std::string::npos) << rows("both.txt");
    EXPECT_NE(rows("closed.txt").find("+origin = "), std::string::npos) << rows("closed.txt");
    EXPECT_EQ(rows("closed.txt").find("   x = 10"), std::string::npos) << rows("closed.txt");
}

TEST_F(Source_view_screen, MissingSourceIsNamedAndStepsGoOn) {
    Copy_program("frames", false);
    ASSERT_EQ(Run_program("ALT-V F8 DUMP s.txt F8 DUMP t.txt"), 0) << Read("err.txt");
    EXPECT_EQ(Row("s.txt", 2).rfind(" Source file not found: frames.c ", 0), 0u) << Read("s.txt");
    EXPECT_EQ(Row("s.txt", 3).rfind(" looked for " + (dir / "debug/frames.c").string().substr(0, 60), 0), 0u)
        << Read("s.txt");
    const int call = Line("    result = fact(5);");
    EXPECT_EQ(Where("t.txt"), "frames.c:" + std::to_string(call) + " in main  " + Pc_of(call));
}

// Another program loaded: the view shows its files, not the last one's.
TEST_F(Source_view_screen, AnotherProgramStartsTheViewAfresh) {
    Copy_program("frames");
    Copy_program("types");
    ASSERT_EQ(Run_program("ALT-V F8 F7 DUMP types.txt ESC ESC \"F\" \"L\" \"debug/frames.ihx\" ENTER ALT-V "
                          "DUMP frames.txt",
                          "--8052"),
              0)
        << Read("err.txt");
    EXPECT_EQ(Row("types.txt", 1).rfind(" C source  types.c ", 0), 0u) << Read("types.txt");
    EXPECT_EQ(Row("frames.txt", 1).rfind(" C source  frames.c ", 0), 0u) << Read("frames.txt");
    EXPECT_EQ(Where("frames.txt"), "no C line  PC=0000");
    EXPECT_EQ(Row("frames.txt", 2).rfind("      1  /* Frames: ", 0), 0u) << Read("frames.txt");
}

TEST_F(Source_view_screen, WithoutACdbTheKeySaysSoAndTheScreenStays) {
    Write("p.hex", Hex_text({{0x0000, {0x80, 0xFE}}}));  // SJMP $
    ASSERT_EQ(Run("SPACE DUMP before.txt ALT-V DUMP alert.txt SPACE DUMP after.txt", "p.hex"), 0)
        << Read("err.txt");
    EXPECT_EQ(Row("alert.txt", 25).rfind(" No C level", 0), 0u) << Read("alert.txt");
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(Row("alert.txt", r), Row("before.txt", r)) << r;
    EXPECT_EQ(Read("after.txt"), Read("before.txt"));
}

}  // namespace
}  // namespace tavro::e2e
