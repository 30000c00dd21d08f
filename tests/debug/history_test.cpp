// Step back: a machine taken back K instructions must equal, field by
// field, a fresh machine that ran only to there, and going forward again
// must give the first run's states and serial output once, with what came
// from outside taken from the log.
#include "debug/history.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <string>

#include "core/cycle_test_host.h"
#include "core/instruction_cycle.h"
#include "core/serial_wire.h"
#include "core/sfr_access.h"
#include "debug/break_registers.h"
#include "debug/condition.h"
#include "debug/machine_fields.h"
#include "debug/run_control.h"
#include "files/intel_hex.h"

namespace tavro {
namespace {

class Still_clock final : public Wall_clock {
public:
    double Seconds() override { return 0.0; }
};

// A peer that offers its bytes from given cycles on, as typed ones come,
// and keeps what the chip sends, sent again or not.
class Typing_line final : public Serial_line {
public:
    struct Byte {
        std::uint64_t cycle;
        std::uint8_t ch;
    };
    const Simulator* sim = nullptr;
    std::deque<Byte> bytes;
    std::string sent, sent_again;
    std::uint64_t unsent = 0;
    void Unsend(std::uint64_t n) override { unsent += n; }
    bool Peek(std::uint8_t& ch, bool) override {
        if (bytes.empty() || bytes.front().cycle > Total_cycles(sim->m)) return false;
        ch = bytes.front().ch;
        return true;
    }
    void Take() override { bytes.pop_front(); }
    void Sent(std::uint8_t ch) override { sent += static_cast<char>(ch); }
    void Sent_again(std::uint8_t ch) override { sent_again += static_cast<char>(ch); }
};

struct Machine {
    std::unique_ptr<Simulator> sim = Make_simulator();
    test::Cycle_test_host host;
    Still_clock clock;
    Typing_line line;
    Machine() {
        sim->host = &host;
        line.sim = sim.get();
    }
    void Load(const std::string& hex) {
        ASSERT_TRUE(Load_hex_file(*sim, std::string(TAVRO_SOURCE_DIR) + "/" + hex).ok()) << hex;
        Hardware_reset(*sim);
    }
    void Random_code(unsigned seed) {
        std::mt19937 random(seed);
        for (int a = 0; a < 0x800; ++a) {
            auto byte = static_cast<std::uint8_t>(random());
            // PCON (87) could set IDLE or power down, which waits for a key.
            if (byte == 0x87) byte = 0x86;
            sim->m.Code_memory[static_cast<std::size_t>(a)] = byte;
        }
        Hardware_reset(*sim);
    }
    // Go in fast mode up to the poll that finds Space.
    void Go_fast(int polls) {
        sim->s.Run_mode = 0;
        sim->s.Fast_flag = 1;
        sim->s.Watch_flag = 0;
        host.poll_keys.assign(static_cast<std::size_t>(polls), 0);
        host.poll_keys.push_back(' ');
        Go(*sim, clock);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step(*sim, clock);
    }
};

// The first part of a Go as run() prepares it, for a fresh run of the fast loop.
void Run_setup(Simulator& sim) {
    sim.m.Access_mark[0].valid = true;
    for (std::size_t i = 1; i < sim.m.Access_mark.size(); ++i) sim.m.Access_mark[i].valid = false;
}

void Fast_instructions(Simulator& sim, std::uint64_t n) {
    Fast_run_limits limits;
    limits.max_instructions = n;
    Run_fast_limited(sim, limits);
}

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += n + " ";
    return text;
}

// ---- random programs -------------------------------------------------------

struct Random_case {
    const char* name;
    unsigned seed;
    bool fast;  // one Go in fast mode, else single steps
    int amount;  // polls of the Go, or steps
    std::uint64_t back;
};

void PrintTo(const Random_case& c, std::ostream* out) { *out << c.name; }

class History_random_programs : public ::testing::TestWithParam<Random_case> {};

TEST_P(History_random_programs, BackKEqualsAFreshRunToNMinusKAndForwardEqualsTheFirstRun) {
    const Random_case& c = GetParam();
    Machine first;
    first.Random_code(c.seed);
    History history({std::size_t{64} << 20, 1000, 10'000'000});
    history.Attach(*first.sim, nullptr);
    if (c.fast) {
        first.Go_fast(c.amount);
    } else {
        first.Steps(c.amount);
    }
    const std::uint64_t n = history.Position();
    ASSERT_GT(n, c.back);

    // The same run, fresh, to N and to N - K.
    const auto fresh = [&](std::uint64_t count) {
        auto m = std::make_unique<Machine>();
        m->Random_code(c.seed);
        if (c.fast) {
            Run_setup(*m->sim);
            Fast_instructions(*m->sim, count);
        } else {
            m->Steps(static_cast<int>(count));
        }
        return m;
    };
    const auto at_n = fresh(n);
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *at_n->sim)), "");

    ASSERT_TRUE(history.Step_back(*first.sim, c.back));
    EXPECT_EQ(history.Position(), n - c.back);
    const auto at_n_k = fresh(n - c.back);
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *at_n_k->sim)), "");

    // Forward again by steps from the past: the first run's states.
    first.Steps(static_cast<int>(c.back));
    EXPECT_EQ(history.Position(), n);
    EXPECT_FALSE(history.Behind());
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *at_n->sim)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, History_random_programs,
    ::testing::Values(Random_case{"Steps_seed1", 1, false, 3000, 1},
                      Random_case{"Steps_seed2_back_across_snapshots", 2, false, 4000, 2500},
                      Random_case{"Fast_seed3", 3, true, 40, 7},
                      Random_case{"Fast_seed4_back_across_snapshots", 4, true, 60, 5000},
                      Random_case{"Fast_seed5", 5, true, 80, 1234}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the C programs -----------------------------------------------------------

struct C_case {
    const char* name;
    const char* hex;
    std::uint64_t n;
    std::uint64_t back;
};

void PrintTo(const C_case& c, std::ostream* out) { *out << c.name; }

class History_c_programs : public ::testing::TestWithParam<C_case> {};

TEST_P(History_c_programs, BackEqualsAFreshRunAndForwardSendsNothingTwice) {
    const C_case& c = GetParam();
    Machine first;
    first.Load(c.hex);
    History history({std::size_t{64} << 20, 4096, 10'000'000});
    history.Attach(*first.sim, &first.line);
    // Steps, one Go, steps again: three kinds of run start in the log.
    first.Steps(100);
    first.Go_fast(static_cast<int>(c.n / 256));
    first.Steps(50);
    const std::uint64_t n = history.Position();
    const std::string sent = first.line.sent;
    ASSERT_FALSE(sent.empty());

    const auto fresh = [&](std::uint64_t count) {
        auto m = std::make_unique<Machine>();
        m->Load(c.hex);
        m->sim->Attach_serial_line(&m->line);
        m->Steps(static_cast<int>(std::min<std::uint64_t>(count, 100)));
        if (count > 100) {
            m->sim->s.Fast_flag = 1;
            Run_setup(*m->sim);
            m->sim->run.Stop_request = 0;
            Fast_instructions(*m->sim, std::min(count, n - 50) - 100);
        }
        if (count > n - 50) {
            m->Steps(static_cast<int>(count - (n - 50)));
        }
        return m;
    };
    const auto at_n = fresh(n);
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *at_n->sim)), "");
    EXPECT_EQ(at_n->line.sent, sent);

    ASSERT_TRUE(history.Step_back(*first.sim, c.back));
    const auto at_n_k = fresh(n - c.back);
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *at_n_k->sim)), "");
    // A view of the output takes back what was sent after that point.
    EXPECT_EQ(first.line.unsent - first.line.sent_again.size(),
              sent.size() - at_n_k->line.sent.size());
    first.line.sent_again.clear();

    // Forward to the present: the same state, nothing sent a second time to
    // the outside, the characters of the stretch only shown again.
    ASSERT_TRUE(history.Go_to(*first.sim, n));
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *at_n->sim)), "");
    EXPECT_EQ(first.line.sent, sent);
    const std::string again = sent.substr(at_n_k->line.sent.size());
    EXPECT_EQ(first.line.sent_again, again);
}

INSTANTIATE_TEST_SUITE_P(
    Sdcc, History_c_programs,
    ::testing::Values(C_case{"printf", "tests/cprog/printf.ihx", 200000, 150000},
                      C_case{"funcptr", "tests/cprog/funcptr.ihx", 300000, 3001},
                      C_case{"recursion", "tests/cprog/recursion.ihx", 150000, 99999},
                      C_case{"xdata", "tests/cprog/xdata.ihx", 400000, 200000},
                      C_case{"isr", "tests/cprog/isr.ihx", 60000, 30000}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- typed input ------------------------------------------------------------------

// The echo program gets three bytes typed while it runs. Taken back before
// the first and run forward again, it echoes the same bytes at the same
// cycles from the log, although the peer now offers something else.
TEST(History, TypedSerialInputIsReplayedFromTheLogNotAskedAgain) {
    Machine first;
    first.Load("tests/e2e/programs/serial_echo.hex");
    History history({std::size_t{64} << 20, 2048, 10'000'000});
    history.Attach(*first.sim, &first.line);
    first.line.bytes = {{3000, 'a'}, {9000, 'b'}, {9001, 'c'}};
    first.Go_fast(100);
    const std::uint64_t n = history.Position();
    ASSERT_EQ(first.line.sent, "abc");
    ASSERT_TRUE(first.line.bytes.empty());
    const std::uint64_t cycles = Total_cycles(first.sim->m);
    ASSERT_EQ(history.Inputs().Serial_log().size(), 3u);

    ASSERT_TRUE(history.Go_to(*first.sim, history.Oldest()));
    EXPECT_EQ(Total_cycles(first.sim->m), 0u);
    first.line.bytes = {{0, 'X'}};  // typed while back in time: for the future
    first.Go_fast(1000);  // through the present, then live
    EXPECT_GT(history.Position(), n);
    EXPECT_EQ(first.line.sent, "abcX");
    EXPECT_EQ(first.line.sent_again, "abc");

    // Back to where the first run ended: the same machine as then.
    Machine fresh;
    fresh.Load("tests/e2e/programs/serial_echo.hex");
    fresh.sim->Attach_serial_line(&fresh.line);
    fresh.line.bytes = {{3000, 'a'}, {9000, 'b'}, {9001, 'c'}};
    Run_setup(*fresh.sim);
    Fast_instructions(*fresh.sim, n);
    ASSERT_TRUE(history.Go_to(*first.sim, n));
    EXPECT_EQ(Total_cycles(first.sim->m), cycles);
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *fresh.sim)), "");
}

// The same on the line as a wire at the echo's 31250 baud: the frames on
// the wire, the chip's receiver and the decoder of TxD are part of each
// snapshot, so going back and forward gives the same bits.
TEST(History, TheLineAsAWireGoesBackWithTheMachine) {
    Machine first;
    first.Load("tests/e2e/programs/serial_echo.hex");
    Serial_wire wire(31250, Wire_format{});
    first.sim->Attach_wire(&wire);
    History history({std::size_t{64} << 20, 1024, 10'000'000});
    history.Attach(*first.sim, &first.line);
    first.line.bytes = {{2000, 'w'}, {2500, 'i'}, {9000, 'r'}};
    first.Go_fast(60);
    const std::uint64_t n = history.Position();
    ASSERT_EQ(first.line.sent, "wir");

    // Back from the present to every 37th position, frames on the wire
    // among them, against a fresh machine that only ran to there.
    Machine fresh;
    fresh.Load("tests/e2e/programs/serial_echo.hex");
    Serial_wire fresh_wire(31250, Wire_format{});
    fresh.sim->Attach_wire(&fresh_wire);
    fresh.sim->Attach_serial_line(&fresh.line);
    fresh.line.bytes = {{2000, 'w'}, {2500, 'i'}, {9000, 'r'}};
    Run_setup(*fresh.sim);
    int low = 0;
    for (std::uint64_t p = 37; p < n; p += 37) {
        Fast_instructions(*fresh.sim, 37);
        ASSERT_TRUE(history.Go_to(*first.sim, n));
        ASSERT_TRUE(history.Go_to(*first.sim, p));
        ASSERT_EQ(Listed(test::Machine_differences(*first.sim, *fresh.sim)), "") << p;
        const auto t = static_cast<long double>(Total_cycles(first.sim->m));
        ASSERT_EQ(wire.Rxd_line(t), fresh_wire.Rxd_line(t)) << p;
        low += wire.Rxd_line(t) == 0;
    }
    EXPECT_GT(low, 0);  // some of them in the middle of a frame
    ASSERT_TRUE(history.Go_to(*first.sim, n));
    EXPECT_EQ(first.line.sent, "wir");
    // Taking the line off the wire while back in time is a change.
    ASSERT_TRUE(history.Go_to(*first.sim, n / 2));
    first.sim->Attach_wire(nullptr);
    first.Steps(1);
    EXPECT_EQ(history.Present(), n / 2 + 1);
}

// ---- limited runs (the debug adapter's slices) ------------------------------------

// Slices of 1000 cycles, as the debug adapter runs a program, cut the IDLE
// waits of this program in the middle (timer 0 ends each after 65536
// cycles); going back replays the slices' starts and the resumed waits.
TEST(History, LimitedRunsCutInsideIdleWaitsGoBackExactly) {
    const std::vector<std::uint8_t> low = {0x02, 0x00, 0x30};
    const std::vector<std::uint8_t> isr = {0x0F, 0x32};  // 000B INC R7; RETI
    const std::vector<std::uint8_t> main_code = {
        0x75, 0x89, 0x01,  // 0030 MOV TMOD,#01
        0xD2, 0xA9,        // SETB ET0
        0xD2, 0xAF,        // SETB EA
        0xD2, 0x8C,        // SETB TR0
        0x43, 0x87, 0x01,  // 0039 ORL PCON,#01 (IDLE)
        0x0E,              // INC R6
        0x80, 0xFA,        // SJMP 0039
    };
    const auto load = [&](Simulator& sim) {
        for (std::size_t i = 0; i < low.size(); ++i) sim.m.Code_memory[i] = low[i];
        for (std::size_t i = 0; i < isr.size(); ++i) sim.m.Code_memory[0x0B + i] = isr[i];
        for (std::size_t i = 0; i < main_code.size(); ++i) sim.m.Code_memory[0x30 + i] = main_code[i];
        Hardware_reset(sim);
    };
    const auto slice = [](Simulator& sim, std::uint64_t instructions) {
        Fast_run_limits limits;
        limits.max_cycles = 1000;
        limits.max_instructions = instructions;
        limits.set_instruction_address = true;
        return Run_fast_limited(sim, limits).instructions;
    };
    Machine first;
    load(*first.sim);
    History history({std::size_t{64} << 20, 64, 10'000'000});
    history.Attach(*first.sim, nullptr);
    std::vector<std::uint64_t> done;
    for (int i = 0; i < 400; ++i) done.push_back(slice(*first.sim, ~std::uint64_t{0}));
    const std::uint64_t n = history.Position();
    ASSERT_GE(first.sim->m.Iram[7], 5);  // five waits ended by the timer
    ASSERT_EQ(first.sim->m.IDL, 1);      // and the last slice ended inside one

    const auto fresh_to = [&](std::uint64_t target) {
        auto m = std::make_unique<Machine>();
        load(*m->sim);
        std::uint64_t at = 0;
        // A slice that only went on with a wait executed no instruction.
        for (const std::uint64_t d : done) {
            if (at == target) break;
            at += slice(*m->sim, d == 0 ? ~std::uint64_t{0} : std::min(d, target - at));
        }
        return m;
    };
    for (const std::uint64_t back : {std::uint64_t{1}, std::uint64_t{7}, n / 2, n - 3}) {
        ASSERT_TRUE(history.Go_to(*first.sim, n - back));
        const auto then = fresh_to(n - back);
        EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *then->sim)), "") << back;
    }
    // At the present again: the state the last slice left, its wait cut
    // at the slice's end; and slices from the past go through the
    // recorded ones into the same future.
    Machine whole;
    load(*whole.sim);
    for (const std::uint64_t d : done) slice(*whole.sim, d == 0 ? ~std::uint64_t{0} : d);
    ASSERT_TRUE(history.Go_to(*first.sim, n));
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *whole.sim)), "");
    ASSERT_TRUE(history.Go_to(*first.sim, n / 2));
    while (history.Behind()) slice(*first.sim, ~std::uint64_t{0});
    for (int i = 0; i < 100; ++i) {
        slice(*first.sim, ~std::uint64_t{0});
        slice(*whole.sim, ~std::uint64_t{0});
    }
    EXPECT_EQ(first.sim->m.Iram[6], whole.sim->m.Iram[6]);
    EXPECT_EQ(first.sim->m.Iram[7], whole.sim->m.Iram[7]);
}

// ---- changes while back in time ------------------------------------------------------

TEST(History, AChangeWhileBackInTimeStartsANewHistoryFromThere) {
    Machine first;
    first.Random_code(11);
    History history({std::size_t{64} << 20, 500, 10'000'000});
    history.Attach(*first.sim, nullptr);
    first.Steps(2000);
    ASSERT_TRUE(history.Step_back(*first.sim, 800));
    EXPECT_TRUE(history.Behind());
    first.sim->m.ACC = static_cast<std::uint8_t>(first.sim->m.ACC ^ 0x5A);  // edited
    first.Steps(10);
    EXPECT_EQ(history.Present(), 1210u);
    EXPECT_FALSE(history.Behind());

    // The same from a fresh machine: 1200 steps, the edit, 10 steps.
    Machine fresh;
    fresh.Random_code(11);
    fresh.Steps(1200);
    fresh.sim->m.ACC = static_cast<std::uint8_t>(fresh.sim->m.ACC ^ 0x5A);
    fresh.Steps(10);
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *fresh.sim)), "");

    // The past before the change is still there, and forward from it
    // crosses the change as it was made.
    ASSERT_TRUE(history.Go_to(*first.sim, 700));
    Machine at700;
    at700.Random_code(11);
    at700.Steps(700);
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *at700.sim)), "");
    ASSERT_TRUE(history.Go_to(*first.sim, 1210));
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *fresh.sim)), "");
}

// An edit at the present, then back: the edit stays where it was made,
// and forward again goes through it.
TEST(History, AnEditAtThePresentIsKeptWhenGoingBackAndForward) {
    Machine first;
    first.Random_code(21);
    History history({std::size_t{64} << 20, 300, 10'000'000});
    history.Attach(*first.sim, nullptr);
    first.Steps(1000);
    first.sim->m.Iram[0x30] = 0xA5;  // edited, no run since
    ASSERT_TRUE(history.Step_back(*first.sim, 10));
    Machine at990;
    at990.Random_code(21);
    at990.Steps(990);
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *at990.sim)), "");
    ASSERT_TRUE(history.Go_to(*first.sim, 1000));
    EXPECT_EQ(first.sim->m.Iram[0x30], 0xA5);
    first.Steps(20);
    Machine fresh;
    fresh.Random_code(21);
    fresh.Steps(1000);
    fresh.sim->m.Iram[0x30] = 0xA5;
    fresh.Steps(20);
    EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *fresh.sim)), "");
}

// ---- back to the last break --------------------------------------------------------------

// A loop that counts R2 up, writes it to XDATA 0100 and calls a subroutine
// at 0020 each time round.
const std::vector<std::uint8_t> Counting_loop = {
    0x90, 0x01, 0x00,  // 0000 MOV DPTR,#0100
    0x0A,              // 0003 INC R2
    0xEA,              // 0004 MOV A,R2
    0xF0,              // 0005 MOVX @DPTR,A
    0x12, 0x00, 0x20,  // 0006 LCALL 0020
    0x80, 0xF8,        // 0009 SJMP 0003
};

TEST(History, BackToTheLastBreakStopsWhereABreakOrConditionLastHeld) {
    Machine first;
    for (std::size_t i = 0; i < Counting_loop.size(); ++i) first.sim->m.Code_memory[i] = Counting_loop[i];
    first.sim->m.Code_memory[0x20] = 0x22;  // RET
    Hardware_reset(*first.sim);
    History history({std::size_t{64} << 20, 256, 10'000'000});
    history.Attach(*first.sim, nullptr);
    first.Steps(5000);
    const std::uint8_t r2 = first.sim->m.Iram[2];
    ASSERT_EQ(history.Present(), 5000u);

    // A break at the subroutine: the last time the PC came to 0020.
    Set_break_register(*first.sim, 1, true, Mark_pc, 0x20);
    int number = 0;
    ASSERT_EQ(history.Back_to_last_break(*first.sim, &number), Back_result::Found);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(first.sim->m.PC, 0x20);
    EXPECT_EQ(history.Present(), 5000u);  // the way back dropped nothing
    const std::uint64_t at_call = history.Position();
    ASSERT_EQ(history.Back_to_last_break(*first.sim, &number), Back_result::Found);
    EXPECT_EQ(history.Position(), at_call - 6);  // one time round the loop: 6 instructions
    Set_break_register(*first.sim, 1, false, Mark_pc, 0x20);

    // A write of XDATA 0100 by the break register of kind XDATA write.
    Set_break_register(*first.sim, 2, true, Mark_xdata_write, 0x100);
    ASSERT_EQ(history.Back_to_last_break(*first.sim, &number), Back_result::Found);
    EXPECT_EQ(number, -2);
    EXPECT_EQ(first.sim->m.PC, 0x0006);  // just after the MOVX
    Set_break_register(*first.sim, 2, false, 0, 0);

    // A condition: R2 as it was 100 rounds before the end.
    char text[16];
    std::snprintf(text, sizeof text, "R2 = 0%02X", static_cast<std::uint8_t>(r2 - 100));
    ASSERT_EQ(Set_condition(*first.sim, 1, text).error, 0) << text;
    Cond_reg& c = first.sim->dbg.Cond_regs[0];
    c.Cond_ON = true;
    first.sim->dbg.Any_cond_on = true;
    ASSERT_EQ(history.Back_to_last_break(*first.sim, &number), Back_result::Found);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(first.sim->m.Iram[2], static_cast<std::uint8_t>(r2 - 100));
    EXPECT_EQ(first.sim->m.PC, 0x0003);  // the last instruction before the next INC

    // Nothing holds before the oldest position: there it stops. Switching
    // the condition off while back in time is a change: the history goes on
    // from here.
    const std::uint64_t changed_at = history.Position();
    const std::uint8_t r2_then = first.sim->m.Iram[2];
    c.Cond_ON = false;
    first.sim->dbg.Any_cond_on = false;
    EXPECT_EQ(history.Back_to_last_break(*first.sim), Back_result::Oldest);
    EXPECT_EQ(history.Position(), history.Oldest());
    EXPECT_EQ(history.Back_to_last_break(*first.sim), Back_result::Nothing);
    EXPECT_EQ(history.Present(), changed_at);
    ASSERT_TRUE(history.Go_to(*first.sim, changed_at));
    EXPECT_EQ(first.sim->m.Iram[2], r2_then);
}

// ---- the memory bound -----------------------------------------------------------------

// 50 million instructions of a program that keeps writing XDATA: the
// history never holds more than its bound, and the last ten million
// instructions stay reachable.
TEST(History, MemoryBoundHoldsFor50MillionInstructions) {
    Machine first;
    const std::vector<std::uint8_t> code = {
        0x90, 0x00, 0x00,  // MOV DPTR,#0000
        0x04,              // INC A
        0xF0,              // MOVX @DPTR,A
        0xA3,              // INC DPTR
        0x80, 0xFB,        // SJMP 0003
    };
    for (std::size_t i = 0; i < code.size(); ++i) first.sim->m.Code_memory[i] = code[i];
    Hardware_reset(*first.sim);
    const History_limits limits{std::size_t{16} << 20, 1 << 16, 10'000'000};
    History history(limits);
    history.Attach(*first.sim, nullptr);
    std::uint64_t most = 0;
    while (history.Position() < 50'000'000) {
        first.Go_fast(20000);  // about 5 million instructions
        most = std::max<std::uint64_t>(most, history.Memory_used());
        EXPECT_LE(history.Memory_used(), limits.memory_bytes);
    }
    EXPECT_LE(most, limits.memory_bytes);
    EXPECT_LE(history.Oldest() + 10'000'000, history.Present());
    // The bound was reached: old snapshots were thinned out.
    EXPECT_LT(history.Snapshot_count(), history.Present() / limits.interval / 2);

    // Ten million back, and far back where the snapshots are thin.
    for (const std::uint64_t target : {history.Present() - 10'000'000, std::uint64_t{3'000'001}}) {
        ASSERT_TRUE(history.Go_to(*first.sim, target));
        Machine fresh;
        for (std::size_t i = 0; i < code.size(); ++i) fresh.sim->m.Code_memory[i] = code[i];
        Hardware_reset(*fresh.sim);
        Run_setup(*fresh.sim);
        Fast_instructions(*fresh.sim, target);
        EXPECT_EQ(Listed(test::Machine_differences(*first.sim, *fresh.sim)), "") << target;
    }
}

TEST(History, TheDefaultBoundIsWithinHalfAGigabyte) {
    const History_limits limits;
    EXPECT_LE(limits.memory_bytes, std::size_t{512} << 20);
    EXPECT_GE(limits.keep_dense, 10'000'000u);
}

}  // namespace
}  // namespace tavro
