// The functions' calls and cycles: the part alone, given every step of the
// general path, and the same programs through the recorder in the fast loop
// (whole stretches, their calls and returns replayed from the flow log).
#include "debug/call_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "debug/coverage_counts.h"
#include "debug/recorder.h"
#include "debug/recorder_parts.h"
#include "debug/run_control.h"

namespace tavro {
namespace {

using test::Part_step;
using test::Profile_case;

// The profile's own runs are in fast mode, as a batch run's are.
Fast_run_result Run_recorded(Simulator& sim, Recorder& recorder, std::uint16_t stop) {
    sim.s.Fast_flag = 1;
    return test::Run_recorded(sim, recorder, stop);
}

// The expected calls at each function's first address.
std::map<std::uint16_t, std::uint64_t> Expected_calls(const Profile_case& c) {
    std::map<std::uint16_t, std::uint64_t> calls;
    for (const Code_function& f : c.functions) {
        const auto it = c.expected.find(f.name);
        if (it != c.expected.end() && it->second[0] != 0) calls[f.first] = it->second[0];
    }
    return calls;
}

std::map<std::uint16_t, std::uint64_t> Nonzero(const std::vector<std::uint64_t>& by_address) {
    std::map<std::uint16_t, std::uint64_t> calls;
    for (std::size_t a = 0; a < by_address.size(); ++a) {
        if (by_address[a] != 0) calls[static_cast<std::uint16_t>(a)] = by_address[a];
    }
    return calls;
}

class Call_profile_programs : public ::testing::TestWithParam<Profile_case> {};

TEST_P(Call_profile_programs, AloneStepByStep) {
    const Profile_case& c = GetParam();
    auto sim = test::Machine_with(c.code);
    Call_profile profile(c.functions, false, false, sim->m.PC);
    Coverage_counts counts(true);
    test::Step_to(*sim, c.stop, [&](const Part_step& s) {
        counts.Step(s.pc);
        profile.Step(sim->m, s.pc, s.level, s.delta);
    });
    ASSERT_EQ(sim->m.PC, c.stop);
    profile.Finish(sim->m, counts.Counts());
    EXPECT_EQ(test::By_name(profile.Profile()), c.expected);
    EXPECT_EQ(Nonzero(profile.Calls_by_address()), Expected_calls(c));
}

TEST_P(Call_profile_programs, InTheFastLoop) {
    const Profile_case& c = GetParam();
    auto sim = test::Machine_with(c.code);
    Recorder_setup setup;
    setup.profile = true;
    setup.functions = c.functions;
    Recorder recorder(*sim, setup);
    const Fast_run_result r = Run_recorded(*sim, recorder, c.stop);
    ASSERT_EQ(r.stop, Fast_stop::Stop_address);
    EXPECT_EQ(recorder.Cycles(), r.cycles);
    EXPECT_EQ(recorder.Instructions(), r.instructions);
    EXPECT_EQ(test::By_name(recorder.Profile()), c.expected);
}

// Coverage without the profile keeps the calls alone: the same calls, no cycles.
TEST_P(Call_profile_programs, CallsAloneAreTheProfilesCalls) {
    const Profile_case& c = GetParam();
    auto sim = test::Machine_with(c.code);
    Call_profile calls(c.functions, false, true, sim->m.PC);
    Coverage_counts counts(true);
    test::Step_to(*sim, c.stop, [&](const Part_step& s) {
        counts.Step(s.pc);
        calls.Count_calls(sim->m, s.pc, s.level);
    });
    calls.Finish(sim->m, counts.Counts());
    EXPECT_EQ(Nonzero(calls.Calls_by_address()), Expected_calls(c));
    EXPECT_TRUE(calls.Profile().empty());
}

INSTANTIATE_TEST_SUITE_P(Programs, Call_profile_programs, ::testing::ValuesIn(test::Profile_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Timer 0 interrupts a counting loop every 100 cycles; its handler stands at
// the vector without a name: INC 30h; RETI.
std::vector<test::Code_piece> Timer_interrupt_program() {
    return {
        {0x0000, {0x02, 0x00, 0x30}},                          // LJMP 0030
        {0x000B, {0x05, 0x30, 0x32}},                          // INC 30h; RETI
        {0x0030, {0x75, 0x89, 0x02, 0x75, 0x8C, 0x9C,          // MOV TMOD,#02; MOV TH0,#9C
                  0x75, 0x8A, 0x9C, 0xD2, 0xA9, 0xD2, 0xAF,    // MOV TL0,#9C; SETB ET0; SETB EA
                  0xD2, 0x8C, 0x7E, 0x04,                      // SETB TR0; MOV R6,#4
                  0xDF, 0xFE, 0xDE, 0xFC, 0x80, 0xFE}},        // 0041 DJNZ R7,$; DJNZ R6,0041; SJMP $
    };
}
constexpr std::uint16_t Timer_interrupt_stop = 0x0045;

// Each entry is a call of the handler found at its vector, charged its own
// instructions (INC 1 cycle, RETI 2) and the hardware call's 2 cycles.
void Expect_handler_entries(const std::vector<Function_profile>& profile, const Simulator& sim,
                            std::uint64_t run_cycles) {
    const std::uint64_t entries = sim.m.Iram[0x30];
    ASSERT_GE(entries, 10u);
    const auto got = test::By_name(profile);
    ASSERT_EQ(got.count("(interrupt 000B)"), 1u);
    EXPECT_EQ(got.at("(interrupt 000B)"), (std::vector<std::uint64_t>{entries, 2 * entries, 5 * entries, 5 * entries}));
    ASSERT_EQ(got.count("main"), 1u);
    EXPECT_EQ(got.at("main")[0], 1u);  // the LJMP from start
    std::uint64_t own = 0;
    for (const Function_profile& p : profile) own += p.own_cycles;
    EXPECT_EQ(own, run_cycles);
}

const std::vector<Code_function> Timer_interrupt_functions = {{0x0000, 0x0002, "start"}, {0x0030, 0x0046, "main"}};

TEST(Call_profile, InterruptHandlerAtItsVectorAlone) {
    auto sim = test::Machine_with(Timer_interrupt_program());
    const std::uint64_t start = Total_cycles(sim->m);
    Call_profile profile(Timer_interrupt_functions, false, false, sim->m.PC);
    Coverage_counts counts(true);
    test::Step_to(*sim, Timer_interrupt_stop, [&](const Part_step& s) {
        counts.Step(s.pc);
        profile.Step(sim->m, s.pc, s.level, s.delta);
    });
    ASSERT_EQ(sim->m.PC, Timer_interrupt_stop);
    profile.Finish(sim->m, counts.Counts());
    Expect_handler_entries(profile.Profile(), *sim, Total_cycles(sim->m) - start);
}

TEST(Call_profile, InterruptHandlerAtItsVectorInTheFastLoop) {
    auto sim = test::Machine_with(Timer_interrupt_program());
    Recorder_setup setup;
    setup.profile = true;
    setup.functions = Timer_interrupt_functions;
    Recorder recorder(*sim, setup);
    const Fast_run_result r = Run_recorded(*sim, recorder, Timer_interrupt_stop);
    ASSERT_EQ(r.stop, Fast_stop::Stop_address);
    Expect_handler_entries(recorder.Profile(), *sim, r.cycles);
}

// A stretch must end where code leads into another function (a fall or a
// jump), and before a JMP @A+DPTR; by_call only before the JMP @A+DPTR.
// Every byte counts as an instruction's start: FFFF's NOP falls into 0000.
TEST(Call_profile, MarksWhereStretchesMustEnd) {
    auto sim = test::Machine_with({{0x0000, {0x80, 0x00,    // SJMP 0002 (inside f)
                                             0x80, 0x06,    // SJMP 000A (into g)
                                             0x73,          // JMP @A+DPTR
                                             0x00, 0x00, 0x00}}});  // NOPs falling into g
    const std::vector<Code_function> functions = {{0x0000, 0x0007, "f"}, {0x0008, 0x000F, "g"}};
    const auto marked = [&](bool by_call) {
        Call_profile profile(functions, by_call, false, 0);
        std::vector<std::uint8_t> marks(0x10000, 0);
        profile.Mark_stops(sim->m, marks);
        std::vector<std::uint16_t> at;
        for (std::size_t a = 0; a < marks.size(); ++a) {
            if (marks[a] != 0) at.push_back(static_cast<std::uint16_t>(a));
        }
        return at;
    };
    EXPECT_EQ(marked(false), (std::vector<std::uint16_t>{0x0000, 0x0004, 0x0008, 0x000A, 0x0010}));
    EXPECT_EQ(marked(true), (std::vector<std::uint16_t>{0x0004}));
}

}  // namespace
}  // namespace tavro
