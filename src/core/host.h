// What the core asks of whoever shows it: the interactive UI, batch mode or a
// test. The core never includes UI or platform headers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tavro {

// Key codes the core compares with (full table in the UI).
constexpr int Key_esc = 27;
constexpr int Key_enter = 13;
constexpr int Key_alt_h = 163;

enum class Report_kind : std::uint8_t {
    Plain,      // direct address, port, stack, nesting, illegal opcode ...
    Queued,     // CODE and XDATA reports: a queued key answers, the cursor is kept
};

// Questions the core and the run control ask; the host words them.
enum class Prompt_kind : std::uint8_t {
    Power_down,         // Key_alt_h: reset and run on from 0000; Key_esc: stop
    Printer_not_ready,  // any key: the listing tries the printer once more
};

// What a run is doing, on show until Restore_message.
enum class Run_message : std::uint8_t {
    Go,          // a Go runs; space stops it
    Trace_over,  // a Step runs through a call; space stops it
    Idle,        // IDLE waits for an interrupt or ESC
};

// Why a run ended, as the run control found it.
enum class Stop_kind : std::uint8_t {
    None,         // a Step ended, or a report was answered with ESC
    Condition,    // "Condition k"
    Break_point,  // "Break Point k"
    User,         // "Stopped by user"
};

struct Stop_reason {
    Stop_kind kind = Stop_kind::None;
    int number = 0;  // register 1..5 for Condition and Break_point
    std::string Text() const {  // the status text, empty for None
        switch (kind) {
        case Stop_kind::Condition: return "Condition " + std::to_string(number);
        case Stop_kind::Break_point: return "Break Point " + std::to_string(number);
        case Stop_kind::User: return "Stopped by user";
        case Stop_kind::None: break;
        }
        return {};
    }
    friend bool operator==(const Stop_reason&, const Stop_reason&) = default;
};

// Long file operations that count the address they are at.
enum class Progress_kind : std::uint8_t {
    Disassembly,  // the disassembly listing
    Hex_save,     // SAVE of a HEX file
};

struct Report {
    std::string_view line1;
    std::string_view line2;       // empty when there is no second line
    Report_kind kind = Report_kind::Plain;
    bool refresh_first = false;   // panels refreshed before the report
    bool with_pc = false;         // the screen names pc as the second line
    std::uint16_t pc = 0;         // the instruction that met it (Report_stop_or_continue)
};

class Host {
public:
    virtual ~Host() = default;

    // Shows a core report and asks ESC (stop) or Enter (continue).
    // Returns true when the run is to stop; the core sets Stop_request.
    virtual bool Stop_or_continue(const Report& report) = 0;

    // Asks and waits for an answer; returns the key taken.
    virtual int Prompt(Prompt_kind kind) = 0;

    // Keyboard poll during a run: the character of a waiting key, or 0.
    // Must be cheap when no key is waiting.
    virtual int Poll_key() { return 0; }

    // Display calls; a headless host ignores them.
    virtual void Refresh_state(bool /*full*/) {}
    virtual void Show_message(std::string_view /*text*/) {}
    virtual void Show_run_message(Run_message /*message*/) {}
    virtual void Restore_message() {}
    virtual void Show_nesting() {}
    // A call or entry found the nesting table full (Max_nesting entries).
    virtual void Show_nesting_full() {}
    virtual void Show_interrupt_level(int /*source*/, int /*level*/) {}
    virtual void Clear_interrupt_level(int /*level*/) {}
    virtual void Add_code_line(std::uint16_t /*address*/, std::uint8_t /*attribute*/) {}
    virtual void Code_line_back() {}  // next code line overwrites the grey preview
    virtual void Clear_state_display(bool /*keep_code_list*/) {}
    virtual void Prepare_run_screen(bool /*watch*/) {}
    virtual void Show_break_cond() {}
    // The GO mode (0 fast, 1 trace, 2 watch) or the trace-over setting changed.
    virtual void Show_go_mode(std::uint8_t /*run_mode*/) {}
    virtual void Show_trace_mode(std::uint8_t /*trace_over*/) {}
    // A run ended by a break point, a condition or the user (never None).
    virtual void Show_stop_reason(const Stop_reason& /*reason*/) {}
    virtual void Redraw_after_reset() {}  // the redraws that follow Hardware_reset
    virtual void Trace_listing_line(std::uint16_t /*address*/) {}

    // The address a long file operation has reached.
    virtual void Show_progress(Progress_kind /*kind*/, std::uint16_t /*address*/) {}

    // A character the serial port finished sending (batch --serial-out).
    virtual void Serial_sent(std::uint8_t /*ch*/, std::uint8_t /*ninth*/) {}

    // Printer status for the trace listing to the printer (ready = 90 hex).
    virtual bool Printer_ready() { return false; }

    // The speed factor of a run: cleared as the run starts, then either
    // shown (real time over simulated time, rounded) or left out when the
    // run was too short or a report came.
    virtual void Speed_field_reset() {}
    virtual void Speed_field_show(long /*factor*/) {}
    virtual void Speed_field_clear_tail() {}
};

// Answers every report with Enter and a power down with a reset.
class Null_host : public Host {
public:
    bool Stop_or_continue(const Report&) override { return false; }
    int Prompt(Prompt_kind kind) override { return kind == Prompt_kind::Power_down ? Key_alt_h : 0; }
};

}  // namespace tavro
