#include "core/peripherals.h"

#include <cmath>

namespace tavro {

namespace {

// Machine cycles since reset plus a period in microseconds, rounded; kept in
// the 32-bit signed cycle domain the trigger times compare in.
std::int32_t Cycles_after(const Machine_state& m, std::uint32_t period_us) {
    const long long cycles = std::llround(static_cast<long double>(period_us) / (m.Tcy * 1e6L));
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<long long>(m.ntp) + cycles));
}

// An external interrupt request generator; only the first matching trigger acts.
void Int_generator_step(Simulator& sim, Int_generator& g, std::uint8_t& request, char key) {
    Machine_state& m = sim.m;
    if (g.Time_on && m.ntp >= g.Next_time) {
        request = 1;
        g.Next_time = Cycles_after(m, g.Period_us);
    } else if (g.Address_on && m.PC == g.Address) {
        request = 1;
    } else if (g.Key_on && sim.run.Last_key == key) {
        request = 1;
        sim.run.Last_key = '.';
    }
}

// Counting steps of a timer over the last d machine cycles: d itself as a
// timer, the pulses of its generator as a counter. Only the low 8 bits count.
unsigned Pulse_count(const Machine_state& m, std::uint8_t counter, Pulse_generator& g,
                     std::int32_t d) {
    if (!counter) return static_cast<unsigned>(d) & 0xFF;
    if (!g.On || !(g.Period > 0)) return 0;
    g.Accumulated += d * m.Tcy;
    const long double whole = std::floor(g.Accumulated / g.Period);
    g.Accumulated -= whole * g.Period;
    return static_cast<unsigned>(std::fmod(whole, 256.0L));
}

void Send_character(Simulator& sim) { Serial_transmit_done(sim); }

}  // namespace

void Serial_transmit_done(Simulator& sim) {
    Machine_state& m = sim.m;
    Serial_list& out = sim.s.Serial_out_list;
    if (out.count >= Serial_list_size) {
        for (int i = 1; i < Serial_list_size; ++i) {
            out.ch[i] = out.ch[i + 1];
            out.ninth[i] = out.ninth[i + 1];
        }
        out.count = Serial_list_size - 1;
    }
    const std::uint8_t ninth = m.Serial_mode == 0 ? 0 : m.Serial_mode == 1 ? 1 : m.TB8;
    ++out.count;
    out.ch[out.count] = m.Sbuf_out;
    out.ninth[out.count] = ninth;
    m.TI = 1;
    m.Tx_busy = false;
    if (sim.wire != nullptr && m.Serial_mode != 0) return;
    // A replay of what already happened sends nothing to the outside again.
    if (sim.input_tap == nullptr || sim.input_tap->Output_is_new(sim))
        sim.host->Serial_sent(m.Sbuf_out, ninth);
    if (sim.serial_line != nullptr) sim.serial_line->Sent(m.Sbuf_out);
}

namespace {

// Bit-clock ticks of modes 1 and 3 in the last step: every timer-2
// overflow, or one for any number of timer-1 overflows.
unsigned Baud_ticks(const Machine_state& m, Serial_direction direction) {
    if (Serial_clock_timer2(m, direction)) return m.T2_overflows;
    return m.T1_overflow ? 1u : 0u;
}

void Transmit_step(Simulator& sim, std::int32_t d) {
    Machine_state& m = sim.m;
    if (m.Serial_mode == 0 || m.Serial_mode == 2) {
        if (m.Tx_remaining - d > 0) {
            m.Tx_remaining -= d;
            return;
        }
    } else {
        const unsigned ticks = Baud_ticks(m, Serial_direction::Transmit);
        if (!ticks) return;
        m.Tx_remaining -= ticks;
        if (m.Tx_remaining > 0) return;
    }
    Send_character(sim);
}

// ---- timer 2 ------------------------------------------------------------------

// n counting steps of the 16-bit timer 2; returns the overflows. In the
// reload modes each overflow loads RCAP2, so after the first the period is
// 65536 - RCAP2 steps; in capture mode the count wraps to 0000.
std::uint32_t Count_timer2(Machine_state& m, std::uint64_t n, bool reload) {
    const std::uint64_t v = ((std::uint64_t{m.TH2} << 8) | m.TL2) + n;
    std::uint64_t value;
    std::uint32_t overflows = 0;
    if (v <= 0xFFFF) {
        value = v;
    } else if (reload) {
        const std::uint64_t rcap = (unsigned{m.RCAP2H} << 8) | m.RCAP2L;
        const std::uint64_t period = 0x10000 - rcap;
        const std::uint64_t rest = v - 0x10000;
        overflows = static_cast<std::uint32_t>(1 + rest / period);
        value = rcap + rest % period;
    } else {
        overflows = static_cast<std::uint32_t>(v >> 16);
        value = v & 0xFFFF;
    }
    m.TL2 = static_cast<std::uint8_t>(value);
    m.TH2 = static_cast<std::uint8_t>(value >> 8);
    return overflows;
}

void Timer2_step(Simulator& sim, std::int32_t d) {
    Machine_state& m = sim.m;
    Sim_settings& s = sim.s;
    const bool baud = (m.RCLK | m.TCLK) != 0;
    m.T2_overflows = 0;
    if (m.TR2) {
        // As baud-rate generator the timer counts at half the oscillator: 6 per machine cycle.
        const std::uint64_t n = m.CT2    ? Pulse_count(m, 1, s.T2_generator, d)
                                : baud ? 6u * static_cast<std::uint64_t>(static_cast<std::uint32_t>(d))
                                       : static_cast<std::uint32_t>(d);
        const std::uint32_t overflows = Count_timer2(m, n, baud || !m.CPRL2);
        if (baud) {
            m.T2_overflows = overflows;  // the serial clock; TF2 stays as it is
        } else if (overflows) {
            m.TF2 = 1;
        }
    }
    // A falling edge on T2EX: EXF2, and a capture or reload outside the baud mode.
    if (m.EXEN2 && Pulse_count(m, 1, s.T2ex_generator, d) != 0) {
        m.EXF2 = 1;
        if (baud) return;
        if (m.CPRL2) {
            m.RCAP2L = m.TL2;
            m.RCAP2H = m.TH2;
        } else {
            m.TL2 = m.RCAP2L;
            m.TH2 = m.RCAP2H;
        }
    }
}

// Index of the character a reception takes next, or 0 when the list has none
// there. Index 0 (the list was emptied) means the first.
unsigned Next_rx_index(const Serial_list& in) {
    const unsigned index = in.index == 0 ? 1 : in.index;
    const unsigned last = in.count < Serial_list_size ? in.count : Serial_list_size;
    return index <= last ? index : 0;
}

bool Rx_start_requested(const Simulator& sim) {
    const Serial_generator& g = sim.s.Serial_gen;
    const Machine_state& m = sim.m;
    // Neither the "4" key nor the start time is used up by a start.
    return (g.Address_on && m.PC == g.Address) || (g.Key_on && sim.run.Last_key == '4') ||
           (g.Time_on && g.Start_time <= m.ntp);
}

// One whole frame arrived in modes 1 to 3: store it when the receiver takes
// it, then go on with the next queued character or end.
void Rx_frame_complete(Simulator& sim) {
    Machine_state& m = sim.m;
    Serial_list& in = sim.s.Serial_in_list;
    if (const unsigned index = Next_rx_index(in)) {
        if (m.Serial_mode == 1) {
            if (!m.RI) {
                m.Sbuf_in = in.ch[index];
                m.RB8 = 1;  // the stop bit
                m.RI = 1;
            }
        } else if (!m.RI && (!m.SM2 || in.ninth[index])) {
            m.Sbuf_in = in.ch[index];
            m.RB8 = in.ninth[index];
            m.RI = 1;
        }
        in.index = static_cast<std::uint8_t>(index + 1);
    }
    if (Next_rx_index(in)) {
        m.Rx_remaining = Serial_frame_length(m, Serial_direction::Receive);
    } else {
        m.Rx_busy = false;
    }
}

// One step of a frame's count: machine cycles in modes 0 and 2, bit-clock
// ticks in modes 1 and 3. True when the frame is complete.
bool Rx_frame_elapsed(Machine_state& m, std::int32_t d) {
    if (m.Serial_mode == 0 || m.Serial_mode == 2) {
        if (m.Rx_remaining - d > 0) {
            m.Rx_remaining -= d;
            return false;
        }
        return true;
    }
    const unsigned ticks = Baud_ticks(m, Serial_direction::Receive);
    if (!ticks) return false;
    m.Rx_remaining -= ticks;
    return m.Rx_remaining <= 0;
}

// A frame from the outside peer starts once the receiver is enabled, the
// last byte has been taken and a byte waits; the queued list goes first.
void Line_rx_start(Simulator& sim) {
    Machine_state& m = sim.m;
    if (!sim.Rx_armed || !m.REN || m.RI) return;
    Serial_line& line = *sim.serial_line;
    std::uint8_t ch = 0;
    if (!line.Peek(ch, Waits_for_serial_input(m))) {
        if (line.Ended()) sim.Rx_armed = 0;
        return;
    }
    m.Rx_busy = true;
    sim.Rx_from_line = true;
    m.Rx_remaining = Serial_frame_length(m, Serial_direction::Receive);
}

// The peer's frame is in: its byte is stored only when RI is clear, else it
// stays with the peer and comes again, so none is lost. A byte of 8 bits
// has its stop bit where a 9-bit receiver reads RB8. The Take here is where
// a byte from outside enters the chip without the wire; with the wire it is
// Serial_wire::Pull_bytes. Whatever records outside input hooks these two.
void Line_rx_complete(Simulator& sim) {
    Machine_state& m = sim.m;
    m.Rx_busy = false;
    sim.Rx_from_line = false;
    std::uint8_t ch = 0;
    if (m.RI || !sim.serial_line->Peek(ch, false)) return;
    m.Sbuf_in = ch;
    if (m.Serial_mode != 0) m.RB8 = 1;
    m.RI = 1;
    sim.serial_line->Take();
}

void Receive_step(Simulator& sim, std::int32_t d) {
    Machine_state& m = sim.m;
    Serial_list& in = sim.s.Serial_in_list;
    if (!m.Rx_busy) {
        const unsigned index = Next_rx_index(in);
        if (index == 0) {
            Line_rx_start(sim);
            return;
        }
        if (!Rx_start_requested(sim)) return;
        if (!m.REN || (m.Serial_mode == 0 && m.RI)) return;
        in.index = static_cast<std::uint8_t>(index);
        m.Rx_busy = true;
        m.Rx_remaining = Serial_frame_length(m, Serial_direction::Receive);
        return;
    }
    if (!Rx_frame_elapsed(m, d)) return;
    if (sim.Rx_from_line) {
        Line_rx_complete(sim);
        return;
    }
    if (m.Serial_mode == 0) {
        // Each character of mode 0 needs a start of its own.
        if (const unsigned index = Next_rx_index(in)) {
            m.Sbuf_in = in.ch[index];
            m.RI = 1;
            in.index = static_cast<std::uint8_t>(index + 1);
        }
        m.Rx_busy = false;
        return;
    }
    Rx_frame_complete(sim);
}

}  // namespace

int Serial_frame_length(const Machine_state& m, Serial_direction direction) {
    // Timer 2 gives the bit clock in 16 overflows, whatever SMOD says.
    const bool timer2 = Serial_clock_timer2(m, direction);
    switch (m.Serial_mode) {
    case 0:
        return 9;
    case 1:
        return timer2 ? 160 : m.SMOD ? 160 : 320;
    case 2:
        return m.SMOD ? 27 : 54;
    default:
        return timer2 ? 176 : m.SMOD ? 176 : 352;
    }
}

bool Waits_for_serial_input(const Machine_state& m) {
    if (m.IDL) return true;
    const auto at = [&](unsigned k) {
        return m.Code_memory[static_cast<std::uint16_t>(m.PC + k)];
    };
    return at(0) == 0x30 && at(1) == 0x98 && at(2) == 0xFD;  // JNB RI,$
}

void Poll_keyboard(Simulator& sim) {
    int key = sim.host->Poll_key();
    if (sim.input_tap != nullptr) key = sim.input_tap->Key(sim, key);
    if (key) sim.run.Last_key = static_cast<char>(key);
}

bool Count_mode0(std::uint8_t& tl, std::uint8_t& th, unsigned n) {
    if (n == 0) return false;
    bool overflow = false;
    if (tl > 0x1F) {
        // A TL value written above 1F: its next step clears it and carries,
        // except FF, whose step gives 00 without a carry.
        const bool carry = tl != 0xFF;
        tl = 0;
        if (carry && ++th == 0) overflow = true;
        --n;
    }
    const unsigned v = (unsigned(th) << 5 | tl) + n;
    tl = static_cast<std::uint8_t>(v & 0x1F);
    th = static_cast<std::uint8_t>(v >> 5);
    return overflow || v > 0x1FFF;
}

void Peripheral_step_full(Simulator& sim) {
    Machine_state& m = sim.m;
    Sim_settings& s = sim.s;
    const std::int32_t d = Cycles_since_start(m);
    Wire_timer_snapshot before;
    if (sim.wire != nullptr) [[unlikely]] {
        before = {m.TL1, m.TH1, m.TL2, m.TH2,
                  !m.CT1 && Timer_gate_open(m, 1)};
    }

    // The generators set the request flags directly, whatever IT0/IT1 and the pins say.
    Int_generator_step(sim, s.Int0_generator, m.IE0, '0');
    Int_generator_step(sim, s.Int1_generator, m.IE1, '1');

    const unsigned c0 = Pulse_count(m, m.CT0, s.T0_generator, d);
    const bool t0_runs = Timer_gate_open(m, 0);
    if (m.T0_mode == 3) {
        if (t0_runs && c0 != 0) {
            const unsigned v = m.TL0 + c0;
            m.TL0 = static_cast<std::uint8_t>(v);
            if (v > 0xFF) m.TF0 = 1;
        }
        // TH0 runs on TR1 and counts machine cycles.
        if (m.TR1 && d > 0) {
            const long long v = m.TH0 + static_cast<long long>(d);
            m.TH0 = static_cast<std::uint8_t>(v);
            if (v > 0xFF) m.TF1 = 1;
        }
        m.T0_mode3 = true;
    } else {
        m.T0_mode3 = false;
        if (t0_runs && Count_timer(m.T0_mode, m.TL0, m.TH0, c0)) m.TF0 = 1;
    }

    const unsigned c1 = Pulse_count(m, m.CT1, s.T1_generator, d);
    m.T1_overflow = false;
    if (Timer_gate_open(m, 1) && Count_timer(m.T1_mode, m.TL1, m.TH1, c1)) {
        // Overflowing several times in one step still clocks the serial port once.
        m.T1_overflow = true;
        if (!m.T0_mode3) m.TF1 = 1;
    }

    if (m.Timer2) Timer2_step(sim, d);

    if (sim.wire != nullptr) [[unlikely]] {
        // Modes 1 to 3 on the wire; mode 0 (the chip drives the clock) and
        // the queued list as before, but no outside byte but through the pin.
        if (m.Serial_mode == 0) {
            if (m.Tx_busy) Transmit_step(sim, d);
            if (m.Rx_busy || Next_rx_index(sim.s.Serial_in_list) != 0) Receive_step(sim, d);
        }
        sim.wire->Step(sim, before, d);
        return;
    }
    if (m.Tx_busy) Transmit_step(sim, d);
    Receive_step(sim, d);
}

}  // namespace tavro
