// One step of the simulated chip: fetch and dispatch, then peripherals or the
// IDLE / power-down waits, then interrupt acceptance.
//
// The per-instruction parts are inline so that the fast run loop pays for
// no more than the opcode handler's indirect call; the rare paths (a request
// that is to be taken, the waits) are out of line.
#pragma once

#include <cstdint>

#include "core/opcodes.h"
#include "core/peripherals.h"
#include "core/sfr_access.h"
#include "core/simulator.h"

namespace tavro {

void Enter_interrupt(Simulator& sim, int source, int level);
void Idle_wait(Simulator& sim);
void Power_down_wait(Simulator& sim);

// Both priority passes over pending requests, the flag clearing and the
// entry; called only when EA is set and some enabled request is pending.
void Take_interrupt(Simulator& sim);

inline bool Interrupt_pending(const Machine_state& m) {
    return ((m.IE0 & m.EX0) | (m.TF0 & m.ET0) | (m.IE1 & m.EX1) | (m.TF1 & m.ET1) |
            ((m.RI | m.TI) & m.ES)) != 0;
}

// Steps 1 to 4: clears Reti_guard, notes Cycle_start, (trace loop only) sets
// Instruction_address, fetches through Code_read and runs the handler.
inline void Instruction_step(Simulator& sim, bool set_instruction_address) {
    Machine_state& m = sim.m;
    m.Reti_guard = false;
    m.Cycle_start = m.ntp;
    if (set_instruction_address) m.Instruction_address = m.PC;
    const std::uint8_t opcode = Code_read(sim, m.PC);
    m.PC = static_cast<std::uint16_t>(m.PC + 1);
    Opcode_table[opcode](sim);
}

// Step 6: nothing after RETI or a write of IE or IP, nothing with EA off.
inline void Interrupt_check(Simulator& sim) {
    const Machine_state& m = sim.m;
    if (!m.EA || m.Reti_guard) return;
    if (Interrupt_pending(m)) [[unlikely]] Take_interrupt(sim);
}

// Steps 5 and 6: Peripheral_step or a wait, then Interrupt_check.
inline void After_instruction(Simulator& sim) {
    Machine_state& m = sim.m;
    if (!(m.PD | m.IDL)) [[likely]] {
        Peripheral_step(sim);
    } else if (m.PD) {
        Power_down_wait(sim);
    } else {
        Idle_wait(sim);
    }
    Interrupt_check(sim);
}

}  // namespace tavro
