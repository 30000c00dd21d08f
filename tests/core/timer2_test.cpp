// Timer 2 of the 8052/8032: counting in its three modes, the T2 and T2EX
// inputs from the input generators, the baud clock it gives the serial port,
// and its SFRs, which the 8051 and 8031 lack.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/cycle_test_host.h"
#include "core/opcodes.h"
#include "core/peripherals.h"
#include "core/sfr_access.h"

namespace tavro {
namespace {

class Timer2_fixture {
protected:
    std::unique_ptr<Simulator> sim = Make_simulator();
    test::Cycle_test_host host;
    Machine_state& m = sim->m;
    Sim_settings& s = sim->s;

    explicit Timer2_fixture(Processor_kind mode = Processor_kind::I8052) {
        sim->host = &host;
        s.Processor_mode = mode;
        Hardware_reset(*sim);
    }

    void Step(int cycles) {
        m.Cycle_start = m.ntp;
        m.ntp += cycles;
        Peripheral_step(*sim);
    }
    void Set_count(unsigned v) {
        m.TL2 = static_cast<std::uint8_t>(v);
        m.TH2 = static_cast<std::uint8_t>(v >> 8);
    }
    void Set_capture(unsigned v) {
        m.RCAP2L = static_cast<std::uint8_t>(v);
        m.RCAP2H = static_cast<std::uint8_t>(v >> 8);
    }
    unsigned Count() const { return unsigned(m.TH2) << 8 | m.TL2; }
    unsigned Capture() const { return unsigned(m.RCAP2H) << 8 | m.RCAP2L; }
    // A pulse train of the given period in machine cycles (12 MHz: 1 us each).
    static void Pulses_every(Pulse_generator& g, int cycles) {
        g.On = true;
        g.Period = cycles * 1e-6L;
        g.Frequency = 1.0L / g.Period;
        g.Accumulated = 0.0L;
    }
};

class Timer2 : public Timer2_fixture, public ::testing::Test {};

// ---- counting ----------------------------------------------------------------

struct Count_row {
    const char* name;
    std::uint8_t t2con;  // as written to C8
    unsigned start, rcap;
    int cycles;
    unsigned want_count;
    std::uint8_t want_tf2;
    unsigned want_overflows;  // the baud clock's ticks of this step
};

const Count_row Count_rows[] = {
    {"reload_no_overflow", 0x04, 0xFF00, 0x1234, 2, 0xFF02, 0, 0},
    {"reload_overflow_loads_rcap2", 0x04, 0xFFFE, 0x1234, 4, 0x1236, 1, 0},
    {"reload_several_overflows", 0x04, 0xFFFF, 0xFFFE, 4, 0xFFFF, 1, 0},
    {"capture_mode_wraps_to_zero", 0x05, 0xFFFE, 0x1234, 4, 0x0002, 1, 0},
    {"capture_mode_keeps_counting", 0x05, 0x00FF, 0x0000, 3, 0x0102, 0, 0},
    {"stopped", 0x00, 0xFFFF, 0x0000, 4, 0xFFFF, 0, 0},
    {"counter_without_pulses", 0x06, 0xFFFF, 0x0000, 4, 0xFFFF, 0, 0},
    // Half the oscillator: 6 counts a machine cycle, reloading, TF2 untouched.
    {"baud_tclk_six_a_cycle", 0x14, 0xFFE0, 0xFFE0, 2, 0xFFEC, 0, 0},
    {"baud_rclk_overflow_reloads", 0x24, 0xFFF0, 0xFFF0, 4, 0xFFF8, 0, 1},
    {"baud_ignores_capture_bit", 0x35, 0xFFFF, 0xFFFC, 2, 0xFFFF, 0, 3},
};

class Timer2_counting : public Timer2_fixture, public ::testing::TestWithParam<Count_row> {};

TEST_P(Timer2_counting, CountsOneInstruction) {
    const Count_row& r = GetParam();
    Set_t2con(m, r.t2con);
    Set_count(r.start);
    Set_capture(r.rcap);
    Step(r.cycles);
    EXPECT_EQ(Count(), r.want_count);
    EXPECT_EQ(m.TF2, r.want_tf2);
    EXPECT_EQ(m.T2_overflows, r.want_overflows);
    EXPECT_EQ(m.EXF2, 0);
    EXPECT_EQ(Capture(), r.rcap) << "only a T2EX edge captures";
}

INSTANTIATE_TEST_SUITE_P(Modes, Timer2_counting, ::testing::ValuesIn(Count_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Counting by steps of one cycle ends where one long step does.
TEST_F(Timer2, LongStepsAgreeWithSingleCycles) {
    for (const std::uint8_t t2con : {0x04, 0x05, 0x34}) {
        auto other = Make_simulator();
        other->host = &host;
        other->s.Processor_mode = Processor_kind::I8052;
        Hardware_reset(*other);
        for (Machine_state* x : {&m, &other->m}) {
            Set_t2con(*x, t2con);
            x->TL2 = 0x80;
            x->TH2 = 0xFF;
            x->RCAP2L = 0x70;
            x->RCAP2H = 0xFF;
        }
        unsigned overflows = 0;
        for (int i = 0; i < 1000; ++i) {
            Step(1);
            overflows += m.T2_overflows;
        }
        other->m.Cycle_start = other->m.ntp;
        other->m.ntp += 1000;
        Peripheral_step_full(*other);
        EXPECT_EQ(Count(), unsigned(other->m.TH2) << 8 | other->m.TL2) << int(t2con);
        EXPECT_EQ(m.TF2, other->m.TF2) << int(t2con);
        EXPECT_EQ(overflows, other->m.T2_overflows) << int(t2con);
    }
}

TEST_F(Timer2, CounterModeCountsTheT2Generator) {
    Pulses_every(s.T2_generator, 10);
    Set_t2con(m, 0x06);  // TR2, C/T2
    Set_count(0xFFFD);
    Set_capture(0xFF00);
    Step(25);  // two pulses, half a period left
    EXPECT_EQ(Count(), 0xFFFFu);
    EXPECT_EQ(m.TF2, 0);
    Step(10);
    EXPECT_EQ(Count(), 0xFF00u);
    EXPECT_EQ(m.TF2, 1);
}

// ---- T2EX --------------------------------------------------------------------

struct Edge_row {
    const char* name;
    std::uint8_t t2con;
    bool generator_on;
    unsigned want_count, want_rcap;
    std::uint8_t want_exf2;
};

// Timer stopped (TR2 0), count 4321, RCAP2 1234, one T2EX pulse.
const Edge_row Edge_rows[] = {
    {"capture_copies_the_count", 0x09, true, 0x4321, 0x4321, 1},
    {"reload_loads_the_count", 0x08, true, 0x1234, 0x1234, 1},
    {"baud_mode_sets_only_exf2", 0x38, true, 0x4321, 0x1234, 1},
    {"exen2_off_ignores_the_pin", 0x01, true, 0x4321, 0x1234, 0},
    {"no_pulse_no_edge", 0x09, false, 0x4321, 0x1234, 0},
};

class Timer2_t2ex : public Timer2_fixture, public ::testing::TestWithParam<Edge_row> {};

TEST_P(Timer2_t2ex, FallingEdge) {
    const Edge_row& r = GetParam();
    if (r.generator_on) Pulses_every(s.T2ex_generator, 10);
    Set_t2con(m, r.t2con);
    Set_count(0x4321);
    Set_capture(0x1234);
    Step(9);
    EXPECT_EQ(m.EXF2, 0) << "no pulse yet";
    Step(2);
    EXPECT_EQ(Count(), r.want_count);
    EXPECT_EQ(Capture(), r.want_rcap);
    EXPECT_EQ(m.EXF2, r.want_exf2);
    EXPECT_EQ(m.TF2, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, Timer2_t2ex, ::testing::ValuesIn(Edge_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the baud clock ----------------------------------------------------------

struct Frame_row {
    const char* name;
    std::uint8_t serial_mode, smod, rclk, tclk;
    int transmit, receive;
};

const Frame_row Frame_rows[] = {
    {"mode1_tclk", 1, 0, 0, 1, 160, 320},
    {"mode1_rclk", 1, 0, 1, 0, 320, 160},
    {"mode1_both_smod_ignored", 1, 1, 1, 1, 160, 160},
    {"mode3_both", 3, 0, 1, 1, 176, 176},
    {"mode3_smod_timer1", 3, 1, 0, 0, 176, 176},
    {"mode2_not_clocked", 2, 0, 1, 1, 54, 54},
    {"mode0_not_clocked", 0, 0, 1, 1, 9, 9},
};

class Timer2_frame : public Timer2_fixture, public ::testing::TestWithParam<Frame_row> {};

TEST_P(Timer2_frame, LengthByDirection) {
    const Frame_row& r = GetParam();
    m.Serial_mode = r.serial_mode;
    m.SMOD = r.smod;
    m.RCLK = r.rclk;
    m.TCLK = r.tclk;
    EXPECT_EQ(Serial_frame_length(m, Serial_direction::Transmit), r.transmit);
    EXPECT_EQ(Serial_frame_length(m, Serial_direction::Receive), r.receive);
}

INSTANTIATE_TEST_SUITE_P(Modes, Timer2_frame, ::testing::ValuesIn(Frame_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// RCAP2 FFFD: an overflow every half machine cycle, so 160 of them take 80
// cycles; each overflow of a step counts, not one per step.
TEST_F(Timer2, SendingInMode1EndsAtThe160thOverflow) {
    m.Serial_mode = 1;
    Set_capture(0xFFFD);
    Set_count(0xFFFD);
    Set_t2con(m, 0x14);  // TCLK, TR2
    Write_direct(*sim, 0x99, 0x5A);
    int steps = 0;
    while (!m.TI && steps < 200) {
        Step(2);
        ++steps;
    }
    EXPECT_EQ(steps, 40);
    EXPECT_EQ(m.TF2, 0);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].first, 0x5A);
}

TEST_F(Timer2, ReceivingWithRclkTakesTimer2Frames) {
    Serial_list& in = s.Serial_in_list;
    in.count = 2;
    in.ch[1] = 0x31;
    in.ch[2] = 0x32;
    in.index = 1;
    m.Serial_mode = 1;
    m.REN = 1;
    Set_capture(0xFFFA);  // one overflow a machine cycle
    Set_count(0xFFFA);
    Set_t2con(m, 0x24);  // RCLK, TR2
    sim->run.Last_key = '4';
    Step(1);
    sim->run.Last_key = '.';
    ASSERT_TRUE(m.Rx_busy);
    int cycles = 0;
    while (!m.RI && cycles < 400) {
        Step(1);
        ++cycles;
    }
    EXPECT_EQ(cycles, 160);
    EXPECT_EQ(m.Sbuf_in, 0x31);
}

// ---- the SFRs ------------------------------------------------------------------

TEST_F(Timer2, RegistersReadBackAndReset) {
    const std::uint8_t addresses[] = {0xC8, 0xCA, 0xCB, 0xCC, 0xCD};
    for (const std::uint8_t a : addresses) Write_direct(*sim, a, static_cast<std::uint8_t>(a ^ 0x5A));
    for (const std::uint8_t a : addresses) EXPECT_EQ(Read_direct(*sim, a), a ^ 0x5A) << int(a);
    EXPECT_EQ(m.TF2, 1);  // 92: TF2, TCLK, C/T2
    EXPECT_EQ(m.TCLK, 1);
    EXPECT_EQ(m.CT2, 1);
    Write_direct(*sim, 0xA8, 0x20);
    Write_direct(*sim, 0xB8, 0x20);
    EXPECT_EQ(m.ET2, 1);
    EXPECT_EQ(m.PT2, 1);
    EXPECT_EQ(Ie_value(m), 0x60);
    EXPECT_EQ(Ip_value(m), 0xE0);
    Write_direct(*sim, 0xA8, 0x00);
    EXPECT_EQ(Ie_value(m), 0x40);
    EXPECT_EQ(Ip_value(m), 0xE0);
    Hardware_reset(*sim);
    for (const std::uint8_t a : addresses) EXPECT_EQ(Read_direct(*sim, a), 0) << int(a);
    EXPECT_EQ(Ip_value(m), 0xC0);
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(Timer2, BitInstructionsReachT2con) {
    // SETB TR2 (D2 CA), SETB EXF2 (D2 CE), CLR TR2 (C2 CA)
    const std::uint8_t code[] = {0xD2, 0xCA, 0xD2, 0xCE, 0xC2, 0xCA};
    for (std::size_t i = 0; i < sizeof code; ++i) m.Code_memory[i] = code[i];
    m.PC = 0;
    const std::uint8_t want[] = {0x04, 0x44, 0x40};
    for (const std::uint8_t w : want) {
        const std::uint8_t opcode = Fetch(*sim);
        Execute_opcode(*sim, opcode);
        EXPECT_EQ(T2con_value(m), w);
    }
    EXPECT_TRUE(host.reports.empty());
}

struct Absent_row {
    const char* name;
    Processor_kind mode;
};

class Timer2_absent : public ::testing::TestWithParam<Absent_row> {};

// Without timer 2 its addresses stay undefined and bit 5 of IE and IP stays 1.
TEST_P(Timer2_absent, NoTimer2Registers) {
    auto sim = Make_simulator();
    test::Cycle_test_host host;
    sim->host = &host;
    sim->s.Processor_mode = GetParam().mode;
    Hardware_reset(*sim);
    for (const std::uint8_t a : {0xC8, 0xCA, 0xCB, 0xCC, 0xCD}) {
        host.reports.clear();
        EXPECT_EQ(Read_direct(*sim, a), 0xFF);
        Write_direct(*sim, a, 0x04);
        ASSERT_EQ(host.reports.size(), 2u) << int(a);
        EXPECT_EQ(host.reports[0].substr(0, 24), "Addr. IDATA Out of Range");
    }
    EXPECT_EQ(sim->m.TR2, 0);
    Write_direct(*sim, 0xA8, 0x00);
    Write_direct(*sim, 0xB8, 0x00);
    EXPECT_EQ(Ie_value(sim->m), 0x60);
    EXPECT_EQ(Ip_value(sim->m), 0xE0);
    Write_direct(*sim, 0xA8, 0xFF);
    EXPECT_EQ(sim->m.ET2, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, Timer2_absent,
                         ::testing::Values(Absent_row{"i8031", Processor_kind::I8031},
                                           Absent_row{"i8051", Processor_kind::I8051}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
