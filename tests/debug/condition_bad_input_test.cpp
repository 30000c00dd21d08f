// Bad condition texts as a user can type them: malformed, cut short,
// oversized, binary and empty. Each is refused with its code and position
// and leaves the register as it was.
#include <gtest/gtest.h>

#include <string>

#include "core/defaults.h"
#include "debug/condition.h"

namespace tavro {
namespace {

struct Text_row {
    const char* name;
    std::string text;
    int error;
    int position;
};

void PrintTo(const Text_row& row, std::ostream* out) { *out << row.name; }

class Condition_bad_input : public ::testing::TestWithParam<Text_row> {};

TEST_P(Condition_bad_input, IsRefusedWithItsPlaceAndChangesNothing) {
    const Text_row& row = GetParam();
    auto sim = Make_simulator();
    Load_defaults(*sim);
    Init_conditions(*sim);
    const Cond_reg before = sim->dbg.Cond_regs[1];

    const Compiled_text result = Set_condition(*sim, 2, row.text);
    EXPECT_EQ(result.error, row.error);
    EXPECT_EQ(result.position, row.position);
    EXPECT_EQ(Condition_error_text(row.error).size(), 31u);

    const Cond_reg& after = sim->dbg.Cond_regs[1];
    EXPECT_EQ(after.Cond_txt, before.Cond_txt);
    EXPECT_EQ(after.Cond_ON, before.Cond_ON);
    EXPECT_EQ(after.compiled.relation, before.compiled.relation);
    EXPECT_EQ(after.compiled.Cond_mask, before.compiled.Cond_mask);
    EXPECT_EQ(after.compiled.left.count, before.compiled.left.count);
    EXPECT_EQ(after.compiled.right.count, before.compiled.right.count);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Condition_bad_input,
    ::testing::Values(
        // malformed
        Text_row{"LowerCase", "a = 1", Cond_illegal_character, 1},
        Text_row{"Comma", "A = 1,2", Cond_illegal_character, 6},
        Text_row{"TabBetween", "A\t= 1", Cond_illegal_character, 2},
        Text_row{"TwoRelations", "A = B = C", Cond_syntax_error, 1},
        Text_row{"NotEqualAsTwoRelations", "A <> B", Cond_syntax_error, 3},
        Text_row{"NoRelation", "A + B", Cond_syntax_error, 1},
        Text_row{"NameForANumber", "FF = A", Cond_invalid_left, 1},
        Text_row{"OperatorsInARow", "A = B + * C", Cond_invalid_right, 4},
        Text_row{"ZeroInASum", "A + 0 = B", Cond_null_left, 5},
        Text_row{"NumberWiderThanTheSymbol", "CY = 2", Cond_unlogical, 0},
        Text_row{"OnlyNumbers", "1 = 1", Cond_unlogical, 0},
        // cut short
        Text_row{"SumWithoutItsOperand", "A + = 1", Cond_invalid_left, 1},
        Text_row{"NothingRightOfTheRelation", "A = ", Cond_invalid_right, 4},
        Text_row{"GroupNotClosed", "(A = 1", Cond_invalid_left, 1},
        Text_row{"RightGroupNotClosed", "A = (1", Cond_invalid_right, 4},
        Text_row{"OnlyARelation", "=", Cond_invalid_left, 1},
        // oversized
        Text_row{"NumberOfFiveHexDigits", "PC = 10000", Cond_invalid_right, 5},
        Text_row{"NameBeyondSixLetters", "ACCUMULATOR = 1", Cond_invalid_left, 1},
        Text_row{"TwentyOneItemsLeft", "A+A+A+A+A+A+A+A+A+A+A = 1", Cond_syntax_error, 1},
        Text_row{"TwentyOneItemsRight", "1 = A+A+A+A+A+A+A+A+A+A+A", Cond_syntax_error, 4},
        Text_row{"RelationBeyondTheEightiethCharacter", "A" + std::string(80, ' ') + "= 1",
                 Cond_syntax_error, 1},
        // binary
        Text_row{"NulByte", std::string("A = \0", 5), Cond_illegal_character, 5},
        Text_row{"Utf8Letter", "A = \xC3\xA9", Cond_illegal_character, 5},
        Text_row{"EscapeSequence", "\x1B[2J", Cond_illegal_character, 1},
        Text_row{"HighBytes", "\xFF\xFE", Cond_illegal_character, 1},
        // empty
        Text_row{"Empty", "", Cond_syntax_error, 1},
        Text_row{"OnlyBlanks", "     ", Cond_syntax_error, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
