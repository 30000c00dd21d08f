// A scripted conversation over the serial line: send bytes, expect what the
// firmware answers within a simulated time, wait. The dialog is the line's
// outside peer; the run asks it for the cycle at which it next must look
// (Deadline) and ends when it is done or has failed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/serial_line.h"
#include "core/simulator.h"

namespace tavro {

enum class Dialog_step_kind : std::uint8_t { Send, Expect, Wait };

struct Dialog_step {
    Dialog_step_kind kind = Dialog_step_kind::Send;
    int line = 0;              // in the dialog file, from 1
    std::string text;          // the bytes, escapes resolved
    std::string text_source;   // as written between the quotes
    std::uint64_t cycles = 0;  // send: between two bytes (0: at once); expect: within; wait
    std::string duration_source;  // as written ("1s" for an expect without one)
};

// A duration of simulated time as machine cycles: 250us, 20ms, 2s, 1.5ms or
// 100000cycles. tcy: seconds per machine cycle.
std::optional<std::uint64_t> Parse_dialog_duration(std::string_view text, long double tcy);

// The steps of a dialog file; false with "line N: ..." in error for the
// first malformed line.
bool Parse_serial_dialog(std::string_view text, long double tcy, std::vector<Dialog_step>& steps,
                         std::string& error);

// Bytes as a dialog writes them: printable ASCII as itself, \r \n \t \\ \"
// and \xHH for the rest.
std::string Escape_dialog_text(std::string_view bytes);

enum class Dialog_state : std::uint8_t { Running, Done, Failed };

class Serial_dialog final : public Serial_line {
public:
    // progress (may be empty) gets one line per finished step.
    Serial_dialog(Simulator& sim, std::vector<Dialog_step> steps,
                  std::function<void(const std::string&)> progress = {});

    // Bytes of a send step, one at a time; a send "every" offers the next
    // byte only once its time has come.
    bool Peek(std::uint8_t& ch, bool waiting) override;
    void Take() override;
    void Sent(std::uint8_t ch) override;

    // The cycle (total count) at which the dialog must look again, if any.
    std::optional<std::uint64_t> Deadline() const;
    // Called at or after the deadline: a wait ends, an expect fails.
    void Check();
    Dialog_state State() const { return state_; }
    // The message of a failed expect, without "tavro: ".
    const std::string& Failure() const { return failure_; }

private:
    std::uint64_t Now() const { return Total_cycles(sim_.m); }
    void Begin_step();
    void Finish_step(const std::string& what);
    bool Match();

    Simulator& sim_;
    std::vector<Dialog_step> steps_;
    std::function<void(const std::string&)> progress_;
    std::size_t step_ = 0;
    std::uint64_t step_start_ = 0;
    std::size_t sent_ = 0;         // bytes of the current send taken
    std::uint64_t next_byte_ = 0;  // when the next byte of a send "every" may go
    std::string received_;         // what the firmware sent since the last match
    Dialog_state state_ = Dialog_state::Running;
    std::string failure_;
};

}  // namespace tavro
