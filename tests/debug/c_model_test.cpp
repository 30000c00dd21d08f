// The C model on programs built by SDCC with --debug (tests/cprog/debug,
// build.sh there): line table, variables of every space and type, frames of
// recursion and of an interrupt handler, conditions with C names.
#include "debug/c_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/sfr_access.h"
#include "debug/run_control.h"
#include "files/intel_hex.h"
#include "files/temp_dir.h"

namespace tavro {
namespace {

std::string Program(const std::string& name) {
    return std::string(TAVRO_SOURCE_DIR) + "/tests/cprog/debug/" + name;
}

std::string Name_of(const C_model& model, const C_frame& f) {
    return f.function < 0 ? "?" : model.Functions()[static_cast<std::size_t>(f.function)].name;
}

class C_program : public ::testing::Test {
protected:
    void Load(const std::string& name, Processor_kind chip = Processor_kind::I8031) {
        sim->s.Processor_mode = chip;
        sim->s.Fast_flag = 1;
        Hardware_reset(*sim);
        const auto r = Load_hex_file(*sim, Program(name + ".ihx"));
        ASSERT_TRUE(r.ok()) << r.error;
        sim->m.PC = r.has_end_record ? r.end_address : 0;
        const C_load_result cl = model.Load_beside(Program(name + ".ihx"));
        ASSERT_TRUE(cl.loaded) << cl.warning;
    }

    std::uint16_t Function(const std::string& name) const {
        for (const C_function& f : model.Functions()) {
            if (f.name == name) return f.first;
        }
        ADD_FAILURE() << "no function " << name;
        return 0;
    }

    // Runs until the PC reaches address (after at least one instruction).
    void Run_to(std::uint16_t address, int times = 1) {
        Stop_addresses stops;
        stops.Add(address);
        Fast_run_limits limits;
        limits.stop_at = &stops;
        limits.max_instructions = 5'000'000;
        for (int i = 0; i < times; ++i) {
            const Fast_run_result r = Run_fast_limited(*sim, limits);
            ASSERT_EQ(r.stop, Fast_stop::Stop_address) << "never reached " << std::hex << address;
        }
    }

    std::string Print(const std::string& expr, const C_frame* frame = nullptr) const {
        const C_eval_result r = model.Evaluate(*sim, expr, frame);
        return r.ok ? model.Format(*sim, r) : "error: " + r.error;
    }

    // The number of the first line of a source file that starts with text.
    static int Source_line(const std::string& file, const std::string& text) {
        std::ifstream in(Program(file));
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (line.starts_with(text)) return n;
        }
        ADD_FAILURE() << "no line " << text << " in " << file;
        return 0;
    }

    std::unique_ptr<Simulator> sim = Make_simulator();
    C_model model;
};

// Each range starts at a line record's address, ranges do not overlap, and
// every address of a range is that line's.
TEST_F(C_program, Line_table_covers_each_function_with_its_lines) {
    Load("types", Processor_kind::I8052);
    const int file = model.Find_file("types.c");
    ASSERT_GE(file, 0);
    EXPECT_EQ(model.Find_file("tests/cprog/debug/types.c"), file);  // a leading folder
    EXPECT_EQ(model.Find_file("TYPES.C"), file);                     // typed upper-cased
    EXPECT_EQ(model.Find_file("other.c"), -1);
    EXPECT_GE(model.Find_file("uart.h"), 0);
    // The source beside the HEX, for a view to read.
    EXPECT_EQ(model.Source_path(file), Program("types.c"));
    // The .cdb says "uart.h"; the listing says where it was read from.
    EXPECT_EQ(std::filesystem::canonical(model.Source_path(model.Find_file("uart.h"))),
              std::filesystem::canonical(std::string(TAVRO_SOURCE_DIR) + "/tests/cprog/uart.h"));

    const auto& ranges = model.Line_ranges();
    ASSERT_FALSE(ranges.empty());
    for (std::size_t i = 0; i + 1 < ranges.size(); ++i) {
        EXPECT_LE(ranges[i].first, ranges[i].last);
        EXPECT_LT(ranges[i].last, ranges[i + 1].first);
    }
    for (const C_line_range& r : ranges) {
        EXPECT_TRUE(model.Is_line_start(r.first));
        const C_location at_first = model.Location_at(r.first);
        const C_location at_last = model.Location_at(r.last);
        EXPECT_EQ(at_first.line, r.line);
        EXPECT_EQ(at_last.line, r.line);
    }

    // main: "void main(void)" and its first statement share one address; the
    // statement names it.
    const std::uint16_t main_start = Function("main");
    const C_location l = model.Location_at(main_start);
    EXPECT_EQ(l.file, file);
    EXPECT_EQ(model.Functions()[static_cast<std::size_t>(l.function)].name, "main");
    std::ifstream source(Program("types.c"));
    std::string text;
    for (int n = 1; n <= l.line && std::getline(source, text); ++n) {
    }
    EXPECT_NE(text.find("uart_init();"), std::string::npos) << "line " << l.line << ": " << text;

    // A comment line has no code: the next line with code is taken.
    int actual = 0;
    const auto a = model.Line_address(file, 1, &actual);
    ASSERT_TRUE(a.has_value());
    EXPECT_GT(actual, 1);
    EXPECT_EQ(model.Location_at(*a).line, actual);
    std::string error;
    EXPECT_EQ(model.Resolve_file_line("types.c:1", &error), a);
    EXPECT_FALSE(model.Resolve_file_line("types.c:9999", &error).has_value());
    EXPECT_NE(error.find("9999"), std::string::npos);
    EXPECT_FALSE(model.Resolve_file_line("nosuch.c:3", &error).has_value());
    EXPECT_NE(error.find("nosuch.c"), std::string::npos);
}

struct Value_case {
    const char* expr;
    const char* printed;
};

void PrintTo(const Value_case& c, std::ostream* os) { *os << c.expr; }

class C_values : public C_program, public ::testing::WithParamInterface<Value_case> {};

// What the program sent for these (types.c prints each) is what the model
// reads at its end; the serial comparison itself runs in the batch tests.
TEST_P(C_values, Read_at_the_end_of_the_program) {
    Load("types", Processor_kind::I8052);
    Run_to(Function("finished"));
    EXPECT_EQ(Print(GetParam().expr), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Every_space_and_type, C_values,
    ::testing::Values(Value_case{"letter", "65 'A'"}, Value_case{"count", "30 '\\036'"},
                      Value_case{"temperature", "-12"}, Value_case{"big", "100000"},
                      Value_case{"ubig", "4000000000"}, Value_case{"ratio", "7.5"},
                      Value_case{"origin", "{x = 10, y = 10, tag = 66 'B'}"},
                      Value_case{"origin.tag", "66 'B'"},
                      Value_case{"fl", "{low = 5, mid = 9, top = 1}"},
                      Value_case{"w.whole", "43981"},
                      Value_case{"w", "{whole = 43981, half = {205 '\\315', 171 '\\253'}}"},
                      Value_case{"shade", "6 '\\006'"},
                      Value_case{"table", "{1 '\\001', 2 '\\002', 3 '\\003', 21 '\\025'}"},
                      Value_case{"table[3]", "21 '\\025'"},
                      Value_case{"far_points[1]", "{x = -7, y = 300, tag = 90 'Z'}"},
                      Value_case{"far_points[1].y", "300"},
                      Value_case{"huge", "72623859790382856"}, Value_case{"paged", "4660"},
                      Value_case{"greeting", "\"hi\""}, Value_case{"flag", "1"},
                      Value_case{"hidden", "7 '\\007'"}, Value_case{"port1", "90 'Z'"},
                      Value_case{"port1_1", "1"}, Value_case{"*generic", "65 'A'"},
                      Value_case{"generic", "0x0021 (data)"}, Value_case{"xptr->tag", "90 'Z'"},
                      Value_case{"*cptr", "104 'h'"}, Value_case{"cptr[1]", "105 'i'"},
                      Value_case{"*iptr", "3 '\\003'"}, Value_case{"*dptr", "-12"},
                      Value_case{"P1", "90"}, Value_case{"SP", "128"},
                      Value_case{"nothing", "error: no symbol \"nothing\""},
                      Value_case{"origin.z", "error: there is no member named z"},
                      Value_case{"table[4]", "error: index 4 is beyond table's 4 elements"}));

TEST_F(C_program, Locals_in_registers_and_in_data_are_read_in_their_frame) {
    Load("types", Processor_kind::I8052);
    // In sum_points(count, 20): total = 50 in R6/R7 once computed, b = 20 in
    // its data parameter, wide = 50000 in R2..R5.
    const auto line_address = [&](const char* text) {
        std::string error;
        const auto at = model.Resolve_file_line("types.c:" + std::to_string(Source_line("types.c", text)), &error);
        EXPECT_TRUE(at.has_value()) << error;
        return at.value_or(0);
    };
    Run_to(line_address("    long wide"));
    EXPECT_EQ(Print("b"), "20");
    EXPECT_EQ(Print("total"), "50");
    const int line = Source_line("types.c", "    checkpoint(1);");
    Run_to(line_address("    checkpoint(1);"));
    EXPECT_EQ(Print("wide"), "50000");
    // In checkpoint, sum_points is the caller: its data parameter is still
    // there, its registers were checkpoint's to use.
    Run_to(Function("checkpoint"));
    const auto stack = model.Call_stack(*sim);
    ASSERT_GE(stack.size(), 3u);
    EXPECT_EQ(model.Functions()[static_cast<std::size_t>(stack[0].function)].name, "checkpoint");
    EXPECT_EQ(model.Functions()[static_cast<std::size_t>(stack[1].function)].name, "sum_points");
    EXPECT_EQ(model.Functions()[static_cast<std::size_t>(stack[2].function)].name, "main");
    EXPECT_EQ(stack[1].location.line, line);
    EXPECT_EQ(Print("b", &stack[1]), "20");
    EXPECT_EQ(Print("total", &stack[1]), "<optimized out>");
    EXPECT_EQ(Print("calls"), "2 '\\002'");  // its static, from main's checkpoint(2)
}

// fact(5) down to fact(1), which calls note_depth: seven frames, each fact
// at its recursive call but the innermost at its call of note_depth.
TEST_F(C_program, Recursion_gives_a_frame_per_call_at_its_line) {
    Load("frames");
    Run_to(Function("note_depth"));
    const auto stack = model.Call_stack(*sim);
    ASSERT_EQ(stack.size(), 7u);
    EXPECT_EQ(Name_of(model, stack[0]), "note_depth");
    const int base_call = Source_line("frames.c", "        note_depth(5);");
    const int recursive_call = Source_line("frames.c", "    below = fact(n - 1);");
    EXPECT_EQ(stack[1].location.line, base_call);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(Name_of(model, stack[static_cast<std::size_t>(k)]), "fact") << k;
        if (k > 1) {
            EXPECT_EQ(stack[static_cast<std::size_t>(k)].location.line, recursive_call) << k;
        }
        EXPECT_FALSE(stack[static_cast<std::size_t>(k)].entered_by_interrupt);
    }
    EXPECT_EQ(Name_of(model, stack[6]), "main");
    EXPECT_EQ(stack[6].location.line, Source_line("frames.c", "    result = fact(5);"));
    // Only the innermost frame's registers are its own: fact(1)'s n is gone
    // once note_depth runs.
    EXPECT_EQ(Print("n", &stack[1]), "<optimized out>");
    EXPECT_EQ(Print("depth_seen"), "0 '\\000'");
}

// The timer interrupt arrives while main waits; its handler runs in bank 1
// and calls a static function.
TEST_F(C_program, An_interrupt_handler_is_a_frame_entered_by_interrupt) {
    Load("frames");
    Run_to(Function("tick_work"));
    const auto stack = model.Call_stack(*sim);
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(Name_of(model, stack[0]), "tick_work");
    EXPECT_TRUE(model.Functions()[static_cast<std::size_t>(stack[0].function)].is_static);
    EXPECT_EQ(Name_of(model, stack[1]), "timer0_isr");
    EXPECT_TRUE(stack[1].entered_by_interrupt);
    EXPECT_TRUE(model.Functions()[static_cast<std::size_t>(stack[1].function)].interrupt);
    EXPECT_EQ(model.Functions()[static_cast<std::size_t>(stack[1].function)].bank, 1);
    EXPECT_EQ(Name_of(model, stack[2]), "main");
    EXPECT_FALSE(stack[2].entered_by_interrupt);
    EXPECT_EQ(stack[2].location.line, Source_line("frames.c", "    while (ticks < 3)"));
    EXPECT_EQ(Print("ticks"), "1 '\\001'");
}

// sum_down(8, 2) is reentrant: its array and its second parameter are on
// the stack, read through each frame's _bp; four frames, four values.
TEST_F(C_program, Stack_variables_of_a_reentrant_function_are_read_per_frame) {
    Load("stack");
    Run_to(Function("probe"));
    const auto stack = model.Call_stack(*sim);
    ASSERT_EQ(stack.size(), 6u);  // probe, four sum_down, main
    EXPECT_EQ(Name_of(model, stack[0]), "probe");
    EXPECT_EQ(Name_of(model, stack[5]), "main");
    const char* parts[] = {"{2, 2}", "{4, 2}", "{6, 2}", "{8, 2}"};
    for (std::size_t k = 1; k <= 4; ++k) {
        EXPECT_EQ(Name_of(model, stack[k]), "sum_down") << k;
        EXPECT_GE(stack[k].frame_pointer, 0) << k;
        EXPECT_EQ(Print("parts", &stack[k]), parts[k - 1]) << k;
        EXPECT_EQ(Print("step", &stack[k]), "2") << k;
        EXPECT_EQ(Print("parts[0]", &stack[k]), std::string(parts[k - 1]).substr(1, 1)) << k;
    }
    EXPECT_EQ(model.Print_text(*sim, "parts"), "<optimized out>");  // not in probe's frame
}

TEST_F(C_program, Conditions_read_c_variables_compiled_once) {
    Load("types", Processor_kind::I8052);
    Run_to(Function("finished"));
    struct Row {
        const char* text;
        bool holds;
    };
    const Row rows[] = {
        {"count = 1E", true},          {"COUNT = 1E", true},  // typed upper-cased
        {"temperature = 0FFF4", true},  {"table[3] = 15", true},
        {"origin.x + origin.y = 14", true}, {"far_points[1].y = 12C", true},
        {"flag = 1", true},            {"port1 = 5A", true},
        {"hidden = 7", true},          {"count < 1E", false},
        {"A = A", true},  // the chip's names keep their meaning
    };
    for (const Row& row : rows) {
        const Compiled_text ct = Compile_condition(row.text, true, &model);
        ASSERT_EQ(ct.error, 0) << row.text << ": " << Condition_error_text(ct.error);
        const Compiled_condition c = Store_condition(ct);
        EXPECT_EQ(Condition_holds(sim->m, c), row.holds) << row.text;
        EXPECT_EQ(Condition_holds_quick(sim->m, c), row.holds) << row.text;
    }
    // Wider than two bytes, not an integer, or unknown: not an operand.
    for (const char* text : {"big = 0", "ratio = 0", "origin = 0", "nosuch = 1"}) {
        const Compiled_text ct = Compile_condition(text, true, &model);
        EXPECT_NE(ct.error, 0) << text;
        EXPECT_FALSE(ct.unknown_name.empty()) << text;
    }
    // Without the program's names a lower-case name is what it always was.
    EXPECT_EQ(Compile_condition("count = 1E").error, Cond_illegal_character);
}

class C_model_files : public testing::Temp_dir_test {};

TEST_F(C_model_files, A_debug_file_that_is_damaged_or_of_another_program_is_ignored) {
    const std::string hex = Path("prog.ihx");
    std::filesystem::copy_file(Program("types.ihx"), hex);
    std::filesystem::copy_file(Program("types.map"), Path("prog.map"));
    C_model model;
    C_load_result r = model.Load_beside(hex);
    EXPECT_FALSE(r.loaded);  // no .cdb: nothing, no warning
    EXPECT_EQ(r.warning, "");
    Write("prog.cdb", "this is not a debug file\n");
    r = model.Load_beside(hex);
    EXPECT_FALSE(r.loaded);
    EXPECT_NE(r.warning.find("prog.cdb"), std::string::npos) << r.warning;
    EXPECT_FALSE(model.Loaded());
    // frames.cdb places main elsewhere than the map beside the HEX does.
    std::filesystem::copy_file(Program("frames.cdb"), Path("prog.cdb"),
                               std::filesystem::copy_options::overwrite_existing);
    r = model.Load_beside(hex);
    EXPECT_FALSE(r.loaded);
    EXPECT_NE(r.warning.find("does not match"), std::string::npos) << r.warning;
    EXPECT_TRUE(model.Line_ranges().empty());
    // The right one is taken.
    std::filesystem::copy_file(Program("types.cdb"), Path("prog.cdb"),
                               std::filesystem::copy_options::overwrite_existing);
    r = model.Load_beside(hex);
    EXPECT_TRUE(r.loaded) << r.warning;
}

struct Bad_cdb_case {
    const char* name;
    const char* text;
};

void PrintTo(const Bad_cdb_case& c, std::ostream* os) { *os << c.name; }

class C_model_bad_input : public ::testing::TestWithParam<Bad_cdb_case> {};

// Damaged records build a model that prints every variable without a crash
// and within bounds; what cannot be placed is <optimized out>.
TEST_P(C_model_bad_input, Builds_and_prints_without_failing) {
    Cdb_info info;
    std::string error;
    if (!Parse_cdb(GetParam().text, info, &error)) {
        EXPECT_FALSE(error.empty());
        return;
    }
    C_model model;
    ASSERT_TRUE(model.Build(info, nullptr, &error)) << error;
    auto sim = Make_simulator();
    for (std::size_t i = 0; i < model.Symbols().size(); ++i) {
        const C_object o = model.Object_of(static_cast<int>(i), nullptr);
        const std::string text = model.Format(*sim, o);
        EXPECT_FALSE(text.empty());
        EXPECT_LT(text.size(), 100000u);
        model.Print_text(*sim, model.Symbols()[i].name + "[3].x->y");
        model.Resolve(model.Symbols()[i].name + ".a[1]");
    }
    for (const C_line_range& r : model.Line_ranges()) EXPECT_LE(r.first, r.last);
    model.Call_stack(*sim);
}

INSTANTIATE_TEST_SUITE_P(
    Records, C_model_bad_input,
    ::testing::Values(
        Bad_cdb_case{"NotADebugFile", "hello\n"},
        Bad_cdb_case{"SelfContainingStruct",
                     "M:m\nT:Fm$loop[({0}S:S$self$0_0$0({4}STloop:S),Z,0,0)]\n"
                     "S:G$v$0_0$0({4}STloop:S),E,0,0\nL:G$v$0_0$0:30\n"},
        Bad_cdb_case{"HugeArrayOfArrays",
                     "M:m\nS:G$a$0_0$0({60000}DA99999999d,DA70000d,SC:U),F,0,0\nL:G$a$0_0$0:0\n"},
        Bad_cdb_case{"ZeroAndNegativeSizes",
                     "M:m\nS:G$z$0_0$0({0}DA0d,SI:S),E,0,0\nS:G$n$0_0$0({-4}SL:S),E,0,0\n"
                     "L:G$z$0_0$0:10\nL:G$n$0_0$0:7F\n"},
        Bad_cdb_case{"GarbageTypeChains",
                     "M:m\nS:G$g$0_0$0({3}DG,DG,DG,DG,QQ:Z),E,0,0\nS:G$h$0_0$0(),E,0,0\n"
                     "S:G$i$0_0$0({2}SB99$99:U),E,0,0\nS:G$j$0_0$0({1}ST:S),E,0,0\n"
                     "L:G$g$0_0$0:7E\nL:G$i$0_0$0:7F\nL:G$j$0_0$0:FFFF\n"},
        Bad_cdb_case{"OddRegistersAndSpaces",
                     "M:m\nF:G$f$0_0$0({2}DF,SV:S),C,0,0,0,0,9\nL:G$f$0$0:100\nL:XG$f$0$0:110\n"
                     "S:Lm.f$r$1_0$1({4}SL:S),R,0,0,[r9,xx,r1]\nS:Lm.f$s$1_0$1({2}SI:S),B,1,-300\n"
                     "S:Lm.f$t$1_0$1({2}SI:S),Q,0,0\nL:C$m.c$0$1_0$1:100\nL:C$m.c$5$1_0$1:FFFF\n"},
        Bad_cdb_case{"StructWithoutRecord", "M:m\nS:G$p$0_0$0({2}DX,STnowhere:S),E,0,0\nL:G$p$0_0$0:20\n"}));

}  // namespace
}  // namespace tavro
