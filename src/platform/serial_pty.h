// A new pseudo terminal for the serial line: the simulator keeps the master
// and, so that a peer may come and go without the master hanging up, a
// descriptor of the slave too. The slave is raw: bytes pass unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

    // Bytes for the peer. While nobody reads, the terminal keeps what fits
    // in its buffer and the rest is dropped, as a line without a listener
    // would; the simulation never blocks on it.
    void Write(const std::uint8_t* bytes, std::size_t n);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string name_;
};

}  // namespace tavro
