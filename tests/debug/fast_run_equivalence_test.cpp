// Run_fast_limited (quiet stretches, threaded dispatch, limits checked once
// per stretch) against the plain loop it replaces: Instruction_step and
// After_instruction one by one, every stop checked after every instruction.
// Both must end in the same state, at the same instruction, with the same
// counts, polls, reports and characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/cycle_test_host.h"
#include "core/instruction_cycle.h"
#include "core/serial_line.h"
#include "core/sfr_access.h"
#include "debug/recorder.h"
#include "debug/run_control.h"
#include "files/intel_hex.h"

namespace tavro {
namespace {

// Keeps where each poll found the machine, so that no instruction count is
// needed inside the fast loop.
class Poll_recording_host : public test::Cycle_test_host {
public:
    const Simulator* sim = nullptr;
    std::vector<std::string> polls_seen;
    int Poll_key() override {
        char text[40];
        std::snprintf(text, sizeof text, "%04X@%d", sim->m.PC, sim->m.ntp);
        polls_seen.emplace_back(text);
        return Cycle_test_host::Poll_key();
    }
};

// An outside serial peer with bytes to send; what the chip sends is kept.
class Queue_line final : public Serial_line {
public:
    std::string bytes;
    std::string sent;
    bool Peek(std::uint8_t& ch, bool) override {
        if (bytes.empty()) return false;
        ch = static_cast<std::uint8_t>(bytes.front());
        return true;
    }
    void Take() override { bytes.erase(0, 1); }
    bool Ended() override { return bytes.empty(); }
    void Sent(std::uint8_t ch) override { sent += static_cast<char>(ch); }
};

struct Case {
    const char* name;
    const char* hex;         // below the source directory
    std::uint64_t max_instructions;
    std::uint64_t max_cycles;
    int stop_at;             // -1: none
    bool set_instruction_address;
    std::vector<int> keys;   // answers of successive polls
    std::vector<bool> stop_answers;
    std::function<void(Simulator&)> setup;
    const char* peer = nullptr;  // bytes of an outside serial peer
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

constexpr std::uint64_t No_limit = ~std::uint64_t{0};

struct Side {
    std::unique_ptr<Simulator> sim = Make_simulator();
    Poll_recording_host host;
    Queue_line line;
    Fast_run_result result;
};

void Prepare(const Case& c, Side& side) {
    Simulator& sim = *side.sim;
    sim.host = &side.host;
    side.host.sim = &sim;
    side.host.prompt_answer = Key_alt_h;
    side.host.poll_keys.assign(c.keys.begin(), c.keys.end());
    side.host.stop_answers.assign(c.stop_answers.begin(), c.stop_answers.end());
    sim.s.Fast_flag = 1;
    Hardware_reset(sim);
    const auto r = Load_hex_file(sim, std::string(TAVRO_SOURCE_DIR) + "/" + c.hex);
    ASSERT_TRUE(r.ok()) << r.error;
    sim.m.PC = r.has_end_record ? r.end_address : 0;
    if (c.setup) c.setup(sim);
    if (c.peer != nullptr) {
        side.line.bytes = c.peer;
        sim.Attach_serial_line(&side.line);
    }
}

// The loop as it was: every check after every instruction.
// after_step, when given, sees the machine after each step's peripherals.
Fast_run_result Reference_run(Simulator& sim, const Case& c,
                              const std::function<void()>& after_step = {}) {
    Fast_run_result r;
    if (c.max_instructions == 0) {
        r.stop = Fast_stop::Instruction_limit;
        return r;
    }
    if (c.max_cycles == 0) {
        r.stop = Fast_stop::Cycle_limit;
        return r;
    }
    Run_state& run = sim.run;
    run.Last_key = '.';
    run.Poll_limit = 255;
    run.Poll_counter = 0;
    const std::uint64_t start = Total_cycles(sim.m);
    run.Idle_cycle_limit = c.max_cycles == No_limit ? No_limit : start + c.max_cycles;
    for (;;) {
        Instruction_step(sim, c.set_instruction_address);
        After_instruction(sim);
        if (after_step) after_step();
        ++r.instructions;
        r.cycles = Total_cycles(sim.m) - start;
        if (run.Stop_request == 1) {
            r.stop = Fast_stop::Stop_request;
        } else if (run.Last_key == ' ') {
            r.stop = Fast_stop::User;
        } else if (c.stop_at >= 0 && sim.m.PC == c.stop_at) {
            r.stop = Fast_stop::Stop_address;
        } else if (r.instructions >= c.max_instructions) {
            r.stop = Fast_stop::Instruction_limit;
        } else if (r.cycles >= c.max_cycles) {
            r.stop = Fast_stop::Cycle_limit;
        } else {
            continue;
        }
        run.Idle_cycle_limit = No_limit;
        return r;
    }
}

// The whole machine, the polls, the reports and the serial traffic.
void Expect_same(const Side& one, const Side& fast, const Case& c) {
    const Machine_state& a = one.sim->m;
    const Machine_state& b = fast.sim->m;
    EXPECT_EQ(b.PC, a.PC);
    EXPECT_EQ(b.Instruction_address, a.Instruction_address);
    EXPECT_EQ(b.ntp, a.ntp);
    EXPECT_EQ(b.Ntp_wraps, a.Ntp_wraps);
    EXPECT_EQ(b.Cycle_start, a.Cycle_start);
    EXPECT_EQ(Psw_value(b), Psw_value(a));
    EXPECT_EQ(b.ACC, a.ACC);
    EXPECT_EQ(b.B, a.B);
    EXPECT_EQ(b.SP, a.SP);
    EXPECT_EQ(b.DPTR, a.DPTR);
    EXPECT_TRUE(b.Iram == a.Iram);
    EXPECT_TRUE(b.Xdata_memory == a.Xdata_memory);
    EXPECT_TRUE(b.Port_latch == a.Port_latch);
    EXPECT_EQ(Ie_value(b), Ie_value(a));
    EXPECT_EQ(Ip_value(b), Ip_value(a));
    EXPECT_EQ(Tcon_value(b), Tcon_value(a));
    EXPECT_EQ(Tmod_value(b), Tmod_value(a));
    EXPECT_EQ(Scon_value(b), Scon_value(a));
    EXPECT_EQ(Pcon_value(b), Pcon_value(a));
    EXPECT_EQ(b.TL0, a.TL0);
    EXPECT_EQ(b.TH0, a.TH0);
    EXPECT_EQ(b.TL1, a.TL1);
    EXPECT_EQ(b.TH1, a.TH1);
    EXPECT_EQ(T2con_value(b), T2con_value(a));
    EXPECT_EQ(b.TL2, a.TL2);
    EXPECT_EQ(b.TH2, a.TH2);
    EXPECT_EQ(b.RCAP2L, a.RCAP2L);
    EXPECT_EQ(b.RCAP2H, a.RCAP2H);
    EXPECT_EQ(b.T2_overflows, a.T2_overflows);
    EXPECT_EQ(b.T0_mode3, a.T0_mode3);
    EXPECT_EQ(b.T1_overflow, a.T1_overflow);
    EXPECT_EQ(b.Tx_busy, a.Tx_busy);
    EXPECT_EQ(b.Rx_busy, a.Rx_busy);
    EXPECT_EQ(b.Sbuf_in, a.Sbuf_in);
    EXPECT_EQ(b.Sbuf_out, a.Sbuf_out);
    EXPECT_EQ(b.Reti_guard, a.Reti_guard);
    EXPECT_EQ(b.Level_top, a.Level_top);
    EXPECT_TRUE(b.Level_stack == a.Level_stack);
    EXPECT_EQ(b.last_nesting, a.last_nesting);
    for (std::size_t k = 0; k < a.Access_mark.size(); ++k) {
        EXPECT_EQ(b.Access_mark[k].valid, a.Access_mark[k].valid) << "mark " << k;
        EXPECT_EQ(b.Access_mark[k].address, a.Access_mark[k].address) << "mark " << k;
    }
    EXPECT_EQ(fast.sim->run.Poll_counter, one.sim->run.Poll_counter);
    EXPECT_EQ(fast.sim->run.Last_key, one.sim->run.Last_key);
    EXPECT_EQ(fast.sim->run.Stop_request, one.sim->run.Stop_request);
    EXPECT_EQ(fast.host.polls_seen, one.host.polls_seen);
    EXPECT_EQ(fast.host.reports, one.host.reports);
    EXPECT_EQ(fast.host.prompts, one.host.prompts);
    EXPECT_EQ(fast.host.messages, one.host.messages);
    EXPECT_EQ(fast.host.sent, one.host.sent);
    EXPECT_EQ(fast.line.sent, one.line.sent);
    if (c.peer != nullptr) {
        EXPECT_FALSE(one.line.sent.empty()) << "the program answered nothing";
    }
    EXPECT_EQ(fast.line.bytes, one.line.bytes);
}

class Fast_run_equivalence : public ::testing::TestWithParam<Case> {};

TEST_P(Fast_run_equivalence, SameAsOneByOne) {
    const Case& c = GetParam();
    Side one, fast;
    Prepare(c, one);
    Prepare(c, fast);
    if (::testing::Test::HasFatalFailure()) return;

    one.result = Reference_run(*one.sim, c);
    Stop_addresses stops;
    if (c.stop_at >= 0) stops.Add(static_cast<std::uint16_t>(c.stop_at));
    Fast_run_limits limits;
    limits.stop_at = c.stop_at >= 0 ? &stops : nullptr;
    limits.max_instructions = c.max_instructions;
    limits.max_cycles = c.max_cycles;
    limits.set_instruction_address = c.set_instruction_address;
    fast.result = Run_fast_limited(*fast.sim, limits);

    EXPECT_EQ(fast.result.stop, one.result.stop);
    EXPECT_EQ(fast.result.instructions, one.result.instructions);
    EXPECT_EQ(fast.result.cycles, one.result.cycles);
    // A run that ends at once proves nothing about the stretches.
    EXPECT_GT(one.result.instructions, 300u);

    Expect_same(one, fast, c);
}

// What a recorder records, and the functions its profile knows.
struct Record_config {
    const char* name;
    bool coverage;
    bool profile;
    bool vcd;
    int function_size;  // 0: none; else named functions of that many bytes, with gaps
    bool by_call;
};

// Coverage alone takes a way of its own (the counts without any call); the
// others take whole stretches, each option on its own and together. Small
// functions put boundaries everywhere, many inside instructions, and leave
// every third slot to the code outside them.
constexpr Record_config Record_configs[] = {
    {"CoverageAlone", true, false, false, 0, false},
    {"All", true, true, true, 0, false},
    {"ProfileAlone", false, true, false, 0, false},
    {"WaveformAlone", false, false, true, 0, false},
    {"SmallFunctions", true, true, true, 0x13, false},
    {"SmallFunctionsByCall", false, true, false, 0x13, true},
    // Coverage alone counts the calls of the functions it knows, as the
    // profile does.
    {"SmallFunctionsCoverageAlone", true, false, false, 0x13, false},
    {"SmallFunctionsCoverageWaveform", true, false, true, 0x13, false},
    {"SmallFunctionsByCallCoverage", true, false, false, 0x13, true},
    {"SmallFunctionsByCallProfile", true, true, false, 0x13, true},
};

std::vector<Code_function> Small_functions(int size) {
    std::vector<Code_function> out;
    for (int first = 0, k = 0; first < 0x2000; first += size, ++k) {
        if (k % 3 == 2) continue;
        char name[16];
        std::snprintf(name, sizeof name, "f%04X", first);
        out.push_back(Code_function{static_cast<std::uint16_t>(first),
                                    static_cast<std::uint16_t>(first + size - 1), name});
    }
    return out;
}

// The first line where two dumps part, or nothing: a whole dump in a failure
// message would bury it (and gtest's diff of two large texts is slow).
std::string First_difference(const std::string& a, const std::string& b) {
    std::size_t line = 1, begin = 0;
    for (std::size_t i = 0;; ++i) {
        const bool end_a = i >= a.size(), end_b = i >= b.size();
        if (end_a && end_b) return {};
        if (end_a || end_b || a[i] != b[i]) {
            const auto cut = [&](const std::string& t) {
                return begin < t.size() ? t.substr(begin, t.find('\n', begin) - begin) : "(end)";
            };
            return "line " + std::to_string(line) + ": " + cut(a) + " | " + cut(b);
        }
        if (a[i] == '\n') {
            ++line;
            begin = i + 1;
        }
    }
}

// The first addresses whose calls differ ("address: a/b"), or nothing.
std::string Calls_difference(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    std::string text;
    for (std::size_t i = 0; i < a.size() && i < b.size() && text.size() < 100; ++i) {
        if (a[i] != b[i]) text += std::to_string(i) + ": " + std::to_string(a[i]) + "/" + std::to_string(b[i]) + " ";
    }
    return a.size() == b.size() ? text : text + "(sizes differ)";
}

// A recorder as configured, its waveform in a temporary file.
struct Recording {
    std::FILE* vcd = nullptr;
    std::unique_ptr<Recorder> recorder;
    Recording(Simulator& sim, const Record_config& config) {
        Recorder_setup setup;
        setup.coverage = config.coverage;
        setup.profile = config.profile;
        if (config.vcd) vcd = std::tmpfile();
        setup.vcd = vcd;
        if (config.function_size != 0) setup.functions = Small_functions(config.function_size);
        setup.by_call = config.by_call;
        recorder = std::make_unique<Recorder>(sim, setup);
        sim.dbg.Recording = recorder.get();
    }
    ~Recording() {
        if (vcd != nullptr) std::fclose(vcd);
    }
    std::string Finish(Simulator& sim) {
        sim.dbg.Recording = nullptr;
        recorder->Finish(sim);
        std::string text;
        if (vcd == nullptr) return text;
        std::fflush(vcd);
        std::rewind(vcd);
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, vcd)) > 0;) text.append(chunk, n);
        return text;
    }
};

// Recording changes nothing in the run, and records the same in the fast
// loop as after every single step, in each configuration.
TEST_P(Fast_run_equivalence, RecordingChangesNothing) {
    const Case& c = GetParam();
    constexpr std::size_t Configs = std::size(Record_configs);
    Side one;
    std::array<std::unique_ptr<Side>, Configs> fast;
    Prepare(c, one);
    for (auto& side : fast) {
        side = std::make_unique<Side>();
        Prepare(c, *side);
    }
    if (::testing::Test::HasFatalFailure()) return;
    std::array<std::unique_ptr<Recording>, Configs> one_rec, fast_rec;
    for (std::size_t k = 0; k < Configs; ++k) {
        one_rec[k] = std::make_unique<Recording>(*one.sim, Record_configs[k]);
        fast_rec[k] = std::make_unique<Recording>(*fast[k]->sim, Record_configs[k]);
    }

    // The reference records after each step as the general loop does.
    one.result = Reference_run(*one.sim, c, [&] {
        for (auto& r : one_rec) r->recorder->After_step(*one.sim);
    });

    Stop_addresses stops;
    if (c.stop_at >= 0) stops.Add(static_cast<std::uint16_t>(c.stop_at));
    Fast_run_limits limits;
    limits.stop_at = c.stop_at >= 0 ? &stops : nullptr;
    limits.max_instructions = c.max_instructions;
    limits.max_cycles = c.max_cycles;
    limits.set_instruction_address = c.set_instruction_address;
    for (auto& side : fast) side->result = Run_fast_limited(*side->sim, limits);

    for (std::size_t k = 0; k < Configs; ++k) {
        const Record_config& config = Record_configs[k];
        SCOPED_TRACE(config.name);
        const Side& side = *fast[k];
        EXPECT_EQ(side.result.stop, one.result.stop);
        EXPECT_EQ(side.result.instructions, one.result.instructions);
        EXPECT_EQ(side.result.cycles, one.result.cycles);
        Expect_same(one, side, c);

        const std::string one_vcd = one_rec[k]->Finish(*one.sim);
        const std::string fast_vcd = fast_rec[k]->Finish(*fast[k]->sim);
        const Recorder& a = *one_rec[k]->recorder;
        const Recorder& b = *fast_rec[k]->recorder;
        EXPECT_EQ(a.Instructions(), one.result.instructions);
        EXPECT_EQ(b.Instructions(), a.Instructions());
        EXPECT_EQ(b.Cycles(), a.Cycles());
        EXPECT_TRUE(b.Counts() == a.Counts());
        const auto pa = a.Profile(), pb = b.Profile();
        EXPECT_EQ(pa.empty(), !config.profile);
        ASSERT_EQ(pb.size(), pa.size());
        for (std::size_t i = 0; i < pa.size(); ++i) {
            SCOPED_TRACE(pa[i].name);
            EXPECT_EQ(pb[i].name, pa[i].name);
            EXPECT_EQ(pb[i].calls, pa[i].calls);
            EXPECT_EQ(pb[i].instructions, pa[i].instructions);
            EXPECT_EQ(pb[i].own_cycles, pa[i].own_cycles);
            EXPECT_EQ(pb[i].total_cycles, pa[i].total_cycles);
        }
        EXPECT_TRUE(b.Calls_by_address() == a.Calls_by_address());
        // With the same functions, the calls are the same whatever else is recorded.
        for (std::size_t j = 0; j < k; ++j) {
            const Record_config& other = Record_configs[j];
            if (other.function_size != config.function_size || other.by_call != config.by_call) continue;
            if (!(other.coverage || other.profile) || !(config.coverage || config.profile)) continue;
            EXPECT_EQ(Calls_difference(one_rec[j]->recorder->Calls_by_address(), a.Calls_by_address()), "")
                << other.name;
        }
        EXPECT_EQ(First_difference(one_vcd, fast_vcd), "");
        if (config.vcd) {
            EXPECT_NE(one_vcd.find("$enddefinitions"), std::string::npos);
        }
    }
}

void Time_trigger_int1(Simulator& sim) {
    sim.s.Int1_generator.Time_on = true;
    sim.s.Int1_generator.Period_us = 300;
    sim.s.Int1_generator.Next_time = 300;
}

void Counter_pulses(Simulator& sim) {
    sim.s.T0_generator.On = true;
    sim.s.T1_generator.On = true;
}

void Mode_8052(Simulator& sim) {
    sim.s.Processor_mode = Processor_kind::I8052;
    Hardware_reset(sim);  // timer 2 and the upper IRAM follow the mode at a reset
}

void Code_block_absent(Simulator& sim) { sim.s.Code_map[63] = Map_absent; }

// INC 30h; MOV A,30h; CJNE A,#3,+3; SJMP $ (0007); ORL PCON,#02h; SJMP $,
// after a loop of 250 passes so that the power down falls inside a stretch.
// Each power down is answered with Alt-H: the program restarts until 30h
// reaches 3.
void Power_down_thrice(Simulator& sim) {
    const std::uint8_t code[] = {0x05, 0x30, 0xE5, 0x30, 0xB4, 0x03, 0x03, 0x80, 0xFE,
                                 0x00, 0x7F, 0xFA, 0xDF, 0xFE, 0x43, 0x87, 0x02, 0x80, 0xFE};
    for (std::size_t i = 0; i < sizeof code; ++i) sim.m.Code_memory[i] = code[i];
    sim.m.PC = 0;
}

// Pins written in a tight loop, by bit and by byte, with timer 0 in mode 2
// interrupting it (its routine toggles P1.7), a call in every pass, and a
// MOVX that sets P0 back to FF after a write of P0.
void Ports_and_timer_interrupt(Simulator& sim) {
    struct Piece {
        std::uint16_t at;
        std::vector<std::uint8_t> code;
    };
    const Piece pieces[] = {
        {0x0000, {0x02, 0x00, 0x30}},                    // LJMP 0030
        {0x000B, {0xB2, 0x97, 0x32}},                    // CPL P1.7; RETI
        {0x0030, {0x75, 0x89, 0x02, 0x75, 0x8C, 0x9C,    // MOV TMOD,#02; MOV TH0,#9C
                  0x75, 0x8A, 0x9C, 0xD2, 0xA9, 0xD2,    // MOV TL0,#9C; SETB ET0
                  0xAF, 0xD2, 0x8C,                      // SETB EA; SETB TR0
                  0xB2, 0x90, 0xF5, 0xA0, 0x04,          // 003F: CPL P1.0; MOV P2,A; INC A
                  0xD2, 0xA1, 0xC2, 0xA1,                // SETB P2.1; CLR P2.1
                  0x12, 0x00, 0x60, 0x75, 0x80, 0x55,    // LCALL 0060; MOV P0,#55
                  0x04, 0xF0, 0x80, 0xED}},              // INC A; MOVX @DPTR,A; SJMP 003F
        {0x0060, {0x63, 0x90, 0x02, 0x22}},              // XRL P1,#02; RET
    };
    sim.s.Port_map[0] = Map_pc;
    for (const Piece& p : pieces) {
        for (std::size_t i = 0; i < p.code.size(); ++i) sim.m.Code_memory[p.at + i] = p.code[i];
    }
    sim.m.PC = 0;
}

// MOVX to an XDATA page that is not there reports, inside a stretch too.
void Xdata_page_absent(Simulator& sim) { sim.s.Xdata_map[0x01] = Map_absent; }

// The assembler places nothing at FFFF: MOV A,#data there, its data byte at 0000.
void Opcode_at_ffff(Simulator& sim) { sim.m.Code_memory[0xFFFF] = 0x74; }

// The 32 bits of the cycle count wrap some 5000 cycles into the run.
void Cycles_near_wrap(Simulator& sim) { sim.m.ntp = static_cast<std::int32_t>(0xFFFFEC78u); }

// Timer 2 counting beside timers 0 and 1 (its overflow sets TF2 only).
void Timer2_runs(Simulator& sim) {
    Mode_8052(sim);
    sim.m.RCAP2H = 0xF0;
    sim.m.RCAP2L = 0x00;
    sim.m.TH2 = 0xF0;
    sim.m.TR2 = 1;
}

// No nesting record: RETI and the entry go without the table.
void Nesting_off(Simulator& sim) { sim.s.Nesting_on = false; }

// The limits fall inside stretches, at their ends and next to polls; the
// programs cover timers in every mode, interrupts of both levels, a refused
// and a blocked request, serial transfers, IDLE, power down and reports.
INSTANTIATE_TEST_SUITE_P(
    Programs, Fast_run_equivalence,
    ::testing::Values(
        Case{"Alu", "bench/programs/alu.hex", 300000, No_limit, -1, true, {}, {}, nullptr},
        Case{"AluGoFast", "bench/programs/alu.hex", 300001, No_limit, -1, false, {}, {}, nullptr},
        Case{"AluCycleLimit", "bench/programs/alu.hex", No_limit, 123457, -1, true, {}, {},
             nullptr},
        Case{"Timer0", "bench/programs/timer0.hex", 250000, No_limit, -1, true, {}, {}, nullptr},
        Case{"Timer0CycleLimit", "bench/programs/timer0.hex", No_limit, 99999, -1, false, {}, {},
             nullptr},
        Case{"Mathk", "bench/programs/mathk.hex", 200003, No_limit, -1, true, {}, {}, nullptr},
        Case{"Qsort", "bench/programs/qsort.hex", 300000, No_limit, -1, false, {}, {}, nullptr},
        Case{"TimersAllModes", "tests/diff/programs/timers.hex", 100000, No_limit, 0x01BB, true,
             {}, {}, nullptr},
        Case{"TimersPastTheEnd", "tests/programs/timers.hex", 100000, No_limit, -1, true, {}, {},
             nullptr},
        Case{"Serial", "tests/diff/programs/serial.hex", 200000, No_limit, 0x007F, true, {}, {},
             nullptr},
        Case{"SerialWithKeys", "tests/programs/serial_tx.hex", 200000, No_limit, 0x001E, false,
             {'X', '0', 0, '4', 0, '1', 0, 0, 'Q'}, {}, nullptr},
        Case{"IrqOrder", "tests/diff/programs/irq_order.hex", 100000, No_limit, -1, true, {}, {},
             nullptr},
        Case{"IrqTimer", "tests/diff/programs/irq_timer.hex", 100000, No_limit, -1, true, {}, {},
             nullptr},
        Case{"IrqSameLevel", "tests/diff/programs/irq_same_level.hex", 100000, No_limit, -1,
             true, {}, {}, nullptr},
        Case{"IrqRefused", "tests/diff/programs/irq_refused.hex", 100000, No_limit, -1, true, {},
             {}, nullptr},
        Case{"NestedLevels", "tests/programs/irq_levels.hex", 100000, No_limit, 0x004D, true, {},
             {}, nullptr},
        Case{"NestedLevelsTimeTrigger", "tests/programs/irq_levels.hex", 100000, No_limit,
             0x004D, true, {}, {}, Time_trigger_int1},
        Case{"CInterrupts", "tests/diff/programs/c_irq.hex", 400000, No_limit, 0x0139, true, {},
             {}, nullptr},
        Case{"Idle", "tests/diff/programs/idle.hex", 100000, No_limit, -1, true, {}, {}, nullptr},
        Case{"IdleTimerPastTheEnd", "tests/programs/idle_timer.hex", 100000, No_limit, -1, true, {},
             {}, nullptr},
        Case{"Counters", "tests/programs/counters.hex", 100000, No_limit, 0x002D, true,
             {0, '0', 'A', '4', 0, '1'}, {}, Counter_pulses},
        Case{"IrqRate", "tests/diff/programs/irq_rate.hex", 100000, No_limit, -1, true, {}, {},
             nullptr},
        Case{"Timer2Modes", "tests/diff/programs/t2_modes.hex", 100000, No_limit, -1, true, {},
             {}, Mode_8052},
        Case{"Timer2Interrupts", "tests/diff/programs/t2_irq.hex", 100000, No_limit, -1, true,
             {}, {}, Mode_8052},
        Case{"Timer2Serial", "tests/diff/programs/t2_serial.hex", 100000, No_limit, -1, true, {},
             {}, Mode_8052},
        Case{"Iram8052", "tests/diff/programs/iram_8052.hex", 100000, No_limit, -1, true, {}, {},
             Mode_8052},
        Case{"SerialPeerEcho", "tests/e2e/programs/serial_echo.hex", 200000, No_limit, -1, true,
             {}, {}, nullptr, "hello, echo\r"},
        Case{"SerialPeerLineEditing", "tests/e2e/programs/serial_line_edit.hex", 300000,
             No_limit, -1, true, {}, {}, nullptr, "abc\bd\r"},
        Case{"PortsAndTimerInterrupt", "bench/programs/empty.hex", 100000, No_limit, -1, false,
             {}, {}, Ports_and_timer_interrupt},
        Case{"PowerDownResets", "bench/programs/empty.hex", 100000, No_limit, 0x0007, true, {},
             {}, Power_down_thrice},
        Case{"ReportsAnsweredEnter", "tests/diff/programs/report_sfr.hex", 20000, No_limit, -1,
             true, {}, {}, nullptr},
        Case{"ReportAnsweredEsc", "tests/diff/programs/report_stack.hex", 20000, No_limit, -1,
             true, {}, {false, false, true}, nullptr},
        Case{"StopBySpace", "bench/programs/crc32.hex", No_limit, No_limit, -1, false,
             {0, 0, 0, ' '}, {}, nullptr},
        Case{"CodeNotAllInThePc", "bench/programs/sieve.hex", 50000, No_limit, -1, true, {}, {},
             Code_block_absent},
        // The SFRs a stretch reads and writes in place, and a timer read in it.
        Case{"InlineSfrs", "tests/programs/quiet_sfrs.hex", 100000, No_limit, 0x007D, true, {},
             {}, nullptr},
        Case{"InlineSfrsGoFast", "tests/programs/quiet_sfrs.hex", 2345, No_limit, -1, false, {},
             {}, nullptr},
        Case{"InlineSfrs8052", "tests/programs/quiet_sfrs.hex", 100000, No_limit, 0x007D, true,
             {}, {}, Mode_8052},
        Case{"CycleCountWraps", "tests/programs/quiet_sfrs.hex", 100000, No_limit, 0x007D, true,
             {}, {}, Cycles_near_wrap},
        Case{"CycleCountWrapsCycleLimit", "tests/programs/quiet_sfrs.hex", No_limit, 7777, -1,
             true, {}, {}, Cycles_near_wrap},
        Case{"XdataPageAbsent", "bench/programs/sieve.hex", 60000, No_limit, -1, true, {}, {},
             Xdata_page_absent},
        Case{"PcWrapsAtFfff", "tests/programs/quiet_wrap.hex", 100000, No_limit, 0x0014, true, {},
             {}, Opcode_at_ffff},
        // Timers 0 and 1 read at every phase in every mode, gated, as
        // counters and beside timer 2, with their interrupts.
        Case{"TimerReads", "tests/programs/quiet_timers.hex", 300000, No_limit, 0x0049, true, {},
             {}, nullptr},
        Case{"TimerReadsGoFast", "tests/programs/quiet_timers.hex", 123457, No_limit, -1, false,
             {}, {}, nullptr},
        Case{"TimerReadsCycleLimit", "tests/programs/quiet_timers.hex", No_limit, 99991, -1, true,
             {}, {}, nullptr},
        Case{"TimerReadsCounterPulses", "tests/programs/quiet_timers.hex", 300000, No_limit,
             0x0049, true, {}, {}, Counter_pulses},
        Case{"TimerReads8052", "tests/programs/quiet_timers.hex", 300000, No_limit, 0x0049, true,
             {}, {}, Mode_8052},
        Case{"TimerReadsBesideTimer2", "tests/programs/quiet_timers.hex", 300000, No_limit, 0x0049,
             false, {}, {}, Timer2_runs},
        // Timer 0 entered and refused inside stretches: nested at the high
        // level, refusing a high request, refused at the same level, again in
        // the entry's own cycles and after RETI, the pushes up to 7F and past it (a report on an 8051).
        Case{"TimerNesting", "tests/programs/quiet_nesting.hex", 200000, No_limit, -1, true, {},
             {}, nullptr},
        Case{"TimerNesting8052", "tests/programs/quiet_nesting.hex", 200000, No_limit, 0x0097,
             true, {}, {}, Mode_8052},
        Case{"TimerNestingGoFast", "tests/programs/quiet_nesting.hex", 54321, No_limit, -1, false,
             {}, {}, nullptr},
        Case{"TimerNestingUnrecorded", "tests/programs/quiet_nesting.hex", 200000, No_limit, 0x0097,
             true, {}, {}, [](Simulator& sim) { Mode_8052(sim); Nesting_off(sim); }}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });


// A run cut at cycle limits into pieces, each piece a limited run of its
// own, as a serial dialog runs: it ends as the run in one piece. An IDLE wait
// cut at a limit goes on with its next pass, not with an instruction. Odd
// piece lengths put the cuts inside stretches, waits and serial frames;
// the IDLE programs wait early and briefly, so their pieces are short.
struct Pieces_case {
    Case run;
    std::uint64_t piece_cycles;
};

void PrintTo(const Pieces_case& c, std::ostream* out) { *out << c.run.name; }

class Fast_run_pieces : public ::testing::TestWithParam<Pieces_case> {};

TEST_P(Fast_run_pieces, SameAsOneRun) {
    const Case& c = GetParam().run;
    Side one, cut;
    Prepare(c, one);
    Prepare(c, cut);
    if (::testing::Test::HasFatalFailure()) return;
    one.result = Reference_run(*one.sim, c);

    Fast_run_result total;
    const std::uint64_t start = Total_cycles(cut.sim->m);
    int pieces = 0;
    for (;;) {
        Fast_run_limits limits;
        limits.max_instructions = c.max_instructions - total.instructions;
        limits.max_cycles = std::min(GetParam().piece_cycles, c.max_cycles - total.cycles);
        limits.set_instruction_address = c.set_instruction_address;
        const Fast_run_result r = Run_fast_limited(*cut.sim, limits);
        ++pieces;
        total.instructions += r.instructions;
        total.cycles = Total_cycles(cut.sim->m) - start;
        total.stop = r.stop;
        if (r.stop != Fast_stop::Cycle_limit || total.cycles >= c.max_cycles) break;
    }
    EXPECT_GT(pieces, 20);
    EXPECT_EQ(total.stop, one.result.stop);
    EXPECT_EQ(total.instructions, one.result.instructions);
    EXPECT_EQ(total.cycles, one.result.cycles);
    const Machine_state& a = one.sim->m;
    const Machine_state& b = cut.sim->m;
    EXPECT_EQ(b.PC, a.PC);
    EXPECT_EQ(b.ntp, a.ntp);
    EXPECT_EQ(b.Cycle_start, a.Cycle_start);
    EXPECT_EQ(b.IDL, a.IDL);
    EXPECT_EQ(b.ACC, a.ACC);
    EXPECT_TRUE(b.Iram == a.Iram);
    EXPECT_TRUE(b.Port_latch == a.Port_latch);
    EXPECT_EQ(Tcon_value(b), Tcon_value(a));
    EXPECT_EQ(Scon_value(b), Scon_value(a));
    EXPECT_EQ(b.TL0, a.TL0);
    EXPECT_EQ(b.TH0, a.TH0);
    EXPECT_EQ(b.TL1, a.TL1);
    EXPECT_EQ(b.TH1, a.TH1);
    EXPECT_EQ(b.Sbuf_in, a.Sbuf_in);
    EXPECT_EQ(cut.host.sent, one.host.sent);
    EXPECT_EQ(cut.line.sent, one.line.sent);
    EXPECT_EQ(cut.line.bytes, one.line.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Fast_run_pieces,
    ::testing::Values(
        Pieces_case{{"Idle", "tests/diff/programs/idle.hex", No_limit, 100000, -1, true, {}, {},
                     nullptr},
                    5},
        Pieces_case{{"IdleTimer", "tests/programs/idle_timer.hex", No_limit, 100000, -1, true, {},
                     {}, nullptr},
                    3},
        Pieces_case{{"Timer0", "bench/programs/timer0.hex", No_limit, 99999, -1, false, {}, {},
                     nullptr},
                    4099},
        Pieces_case{{"SerialPeerEcho", "tests/e2e/programs/serial_echo.hex", No_limit, 200000, -1,
                     true, {}, {}, nullptr, "hello, echo\r"},
                    333},
        Pieces_case{{"TimerReads", "tests/programs/quiet_timers.hex", No_limit, 150000, -1, true, {},
                     {}, nullptr},
                    997}),
    [](const ::testing::TestParamInfo<Pieces_case>& info) {
        return std::string(info.param.run.name);
    });

}  // namespace
}  // namespace tavro
