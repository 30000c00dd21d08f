// A host for instruction cycle and peripheral tests: scripted keys and
// answers, and a record of what the core asked to show.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/host.h"

namespace tavro::test {

class Cycle_test_host : public Host {
public:
    // Keys handed out by Poll_key, one per poll; 0 when none is left.
    std::deque<int> poll_keys;
    int polls = 0;
    // When set, the instruction count at each poll is kept too.
    const long* instruction_counter = nullptr;
    std::vector<long> polls_at;
    // Answers to Stop_or_continue: true = ESC. Enter when none is left.
    std::deque<bool> stop_answers;
    std::vector<std::string> reports;  // line1 + "|" + line2
    std::vector<bool> report_refresh_first;
    // Key taken by Prompt.
    int prompt_answer = Key_alt_h;
    std::vector<Prompt_kind> prompts;
    std::vector<std::string> messages;
    int restores = 0;
    std::vector<bool> refreshes;
    std::vector<bool> run_screens;  // Prepare_run_screen(watch)
    int break_cond_shown = 0;
    int reset_redraws = 0;
    int nesting_shown = 0;
    int nesting_full_shown = 0;
    std::vector<std::pair<int, int>> levels_shown;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> code_lines;
    int code_line_backs = 0;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sent;
    // When set, the cycle count at each character sent is kept too.
    const std::int32_t* clock = nullptr;
    std::vector<std::int32_t> sent_at;

    bool Stop_or_continue(const Report& r) override {
        reports.push_back(std::string(r.line1) + "|" + std::string(r.line2));
        report_refresh_first.push_back(r.refresh_first);
        if (stop_answers.empty()) return false;
        const bool stop = stop_answers.front();
        stop_answers.pop_front();
        return stop;
    }
    int Prompt(Prompt_kind kind) override {
        prompts.push_back(kind);
        return prompt_answer;
    }
    int Poll_key() override {
        ++polls;
        if (instruction_counter) polls_at.push_back(*instruction_counter);
        if (poll_keys.empty()) return 0;
        const int k = poll_keys.front();
        poll_keys.pop_front();
        return k;
    }
    void Refresh_state(bool full) override { refreshes.push_back(full); }
    void Show_message(std::string_view text) override { messages.emplace_back(text); }
    void Show_run_message(Run_message message) override {
        messages.emplace_back(message == Run_message::Go           ? "run:go"
                              : message == Run_message::Trace_over ? "run:trace_over"
                                                                   : "run:idle");
    }
    void Restore_message() override { ++restores; }
    void Show_nesting() override { ++nesting_shown; }
    void Show_nesting_full() override { ++nesting_full_shown; }
    void Show_interrupt_level(int source, int level) override {
        levels_shown.emplace_back(source, level);
    }
    void Add_code_line(std::uint16_t address, std::uint8_t attr) override {
        code_lines.emplace_back(address, attr);
    }
    void Code_line_back() override { ++code_line_backs; }
    void Prepare_run_screen(bool watch) override { run_screens.push_back(watch); }
    void Show_break_cond() override { ++break_cond_shown; }
    void Redraw_after_reset() override { ++reset_redraws; }
    void Serial_sent(std::uint8_t ch, std::uint8_t ninth) override {
        sent.emplace_back(ch, ninth);
        if (clock) sent_at.push_back(*clock);
    }
};

}  // namespace tavro::test
