#include "ui/real_time.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/simulator.h"
#include "platform/headless_terminal.h"
#include "ui/ui.h"
#include "ui/ui_host.h"

namespace tavro {
namespace {

constexpr long double Tcy_12mhz = 1e-6L;  // one machine cycle at 12 MHz

struct Pace_row {
    const char* name;
    double now;              // seconds after the origin
    std::uint64_t cycles;    // after the origin
    double wait;             // seconds
};

class Pacer_wait : public testing::TestWithParam<Pace_row> {};

TEST_P(Pacer_wait, WaitsWhileTheChipIsAhead) {
    const Pace_row& row = GetParam();
    Real_time_pacer pacer;
    EXPECT_EQ(pacer.Wait(100.0, 5000, Tcy_12mhz), 0.0);  // the origin
    EXPECT_NEAR(pacer.Wait(100.0 + row.now, 5000 + row.cycles, Tcy_12mhz), row.wait, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Pacer_wait,
    testing::Values(Pace_row{"ahead", 0.010, 30000, 0.020},       // 30 ms simulated after 10 ms
                    Pace_row{"even", 0.030, 30000, 0.0},
                    Pace_row{"a_little_behind", 0.050, 30000, 0.0},
                    Pace_row{"far_behind", 1.0, 30000, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pacer, FarBehindMovesTheOriginAndDoesNotRaceToCatchUp) {
    Real_time_pacer pacer;
    pacer.Wait(0.0, 0, Tcy_12mhz);
    EXPECT_EQ(pacer.Wait(2.0, 1000, Tcy_12mhz), 0.0);  // 2 s of a prompt: behind
    // From there on the chip keeps to the clock again: 10 ms ahead waits 10 ms.
    EXPECT_NEAR(pacer.Wait(2.0, 1000 + 10000, Tcy_12mhz), 0.010, 1e-9);
}

TEST(Pacer, ASmallLagIsMadeUpAtFullSpeed) {
    Real_time_pacer pacer;
    pacer.Wait(0.0, 0, Tcy_12mhz);
    EXPECT_EQ(pacer.Wait(0.05, 20000, Tcy_12mhz), 0.0);  // 30 ms behind: kept
    EXPECT_NEAR(pacer.Wait(0.05, 90000, Tcy_12mhz), 0.040, 1e-9);
}

TEST(Pacer, RestartTakesANewOrigin) {
    Real_time_pacer pacer;
    pacer.Wait(0.0, 0, Tcy_12mhz);
    pacer.Restart();
    EXPECT_EQ(pacer.Wait(0.0, 500000, Tcy_12mhz), 0.0);
    EXPECT_NEAR(pacer.Wait(0.0, 510000, Tcy_12mhz), 0.010, 1e-9);
}

// A terminal whose clock moves only when the program waits.
class Waiting_clock_terminal final : public Headless_terminal {
public:
    double Clock_seconds() override { return now; }
    void Delay_ms(int ms) override { now += ms / 1000.0; }
    double now = 0;
};

// The run's keyboard poll does the waiting: a second of a Go (2000 polls of
// 500 cycles at 12 MHz) takes a second of the clock within 1 %.
struct Poll_row {
    const char* name;
    bool real_time;
    long double mhz;
    double wall;  // seconds the run takes
};

class Ui_host_pacing : public testing::TestWithParam<Poll_row> {};

TEST_P(Ui_host_pacing, GoKeepsToTheWallClock) {
    const Poll_row& row = GetParam();
    auto sim = Make_simulator();
    Waiting_clock_terminal terminal;
    Ui ui(*sim, terminal);
    Ui_host host(ui);
    sim->host = &host;
    ui.Real_time = row.real_time;
    sim->m.Fre = row.mhz;
    sim->m.Tcy = 12.0L / (row.mhz * 1e6L);
    const std::uint64_t cycles_a_second = static_cast<std::uint64_t>(row.mhz * 1e6L / 12.0L);
    host.Speed_field_reset();  // a run starts
    for (int poll = 1; poll <= 2000; ++poll) {
        Set_cycles(sim->m, static_cast<std::int32_t>(cycles_a_second * poll / 2000));
        host.Poll_key();
    }
    EXPECT_NEAR(terminal.now, row.wall, 0.01 * (row.wall > 0 ? row.wall : 1.0));
}

INSTANTIATE_TEST_SUITE_P(Rows, Ui_host_pacing,
                         testing::Values(Poll_row{"off", false, 12.0L, 0.0},
                                         Poll_row{"at_12_mhz", true, 12.0L, 1.0},
                                         Poll_row{"at_11_0592_mhz", true, 11.0592L, 1.0},
                                         Poll_row{"at_40_mhz", true, 40.0L, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
