#include "debug/condition_pass.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/sfr_access.h"

namespace tavro {
namespace {

// The register fields of the machine, from PC up to the cycle count: what
// the tests below scramble. Timer2 is a bool and stays 0 or 1.
constexpr std::size_t First_field = offsetof(Machine_state, PC);
constexpr std::size_t End_of_fields = offsetof(Machine_state, ntp);
constexpr std::size_t Timer2_field = offsetof(Machine_state, Timer2);

void Set_byte(Machine_state& m, std::size_t offset, unsigned value) {
    auto* bytes = reinterpret_cast<unsigned char*>(&m);
    bytes[offset] = static_cast<unsigned char>(offset == Timer2_field ? value & 1 : value);
}

bool In_windows(const Field_windows& w, std::size_t offset) {
    for (int k = 0; k < w.count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (offset >= w.offset[i] && offset < w.offset[i] + 8 &&
            ((w.mask[i] >> (8 * (offset - w.offset[i]))) & 0xFF) != 0)
            return true;
    }
    return false;
}

struct Assembled_row {
    const char* name;
    std::uint8_t (*assemble)(const Machine_state&);
};

void PrintTo(const Assembled_row& r, std::ostream* out) { *out << r.name; }

class Assembled_windows : public ::testing::TestWithParam<Assembled_row> {};

// A register is assembled again only when its windows change: a field it
// reads outside them would leave a run's test with a stale value.
TEST_P(Assembled_windows, NothingOutsideTheWindowsChangesTheValue) {
    const Assembled_row& r = GetParam();
    const Field_windows w = Windows_of(r.assemble);
    ASSERT_GT(w.count, 0);
    for (int k = 0; k < w.count; ++k) EXPECT_LE(w.offset[static_cast<std::size_t>(k)] % 64, 56u) << "a load across a line";
    std::mt19937 random(7);
    auto m = std::make_unique<Machine_state>();
    for (int round = 0; round < 300; ++round) {
        for (std::size_t b = First_field; b < End_of_fields; ++b) Set_byte(*m, b, random() % 4);
        const std::uint8_t before = r.assemble(*m);
        for (std::size_t b = First_field; b < End_of_fields; ++b)
            if (!In_windows(w, b)) Set_byte(*m, b, random());
        ASSERT_EQ(r.assemble(*m), before) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Registers, Assembled_windows,
    ::testing::Values(Assembled_row{"PSW", &Psw_value}, Assembled_row{"IE", &Ie_value},
                      Assembled_row{"IP", &Ip_value}, Assembled_row{"TCON", &Tcon_value},
                      Assembled_row{"TMOD", &Tmod_value}, Assembled_row{"SCON", &Scon_value},
                      Assembled_row{"T2CON", &T2con_value}),
    [](const ::testing::TestParamInfo<Assembled_row>& info) { return std::string(info.param.name); });

TEST(Assembled_windows, OtherFunctionsHaveNone) {
    EXPECT_EQ(Windows_of(&Pcon_value).count, 0);
    EXPECT_EQ(Windows_of(nullptr).count, 0);
}

struct Pass_row {
    const char* name;
    std::vector<const char*> conditions;  // registers 1.. switched on
};

void PrintTo(const Pass_row& r, std::ostream* out) { *out << r.name; }

class Condition_pass_test : public ::testing::TestWithParam<Pass_row> {};

// Any, over a walk of states where a few fields change at a time (often
// back to what they were), is the or of every register's own evaluation.
TEST_P(Condition_pass_test, HoldsExactlyWhenSomeRegisterHolds) {
    const Pass_row& r = GetParam();
    auto sim = Make_simulator();
    sim->s.Processor_mode = Processor_kind::I8052;
    sim->m.Timer2 = true;
    Init_conditions(*sim);
    for (std::size_t k = 0; k < r.conditions.size(); ++k) {
        ASSERT_EQ(Set_condition(*sim, static_cast<int>(k + 1), r.conditions[k]).error, 0) << r.conditions[k];
        sim->dbg.Cond_regs[k].Cond_ON = true;
    }
    Update_any_cond_on(*sim);
    Machine_state& m = sim->m;
    std::mt19937 random(11);
    // Small values, so that every register holds now and then.
    for (std::size_t b = First_field; b < End_of_fields; ++b) Set_byte(m, b, random() % 2);
    Condition_pass pass(*sim);
    ASSERT_EQ(pass.Count(), static_cast<int>(r.conditions.size()));
    int hits = 0;
    for (int step = 0; step < 4000; ++step) {
        bool expected = false;
        for (const Cond_reg& c : sim->dbg.Cond_regs)
            expected |= c.Cond_ON && Condition_holds(m, c.compiled);
        ASSERT_EQ(pass.Any(m), expected) << "step " << step;
        hits += expected ? 1 : 0;
        // Some steps change nothing, so that an unchanged register is asked again.
        for (int n = static_cast<int>(random() % 3); n > 0; --n) {
            const std::size_t b = First_field + random() % (End_of_fields - First_field);
            const unsigned v = random() % 4;
            Set_byte(m, b, v == 3 ? random() : v);
        }
        if (random() % 8 == 0) m.Iram[random() % 32] = static_cast<std::uint8_t>(random() % 4);
    }
    EXPECT_GT(hits, 0) << "the walk never met a state where a register holds";
}

INSTANTIATE_TEST_SUITE_P(
    Sets, Condition_pass_test,
    ::testing::Values(
        Pass_row{"Byte", {"SP = 1"}},
        Pass_row{"TwoOnOneByte", {"SP = 0", "SP >= 2"}},
        Pass_row{"OneBitFlag", {"CY = 1"}},
        Pass_row{"ProgramCounter", {"PC < 2"}},
        Pass_row{"TimerPairs", {"T0 <= 1", "T1 >= 0FF00"}},
        Pass_row{"BankRegisters", {"R0 = 1", "R3 > 0", "R0 = 2"}},
        Pass_row{"Assembled", {"TMOD >= 80"}},
        Pass_row{"AssembledSharingWindows", {"IE >= 0C0", "IP = 0C0", "PSW > 80"}},
        Pass_row{"Timer2", {"T2CON = 0", "T2 = 1"}},
        Pass_row{"SeveralTerms", {"A + B = 1", "30 < A"}},
        Pass_row{"NeverHolds", {"SP < 0", "A = 1"}},
        Pass_row{"FiveKinds", {"SP = 0", "PC = 1", "R1 = 1", "T1 = 0", "TCON = 0"}},
        Pass_row{"FiveAssembled", {"PSW = 0", "IE = 0E0", "TCON >= 0C0", "SCON = 0", "TMOD < 40"}}),
    [](const ::testing::TestParamInfo<Pass_row>& info) { return std::string(info.param.name); });

TEST(Condition_pass, NoneWhileConditionsAreOffAsAWhole) {
    auto sim = Make_simulator();
    Init_conditions(*sim);
    ASSERT_EQ(Set_condition(*sim, 1, "A = 0").error, 0);
    sim->dbg.Cond_regs[0].Cond_ON = true;
    sim->dbg.Any_cond_on = false;
    EXPECT_EQ(Condition_pass(*sim).Count(), 0);
}

}  // namespace
}  // namespace tavro
