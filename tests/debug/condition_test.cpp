#include "debug/condition.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/sfr_access.h"
#include "core/sfr_table.h"

namespace tavro {
namespace {

struct Compile_row {
    const char* name;
    const char* text;
    int error;
    int position;
};

std::ostream& operator<<(std::ostream& os, const Compile_row& r) { return os << r.name; }

class Compile_condition_test : public ::testing::TestWithParam<Compile_row> {};

TEST_P(Compile_condition_test, ErrorCodeAndPosition) {
    const Compile_row& row = GetParam();
    const Compiled_text r = Compile_condition(row.text);
    EXPECT_EQ(r.error, row.error) << row.text;
    if (row.error != 0) {
        EXPECT_EQ(r.position, row.position) << row.text;
    }
}

const Compile_row compile_rows[] = {
    {"DefaultAPlusB", "A + B = 0", 0, 0},
    {"DefaultR0", "R0 > 5", 0, 0},
    {"DefaultSpMask", "SP & 07 = 0", 0, 0},
    {"DefaultRs", "RS = 3", 0, 0},
    {"DefaultPcSp", "PC = SP", 0, 0},
    {"EmptyText", "", 2, 1},
    {"OnlyBlanks", "    ", 2, 1},
    {"CarryWithTwo", "CY = 2", 8, 0},
    {"ByteWith100", "A = 100", 8, 0},
    {"NoSymbolAtAll", "0 = 1", 8, 0},
    {"PcWithWord", "PC = 1234", 0, 0},
    {"ZeroInLeftSum", "A + 0 = B", 6, 5},
    {"ZeroInParentheses", "A + (0) = B", 6, 6},
    {"DoubleZeroDigits", "A + 00 = B", 6, 6},
    {"ZeroAfterLeadingBlanks", "  A + 0 = B", 6, 7},
    {"ZeroInRightSum", "B = A + 0", 7, 9},
    {"ZeroLastOfRight", "A = 1 + 0", 7, 9},
    {"ZeroAlone", "A = 0", 0, 0},
    {"TwoEquals", "A = B = C", 2, 1},
    {"NoRelation", "A + B", 2, 1},
    {"NotEqualIsTwoRelations", "A <> B", 2, 3},
    {"EqualThenGreater", "A => B", 2, 4},
    {"LowerCase", "a = 1", 1, 1},
    {"Comma", "A , B = 1", 1, 3},
    {"Dot", "A = 1.", 1, 6},
    {"FfIsAName", "FF = A", 4, 1},
    {"LeadingZeroMakesNumber", "0FF = A", 0, 0},
    {"DivideByZeroLiteral", "A / 0 = 0FF", 6, 5},
    {"LongNameCut", "ACCUMULATOR = 1", 4, 1},
    {"FiveDigitNumber", "PC = 0FFFF", 0, 0},
    {"NumberTooLarge", "PC = 10000", 5, 5},
    {"UnclosedRight", "A = (B", 5, 4},
    {"EmptyRight", "A = ", 5, 4},
    {"MissingOperand", "A + = B", 4, 1},
    {"TwoOperandsNoOperator", "A = B C", 5, 4},
    {"ParenthesesAroundWhole", "(A = B)", 4, 1},
    {"NestedGroups", "((A + B) * (R0 - 1)) >= 0FF", 0, 0},
    {"LessEqual", "T0 <= 0FFFF", 0, 0},
    {"OneBitSum", "CY + AC = 0", 0, 0},
    {"NineteenItems", "A+A+A+A+A+A+A+A+A+A = 0", 0, 0},
    {"TwentyOneItemsLeft", "A+A+A+A+A+A+A+A+A+A+A = 0", 2, 1},
    {"TwentyOneItemsRight", "0 = A+A+A+A+A+A+A+A+A+A+A", 2, 4},
};

INSTANTIATE_TEST_SUITE_P(Texts, Compile_condition_test, ::testing::ValuesIn(compile_rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Compile_condition, SplitsTextAndGivesWidth) {
    const Compiled_text r = Compile_condition("SP & 07 >= 0");
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.left, "SP & 07 ");
    EXPECT_EQ(r.relation, ">=");
    EXPECT_EQ(r.right, " 0");
    EXPECT_EQ(r.Cond_width, 8);
    EXPECT_EQ(Compile_condition("CY = 1").Cond_width, 1);
    EXPECT_EQ(Compile_condition("A + DPTR = 1").Cond_width, 16);
}

TEST(Compile_condition, ErrorTextsArePadded) {
    EXPECT_EQ(Condition_error_text(2), " Syntax error.                 ");
    EXPECT_EQ(Condition_error_text(8).size(), 31u);
    EXPECT_EQ(Condition_error_text(7), " Null in the Right Expression. ");
    EXPECT_EQ(Condition_error_text(0), "");
}

TEST(Condition_lexer, UnitsAndPositions) {
    Condition_lexer lx("R0 <= 0FF#(PCX)");
    Token t = lx.Next();
    EXPECT_EQ(t.code, 20);  // R0
    EXPECT_EQ(lx.Position(), 3);
    EXPECT_EQ(lx.Next().code, Token_less_equal);
    t = lx.Next();
    EXPECT_EQ(t.code, Token_number);
    EXPECT_EQ(t.value, 0xFF);
    EXPECT_EQ(lx.Position(), 10);
    EXPECT_EQ(lx.Next().code, Token_or);
    EXPECT_EQ(lx.Next().code, Token_open);
    EXPECT_EQ(lx.Next().code, Token_unknown_name);  // PCX
    EXPECT_EQ(lx.Next().code, Token_close);
    EXPECT_EQ(lx.Next().code, Token_end);
    EXPECT_EQ(Condition_lexer("10000").Next().code, Token_number_too_large);
    EXPECT_EQ(Condition_lexer("T1").Next().code, 36);
    EXPECT_EQ(Condition_lexer("TIMER0").Next().code, Token_unknown_name);
}

std::string Postfix_text(const Postfix_side& side) {
    std::string s;
    for (int i = 0; i < side.count; ++i) {
        const Postfix_item& it = side.items[static_cast<std::size_t>(i)];
        if (!s.empty()) s += ' ';
        if (it.kind == 1) {
            s += Condition_symbols[it.code - Token_first_symbol].name;
        } else if (it.kind == 3) {
            s += std::to_string(it.value);
        } else {
            static const char ops[] = "+-*/";
            s += it.code == Token_and ? '&' : it.code == Token_or ? '#' : ops[it.code - Token_plus];
        }
    }
    return s;
}

struct Postfix_row {
    const char* name;
    const char* text;
    const char* left;
};

class Postfix_test : public ::testing::TestWithParam<Postfix_row> {};

TEST_P(Postfix_test, OutputOrder) {
    const Compiled_text r = Compile_condition(GetParam().text);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(Postfix_text(Store_condition(r).left), GetParam().left);
}

const Postfix_row postfix_rows[] = {
    {"SumThenProduct", "A + B * R0 = 1", "A B R0 * +"},
    {"ProductThenSum", "A * B + R0 = 1", "A B * R0 +"},
    {"LeftToRight", "A - B - R0 = 1", "A B - R0 -"},
    {"Group", "(A + B) * R0 = 1", "A B + R0 *"},
    {"Numbers", "A + 2 * 3 - B = 1", "A 2 3 * + B -"},
    {"ProductChain", "A + B * R0 * R1 = 1", "A B R0 * R1 * +"},
    {"TwoProducts", "A * B + R0 * R1 = 1", "A B * R0 R1 * +"},
    {"GroupAfterProduct", "A + B * (R0 + R1) = 1", "A B R0 R1 + * +"},
    {"AndOr", "A & B # R0 = 1", "A B & R0 #"},
    {"Single", "SP = 1", "SP"},
};

INSTANTIATE_TEST_SUITE_P(Sides, Postfix_test, ::testing::ValuesIn(postfix_rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Store_condition, RelationAndMask) {
    struct { const char* text; int relation; int mask; } rows[] = {
        {"A = B", 0, 0xFF}, {"A < B", 1, 0xFF}, {"A <= B", 2, 0xFF},
        {"PC > 1", 3, 0xFFFF}, {"CY >= AC", 4, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const Compiled_condition c = Store_condition(Compile_condition(row.text));
        EXPECT_EQ(c.relation, row.relation);
        EXPECT_EQ(c.Cond_mask, row.mask);
    }
}

class Evaluate_test : public ::testing::Test {
protected:
    bool Holds(const char* text) {
        const Compiled_text r = Compile_condition(text);
        EXPECT_EQ(r.error, 0) << text;
        return Condition_holds(sim->m, Store_condition(r));
    }
    std::uint16_t Left(const char* text) {
        return Evaluate_side(sim->m, Store_condition(Compile_condition(text)), Side::Left);
    }
    std::unique_ptr<Simulator> sim = Make_simulator();
};

TEST_F(Evaluate_test, SumIsModuloTheWidth) {
    sim->m.ACC = 0x80;
    sim->m.B = 0x80;
    EXPECT_TRUE(Holds("A + B = 0"));
    sim->m.B = 0x7F;
    EXPECT_FALSE(Holds("A + B = 0"));
    EXPECT_EQ(Left("A + B = 0"), 0xFF);
}

TEST_F(Evaluate_test, OneBitWidth) {
    sim->m.CY = 1;
    sim->m.AC = 1;
    EXPECT_TRUE(Holds("CY + AC = 0"));
    sim->m.AC = 0;
    EXPECT_FALSE(Holds("CY + AC = 0"));
}

TEST_F(Evaluate_test, IntermediateResultsAreMasked) {
    sim->m.ACC = 16;
    sim->m.B = 16;
    // 16 * 16 = 100 hex, masked to 0 before the division.
    EXPECT_TRUE(Holds("A * B / 2 = 0"));
    sim->m.ACC = 0;
    sim->m.B = 1;
    EXPECT_EQ(Left("A - B = 0FF"), 0xFF);
}

TEST_F(Evaluate_test, DivisionByZeroGivesAllOnes) {
    sim->m.ACC = 0x12;
    sim->m.B = 0;
    EXPECT_TRUE(Holds("A / B = 0FF"));
    sim->m.B = 2;
    EXPECT_FALSE(Holds("A / B = 0FF"));
    EXPECT_EQ(Left("A / B = 1"), 9);
}

TEST_F(Evaluate_test, RegisterBankBase) {
    EXPECT_FALSE(Holds("RS = 3"));
    sim->m.Bank_base = 0x18;
    EXPECT_TRUE(Holds("RS = 18"));
    sim->m.Iram[0x18 + 5] = 0x42;
    EXPECT_EQ(Left("R5 = 1"), 0x42);
    EXPECT_TRUE(Holds("R0 < R5"));
}

TEST_F(Evaluate_test, WordSymbols) {
    sim->m.TH0 = 0x12;
    sim->m.TL0 = 0x34;
    EXPECT_TRUE(Holds("T0 = 1234"));
    sim->m.DPTR = 0xFFFF;
    sim->m.ACC = 1;
    EXPECT_TRUE(Holds("A + DPTR = 0"));
    sim->m.PC = 7;
    EXPECT_TRUE(Holds("PC = SP"));
    sim->m.Sbuf_out = 0x41;
    EXPECT_TRUE(Holds("SBUF = 41"));
    sim->m.Port_latch[1] = 0x0F;
    EXPECT_TRUE(Holds("P1 & 0F0 = 0"));
}

TEST_F(Evaluate_test, Relations) {
    sim->m.ACC = 3;
    sim->m.B = 5;
    EXPECT_FALSE(Holds("A = B"));
    EXPECT_TRUE(Holds("A < B"));
    EXPECT_TRUE(Holds("A <= B"));
    EXPECT_FALSE(Holds("A > B"));
    EXPECT_FALSE(Holds("A >= B"));
    sim->m.B = 3;
    EXPECT_TRUE(Holds("A <= B"));
    EXPECT_TRUE(Holds("A >= B"));
    EXPECT_FALSE(Holds("A < B"));
}

TEST(Init_conditions, BadTextBecomesAEqualsZero) {
    auto sim = Make_simulator();
    const char* texts[] = {"A + B = 0", "a = 1", "SP & 07 = 0", "RS = 3", "PC = SP"};
    for (int k = 0; k < 5; ++k) sim->dbg.Cond_regs[static_cast<std::size_t>(k)].Cond_txt = texts[k];
    sim->dbg.Cond_regs[3].Cond_ON = true;
    Init_conditions(*sim);
    EXPECT_EQ(sim->dbg.Cond_regs[1].Cond_txt, "A = 0");
    EXPECT_EQ(sim->dbg.Cond_regs[0].Cond_txt, "A + B = 0");
    EXPECT_TRUE(sim->dbg.Any_cond_on);
    sim->m.ACC = 0;
    EXPECT_TRUE(Condition_holds(sim->m, sim->dbg.Cond_regs[1].compiled));
    sim->m.ACC = 1;
    EXPECT_FALSE(Condition_holds(sim->m, sim->dbg.Cond_regs[1].compiled));
}

TEST(Set_condition, RefusedTextChangesNothing) {
    auto sim = Make_simulator();
    ASSERT_EQ(Set_condition(*sim, 2, "A = 5").error, 0);
    const Compiled_text r = Set_condition(*sim, 2, "CY = 2");
    EXPECT_EQ(r.error, Cond_unlogical);
    EXPECT_EQ(sim->dbg.Cond_regs[1].Cond_txt, "A = 5");
    sim->m.ACC = 5;
    EXPECT_TRUE(Condition_holds(sim->m, sim->dbg.Cond_regs[1].compiled));
    EXPECT_EQ(Evaluate_side(*sim, 2, Side::Right), 5);
}

}  // namespace
}  // namespace tavro

namespace tavro {
namespace {

// The evaluation form (operands resolved to their fields) against the walk
// over the postfix items, on machine states with every field filled at
// random: every symbol alone, and sides of several terms.
std::vector<std::string> Program_texts() {
    std::vector<std::string> texts;
    const auto add = [&texts](const Condition_symbol& s) {
        const char* number = s.width == 1 ? "1" : s.width == 8 ? "5A" : "1234";
        texts.push_back(std::string(s.name) + " = " + number);
        texts.push_back(std::string(number) + " < " + std::string(s.name));
    };
    for (const Condition_symbol& s : Condition_symbols) add(s);
    for (const Condition_symbol& s : Timer2_condition_symbols) add(s);
    for (const char* t : {"A + B = 0", "SP & 07 = 0", "PC = SP", "R0 > 5", "RS = 18",
                          "(PC - DPTR) / 3 >= T0 # 1", "A * B + R7 <= PSW & 0F",
                          "T1 - T0 > (DPTR / 7) * 2", "CY + OV = AC", "IE # IP & TCON < TMOD - SCON",
                          "(R1 + R2) * (R3 - R4) = SBUF", "P0 + P1 + P2 + P3 >= 10",
                          "T2 - RCAP2L > TL2 * 3"}) {
        texts.emplace_back(t);
    }
    return texts;
}

void Fill_at_random(Machine_state& m, std::uint32_t& seed) {
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    for (auto& b : m.Iram) b = next();
    m.ACC = next();
    m.B = next();
    m.SP = next();
    m.DPTR = static_cast<std::uint16_t>(next() << 8 | next());
    m.PC = static_cast<std::uint16_t>(next() << 8 | next());
    for (auto& p : m.Port_latch) p = next();
    m.Sbuf_out = next();
    m.TL0 = next();
    m.TH0 = next();
    m.TL1 = next();
    m.TH1 = next();
    Set_psw(m, next());
    Set_ie(m, next());
    Set_ip(m, next());
    Set_tcon(m, next());
    Set_tmod(m, next());
    Set_scon(m, next());
    m.Timer2 = true;
    Set_t2con(m, next());
    m.RCAP2L = next();
    m.RCAP2H = next();
    m.TL2 = next();
    m.TH2 = next();
}

class Program_value_test : public ::testing::TestWithParam<std::string> {};

TEST_P(Program_value_test, SameAsThePostfixWalk) {
    const Compiled_text r = Compile_condition(GetParam(), true);
    ASSERT_EQ(r.error, 0) << Condition_error_text(r.error);
    const Compiled_condition c = Store_condition(r);
    auto sim = Make_simulator();
    std::uint32_t seed = 2026;
    for (int pass = 0; pass < 200; ++pass) {
        Fill_at_random(sim->m, seed);
        const std::uint16_t l = Evaluate_side(sim->m, c, Side::Left);
        const std::uint16_t rv = Evaluate_side(sim->m, c, Side::Right);
        ASSERT_EQ(Program_value(sim->m, c.left_program, c.Cond_mask), l) << "pass " << pass;
        ASSERT_EQ(Program_value(sim->m, c.right_program, c.Cond_mask), rv) << "pass " << pass;
        const bool expected = c.relation == 0   ? l == rv
                              : c.relation == 1 ? l < rv
                              : c.relation == 2 ? l <= rv
                              : c.relation == 3 ? l > rv
                                                : l >= rv;
        ASSERT_EQ(Condition_holds(sim->m, c), expected) << "pass " << pass;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Program_value_test, ::testing::ValuesIn(Program_texts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (const char ch : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name + "_" + std::to_string(info.index);
                         });

// A symbol that names an SFR reads what the SFR table says the register
// holds, and it is one of timer 2's symbols exactly when its register is
// one of timer 2's. SBUF is the exception: conditions watch the byte sent.
TEST(Condition_sfr_symbols, ReadTheirRegistersAsTheSfrTableDoes) {
    auto sim = Make_simulator();
    std::uint32_t seed = 51;
    int sfrs = 0;
    const auto check = [&](const Condition_symbol& s, bool timer2_list) {
        const Sfr_entry* entry = Find_sfr(s.name, true);
        if (entry == nullptr || s.width != 8) return;
        ++sfrs;
        EXPECT_EQ(Find_sfr(s.name, false) == nullptr, timer2_list) << s.name;
        const Compiled_text r = Compile_condition(std::string(s.name) + " = 0", true);
        ASSERT_EQ(r.error, 0) << s.name;
        const Compiled_condition c = Store_condition(r);
        for (int pass = 0; pass < 20; ++pass) {
            Fill_at_random(sim->m, seed);
            const std::uint8_t expected = entry->address == 0x99 ? sim->m.Sbuf_out : entry->value(sim->m);
            ASSERT_EQ(Evaluate_side(sim->m, c, Side::Left), expected) << s.name << " pass " << pass;
        }
    };
    for (const Condition_symbol& s : Condition_symbols) check(s, false);
    for (const Condition_symbol& s : Timer2_condition_symbols) check(s, true);
    EXPECT_EQ(sfrs, 18);  // B PSW P3..P0 SP IP IE SCON TCON SBUF TMOD, T2CON RCAP2L RCAP2H TL2 TH2
}

// Timer 2's names exist only with timer 2; there they read its registers.
struct Timer2_name_row {
    const char* name;
    const char* text;
    int width;
    bool holds;  // on the machine below
};

class Timer2_condition_names : public ::testing::TestWithParam<Timer2_name_row> {};

TEST_P(Timer2_condition_names, KnownOnlyWithTimer2) {
    const Timer2_name_row& r = GetParam();
    EXPECT_EQ(Compile_condition(r.text).error, Cond_invalid_left) << "unknown without timer 2";
    const Compiled_text c = Compile_condition(r.text, true);
    ASSERT_EQ(c.error, 0);
    EXPECT_EQ(c.Cond_width, r.width);
    Machine_state m;
    m.TF2 = 1;
    m.TR2 = 1;  // T2CON 84
    m.RCAP2L = 0xD9;
    m.RCAP2H = 0xFF;
    m.TL2 = 0x34;
    m.TH2 = 0x12;
    EXPECT_EQ(Condition_holds(m, Store_condition(c)), r.holds);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Timer2_condition_names,
    ::testing::Values(Timer2_name_row{"T2con", "T2CON = 84", 8, true},
                      Timer2_name_row{"Rcap2l", "RCAP2L = 0D9", 8, true},
                      Timer2_name_row{"Rcap2h", "RCAP2H < 0FF", 8, false},
                      Timer2_name_row{"Tl2", "TL2 = 34", 8, true},
                      Timer2_name_row{"Th2", "TH2 > 12", 8, false},
                      Timer2_name_row{"T2", "T2 = 1234", 16, true},
                      Timer2_name_row{"Tf2", "TF2 = 1", 1, true},
                      Timer2_name_row{"Exf2", "EXF2 = 1", 1, false},
                      Timer2_name_row{"Mixed", "T2 - RCAP2L = 115B", 16, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
