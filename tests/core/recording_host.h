// A host that answers every report the same way and writes down what the
// core showed, one short string per event.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/host.h"

namespace tavro::testing {

// Events: "R:line1|line2" a report ("R!:" refreshed first, "Q:" queued,
// "|pc=0100" its PC when the screen names it),
// "NF" the nesting table full, "M:text" a message, "RM:idle" a run message,
// "CLR" the state display cleared keeping the code list, "LVL:n" an
// interrupt level cleared.
class Recording_host : public Host {
public:
    bool answer_stop = false;
    std::vector<std::string> events;
    int nesting_shown = 0;

    bool Stop_or_continue(const Report& r) override {
        std::string e = r.kind == Report_kind::Queued ? "Q:" : r.refresh_first ? "R!:" : "R:";
        e += r.line1;
        if (!r.line2.empty()) {
            e += '|';
            e += r.line2;
        }
        if (r.with_pc) {
            char pc[16];
            std::snprintf(pc, sizeof pc, "|pc=%04X", r.pc);
            e += pc;
        }
        events.push_back(e);
        return answer_stop;
    }
    int Prompt(Prompt_kind kind) override {
        return kind == Prompt_kind::Power_down ? Key_alt_h : 0;
    }
    void Show_nesting_full() override { events.push_back("NF"); }
    void Show_message(std::string_view text) override { events.push_back("M:" + std::string(text)); }
    void Show_run_message(Run_message message) override {
        events.push_back(message == Run_message::Go           ? "RM:go"
                         : message == Run_message::Trace_over ? "RM:trace_over"
                                                              : "RM:idle");
    }
    void Clear_state_display(bool keep) override { events.push_back(keep ? "CLR" : "CLR-ALL"); }
    void Clear_interrupt_level(int level) override {
        events.push_back("LVL:" + std::to_string(level));
    }
    void Show_nesting() override { ++nesting_shown; }

    std::string Joined() const {
        std::string out;
        for (const auto& e : events) out += (out.empty() ? "" : ";") + e;
        return out;
    }
};

}  // namespace tavro::testing
