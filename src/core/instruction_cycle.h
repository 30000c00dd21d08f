// One step of the simulated chip: fetch and dispatch, then peripherals or the
// IDLE / power-down waits, then interrupt acceptance.
#pragma once

#include "core/simulator.h"

namespace tavro {

// Steps 1 to 4: clears Reti_guard, notes Cycle_start, (trace loop only) sets
// Instruction_address, fetches through Code_read and runs the handler.
void Instruction_step(Simulator& sim, bool set_instruction_address);
// Steps 5 and 6: Peripheral_step or a wait, then Interrupt_check.
void After_instruction(Simulator& sim);
void Interrupt_check(Simulator& sim);
void Enter_interrupt(Simulator& sim, int source, int level);
void Idle_wait(Simulator& sim);
void Power_down_wait(Simulator& sim);

}  // namespace tavro
