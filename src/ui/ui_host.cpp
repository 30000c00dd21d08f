#include "ui/ui_host.h"

#include <algorithm>
#include <cstdio>

#include "platform/terminal.h"
#include "ui/file_actions.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/state_display.h"
#include "ui/ui.h"

namespace tavro {
namespace {

using L = Screen_layout;

constexpr int Speed_row = 24;
constexpr std::uint8_t Ch_horizontal = 196;

void Speed_frame(Ui& ui, int first_column) {
    for (int column = first_column; column <= 15; ++column)
        ui.screen.At(Speed_row, column) = Cell{Ch_horizontal, Attr_label};
}

}  // namespace

bool Ui_host::Stop_or_continue(const Report& report) {
    Text_screen& s = ui_.screen;
    const bool queued = report.kind == Report_kind::Queued;
    const int cursor_row = s.cursor_row, cursor_column = s.cursor_column;

    if (report.refresh_first) tavro::Refresh_state(ui_, true);
    Report_field(ui_, 0, report.line1);
    char pc_line[16] = "";
    if (report.with_pc) std::snprintf(pc_line, sizeof pc_line, "PC = %04X", report.pc);
    const std::string_view line2 = report.with_pc ? std::string_view(pc_line) : report.line2;
    const bool two_lines = !line2.empty();
    if (two_lines) Report_field(ui_, 1, line2);

    int answer;
    if (queued && !Key_queue_empty(ui_)) {
        answer = Pop_key(ui_);
    } else {
        answer = tavro::Prompt(ui_, Stop_or_continue_text, {Key_escape, Key_return});
    }
    const bool stop = answer == Key_escape;
    // Further CODE and XDATA reports of the same run stop without asking.
    if (queued && stop) {
        Push_key(ui_, Key_escape);
        escape_depth_ = ui_.keys.Key_queue.size();
    }

    if (!stop && ui_.sim.run.Stop_request == 0) tavro::Prepare_run_screen(ui_, true);
    tavro::Status_row(ui_, L::Report_first_row, " ", Attr_value);
    if (two_lines) tavro::Status_row(ui_, L::Report_last_row, " ", Attr_value);
    if (queued) {
        s.cursor_row = cursor_row;
        s.cursor_column = cursor_column;
    }
    return stop;
}

void Ui_host::Drop_report_escape() {
    auto& queue = ui_.keys.Key_queue;
    if (escape_depth_ != 0 && queue.size() == escape_depth_ && queue.back() == Key_escape)
        queue.pop_back();
    escape_depth_ = 0;
}

int Ui_host::Prompt(Prompt_kind kind) {
    switch (kind) {
    case Prompt_kind::Power_down:
        return tavro::Prompt(
            ui_, " Power Down mode has been set. Do Reset Hardware $163AltH$ or press $ 27ESC$ ...",
            {Key_alt_h, Key_esc});
    case Prompt_kind::Printer_not_ready:
        break;
    }
    return tavro::Prompt(ui_, " Printer not ready. Press any key ...", {});
}

int Ui_host::Poll_key() {
    ui_.serial_view.line.Pump_output();
    if (ui_.Real_time) Pace_run();
    return Poll_run_key(ui_);
}

// At most a few frames at a time, so that keys and the screen stay as lively
// as in any Go; the rest of a long wait comes at the next polls.
void Ui_host::Pace_run() {
    constexpr double longest_wait = 0.05;
    const double wait = pacer_.Wait(ui_.terminal.Clock_seconds(), Total_cycles(ui_.sim.m), ui_.sim.m.Tcy);
    if (wait >= 0.001) ui_.terminal.Delay_ms(static_cast<int>(std::min(wait, longest_wait) * 1000.0));
}

void Ui_host::Refresh_state(bool full) { tavro::Refresh_state(ui_, full); }
void Ui_host::Show_message(std::string_view text) { tavro::Show_message(ui_, text); }
void Ui_host::Restore_message() { tavro::Restore_message(ui_); }

void Ui_host::Show_run_message(Run_message message) {
    switch (message) {
    case Run_message::Go: tavro::Show_message(ui_, "  GO, press space to stop ..."); return;
    case Run_message::Trace_over:
        tavro::Show_message(ui_, "  Trace over, press space to stop ...");
        return;
    case Run_message::Idle:
        tavro::Show_message(ui_, "  IDLE mode has been set, Interrupt expected or press ESC ...");
        return;
    }
}

void Ui_host::Show_nesting() { tavro::Show_nesting(ui_); }

void Ui_host::Show_nesting_full() {
    char text[32];
    std::snprintf(text, sizeof text, "More then %4d Nestings", Max_nesting);
    Report_field(ui_, 0, text);
}

void Ui_host::Show_interrupt_level(int source, int level) {
    tavro::Show_interrupt_level(ui_, source, level);
}

void Ui_host::Clear_interrupt_level(int level) { tavro::Clear_interrupt_level(ui_, level); }

void Ui_host::Add_code_line(std::uint16_t address, std::uint8_t attribute) {
    tavro::Add_code_line(ui_, address, attribute);
}

void Ui_host::Code_line_back() { tavro::Code_line_back(ui_); }

void Ui_host::Clear_state_display(bool keep_code_list) {
    tavro::Clear_state_display(ui_, keep_code_list);
}

void Ui_host::Prepare_run_screen(bool watch) { tavro::Prepare_run_screen(ui_, watch); }
void Ui_host::Show_break_cond() { tavro::Show_break_cond(ui_); }

// Both rows show the settings, which the calls have just changed.
void Ui_host::Show_go_mode(std::uint8_t) { tavro::Show_go_mode(ui_); }
void Ui_host::Show_trace_mode(std::uint8_t) { tavro::Show_trace_mode(ui_); }

// The reason takes the break row until the next redraw of that row.
void Ui_host::Show_stop_reason(const Stop_reason& reason) {
    // "Break Point 1 at _main" where the row has room for the name.
    constexpr std::size_t Room = L::Status_last_column - L::Status_first_column + 1;
    std::string text = reason.Text();
    if (reason.kind == Stop_kind::Break_point && reason.number >= 1 && reason.number <= 5) {
        const Break_reg& b = ui_.sim.dbg.Break_regs[static_cast<std::size_t>(reason.number - 1)];
        const std::string* name = b.Mem == Mark_pc ? ui_.symbols.Name_at(b.Address) : nullptr;
        if (name != nullptr && text.size() + 4 + name->size() <= Room) text += " at " + *name;
    }
    tavro::Status_row(ui_, L::Break_row, text, Attr_value);
}
void Ui_host::Redraw_after_reset() { tavro::Redraw_after_reset(ui_); }

// The address stands on the message line behind the operation's text.
void Ui_host::Show_progress(Progress_kind kind, std::uint16_t address) {
    constexpr int Disassembly_column = 40, Hex_save_column = 44;
    constexpr std::uint8_t Progress_attribute = 0x7F;
    const int column = kind == Progress_kind::Disassembly ? Disassembly_column : Hex_save_column;
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(address));
    ui_.screen.Put_text(L::Message_row, column, text, Progress_attribute);
}

void Ui_host::Trace_listing_line(std::uint16_t address) {
    Write_trace_listing_line(ui_, address);
}

bool Ui_host::Printer_ready() { return tavro::Printer_ready(); }

void Ui_host::Speed_field_reset() {
    pacer_.Restart();  // every run starts here
    Speed_frame(ui_, 3);
    ui_.screen.cursor_row = Speed_row;
    ui_.screen.cursor_column = 3;
    ui_.screen.colour = Attr_value;
}

void Ui_host::Speed_field_show(long factor) {
    Speed_frame(ui_, 5);
    char text[24];
    std::snprintf(text, sizeof text, "%2ld", factor);
    ui_.screen.Put_text(Speed_row, 3, text, Attr_value);
}

void Ui_host::Speed_field_clear_tail() { Speed_frame(ui_, 5); }

double Terminal_wall_clock::Seconds() { return terminal_.Clock_seconds(); }

}  // namespace tavro
