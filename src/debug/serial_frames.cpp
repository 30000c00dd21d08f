#include "debug/serial_frames.h"

#include <algorithm>

#include "core/peripherals.h"

namespace tavro {

Serial_frames::Serial_frames(const Machine_state& m)
    : last_tx_busy_(false),
      last_rx_busy_(m.Rx_busy),
      line_was_busy_(m.Rx_busy),
      last_tx_remaining_(m.Tx_remaining),
      last_rx_remaining_(m.Rx_remaining),
      last_sbuf_out_(m.Sbuf_out) {}

void Serial_frames::Start_frame(Line_frame& f, const Machine_state& m, std::uint16_t data,
                                std::uint64_t start, bool receive) {
    f = Line_frame{};
    f.active = true;
    f.start = start;
    f.length = static_cast<std::uint32_t>(
        Serial_frame_length(m, receive ? Serial_direction::Receive : Serial_direction::Transmit));
    switch (m.Serial_mode) {
    case 0:  // 8 data bits, one per machine cycle, after the idle cycle
        f.bit_count = 9;
        f.bits = static_cast<std::uint16_t>(1 | (data & 0xFF) << 1);
        break;
    case 1:  // start bit, 8 data bits, stop bit
        f.bit_count = 10;
        f.bits = static_cast<std::uint16_t>((data & 0xFF) << 1 | 1u << 9);
        break;
    default:  // start bit, 8 data bits, the ninth bit, stop bit
        f.bit_count = 11;
        f.bits = static_cast<std::uint16_t>((data & 0x1FF) << 1 | 1u << 10);
        break;
    }
    f.by_overflow = m.Serial_mode == 1 || m.Serial_mode == 3;
    f.unit = f.by_overflow ? f.length / f.bit_count : 0;
}

// Draws the bit boundaries a frame passed in this step; ends the frame when
// the port is done with it (or drops it, as a reset does).
void Serial_frames::Frame_events(Line_frame& f, Wave_events& events, std::uint8_t signal,
                                 std::uint64_t t_end, std::uint64_t t_overflow, bool overflow,
                                 long double remaining, bool busy) {
    if (!f.active) return;
    if (f.by_overflow) {
        // The bit clock's ticks of this step: the boundaries they passed
        // fall at the tick (timer 1's overflow, else the step's end).
        const std::uint64_t t_tick = overflow ? t_overflow : t_end;
        const long double left = remaining > 0 ? remaining : 0;
        const auto done = busy ? static_cast<std::uint32_t>(f.length - std::min<long double>(left, f.length))
                               : f.length;
        for (std::uint32_t k = f.done / f.unit + 1; done > f.done && k * f.unit <= done; ++k) {
            events.Add(t_tick, signal, k < f.bit_count ? (f.bits >> k) & 1 : 1);
            if (k >= f.bit_count) f.active = false;
        }
        if (done > f.done) f.done = done;
        if (!busy && f.active) {
            events.Add(t_end, signal, 1);
            f.active = false;
        }
        return;
    }
    const std::uint64_t end = std::min<std::uint64_t>(f.start + f.length, t_end);
    for (; f.next_bit < f.bit_count; ++f.next_bit) {
        const std::uint64_t t = f.start + std::uint64_t{f.next_bit} * f.length / f.bit_count;
        if (t > t_end || (!busy && t > end)) break;
        events.Add(t, signal, (f.bits >> f.next_bit) & 1);
    }
    if (!busy) {
        events.Add(end, signal, 1);
        f.active = false;
    }
}

void Serial_frames::Tx_step(const Simulator& sim, Wave_events& events, std::uint64_t t_start,
                            std::uint64_t t_end, std::uint64_t t_overflow, bool overflow) {
    const Machine_state& m = sim.m;
    const std::uint8_t signal = m.Serial_mode == 0 ? Vcd_rxd : Vcd_txd;
    const bool restart = m.Tx_busy && (!last_tx_busy_ || m.Tx_remaining > last_tx_remaining_ ||
                                       m.Sbuf_out != last_sbuf_out_);
    if (restart) {
        // The frame runs from the write of SBUF (its instruction counts, as
        // the port counts it).
        Start_frame(tx_, m, static_cast<std::uint16_t>(m.Sbuf_out | (m.TB8 << 8)), t_start, false);
        events.Add(t_start, signal, tx_.bits & 1);
        // A tick of the bit clock in the writing instruction is the frame's first.
        if (tx_.by_overflow) tx_.done = static_cast<std::uint32_t>(tx_.length - m.Tx_remaining);
        if (!tx_.by_overflow) Frame_events(tx_, events, signal, t_end, t_overflow, overflow, m.Tx_remaining, true);
        return;
    }
    Frame_events(tx_, events, signal, t_end, t_overflow, overflow, m.Tx_remaining, m.Tx_busy);
}

void Serial_frames::Rx_step(const Simulator& sim, Wave_events& events, std::uint64_t t_end,
                            std::uint64_t t_overflow, bool overflow) {
    const Machine_state& m = sim.m;
    const Serial_list& in = sim.s.Serial_in_list;
    const auto next_char = [&] {
        // The peer's byte stays offered until the frame ends.
        std::uint8_t ch = 0;
        if (sim.Rx_from_line && sim.serial_line != nullptr && sim.serial_line->Peek(ch, false)) {
            return static_cast<std::uint16_t>(ch | 0x100);
        }
        const unsigned index = in.index == 0 ? 1 : in.index;
        const unsigned i = index <= Serial_list_size ? index : Serial_list_size;
        return static_cast<std::uint16_t>(in.ch[i] | (in.ninth[i] << 8));
    };
    const bool started = m.Rx_busy && !last_rx_busy_;
    if (started) {
        // The receiver starts counting with the next step.
        Start_frame(rx_, m, next_char(), t_end, true);
        events.Add(t_end, Vcd_rxd, rx_.bits & 1);
        return;
    }
    const bool follows = rx_.active && rx_.by_overflow && m.Rx_busy &&
                         m.Rx_remaining > last_rx_remaining_;
    if (follows) {
        // The frame ended and the next character follows at once.
        const std::uint64_t t = overflow ? t_overflow : t_end;
        events.Add(t, Vcd_rxd, 1);
        Start_frame(rx_, m, next_char(), t, true);
        events.Add(t, Vcd_rxd, rx_.bits & 1);
        return;
    }
    Frame_events(rx_, events, Vcd_rxd, t_end, t_overflow, overflow, m.Rx_remaining, m.Rx_busy);
}

}  // namespace tavro
