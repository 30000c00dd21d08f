// Stepping by C lines on frames.c (tests/cprog/debug): every stop checked
// against the line table, calls stepped into and over, returns, interrupts
// run through.
#include "debug/c_stepping.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "core/sfr_access.h"
#include "files/intel_hex.h"
#include "files/symbols.h"

namespace tavro {
namespace {

class C_stepping : public ::testing::Test {
protected:
    void SetUp() override {
        sim->s.Fast_flag = 1;
        Hardware_reset(*sim);
        const std::string hex = Dir() + "frames.ihx";
        const auto r = Load_hex_file(*sim, hex);
        ASSERT_TRUE(r.ok()) << r.error;
        sim->m.PC = r.has_end_record ? r.end_address : 0;
        ASSERT_TRUE(model.Load_beside(hex).loaded);
        file = model.Find_file("frames.c");
        ASSERT_GE(file, 0);
    }

    static std::string Dir() { return std::string(TAVRO_SOURCE_DIR) + "/tests/cprog/debug/"; }

    static int Line(const std::string& text) {
        std::ifstream in(Dir() + "frames.c");
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (line.starts_with(text)) return n;
        }
        ADD_FAILURE() << "no line " << text;
        return 0;
    }

    const C_function& Function(const std::string& name) const {
        for (const C_function& f : model.Functions()) {
            if (f.name == name) return f;
        }
        ADD_FAILURE() << "no function " << name;
        return model.Functions().front();
    }

    std::string Function_at_pc() const {
        const int f = model.Function_at(sim->m.PC);
        return f < 0 ? "" : model.Functions()[static_cast<std::size_t>(f)].name;
    }

    void Run_to_main() {
        const C_step_result r = Run_to_line(*sim, model, file, Function("main").first_line);
        ASSERT_EQ(r.stop, C_step_stop::Done);
        ASSERT_EQ(Function_at_pc(), "main");
    }

    // A stop of a finished step: at the start of a range of the line table.
    void Expect_at_line_start() const {
        const C_line_range* r = model.Range_at(sim->m.PC);
        ASSERT_NE(r, nullptr) << std::hex << sim->m.PC;
        EXPECT_EQ(r->first, sim->m.PC);
        EXPECT_TRUE(model.Is_line_start(sim->m.PC));
    }

    std::unique_ptr<Simulator> sim = Make_simulator();
    C_model model;
    int file = -1;
};

// Into from main: every stop a line start, each a new line, into fact and
// note_depth, until the first character goes out through putchar.
TEST_F(C_stepping, Into_stops_at_each_new_line_and_enters_calls) {
    Run_to_main();
    std::set<std::string> entered;
    int steps = 0;
    const C_line_range* previous = model.Range_at(sim->m.PC);
    while (Function_at_pc() != "putchar" && steps < 500) {
        const C_step_result r = Step_line(*sim, model, C_step_kind::Into);
        ASSERT_EQ(r.stop, C_step_stop::Done) << "step " << steps;
        ++steps;
        Expect_at_line_start();
        const C_line_range* now = model.Range_at(sim->m.PC);
        EXPECT_TRUE(now->line != previous->line || now->file != previous->file || now == previous)
            << "step " << steps << " stayed on line " << now->line;
        EXPECT_EQ(r.location.line, now->line);
        previous = now;
        entered.insert(Function_at_pc());
    }
    EXPECT_EQ(Function_at_pc(), "putchar");
    EXPECT_TRUE(entered.count("fact"));
    EXPECT_TRUE(entered.count("note_depth"));
    EXPECT_TRUE(entered.count("uart_init"));
}

// In the wait loop the timer interrupt comes every millisecond: its handler
// is run through, the steps stay in main.
TEST_F(C_stepping, Into_runs_through_interrupt_handlers) {
    ASSERT_EQ(Run_to_line(*sim, model, file, Line("    while (ticks < 3)")).stop, C_step_stop::Done);
    while (model.Location_at(sim->m.PC).line != Line("    TR0 = 0;")) {
        const C_step_result r = Step_line(*sim, model, C_step_kind::Into);
        ASSERT_EQ(r.stop, C_step_stop::Done);
        ASSERT_EQ(Function_at_pc(), "main") << "line " << r.location.line;
    }
    EXPECT_EQ(model.Print_text(*sim, "ticks"), "3 '\\003'");
}

// Over from main's first line: every stop in main, every line of main with
// code visited, in source order but for the loop.
TEST_F(C_stepping, Over_stays_in_the_function_and_visits_its_lines) {
    Run_to_main();
    const C_function& main_fn = Function("main");
    std::set<int> main_lines;
    for (const C_line_range& r : model.Line_ranges()) {
        if (r.first >= main_fn.first && r.first <= main_fn.last && r.file == file) main_lines.insert(r.line);
    }
    main_lines.erase(model.Location_at(main_fn.last).line);  // its "}": finished() never returns
    std::set<int> visited{model.Location_at(sim->m.PC).line};
    const int finish = Line("    finished();");
    int steps = 0;
    int last_line = 0;
    const int loop_first = Line("    while (ticks < 3)"), loop_last = Line("        waited++;");
    while (model.Location_at(sim->m.PC).line != finish && steps < 1000) {
        const C_step_result r = Step_line(*sim, model, C_step_kind::Over);
        ASSERT_EQ(r.stop, C_step_stop::Done);
        ++steps;
        Expect_at_line_start();
        ASSERT_EQ(Function_at_pc(), "main") << "line " << r.location.line;
        const bool in_loop = r.location.line >= loop_first && r.location.line <= loop_last;
        if (!in_loop) {
            EXPECT_GT(r.location.line, last_line);
        }
        last_line = r.location.line;
        visited.insert(r.location.line);
    }
    EXPECT_EQ(visited, main_lines);
    // The interrupt did its work while the loop was stepped over.
    EXPECT_EQ(model.Print_text(*sim, "ticks"), "3 '\\003'");
}

TEST_F(C_stepping, Out_returns_to_the_caller_and_over_then_finishes_its_line) {
    const C_step_result to = Run_to_line(*sim, model, file, Function("note_depth").first_line);
    ASSERT_EQ(to.stop, C_step_stop::Done);
    ASSERT_EQ(Function_at_pc(), "note_depth");
    const int depth = Call_depth(*sim);
    const std::uint16_t return_address = sim->m.Nesting_table[static_cast<std::size_t>(depth)].return_address;

    C_step_result r = Step_line(*sim, model, C_step_kind::Out);
    ASSERT_EQ(r.stop, C_step_stop::Done);
    EXPECT_EQ(sim->m.PC, return_address);
    EXPECT_EQ(Call_depth(*sim), depth - 1);
    EXPECT_EQ(Function_at_pc(), "fact");
    // The call was the last instruction of its line.
    EXPECT_EQ(r.location.line, Line("        return 1;"));

    // "return 1" jumps to the function's end, the line of its "}".
    r = Step_line(*sim, model, C_step_kind::Over);
    ASSERT_EQ(r.stop, C_step_stop::Done);
    EXPECT_EQ(r.location.line, model.Location_at(Function("fact").last).line);
    EXPECT_EQ(Function_at_pc(), "fact");
    // Out of fact(1) lands in fact(2), the recursion one level up.
    const int fact_depth = Call_depth(*sim);
    r = Step_line(*sim, model, C_step_kind::Out);
    EXPECT_EQ(Call_depth(*sim), fact_depth - 1);
    EXPECT_EQ(Function_at_pc(), "fact");
    EXPECT_EQ(r.location.line, Line("    below = fact(n - 1);"));
}

TEST_F(C_stepping, A_break_address_ends_a_step_over_and_a_budget_ends_any_step) {
    Run_to_main();
    ASSERT_EQ(Run_to_line(*sim, model, file, Line("    result = fact(5);")).stop, C_step_stop::Done);
    C_step_limits limits;
    limits.max_instructions = 1;
    C_step_result r = Step_line(*sim, model, C_step_kind::Over, limits);
    EXPECT_EQ(r.stop, C_step_stop::Limit);
    EXPECT_EQ(r.instructions, 1u);

    Stop_addresses breaks;
    breaks.Add(Function("note_depth").first);
    limits = {};
    limits.breaks = &breaks;
    r = Step_line(*sim, model, C_step_kind::Over, limits);
    EXPECT_EQ(r.stop, C_step_stop::Break);
    EXPECT_EQ(sim->m.PC, Function("note_depth").first);

    // In main there is nothing to return to.
    ASSERT_EQ(Run_to_line(*sim, model, file, Line("    TR0 = 0;")).stop, C_step_stop::Done);
    EXPECT_EQ(model.Print_text(*sim, "ticks"), "3 '\\003'");
    EXPECT_EQ(Step_line(*sim, model, C_step_kind::Out).stop, C_step_stop::Not_possible);
    EXPECT_EQ(Run_to_line(*sim, model, file, 9999).stop, C_step_stop::Not_possible);
}

// Without a .cdb an assembler listing's lines are the line table: a step
// over the delay loop's line runs the loop through.
TEST(C_stepping_assembler, Steps_by_the_lines_of_a_listing) {
    const std::string hex = std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/record_toggle.hex";
    auto sim = Make_simulator();
    sim->s.Fast_flag = 1;
    Hardware_reset(*sim);
    ASSERT_TRUE(Load_hex_file(*sim, hex).ok());
    sim->m.PC = 0;
    C_model model;
    EXPECT_FALSE(model.Load_beside(hex).loaded);
    std::string warnings;
    model.Add_listing_lines(Load_symbols_beside(hex, &warnings));
    ASSERT_TRUE(model.Loaded());
    EXPECT_FALSE(model.Has_c_level());
    const int file = model.Find_file("record_toggle.asm");
    ASSERT_GE(file, 0);
    EXPECT_EQ(model.Location_at(0x000A).line, 10);  // djnz r6, loop
    for (int expected : {5, 6, 7}) {
        const C_step_result r = Step_line(*sim, model, C_step_kind::Over);
        ASSERT_EQ(r.stop, C_step_stop::Done);
        EXPECT_EQ(r.location.line, expected);
    }
    // "dly: djnz r7, dly" jumps to its own start: one round a step.
    C_step_result r = Step_line(*sim, model, C_step_kind::Over);
    EXPECT_EQ(r.location.line, 7);
    EXPECT_EQ(sim->m.PC, 0x0006);
    EXPECT_EQ(r.instructions, 1u);
    r = Run_to_line(*sim, model, file, 8);
    ASSERT_EQ(r.stop, C_step_stop::Done);
    EXPECT_EQ(sim->m.PC, 0x0008);
    EXPECT_EQ(sim->m.Iram[7], 0);  // R7 counted down
}

}  // namespace
}  // namespace tavro
