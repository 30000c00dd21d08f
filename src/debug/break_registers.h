// The five break registers: compared with the access marks after each
// traced instruction.
#pragma once

#include <cstdint>

#include "core/simulator.h"

namespace tavro {

// Kinds 3 and 4 (direct address written or read) keep only the low byte.
void Set_break_register(Simulator& sim, int k, bool on, std::uint8_t mem, std::uint16_t address);

inline bool Break_hit(const Simulator& sim, int k) {
    const Break_reg& b = sim.dbg.Break_regs[static_cast<std::size_t>(k - 1)];
    if (!b.ON || b.Mem >= sim.m.Access_mark.size()) return false;
    const Access_mark_entry& mark = sim.m.Access_mark[b.Mem];
    return mark.valid && mark.address == b.Address;
}

// The first register 1..5 whose test holds, or 0.
inline int First_break_hit(const Simulator& sim) {
    for (int k = 1; k <= 5; ++k) {
        if (Break_hit(sim, k)) return k;
    }
    return 0;
}

// After settings were restored: cuts the addresses of kinds 3 and 4 to
// their low byte and compiles the five conditions ("A = 0" for a text that
// does not compile).
void Clean_up_restored_settings(Simulator& sim);

}  // namespace tavro
