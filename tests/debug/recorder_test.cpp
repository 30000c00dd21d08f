// The recorder's call bookkeeping on small programs run in the fast loop:
// recursion, a return address thrown away, counts per address.
#include "debug/recorder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/sfr_access.h"
#include "debug/run_control.h"

namespace tavro {
namespace {

struct Program_case {
    const char* name;
    std::vector<std::uint8_t> code;  // from 0000
    std::uint16_t stop;
    std::vector<Code_function> functions;
    // Expected per function: calls, instructions, own, with callees.
    std::map<std::string, std::vector<std::uint64_t>> expected;
};

class Recorder_profile : public ::testing::TestWithParam<Program_case> {};

TEST_P(Recorder_profile, CallsAndCycles) {
    const Program_case& c = GetParam();
    auto sim = Make_simulator();
    Load_defaults(*sim);
    Hardware_reset(*sim);
    sim->s.Fast_flag = 1;
    for (std::size_t i = 0; i < c.code.size(); ++i) sim->m.Code_memory[i] = c.code[i];
    Recorder_setup setup;
    setup.profile = true;
    setup.functions = c.functions;
    Recorder recorder(*sim, setup);
    sim->dbg.Recording = &recorder;
    Stop_addresses stops;
    stops.Add(c.stop);
    Fast_run_limits limits;
    limits.stop_at = &stops;
    limits.max_instructions = 100000;
    const Fast_run_result r = Run_fast_limited(*sim, limits);
    ASSERT_EQ(r.stop, Fast_stop::Stop_address);
    recorder.Finish(*sim);
    sim->dbg.Recording = nullptr;
    EXPECT_EQ(recorder.Cycles(), r.cycles);
    EXPECT_EQ(recorder.Instructions(), r.instructions);
    std::map<std::string, std::vector<std::uint64_t>> got;
    for (const Function_profile& p : recorder.Profile()) {
        got[p.name] = {p.calls, p.instructions, p.own_cycles, p.total_cycles};
    }
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Recorder_profile,
    ::testing::Values(
        // MOV R0,#3; ACALL 0006; SJMP $ | 0006 DJNZ R0,0009; RET; 0009 ACALL 0006; RET.
        // Three nested calls of REC: its cycles with callees count once, not per level.
        Program_case{"Recursion",
                     {0x78, 0x03, 0x11, 0x06, 0x80, 0xFE, 0xD8, 0x01, 0x22, 0x11, 0x06, 0x22},
                     0x0004,
                     {{0x0000, 0x0005, "main"}, {0x0006, 0x000B, "rec"}},
                     {{"main", {0, 2, 3, 19}}, {"rec", {3, 8, 16, 16}}}},
        // ACALL 0006 twice from a loop; SUB pops its return address and jumps
        // back with LJMP: the call stays open until the next call overwrites it.
        // 0000 MOV R7,#2; 0002 ACALL 0008; 0004 DJNZ R7,0002; 0006 SJMP 0006 |
        // 0008 DEC SP; DEC SP; LJMP 0004
        Program_case{"ReturnAddressDropped",
                     {0x7F, 0x02, 0x11, 0x08, 0xDF, 0xFC, 0x80, 0xFE, 0x15, 0x81, 0x15, 0x81,
                      0x02, 0x00, 0x04},
                     0x0006,
                     {{0x0000, 0x0007, "main"}, {0x0008, 0x000E, "sub"}},
                     {{"main", {0, 5, 9, 9 + 8}}, {"sub", {2, 6, 8, 8}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Recorder, CountsEveryExecutionAtItsAddress) {
    auto sim = Make_simulator();
    Load_defaults(*sim);
    Hardware_reset(*sim);
    // MOV R0,#5; DJNZ R0,$; SJMP $
    const std::uint8_t code[] = {0x78, 0x05, 0xD8, 0xFE, 0x80, 0xFE};
    for (std::size_t i = 0; i < sizeof code; ++i) sim->m.Code_memory[i] = code[i];
    Recorder_setup setup;
    setup.coverage = true;
    Recorder recorder(*sim, setup);
    sim->dbg.Recording = &recorder;
    Stop_addresses stops;
    stops.Add(0x0004);
    Fast_run_limits limits;
    limits.stop_at = &stops;
    Run_fast_limited(*sim, limits);
    sim->dbg.Recording = nullptr;
    const auto& counts = recorder.Counts();
    EXPECT_EQ(counts[0x0000], 1u);
    EXPECT_EQ(counts[0x0002], 5u);
    EXPECT_EQ(counts[0x0001], 0u);  // inside an instruction
    EXPECT_EQ(counts[0x0004], 0u);  // stopped before it
}

}  // namespace
}  // namespace tavro
