// Generators, timers 0 and 1, the serial port: advanced after every
// instruction by the cycles it took.
//
// Peripheral_step is inline: it runs once per simulated instruction, and the
// common case (generators off, no serial transfer, timers stopped or counting
// machine cycles) must stay a handful of predictable branches. Everything
// else goes to Peripheral_step_full. Run_instructions (instruction_cycle.h)
// also takes the generator test and the poll pacing out of the steps
// between two keyboard polls.
#pragma once

#include <cstdint>

#include "core/simulator.h"

namespace tavro {

enum class Serial_direction : std::uint8_t { Transmit, Receive };

// Frame length of one character: machine cycles in serial modes 0 and 2,
// baud-clock overflows in modes 1 and 3 (timer 1, or timer 2 when TCLK for
// sending or RCLK for receiving selects it). Every frame, sent or received,
// asks here.
int Serial_frame_length(const Machine_state& m,
                        Serial_direction direction = Serial_direction::Transmit);

// Modes 1 and 3 take their bit clock from timer 2 in this direction.
constexpr bool Serial_clock_timer2(const Machine_state& m, Serial_direction direction) {
    return direction == Serial_direction::Transmit ? m.TCLK != 0 : m.RCLK != 0;
}

// The firmware only waits for a received byte: IDLE, or JNB RI,$ at PC.
bool Waits_for_serial_input(const Machine_state& m);

// The keyboard poll of the run pacing: a waiting key becomes Last_key.
void Poll_keyboard(Simulator& sim);

// A character is out (TI set, the sent list); the host and the peer hear of
// it here unless the wire carries it (modes 1 to 3), whose decoder tells them.
void Serial_transmit_done(Simulator& sim);

// Steps 2 to 9 of the peripheral update, every case.
void Peripheral_step_full(Simulator& sim);

// The 13-bit count of timer mode 0, n steps; true when TH wrapped.
bool Count_mode0(std::uint8_t& tl, std::uint8_t& th, unsigned n);

// n counting steps of a timer in mode 0, 1 or 2 (not 3); true when the timer
// overflowed at least once.
[[gnu::always_inline]] inline bool Count_timer(std::uint8_t mode, std::uint8_t& tl, std::uint8_t& th,
                                              unsigned n) {
    switch (mode) {
    case 1: {
        const unsigned v = ((unsigned(th) << 8) | tl) + n;
        tl = static_cast<std::uint8_t>(v);
        th = static_cast<std::uint8_t>(v >> 8);
        return v > 0xFFFF;
    }
    case 2: {
        const unsigned v = unsigned(tl) + n;
        if (v <= 0xFF) {
            tl = static_cast<std::uint8_t>(v);
            return false;
        }
        // Wrapped at least once: every later period is 256 - TH steps long.
        const unsigned period = 256u - th;
        tl = static_cast<std::uint8_t>(th + (v - 256u) % period);
        return true;
    }
    case 0:
        return Count_mode0(tl, th, n);
    default:
        return false;
    }
}

// Timer 0 or 1 takes its count input: TRx set and, with GATEx, its INTx pin
// (P3.2 or P3.3) high in the P3 latch given (the chip's, or a copy of it).
[[gnu::always_inline]] inline bool Timer_gate_open(const Machine_state& m, int timer,
                                                  std::uint8_t p3_latch) {
    return timer == 0 ? m.TR0 && (!m.GATE0 || (p3_latch & 0x04))
                      : m.TR1 && (!m.GATE1 || (p3_latch & 0x08));
}
[[gnu::always_inline]] inline bool Timer_gate_open(const Machine_state& m, int timer) {
    return Timer_gate_open(m, timer, m.Port_latch[3]);
}

// The counting steps after which Count_timer reports an overflow at the
// earliest (1 for a TL of mode 0 written above 1F, whose first step is odd).
constexpr unsigned Steps_to_overflow(std::uint8_t mode, std::uint8_t tl, std::uint8_t th) {
    switch (mode) {
    case 1: return 0x10000u - ((unsigned(th) << 8) | tl);
    case 2: return 0x100u - tl;
    case 0: return tl > 0x1F ? 1u : 0x2000u - ((unsigned(th) << 5) | tl);
    default: return 0x10000u;  // timer 1 in mode 3 holds its count
    }
}

// Keys that a generator may take from Last_key.
constexpr bool Is_generator_key(char k) { return k == '0' || k == '1' || k == '4'; }

// An input generator may act: a time or address trigger is on, or Last_key
// holds a generator key. Within a run this changes only at a keyboard poll.
[[gnu::always_inline]] inline bool Generators_armed(const Simulator& sim) {
    const Sim_settings& s = sim.s;
    return s.Int0_generator.Time_on || s.Int0_generator.Address_on ||
           s.Int1_generator.Time_on || s.Int1_generator.Address_on || s.Serial_gen.Time_on ||
           s.Serial_gen.Address_on || Is_generator_key(sim.run.Last_key);
}

// Step 1: the keyboard poll pacing.
[[gnu::always_inline]] inline void Poll_pacing(Simulator& sim) {
    Run_state& run = sim.run;
    if (run.Poll_counter == run.Poll_limit) [[unlikely]] {
        run.Poll_counter = 0;
        Poll_keyboard(sim);
    } else {
        ++run.Poll_counter;
    }
}

// Everything of the peripheral update that the quick path below does not
// do: a serial transfer, a counter input, timer 0 in mode 3, the step after
// a timer-1 overflow (the serial clock), timer 2, and a serial peer that may
// start a frame (its next event is the moment REN is set and RI clear with a
// byte waiting). Bitwise ORs on purpose: one branch for all the rare
// activities. A new peripheral adds its own here.
[[gnu::always_inline]] inline bool Peripherals_busy(const Simulator& sim) {
    const Machine_state& m = sim.m;
    return (unsigned(m.Tx_busy) | unsigned(m.Rx_busy) | unsigned(m.CT0) | unsigned(m.CT1) |
            unsigned(m.T0_mode3) | unsigned(m.T1_overflow) | unsigned(m.T0_mode == 3) |
            unsigned(m.TR2) | unsigned(m.EXEN2) |
            (unsigned(m.REN) & (unsigned(m.RI) ^ 1u) & unsigned(sim.Rx_armed)) |
            unsigned(sim.Wire_on)) != 0;
}

// The quick path: timers 0 and 1 counting machine cycles (or stopped),
// timer 0 outside mode 3, the serial port idle, no generator armed.
[[gnu::always_inline]] inline void Timer_step_quick(Machine_state& m) {
    if (!(m.TR0 | m.TR1)) return;
    const unsigned d = static_cast<unsigned>(Cycles_since_start(m)) & 0xFF;
    if (Timer_gate_open(m, 0)) {
        if (Count_timer(m.T0_mode, m.TL0, m.TH0, d)) m.TF0 = 1;
    }
    if (Timer_gate_open(m, 1)) {
        if (Count_timer(m.T1_mode, m.TL1, m.TH1, d)) {
            m.T1_overflow = true;
            m.TF1 = 1;
        }
    }
}

// Steps 2 to 9 when no generator is armed. With T1_overflow among the busy
// cases, the quick path finds it off and leaves it so unless timer 1
// overflows now.
[[gnu::always_inline]] inline void Peripheral_step_unarmed(Simulator& sim) {
    if (Peripherals_busy(sim)) [[unlikely]] {
        Peripheral_step_full(sim);
        return;
    }
    Timer_step_quick(sim.m);
}

[[gnu::always_inline]] inline void Peripheral_step(Simulator& sim) {
    Poll_pacing(sim);
    if (Generators_armed(sim)) [[unlikely]] {
        Peripheral_step_full(sim);
        return;
    }
    Peripheral_step_unarmed(sim);
}

}  // namespace tavro
