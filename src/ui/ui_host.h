// The core's Host as the interactive program answers it: reports in the
// Report_field with the stop-or-continue prompt, messages and prompts on row
// 25, the panels of the main screen, and the keyboard poll of a run.
#pragma once

#include <cstddef>

#include "core/host.h"
#include "debug/run_control.h"
#include "ui/real_time.h"

namespace tavro {

struct Ui;
class Terminal;

class Ui_host final : public Host {
public:
    explicit Ui_host(Ui& ui) : ui_(ui) {}

    bool Stop_or_continue(const Report& report) override;
    int Prompt(Prompt_kind kind) override;
    int Poll_key() override;

    void Refresh_state(bool full) override;
    void Show_message(std::string_view text) override;
    void Show_run_message(Run_message message) override;
    void Restore_message() override;
    void Show_nesting() override;
    void Show_nesting_full() override;
    void Show_interrupt_level(int source, int level) override;
    void Clear_interrupt_level(int level) override;
    void Add_code_line(std::uint16_t address, std::uint8_t attribute) override;
    void Code_line_back() override;
    void Clear_state_display(bool keep_code_list) override;
    void Prepare_run_screen(bool watch) override;
    void Show_break_cond() override;
    void Show_stop_reason(const Stop_reason& reason) override;
    void Show_go_mode(std::uint8_t run_mode) override;
    void Show_trace_mode(std::uint8_t trace_over) override;
    void Redraw_after_reset() override;
    void Show_progress(Progress_kind kind, std::uint16_t address) override;
    void Trace_listing_line(std::uint16_t address) override;
    bool Printer_ready() override;
    void Speed_field_reset() override;
    void Speed_field_show(long factor) override;
    void Speed_field_clear_tail() override;

    // A CODE or XDATA report answered with ESC leaves one ESC queued so that
    // the rest of the operation stops without asking. Once the operation is
    // over it is dropped: the menu system would take it and close the
    // pull-down the loop has just opened again.
    void Drop_report_escape();

private:
    // Real time on: waits while the simulated clock is ahead of the wall clock.
    void Pace_run();

    Ui& ui_;
    std::size_t escape_depth_ = 0;  // queue size right after that ESC; 0 none
    Real_time_pacer pacer_;
};

// The speed factor's clock: the terminal's, so tests can inject time.
class Terminal_wall_clock final : public Wall_clock {
public:
    explicit Terminal_wall_clock(Terminal& terminal) : terminal_(terminal) {}
    double Seconds() override;

private:
    Terminal& terminal_;
};

// The text of the stop-or-continue prompt.
inline constexpr std::string_view Stop_or_continue_text =
    "Press $ 27ESC$ to stop, $ 13Return$ to continue ...";

}  // namespace tavro
