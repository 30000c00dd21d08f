/*
 * Drives the instruction cycle one pass at a time and checks what it leaves in the machine, the
 * run state and the host. A test puts a few opcodes into code memory, sets request flags and
 * enables directly, and calls Exec for one instruction and whatever follows from it, such as an
 * interrupt entry, an IDLE wait or a power-down prompt. The scripted host supplies keys and
 * answers and records what it was asked to show. Tables of rows cover source selection, refused
 * requests, entry displays and the ways out of IDLE.
 */
#include "core/instruction_cycle.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/cycle_test_host.h"

namespace tavro {
namespace {

constexpr std::uint8_t Nop = 0x00;
constexpr std::uint8_t Reti = 0x32;
constexpr std::uint8_t Orl_pcon_01[] = {0x43, 0x87, 0x01};  // ORL PCON,#01h (2 cycles)

// Not derived from a gtest class, so that it can be combined with either Test or TestWithParam;
// the latter brings its own Test base, and a second one would make the fixture ambiguous.
class Cycle_fixture {
protected:
    // Must stay ahead of the references below: members are initialised in declaration order, and
    // m, s and run bind to parts of this object.
    std::unique_ptr<Simulator> sim = Make_simulator();
    test::Cycle_test_host host;
    Machine_state& m = sim->m;
    Sim_settings& s = sim->s;
    Run_state& run = sim->run;

    Cycle_fixture() {
        sim->host = &host;
        s.Fast_flag = 0;
        s.Watch_flag = 0;
        // Starts at 1 so that the tests of reports and full nesting can see it drop to 0.
        run.Show_speed = 1;
    }

    void Code(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) m.Code_memory[address++] = b;
    }
    // One pass of the instruction cycle, as the trace loop makes it.
    void Exec() {
        // The true makes the step note Instruction_address, which the fast loop leaves out.
        Instruction_step(*sim, true);
        After_instruction(*sim);
    }
    // A routine of the given level entered from main, returning to ret.
    void In_routine(int source, int level, std::uint16_t ret) {
        // Level stack, nesting table and the return address in RAM are set together, as a real
        // entry would leave them. For ret 0200h the stack holds 00 at 08h and 02 at 09h, low byte
        // first. PC is not touched, so the test has to place it inside the routine itself.
        m.Level_top = 1;
        m.Level_stack[1] = static_cast<std::uint8_t>(level);
        m.last_nesting = 1;
        m.Nesting_table[1] = Nesting_entry{ret, static_cast<std::uint8_t>(source),
                                           static_cast<std::uint8_t>(level)};
        m.SP = 0x09;
        m.Iram[0x08] = static_cast<std::uint8_t>(ret & 0xFF);
        m.Iram[0x09] = static_cast<std::uint8_t>(ret >> 8);
    }
};

class Instruction_cycle : public Cycle_fixture, public ::testing::Test {};

TEST_F(Instruction_cycle, StepRunsOneInstructionAndNotesItsStart) {
    Code(0x0200, {0x75, 0x30, 0x5A});  // MOV 30h,#5Ah, 2 cycles
    m.PC = 0x0200;
    m.ntp = 100;
    // Set beforehand to show that an ordinary instruction clears the guard.
    m.Reti_guard = true;
    Instruction_step(*sim, true);
    EXPECT_EQ(m.Iram[0x30], 0x5A);
    EXPECT_EQ(m.PC, 0x0203);
    EXPECT_EQ(m.Cycle_start, 100);
    EXPECT_EQ(m.ntp, 102);
    EXPECT_EQ(m.Instruction_address, 0x0200);
    EXPECT_FALSE(m.Reti_guard);

    // The fast loop leaves Instruction_address alone.
    Code(0x0203, {Nop});
    Instruction_step(*sim, false);
    EXPECT_EQ(m.Instruction_address, 0x0200);
    EXPECT_EQ(m.PC, 0x0204);
}

// What a caller's hooks see at each point of the step.
struct Seen_hooks : Step_hooks {
    std::vector<std::string> seen;
    // Writes the values into one string at the moment of the call, since the machine has moved on
    // by the time the test compares them.
    void Note(const char* point, const Simulator& sim) {
        const Machine_state& m = sim.m;
        seen.push_back(std::string(point) + " PC=" + std::to_string(m.PC) + " A=" + std::to_string(m.ACC) +
                       " TL0=" + std::to_string(m.TL0) + " ntp=" + std::to_string(m.ntp));
    }
    void Fetched(Simulator& sim) { Note("fetched", sim); }
    void Executed(Simulator& sim) { Note("executed", sim); }
    void Counted(Simulator& sim) { Note("counted", sim); }
    void Waits(Simulator& sim) { Note("waits", sim); }
};

// Pins the order that hooks may rely on: after the opcode fetch PC has moved by one byte but A is
// still old, and after execution A and the cycle count are new. The timers advance only after the
// Counted hook, so TL0 reads 0 in all three notes and 1 once the step returns.
TEST_F(Instruction_cycle, HooksSeeTheStepBetweenItsParts) {
    Code(0x0000, {0x74, 0x05});  // MOV A,#05h, 1 cycle
    Code(0x0002, {Orl_pcon_01[0], Orl_pcon_01[1], Orl_pcon_01[2]});
    m.T0_mode = 1;
    m.TR0 = 1;
    Seen_hooks hooks;
    hooks.set_instruction_address = true;
    // A value other than 0 makes it visible if the counted step changed the poll counter.
    run.Poll_counter = 3;
    EXPECT_FALSE(Step_instruction<Step_pacing::Counted>(*sim, hooks));
    EXPECT_EQ(hooks.seen, (std::vector<std::string>{"fetched PC=1 A=0 TL0=0 ntp=0",
                                                    "executed PC=2 A=5 TL0=0 ntp=1",
                                                    "counted PC=2 A=5 TL0=0 ntp=1"}));
    EXPECT_EQ(m.TL0, 1);
    EXPECT_EQ(run.Poll_counter, 3) << "a counted step leaves the pacing to its caller";

    // IDLE: the wait follows the hook, and the step says it waited.
    hooks.seen.clear();
    host.poll_keys = {Key_esc};
    EXPECT_TRUE(Step_instruction<Step_pacing::Counted>(*sim, hooks));
    // Waits takes the place of Counted when the instruction sets IDL. The ORL's two cycles are in
    // ntp by then (1 + 2 = 3), while TL0 still shows 1.
    EXPECT_EQ(hooks.seen, (std::vector<std::string>{"fetched PC=3 A=5 TL0=1 ntp=1",
                                                    "executed PC=5 A=5 TL0=1 ntp=3",
                                                    "waits PC=5 A=5 TL0=1 ntp=3"}));
    EXPECT_EQ(m.IDL, 0);
    EXPECT_EQ(m.Instruction_address, 0x0002);

    // Paced by the step itself, as the general loops take it.
    Code(0x0005, {Nop});
    EXPECT_FALSE(Step_instruction(*sim));
    EXPECT_EQ(run.Poll_counter, 1);
}

TEST_F(Instruction_cycle, CycleCountWrapsAndTimersStillSeeTheInstructionsCycles) {
    // SJMP $ (2 cycles), then an interrupt entry (2 more) across 2^31.
    Code(0x0200, {0x80, 0xFE});
    m.PC = 0x0200;
    m.ntp = 0x7FFFFFFF;
    m.T0_mode = 1;
    m.TR0 = 1;
    m.TL0 = 0x10;
    m.EA = 1;
    m.EX0 = 1;
    m.IE0 = 1;
    Exec();
    EXPECT_EQ(m.Cycle_start, 0x7FFFFFFF);
    // 7FFFFFFFh plus 2 for the SJMP and 2 for the entry is 80000003h, which is -2^31 + 3 as a
    // signed count. The minimum is written as -0x7FFFFFFF - 1 to keep the whole expression in int.
    EXPECT_EQ(m.ntp, -0x7FFFFFFF - 1 + 1 + 2);
    // A difference taken across the sign change must still come out as 4, giving 10h + 4 = 14h.
    EXPECT_EQ(m.TL0, 0x14) << "the entry's cycles count as the SJMP's";
    EXPECT_EQ(m.PC, 0x0003);
}

TEST_F(Instruction_cycle, CountCarriesPastAllOf32Bits) {
    Code(0x0200, {0x80, 0xFE});  // SJMP $
    m.PC = 0x0200;
    m.ntp = -1;  // 2^32 - 1
    Exec();
    EXPECT_EQ(m.ntp, 1);
    // The signed count passes from -1 to 1 and so loses 2^32; Ntp_wraps keeps that carry, and
    // Total_cycles joins both to 2^32 + 1.
    EXPECT_EQ(m.Ntp_wraps, 1u);
    EXPECT_EQ(Total_cycles(m), (std::uint64_t{1} << 32) + 1);
}

TEST_F(Instruction_cycle, EntryCyclesEndASerialFrame) {
    // Mode 0: 3 cycles of the frame left; the NOP takes 1, the entry the other 2.
    Code(0x0200, {Nop});
    m.PC = 0x0200;
    m.Serial_mode = 0;
    m.Sbuf_out = 0x5A;
    m.Tx_busy = true;
    m.Tx_remaining = 3;
    m.EA = 1;
    m.EX0 = 1;
    m.IE0 = 1;
    Exec();
    EXPECT_EQ(m.PC, 0x0003);
    // The second value is the ninth bit handed to Serial_sent, 0 for this frame.
    EXPECT_EQ(host.sent, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0x5A, 0}}));
    EXPECT_EQ(m.TI, 1);
}

// The request is seen after the NOP, so the return address is 1235h, the next instruction, not
// 1234h. Pushing it low byte first takes SP from 07h to 09h. An external request flag is cleared
// by the entry, and the entry adds 2 cycles to the NOP's 1.
TEST_F(Instruction_cycle, EntryPushesReturnAddressAndTakesVector) {
    Code(0x1234, {Nop});
    m.PC = 0x1234;
    m.EA = 1;
    m.EX0 = 1;
    m.IE0 = 1;
    Exec();
    EXPECT_EQ(m.PC, 0x0003);
    EXPECT_EQ(m.IE0, 0);
    EXPECT_EQ(m.ntp, 1 + 2);
    EXPECT_EQ(m.SP, 0x09);
    EXPECT_EQ(m.Iram[0x08], 0x35) << "low byte first";
    EXPECT_EQ(m.Iram[0x09], 0x12);
    EXPECT_EQ(m.Level_top, 1);
    EXPECT_EQ(m.Level_stack[1], 1);
    ASSERT_EQ(m.last_nesting, 1);
    EXPECT_EQ(m.Nesting_table[1].return_address, 0x1235);
    EXPECT_EQ(m.Nesting_table[1].kind, Source_int0);
    EXPECT_EQ(m.Nesting_table[1].level, 1);
    EXPECT_EQ(host.nesting_shown, 1);
    EXPECT_EQ(host.levels_shown, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_TRUE(host.reports.empty());
}

// ---------------------------------------------------------------- selection

struct Irq_state {
    std::uint8_t ie0 = 0, tf0 = 0, ie1 = 0, tf1 = 0, ri = 0, ti = 0;
};
// EA comes first and defaults to 1; rows that fill the list must give it explicitly.
struct Irq_enable {
    std::uint8_t ea = 1, ex0 = 0, et0 = 0, ex1 = 0, et1 = 0, es = 0;
};
// A 1 means high priority, so an empty list in a row leaves all sources at the low level.
struct Irq_priority {
    std::uint8_t px0 = 0, pt0 = 0, px1 = 0, pt1 = 0, ps = 0;
};

struct Select_row {
    const char* name;
    Irq_state pending;
    Irq_enable enable;
    Irq_priority priority;
    std::uint16_t want_pc;  // 0101 when nothing is taken
    // 0 when nothing is taken, 1 for a low and 2 for a high priority entry.
    int want_level;
    // The taken request loses its flag, except for RI and TI, which stay set; requests that were
    // passed over keep theirs.
    Irq_state want_after;
};

class Interrupt_selection : public Cycle_fixture, public ::testing::TestWithParam<Select_row> {};

TEST_P(Interrupt_selection, TakesTheRightSource) {
    const Select_row& r = GetParam();
    // A NOP changes no flags, so differences afterwards come from the selection alone.
    Code(0x0100, {Nop});
    m.PC = 0x0100;
    m.IE0 = r.pending.ie0;
    m.TF0 = r.pending.tf0;
    m.IE1 = r.pending.ie1;
    m.TF1 = r.pending.tf1;
    m.RI = r.pending.ri;
    m.TI = r.pending.ti;
    m.EA = r.enable.ea;
    m.EX0 = r.enable.ex0;
    m.ET0 = r.enable.et0;
    m.EX1 = r.enable.ex1;
    m.ET1 = r.enable.et1;
    m.ES = r.enable.es;
    m.PX0 = r.priority.px0;
    m.PT0 = r.priority.pt0;
    m.PX1 = r.priority.px1;
    m.PT1 = r.priority.pt1;
    m.PS = r.priority.ps;
    Exec();
    EXPECT_EQ(m.PC, r.want_pc);
    // With nothing taken Level_top is 0 and this reads the bottom element, which the rows expect
    // to be 0.
    EXPECT_EQ(m.Level_stack[m.Level_top], r.want_level);
    EXPECT_EQ(m.IE0, r.want_after.ie0);
    EXPECT_EQ(m.TF0, r.want_after.tf0);
    EXPECT_EQ(m.IE1, r.want_after.ie1);
    EXPECT_EQ(m.TF1, r.want_after.tf1);
    EXPECT_EQ(m.RI, r.want_after.ri);
    EXPECT_EQ(m.TI, r.want_after.ti);
}

// Priority is compared before the fixed order of sources. In HighTimer1BeforeLowExt0 both IE0 and
// TF1 are pending and enabled, but PT1 lifts timer 1 to level 2, so PC becomes 001Bh and IE0 stays
// 1. In PriorityWithoutEnableIgnored the same PT1 has no effect because ET1 is 0, and timer 0
// enters at level 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, Interrupt_selection,
    ::testing::Values(
        Select_row{"LowTimer0BeforeExt1", {0, 1, 1, 0, 0, 0}, {1, 0, 1, 1, 0, 0}, {},
                   0x000B, 1, {0, 0, 1, 0, 0, 0}},
        Select_row{"HighExt1BeforeTimer0", {0, 1, 1, 0, 0, 0}, {1, 0, 1, 1, 0, 0},
                   {0, 0, 1, 0, 0}, 0x0013, 2, {0, 1, 0, 0, 0, 0}},
        Select_row{"Ext0FirstOfAll", {1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1}, {}, 0x0003, 1,
                   {0, 1, 1, 1, 1, 0}},
        Select_row{"HighTimer1BeforeLowExt0", {1, 0, 0, 1, 0, 0}, {1, 1, 0, 0, 1, 0},
                   {0, 0, 0, 1, 0}, 0x001B, 2, {1, 0, 0, 0, 0, 0}},
        Select_row{"HighSerialKeepsRI", {1, 0, 0, 0, 1, 0}, {1, 1, 0, 0, 0, 1},
                   {0, 0, 0, 0, 1}, 0x0023, 2, {1, 0, 0, 0, 1, 0}},
        Select_row{"TransmitFlagRequestsToo", {0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}, {},
                   0x0023, 1, {0, 0, 0, 0, 0, 1}},
        Select_row{"EaOffTakesNothing", {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {}, 0x0101,
                   0, {1, 0, 0, 0, 0, 0}},
        Select_row{"DisabledRequestStays", {0, 0, 0, 1, 0, 0}, {1, 1, 1, 1, 0, 1}, {},
                   0x0101, 0, {0, 0, 0, 1, 0, 0}},
        Select_row{"PriorityWithoutEnableIgnored", {0, 1, 0, 1, 0, 0}, {1, 0, 1, 0, 0, 0},
                   {0, 0, 0, 1, 0}, 0x000B, 1, {0, 0, 0, 1, 0, 0}}),
    [](const ::testing::TestParamInfo<Select_row>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- guard

TEST_F(Instruction_cycle, WriteOfIeDefersInterruptByOneInstruction) {
    Code(0x0000, {0xD2, 0xAF, Nop});  // SETB EA; NOP
    m.EX0 = 1;
    m.IE0 = 1;
    Exec();
    EXPECT_EQ(m.EA, 1);
    EXPECT_EQ(m.PC, 0x0002);
    EXPECT_EQ(m.IE0, 1);
    Exec();
    EXPECT_EQ(m.PC, 0x0003);
    // 0003h is both the vector and the address behind the NOP, so PC alone proves nothing; the
    // pushed low byte shows that the entry took place.
    EXPECT_EQ(m.Iram[0x08], 0x03);
}

TEST_F(Instruction_cycle, WriteOfIpDefersToo) {
    Code(0x0000, {0x75, 0xB8, 0x02, Nop});  // MOV IP,#02; NOP
    m.EA = 1;
    m.ET0 = 1;
    m.TF0 = 1;
    // Cleared so that the delay can come only from the write of IP.
    m.Reti_guard = false;
    Exec();
    EXPECT_EQ(m.PC, 0x0003);
    Exec();
    EXPECT_EQ(m.PC, 0x000B);
    // The value 02h sets PT0, so the delayed entry already uses the new priority and runs at level
    // 2.
    EXPECT_EQ(m.Level_stack[1], 2);
}

TEST_F(Instruction_cycle, AfterRetiOneInstructionOfTheProgramRuns) {
    In_routine(Source_timer1, 1, 0x0200);
    Code(0x0050, {Reti});
    Code(0x0200, {Nop});
    m.PC = 0x0050;
    m.EA = 1;
    m.ET0 = 1;
    m.TF0 = 1;
    Exec();
    EXPECT_EQ(m.PC, 0x0200);
    EXPECT_EQ(m.Level_top, 0);
    EXPECT_EQ(m.TF0, 1);
    Exec();
    EXPECT_EQ(m.PC, 0x000B);
    // The pushed address is 0201h: the NOP at 0200h ran between RETI and the new entry, which
    // keeps a steady request from starving the main program.
    EXPECT_EQ(m.Iram[0x08], 0x01);
    EXPECT_EQ(m.Iram[0x09], 0x02);
}

// ---------------------------------------------------------------- levels

TEST_F(Instruction_cycle, SameLevelRequestIsLostSilently) {
    In_routine(Source_timer0, 1, 0x0200);
    Code(0x0100, {Nop, Reti});
    Code(0x0200, {Nop});
    m.PC = 0x0100;
    m.EA = 1;
    m.ET0 = 1;
    m.TF0 = 1;  // a second overflow during the timer-0 routine
    Exec();
    EXPECT_EQ(m.PC, 0x0101);
    // The flag is cleared although no entry follows, and that is why the request is gone after
    // RETI instead of waiting for it. The cycle count of 1 confirms that no entry cycles were
    // added.
    EXPECT_EQ(m.TF0, 0);
    EXPECT_EQ(m.ntp, 1);
    EXPECT_EQ(m.Level_top, 1);
    EXPECT_TRUE(host.reports.empty());
    Exec();  // RETI
    Exec();
    EXPECT_EQ(m.PC, 0x0201) << "no second entry after RETI";
}

TEST_F(Instruction_cycle, HighRequestNestsInLowRoutine) {
    In_routine(Source_timer0, 1, 0x0200);
    Code(0x0100, {Nop});
    m.PC = 0x0100;
    m.EA = 1;
    m.EX1 = 1;
    m.PX1 = 1;
    m.IE1 = 1;
    Exec();
    EXPECT_EQ(m.PC, 0x0013);
    EXPECT_EQ(m.Level_top, 2);
    EXPECT_EQ(m.Level_stack[2], 2);
    EXPECT_EQ(m.last_nesting, 2);
    EXPECT_EQ(m.Nesting_table[2].kind, Source_int1);
    EXPECT_EQ(m.Nesting_table[2].level, 2);
    // Two more bytes on top of the 09h left by In_routine.
    EXPECT_EQ(m.SP, 0x0B);
}

TEST_F(Instruction_cycle, HighRequestInHighRoutineIsLostSilently) {
    In_routine(Source_int0, 2, 0x0200);
    Code(0x0100, {Nop});
    m.PC = 0x0100;
    m.EA = 1;
    m.ET0 = 1;
    m.PT0 = 1;
    m.TF0 = 1;
    Exec();
    EXPECT_EQ(m.PC, 0x0101);
    EXPECT_EQ(m.TF0, 0);
    // Only a low request during a high routine is reported; one of equal level is dropped without
    // a prompt.
    EXPECT_TRUE(host.reports.empty());
}

struct Refusal_row {
    const char* name;
    // The answer given to the report: true stops the run, false lets it go on. The request is lost
    // either way.
    bool esc;
};

class Low_in_high : public Cycle_fixture, public ::testing::TestWithParam<Refusal_row> {};

TEST_P(Low_in_high, TimerRequestIsReportedAndLost) {
    In_routine(Source_int0, 2, 0x0200);
    Code(0x0100, {Nop});
    m.PC = 0x0100;
    m.EA = 1;
    m.ET1 = 1;
    m.TF1 = 1;
    host.stop_answers = {GetParam().esc};
    Exec();
    EXPECT_EQ(m.PC, 0x0101);
    EXPECT_EQ(m.TF1, 0);
    // A refused request costs no entry cycles, so only the NOP counts.
    EXPECT_EQ(m.ntp, 1);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], "High Level Interrupt|is being executed");
    EXPECT_TRUE(host.report_refresh_first[0]);
    EXPECT_EQ(run.Show_speed, 0);
    EXPECT_EQ(run.Stop_request, GetParam().esc ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, Low_in_high,
                         ::testing::Values(Refusal_row{"Enter", false}, Refusal_row{"Esc", true}),
                         [](const ::testing::TestParamInfo<Refusal_row>& info) {
                             return std::string(info.param.name);
                         });

// A timer request is reported once because its flag is cleared on refusal. RI stays set, so the
// same request is refused again after each of the three NOPs, until CLR RI removes it; the flag is
// already 0 when that instruction's own check comes, so no fourth report appears.
TEST_F(Instruction_cycle, LowSerialRequestInHighRoutineReportsAfterEveryInstruction) {
    In_routine(Source_int0, 2, 0x0200);
    Code(0x0100, {Nop, Nop, Nop, 0xC2, 0x98, Nop});  // 3 x NOP, CLR RI, NOP
    m.PC = 0x0100;
    m.EA = 1;
    m.ES = 1;
    m.RI = 1;
    Exec();
    Exec();
    Exec();
    EXPECT_EQ(host.reports.size(), 3u);
    EXPECT_EQ(m.RI, 1) << "serial flags are not cleared on selection";
    Exec();  // CLR RI
    Exec();
    EXPECT_EQ(host.reports.size(), 3u);
    EXPECT_EQ(m.Level_top, 1);
}

// ---------------------------------------------------------------- entry details

TEST_F(Instruction_cycle, NestingOverflowIsShownAndNotRecorded) {
    Code(0x0100, {Nop});
    m.PC = 0x0100;
    // Only the count is set, which is enough to make the table look full.
    m.last_nesting = Max_nesting;
    m.EA = 1;
    m.ET0 = 1;
    m.TF0 = 1;
    Exec();
    EXPECT_EQ(m.PC, 0x000B);
    EXPECT_EQ(m.last_nesting, Max_nesting);
    // The entry itself goes ahead; the table is marked as no longer matching the routines in
    // progress.
    EXPECT_FALSE(m.Nesting_valid);
    EXPECT_EQ(run.Show_speed, 0);
    EXPECT_EQ(host.nesting_full_shown, 1);
    EXPECT_TRUE(host.reports.empty()) << "no prompt";
}

TEST_F(Instruction_cycle, NestingOffRecordsNothing) {
    s.Nesting_on = false;
    Code(0x0100, {Nop});
    m.PC = 0x0100;
    m.EA = 1;
    m.ET0 = 1;
    m.TF0 = 1;
    Exec();
    EXPECT_EQ(m.PC, 0x000B);
    EXPECT_EQ(m.last_nesting, 0);
    // The level stack is kept even with the nesting table switched off, because the choice between
    // requests depends on it.
    EXPECT_EQ(m.Level_top, 1);
}

TEST_F(Instruction_cycle, StackOverflowLosesTheByteButEnters) {
    Code(0x0100, {Nop});
    m.PC = 0x0100;
    // The first push goes to 7Fh, the last byte of the lower RAM, and the second would go to 80h.
    // SP still advances for both, and the entry carries on after the report.
    m.SP = 0x7E;
    m.EA = 1;
    m.EX0 = 1;
    m.IE0 = 1;
    Exec();
    EXPECT_EQ(m.PC, 0x0003);
    EXPECT_EQ(m.SP, 0x80);
    EXPECT_EQ(m.Iram[0x7F], 0x01);
    EXPECT_EQ(host.reports, (std::vector<std::string>{"SP overflow 7F|"}));
    EXPECT_EQ(run.Show_speed, 0);
    EXPECT_EQ(m.Level_top, 1);
}

// The four run flags of a row decide two separate displays: the nesting and level panels, and the
// code line at the vector.
struct Display_row {
    const char* name;
    std::uint8_t fast, stop, watch, trace_over_active;
    bool want_panels;
    bool want_next_line;
};

class Entry_display : public Cycle_fixture, public ::testing::TestWithParam<Display_row> {};

TEST_P(Entry_display, ShowsWhatTheRunModeAsks) {
    const Display_row& r = GetParam();
    s.Fast_flag = r.fast;
    run.Stop_request = r.stop;
    s.Watch_flag = r.watch;
    run.Trace_over_active = r.trace_over_active;
    Code(0x0100, {Nop});
    m.PC = 0x0100;
    m.EA = 1;
    m.ES = 1;
    m.TI = 1;
    Exec();
    EXPECT_EQ(m.PC, 0x0023);
    EXPECT_EQ(host.nesting_shown, r.want_panels ? 1 : 0);
    EXPECT_EQ(host.levels_shown.size(), r.want_panels ? 1u : 0u);
    // The line at the vector needs a stop request or watch mode, and an active trace over
    // suppresses it while the panels still appear. It is added once and then stepped back, so one
    // call of each is expected.
    if (r.want_next_line) {
        EXPECT_EQ(host.code_lines, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{
                                       {0x0023, 0x07}}));
        EXPECT_EQ(host.code_line_backs, 1);
    } else {
        EXPECT_TRUE(host.code_lines.empty());
        EXPECT_EQ(host.code_line_backs, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Entry_display,
    ::testing::Values(Display_row{"FastShowsNothing", 1, 0, 0, 0, false, false},
                      Display_row{"TraceGoShowsPanelsOnly", 0, 0, 0, 0, true, false},
                      Display_row{"StepShowsVectorLine", 0, 1, 0, 0, true, true},
                      Display_row{"WatchShowsVectorLine", 0, 0, 1, 0, true, true},
                      Display_row{"TraceOverHidesVectorLine", 0, 1, 0, 1, true, false}),
    [](const ::testing::TestParamInfo<Display_row>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- IDLE

TEST_F(Instruction_cycle, IdleAdvancesTimersAndTheCycleCountAlike) {
    Code(0x0000, {Orl_pcon_01[0], Orl_pcon_01[1], Orl_pcon_01[2]});
    m.T0_mode = 1;
    m.TR0 = 1;
    host.poll_keys = {Key_esc};
    Exec();
    EXPECT_EQ(host.polls, 1) << "the first poll comes at the 256th pass";
    // 256 passes of 2 cycles each.
    EXPECT_EQ(m.TH0, 0x02);
    EXPECT_EQ(m.TL0, 0x00);
    EXPECT_EQ(m.ntp, 512);
    EXPECT_EQ(m.IDL, 0);
    EXPECT_EQ(run.Stop_request, 1);
    EXPECT_EQ(host.messages, (std::vector<std::string>{"run:idle"}));
    EXPECT_EQ(host.restores, 1);
    // Leaving by ESC makes a second, partial refresh and shows the break condition; leaving by
    // interrupt makes only the first and prepares the run screen instead.
    EXPECT_EQ(host.refreshes, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.break_cond_shown, 1);
    EXPECT_TRUE(host.run_screens.empty());
    EXPECT_EQ(run.Last_key, static_cast<char>(Key_esc));
}

struct Idle_row {
    const char* name;
    Irq_state pending;
    Irq_enable enable;
    // True when the pending request ends the wait by itself, false when it takes the ESC key.
    bool want_interrupt;
};

class Idle_end : public Cycle_fixture, public ::testing::TestWithParam<Idle_row> {};

TEST_P(Idle_end, EndsOnEnabledRequestOrEsc) {
    const Idle_row& r = GetParam();
    Code(0x0000, {Orl_pcon_01[0], Orl_pcon_01[1], Orl_pcon_01[2]});
    m.IE0 = r.pending.ie0;
    m.TF0 = r.pending.tf0;
    m.IE1 = r.pending.ie1;
    m.TF1 = r.pending.tf1;
    m.RI = r.pending.ri;
    m.TI = r.pending.ti;
    m.EA = r.enable.ea;
    m.EX0 = r.enable.ex0;
    m.ET0 = r.enable.et0;
    m.EX1 = r.enable.ex1;
    m.ET1 = r.enable.et1;
    m.ES = r.enable.es;
    m.PS = 1;  // priorities play no part in ending the wait
    // Queued for every row: it gives the rows without a usable request a way out, while in the
    // others zero polls prove that the key was not needed.
    host.poll_keys = {Key_esc};
    Exec();
    EXPECT_EQ(m.IDL, 0);
    if (r.want_interrupt) {
        EXPECT_EQ(host.polls, 0);
        EXPECT_EQ(run.Stop_request, 0);
        // The request that ends the wait is also entered within the same Exec.
        EXPECT_EQ(m.Level_top, 1);
        EXPECT_EQ(host.run_screens, (std::vector<bool>{false}));
        EXPECT_EQ(host.refreshes, (std::vector<bool>{true}));
    } else {
        EXPECT_EQ(run.Stop_request, 1);
        EXPECT_EQ(m.Level_top, 0);
        EXPECT_TRUE(host.run_screens.empty());
    }
}

// EaOffWaitsForEsc has all six flags and all single enables set, so EA alone holds them back.
// NotEnabledWaitsForEsc is the reverse: EA is on, and only the enable of the pending timer 0 is
// missing.
INSTANTIATE_TEST_SUITE_P(
    Rows, Idle_end,
    ::testing::Values(Idle_row{"Ext0", {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, true},
                      Idle_row{"Timer0", {0, 1, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0}, true},
                      Idle_row{"Ext1", {0, 0, 1, 0, 0, 0}, {1, 0, 0, 1, 0, 0}, true},
                      Idle_row{"Timer1", {0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 0}, true},
                      Idle_row{"SerialRI", {0, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 1}, true},
                      Idle_row{"SerialTI", {0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}, true},
                      Idle_row{"EaOffWaitsForEsc", {1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1},
                               false},
                      Idle_row{"NotEnabledWaitsForEsc", {0, 1, 0, 0, 0, 0}, {1, 1, 0, 1, 1, 1},
                               false}),
    [](const ::testing::TestParamInfo<Idle_row>& info) { return std::string(info.param.name); });

TEST_F(Instruction_cycle, IdleInWatchModeRedrawsTheWatchLayout) {
    Code(0x0000, {Orl_pcon_01[0], Orl_pcon_01[1], Orl_pcon_01[2]});
    s.Watch_flag = 1;
    m.EA = 1;
    m.EX0 = 1;
    m.IE0 = 1;
    Exec();
    // Watch mode turns both values round: the refresh is partial and the run screen is prepared
    // with watch set, against full and false otherwise.
    EXPECT_EQ(host.refreshes, (std::vector<bool>{false}));
    EXPECT_EQ(host.run_screens, (std::vector<bool>{true}));
}

// ---------------------------------------------------------------- power down

constexpr std::uint8_t Power_down_code[] = {0x43, 0x87, 0x02};  // ORL PCON,#02h

TEST_F(Instruction_cycle, PowerDownAltHResetsAndRunsOnFrom0000) {
    Code(0x0100, {Power_down_code[0], Power_down_code[1], Power_down_code[2]});
    m.PC = 0x0100;
    // Set apart from the reset value so that the return to 07h can be seen, as the start at 0100h
    // does for PC.
    m.SP = 0x30;
    m.Iram[0x40] = 0x77;
    host.prompt_answer = Key_alt_h;
    Exec();
    EXPECT_EQ(host.prompts, (std::vector<Prompt_kind>{Prompt_kind::Power_down}));
    EXPECT_EQ(m.PC, 0x0000);
    EXPECT_EQ(m.SP, 0x07);
    EXPECT_EQ(m.PD, 0);
    EXPECT_EQ(m.ntp, 0);
    // Internal RAM survives this reset, while PC, SP and the cycle count start over.
    EXPECT_EQ(m.Iram[0x40], 0x77);
    EXPECT_EQ(host.reset_redraws, 1);
    EXPECT_EQ(run.Stop_request, 0);
    EXPECT_EQ(host.refreshes, (std::vector<bool>{true}));
    EXPECT_EQ(host.run_screens, (std::vector<bool>{false}));
}

TEST_F(Instruction_cycle, PowerDownEscStopsTheRun) {
    Code(0x0100, {0x43, 0x87, 0x03});  // PD and IDL together: PD wins
    m.PC = 0x0100;
    host.prompt_answer = Key_esc;
    Exec();
    EXPECT_EQ(host.prompts.size(), 1u);
    EXPECT_TRUE(host.messages.empty()) << "no IDLE wait";
    EXPECT_EQ(m.PD, 0);
    EXPECT_EQ(m.IDL, 0);
    // Without a reset PC stays behind the three-byte ORL, so a later run would continue there.
    EXPECT_EQ(m.PC, 0x0103);
    EXPECT_EQ(run.Stop_request, 1);
    EXPECT_EQ(host.reset_redraws, 0);
    // The same closing steps as when ESC ends an IDLE wait: a full refresh, a partial one and the
    // break condition.
    EXPECT_EQ(host.refreshes, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.break_cond_shown, 1);
}

}  // namespace
}  // namespace tavro
