// The wire's frames on RxD (levels of every slot in each format, frames
// back to back, the edges a waveform sees) and its formats, driven step by
// step on a machine whose cycle count the test sets.
#include "core/serial_wire.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "core/cycle_test_host.h"
#include "core/simulator.h"

namespace tavro {
namespace {

class Queue_line final : public Serial_line {
public:
    std::deque<std::uint8_t> bytes;
    bool Peek(std::uint8_t& ch, bool) override {
        if (bytes.empty()) return false;
        ch = bytes.front();
        return true;
    }
    void Take() override { bytes.pop_front(); }
};

struct Format_row {
    const char* name;
    int slots;
    // Slot levels of 43h ("C", three ones), start bit first.
    const char* levels;
};

class Serial_wire_frame : public ::testing::TestWithParam<Format_row> {};

// 10000 baud at 12 MHz: a bit is 100 machine cycles. The first byte's frame
// starts at the end of the step that found it (cycle 10), the second right
// where the first ends.
TEST_P(Serial_wire_frame, EachSlotAtItsTimeAndTheNextFrameBackToBack) {
    const Format_row& row = GetParam();
    const std::optional<Wire_format> format = Parse_wire_format(row.name);
    ASSERT_TRUE(format.has_value());
    EXPECT_STREQ(Wire_format_name(*format), row.name);
    std::unique_ptr<Simulator> sim = Make_simulator();
    test::Cycle_test_host host;
    sim->host = &host;
    Queue_line line;
    line.bytes = {0x43, 0x00};
    sim->Attach_serial_line(&line);
    Serial_wire wire(10000, *format);
    sim->Attach_wire(&wire);
    ASSERT_EQ(wire.Frame_slots(), row.slots);

    Set_cycles(sim->m, 10);
    wire.Step(*sim, {}, 10);
    EXPECT_EQ(line.bytes.size(), 1u);  // the second waits for the line
    std::string seen;
    for (int k = 0; k < row.slots; ++k) seen += static_cast<char>('0' + wire.Rxd_line(10 + 100 * k + 50));
    EXPECT_EQ(seen, row.levels);
    EXPECT_EQ(wire.Rxd_line(9.99L), 1);
    EXPECT_EQ(wire.Rxd_line(10), 0);
    // The step saw the start bit begin; the rest of the frame is later.
    ASSERT_EQ(wire.Step_edges().size(), 1u);
    EXPECT_EQ(wire.Step_edges()[0].time, 10);
    EXPECT_FALSE(wire.Step_edges()[0].txd);

    const long end = 10 + 100 * row.slots;
    Set_cycles(sim->m, static_cast<std::int32_t>(end + 5));
    wire.Step(*sim, {}, 10);
    EXPECT_TRUE(line.bytes.empty());
    EXPECT_EQ(wire.Rxd_line(end - 1), 1);  // the last stop bit
    EXPECT_EQ(wire.Rxd_line(end), 0);      // the start bit of 00h
    EXPECT_EQ(wire.Lost(), 0u);
    EXPECT_EQ(wire.Framing_errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, Serial_wire_frame,
                         ::testing::Values(Format_row{"8N1", 10, "0110000101"},
                                           Format_row{"8E1", 11, "01100001011"},
                                           Format_row{"8O1", 11, "01100001001"},
                                           Format_row{"8N2", 11, "01100001011"}),
                         [](const ::testing::TestParamInfo<Format_row>& info) {
                             return std::string(info.param.name);
                         });

// A reset starts the cycle count again: the line does not wait for the
// count to reach the end of a frame from before it.
TEST(Serial_wire_reset, TheLineStartsAgainWithTheCount) {
    std::unique_ptr<Simulator> sim = Make_simulator();
    test::Cycle_test_host host;
    sim->host = &host;
    Queue_line line;
    line.bytes = {0x55, 0x41};
    sim->Attach_serial_line(&line);
    Serial_wire wire(10000, Wire_format{});
    sim->Attach_wire(&wire);
    Set_cycles(sim->m, 50000);
    wire.Step(*sim, {}, 10);
    ASSERT_EQ(line.bytes.size(), 1u);
    Set_cycles(sim->m, 2);  // as Hardware_reset leaves it, one step later
    wire.Step(*sim, {}, 2);
    EXPECT_TRUE(line.bytes.empty());
    EXPECT_EQ(wire.Rxd_line(2), 0);        // 41h's start bit, at once
    EXPECT_EQ(wire.Rxd_line(2 + 150), 1);  // its bit 0
    EXPECT_EQ(wire.Rxd_line(2 + 250), 0);  // its bit 1
}

TEST(Serial_wire_formats, OnlyTheFourFormats) {
    for (const char* bad : {"", "8n1", "7N1", "8N3", "8E2", "8M1", "8N1 "}) {
        EXPECT_FALSE(Parse_wire_format(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace tavro
