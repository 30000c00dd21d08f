#include "ui/history_actions.h"

#include <cstdio>
#include <string>

#include "debug/history.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/state_display.h"
#include "ui/ui.h"

namespace tavro {
namespace {

using L = Screen_layout;

constexpr int Half_second = 5;  // tenths
constexpr std::uint8_t Executed_attribute = 0x0F;
constexpr std::uint8_t Preview_attribute = 0x07;

void Brief_message(Ui& ui, std::string_view text) {
    Show_message(ui, text);
    Delay(ui, Half_second);
    Restore_message(ui);
}

}  // namespace

void Show_history_position(Ui& ui) {
    History* const history = ui.sim.dbg.history;
    if (history == nullptr) return;
    Clear_code_list(ui);
    for (const std::uint16_t address : history->Recent_addresses(ui.sim, 7))
        Add_code_line(ui, address, Executed_attribute);
    Add_code_line(ui, ui.sim.m.PC, Preview_attribute);
    Code_line_back(ui);
    Clear_interrupt_level(ui, 1);
    Clear_interrupt_level(ui, 2);
    const Machine_state& m = ui.sim.m;
    for (int i = 1; i <= m.last_nesting && i <= Max_nesting; ++i) {
        const Nesting_entry& e = m.Nesting_table[static_cast<std::size_t>(i)];
        if (e.kind != Nesting_call) Show_interrupt_level(ui, e.kind, e.level);
    }
    Refresh_state(ui, true);
    const std::uint64_t back = history->Present() - history->Position();
    char text[40];
    if (back == 0) {
        std::snprintf(text, sizeof text, "History: present");
    } else {
        std::snprintf(text, sizeof text, "History: -%llu instr.",
                      static_cast<unsigned long long>(back));
    }
    Status_row(ui, L::Break_row, text, Attr_value);
}

void Step_back_action(Ui& ui) {
    History* const history = ui.sim.dbg.history;
    if (history == nullptr || !history->Step_back(ui.sim, 1)) {
        Brief_message(ui, "  No earlier state in the history ...");
        return;
    }
    Show_history_position(ui);
}

void Back_to_break_action(Ui& ui) {
    History* const history = ui.sim.dbg.history;
    if (history == nullptr) return;
    Show_message(ui, "  Back to the last break ...");
    int number = 0;
    const Back_result r = history->Back_to_last_break(ui.sim, &number);
    Restore_message(ui);
    if (r == Back_result::Nothing) {
        Brief_message(ui, "  No earlier state in the history ...");
        return;
    }
    Show_history_position(ui);
    if (r == Back_result::Found) {
        const Stop_reason reason = number < 0 ? Stop_reason{Stop_kind::Break_point, -number}
                                              : Stop_reason{Stop_kind::Condition, number};
        ui.sim.host->Show_stop_reason(reason);
    } else {
        Brief_message(ui, "  No break before, at the oldest state kept ...");
    }
}

}  // namespace tavro
