// The waveform's signals and the changes of one step, queued before they are
// shown in time order (debug/waveform.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavro {

// Signals of the waveform, in the order of their declarations.
enum Vcd_signal : std::uint8_t {
    Vcd_p0, Vcd_p1, Vcd_p2, Vcd_p3, Vcd_txd, Vcd_rxd, Vcd_int0, Vcd_int1,
    Vcd_tf0, Vcd_tf1, Vcd_ti, Vcd_ri, Vcd_level, Vcd_signal_count,
};

struct Wave_event {
    std::uint64_t time;
    std::uint8_t signal;
    std::uint8_t value;
};

// A step's events, the first Count() of them.
class Wave_events {
public:
    void Add(std::uint64_t time, std::uint8_t signal, std::uint8_t value) {
        if (count_ == events_.size()) [[unlikely]] Grow();
        events_[count_++] = Wave_event{time, signal, value};
    }
    Wave_event* Data() { return events_.data(); }
    std::size_t Count() const { return count_; }
    void Clear() { count_ = 0; }

private:
    // A long wait can pass a whole serial frame in one step.
    [[gnu::noinline]] void Grow() { events_.resize(events_.size() * 2); }

    std::vector<Wave_event> events_ = std::vector<Wave_event>(32);
    std::size_t count_ = 0;
};

}  // namespace tavro
