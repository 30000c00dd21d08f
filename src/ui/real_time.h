// Real-time pacing: a run that would go faster than the chip waits, so that
// the simulated clock follows the wall clock (speed factor 1).
#pragma once

#include <cstdint>

namespace tavro {

class Real_time_pacer {
public:
    // A run starts: the next call takes its moment as the common origin.
    void Restart() { started_ = false; }

    // Seconds to wait at wall time `now` (seconds) after `cycles` machine
    // cycles of `tcy` seconds each, so that simulated time since the origin
    // does not run ahead of the wall clock. A run that falls behind (a slow
    // host, a prompt) takes the present as its new origin: it never races
    // to catch up.
    double Wait(double now, std::uint64_t cycles, long double tcy);

    // Behind by more than this, the origin moves to the present.
    static constexpr double Max_lag_seconds = 0.1;

private:
    bool started_ = false;
    double start_seconds_ = 0;
    std::uint64_t start_cycles_ = 0;
};

}  // namespace tavro
