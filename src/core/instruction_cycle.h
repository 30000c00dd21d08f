// One step of the simulated chip: fetch and dispatch, then peripherals or the
// IDLE / power-down waits, then interrupt acceptance.
//
// The per-instruction parts are inline so that the fast run loop pays for
// no more than the opcode handler's indirect call; the rare paths (a request
// that is to be taken, the waits) are out of line.
#pragma once

#include <array>
#include <cstdint>

#include "core/opcodes.h"
#include "core/peripherals.h"
#include "core/sfr_access.h"
#include "core/simulator.h"

namespace tavro {

void Enter_interrupt(Simulator& sim, int source, int level);
// resume: the wait was left at a limited run's cycle limit with IDL set and
// goes on with its next pass.
void Idle_wait(Simulator& sim, bool resume = false);
void Power_down_wait(Simulator& sim);

// Both priority passes over pending requests, the flag clearing and the
// entry; called only when EA is set and some enabled request is pending.
void Take_interrupt(Simulator& sim);

[[gnu::always_inline]] inline bool Interrupt_pending(const Machine_state& m) {
    // Request flags first: they are nearly always all clear.
    if (!(m.IE0 | m.TF0 | m.IE1 | m.TF1 | m.RI | m.TI | m.TF2 | m.EXF2)) return false;
    return ((m.IE0 & m.EX0) | (m.TF0 & m.ET0) | (m.IE1 & m.EX1) | (m.TF1 & m.ET1) |
            ((m.RI | m.TI) & m.ES) | ((m.TF2 | m.EXF2) & m.ET2)) != 0;
}

// Steps 1 to 4: clears Reti_guard, notes Cycle_start, (trace loop only) sets
// Instruction_address, fetches through Code_read, runs the handler and adds
// the opcode's cycles.
[[gnu::always_inline]] inline void Instruction_step(Simulator& sim, bool set_instruction_address) {
    Machine_state& m = sim.m;
    m.Reti_guard = false;
    m.Cycle_start = m.ntp;
    if (set_instruction_address) m.Instruction_address = m.PC;
    const std::uint8_t opcode = Code_read(sim, m.PC);
    m.PC = static_cast<std::uint16_t>(m.PC + 1);
    Execute_opcode(sim, opcode);
}

// Step 6: nothing after RETI or a write of IE or IP, nothing with EA off.
[[gnu::always_inline]] inline void Interrupt_check(Simulator& sim) {
    const Machine_state& m = sim.m;
    if (!m.EA || m.Reti_guard) return;
    if (Interrupt_pending(m)) [[unlikely]] Take_interrupt(sim);
}

// Steps 5 and 6: Peripheral_step or a wait, then Interrupt_check.
[[gnu::always_inline]] inline void After_instruction(Simulator& sim) {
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

// A quiet stretch may start: the caller has checked that no generator is
// armed and every CODE block is in the PC; here the rest, which the program
// itself changes only through a write that raises Attention. Whatever must
// see every instruction's steps one by one (a recording, a new peripheral
// through Peripherals_busy) keeps the loop on the general path by adding
// its own test here.
[[gnu::always_inline]] inline bool Quiet_possible(const Simulator& sim) {
    const Machine_state& m = sim.m;
    return !(Peripherals_busy(sim) | m.PD | m.IDL) && sim.run.Stop_request != 1 &&
           sim.run.Poll_counter < sim.run.Poll_limit && !(m.EA && Interrupt_pending(m));
}

struct Quiet_result {
    unsigned done = 0;  // instructions finished, their steps 5 and 6 included
    bool wait = false;  // one more ran and set PD or IDL: its wait is the caller's
};

// Up to n instructions (n >= 1, no poll among them) while nothing acts
// between two instructions but the quick timer step and the interrupt
// check. Stops after an instruction that raised Attention (its peripheral
// step is then the general one), that led to a stop address, or that let
// timer 1 overflow (the next step clocks the serial port); with
// Machine_state::Stretch_watch also after any overflow or port write. The instruction
// stops and limits are the caller's: it gives n and the map, and checks
// everything once the stretch ends. Poll_counter is written back.
// Threaded dispatch with the handlers inlined (opcodes.cpp).
Quiet_result Quiet_stretch(Simulator& sim, unsigned n, const std::uint8_t* stop_map,
                           bool set_instruction_address);

// ACALL, LCALL, RET and RETI: the opcodes that change the call nesting.
constexpr bool Is_flow_opcode(int op) {
    return (op & 0x1F) == 0x11 || op == 0x12 || op == 0x22 || op == 0x32;
}

// A call, return or RETI of an observed stretch, as the machine left it,
// for an observer that replays them once the stretch is over.
struct Flow_entry {
    std::uint32_t start;  // low word of the cycle count at the instruction's start
    std::uint16_t pc;     // the instruction's address
    std::uint16_t next;   // PC after it
    std::uint16_t step;   // its index in the stretch
    std::uint8_t opcode;
    std::uint8_t sp;      // SP after it
    std::uint8_t level;   // Level_top after it
    std::uint8_t priority;  // Level_stack[level]
};

// The opcode of a logged interrupt entry (an undefined opcode, never a
// flow of its own): pc is the instruction it followed, next its vector.
constexpr std::uint8_t Flow_interrupt_entry = 0xA5;

// A logged stretch is at most this long, so that the log cannot fill.
constexpr unsigned Flow_log_capacity = 256;

struct Flow_log {
    // A step logs its flow and at most an interrupt entry after it.
    std::array<Flow_entry, 2 * Flow_log_capacity> entries{};
    unsigned count = 0;
};

// What a stretch tells its observer: with counts, one increment of the
// instruction's counter per step, and with flows too an entry per call,
// return, RETI and JMP @A+DPTR; with flows alone, an entry per RETI.
struct Step_observer {
    std::uint64_t* counts = nullptr;  // 64 K, by instruction address
    Flow_log* flows = nullptr;        // starts empty; the stretch is at most its capacity
};

// Quiet_stretch with every step but a waiting one (wait set: the caller's,
// after the wait) handed to the observer; counts count the waiting one too.
Quiet_result Quiet_stretch_observed(Simulator& sim, unsigned n, const std::uint8_t* stop_map,
                                    bool set_instruction_address, Step_observer observer);

// The wait of an instruction that Quiet_stretch left with PD or IDL set.
inline void Finish_wait(Simulator& sim) {
    if (sim.m.PD) {
        Power_down_wait(sim);
    } else {
        Idle_wait(sim);
    }
    Interrupt_check(sim);
}

// Instruction_step and After_instruction repeated until stop_after(), called
// after every instruction, returns true: the fast loop and the limited runs.
// The steps are the same as one by one; only the work that cannot change
// between two keyboard polls is done once per stretch: whether a generator is
// armed (settings and Last_key change only between runs and at a poll), and
// the poll pacing, which is counted locally and written back to Poll_counter
// before a poll, a wait and the return. stop_after must not read Poll_counter.
template <class Stop_after>
inline void Run_instructions(Simulator& sim, bool set_instruction_address,
                             Stop_after&& stop_after) {
    Machine_state& m = sim.m;
    Run_state& run = sim.run;
    for (;;) {
        if (run.Poll_counter < run.Poll_limit && !Generators_armed(sim)) {
            // The steps up to the one that polls only count.
            const unsigned stretch = unsigned(run.Poll_limit) - run.Poll_counter;
            unsigned done = 0;
            for (;;) {
                Instruction_step(sim, set_instruction_address);
                if (m.PD | m.IDL) [[unlikely]] {
                    run.Poll_counter = static_cast<std::uint8_t>(run.Poll_counter + done);
                    if (m.PD) {
                        Power_down_wait(sim);
                    } else {
                        Idle_wait(sim);
                    }
                    Interrupt_check(sim);
                    if (stop_after()) return;
                    break;
                }
                ++done;
                Peripheral_step_unarmed(sim);
                Interrupt_check(sim);
                const bool stop = stop_after();
                if (stop || done == stretch) [[unlikely]] {
                    run.Poll_counter = static_cast<std::uint8_t>(run.Poll_counter + done);
                    if (stop) return;
                    break;
                }
            }
            continue;
        }
        Instruction_step(sim, set_instruction_address);
        After_instruction(sim);
        if (stop_after()) return;
    }
}

}  // namespace tavro
