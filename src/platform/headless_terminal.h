// A terminal without a display: input comes from a script (or from a test),
// the screen is only kept, and DUMP items write it to files. Used by the
// tests and by script mode.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script.h"
#include "platform/terminal.h"

namespace tavro {

class Headless_terminal : public Terminal {
public:
    Headless_terminal() = default;
    explicit Headless_terminal(std::vector<Script_item> items) : items_(std::move(items)) {}

    // Input for tests.
    void Add_key(int key_code);
    void Add_raw(std::uint8_t byte);  // as typed: 'y' gives 'Y' with raw 121
    void Add_text(std::string_view text);
    void Add_click(int row, int column, int button = 1);
    void Add_items(std::vector<Script_item> items);
    bool Input_left() const;

    // A DUMP writes the screen as the program showed it when it next asks for
    // a key. Dumps that could not be written are listed here.
    const std::vector<std::string>& Dump_errors() const { return dump_errors_; }

    void Present(const Text_screen& screen, bool force) override;
    Input_event Wait_event(const Text_screen& screen) override;
    Input_event Poll_key(const Text_screen& screen) override;
    bool Key_waiting() override;
    bool Mouse_present() const override { return true; }
    void Beep() override { ++beeps_; }
    // No real sleep: script runs and tests stay fast; the time is counted.
    void Delay_ms(int ms) override { delayed_ms_ += ms; }
    double Clock_seconds() override;
    void Suspend() override { ++suspends_; }
    void Resume() override {}

    // A script types only when asked, so a run's keyboard poll sees the next
    // scripted key only after that many polls since the program last waited
    // for a key: a run that ends by itself (a step, a break point) leaves the
    // keys that follow to the program, an endless run is stopped by the SPACE
    // that follows it. Counted, not timed, so every run is the same.
    static constexpr long Default_poll_patience = 10000;
    void Set_poll_patience(long polls) { poll_patience_ = polls; }
    // Script mode: when no input is left, the poll that has waited that long
    // ends the program (Input_exhausted) as Wait_event does, so a run that
    // nothing would stop does not outlive its script.
    void End_runs_when_input_ends(bool on) { end_runs_ = on; }

    // The injected clock (seconds); the default is the real monotonic clock.
    void Set_clock(std::function<double()> clock) { clock_ = std::move(clock); }

    int Beeps() const { return beeps_; }
    long Delayed_ms() const { return delayed_ms_; }
    int Presents() const { return presents_; }
    int Suspends() const { return suspends_; }
    const Text_screen& Last_presented() const { return shown_; }

private:
    void Run_dumps(const Text_screen& screen);
    bool Next_is_key() const;

    std::vector<Script_item> items_;
    std::size_t next_ = 0;
    std::vector<std::string> dump_errors_;
    std::function<double()> clock_;
    Text_screen shown_;
    long poll_patience_ = Default_poll_patience;
    long polls_since_wait_ = 0;
    bool end_runs_ = false;
    int beeps_ = 0;
    long delayed_ms_ = 0;
    int presents_ = 0;
    int suspends_ = 0;
};

// Writes text to path completely; false (with errno kept) on any failure.
bool Write_whole_file(const std::string& path, std::string_view text);

}  // namespace tavro
