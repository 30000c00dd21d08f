// Go in trace mode stops on the conditions at the same instruction as a
// loop of single steps that evaluates every register switched on after
// every instruction, whatever form (quick or not) the trace loop picks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cycle_test_host.h"
#include "core/defaults.h"
#include "core/instruction_cycle.h"
#include "core/sfr_access.h"
#include "debug/condition.h"
#include "debug/run_control.h"
#include "files/intel_hex.h"

namespace tavro {
namespace {

struct Trace_case {
    const char* name;
    const char* hex;
    std::vector<const char*> conditions;  // registers 1.. switched on
    bool any_cond_on = true;
};

void PrintTo(const Trace_case& c, std::ostream* out) { *out << c.name; }

class Zero_clock final : public Wall_clock {
public:
    double Seconds() override { return 0.0; }
};

constexpr long Limit = 300000;

// Ends a run that no condition stops at the poll after Limit cycles.
class Limit_host : public test::Cycle_test_host {
public:
    const Simulator* sim = nullptr;
    int Poll_key() override { return sim->m.ntp >= Limit ? ' ' : 0; }
};

std::unique_ptr<Simulator> Prepare(const Trace_case& c, Limit_host& host) {
    auto sim = Make_simulator();
    Load_defaults(*sim);
    sim->host = &host;
    host.sim = sim.get();
    Init_conditions(*sim);
    const auto r = Load_hex_file(*sim, std::string(TAVRO_SOURCE_DIR) + "/" + c.hex);
    EXPECT_TRUE(r.ok()) << r.error;
    Hardware_reset(*sim);
    sim->m.PC = r.has_end_record ? r.end_address : 0;
    sim->s.Run_mode = 1;
    sim->s.Fast_flag = 0;
    sim->s.Watch_flag = 0;
    for (std::size_t k = 0; k < c.conditions.size(); ++k) {
        EXPECT_EQ(Set_condition(*sim, static_cast<int>(k + 1), c.conditions[k]).error, 0)
            << c.conditions[k];
        sim->dbg.Cond_regs[k].Cond_ON = true;
    }
    Update_any_cond_on(*sim);
    if (!c.any_cond_on) sim->dbg.Any_cond_on = false;  // as a settings file may hold it
    return sim;
}

class Trace_conditions : public ::testing::TestWithParam<Trace_case> {};

TEST_P(Trace_conditions, StopWhereSingleStepsFindTheFirstHit) {
    const Trace_case& c = GetParam();
    Limit_host one_host, go_host;
    auto one = Prepare(c, one_host);
    auto go = Prepare(c, go_host);

    // Reference: every register evaluated after every instruction.
    std::vector<int> expected_hits;
    one->run.Last_key = '.';
    one->run.Poll_limit = 255;
    one->run.Poll_counter = 1;
    while (one->run.Last_key != ' ') {
        Instruction_step(*one, true);
        After_instruction(*one);
        for (int k = 1; k <= 5; ++k) {
            const Cond_reg& r = one->dbg.Cond_regs[static_cast<std::size_t>(k - 1)];
            if (one->dbg.Any_cond_on && r.Cond_ON && Condition_holds(one->m, r.compiled))
                expected_hits.push_back(k);
        }
        if (!expected_hits.empty()) break;
    }

    Zero_clock clock;
    const Run_result result = Go(*go, clock);
    EXPECT_EQ(go->m.PC, one->m.PC);
    EXPECT_EQ(go->m.ntp, one->m.ntp);
    if (expected_hits.empty()) {
        EXPECT_EQ(result.reason.kind, Stop_kind::User);
    } else {
        // The lowest register that holds names the stop.
        EXPECT_EQ(result.reason.kind, Stop_kind::Condition);
        EXPECT_EQ(result.reason.number, expected_hits.front());
    }
}

// Stops at different points of the programs: bytes, the 16-bit PC and
// DPTR, a timer pair, a register of the bank in use, assembled registers,
// sides of several terms, numbers left of the relation, and registers that
// never hold.
INSTANTIATE_TEST_SUITE_P(
    Conditions, Trace_conditions,
    ::testing::Values(
        Trace_case{"ByteEqual", "bench/programs/alu.hex", {"B = 7"}},
        Trace_case{"StackPointer", "bench/programs/alu.hex", {"SP > 61"}},
        Trace_case{"ProgramCounter", "bench/programs/alu.hex", {"PC > 0040"}},
        Trace_case{"DataPointer", "bench/programs/crc32.hex", {"DPTR >= 0FF00"}},
        Trace_case{"TimerPair", "bench/programs/timer0.hex", {"T0 = 9C9F"}},
        Trace_case{"BankRegister", "bench/programs/alu.hex", {"R3 > 0F0"}},
        Trace_case{"Assembled", "bench/programs/timer0.hex", {"TCON & 10 = 10"}},
        Trace_case{"AssembledAlone", "bench/programs/timer0.hex", {"IE = 0E2"}},
        Trace_case{"AssembledHoldsFromTheStart", "bench/programs/alu.hex", {"TMOD = 0"}},
        Trace_case{"TwoOnOneByte", "bench/programs/alu.hex", {"SP = 0", "SP > 61"}},
        Trace_case{"Never", "bench/programs/crc32.hex", {"PC = 0FFF0"}},
        Trace_case{"NumberOnTheLeft", "bench/programs/alu.hex", {"30 < A"}},
        Trace_case{"SeveralTerms", "bench/programs/alu.hex", {"A + B = 1"}},
        Trace_case{"NeverBelowZero", "bench/programs/alu.hex", {"SP < 0", "B > 0FF"}},
        Trace_case{"FiveTheThirdHolds", "bench/programs/alu.hex",
                   {"SP = 0", "PC = 0FFF0", "B = 5", "T1 = 0FFFF", "TMOD = 0FF"}},
        Trace_case{"FiveNoneHolds", "bench/programs/crc32.hex",
                   {"SP = 0", "PC = 0FFF0", "SP >= 7F", "T1 = 0FFFF", "TMOD = 0FF"}},
        Trace_case{"SwitchedOffAsAWhole", "bench/programs/alu.hex", {"B = 7"}, false}),
    [](const ::testing::TestParamInfo<Trace_case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
