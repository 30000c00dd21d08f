// The waveform alone, given every step of the general path: when each pin,
// line and flag changes, read back from the dump it writes.
#include "debug/waveform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/peripherals.h"
#include "debug/recorder_parts.h"
#include "e2e/vcd_reader.h"

namespace tavro {
namespace {

using e2e::Read_vcd;
using e2e::Vcd_file;
using test::Part_step;

// The dump of the steps from the machine's state to stop (or limit steps).
Vcd_file Record_alone(Simulator& sim, std::uint16_t stop, std::uint64_t limit = 100000) {
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    if (out == nullptr) return {};
    {
        Waveform wave(sim, out);
        test::Step_to(sim, stop, [&](const Part_step& s) { wave.Step(sim, s.pc, s.delta); }, limit);
        wave.Finish();
    }
    std::string text;
    std::rewind(out);
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) text.append(chunk, n);
    std::fclose(out);
    Vcd_file v = Read_vcd(text);
    EXPECT_TRUE(v.ok) << v.error << "\n" << text;
    return v;
}

// The first time stamp, that of the $dumpvars values.
std::uint64_t Start_time(const Vcd_file& v) { return v.wires.at("P1").changes.at(0).time; }

TEST(Waveform, PortChangesAtTheEndOfEachWrite) {
    // MOV P1,#55 (2 cycles); 0003 CPL P1.0 (1); SJMP 0003 (2)
    auto sim = test::Machine_with({{0x0000, {0x75, 0x90, 0x55, 0xB2, 0x90, 0x80, 0xFC}}});
    const Vcd_file v = Record_alone(*sim, 0xFFFF, 9);
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.timescale, "1 us");
    const std::uint64_t t0 = Start_time(v);
    const auto& p1 = v.wires.at("P1");
    std::vector<std::pair<std::uint64_t, unsigned>> changes;
    for (std::size_t i = 1; i < p1.changes.size(); ++i) changes.emplace_back(p1.changes[i].time - t0, p1.changes[i].value);
    const std::vector<std::pair<std::uint64_t, unsigned>> expected = {
        {2, 0x55}, {3, 0x54}, {6, 0x55}, {9, 0x54}, {12, 0x55}};
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(v.last_time - t0, 14u);  // the end of the ninth step
    EXPECT_TRUE(v.wires.at("P0").Edges().empty());
}

struct Frame_case {
    const char* name;
    std::uint8_t scon;
    std::uint8_t data;
    const char* line;
    std::vector<unsigned> bits;  // on the line, first to last
};

void PrintTo(const Frame_case& c, std::ostream* os) { *os << c.name; }

class Waveform_frames : public ::testing::TestWithParam<Frame_case> {};

// A frame of the port's own timing, sampled in the middle of each bit: the
// bits the data sheet gives for the mode, in their order, over the frame's length.
TEST_P(Waveform_frames, BitsInTheirOrderOverTheFrame) {
    const Frame_case& c = GetParam();
    // MOV SCON,#c.scon (2 cycles); MOV SBUF,#c.data; JNB TI,$; SJMP $
    auto sim = test::Machine_with({{0x0000, {0x75, 0x98, c.scon, 0x75, 0x99, c.data, 0x30, 0x99, 0xFD, 0x80, 0xFE}}});
    const Vcd_file v = Record_alone(*sim, 0x0009);
    ASSERT_TRUE(v.ok);
    ASSERT_EQ(sim->m.PC, 0x0009);
    const std::uint64_t start = Start_time(v) + 2;  // the frame runs from the write of SBUF
    const long double length = Serial_frame_length(sim->m);
    const auto n = static_cast<long double>(c.bits.size());
    const auto& line = v.wires.at(c.line);
    for (std::size_t k = 0; k < c.bits.size(); ++k) {
        SCOPED_TRACE(k);
        const auto middle = static_cast<std::uint64_t>(static_cast<long double>(start) + (k + 0.5L) * length / n);
        EXPECT_EQ(line.At(middle), c.bits[k]);
    }
    EXPECT_EQ(line.At(start + static_cast<std::uint64_t>(length) + 1), 1u);  // idle after the frame
    // TI rises at the end of the step the frame ends in (JNB: 2 cycles).
    const auto ti = v.wires.at("TI").Edges();
    ASSERT_FALSE(ti.empty());
    EXPECT_GE(ti[0], start + static_cast<std::uint64_t>(length));
    EXPECT_LE(ti[0], start + static_cast<std::uint64_t>(length) + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Waveform_frames,
    ::testing::Values(
        // Mode 0: the data on RxD, LSB first, one bit a machine cycle after an idle cycle.
        Frame_case{"Mode0", 0x00, 0x96, "RxD", {1, 0, 1, 1, 0, 1, 0, 0, 1}},
        // Mode 2: start bit, 8 data bits LSB first, TB8, stop bit.
        Frame_case{"Mode2Tb8Set", 0x88, 0xA5, "TxD", {0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1}},
        Frame_case{"Mode2Tb8Clear", 0x80, 0x3C, "TxD", {0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Timer 0 in mode 2 overflows every 100 cycles and its entry clears TF0 in
// the same step: TF0 shows high from the overflow until the entry begins,
// where the level rises.
TEST(Waveform, TimerFlagHighUntilItsEntry) {
    auto sim = test::Machine_with({
        {0x0000, {0x02, 0x00, 0x30}},                        // LJMP 0030
        {0x000B, {0x32}},                                    // RETI
        {0x0030, {0x75, 0x89, 0x02, 0x75, 0x8C, 0x9C,        // MOV TMOD,#02; MOV TH0,#9C
                  0x75, 0x8A, 0x9C, 0xD2, 0xA9, 0xD2, 0xAF,  // MOV TL0,#9C; SETB ET0; SETB EA
                  0xD2, 0x8C, 0x80, 0xFE}},                  // SETB TR0; SJMP $
    });
    const Vcd_file v = Record_alone(*sim, 0xFFFF, 400);
    ASSERT_TRUE(v.ok);
    std::vector<std::uint64_t> rises, falls, entries;
    for (const auto& c : v.wires.at("TF0").changes) (c.value ? rises : falls).push_back(c.time);
    falls.erase(falls.begin());  // the $dumpvars value
    for (const auto& c : v.wires.at("level").changes) {
        if (c.value == 1) entries.push_back(c.time);
    }
    ASSERT_GE(rises.size(), 5u);
    ASSERT_GE(falls.size(), rises.size() - 1);
    ASSERT_GE(entries.size(), falls.size());
    for (std::size_t i = 0; i < falls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(rises[i], falls[i]);
        EXPECT_EQ(falls[i], entries[i]);
        if (i > 0) {
            EXPECT_EQ(rises[i] - rises[i - 1], 100u);
        }
    }
}

}  // namespace
}  // namespace tavro
