#include "ui/main_loop.h"

#include <filesystem>

#include "debug/run_control.h"
#include "files/pick_list.h"
#include "ui/accessories.h"
#include "ui/actions.h"
#include "ui/file_actions.h"
#include "ui/history_actions.h"
#include "ui/keyboard.h"
#include "ui/message_line.h"
#include "ui/options_actions.h"
#include "ui/program_code_view.h"
#include "ui/record_actions.h"
#include "ui/startup.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/ui_host.h"
#include "ui/ui_settings.h"
#include "ui/windows.h"

namespace tavro {
namespace {

constexpr int Half_second = 5;  // tenths

// A short message while a switch takes effect.
template <typename Change>
void With_message(Ui& ui, std::string_view text, Change change) {
    Show_message(ui, text);
    change();
    Delay(ui, Half_second);
    Restore_message(ui);
}

void Toggle_language(Ui& ui) {
    // The editors take their bilingual headings from Language when they draw.
    if (ui.Language == 1) {
        Show_message(ui, "  Zmena Cesky  ...");
        ui.Language = 0;
    } else {
        Show_message(ui, "  Change English  ...");
        ui.Language = 1;
    }
    Delay(ui, Half_second);
    Restore_message(ui);
}

std::string Absolute_path(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(name, ec);
    return ec ? name : path.lexically_normal().string();
}

void Run_action(Ui& ui, Action code, Wall_clock& clock) {
    Simulator& sim = ui.sim;
    switch (code) {
    case Action::File_menu:
    case Action::Memory_menu:
    case Action::Break_menu:
    case Action::Run_menu:
    case Action::Interrupt_menu:
    case Action::Options_menu:
        Open_window(ui, Pull_down_for_code(code));
        return;
    case Action::Quit:
        Quit_sequence(ui);
        return;

    // Break menu
    case Action::Program_code:
        Close_window(ui);
        Program_code_view(ui);
        Open_window(ui, Window_id::Break_menu);
        return;
    case Action::Go_mode:
        With_message(ui, "  Change Go mode  ...", [&] { Next_run_mode(sim); });
        return;
    case Action::Trace_ovr_in:
        With_message(ui, "  Change Trace over/in ...", [&] { Toggle_trace_over(sim); });
        return;
    // Beyond the codes of the original menus: recording and counts.
    case Action::Record:
        Record_start_or_stop(ui);
        return;
    case Action::Record_names_enter:
        Record_names_accepted(ui);
        return;
    case Action::Exec_counts:
        Toggle_code_counts(ui);
        return;

    // Run menu
    case Action::Go:
        Go(sim, clock);
        // Started from the serial terminal or the source view: back to it,
        // and Go again from there.
        for (;;) {
            int again = 0;
            if (ui.serial_view.active) again = Serial_view(ui);
            else if (ui.source_view.active) again = Source_view(ui);
            if (again != Key_alt_g) break;
            Go(sim, clock);
        }
        return;
    case Action::Step:
        Step(sim, clock);
        return;
    // Break / Step back and Rev to break redraw the panels under the
    // pull-down: it is closed meanwhile and opened again over them.
    case Action::Step_back:
    case Action::Rev_to_break: {
        const bool reopen = Window_depth(ui) > 1 && Top_window(ui).source == Window_id::Break_menu;
        if (reopen) Close_window(ui);
        if (code == Action::Step_back) {
            Step_back_action(ui);
        } else {
            Back_to_break_action(ui);
        }
        if (reopen) Open_window(ui, Window_id::Break_menu);
        return;
    }

    // Interrupt menu
    case Action::Eng_czech:
        Toggle_language(ui);
        return;

    // Options menu
    case Action::Reset_hardw:
        Reset_hardware(ui);
        return;
    case Action::Frequency:
        Open_frequency(ui);
        return;
    case Action::Frequency_mhz_enter:
        Accept_frequency(ui);
        return;
    case Action::Reset_timer:
        Reset_timer(ui);
        return;
    case Action::Res_nesting:
        Reset_nesting(ui);
        return;
    case Action::Autor_info:
        Information_window(ui);
        return;
    case Action::Real_time:
        Toggle_real_time(ui);
        return;

    case Action::Empty:
        Alert_line(ui, Empty_slot_alert);
        return;
    default:
        break;
    }
    if (File_action(ui, code)) return;
    if (Register_editor_action(ui, code)) return;
    Tool_editor_action(ui, code);
}

}  // namespace

void Main_action(Ui& ui, Action code, Wall_clock& clock) {
    Run_action(ui, code, clock);
    if (auto* host = dynamic_cast<Ui_host*>(ui.sim.host)) host->Drop_report_escape();
}

void Quit_sequence(Ui& ui) {
    ui.Message_text = Quit_question;
    Open_window(ui, Window_id::Information_box);
    const int key = Read_key(ui);
    Close_window(ui);
    if (key != 'Y') return;

    // The two memories belong to the simulator and are released with it.
    ui.Quit_flag = true;
    Stop_recording_at_quit(ui);
    Write_pick_list_at_quit(ui);
    if (Window_depth(ui) > 1) Close_window(ui);  // the File pull-down
    Restore_screen_snapshot(ui.screen, ui.layout.Snapshot_b, true);
    ui.terminal.Present(ui.screen, true);
    Close_trace_listing(ui);
}

void Main_loop(Ui& ui, const std::vector<std::string>& load_first) {
    Terminal_wall_clock clock(ui.terminal);
    ui.Quit_flag = false;
    Reset_window_stack(ui, Window_id::Main_menu_bar);
    for (const std::string& name : load_first) {
        ui.names.Load_name = name;
        Load_hex_and_show(ui, Absolute_path(name));
    }
    while (!ui.Quit_flag) Main_action(ui, Select_action(ui), clock);
}

}  // namespace tavro
