// Reception from an outside serial peer: when frames start, when RI rises,
// that no byte is lost and that the queued list goes first.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "core/cycle_test_host.h"
#include "core/instruction_cycle.h"
#include "core/serial_line.h"

namespace tavro {
namespace {

class Queue_line final : public Serial_line {
public:
    std::deque<std::uint8_t> bytes;
    std::string sent;
    bool ends = false;
    bool Peek(std::uint8_t& ch, bool) override {
        if (bytes.empty()) return false;
        ch = bytes.front();
        return true;
    }
    void Take() override { bytes.pop_front(); }
    bool Ended() override { return ends && bytes.empty(); }
    void Sent(std::uint8_t ch) override { sent += static_cast<char>(ch); }
};

class Serial_line_fixture {
protected:
    std::unique_ptr<Simulator> sim = Make_simulator();
    test::Cycle_test_host host;
    Machine_state& m = sim->m;
    Queue_line line;

    Serial_line_fixture() {
        sim->host = &host;
        sim->Attach_serial_line(&line);
        // 0000 JNB RI,$  then  0003 SJMP $: the byte stays in SBUF, RI set.
        const std::uint8_t code[] = {0x30, 0x98, 0xFD, 0x80, 0xFE};
        std::copy(std::begin(code), std::end(code), m.Code_memory.begin());
        sim->s.Serial_gen.Key_on = false;
    }

    // Timer 1 in mode 2 as the baud clock.
    void Baud(std::uint8_t serial_mode, std::uint8_t smod, std::uint8_t th1) {
        m.T1_mode = 2;
        m.TH1 = m.TL1 = th1;
        m.TR1 = 1;
        m.Serial_mode = serial_mode;
        m.SMOD = smod;
        m.REN = 1;
    }

    void Step() {
        Instruction_step(*sim, true);
        After_instruction(*sim);
    }

    // Cycle count when RI rises, or -1 when it does not within limit cycles.
    long Cycle_of_ri(long limit) {
        while (m.ntp < limit) {
            Step();
            if (m.RI) return m.ntp;
        }
        return -1;
    }
};

struct Timing_row {
    const char* name;
    std::uint8_t mode, smod, th1;
    long ri_cycle;  // ntp at the end of the step that raises RI
    bool timer2 = false;  // RCLK: timer 2 reloading FFDC is the receive clock
};

class Serial_line_timing : public Serial_line_fixture,
                           public ::testing::TestWithParam<Timing_row> {};

// The frame starts after the first JNB (ntp 2). In modes 1 and 3 timer 1
// overflows every 256 - TH1 cycles from cycle 0 and a frame is 10 or 11 bits
// of 32 (SMOD 0) or 16 overflows; RI rises at the end of the 2-cycle step
// holding the last of them (timer 2 in baud mode: 16 overflows a bit). Modes
// 0 and 2 count 9 and 54 or 27 cycles from the start, in whole steps.
TEST_P(Serial_line_timing, RiRisesOneFrameAfterTheStart) {
    const Timing_row& r = GetParam();
    Baud(r.mode, r.smod, r.th1);
    if (r.timer2) {
        m.Timer2 = true;
        m.RCLK = 1;
        m.RCAP2H = m.TH2 = 0xFF;
        m.RCAP2L = m.TL2 = 0xDC;
        m.TR2 = 1;
    }
    line.bytes = {0x5A};
    EXPECT_EQ(Cycle_of_ri(100000), r.ri_cycle);
    EXPECT_EQ(m.Sbuf_in, 0x5A);
    EXPECT_TRUE(line.bytes.empty());
}

const Timing_row timing_rows[] = {
    {"Mode1At9600Baud", 1, 0, 0xFD, 320 * 3},        // 11.0592 MHz, 9600 baud
    {"Mode1At19200BaudWithSmod", 1, 1, 0xFD, 160 * 3},
    {"Mode1At2400Baud", 1, 0, 0xF4, 320 * 12},
    {"Mode3ElevenBits", 3, 0, 0xFD, 352 * 3},
    {"Mode2", 2, 0, 0xFD, 2 + 54},
    {"Mode2WithSmod", 2, 1, 0xFD, 2 + 28},
    {"Mode0ShiftRegister", 0, 0, 0xFD, 2 + 10},
    // 9600 baud at 11.0592 MHz from timer 2: an overflow every 6 cycles, a
    // frame of 10 bits of 16 overflows; timer 1 does not count here.
    {"Mode1FromTimer2", 1, 0, 0x00, 160 * 6, true},
};

INSTANTIATE_TEST_SUITE_P(Frames, Serial_line_timing, ::testing::ValuesIn(timing_rows),
                         [](const auto& info) { return std::string(info.param.name); });

class Serial_line_rx : public Serial_line_fixture, public ::testing::Test {};

TEST_F(Serial_line_rx, NextFrameWaitsUntilRiIsCleared) {
    Baud(1, 0, 0xFD);
    line.bytes = {'A', 'B'};
    ASSERT_EQ(Cycle_of_ri(100000), 960);
    // The firmware sits in SJMP $ with RI set: B waits, however long.
    while (m.ntp < 20000) Step();
    EXPECT_EQ(m.Sbuf_in, 'A');
    ASSERT_EQ(line.bytes.size(), 1u);
    m.RI = 0;
    m.PC = 0;
    const long cleared = m.ntp;
    const long second = Cycle_of_ri(100000);
    // One frame of 320 overflows later, give or take the timer's phase.
    EXPECT_GE(second - cleared, 320 * 3 - 3);
    EXPECT_LE(second - cleared, 320 * 3 + 3);
    EXPECT_EQ(m.Sbuf_in, 'B');
    EXPECT_EQ(m.RB8, 1);  // the stop bit
}

TEST_F(Serial_line_rx, ByteIsKeptWhenRiIsSetDuringItsFrame) {
    Baud(1, 0, 0xFD);
    line.bytes = {'C'};
    m.PC = 3;  // SJMP $
    while (m.ntp < 100) Step();
    ASSERT_TRUE(m.Rx_busy);
    m.RI = 1;  // set by the firmware before the frame ends
    while (m.ntp < 2000) Step();
    EXPECT_EQ(m.Sbuf_in, 0xFF);
    EXPECT_EQ(line.bytes.size(), 1u);
    m.RI = 0;
    m.PC = 0;
    EXPECT_GT(Cycle_of_ri(10000), 2000);
    EXPECT_EQ(m.Sbuf_in, 'C');
}

TEST_F(Serial_line_rx, NothingStartsWhileTheReceiverIsOff) {
    Baud(1, 0, 0xFD);
    m.REN = 0;
    line.bytes = {'D'};
    EXPECT_EQ(Cycle_of_ri(5000), -1);
    EXPECT_FALSE(m.Rx_busy);
    EXPECT_EQ(line.bytes.size(), 1u);
}

TEST_F(Serial_line_rx, QueuedListGoesFirst) {
    Baud(1, 0, 0xFD);
    sim->s.Serial_in_list.count = 1;
    sim->s.Serial_in_list.index = 1;
    sim->s.Serial_in_list.ch[1] = 'Q';
    sim->s.Serial_in_list.ninth[1] = 1;
    sim->s.Serial_gen.Key_on = true;
    sim->run.Last_key = '4';
    line.bytes = {'L'};
    ASSERT_NE(Cycle_of_ri(5000), -1);
    EXPECT_EQ(m.Sbuf_in, 'Q');
    m.RI = 0;
    m.PC = 0;
    ASSERT_NE(Cycle_of_ri(10000), -1);
    EXPECT_EQ(m.Sbuf_in, 'L');
}

TEST_F(Serial_line_rx, EndedLineIsNoLongerAsked) {
    Baud(1, 0, 0xFD);
    line.ends = true;
    line.bytes = {'E'};
    ASSERT_NE(Cycle_of_ri(5000), -1);
    m.RI = 0;
    m.PC = 0;
    EXPECT_EQ(Cycle_of_ri(10000), -1);
    EXPECT_EQ(sim->Rx_armed, 0);
}

TEST_F(Serial_line_rx, SentCharactersReachTheLine) {
    Baud(1, 0, 0xFD);
    m.PC = 3;
    m.Sbuf_out = 'S';
    m.Tx_busy = true;
    m.Tx_remaining = Serial_frame_length(m);
    while (m.ntp < 2000) Step();
    EXPECT_EQ(line.sent, "S");
}

TEST(Serial_wait_hint, JnbRiOnItselfOrIdle) {
    auto sim = Make_simulator();
    Machine_state& m = sim->m;
    const std::uint8_t code[] = {0x30, 0x98, 0xFD, 0x30, 0x99, 0xFD};
    std::copy(std::begin(code), std::end(code), m.Code_memory.begin());
    EXPECT_TRUE(Waits_for_serial_input(m));
    m.PC = 3;  // JNB TI,$
    EXPECT_FALSE(Waits_for_serial_input(m));
    m.IDL = 1;
    EXPECT_TRUE(Waits_for_serial_input(m));
}

}  // namespace
}  // namespace tavro
