// The outside end of the serial port for the interactive program and batch
// mode: what the firmware sent since reset, the keys typed for it, and an
// optional pseudo terminal whose peer both reads and writes the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "core/serial_line.h"
#include "platform/serial_pty.h"

namespace tavro {

class Serial_terminal final : public Serial_line {
public:
    // Output as a terminal shows it: lines of up to Width characters, CR
    // back to the start of the line, LF a new line, BS one back, TAB to the
    // next multiple of 8, BEL nothing, any other byte its glyph. Beyond
    // Line_limit lines the oldest go.
    static constexpr int Width = 80;
    static constexpr std::size_t Line_limit = 20000;

    Serial_terminal();
    ~Serial_terminal() override;

    bool Open_pty(std::string& error);
    void Adopt_pty(std::unique_ptr<Serial_pty> pty) { pty_ = std::move(pty); }
    bool Has_pty() const { return pty_ != nullptr; }
    const std::string& Pty_name() const;

    // How long a Peek may wait on the pseudo terminal while the firmware
    // only waits for input: batch mode waits so as not to burn the CPU, the
    // interactive program must come back to its keyboard and takes 0.
    void Set_idle_wait_ms(int ms) { idle_wait_ms_ = ms; }

    // What the pseudo terminal's peer has not taken yet waits in the pty;
    // calling this often (every keyboard poll of a run) hands it over once
    // the peer reads again.
    void Pump_output() {
        if (pty_) pty_->Pump();
    }
    // Bytes the peer never took: dropped so far, and with Finish_output
    // also what still waits at the end of a run.
    std::uint64_t Dropped_output() const { return pty_ ? pty_->Dropped() : 0; }
    std::uint64_t Finish_output() {
        if (!pty_) return 0;
        pty_->Pump_now();
        return pty_->Dropped() + pty_->Pending();
    }

    void Type(std::uint8_t ch) { input_.push_back(ch); }
    std::size_t Pending_input() const { return input_.size(); }

    const std::deque<std::string>& Lines() const { return lines_; }
    int Column() const { return column_; }  // where the next character goes
    // Characters sent since the output was cleared; changes with every one.
    std::uint64_t Sent_count() const { return sent_count_; }
    void Clear_output();

    bool Peek(std::uint8_t& ch, bool waiting) override;
    void Take() override;
    // Without a pseudo terminal nothing comes but typed keys: the host arms
    // the receiver again when it types one.
    bool Ended() override { return input_.empty() && pty_ == nullptr; }
    void Sent(std::uint8_t ch) override;
    // Shown, not sent to the pseudo terminal again; and taken back.
    void Sent_again(std::uint8_t ch) override;
    void Unsend(std::uint64_t n) override;
    // Characters kept to show the view as it was when the history goes
    // back; beyond, the older half is kept only as the lines it gave.
    static constexpr std::size_t Output_limit = std::size_t{16} << 20;

private:
    static void Show(std::deque<std::string>& lines, int& column, std::uint8_t ch);

    std::deque<std::uint8_t> input_;
    std::deque<std::string> lines_{std::string()};
    int column_ = 0;
    std::uint64_t sent_count_ = 0;
    std::string output_;  // what was sent since the view below
    std::deque<std::string> base_lines_{std::string()};
    int base_column_ = 0;
    std::unique_ptr<Serial_pty> pty_;
    int idle_wait_ms_ = 0;
    unsigned pty_skip_ = 0;
};

}  // namespace tavro
