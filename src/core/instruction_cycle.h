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

// Step 6: nothing after RETI or a write of IE or IP, nothing with EA off.
[[gnu::always_inline]] inline void Interrupt_check(Simulator& sim) {
    const Machine_state& m = sim.m;
    if (!m.EA || m.Reti_guard) return;
    if (Interrupt_pending(m)) [[unlikely]] Take_interrupt(sim);
}

// The wait of an instruction that set PD or IDL.
inline void Wait_for_wake_up(Simulator& sim) {
    if (sim.m.PD) {
        Power_down_wait(sim);
    } else {
        Idle_wait(sim);
    }
}

// What a caller adds to an instruction step, at the points between its
// parts; each default does nothing and costs nothing once inlined.
struct Step_hooks {
    // Instruction_address follows the PC of each instruction.
    bool set_instruction_address = false;
    // Fetched: PC is past the opcode, the handler has not run.
    void Fetched(Simulator&) {}
    // The handler has run, the peripherals have not.
    void Executed(Simulator&) {}
    // Step_pacing::Counted only: the peripheral step follows.
    void Counted(Simulator&) {}
    // The instruction set PD or IDL: its wait follows.
    void Waits(Simulator&) {}
};

// Who paces the keyboard poll of a step.
enum class Step_pacing {
    Polled,   // the step: Poll_pacing and the generator test of Peripheral_step
    Counted,  // the caller, who knows no generator armed and the poll not due,
              // and counts the step in its Counted hook
};

// Steps 1 to 4: clears Reti_guard, notes Cycle_start, sets
// Instruction_address if asked, fetches through Code_read, runs the handler
// and adds the opcode's cycles.
template <class Hooks>
[[gnu::always_inline]] inline void Fetch_and_execute(Simulator& sim, Hooks& hooks) {
    Machine_state& m = sim.m;
    m.Reti_guard = false;
    m.Cycle_start = m.ntp;
    if (hooks.set_instruction_address) m.Instruction_address = m.PC;
    const std::uint8_t opcode = Code_read(sim, m.PC);
    m.PC = static_cast<std::uint16_t>(m.PC + 1);
    hooks.Fetched(sim);
    Execute_opcode(sim, opcode);
    hooks.Executed(sim);
}

// Steps 5 and 6: the peripheral step or the wait, then Interrupt_check.
// True when the instruction waited.
template <Step_pacing Pacing, class Hooks>
[[gnu::always_inline]] inline bool Finish_step(Simulator& sim, Hooks& hooks) {
    Machine_state& m = sim.m;
    bool waited = false;
    if (!(m.PD | m.IDL)) [[likely]] {
        if constexpr (Pacing == Step_pacing::Polled) {
            Peripheral_step(sim);
        } else {
            hooks.Counted(sim);
            Peripheral_step_unarmed(sim);
        }
    } else {
        hooks.Waits(sim);
        Wait_for_wake_up(sim);
        waited = true;
    }
    Interrupt_check(sim);
    return waited;
}

// One whole instruction step, every path but the quiet stretch; true when
// the instruction waited in IDLE or power-down.
template <Step_pacing Pacing = Step_pacing::Polled, class Hooks = Step_hooks>
[[gnu::always_inline]] inline bool Step_instruction(Simulator& sim, Hooks&& hooks = {}) {
    Fetch_and_execute(sim, hooks);
    return Finish_step<Pacing>(sim, hooks);
}

// The two halves of Step_instruction without hooks.
[[gnu::always_inline]] inline void Instruction_step(Simulator& sim, bool set_instruction_address) {
    Step_hooks hooks{set_instruction_address};
    Fetch_and_execute(sim, hooks);
}

[[gnu::always_inline]] inline void After_instruction(Simulator& sim) {
    Step_hooks hooks;
    Finish_step<Step_pacing::Polled>(sim, hooks);
}

// An IDLE wait that a limited run left at its cycle limit goes on.
inline void Resume_idle_wait(Simulator& sim) {
    Idle_wait(sim, true);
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

// Up to n instructions (n >= 1) while nothing acts between two
// instructions but the quick timer step and the interrupt check. No poll
// is among them but perhaps at the last (n = Poll_limit - Poll_counter + 1),
// whose peripheral step is then the general one. Stops after an instruction that raised Attention (its peripheral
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
    Wait_for_wake_up(sim);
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
    Run_state& run = sim.run;
    for (;;) {
        if (run.Poll_counter < run.Poll_limit && !Generators_armed(sim)) {
            // The steps up to the one that polls only count.
            struct Counting : Step_hooks {
                Run_state* run;
                unsigned done = 0;
                void Counted(Simulator&) { ++done; }
                void Waits(Simulator&) {
                    run->Poll_counter = static_cast<std::uint8_t>(run->Poll_counter + done);
                }
            } hooks;
            hooks.set_instruction_address = set_instruction_address;
            hooks.run = &run;
            const unsigned stretch = unsigned(run.Poll_limit) - run.Poll_counter;
            for (;;) {
                if (Step_instruction<Step_pacing::Counted>(sim, hooks)) [[unlikely]] {
                    if (stop_after()) return;
                    break;
                }
                const bool stop = stop_after();
                if (stop || hooks.done == stretch) [[unlikely]] {
                    run.Poll_counter = static_cast<std::uint8_t>(run.Poll_counter + hooks.done);
                    if (stop) return;
                    break;
                }
            }
            continue;
        }
        Step_instruction(sim, Step_hooks{set_instruction_address});
        if (stop_after()) return;
    }
}

}  // namespace tavro
