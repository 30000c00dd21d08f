// Whole 8051 programs (tests/programs, assembled with as31) run through the
// instruction cycle as the fast loop runs them. The expected values follow
// from the cycle rules, as each program's comments derive them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cycle_test_host.h"
#include "core/instruction_cycle.h"
#include "core/sfr_access.h"
#include "files/intel_hex.h"

namespace tavro {
namespace {

class Cycle_programs : public ::testing::Test {
protected:
    std::unique_ptr<Simulator> sim = Make_simulator();
    test::Cycle_test_host host;
    Machine_state& m = sim->m;
    Sim_settings& s = sim->s;
    long instructions = 0;

    void SetUp() override {
        sim->host = &host;
        s.Run_mode = 0;
        s.Fast_flag = 1;
    }

    void Load(const std::string& name) {
        Hardware_reset(*sim);
        const auto result =
            Load_hex_file(*sim, std::string(TAVRO_SOURCE_DIR) + "/tests/programs/" + name);
        ASSERT_TRUE(result.ok()) << result.error;
        host.messages.clear();
        host.restores = 0;
    }

    // Runs until the PC reaches stop (before executing it) or the limit.
    void Run_to(std::uint16_t stop, long limit = 10'000'000) {
        sim->run.Poll_limit = 255;
        sim->run.Poll_counter = 0;
        sim->run.Last_key = '.';
        while (m.PC != stop && instructions < limit && !sim->run.Stop_request) {
            Instruction_step(*sim, false);
            After_instruction(*sim);
            ++instructions;
        }
        ASSERT_EQ(m.PC, stop) << "stopped after " << instructions << " instructions";
    }

    std::vector<int> Iram(int from, int to) const {
        std::vector<int> v;
        for (int a = from; a <= to; ++a) v.push_back(m.Iram[a]);
        return v;
    }
};

TEST_F(Cycle_programs, TimersInEveryMode) {
    Load("timers.hex");
    Run_to(0x00A3);
    // 30h-31h mode 1, 32h-33h mode 0, 34h mode 2, 35h-37h mode 3 (TL0, TH0,
    // TCON), 38h-39h timer 1 mode 1, 3Ah gated timer 0, 3Bh timer 1 mode 3.
    EXPECT_EQ(Iram(0x30, 0x3B), (std::vector<int>{0x02, 0x00, 0x03, 0x00, 0xF3, 0x02, 0x01,
                                                  0xA0, 0x02, 0x00, 0x02, 0x55}));
    // A simulator that counts inside instructions sees the mode 0 and mode 2
    // overflows one JNB earlier (123 cycles, 77 instructions); here the
    // timers advance after each instruction, so each of those loops runs once more.
    EXPECT_EQ(m.ntp, 127);
    EXPECT_EQ(instructions, 79);
}

TEST_F(Cycle_programs, InterruptsAtBothLevelsNest) {
    Load("irq_levels.hex");
    Run_to(0x004D);
    EXPECT_EQ(m.Iram[0x40], 3) << "timer-0 entries";
    EXPECT_EQ(m.Iram[0x41], 0x61) << "SP in the low routine";
    EXPECT_EQ(m.Iram[0x43], 3) << "external-0 entries, nested";
    EXPECT_EQ(m.Iram[0x44], 0x63) << "SP in the high routine";
    EXPECT_EQ(m.Iram[0x45], 0) << "lost timer-1 requests never run";
    EXPECT_EQ(host.reports,
              (std::vector<std::string>(3, "High Level Interrupt|is being executed")));
    EXPECT_EQ(m.Level_top, 0);
    EXPECT_EQ(m.last_nesting, 0);
    EXPECT_EQ(m.SP, 0x5F);
    EXPECT_EQ(m.TF1, 0);
}

TEST_F(Cycle_programs, SerialMode1TimedByTimer1Mode2) {
    host.clock = &m.ntp;
    Load("serial_tx.hex");
    Run_to(0x001E);
    EXPECT_EQ(host.sent, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{'H', 1}, {'i', 1}}));
    EXPECT_EQ(host.sent_at, (std::vector<std::int32_t>{969, 1932}));
    EXPECT_EQ(m.ntp, 1935);
    ASSERT_EQ(s.Serial_out_list.count, 2);
    EXPECT_EQ(s.Serial_out_list.ch[1], 'H');
    EXPECT_EQ(s.Serial_out_list.ch[2], 'i');
    EXPECT_EQ(m.TI, 0);
}

TEST_F(Cycle_programs, IdleEndedByTimerInterrupt) {
    Load("idle_timer.hex");
    Run_to(0x0047);
    EXPECT_EQ(m.Iram[0x40], 1) << "timer-0 routine entered once";
    EXPECT_EQ(m.Iram[0x41], 0xF6);
    EXPECT_EQ(m.Iram[0x30], 0xFA);
    EXPECT_EQ(m.Iram[0x31], 0x01);
    EXPECT_EQ(m.ntp, 40) << "the wait counts as the timer does";
    EXPECT_EQ(m.IDL, 0);
    EXPECT_EQ(host.messages, (std::vector<std::string>{"run:idle"}));
    EXPECT_EQ(host.restores, 1);
    EXPECT_EQ(sim->run.Stop_request, 0);
}

struct Counter_row {
    const char* name;
    bool generators_on;
    std::vector<int> want;  // TL0, TH0, TL1, TH1
};

class Cycle_counter_programs : public Cycle_programs,
                               public ::testing::WithParamInterface<Counter_row> {};

TEST_P(Cycle_counter_programs, CountGeneratorPulses) {
    s.T0_generator.On = GetParam().generators_on;
    s.T0_generator.Frequency = 1000.0L;
    s.T0_generator.Period = 0.001L;
    s.T1_generator.On = GetParam().generators_on;
    s.T1_generator.Frequency = 10000.0L;
    s.T1_generator.Period = 0.0001L;
    Load("counters.hex");
    Run_to(0x002D);
    EXPECT_EQ(Iram(0x30, 0x33), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Cycle_counter_programs,
    ::testing::Values(Counter_row{"GeneratorsOn", true, {0x32, 0x00, 0xF5, 0x01}},
                      Counter_row{"GeneratorsOff", false, {0x00, 0x00, 0x00, 0x00}}),
    [](const ::testing::TestParamInfo<Counter_row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
