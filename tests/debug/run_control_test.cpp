#include "debug/run_control.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/sfr_access.h"
#include "debug/break_registers.h"
#include "debug/condition.h"

namespace tavro {
namespace {

// Records what a run shows; answers polls from a script of keys.
class Run_host : public Host {
public:
    bool Stop_or_continue(const Report& r) override {
        reports.emplace_back(r.line1);
        return answer_esc;
    }
    int Prompt(Prompt_kind kind) override {
        prompts.push_back(kind);
        return 0;
    }
    int Poll_key() override {
        ++polls;
        if (key_at_poll != 0 && polls == key_at_poll) return key;
        return 0;
    }
    void Refresh_state(bool full) override { (full ? full_refreshes : refreshes)++; }
    void Show_message(std::string_view text) override { messages.emplace_back(text); }
    void Show_run_message(Run_message message) override {
        messages.emplace_back(message == Run_message::Go           ? "run:go"
                              : message == Run_message::Trace_over ? "run:trace_over"
                                                                   : "run:idle");
    }
    void Restore_message() override { ++restores; }
    void Show_stop_reason(const Stop_reason& reason) override { stops.push_back(reason); }
    void Show_go_mode(std::uint8_t mode) override { go_modes.push_back(mode); }
    void Show_trace_mode(std::uint8_t over) override { trace_modes.push_back(over); }
    void Add_code_line(std::uint16_t address, std::uint8_t attribute) override {
        code_lines.push_back({address, attribute});
    }
    void Code_line_back() override { ++code_backs; }
    void Trace_listing_line(std::uint16_t address) override { listed.push_back(address); }
    bool Printer_ready() override { return printer_ready; }
    void Speed_field_reset() override { ++speed_resets; }
    void Speed_field_show(long factor) override { shown_factor = factor; }
    void Speed_field_clear_tail() override { ++speed_tail_clears; }

    struct Code_line {
        std::uint16_t address;
        std::uint8_t attribute;
    };

    bool answer_esc = false;
    int key_at_poll = 0;  // 1-based poll that returns key
    int key = ' ';
    bool printer_ready = true;

    int polls = 0, refreshes = 0, full_refreshes = 0, restores = 0, code_backs = 0;
    int speed_resets = 0, speed_tail_clears = 0;
    long shown_factor = -1;
    std::vector<std::string> reports, messages;
    std::vector<Prompt_kind> prompts;
    std::vector<Stop_reason> stops;
    std::vector<int> go_modes, trace_modes;
    std::vector<Code_line> code_lines;
    std::vector<std::uint16_t> listed;
};

class Fixed_clock : public Wall_clock {
public:
    Fixed_clock(std::initializer_list<double> times) : times_(times) {}
    double Seconds() override {
        const double t = times_[next_ < times_.size() ? next_ : times_.size() - 1];
        ++next_;
        return t;
    }

private:
    std::vector<double> times_;
    std::size_t next_ = 0;
};

class Run_control_test : public ::testing::Test {
protected:
    Run_control_test() {
        Load_defaults(sim);
        Init_conditions(sim);
        sim.host = &host;
        Hardware_reset(sim);
    }

    void Code(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) sim.m.Code_memory[address++] = b;
    }

    void Condition(int k, const char* text) {
        ASSERT_EQ(Set_condition(sim, k, text).error, 0) << text;
        sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)].Cond_ON = true;
        Update_any_cond_on(sim);
    }

    std::unique_ptr<Simulator> owner = Make_simulator();
    Simulator& sim = *owner;
    Run_host host;
    Fixed_clock clock{0.0};
};

// 0000 LCALL 0010; 0003 NOP; 0010 INC A; 0011 INC A; 0012 RET
void Call_program(Run_control_test& t, Simulator& sim) {
    (void)t;
    const std::uint8_t code[] = {0x12, 0x00, 0x10, 0x00};
    std::copy(std::begin(code), std::end(code), sim.m.Code_memory.begin());
    sim.m.Code_memory[0x10] = 0x04;
    sim.m.Code_memory[0x11] = 0x04;
    sim.m.Code_memory[0x12] = 0x22;
}

TEST_F(Run_control_test, StepOverACallRunsTheWholeSubroutine) {
    Call_program(*this, sim);
    sim.s.Trace_over = 1;
    const Run_result r = Step(sim, clock);
    EXPECT_EQ(sim.m.PC, 0x0003);
    EXPECT_EQ(sim.m.ACC, 2);
    EXPECT_EQ(sim.m.SP, 0x07);
    EXPECT_EQ(sim.run.Trace_over_active, 0);
    EXPECT_EQ(r.reason.kind, Stop_kind::None);
    // Only the call itself and the next instruction appear in the code list.
    ASSERT_EQ(host.code_lines.size(), 2u);
    EXPECT_EQ(host.code_lines[0].address, 0x0000);
    EXPECT_EQ(host.code_lines[1].address, 0x0003);
}

TEST_F(Run_control_test, StepIntoACallStopsAtTheSubroutine) {
    Call_program(*this, sim);
    Step(sim, clock);
    EXPECT_EQ(sim.m.PC, 0x0010);
    EXPECT_EQ(sim.m.SP, 0x09);
}

TEST_F(Run_control_test, BreakInsideTracedOverCallStopsThereAndLeavesNothingPending) {
    Call_program(*this, sim);
    sim.s.Trace_over = 1;
    Set_break_register(sim, 2, true, Mark_pc, 0x0011);
    const Run_result r = Step(sim, clock);
    EXPECT_EQ(sim.m.PC, 0x0011);
    EXPECT_EQ(r.reason, (Stop_reason{Stop_kind::Break_point, 2}));
    EXPECT_EQ(host.stops.back(), (Stop_reason{Stop_kind::Break_point, 2}));
    sim.dbg.Break_regs[1].ON = false;
    Step(sim, clock);
    // One instruction only: the earlier call's trace over is gone.
    EXPECT_EQ(sim.m.PC, 0x0012);
    EXPECT_EQ(sim.run.Trace_over_active, 0);
}

TEST_F(Run_control_test, ConditionInsideTracedOverCallStopsThere) {
    Call_program(*this, sim);
    sim.s.Trace_over = 1;
    Condition(3, "A = 1");
    const Run_result r = Step(sim, clock);
    EXPECT_EQ(sim.m.PC, 0x0011);
    EXPECT_EQ(r.reason, (Stop_reason{Stop_kind::Condition, 3}));
    EXPECT_FALSE(sim.dbg.Cond_regs[2].Cond_hit);
}

// 0000 MOV DPTR,#0100; 0003 MOV A,#5; 0005 MOVX @DPTR,A; 0006 INC DPTR;
// 0007 MOVX @DPTR,A; 0008 SJMP $
void Xdata_program(Run_control_test&, Simulator& sim) {
    const std::uint8_t code[] = {0x90, 0x01, 0x00, 0x74, 0x05, 0xF0, 0xA3, 0xF0, 0x80, 0xFE};
    std::copy(std::begin(code), std::end(code), sim.m.Code_memory.begin());
}

TEST_F(Run_control_test, BreakOnXwriteStopsRightAfterTheWrite) {
    Xdata_program(*this, sim);
    Set_break_register(sim, 4, true, Mark_xdata_write, 0x0101);
    const Run_result r = Go(sim, clock);
    EXPECT_EQ(sim.m.PC, 0x0008);
    EXPECT_EQ(sim.m.Xdata_memory[0x0101], 5);
    EXPECT_EQ(r.reason, (Stop_reason{Stop_kind::Break_point, 4}));
    EXPECT_EQ(host.messages.front(), "run:go");
}

TEST_F(Run_control_test, PcBreakStopsBeforeItsInstructionAndARunThereExecutesItFirst) {
    Xdata_program(*this, sim);
    Set_break_register(sim, 1, true, Mark_pc, 0x0005);
    Go(sim, clock);
    EXPECT_EQ(sim.m.PC, 0x0005);
    EXPECT_EQ(sim.m.Xdata_memory[0x0100], 0);
    Set_break_register(sim, 1, true, Mark_pc, 0x0006);
    Set_break_register(sim, 2, true, Mark_pc, 0x0005);
    const Run_result r = Go(sim, clock);
    EXPECT_EQ(sim.m.PC, 0x0006);
    EXPECT_EQ(sim.m.Xdata_memory[0x0100], 5);
    EXPECT_EQ(r.reason, (Stop_reason{Stop_kind::Break_point, 1}));
}

TEST_F(Run_control_test, ConditionAlreadyTrueStopsAfterTheFirstInstruction) {
    // NOPs everywhere; A is 0 from the start.
    Condition(1, "A = 0");
    const Run_result r = Go(sim, clock);
    EXPECT_EQ(sim.m.PC, 0x0001);
    EXPECT_EQ(r.reason, (Stop_reason{Stop_kind::Condition, 1}));
    EXPECT_EQ(host.stops.back(), (Stop_reason{Stop_kind::Condition, 1}));
}

TEST_F(Run_control_test, LowestConditionStaysVisibleAndBreakReplacesIt) {
    Condition(2, "A = 0");
    Condition(4, "PC = 1");
    Run_result r = Go(sim, clock);
    EXPECT_EQ(host.stops, (std::vector<Stop_reason>{{Stop_kind::Condition, 4},
                                                     {Stop_kind::Condition, 2}}));
    EXPECT_EQ(r.reason, (Stop_reason{Stop_kind::Condition, 2}));
    host.stops.clear();
    Set_break_register(sim, 5, true, Mark_pc, 0x0002);
    r = Go(sim, clock);
    EXPECT_EQ(host.stops.back(), (Stop_reason{Stop_kind::Break_point, 5}));
    EXPECT_EQ(r.reason, (Stop_reason{Stop_kind::Break_point, 5}));
}

TEST_F(Run_control_test, FastModeIgnoresBreaksAndConditions) {
    sim.s.Run_mode = 0;
    sim.s.Fast_flag = 1;
    Set_break_register(sim, 1, true, Mark_pc, 0x0001);
    Condition(1, "A = 0");
    host.key_at_poll = 1;
    const Run_result r = Go(sim, clock);
    // The first poll of the fast loop comes at the 256th instruction.
    EXPECT_EQ(sim.m.PC, 0x0100);
    EXPECT_EQ(host.polls, 1);
    EXPECT_EQ(r.reason.kind, Stop_kind::User);
    EXPECT_EQ(host.stops, (std::vector<Stop_reason>{{Stop_kind::User, 0}}));
    EXPECT_EQ(host.full_refreshes, 1);
    EXPECT_TRUE(host.code_lines.empty());
}

TEST_F(Run_control_test, TraceLoopPollsEvery256thAndWithListingEverySecond) {
    host.key_at_poll = 1;
    Go(sim, clock);
    EXPECT_EQ(sim.m.PC, 255);  // first poll at the 255th instruction
    sim.run.Trace_listing = 1;
    host.polls = 0;
    Set_break_register(sim, 1, true, Mark_pc, static_cast<std::uint16_t>(255 + 10));
    host.key_at_poll = 0;
    Go(sim, clock);
    EXPECT_EQ(host.polls, 5);  // instructions 1, 3, 5, 7, 9
    EXPECT_EQ(host.listed.size(), 10u);
    EXPECT_EQ(host.listed.front(), 255);
}

TEST_F(Run_control_test, PrinterNotReadyPromptsAndDropsTheLine) {
    sim.run.Trace_listing = 2;
    host.printer_ready = false;
    Step(sim, clock);
    EXPECT_EQ(host.prompts, (std::vector<Prompt_kind>{Prompt_kind::Printer_not_ready}));
    EXPECT_TRUE(host.listed.empty());
    host.printer_ready = true;
    Step(sim, clock);
    EXPECT_EQ(host.listed.size(), 1u);
}

TEST_F(Run_control_test, StepShowsExecutedAndNextInstruction) {
    Xdata_program(*this, sim);
    const Run_result r = Step(sim, clock);
    EXPECT_EQ(sim.m.PC, 0x0003);
    ASSERT_EQ(host.code_lines.size(), 2u);
    EXPECT_EQ(host.code_lines[0].address, 0x0000);
    EXPECT_EQ(host.code_lines[0].attribute, 0x0F);
    EXPECT_EQ(host.code_lines[1].address, 0x0003);
    EXPECT_EQ(host.code_lines[1].attribute, 0x07);
    EXPECT_EQ(host.code_backs, 1);
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(host.full_refreshes, 0);
    EXPECT_EQ(sim.m.Instruction_address, 0x0000);
    EXPECT_FALSE(r.speed_factor.has_value());
    EXPECT_EQ(host.speed_tail_clears, 1);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Run_control_test, EscToAReportStopsWithoutReason) {
    Code(0x0000, {0x00, 0xF5, 0x84, 0x00});  // NOP; MOV 84h,A; NOP
    host.answer_esc = true;
    const Run_result r = Go(sim, clock);
    EXPECT_EQ(sim.m.PC, 0x0003);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], "Addr. IDATA Out of Range");
    EXPECT_EQ(r.reason.kind, Stop_kind::None);
}

TEST_F(Run_control_test, SpeedFactorFromTheClock) {
    sim.s.Run_mode = 0;
    sim.s.Fast_flag = 1;
    host.key_at_poll = 1;
    Fixed_clock slow{100.0, 100.5};
    // 256 NOPs: 256 us simulated at 12 MHz against 0.5 s.
    const Run_result r = Go(sim, slow);
    ASSERT_TRUE(r.speed_factor.has_value());
    EXPECT_NEAR(*r.speed_factor, 0.5 / 256e-6, 1e-6);
    EXPECT_EQ(host.shown_factor, 1953);
    EXPECT_EQ(host.speed_resets, 1);
}

TEST_F(Run_control_test, NoSpeedFactorForShortOrSlowRuns) {
    sim.s.Run_mode = 0;
    sim.s.Fast_flag = 1;
    host.key_at_poll = 1;
    Fixed_clock short_run{10.0, 10.009};
    EXPECT_FALSE(Go(sim, short_run).speed_factor.has_value());
    host.polls = 0;
    Fixed_clock very_slow{10.0, 11.0};  // factor 3906: not below 2000
    EXPECT_FALSE(Go(sim, very_slow).speed_factor.has_value());
    EXPECT_EQ(host.shown_factor, -1);
}

TEST_F(Run_control_test, AnsweredReportHidesTheSpeedFactor) {
    sim.s.Run_mode = 0;
    sim.s.Fast_flag = 1;
    Code(0x0000, {0xA5});  // the illegal opcode, answered with Return
    host.key_at_poll = 1;
    Fixed_clock slow{100.0, 100.5};
    EXPECT_FALSE(Go(sim, slow).speed_factor.has_value());
    EXPECT_EQ(host.speed_tail_clears, 1);
}

TEST_F(Run_control_test, NextRunModeCycles) {
    const int modes[][3] = {{2, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        Next_run_mode(sim);
        EXPECT_EQ(sim.s.Run_mode, modes[i][0]);
        EXPECT_EQ(sim.s.Fast_flag, modes[i][1]);
        EXPECT_EQ(sim.s.Watch_flag, modes[i][2]);
        EXPECT_EQ(host.go_modes.back(), modes[i][0]);
    }
    EXPECT_EQ(host.go_modes.size(), 3u);
}

TEST_F(Run_control_test, ToggleTraceOverClearsAPendingOne) {
    Toggle_trace_over(sim);
    EXPECT_EQ(sim.s.Trace_over, 1);
    EXPECT_EQ(host.trace_modes, (std::vector<int>{1}));
    sim.run.Trace_over_active = 1;
    Toggle_trace_over(sim);
    EXPECT_EQ(sim.s.Trace_over, 0);
    EXPECT_EQ(sim.run.Trace_over_active, 0);
    EXPECT_EQ(host.trace_modes, (std::vector<int>{1, 0}));
}

TEST_F(Run_control_test, LimitedFastRunStopsAtAddressesAndLimits) {
    Xdata_program(*this, sim);
    Stop_addresses stops;
    stops.Add(0x0008);
    Fast_run_limits limits;
    limits.stop_at = &stops;
    Fast_run_result r = Run_fast_limited(sim, limits);
    EXPECT_EQ(r.stop, Fast_stop::Stop_address);
    EXPECT_EQ(r.instructions, 5u);
    EXPECT_EQ(r.cycles, 2u + 1 + 2 + 2 + 2);
    // Started at a stop address: the SJMP runs first, then stops there again.
    r = Run_fast_limited(sim, limits);
    EXPECT_EQ(r.stop, Fast_stop::Stop_address);
    EXPECT_EQ(r.instructions, 1u);

    limits.stop_at = nullptr;
    limits.max_instructions = 7;
    r = Run_fast_limited(sim, limits);
    EXPECT_EQ(r.stop, Fast_stop::Instruction_limit);
    EXPECT_EQ(r.instructions, 7u);
    limits.max_instructions = ~std::uint64_t{0};
    limits.max_cycles = 5;
    r = Run_fast_limited(sim, limits);
    EXPECT_EQ(r.stop, Fast_stop::Cycle_limit);
    EXPECT_EQ(r.cycles, 6u);  // reaches or passes
    limits.max_cycles = 0;
    r = Run_fast_limited(sim, limits);
    EXPECT_EQ(r.stop, Fast_stop::Cycle_limit);
    EXPECT_EQ(r.instructions, 0u);
}

TEST_F(Run_control_test, CycleLimitEndsAnIdleWaitThatCountsTowardsIt) {
    // Timer 0 (mode 1 from 0000) would end the wait after 65536 cycles.
    Code(0x0000, {0x75, 0x89, 0x01,    // MOV TMOD,#01h   2
                  0x75, 0xA8, 0x82,    // MOV IE,#82h     2
                  0xD2, 0x8C,          // SETB TR0        1
                  0x43, 0x87, 0x01});  // ORL PCON,#01h   2: 7 cycles, then passes of 2
    Fast_run_limits limits;
    limits.max_cycles = 100;
    const Fast_run_result r = Run_fast_limited(sim, limits);
    EXPECT_EQ(r.stop, Fast_stop::Cycle_limit);
    EXPECT_EQ(r.instructions, 4u);
    EXPECT_EQ(r.cycles, 101u);  // the pass that reaches or passes the limit
    EXPECT_EQ(Total_cycles(sim.m), 101u);
    EXPECT_EQ(sim.m.IDL, 1) << "still waiting";
    EXPECT_EQ(sim.m.TL0, 101 - 4) << "the timer counts from SETB TR0 on, as the count does";
    EXPECT_EQ(sim.run.Idle_cycle_limit, ~std::uint64_t{0}) << "no limit left for later runs";
}

// In 8052 mode @Ri and the stack reach IRAM 80..FF, which is no direct
// address: an IWRITE or IREAD break at 90 means P1, not that byte. Below 80
// @Ri reaches the direct addresses, and the break fires there as before.
struct Upper_iram_break_row {
    const char* name;
    std::vector<std::uint8_t> code;  // followed by SJMP $, a PC break backstop
    std::uint8_t kind;
    std::uint8_t address;
    std::uint16_t stop_pc;
};

class Upper_iram_break : public Run_control_test,
                         public ::testing::WithParamInterface<Upper_iram_break_row> {};

TEST_P(Upper_iram_break, FiresOnlyOnTheDirectAddress) {
    const Upper_iram_break_row& p = GetParam();
    sim.s.Processor_mode = Processor_kind::I8052;
    Hardware_reset(sim);
    std::uint16_t end = 0;
    for (std::uint8_t b : p.code) sim.m.Code_memory[end++] = b;
    Code(end, {0x80, 0xFE});
    Set_break_register(sim, 1, true, p.kind, p.address);
    Set_break_register(sim, 5, true, Mark_pc, end);
    const Run_result r = Go(sim, clock);
    EXPECT_EQ(r.reason, (Stop_reason{Stop_kind::Break_point, 1}));
    EXPECT_EQ(sim.m.PC, p.stop_pc);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Upper_iram_break,
    ::testing::Values(
        // MOV R0,#90; MOV @R0,#55; MOV P1,#AA
        Upper_iram_break_row{"IndirectWriteAbove7F", {0x78, 0x90, 0x76, 0x55, 0x75, 0x90, 0xAA},
                             Mark_direct_write, 0x90, 0x0007},
        // MOV R0,#30; MOV @R0,#55; MOV 30,#AA
        Upper_iram_break_row{"IndirectWriteBelow80", {0x78, 0x30, 0x76, 0x55, 0x75, 0x30, 0xAA},
                             Mark_direct_write, 0x30, 0x0004},
        // MOV R0,#90; MOV A,@R0; MOV A,P1
        Upper_iram_break_row{"IndirectReadAbove7F", {0x78, 0x90, 0xE6, 0xE5, 0x90},
                             Mark_direct_read, 0x90, 0x0005},
        // MOV SP,#8F; PUSH ACC (to IRAM 90); MOV P1,#AA
        Upper_iram_break_row{"PushAbove7F", {0x75, 0x81, 0x8F, 0xC0, 0xE0, 0x75, 0x90, 0xAA},
                             Mark_direct_write, 0x90, 0x0008},
        // MOV SP,#90; POP B (from IRAM 90); MOV A,P1
        Upper_iram_break_row{"PopAbove7F", {0x75, 0x81, 0x90, 0xD0, 0xF0, 0xE5, 0x90},
                             Mark_direct_read, 0x90, 0x0007}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
