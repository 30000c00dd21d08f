// Coverage alone: the loop counts each step in its stretches itself and the
// recorder replays the calls a stretch logged; both must be what single
// steps give.
#include "debug/coverage_counts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "debug/recorder.h"
#include "debug/recorder_parts.h"
#include "debug/run_control.h"

namespace tavro {
namespace {

using test::Part_step;
using test::Profile_case;

TEST(Coverage_counts, CountsEveryExecutionAtItsAddress) {
    // MOV R0,#5; DJNZ R0,$; SJMP $
    auto sim = test::Machine_with({{0x0000, {0x78, 0x05, 0xD8, 0xFE, 0x80, 0xFE}}});
    Recorder_setup setup;
    setup.coverage = true;
    Recorder recorder(*sim, setup);
    ASSERT_NE(recorder.Counts_only(), nullptr);  // counted inside the stretches
    test::Run_recorded(*sim, recorder, 0x0004);
    const auto& counts = recorder.Counts();
    EXPECT_EQ(counts[0x0000], 1u);
    EXPECT_EQ(counts[0x0002], 5u);
    EXPECT_EQ(counts[0x0001], 0u);  // inside an instruction
    EXPECT_EQ(counts[0x0004], 0u);  // stopped before it
}

class Coverage_programs : public ::testing::TestWithParam<Profile_case> {};

TEST_P(Coverage_programs, CountedStretchesAreTheSingleSteps) {
    const Profile_case& c = GetParam();
    auto one = test::Machine_with(c.code);
    Coverage_counts single(true);
    test::Step_to(*one, c.stop, [&](const Part_step& s) { single.Step(s.pc); });

    auto sim = test::Machine_with(c.code);
    Recorder_setup setup;
    setup.coverage = true;
    setup.functions = c.functions;
    Recorder recorder(*sim, setup);
    ASSERT_EQ(test::Run_recorded(*sim, recorder, c.stop).stop, Fast_stop::Stop_address);
    EXPECT_TRUE(recorder.Counts() == single.Counts());
    EXPECT_TRUE(recorder.Profile().empty());
    // The calls for each function's FNDA, from the replayed flows and the jumps.
    const std::vector<std::uint64_t> calls = recorder.Calls_by_address();
    for (const Code_function& f : c.functions) {
        const auto it = c.expected.find(f.name);
        EXPECT_EQ(calls[f.first], it != c.expected.end() ? it->second[0] : 0u) << f.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Coverage_programs, ::testing::ValuesIn(test::Profile_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
