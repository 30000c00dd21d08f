#include "core/serial_wire.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/peripherals.h"
#include "core/simulator.h"

namespace tavro {

namespace {

constexpr int Data_bits = 8;
constexpr int Ticks_per_bit = 16;
// The receiver's samples of a bit, counted from the tick that saw the start.
constexpr int First_sample = 7;
constexpr int Last_sample = 9;
// The bit is taken, and after the last bit the byte loaded, one tick later.
constexpr int Decision_tick = 10;
constexpr int Chip_frame_bits = 10;  // start, 8 data, stop (mode 1) or ninth bit

std::uint8_t Parity_of(std::uint8_t v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return v & 1;
}

// Cycle times (from the step's start) of a timer's overflows within d cycles.
void Overflows(std::vector<long double>& out, long double start, long double first,
               long double period, std::int32_t d) {
    if (!(period > 0)) return;
    for (long double t = first; t <= d; t += period) out.push_back(start + t);
}

}  // namespace

std::optional<Wire_format> Parse_wire_format(std::string_view text) {
    if (text == "8N1") return Wire_format{Wire_parity::None, 1};
    if (text == "8E1") return Wire_format{Wire_parity::Even, 1};
    if (text == "8O1") return Wire_format{Wire_parity::Odd, 1};
    if (text == "8N2") return Wire_format{Wire_parity::None, 2};
    return std::nullopt;
}

const char* Wire_format_name(const Wire_format& format) {
    if (format.stop_bits == 2) return "8N2";
    return format.parity == Wire_parity::Even ? "8E1" : format.parity == Wire_parity::Odd ? "8O1" : "8N1";
}

int Serial_wire::Frame_slots() const {
    return 1 + Data_bits + (format_.parity != Wire_parity::None ? 1 : 0) + format_.stop_bits;
}

long double Serial_wire::Bit_cycles(const Simulator& sim) const {
    return 1.0L / (static_cast<long double>(baud_) * sim.m.Tcy);
}

std::uint16_t Serial_wire::Frame_levels(std::uint8_t byte) const {
    std::uint16_t levels = static_cast<std::uint16_t>(byte) << 1;  // slot 0, the start bit, is 0
    int slot = 1 + Data_bits;
    if (format_.parity != Wire_parity::None) {
        const std::uint8_t p = Parity_of(byte) ^ (format_.parity == Wire_parity::Odd ? 1 : 0);
        levels |= static_cast<std::uint16_t>(p << slot++);
    }
    for (int k = 0; k < format_.stop_bits; ++k) levels |= static_cast<std::uint16_t>(1u << slot++);
    return levels;
}

std::uint8_t Serial_wire::Rxd_line(long double t) const {
    // Set up by Step for the current step: nothing else asks.
    for (const Frame& f : frames_) {
        if (t < f.start) return 1;
        const long double k = std::floor((t - f.start) * static_cast<long double>(baud_) * bit_tcy_);
        if (k < Frame_slots()) return (f.levels >> static_cast<int>(k)) & 1;
    }
    return 1;
}

void Serial_wire::Chip_reset() {
    rx_active_ = false;
    rx_last_sample_ = 1;
    t1_divider_ = 0;
    tx_requested_ = false;
    tx_active_ = false;
    uart_txd_ = 1;
    tx_divider_ = 0;
    t1_tx_divider_ = 0;
}

// The seam where bytes from outside enter the simulated line with the wire
// on: each is taken from the peer once the line is free and becomes a frame
// from that moment (back to back when the peer has more). Without the wire
// they enter in Line_rx_complete (peripherals.cpp).
void Serial_wire::Pull_bytes(Simulator& sim, long double from, long double now) {
    if (sim.serial_line == nullptr || !sim.Rx_armed) return;
    const long double frame = Bit_cycles(sim) * Frame_slots();
    while (line_free_ <= now) {
        std::uint8_t ch = 0;
        // A firmware that only waits for the receiver lets a pty block a little.
        if (!sim.serial_line->Peek(ch, !rx_active_ && Waits_for_serial_input(sim.m))) {
            if (sim.serial_line->Ended()) sim.Rx_armed = 0;
            return;
        }
        sim.serial_line->Take();
        const long double start = line_free_ > from ? line_free_ : now;
        frames_.push_back(Frame{start, Frame_levels(ch)});
        line_free_ = start + frame;
    }
}

// The RxD line's changes in (from, to].
void Serial_wire::Rxd_edges(long double from, long double to) {
    const long double bit = 1.0L / (static_cast<long double>(baud_) * bit_tcy_);
    const int slots = Frame_slots();
    for (const Frame& f : frames_) {
        if (f.start > to) break;
        for (int k = 0; k <= slots; ++k) {
            const long double t = f.start + k * bit;
            if (t <= from) continue;
            if (t > to) break;
            const std::uint8_t v = k < slots ? (f.levels >> k) & 1 : 1;
            if (v == rxd_edge_level_) continue;
            rxd_edge_level_ = v;
            step_edges_.push_back(Edge{t, false, v});
        }
    }
}

// One tick of the receiver's 16-times clock (modes 1 to 3, REN = 1): a fall
// seen on the pin starts a frame; samples 7, 8 and 9 of each bit vote; a
// start bit that votes 1 is no start; the tenth bit's vote decides whether
// the byte is loaded (RI clear, and SM2 clear or that bit 1) or lost.
void Serial_wire::Receiver_tick(Simulator& sim, long double t) {
    Machine_state& m = sim.m;
    const std::uint8_t pin = Rxd_line(t) & (m.Port_latch[3] & 1);
    if (!m.REN) {
        rx_active_ = false;
        rx_last_sample_ = pin;
        return;
    }
    if (!rx_active_) {
        if (rx_last_sample_ == 1 && pin == 0) {
            rx_active_ = true;
            rx_count_ = 0;
            rx_votes_ = 0;
            rx_bits_ = 0;
        }
        rx_last_sample_ = pin;
        return;
    }
    rx_last_sample_ = pin;
    ++rx_count_;
    const int bit = rx_count_ / Ticks_per_bit;
    const int phase = rx_count_ % Ticks_per_bit;
    if (phase >= First_sample && phase <= Last_sample) rx_votes_ += pin;
    if (phase != Decision_tick) return;
    const std::uint8_t value = rx_votes_ >= 2 ? 1 : 0;
    rx_votes_ = 0;
    if (bit == 0) {
        if (value) rx_active_ = false;  // a glitch, not a start
        return;
    }
    rx_bits_ |= static_cast<std::uint16_t>(value << bit);
    if (bit < Chip_frame_bits - 1) return;
    rx_active_ = false;
    const std::uint8_t ninth = value;
    if (!m.RI && (!m.SM2 || ninth)) {
        m.Sbuf_in = static_cast<std::uint8_t>(rx_bits_ >> 1);
        m.RB8 = ninth;
        m.RI = 1;
    } else {
        ++lost_;
    }
}

// One tick of the transmitter's 16-times clock. A frame written to SBUF
// starts at the next rollover of the divide-by-16 counter; TI is set as the
// stop bit begins, and the transmitter is then free.
void Serial_wire::Transmitter_tick(Simulator& sim, long double t) {
    Machine_state& m = sim.m;
    tx_divider_ = (tx_divider_ + 1) % Ticks_per_bit;
    if (tx_divider_ != 0) return;
    if (tx_active_) {
        ++tx_slot_;
        if (tx_slot_ >= tx_slots_) {
            tx_active_ = false;
        } else {
            const std::uint8_t v = (tx_levels_ >> tx_slot_) & 1;
            if (v != uart_txd_) {
                uart_txd_ = v;
                step_edges_.push_back(Edge{t, true, v});
                Txd_changed(sim, t);
            }
            if (tx_slot_ == tx_slots_ - 1) Serial_frame_sent(sim);
        }
    }
    if (!tx_active_ && tx_requested_) {
        tx_requested_ = false;
        tx_active_ = true;
        tx_slot_ = 0;
        // Start, 8 data bits, TB8 in modes 2 and 3, the stop bit.
        tx_levels_ = static_cast<std::uint16_t>(m.Sbuf_out) << 1;
        tx_slots_ = 1 + Data_bits;
        if (m.Serial_mode != 1) tx_levels_ |= static_cast<std::uint16_t>(m.TB8 << tx_slots_++);
        tx_levels_ |= static_cast<std::uint16_t>(1u << tx_slots_++);
        if (uart_txd_ != 0) {
            uart_txd_ = 0;
            step_edges_.push_back(Edge{t, true, 0});
            Txd_changed(sim, t);
        }
    }
}

// The stop bit begins: the chip's side of a finished character.
void Serial_wire::Serial_frame_sent(Simulator& sim) { Serial_transmit_done(sim); }

// The TxD pin may have changed at t: the decoder's samples before t see the
// old level.
void Serial_wire::Txd_changed(Simulator& sim, long double t) {
    const std::uint8_t pin = uart_txd_ & ((sim.m.Port_latch[3] >> 1) & 1);
    if (pin == txd_pin_) return;
    Decode_until(sim, t);
    txd_pin_ = pin;
    if (!dec_active_ && pin == 0) {
        dec_active_ = true;
        dec_start_ = t;
        dec_slot_ = 0;
        dec_bits_ = 0;
        dec_bad_stop_ = false;
    }
}

// The decoder samples each bit of a frame in its middle, at the wire's rate.
void Serial_wire::Decode_until(Simulator& sim, long double t) {
    const long double bit = Bit_cycles(sim);
    const int slots = Frame_slots();
    while (dec_active_) {
        const long double at = dec_start_ + (dec_slot_ + 0.5L) * bit;
        if (at >= t) return;
        const std::uint8_t v = txd_pin_;
        if (dec_slot_ == 0 && v) {
            dec_active_ = false;  // a glitch, not a start
            return;
        }
        dec_bits_ |= static_cast<std::uint16_t>(v << dec_slot_);
        if (dec_slot_ >= slots - format_.stop_bits && !v) dec_bad_stop_ = true;
        if (++dec_slot_ < slots) continue;
        dec_active_ = false;
        if (dec_bad_stop_) ++framing_errors_;
        const auto ch = static_cast<std::uint8_t>(dec_bits_ >> 1);
        const std::uint8_t ninth = static_cast<std::uint8_t>((dec_bits_ >> (1 + Data_bits)) & 1);
        if (sim.input_tap == nullptr || sim.input_tap->Output_is_new(sim))
            sim.host->Serial_sent(ch, ninth);
        if (sim.serial_line != nullptr) sim.serial_line->Sent(ch);
        // A line still low after a bad stop bit starts nothing until it rises.
    }
}

void Serial_wire::Step(Simulator& sim, const Wire_timer_snapshot& before, std::int32_t d) {
    Machine_state& m = sim.m;
    bit_tcy_ = m.Tcy;
    const long double now = static_cast<long double>(Total_cycles(m));
    const long double start = now - d;
    if (now < last_now_) {
        // The count started again (a reset, a stored state): so does the line.
        frames_.clear();
        line_free_ = 0;
        rxd_edge_level_ = 1;
        dec_active_ = false;
    }
    last_now_ = now;
    // Frames over before this step began are no longer asked for.
    const long double frame = Bit_cycles(sim) * Frame_slots();
    while (!frames_.empty() && frames_.front().start + frame < start) frames_.pop_front();
    Pull_bytes(sim, start, now);
    step_edges_.clear();
    Rxd_edges(start, now);
    if (tx_requested_ && m.Serial_mode == 0) tx_requested_ = false;

    // The 16-times clocks of receiver and transmitter in this step.
    std::vector<long double>& rx = rx_ticks_;
    std::vector<long double>& tx = tx_ticks_;
    rx.clear();
    tx.clear();
    if (m.Serial_mode == 2) {
        const int per_cycle = m.SMOD ? 6 : 3;  // fosc/32 or fosc/64, 16 ticks a bit
        for (int i = 1; i <= d * per_cycle; ++i) {
            rx.push_back(start + static_cast<long double>(i) / per_cycle);
        }
        tx = rx;
    } else if (m.Serial_mode != 0) {
        std::vector<long double>& t1 = t1_overflows_;
        std::vector<long double>& t2 = t2_overflows_;
        t1.clear();
        t2.clear();
        if (before.t1_counts) {
            switch (m.T1_mode) {
            case 2: Overflows(t1, start, 256 - before.tl1, 256 - before.th1, d); break;
            case 1: Overflows(t1, start, 65536 - (before.th1 << 8 | before.tl1), 65536, d); break;
            case 0:
                Overflows(t1, start, 8192 - (before.th1 << 5 | (before.tl1 & 0x1F)), 8192, d);
                break;
            default: break;
            }
        } else if (m.T1_overflow) {
            t1.push_back(now);  // counted pulses: at the step's end
        }
        if (m.TR2 && (m.RCLK | m.TCLK)) {
            if (!m.CT2) {
                const long double rcap = (unsigned{m.RCAP2H} << 8) | m.RCAP2L;
                const long double first = (65536.0L - ((unsigned{before.th2} << 8) | before.tl2)) / 6;
                Overflows(t2, start, first, (65536.0L - rcap) / 6, d);
            } else {
                for (std::uint32_t k = 0; k < m.T2_overflows; ++k) t2.push_back(now);
            }
        }
        const auto from_t1 = [&](std::vector<long double>& out, std::uint8_t& divider) {
            for (const long double t : t1) {
                if (m.SMOD) {
                    out.push_back(t);
                } else if ((divider ^= 1) == 0) {
                    out.push_back(t);
                }
            }
        };
        if (m.RCLK) rx = t2; else from_t1(rx, t1_divider_);
        if (m.TCLK) tx = t2; else from_t1(tx, t1_tx_divider_);
    }

    // Both clocks in time order; the receiver first at a shared tick.
    std::size_t i = 0, j = 0;
    while (i < rx.size() || j < tx.size()) {
        if (j >= tx.size() || (i < rx.size() && rx[i] <= tx[j])) {
            Receiver_tick(sim, rx[i++]);
        } else {
            Transmitter_tick(sim, tx[j++]);
        }
    }
    if (m.Serial_mode == 0) {
        // The receiver of modes 1 to 3 follows the pin in any mode.
        rx_active_ = false;
        rx_last_sample_ = Rxd_line(now) & (m.Port_latch[3] & 1);
    }
    if (port3_written_) {
        port3_written_ = false;
        Txd_changed(sim, now);
    }
    Decode_until(sim, now);
}

}  // namespace tavro
