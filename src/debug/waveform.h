// The value change dump of a run: the ports, the serial lines, the external
// interrupt pins, the timer and serial flags and the interrupt level, each
// change at the cycle it happens in, not only at the step's end.
//
// Fed by the recorder with each step (Step), with the steps of a stretch
// that change no signal (Advance), with a stretch's logged flows (Logged_flow:
// a RETI's level is the one change such a step can make) and with a
// stretch's last step (Last_step).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/opcodes.h"
#include "core/simulator.h"
#include "debug/serial_frames.h"
#include "debug/waveform_events.h"

namespace tavro {

// How the waveform's time steps relate to machine cycles.
struct Vcd_clock {
    std::string unit = "1 us";          // the $timescale
    std::uint64_t steps_per_cycle = 1;  // 0: picoseconds, rounded per cycle
    std::uint64_t millihertz = 12'000'000'000;

    static Vcd_clock For(long double mhz);
    // The step machine cycle `cycle` starts at.
    std::uint64_t Time(std::uint64_t cycle) const {
        return steps_per_cycle != 0 ? cycle * steps_per_cycle : Rounded_time(cycle);
    }
    std::uint64_t Rounded_time(std::uint64_t cycle) const;  // steps of 1 ps
    std::string Cycle_text() const;                  // one cycle, for the header's comment
};

// TF0 | TF1 | TI | RI | interrupt level, as the waveform compares them.
[[gnu::always_inline]] inline std::uint8_t Vcd_flags(const Machine_state& m) {
    return static_cast<std::uint8_t>(m.TF0 | (m.TF1 << 1) | (m.TI << 2) | (m.RI << 3) |
                                     (m.Level_stack[m.Level_top] << 4));
}

class Waveform {
public:
    // Writes the header and the values of the state the next step starts
    // from; out stays the caller's to open and close.
    Waveform(const Simulator& sim, std::FILE* out);
    Waveform(const Waveform&) = delete;
    Waveform& operator=(const Waveform&) = delete;

    // A step that started at pc and took delta cycles, its interrupt entry included.
    [[gnu::always_inline]] void Step(const Simulator& sim, std::uint16_t pc, std::uint32_t delta) {
        const Machine_state& m = sim.m;
        time_ += delta;
        if (Due(m) || (sim.wire != nullptr && !sim.wire->Step_edges().empty())) [[unlikely]] {
            Changes(sim, std::min<std::uint32_t>(delta, Opcode_cycles[m.Code_memory[pc]]), delta);
        }
    }
    // Steps that changed no signal.
    void Advance(std::uint32_t cycles) { time_ += cycles; }
    // A call, return or RETI a stretch logged, of `own` cycles, its level's
    // priority after it.
    [[gnu::always_inline]] void Logged_flow(std::uint32_t own, std::uint8_t priority) {
        time_ += own;
        if (static_cast<std::uint8_t>((last_flags_ & 0x0F) | priority << 4) != last_flags_) Level_changed(priority);
    }
    // A stretch's last step, of `instruction` cycles without an interrupt entry's.
    void Last_step(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta) {
        time_ += delta;
        if (Due(sim.m)) Changes(sim, instruction, delta);
    }
    // Ends the dump at the last step's time and hands out what is buffered.
    void Finish();

    // Marks the MOVX instructions in code's map: they set P0 to FF, a change
    // of a pin that a stretch must not pass while P0's latch is other than FF.
    static void Mark_pin_changes(const std::vector<std::uint8_t>& code, std::vector<std::uint8_t>& map);

private:
    // A pin or a flag changed, or a serial frame is (or was) under way.
    [[gnu::always_inline]] bool Due(const Machine_state& m) const {
        std::uint32_t latch;
        std::memcpy(&latch, m.Port_latch.data(), sizeof latch);
        return (latch != last_latch_word_) | (Vcd_flags(m) != last_flags_) | m.Tx_busy | m.Rx_busy |
               serial_.Was_busy();
    }
    void Header(const Simulator& sim);
    // instruction: the step's cycles without an interrupt entry's.
    void Changes(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta);
    // Any step: its events queued, then shown in time order.
    [[gnu::noinline]] void Events(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta);
    void Level_changed(std::uint8_t priority) {
        Show(time_, Vcd_level, priority);
        Flush_if_full();
        last_flags_ = static_cast<std::uint8_t>((last_flags_ & 0x0F) | priority << 4);
    }
    void Flush_events();
    void Keep_step(const Machine_state& m, std::uint8_t flags);
    bool Flag_step(const Machine_state& m, std::uint8_t flags, std::uint32_t delta, std::uint64_t t_end);
    std::uint64_t Overflow_time(const Machine_state& m, int timer, std::uint32_t delta,
                                std::uint64_t t_end) const;
    // A signal's value at t, written where it differs from the one shown.
    [[gnu::always_inline]] void Show(std::uint64_t t, std::uint8_t signal, std::uint8_t value) {
        if (value == shown_[signal]) return;
        if (written_time_ != t) {
            Put_time(t);
            written_time_ = t;
        }
        Emit(signal, value);
        shown_[signal] = value;
    }
    [[gnu::always_inline]] void Emit(std::uint8_t signal, std::uint8_t value);
    void Put_time(std::uint64_t t);  // t in cycles
    void Put_text(const char* text, std::size_t n) {
        std::memcpy(out_at_, text, n);
        out_at_ += n;
    }
    // Flushed once a time's changes leave the cursor past a chunk, so that
    // each write has room unchecked.
    static constexpr std::size_t Output_chunk = 1 << 16;
    [[gnu::always_inline]] void Flush_if_full() {
        if (out_at_ >= out_.get() + Output_chunk) Flush_output();
    }
    void Flush_output();

    std::FILE* out_file_;
    Vcd_clock clock_;
    std::uint64_t time_ = 0;          // cycle of the state after the last step
    std::uint64_t written_time_ = ~std::uint64_t{0};
    std::array<std::uint8_t, 4> last_latch_{};
    std::uint8_t last_flags_ = 0;
    std::array<std::uint8_t, 4> latch_{};  // the model the events change
    std::uint8_t tx_line_ = 1;
    std::uint8_t rx_line_ = 1;
    std::array<std::uint8_t, Vcd_signal_count> shown_{};
    Serial_frames serial_;
    std::uint32_t last_latch_word_ = 0;  // last_latch_ as one word
    Wave_events events_;
    // Changes not yet handed to the file, written at a cursor.
    std::unique_ptr<char[]> out_;
    char* out_at_ = nullptr;
    // The last time stamp as "#digits\n", the digits ending at Stamp_end,
    // copied out Stamp_copy bytes at a time.
    static constexpr int Stamp_end = 21;
    static constexpr std::size_t Stamp_copy = 24;
    std::array<char, Stamp_end + Stamp_copy> stamp_{};
    int stamp_digits_ = 0;
    std::uint64_t stamp_value_ = 0;
    std::uint32_t stamp_low_ = 0;  // stamp_value_'s last four digits
};

namespace waveform_text {

// Each byte's bits as text, highest first.
inline constexpr auto Byte_bits = [] {
    std::array<std::array<char, 8>, 256> t{};
    for (int v = 0; v < 256; ++v) {
        for (int i = 0; i < 8; ++i) t[v][i] = (v >> (7 - i)) & 1 ? '1' : '0';
    }
    return t;
}();

}  // namespace waveform_text

// The changes go through a buffer of their own: formatting them with
// printf would cost more than the run of a program that changes its pins often.
inline void Waveform::Emit(std::uint8_t signal, std::uint8_t value) {
    char* const p = out_at_;
    const char id = static_cast<char>('!' + signal);
    if (signal <= Vcd_p3) {
        p[0] = 'b';
        std::memcpy(p + 1, waveform_text::Byte_bits[value].data(), 8);
        p[9] = ' ';
        p[10] = id;
        p[11] = '\n';
        out_at_ = p + 12;
    } else if (signal < Vcd_level) {
        p[0] = value ? '1' : '0';
        p[1] = id;
        p[2] = '\n';
        out_at_ = p + 3;
    } else {
        p[0] = 'b';
        p[1] = static_cast<char>('0' + ((value >> 1) & 1));
        p[2] = static_cast<char>('0' + (value & 1));
        p[3] = ' ';
        p[4] = id;
        p[5] = '\n';
        out_at_ = p + 6;
    }
}

}  // namespace tavro
