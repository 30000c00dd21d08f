// Run_instructions must give exactly what Instruction_step and
// After_instruction give one by one: the same state, the same polls at the
// same instructions, the same reports and characters.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/cycle_test_host.h"
#include "core/instruction_cycle.h"
#include "core/sfr_access.h"
#include "files/intel_hex.h"

namespace tavro {
namespace {

struct Scenario {
    const char* name;
    const char* hex;                  // from tests/programs, or null for code
    std::vector<std::uint8_t> code;   // placed at 0000 when hex is null
    std::uint16_t stop;
    std::uint8_t poll_limit;
    std::uint8_t poll_counter;
    std::vector<int> keys;            // answers of successive polls
    std::function<void(Simulator&)> setup;
};

struct Outcome {
    std::unique_ptr<Simulator> sim = Make_simulator();
    test::Cycle_test_host host;
    long instructions = 0;
};

void Prepare(const Scenario& sc, Outcome& o) {
    Simulator& sim = *o.sim;
    sim.host = &o.host;
    o.host.instruction_counter = &o.instructions;
    o.host.prompt_answer = Key_alt_h;
    o.host.poll_keys.assign(sc.keys.begin(), sc.keys.end());
    sim.s.Fast_flag = 1;
    Hardware_reset(sim);
    if (sc.hex) {
        const auto r =
            Load_hex_file(sim, std::string(TAVRO_SOURCE_DIR) + "/tests/programs/" + sc.hex);
        ASSERT_TRUE(r.ok()) << r.error;
    } else {
        for (std::size_t i = 0; i < sc.code.size(); ++i) sim.m.Code_memory[i] = sc.code[i];
    }
    if (sc.setup) sc.setup(sim);
    o.host.messages.clear();
    o.host.restores = 0;
    sim.run.Last_key = '.';
    sim.run.Poll_limit = sc.poll_limit;
    sim.run.Poll_counter = sc.poll_counter;
}

constexpr long Limit = 200000;

class Run_instructions_equivalence : public ::testing::TestWithParam<Scenario> {};

TEST_P(Run_instructions_equivalence, SameAsOneByOne) {
    const Scenario& sc = GetParam();
    Outcome one, many;
    Prepare(sc, one);
    Prepare(sc, many);

    {
        Simulator& sim = *one.sim;
        do {
            Instruction_step(sim, false);
            After_instruction(sim);
            ++one.instructions;
        } while (sim.m.PC != sc.stop && one.instructions < Limit && !sim.run.Stop_request);
    }
    {
        Simulator& sim = *many.sim;
        Run_instructions(sim, false, [&] {
            ++many.instructions;
            return sim.m.PC == sc.stop || many.instructions >= Limit || sim.run.Stop_request;
        });
    }

    const Machine_state& a = one.sim->m;
    const Machine_state& b = many.sim->m;
    ASSERT_EQ(a.PC, sc.stop) << "the program did not reach its end";
    EXPECT_EQ(many.instructions, one.instructions);
    EXPECT_EQ(b.PC, a.PC);
    EXPECT_EQ(b.ntp, a.ntp);
    EXPECT_EQ(b.SP, a.SP);
    EXPECT_EQ(b.ACC, a.ACC);
    EXPECT_TRUE(b.Iram == a.Iram);
    EXPECT_EQ(Tcon_value(b), Tcon_value(a));
    EXPECT_EQ(Scon_value(b), Scon_value(a));
    EXPECT_EQ(b.TL0, a.TL0);
    EXPECT_EQ(b.TH0, a.TH0);
    EXPECT_EQ(b.TL1, a.TL1);
    EXPECT_EQ(b.TH1, a.TH1);
    EXPECT_EQ(b.T1_overflow, a.T1_overflow);
    EXPECT_EQ(b.Level_top, a.Level_top);
    EXPECT_EQ(b.Sbuf_in, a.Sbuf_in);
    EXPECT_EQ(many.sim->run.Poll_counter, one.sim->run.Poll_counter);
    EXPECT_EQ(many.sim->run.Last_key, one.sim->run.Last_key);
    EXPECT_EQ(many.sim->s.Serial_in_list.index, one.sim->s.Serial_in_list.index);
    EXPECT_EQ(many.sim->s.Int0_generator.Next_time, one.sim->s.Int0_generator.Next_time);
    EXPECT_EQ(many.host.polls_at, one.host.polls_at);
    EXPECT_EQ(many.host.sent, one.host.sent);
    EXPECT_EQ(many.host.reports, one.host.reports);
    EXPECT_EQ(many.host.messages, one.host.messages);
    EXPECT_EQ(many.host.prompts, one.host.prompts);
}

// INC 30h; MOV A,30h; CJNE A,#3,+3; SJMP $ (0007); ORL PCON,#02h; SJMP $.
// Each power down is answered with Alt-H, so the program restarts until the
// count in 30h reaches 3.
const std::vector<std::uint8_t> Power_down_thrice = {0x05, 0x30, 0xE5, 0x30, 0xB4, 0x03, 0x03,
                                                     0x80, 0xFE, 0x00, 0x43, 0x87, 0x02, 0x80,
                                                     0xFE};

INSTANTIATE_TEST_SUITE_P(
    Programs, Run_instructions_equivalence,
    ::testing::Values(
        Scenario{"Timers", "timers.hex", {}, 0x00A3, 255, 0, {}, nullptr},
        Scenario{"TimersPolledEverySecond", "timers.hex", {}, 0x00A3, 1, 1, {}, nullptr},
        Scenario{"TimerReads", "quiet_timers.hex", {}, 0x0049, 255, 0, {}, nullptr},
        Scenario{"TimerReadsPolledEverySecond", "quiet_timers.hex", {}, 0x0049, 1, 1, {}, nullptr},
        Scenario{"NestedInterrupts", "irq_levels.hex", {}, 0x004D, 255, 0, {}, nullptr},
        Scenario{"NestedInterruptsWithTimeTrigger", "irq_levels.hex", {}, 0x004D, 255, 0, {},
                 [](Simulator& sim) {
                     sim.s.Int1_generator.Time_on = true;
                     sim.s.Int1_generator.Period_us = 300;
                     sim.s.Int1_generator.Next_time = 300;
                 }},
        Scenario{"SerialWithKeys", "serial_tx.hex", {}, 0x001E, 7, 0,
                 {'X', '0', 0, '4', 0, '1', 0, 0, 'Q'}, nullptr},
        Scenario{"Idle", "idle_timer.hex", {}, 0x0047, 255, 250, {}, nullptr},
        Scenario{"IdleAtThePollBoundary", "idle_timer.hex", {}, 0x0047, 3, 0, {}, nullptr},
        Scenario{"CountersManyPolls", "counters.hex", {}, 0x002D, 255, 0,
                 {0, '0', 'A', '4', 0, '1'},
                 [](Simulator& sim) {
                     sim.s.T0_generator.On = true;
                     sim.s.T1_generator.On = true;
                 }},
        Scenario{"CountersAddressTrigger", "counters.hex", {}, 0x002D, 255, 0, {},
                 [](Simulator& sim) {
                     sim.s.Int0_generator.Address_on = true;
                     sim.s.Int0_generator.Address = 0x0018;
                 }},
        Scenario{"PowerDownResets", nullptr, Power_down_thrice, 0x0007, 255, 0, {}, nullptr},
        Scenario{"CounterAboveLimit", "counters.hex", {}, 0x002D, 10, 200, {}, nullptr}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(Run_instructions_stop, StopsAfterTheInstructionThatAsked) {
    auto sim = Make_simulator();
    test::Cycle_test_host host;
    sim->host = &host;
    // 0000: NOP x 10, SJMP $
    sim->m.Code_memory[10] = 0x80;
    sim->m.Code_memory[11] = 0xFE;
    sim->run.Poll_counter = 0;
    sim->run.Poll_limit = 255;
    int calls = 0;
    Run_instructions(*sim, true, [&] { return ++calls == 4; });
    EXPECT_EQ(sim->m.PC, 4);
    EXPECT_EQ(sim->m.Instruction_address, 3);
    EXPECT_EQ(sim->run.Poll_counter, 4) << "written back before the return";
}

}  // namespace
}  // namespace tavro
