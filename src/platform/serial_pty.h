// A new pseudo terminal for the serial line: the simulator keeps the master
// and, so that a peer may come and go without the master hanging up, a
// descriptor of the slave too. The slave is raw: bytes pass unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavro {

class Serial_pty {
public:
    Serial_pty() = default;
    Serial_pty(const Serial_pty&) = delete;
    Serial_pty& operator=(const Serial_pty&) = delete;
    ~Serial_pty();

    // Opens the pair; on failure returns false with the reason in error.
    bool Open(std::string& error);
    bool Is_open() const { return master_ >= 0; }
    const std::string& Name() const { return name_; }

    // Up to n bytes the peer wrote, waiting at most timeout_ms for the first
    // (0: none). Returns the count, 0 when nothing came.
    std::size_t Read(std::uint8_t* buffer, std::size_t n, int timeout_ms);

    // Bytes for the peer. What the terminal does not take at once waits
    // here, up to Pending_limit bytes, and goes once the terminal is
    // writable again: a peer that reads slowly loses nothing, and while
    // nobody reads the simulation neither blocks nor asks the kernel for
    // every byte. Beyond the limit the oldest bytes go and are counted.
    static constexpr std::size_t Pending_limit = 64 * 1024;
    void Write(const std::uint8_t* bytes, std::size_t n);

    // Hands what waits to the terminal when it takes it; while it does not,
    // it is asked at most once per Retry_ms, so this is cheap to call often.
    static constexpr std::uint64_t Retry_ms = 10;
    void Pump() {
        if (pending_ != 0) [[unlikely]] Pump_due();
    }
    // Asks the terminal at once (the end of a run).
    void Pump_now();

    std::size_t Pending() const { return pending_; }
    // Bytes dropped because the peer did not take them.
    std::uint64_t Dropped() const { return dropped_; }

private:
    void Pump_due();
    // Writes from the front of what waits until the terminal is full.
    void Write_pending();
    void Keep(const std::uint8_t* bytes, std::size_t n);

    int master_ = -1;
    int slave_ = -1;
    std::string name_;
    std::vector<std::uint8_t> ring_;  // Pending_limit bytes once used
    std::size_t head_ = 0;           // the oldest byte that waits
    std::size_t pending_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t last_try_ms_ = 0;
};

}  // namespace tavro
