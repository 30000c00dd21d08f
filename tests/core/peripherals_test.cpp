/*
 * Exercises the per-instruction update of a simulated 8051's timers, interrupt generators,
 * keyboard polling and serial port. A test writes registers into Machine_state and generator
 * settings into Sim_settings, advances time with Step, which moves the cycle count and calls
 * Peripheral_step, then reads back counters, flags and the serial lists. Tables of rows drive the
 * parameterised suites, while single tests follow longer sequences in which each step builds on
 * the state left by the one before. Serial_mode and SMOD have to be set before Write_sbuf, which
 * takes the frame length from them at that moment.
 */
#include "core/peripherals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cycle_test_host.h"

namespace tavro {
namespace {

// Deliberately not derived from ::testing::Test: the suites add either Test or TestWithParam
// beside it, and a second Test base would make the fixture ambiguous.
class Peripheral_fixture {
protected:
    // Must stay declared ahead of m and s. Members are initialised in declaration order, and both
    // references are bound by dereferencing sim.
    std::unique_ptr<Simulator> sim = Make_simulator();
    test::Cycle_test_host host;
    Machine_state& m = sim->m;
    Sim_settings& s = sim->s;

    Peripheral_fixture() { sim->host = &host; }

    // One instruction of the given length, then the peripheral update.
    void Step(int cycles) {
        // Cycle_start has to take the old ntp before ntp moves on; the difference between the two
        // is the length of the instruction being accounted for.
        m.Cycle_start = m.ntp;
        m.ntp += cycles;
        Peripheral_step(*sim);
    }
    void Steps(int count, int cycles) {
        for (int i = 0; i < count; ++i) Step(cycles);
    }
    // What the SBUF write path does.
    void Write_sbuf(std::uint8_t value) {
        m.Sbuf_out = value;
        m.Tx_busy = true;
        // The length is fixed here from the current mode and SMOD, so changing either afterwards
        // does not alter this count. Modes 0 and 2 count it down in machine cycles, modes 1 and 3
        // in timer 1 overflows.
        m.Tx_remaining = Serial_frame_length(m);
    }
};

class Peripherals : public Peripheral_fixture, public ::testing::Test {};

// ---------------------------------------------------------------- timers

struct Timer_row {
    // One instruction of 1 to 4 cycles on one timer: starting registers, the run and gate bits,
    // the P3 latch and the state wanted afterwards. Bit 2 of p3 gates timer 0 and bit 3 gates
    // timer 1, so FB closes the first gate and F7 the second.
    const char* name;
    int timer;
    std::uint8_t mode;
    std::uint8_t tl, th;
    int cycles;
    std::uint8_t tr, gate, p3;
    std::uint8_t want_tl, want_th, want_tf;
};

// The name becomes part of the test's name, so gtest needs it unique within the suite and made of
// letters, digits and underscores.
std::string Row_name(const ::testing::TestParamInfo<Timer_row>& info) { return info.param.name; }

class Timer_counting : public Peripheral_fixture, public ::testing::TestWithParam<Timer_row> {};

// Besides the timer under test, each branch checks that the other timer's flag stayed 0, which
// catches an overflow credited to the wrong timer.
TEST_P(Timer_counting, CountsOneInstruction) {
    const Timer_row& r = GetParam();
    m.Port_latch[3] = r.p3;
    if (r.timer == 0) {
        m.T0_mode = r.mode;
        m.TL0 = r.tl;
        m.TH0 = r.th;
        m.TR0 = r.tr;
        m.GATE0 = r.gate;
    } else {
        m.T1_mode = r.mode;
        m.TL1 = r.tl;
        m.TH1 = r.th;
        m.TR1 = r.tr;
        m.GATE1 = r.gate;
    }
    Step(r.cycles);
    if (r.timer == 0) {
        EXPECT_EQ(m.TL0, r.want_tl);
        EXPECT_EQ(m.TH0, r.want_th);
        EXPECT_EQ(m.TF0, r.want_tf);
        EXPECT_EQ(m.TF1, 0);
    } else {
        EXPECT_EQ(m.TL1, r.want_tl);
        EXPECT_EQ(m.TH1, r.want_th);
        EXPECT_EQ(m.TF1, r.want_tf);
        // T1_overflow and TF1 agree here because timer 0 is not in mode 3. They part in mode 3,
        // where timer 1 still reports overflows but leaves TF1 alone.
        EXPECT_EQ(m.T1_overflow, r.want_tf != 0);
        EXPECT_EQ(m.TF0, 0);
    }
}

// The less obvious rows are in mode 0, where TL should stay within five bits. TL 40 with TH FF for
// 3 cycles: 41 is above 1F, so TL becomes 0 and TH wraps with an overflow, then TL counts to 2. TL
// FF instead wraps to 0 as a byte, never looks above 1F, and so TH keeps its 05. In mode 2, TL FE
// with TH 9C for 4 cycles goes FF, 9C with overflow, 9D, 9E.
INSTANTIATE_TEST_SUITE_P(
    Rows, Timer_counting,
    ::testing::Values(
        Timer_row{"T0Mode1FFFFWrapsToZero", 0, 1, 0xFF, 0xFF, 1, 1, 0, 0xFF, 0x00, 0x00, 1},
        Timer_row{"T0Mode1CarryIntoTH", 0, 1, 0xFE, 0x12, 2, 1, 0, 0xFF, 0x00, 0x13, 0},
        Timer_row{"T0Mode0From1FFFWraps", 0, 0, 0x1F, 0xFF, 1, 1, 0, 0xFF, 0x00, 0x00, 1},
        Timer_row{"T0Mode0LowFiveBitsCarry", 0, 0, 0x1E, 0x00, 2, 1, 0, 0xFF, 0x00, 0x01, 0},
        Timer_row{"T0Mode0TLAbove1FCarries", 0, 0, 0xE0, 0x05, 1, 1, 0, 0xFF, 0x00, 0x06, 0},
        Timer_row{"T0Mode0TLFFGivesZeroNoCarry", 0, 0, 0xFF, 0x05, 1, 1, 0, 0xFF, 0x00, 0x05, 0},
        Timer_row{"T0Mode0TLAbove1FThenCounts", 0, 0, 0x40, 0xFF, 3, 1, 0, 0xFF, 0x02, 0x00, 1},
        Timer_row{"T0Mode2Reloads", 0, 2, 0xFF, 0x9C, 1, 1, 0, 0xFF, 0x9C, 0x9C, 1},
        Timer_row{"T0Mode2CountsOnAfterReload", 0, 2, 0xFE, 0x9C, 4, 1, 0, 0xFF, 0x9E, 0x9C, 1},
        Timer_row{"T0Mode2ReloadFFEverySteps", 0, 2, 0xFE, 0xFF, 4, 1, 0, 0xFF, 0xFF, 0xFF, 1},
        Timer_row{"T0Mode2NoWrap", 0, 2, 0x10, 0x9C, 4, 1, 0, 0xFF, 0x14, 0x9C, 0},
        Timer_row{"T0StoppedByTR0", 0, 1, 0xFF, 0xFF, 4, 0, 0, 0xFF, 0xFF, 0xFF, 0},
        Timer_row{"T0GateClosedByP32Low", 0, 1, 0xFF, 0xFF, 1, 1, 1, 0xFB, 0xFF, 0xFF, 0},
        Timer_row{"T0GateOpenWithP32High", 0, 1, 0xFF, 0xFF, 1, 1, 1, 0x04, 0x00, 0x00, 1},
        Timer_row{"T0GateIgnoresP33", 0, 1, 0x00, 0x00, 1, 1, 1, 0xF7, 0x01, 0x00, 0},
        Timer_row{"T1Mode1Wraps", 1, 1, 0xFF, 0xFF, 1, 1, 0, 0xFF, 0x00, 0x00, 1},
        Timer_row{"T1Mode0Wraps", 1, 0, 0x1F, 0xFF, 2, 1, 0, 0xFF, 0x01, 0x00, 1},
        Timer_row{"T1Mode2Reloads", 1, 2, 0xFF, 0xF3, 1, 1, 0, 0xFF, 0xF3, 0xF3, 1},
        Timer_row{"T1Mode3DoesNotCount", 1, 3, 0xFF, 0xFF, 4, 1, 0, 0xFF, 0xFF, 0xFF, 0},
        Timer_row{"T1GateClosedByP33Low", 1, 1, 0xFF, 0xFF, 1, 1, 1, 0xF7, 0xFF, 0xFF, 0},
        Timer_row{"T1GateIgnoresP32", 1, 1, 0xFF, 0xFF, 1, 1, 1, 0xFB, 0x00, 0x00, 1}),
    Row_name);

// The closed forms used per instruction against the one-step-at-a-time count.
bool Step_reference(std::uint8_t mode, std::uint8_t& tl, std::uint8_t& th, unsigned n) {
    // Sticky over the whole count: several overflows within n steps still give a single true.
    bool overflow = false;
    for (unsigned i = 0; i < n; ++i) {
        // The byte wraps from FF to 0 before the mode 0 test below, which is why TL FF gives 0
        // there without a carry into TH.
        ++tl;
        if (mode == 0) {
            if (tl > 0x1F) {
                tl = 0;
                if (++th == 0) overflow = true;
            }
        } else if (mode == 1) {
            // The short circuit matters: TH is incremented only in the step where TL has just
            // wrapped.
            if (tl == 0 && ++th == 0) overflow = true;
        } else if (tl == 0) {
            // The reload replaces the 0 within the same step, so with TH at FF each further step
            // overflows again.
            tl = th;
            overflow = true;
        }
    }
    return overflow;
}

// The parameter is the timer mode; both tests below walk all 65536 TL and TH pairs for it.
class Count_timer_forms : public ::testing::TestWithParam<int> {};

TEST_P(Count_timer_forms, MatchStepByStepCounting) {
    const auto mode = static_cast<std::uint8_t>(GetParam());
    int failures = 0;
    // 0 must leave everything untouched, 1 to 4 are instruction lengths, 31 to 33 straddle the 32
    // steps between mode 0 carries, and the large counts pass through many mode 2 reloads.
    for (unsigned n : {0u, 1u, 2u, 3u, 4u, 31u, 32u, 33u, 200u, 255u}) {
        // The failure limit is tested in both loops, so a broken form prints five cases instead of
        // tens of thousands.
        for (unsigned tl0 = 0; tl0 < 256 && failures < 5; ++tl0) {
            for (unsigned th0 = 0; th0 < 256 && failures < 5; ++th0) {
                // Both counts change their registers through references, so each gets its own copy
                // of the start values.
                auto tl = static_cast<std::uint8_t>(tl0), th = static_cast<std::uint8_t>(th0);
                auto rtl = tl, rth = th;
                const bool got = Count_timer(mode, tl, th, n);
                const bool want = Step_reference(mode, rtl, rth, n);
                if (got != want || tl != rtl || th != rth) {
                    ++failures;
                    ADD_FAILURE() << "mode " << int(mode) << " TL " << tl0 << " TH " << th0
                                  << " n " << n << ": got " << int(tl) << "/" << int(th) << "/"
                                  << got << " want " << int(rtl) << "/" << int(rth) << "/"
                                  << want;
                }
            }
        }
    }
}

// Mode 3 has no place here: Step_reference would treat it as the mode 2 reload. Its behaviour is
// tested separately below.
INSTANTIATE_TEST_SUITE_P(Modes, Count_timer_forms, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Mode" + std::to_string(info.param);
                         });

// A quiet stretch counts the timers only once it reaches this many steps:
// no overflow may come sooner, and (but for the odd first step of a TL of
// mode 0 above 1F) the overflow comes exactly then.
TEST_P(Count_timer_forms, StepsToOverflowIsTheFirstOverflowingCount) {
    const auto mode = static_cast<std::uint8_t>(GetParam());
    int failures = 0;
    for (unsigned tl0 = 0; tl0 < 256 && failures < 5; ++tl0) {
        for (unsigned th0 = 0; th0 < 256 && failures < 5; ++th0) {
            const auto tl = static_cast<std::uint8_t>(tl0), th = static_cast<std::uint8_t>(th0);
            const unsigned steps = Steps_to_overflow(mode, tl, th);
            auto tl_a = tl, th_a = th, tl_b = tl, th_b = th;
            // One step short of the answer must not overflow. The guard keeps steps - 1 from
            // wrapping round as unsigned when steps is 0, a result that is reported as a failure
            // by itself.
            const bool before = steps > 1 && Count_timer(mode, tl_a, th_a, steps - 1);
            const bool at = Count_timer(mode, tl_b, th_b, steps);
            // In mode 0 a TL above 1F only has to satisfy the "not sooner" half. With TL 40 and TH
            // FF the first step already overflows, so any answer above 1 fails the check before
            // it.
            const bool exact = !(mode == 0 && tl > 0x1F);
            if (steps == 0 || before || (exact && !at)) {
                ++failures;
                ADD_FAILURE() << "mode " << int(mode) << " TL " << tl0 << " TH " << th0
                              << ": steps " << steps << ", overflow before " << before
                              << ", at " << at;
            }
        }
    }
}

TEST_F(Peripherals, Timer0Mode3SplitsIntoTwoEightBitTimers) {
    m.T0_mode = 3;
    m.TR0 = 1;
    m.TR1 = 1;
    m.TL0 = 0xFE;
    m.TH0 = 0xFF;
    m.T1_mode = 2;
    m.TL1 = 0xFF;
    m.TH1 = 0xF0;
    // Three counters move in these two cycles: TL0 goes FF, 00 and sets TF0; TH0 goes 00, 01 and
    // sets TF1; TL1 reloads to F0 on its overflow and then reaches F1. T0_mode3 is set by the
    // update, as the test writes only T0_mode.
    Step(2);
    EXPECT_EQ(m.TL0, 0x00);
    EXPECT_EQ(m.TF0, 1);
    EXPECT_EQ(m.TH0, 0x01);
    EXPECT_EQ(m.TF1, 1) << "TH0 overflow sets TF1";
    EXPECT_TRUE(m.T0_mode3);
    EXPECT_EQ(m.TL1, 0xF1);
    EXPECT_TRUE(m.T1_overflow);

    // Timer 1 overflows still clock the serial port, but set no TF1.
    m.TF1 = 0;
    // Moved away from its wrap, so that a TF1 seen after the next step could only have come from
    // timer 1.
    m.TH0 = 0x00;
    m.TL1 = 0xFF;
    Step(1);
    EXPECT_EQ(m.TL1, 0xF0);
    EXPECT_TRUE(m.T1_overflow);
    EXPECT_EQ(m.TF1, 0);
    EXPECT_EQ(m.TL0, 0x01);

    // TH0 counts on TR1 only, and machine cycles even in counter mode.
    m.TR1 = 0;
    m.CT0 = 1;
    Step(4);
    EXPECT_EQ(m.TH0, 0x01);
    EXPECT_EQ(m.TL0, 0x01) << "counter mode without a generator";
    // The run bits are swapped round: TH0 now gains the 4 cycles, 01 to 05, while TL0 stands still
    // with TR0 at 0.
    m.TR1 = 1;
    m.TR0 = 0;
    Step(4);
    EXPECT_EQ(m.TH0, 0x05);
    EXPECT_EQ(m.TL0, 0x01);

    // Leaving mode 3 gives TF1 back to timer 1.
    m.T0_mode = 1;
    m.TL1 = 0xFF;
    // TF1 is still 0 from the clearing above, so the 1 expected here comes from timer 1's own
    // overflow.
    Step(1);
    EXPECT_FALSE(m.T0_mode3);
    EXPECT_EQ(m.TF1, 1);
}

// With TH1 and TL1 at FF timer 1 overflows at every cycle, and SMOD 1 makes the mode 1 frame 160
// overflows, so 160 one-cycle steps finish the character.
TEST_F(Peripherals, Timer1StillClocksTheSerialPortWhileTimer0IsInMode3) {
    m.T0_mode = 3;
    m.T1_mode = 2;
    m.TH1 = 0xFF;
    m.TL1 = 0xFF;
    m.TR1 = 1;
    m.Serial_mode = 1;
    m.SMOD = 1;
    Write_sbuf(0x21);
    Steps(160, 1);
    EXPECT_EQ(m.TI, 1);
    EXPECT_EQ(s.Serial_out_list.ch[1], 0x21);
}

// A cycle is 1 us here, so 1000 Hz gives a pulse per 1000 cycles. Checks at 990 and 1010 cycles
// bracket the first pulse without pinning its exact cycle; at 9010 cycles nine have passed.
TEST_F(Peripherals, CounterModeFollowsPulseGenerator) {
    m.CT0 = 1;
    m.TR0 = 1;
    m.T0_mode = 1;
    s.T0_generator.On = true;
    s.T0_generator.Frequency = 1000.0L;
    s.T0_generator.Period = 0.001L;
    Steps(990, 1);
    EXPECT_EQ(m.TL0, 0);
    Steps(20, 1);
    EXPECT_EQ(m.TL0, 1);
    Steps(4000, 2);  // 8000 more cycles: about 8 more pulses
    EXPECT_EQ(m.TL0, 9);

    s.T0_generator.On = false;
    Steps(5000, 2);
    EXPECT_EQ(m.TL0, 9) << "no pulses without the generator";
}

// The tenth pulse falls at about cycle 1000, so 1005 cycles leave a little room after it and are
// well short of the eleventh.
TEST_F(Peripherals, CounterModeOfTimer1UsesItsGenerator) {
    m.CT1 = 1;
    m.TR1 = 1;
    m.T1_mode = 1;
    s.T1_generator.On = true;  // 10 kHz: one pulse every 100 cycles at 12 MHz
    Steps(1005, 1);
    EXPECT_EQ(m.TL1, 10);
    EXPECT_EQ(m.TL0, 0);
}

// The pulses due in the 5500 cycles with TR0 at 0 are not saved up and added on starting; only the
// one falling in the last 600 cycles counts.
TEST_F(Peripherals, PulsesWhileStoppedAreDropped) {
    m.CT0 = 1;
    m.TR0 = 0;
    m.T0_mode = 1;
    s.T0_generator.On = true;
    Steps(5500, 1);
    m.TR0 = 1;
    Steps(600, 1);
    EXPECT_EQ(m.TL0, 1);
}

// The inline per-instruction path must agree with the full update.
TEST(Peripheral_paths, QuickPathAgreesWithFullUpdate) {
    auto quick = Make_simulator();
    auto full = Make_simulator();
    std::uint32_t seed = 12345;
    // A fixed seed makes every run use the same cases, and a failing case number can be
    // reproduced. The low bits of such a generator repeat after short periods, hence the shift
    // before the remainder. Adding or moving a call to next changes all the cases that follow.
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < 5000; ++i) {
        // Starting from a fresh state keeps flags such as TF0 or T0_mode3 from carrying over
        // between cases.
        for (Simulator* sim : {quick.get(), full.get()}) sim->m = Machine_state{};
        Machine_state& q = quick->m;
        q.T0_mode = static_cast<std::uint8_t>(next(4));
        q.T1_mode = static_cast<std::uint8_t>(next(4));
        q.TR0 = static_cast<std::uint8_t>(next(2));
        q.TR1 = static_cast<std::uint8_t>(next(2));
        q.GATE0 = static_cast<std::uint8_t>(next(2));
        q.GATE1 = static_cast<std::uint8_t>(next(2));
        q.CT0 = next(8) == 0;
        q.Port_latch[3] = static_cast<std::uint8_t>(next(256));
        q.TL0 = static_cast<std::uint8_t>(next(256));
        q.TH0 = static_cast<std::uint8_t>(next(256));
        q.TL1 = static_cast<std::uint8_t>(next(256));
        q.TH1 = static_cast<std::uint8_t>(next(256));
        q.Cycle_start = 100;
        q.ntp = 100 + static_cast<std::int32_t>(1 + next(4));
        // Copied once all fields are drawn and before either update runs, so both simulators start
        // from the same state and any difference is due to the path taken.
        full->m = q;
        Peripheral_step(*quick);
        Peripheral_step_full(*full);
        const Machine_state& f = full->m;
        ASSERT_TRUE(q.TL0 == f.TL0 && q.TH0 == f.TH0 && q.TL1 == f.TL1 && q.TH1 == f.TH1 &&
                    q.TF0 == f.TF0 && q.TF1 == f.TF1 && q.T1_overflow == f.T1_overflow &&
                    q.T0_mode3 == f.T0_mode3)
            << "case " << i << ": modes " << int(q.T0_mode) << "/" << int(q.T1_mode);
    }
}

// ---------------------------------------------------------------- keyboard pacing

struct Poll_row {
    // limit and counter are the values the run starts with; polled_at lists the steps at which the
    // host's poll count is expected to change.
    const char* name;
    std::uint8_t limit;
    std::uint8_t counter;
    int steps;
    std::vector<int> polled_at;  // step numbers, from 1
};

class Poll_pacing : public Peripheral_fixture, public ::testing::TestWithParam<Poll_row> {};

TEST_P(Poll_pacing, PollsAtTheRightInstructions) {
    const Poll_row& r = GetParam();
    sim->run.Poll_limit = r.limit;
    sim->run.Poll_counter = r.counter;
    std::vector<int> polled_at;
    for (int i = 1; i <= r.steps; ++i) {
        const int before = host.polls;
        Step(1);
        if (host.polls != before) polled_at.push_back(i);
    }
    EXPECT_EQ(polled_at, r.polled_at);
}

// The rows fit a period of limit + 1 steps with the first poll at step limit - counter + 1: 255
// and 0 give 256, then 512; 255 and 1 give 255, then 511; 1 and 1 give 1, 3, 5.
INSTANTIATE_TEST_SUITE_P(
    Rows, Poll_pacing,
    ::testing::Values(Poll_row{"FastLoopEvery256th", 255, 0, 600, {256, 512}},
                      Poll_row{"TraceRunFirstAt255th", 255, 1, 600, {255, 511}},
                      Poll_row{"WatchEverySecondFirstAtFirst", 1, 1, 6, {1, 3, 5}}),
    [](const ::testing::TestParamInfo<Poll_row>& info) { return std::string(info.param.name); });

TEST_F(Peripherals, PolledKeyBecomesLastKeyAndNoKeyKeepsIt) {
    sim->run.Poll_limit = 0;  // every instruction
    // The 0 stands for "no key" and must not overwrite the X polled before it.
    host.poll_keys = {'X', 0};
    Step(1);
    EXPECT_EQ(sim->run.Last_key, 'X');
    Step(1);
    EXPECT_EQ(sim->run.Last_key, 'X');
}

// ---------------------------------------------------------------- INT0 / INT1 generators

TEST_F(Peripherals, TimeTriggerFiresAndSchedulesNextPeriod) {
    s.Int0_generator.Time_on = true;
    s.Int0_generator.Key_on = false;
    s.Int0_generator.Period_us = 2000;
    s.Int0_generator.Next_time = 2000;
    // Edge mode with P3.2 held high: the pin itself gives no request, so an IE0 of 1 can only be
    // the generator's doing.
    m.IT0 = 1;
    m.Port_latch[3] = 0xFF;
    m.ntp = 1998;
    Step(1);
    EXPECT_EQ(m.IE0, 0);
    Step(1);  // ntp 2000
    EXPECT_EQ(m.IE0, 1) << "set whatever IT0 and P3.2 say";
    EXPECT_EQ(s.Int0_generator.Next_time, 4000);
    EXPECT_EQ(m.IE1, 0);

    // At 24 MHz 2000 us are 4000 cycles.
    m.Fre = 24.0L;
    // Fre and Tcy describe the same clock and are changed together; 24 MHz at 12 clocks a cycle is
    // 0.5 us.
    m.Tcy = 0.5e-6L;
    m.IE0 = 0;
    // The instruction steps over the due cycle 4000 and ends at 4001. The next time is reckoned
    // from the cycle at which it fired, 4001 + 4000 = 8001, and not from the one that was due.
    m.ntp = 3999;
    Step(2);  // ntp 4001
    EXPECT_EQ(m.IE0, 1);
    EXPECT_EQ(s.Int0_generator.Next_time, 8001);
}

// Step does not touch PC, so the test places it by hand before each update. IE0 is checked too, as
// the two generators must not share a trigger.
TEST_F(Peripherals, AddressTriggerFiresAtItsPc) {
    s.Int1_generator.Address_on = true;
    s.Int1_generator.Address = 0x0123;
    m.PC = 0x0122;
    Step(1);
    EXPECT_EQ(m.IE1, 0);
    m.PC = 0x0123;
    Step(1);
    EXPECT_EQ(m.IE1, 1);
    EXPECT_EQ(m.IE0, 0);
}

struct Key_row {
    // want_last_key tells whether the key was consumed: a key that raises a request is replaced by
    // '.', any other stays for whoever else looks at it.
    const char* name;
    char key;
    bool int0_key_on;
    bool int1_key_on;
    std::uint8_t want_ie0, want_ie1;
    char want_last_key;
};

class Generator_keys : public Peripheral_fixture, public ::testing::TestWithParam<Key_row> {};

TEST_P(Generator_keys, KeyRaisesRequest) {
    const Key_row& r = GetParam();
    s.Int0_generator.Key_on = r.int0_key_on;
    s.Int1_generator.Key_on = r.int1_key_on;
    sim->run.Last_key = r.key;
    Step(1);
    EXPECT_EQ(m.IE0, r.want_ie0);
    EXPECT_EQ(m.IE1, r.want_ie1);
    EXPECT_EQ(sim->run.Last_key, r.want_last_key);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Generator_keys,
    ::testing::Values(Key_row{"Key0RaisesIE0AndIsTaken", '0', true, true, 1, 0, '.'},
                      Key_row{"Key1RaisesIE1AndIsTaken", '1', true, true, 0, 1, '.'},
                      Key_row{"Key0WithTriggerOffStays", '0', false, true, 0, 0, '0'},
                      Key_row{"Key4IsNotAnIntKey", '4', true, true, 0, 0, '4'},
                      Key_row{"OtherKeyIgnored", 'X', true, true, 0, 0, 'X'}),
    [](const ::testing::TestParamInfo<Key_row>& info) { return std::string(info.param.name); });

// Both triggers are ready in the same step. Had the key been acted on, it would have been replaced
// by '.', so the '0' still there shows that the key check was not reached.
TEST_F(Peripherals, OnlyTheFirstMatchingTriggerActs) {
    s.Int0_generator.Time_on = true;
    s.Int0_generator.Next_time = 0;
    s.Int0_generator.Key_on = true;
    sim->run.Last_key = '0';
    Step(1);
    EXPECT_EQ(m.IE0, 1);
    EXPECT_EQ(sim->run.Last_key, '0') << "the time trigger matched first";
}

// ---------------------------------------------------------------- serial transmission

struct Frame_row {
    // length is in machine cycles for modes 0 and 2, and in timer 1 overflows for modes 1 and 3.
    const char* name;
    std::uint8_t mode, smod;
    int length;
};

class Frame_length : public Peripheral_fixture, public ::testing::TestWithParam<Frame_row> {};

TEST_P(Frame_length, ByModeAndSmod) {
    m.Serial_mode = GetParam().mode;
    m.SMOD = GetParam().smod;
    EXPECT_EQ(Serial_frame_length(m), GetParam().length);
}

// In modes 1 and 3 the length is bits per frame times 32 overflows per bit, or 16 with SMOD: 10
// bits give 320 and 160, 11 bits give 352 and 176. SMOD also halves mode 2 but leaves mode 0 as it
// is.
INSTANTIATE_TEST_SUITE_P(
    Rows, Frame_length,
    ::testing::Values(Frame_row{"Mode0", 0, 0, 9}, Frame_row{"Mode0Smod", 0, 1, 9},
                      Frame_row{"Mode1", 1, 0, 320}, Frame_row{"Mode1Smod", 1, 1, 160},
                      Frame_row{"Mode2", 2, 0, 54}, Frame_row{"Mode2Smod", 2, 1, 27},
                      Frame_row{"Mode3", 3, 0, 352}, Frame_row{"Mode3Smod", 3, 1, 176}),
    [](const ::testing::TestParamInfo<Frame_row>& info) { return std::string(info.param.name); });

// Reloading from 00 makes timer 1 overflow every 256 cycles, so the frame ends at cycle 320 * 256
// = 81920 and must still be in flight one cycle earlier. The sent character shows up twice, in
// slot 1 of the 1-based output list and at the host, with 1 as the ninth bit.
TEST_F(Peripherals, Mode1SendsAtThe320thTimer1Overflow) {
    m.T1_mode = 2;
    m.TH1 = 0x00;
    m.TR1 = 1;
    m.Serial_mode = 1;
    Write_sbuf(0x41);
    Steps(320 * 256 - 1, 1);
    EXPECT_EQ(m.TI, 0);
    EXPECT_TRUE(m.Tx_busy);
    Step(1);
    EXPECT_EQ(m.TI, 1);
    EXPECT_FALSE(m.Tx_busy);
    ASSERT_EQ(s.Serial_out_list.count, 1);
    EXPECT_EQ(s.Serial_out_list.ch[1], 0x41);
    EXPECT_EQ(s.Serial_out_list.ninth[1], 1);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0], std::make_pair(std::uint8_t{0x41}, std::uint8_t{1}));
}

// Each 4-cycle instruction holds four overflows. If all were counted, the 160 of this frame would
// be used up after 40 steps; being still unsent after 159 shows that one is counted per
// instruction.
TEST_F(Peripherals, SeveralOverflowsInOneInstructionClockTheSerialPortOnce) {
    m.T1_mode = 2;
    m.TH1 = 0xFF;  // overflows every cycle
    m.TL1 = 0xFF;
    m.TR1 = 1;
    m.Serial_mode = 1;
    m.SMOD = 1;
    Write_sbuf(0x55);
    Steps(159, 4);
    EXPECT_EQ(m.TI, 0);
    Step(4);
    EXPECT_EQ(m.TI, 1);
}

struct Tx_row {
    // cycles is the length of every instruction in the row; the step after steps_before must
    // complete the frame.
    const char* name;
    std::uint8_t mode, smod, tb8;
    int cycles;
    int steps_before;  // steps that leave the character in flight
    std::uint8_t want_ninth;
};

class Cycle_timed_transmission : public Peripheral_fixture,
                                 public ::testing::TestWithParam<Tx_row> {};

TEST_P(Cycle_timed_transmission, SendsWhenFrameRunsOut) {
    const Tx_row& r = GetParam();
    m.Serial_mode = r.mode;
    m.SMOD = r.smod;
    m.TB8 = r.tb8;
    Write_sbuf(0x9A);
    Steps(r.steps_before, r.cycles);
    EXPECT_EQ(m.TI, 0);
    Step(r.cycles);
    EXPECT_EQ(m.TI, 1);
    ASSERT_EQ(s.Serial_out_list.count, 1);
    EXPECT_EQ(s.Serial_out_list.ninth[1], r.want_ninth);
}

// The frame ends in the step that uses up its last cycle, even if it overshoots: 9 cycles in steps
// of 4 leave 5, then 1, and run out in the third. Mode 2 needs 54 / 2 = 27 steps, so 26 come
// before. Mode 0 reports a ninth bit of 0 although TB8 is 1, whereas mode 2 passes TB8 on.
INSTANTIATE_TEST_SUITE_P(
    Rows, Cycle_timed_transmission,
    ::testing::Values(Tx_row{"Mode0NineCycles", 0, 0, 1, 4, 2, 0},
                      Tx_row{"Mode0ExactlyNine", 0, 0, 0, 1, 8, 0},
                      Tx_row{"Mode2FiftyFour", 2, 0, 1, 2, 26, 1},
                      Tx_row{"Mode2SmodTB8Zero", 2, 1, 0, 1, 26, 0}),
    [](const ::testing::TestParamInfo<Tx_row>& info) { return std::string(info.param.name); });

// SMOD is left at 0, so the frame is 352 overflows, one per cycle here. TB8 is 0 to tell it apart
// from the 1 that mode 1 reports.
TEST_F(Peripherals, Mode3TakesNinthBitFromTB8) {
    m.T1_mode = 2;
    m.TH1 = 0xFF;
    m.TL1 = 0xFF;
    m.TR1 = 1;
    m.Serial_mode = 3;
    m.TB8 = 0;
    Write_sbuf(0x33);
    Steps(351, 1);
    EXPECT_EQ(m.TI, 0);
    Step(1);
    EXPECT_EQ(m.TI, 1);
    EXPECT_EQ(s.Serial_out_list.ninth[1], 0);
}

TEST_F(Peripherals, TwentySixthCharacterDropsTheOldest) {
    m.Serial_mode = 0;
    for (int i = 1; i <= 26; ++i) {
        Write_sbuf(static_cast<std::uint8_t>(i));
        // Twelve cycles cover the 9 of a mode 0 frame, so each character is out before the next is
        // written.
        Steps(3, 4);
        ASSERT_EQ(m.TI, 1) << "character " << i;
        // Cleared so that the next check of TI proves a new transmission.
        m.TI = 0;
    }
    // The list keeps the latest 25, shifted down by one: 2 is now in slot 1 and 26 in slot 25. The
    // host is still told of all 26.
    EXPECT_EQ(s.Serial_out_list.count, 25);
    EXPECT_EQ(s.Serial_out_list.ch[1], 2);
    EXPECT_EQ(s.Serial_out_list.ch[25], 26);
    EXPECT_EQ(host.sent.size(), 26u);
}

// Mode 1 counts its frame in timer 1 overflows, and TR1 is not set, so 200000 cycles bring the
// character no nearer to its end.
TEST_F(Peripherals, Mode1WithoutTimer1NeverSends) {
    m.Serial_mode = 1;
    Write_sbuf(0x41);
    Steps(100000, 2);
    EXPECT_EQ(m.TI, 0);
    EXPECT_TRUE(m.Tx_busy);
}

// ---------------------------------------------------------------- serial reception

class Reception : public Peripherals {
protected:
    // Slots are numbered from 1: count is raised before each store and slot 0 is not written.
    // index is the slot of the next character to receive, so the default starts with the first.
    void Queue(std::initializer_list<std::uint8_t> chars, std::uint8_t index = 1) {
        Serial_list& in = s.Serial_in_list;
        in.count = 0;
        for (std::uint8_t c : chars) {
            ++in.count;
            in.ch[in.count] = c;
            in.ninth[in.count] = c & 1;  // odd characters carry a 1 as ninth bit
        }
        in.index = index;
    }
    // Sets the key directly, without a host poll, so the next Step sees it as the start trigger.
    // Release puts back '.', the value a consumed key leaves behind.
    void Press_4() { sim->run.Last_key = '4'; }
    void Release() { sim->run.Last_key = '.'; }
    // Timer 1 overflowing at every cycle: mode 1 frames of 160 steps.
    void Fast_timer1() {
        // TL1 starts at FF as well, so that the very first step overflows. SMOD also shortens mode
        // 3 frames, to 176 steps; Serial_mode is left for the test to choose.
        m.T1_mode = 2;
        m.TH1 = 0xFF;
        m.TL1 = 0xFF;
        m.TR1 = 1;
        m.SMOD = 1;
    }
    // Runs until RI or the step limit; returns the character received or -1.
    int Receive_one(int limit, int cycles) {
        for (int i = 0; i < limit; ++i) {
            Step(cycles);
            if (m.RI) {
                // Plays the part of the receiving program. A set RI would refuse the next start in
                // mode 0 and lose the next character in the other modes.
                m.RI = 0;
                return m.Sbuf_in;
            }
        }
        return -1;
    }
};

// In mode 0 a start brings in one character, so three starts empty the queue. The other two are
// refused because index 4 is past the count of 3, and Receive_one gives up after its 20 steps.
TEST_F(Reception, Mode0ReceivesEachQueuedCharacterOncePerStart) {
    Queue({0x11, 0x22, 0x33});
    m.Serial_mode = 0;
    m.REN = 1;
    std::vector<int> got;
    for (int start = 0; start < 5; ++start) {
        Press_4();
        Step(1);
        Release();
        got.push_back(Receive_one(20, 1));
    }
    EXPECT_EQ(got, (std::vector<int>{0x11, 0x22, 0x33, -1, -1}));
    EXPECT_EQ(s.Serial_in_list.index, 4);
    EXPECT_FALSE(m.Rx_busy);
}

// The step that starts reception is not part of the frame: nine more one-cycle steps are needed
// after it.
TEST_F(Reception, Mode0FrameTakesNineCycles) {
    Queue({0x5A});
    m.REN = 1;
    Press_4();
    Step(1);  // the start
    Release();
    EXPECT_TRUE(m.Rx_busy);
    Steps(8, 1);
    EXPECT_EQ(m.RI, 0);
    Step(1);
    EXPECT_EQ(m.RI, 1);
    EXPECT_EQ(m.Sbuf_in, 0x5A);
}

struct Start_row {
    // count and index are written straight into the input list, which allows states Queue would
    // not produce, such as an index of 0.
    const char* name;
    std::uint8_t mode, ren, ri;
    int count;
    std::uint8_t index;
    bool want_start;
};

// WithParamInterface in place of TestWithParam, because Reception already brings in
// ::testing::Test.
class Reception_start : public Reception, public ::testing::WithParamInterface<Start_row> {};

TEST_P(Reception_start, NeedsReceiverAndQueuedCharacter) {
    const Start_row& r = GetParam();
    s.Serial_in_list.count = static_cast<std::uint8_t>(r.count);
    s.Serial_in_list.index = r.index;
    m.Serial_mode = r.mode;
    m.REN = r.ren;
    m.RI = r.ri;
    Press_4();
    Step(1);
    EXPECT_EQ(m.Rx_busy, r.want_start);
    if (r.want_start) {
        EXPECT_GE(s.Serial_in_list.index, 1);
    }
}

// A start needs REN and an index no greater than count, with index 0 read as 1: of 3 characters
// index 3 still starts and 4 does not, and an empty list is refused. RI blocks a start in mode 0
// but not in mode 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, Reception_start,
    ::testing::Values(Start_row{"Mode0Starts", 0, 1, 0, 3, 1, true},
                      Start_row{"Mode0RefusedWhileRI", 0, 1, 1, 3, 1, false},
                      Start_row{"Mode0RefusedWithoutREN", 0, 0, 0, 3, 1, false},
                      Start_row{"Mode1StartsDespiteRI", 1, 1, 1, 3, 1, true},
                      Start_row{"Mode2RefusedWithoutREN", 2, 0, 0, 3, 1, false},
                      Start_row{"EmptyListRefused", 1, 1, 0, 0, 0, false},
                      Start_row{"LastCharacterStillStarts", 0, 1, 0, 3, 3, true},
                      Start_row{"IndexPastCountRefused", 1, 1, 0, 3, 4, false},
                      Start_row{"IndexZeroMeansFirst", 3, 1, 0, 2, 0, true}),
    [](const ::testing::TestParamInfo<Start_row>& info) { return std::string(info.param.name); });

TEST_F(Reception, StartTriggersByAddressAndTime) {
    Queue({0x01, 0x02});
    m.REN = 1;
    s.Serial_gen.Key_on = false;
    Press_4();
    Step(1);
    EXPECT_FALSE(m.Rx_busy) << "key trigger off";
    Release();

    s.Serial_gen.Address_on = true;
    s.Serial_gen.Address = 0x0200;
    m.PC = 0x0200;
    Step(1);
    EXPECT_TRUE(m.Rx_busy);
    // Run for its effect: it completes the first character and clears RI, so the timed start below
    // is free to begin and finds 0x02 next in the queue.
    Receive_one(20, 1);
    s.Serial_gen.Address_on = false;

    s.Serial_gen.Time_on = true;
    s.Serial_gen.Start_time = 5000;
    m.ntp = 4000;
    Step(1);
    EXPECT_FALSE(m.Rx_busy);
    m.ntp = 5000;
    Step(1);
    EXPECT_TRUE(m.Rx_busy);
    EXPECT_EQ(s.Serial_gen.Start_time, 5000) << "the start time is not moved on";
    EXPECT_EQ(Receive_one(20, 1), 0x02);
}

// Unlike mode 0, a single start runs through the whole queue. The fourth call finds nothing left
// and returns -1, with index one past the count.
TEST_F(Reception, Mode1ReceivesTheQueueBackToBackThenEnds) {
    Queue({0x41, 0x42, 0x43});
    Fast_timer1();
    m.Serial_mode = 1;
    m.REN = 1;
    Press_4();
    Step(1);
    Release();
    ASSERT_TRUE(m.Rx_busy);
    std::vector<int> got;
    for (int i = 0; i < 4; ++i) got.push_back(Receive_one(200, 1));
    EXPECT_EQ(got, (std::vector<int>{0x41, 0x42, 0x43, -1}));
    EXPECT_EQ(m.RB8, 1);
    EXPECT_EQ(s.Serial_in_list.index, 4);
    EXPECT_FALSE(m.Rx_busy);
}

// The second frame follows with no gap: RI comes 160 steps after the start step and again exactly
// 160 steps later.
TEST_F(Reception, Mode1FramesAreOneFrameLengthApart) {
    Queue({0x41, 0x42});
    Fast_timer1();
    m.Serial_mode = 1;
    m.REN = 1;
    Press_4();
    Step(1);
    Release();
    Steps(159, 1);
    EXPECT_EQ(m.RI, 0);
    Step(1);
    EXPECT_EQ(m.RI, 1);
    m.RI = 0;
    Steps(159, 1);
    EXPECT_EQ(m.RI, 0);
    Step(1);
    EXPECT_EQ(m.RI, 1);
    EXPECT_EQ(m.Sbuf_in, 0x42);
}

// The second frame ends with RI still set, so 0x42 is dropped and Sbuf_in keeps 0x41. The queue
// moves on regardless, and after RI is cleared the next character is 0x43.
TEST_F(Reception, Mode1OverrunLosesTheCharacterWhileRIIsSet) {
    Queue({0x41, 0x42, 0x43});
    Fast_timer1();
    m.Serial_mode = 1;
    m.REN = 1;
    Press_4();
    Step(1);
    Release();
    Steps(320, 1);  // two frames; RI not cleared after the first
    EXPECT_EQ(m.Sbuf_in, 0x41);
    m.RI = 0;
    EXPECT_EQ(Receive_one(200, 1), 0x43);
}

// Characters with a ninth bit of 0 still take up a full frame and advance the index, but raise no
// RI and leave RB8 alone. So the second call waits through 0x20 to return 0x33, and index ends at
// 5 with RB8 still 1 after 0x44.
TEST_F(Reception, Mode2WithSM2StoresOnlyNinthBitOne) {
    Queue({0x11, 0x20, 0x33, 0x44});  // ninth bits 1, 0, 1, 0
    m.Serial_mode = 2;
    m.SM2 = 1;
    m.REN = 1;
    Press_4();
    Step(1);
    Release();
    std::vector<int> got;
    for (int i = 0; i < 3; ++i) got.push_back(Receive_one(200, 1));
    EXPECT_EQ(got, (std::vector<int>{0x11, 0x33, -1}));
    EXPECT_EQ(m.RB8, 1);
    EXPECT_EQ(s.Serial_in_list.index, 5);
    EXPECT_FALSE(m.Rx_busy);
}

// 26 steps of 2 make 52 cycles, and the next reaches 54. Queue gives the even character 0x20 a
// ninth bit of 0, which must arrive in RB8.
TEST_F(Reception, Mode2FrameOf54Cycles) {
    Queue({0x20});
    m.Serial_mode = 2;
    m.REN = 1;
    Press_4();
    Step(1);
    Release();
    Steps(26, 2);
    EXPECT_EQ(m.RI, 0);
    Step(2);
    EXPECT_EQ(m.RI, 1);
    EXPECT_EQ(m.RB8, 0);
}

// With SMOD set by Fast_timer1 the frame is 176 overflows, one per step. An even and an odd
// character show RB8 following the queued bit both ways.
TEST_F(Reception, Mode3UsesTimer1TimingAndNinthBits) {
    Queue({0x20, 0x31});
    Fast_timer1();
    m.Serial_mode = 3;
    m.REN = 1;
    Press_4();
    Step(1);
    Release();
    Steps(175, 1);
    EXPECT_EQ(m.RI, 0);
    Step(1);
    EXPECT_EQ(m.RI, 1);
    EXPECT_EQ(m.Sbuf_in, 0x20);
    EXPECT_EQ(m.RB8, 0);
    m.RI = 0;
    EXPECT_EQ(Receive_one(200, 1), 0x31);
    EXPECT_EQ(m.RB8, 1);
}

// Filled by hand up to slot 25. got counts from 0 and the list from 1, so got[i] is 0x40 + (i + 1)
// = 0x41 + i. The five calls beyond the last character return -1, since index 26 is past the
// count.
TEST_F(Reception, FullListReceivesAllTwentyFiveAndNothingMore) {
    Serial_list& in = s.Serial_in_list;
    in.count = 25;
    in.index = 1;
    for (int i = 1; i <= 25; ++i) in.ch[i] = static_cast<std::uint8_t>(0x40 + i);
    Fast_timer1();
    m.Serial_mode = 1;
    m.REN = 1;
    Press_4();
    std::vector<int> got;
    for (int i = 0; i < 30; ++i) {
        const int c = Receive_one(200, 1);
        if (c >= 0) got.push_back(c);
    }
    ASSERT_EQ(got.size(), 25u);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(got[i], 0x41 + i);
    EXPECT_EQ(in.index, 26);
}

}  // namespace
}  // namespace tavro
