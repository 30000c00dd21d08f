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

struct Report {
    std::string_view line1;
    std::string_view line2;       // empty when there is no second line
    Report_kind kind = Report_kind::Plain;
    bool refresh_first = false;   // panels refreshed before the report
};

class Host {
public:
    virtual ~Host() = default;

    // Shows a core report and asks ESC (stop) or Enter (continue).
    // Returns true when the run is to stop; the core sets Stop_request.
    virtual bool Stop_or_continue(const Report& report) = 0;

    // A prompt with a fixed set of accepted keys; returns the key taken.
    virtual int Prompt(std::string_view text, std::initializer_list<int> keys) = 0;

    // Keyboard poll during a run: the character of a waiting key, or 0.
    // Must be cheap when no key is waiting.
    virtual int Poll_key() { return 0; }

    // Display calls; a headless host ignores them.
    virtual void Refresh_state(bool /*full*/) {}
    virtual void Show_message(std::string_view /*text*/) {}
    virtual void Restore_message() {}
    virtual void Status_row(int /*row*/, int /*column*/, std::string_view /*text*/,
                            std::uint8_t /*attribute*/) {}
    virtual void Show_nesting() {}
    virtual void Show_interrupt_level(int /*source*/, int /*level*/) {}
    virtual void Clear_interrupt_level(int /*level*/) {}
    virtual void Add_code_line(std::uint16_t /*address*/, std::uint8_t /*attribute*/) {}
    virtual void Code_line_back() {}  // next code line overwrites the grey preview
    virtual void Clear_state_display(bool /*keep_code_list*/) {}
    virtual void Prepare_run_screen(bool /*watch*/) {}
    virtual void Show_break_cond() {}
    virtual void Redraw_after_reset() {}  // the redraws that follow Hardware_reset
    virtual void Trace_listing_line(std::uint16_t /*address*/) {}
    // The loaded program's label at a CODE address; empty without symbols.
    virtual std::string Code_name(std::uint16_t /*address*/) { return {}; }

    // A character the serial port finished sending (batch --serial-out).
    virtual void Serial_sent(std::uint8_t /*ch*/, std::uint8_t /*ninth*/) {}

    // Printer status for the trace listing to the printer (ready = 90 hex).
    virtual bool Printer_ready() { return false; }

    // Row 24 speed field of a run: Speed_field_reset draws columns 3..15 as
    // frame and puts the cursor at column 3; Speed_field_show draws columns
    // 5..15 as frame and the factor right-aligned in 2 columns from column 3;
    // Speed_field_clear_tail draws columns 5..15 as frame only.
    virtual void Speed_field_reset() {}
    virtual void Speed_field_show(long /*factor*/) {}
    virtual void Speed_field_clear_tail() {}
};

// Answers every report with Enter and every prompt with its first key.
class Null_host : public Host {
public:
    bool Stop_or_continue(const Report&) override { return false; }
    int Prompt(std::string_view, std::initializer_list<int> keys) override {
        return keys.size() ? *keys.begin() : 0;
    }
};

}  // namespace tavro
