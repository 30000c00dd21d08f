/*
 * Fills the break registers and cuts direct addresses to their low byte, since Break_hit compares
 * whole addresses with the access marks.
 */
#include "debug/break_registers.h"

#include "debug/condition.h"

namespace tavro {

namespace {

bool Direct_kind(std::uint8_t mem) { return mem == Mark_direct_write || mem == Mark_direct_read; }

}  // namespace

void Set_break_register(Simulator& sim, int k, bool on, std::uint8_t mem, std::uint16_t address) {
    Break_reg& b = sim.dbg.Break_regs[static_cast<std::size_t>(k - 1)];
    b.ON = on;
    b.Mem = mem;
    // With a direct kind, 01E0 is stored as 00E0.
    b.Address = Direct_kind(mem) ? address & 0xFF : address;
}

void Clean_up_restored_settings(Simulator& sim) {
    for (Break_reg& b : sim.dbg.Break_regs) {
        if (Direct_kind(b.Mem)) b.Address &= 0xFF;
    }
    Init_conditions(sim);
}

}  // namespace tavro
