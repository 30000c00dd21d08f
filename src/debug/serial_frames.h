// The serial frames the waveform draws on TxD and RxD from the port's own
// timing (a wire draws its own levels): each frame's bits at the bit
// boundaries its clock passes, told step by step.
#pragma once

#include <cstdint>

#include "core/simulator.h"
#include "debug/waveform_events.h"

namespace tavro {

// One serial frame drawn on TxD or RxD.
struct Line_frame {
    bool active = false;
    bool by_overflow = false;  // modes 1 and 3: counted in timer-1 overflows
    std::uint8_t bit_count = 0;
    std::uint16_t bits = 0;     // bit 0 first on the line
    std::uint32_t length = 0;   // overflows or cycles of the whole frame
    std::uint32_t unit = 0;     // overflows of one bit
    std::uint32_t done = 0;     // overflows counted so far
    std::uint64_t start = 0;    // cycle of the start bit
    std::uint32_t next_bit = 1; // cycle-timed frames: next boundary drawn
    long double remaining = 0;
};

class Serial_frames {
public:
    // From the state the next step starts from: a transmission under way
    // shows from the next write on, a reception from the next frame.
    explicit Serial_frames(const Machine_state& m);

    // Either line busy after the last step kept.
    bool Was_busy() const { return line_was_busy_; }
    bool Tx_under_way(const Machine_state& m) const { return m.Tx_busy || last_tx_busy_; }
    bool Rx_under_way(const Machine_state& m) const { return m.Rx_busy || last_rx_busy_; }
    const Line_frame& Tx() const { return tx_; }
    const Line_frame& Rx() const { return rx_; }

    // A step from t_start to t_end (time in cycles; t_overflow: timer 1's
    // overflow in it, if overflow) of the lines under way: the frames' edges
    // as events.
    void Tx_step(const Simulator& sim, Wave_events& events, std::uint64_t t_start, std::uint64_t t_end,
                 std::uint64_t t_overflow, bool overflow);
    void Rx_step(const Simulator& sim, Wave_events& events, std::uint64_t t_end,
                 std::uint64_t t_overflow, bool overflow);

    // The state after the step, for the next one; Keep_progress when no line
    // was busy before or after it.
    void Keep(const Machine_state& m) {
        last_tx_busy_ = m.Tx_busy;
        last_rx_busy_ = m.Rx_busy;
        line_was_busy_ = last_tx_busy_ || last_rx_busy_;
        Keep_progress(m);
    }
    void Keep_progress(const Machine_state& m) {
        last_tx_remaining_ = m.Tx_remaining;
        last_rx_remaining_ = m.Rx_remaining;
        last_sbuf_out_ = m.Sbuf_out;
    }

private:
    void Frame_events(Line_frame& f, Wave_events& events, std::uint8_t signal, std::uint64_t t_end,
                      std::uint64_t t_overflow, bool overflow, long double remaining, bool busy);
    void Start_frame(Line_frame& f, const Machine_state& m, std::uint16_t data, std::uint64_t start,
                     bool receive);

    Line_frame tx_;
    Line_frame rx_;
    bool last_tx_busy_ = false;
    bool last_rx_busy_ = false;
    bool line_was_busy_ = false;  // either of the two
    long double last_tx_remaining_ = 0;
    long double last_rx_remaining_ = 0;
    std::uint8_t last_sbuf_out_ = 0;
};

}  // namespace tavro
