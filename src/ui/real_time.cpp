#include "ui/real_time.h"

namespace tavro {

double Real_time_pacer::Wait(double now, std::uint64_t cycles, long double tcy) {
    if (!started_ || cycles < start_cycles_) {
        started_ = true;
        start_seconds_ = now;
        start_cycles_ = cycles;
        return 0;
    }
    const double simulated = static_cast<double>(static_cast<long double>(cycles - start_cycles_) * tcy);
    const double ahead = simulated - (now - start_seconds_);
    if (ahead < -Max_lag_seconds) {
        start_seconds_ = now;
        start_cycles_ = cycles;
        return 0;
    }
    return ahead > 0 ? ahead : 0;
}

}  // namespace tavro
