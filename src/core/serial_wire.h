// The serial line as a wire at a fixed bit rate: bytes from the outside peer
// are driven on the RxD pin (P3.0) as frames at exact times, the chip's
// receiver samples that pin 16 times a bit from its own baud clock in modes
// 1 to 3, the chip's transmitter drives TxD (P3.1) bit by bit, and whatever
// the TxD pin does (the UART or the program writing P3.1) is decoded at the
// wire's rate into bytes for the peer.
//
// Times are machine cycles since reset as long doubles: a bit of 9600 baud at
// 12 MHz lasts 104.1667 cycles, and a frame's edges keep their fractions.
// An instruction reads the pins at its first cycle; a write of P3 changes the
// TxD pin at the instruction's end.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace tavro {

struct Simulator;

enum class Wire_parity : std::uint8_t { None, Even, Odd };

struct Wire_format {
    Wire_parity parity = Wire_parity::None;
    std::uint8_t stop_bits = 1;
};

// 8N1, 8E1, 8O1 or 8N2.
std::optional<Wire_format> Parse_wire_format(std::string_view text);
// As Parse_wire_format reads it.
const char* Wire_format_name(const Wire_format& format);

// The bit rates a wire may have.
constexpr long Line_rate_min = 50;
constexpr long Line_rate_max = 2000000;

// Timer values before a step counted, for the baud clocks' exact times.
struct Wire_timer_snapshot {
    std::uint8_t tl1 = 0, th1 = 0;
    std::uint8_t tl2 = 0, th2 = 0;
    bool t1_counts = false;  // timer 1 counted machine cycles in this step
};

class Serial_wire {
public:
    Serial_wire(long baud, Wire_format format) : baud_(baud), format_(format) {}

    long Baud() const { return baud_; }
    Wire_format Format() const { return format_; }
    // Bit slots of one frame: start, 8 data, the parity bit, the stop bits.
    int Frame_slots() const;

    // Frames lost by the receiver (RI still set, or SM2 = 1 with a ninth or
    // stop bit of 0), and frames decoded from TxD with a stop bit of 0.
    std::uint64_t Lost() const { return lost_; }
    std::uint64_t Framing_errors() const { return framing_errors_; }

    // The RxD line (without the port latch) at time t.
    std::uint8_t Rxd_line(long double t) const;
    // The level the chip's transmitter drives on TxD.
    std::uint8_t Uart_txd() const { return uart_txd_; }

    // The P3 latch was written in this instruction, or SBUF.
    void Port3_written() { port3_written_ = true; }
    void Sbuf_written() { tx_requested_ = true; }

    // A reset of the chip: its receiver and transmitter start again; what
    // is on the line goes on.
    void Chip_reset();

    // Everything of the last step (d machine cycles, the timers already
    // counted; snapshot taken before): outside bytes onto the line, the
    // baud clocks' ticks for receiver and transmitter, the TxD decoder.
    void Step(Simulator& sim, const Wire_timer_snapshot& before, std::int32_t d);

    // The level changes of the last step, each line in time order, for the waveform:
    // the RxD line and the level the chip's transmitter drives on TxD.
    struct Edge {
        long double time;
        bool txd;
        std::uint8_t level;
    };
    const std::vector<Edge>& Step_edges() const { return step_edges_; }

private:
    struct Frame {
        long double start;
        std::uint16_t levels;  // bit k: the level of slot k
    };
    struct Tick {
        long double time;
        bool rx;
        bool tx;
    };

    long double Bit_cycles(const Simulator& sim) const;
    std::uint16_t Frame_levels(std::uint8_t byte) const;
    void Pull_bytes(Simulator& sim, long double from, long double now);
    void Receiver_tick(Simulator& sim, long double t);
    void Transmitter_tick(Simulator& sim, long double t);
    void Txd_changed(Simulator& sim, long double t);
    void Decode_until(Simulator& sim, long double t);
    void Serial_frame_sent(Simulator& sim);
    void Rxd_edges(long double from, long double to);

    long baud_;
    Wire_format format_;
    std::uint64_t lost_ = 0;
    std::uint64_t framing_errors_ = 0;

    // The RxD line: frames in time order, the first may be over.
    std::deque<Frame> frames_;
    long double line_free_ = 0;  // the end of the last frame

    // The chip's receiver.
    bool rx_active_ = false;
    std::uint8_t rx_last_sample_ = 1;
    int rx_count_ = 0;  // 16x ticks since the start was detected
    int rx_votes_ = 0;  // samples of 1 among 7, 8 and 9 of the current bit
    std::uint16_t rx_bits_ = 0;
    std::uint8_t t1_divider_ = 0;  // SMOD = 0: every second timer-1 overflow

    // The chip's transmitter.
    bool tx_requested_ = false;
    bool tx_active_ = false;
    int tx_divider_ = 0;  // its free-running divide-by-16 counter
    int tx_slot_ = 0;
    std::uint16_t tx_levels_ = 0;
    int tx_slots_ = 0;
    std::uint8_t uart_txd_ = 1;
    std::uint8_t t1_tx_divider_ = 0;

    // The TxD pin and its decoder at the wire's rate.
    bool port3_written_ = false;
    std::uint8_t txd_pin_ = 1;
    bool dec_active_ = false;
    long double dec_start_ = 0;
    int dec_slot_ = 0;
    std::uint16_t dec_bits_ = 0;
    bool dec_bad_stop_ = false;

    std::vector<Edge> step_edges_;
    std::uint8_t rxd_edge_level_ = 1;  // the RxD level last put in step_edges_
    long double bit_tcy_ = 1e-6L;  // Tcy, as the last step found it
    long double last_now_ = 0;     // the end of the last step
    // Work lists of one step, kept to spare the allocations.
    std::vector<long double> rx_ticks_, tx_ticks_, t1_overflows_, t2_overflows_;
};

}  // namespace tavro
