// The outside end of the serial port for the interactive program and batch
// mode: what the firmware sent since reset, the keys typed for it, and an
// optional pseudo terminal whose peer both reads and writes the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "core/serial_line.h"
#include "platform/serial_pty.h"

namespace tavro {

class Serial_terminal final : public Serial_line {
public:
    // The output kept for the window; beyond it the oldest part goes.
    static constexpr std::size_t Output_limit = std::size_t{1} << 20;

    Serial_terminal();
    ~Serial_terminal() override;

    bool Open_pty(std::string& error);
    bool Has_pty() const { return pty_ != nullptr; }
    const std::string& Pty_name() const;

    // How long a Peek may wait on the pseudo terminal while the firmware
    // only waits for input: batch mode waits so as not to burn the CPU, the
    // interactive program must come back to its keyboard and takes 0.
    void Set_idle_wait_ms(int ms) { idle_wait_ms_ = ms; }

    void Type(std::uint8_t ch) { input_.push_back(ch); }
    std::size_t Pending_input() const { return input_.size(); }

    const std::string& Output() const { return output_; }
    // Characters sent since the start, the ones dropped by the limit too.
    std::uint64_t Sent_count() const { return sent_count_; }
    void Clear_output() { output_.clear(); }

    bool Peek(std::uint8_t& ch, bool waiting) override;
    void Take() override;
    void Sent(std::uint8_t ch) override;

private:
    std::deque<std::uint8_t> input_;
    std::string output_;
    std::uint64_t sent_count_ = 0;
    std::unique_ptr<Serial_pty> pty_;
    int idle_wait_ms_ = 0;
    unsigned pty_skip_ = 0;
};

}  // namespace tavro
