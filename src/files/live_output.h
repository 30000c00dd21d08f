// Output that reaches its file, pipe or terminal as it comes, without a
// system call for every byte: the bytes wait in a buffer that is written at
// the end of a line (at most once every Interval_ms), by Tick when they have
// waited that long, when it is full, at the end, and when a terminating
// signal ends the program, so a reader sees the text while the run goes on
// and nothing is lost when it is killed.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tavro {

class Live_output {
public:
    using Clock = std::uint64_t (*)();  // milliseconds, never going back
    static constexpr std::size_t Capacity = 64 * 1024;
    static constexpr std::uint64_t Interval_ms = 10;

    static std::uint64_t Steady_ms();

    // Writes to fd, closed at the end when owned.
    Live_output(int fd, bool owned, Clock clock = Steady_ms);
    ~Live_output();
    Live_output(const Live_output&) = delete;
    Live_output& operator=(const Live_output&) = delete;

    void Put(std::uint8_t byte) {
        const std::size_t n = size_.load(std::memory_order_relaxed);
        buffer_[n] = byte;
        size_.store(n + 1, std::memory_order_release);
        if (n + 1 == Capacity) [[unlikely]] {
            Flush();
        } else if (byte == '\n') {
            Tick();
        }
    }

    // Writes what waits once Interval_ms have passed since the last write.
    void Tick() {
        if (size_.load(std::memory_order_relaxed) != 0 && clock_() - last_write_ms_ >= Interval_ms)
            Flush();
    }

    // Writes what waits now; false once a write failed.
    bool Flush();
    // Flush, then close when owned; false when anything failed.
    bool Close();
    // The errno of the first failure, 0 while all went well.
    int Error() const { return error_; }

private:
    friend void Flush_live_outputs();
    void Write_now();  // async-signal-safe

    int fd_;
    bool owned_;
    Clock clock_;
    std::uint64_t last_write_ms_ = 0;
    int error_ = 0;
    std::atomic<std::size_t> size_{0};
    std::array<std::uint8_t, Capacity> buffer_;
};

// Writes what every live output holds. Async-signal-safe: the cleanup of a
// terminating signal calls it.
void Flush_live_outputs();

}  // namespace tavro
