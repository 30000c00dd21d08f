#include "ui/keyboard.h"

#include "platform/printer.h"
#include "ui/ui.h"

namespace tavro {

int Read_raw_key(Ui& ui) {
    Key_state& k = ui.keys;
    Update_beside_panes(ui, false);
    ui.terminal.Present(ui.screen, true);
    Input_event ev = ui.terminal.Wait_event(ui.screen);
    switch (ev.kind) {
        case Input_event::Key:
            k.Last_was_keystroke = true;
            k.Last_raw_key = ev.raw;
            return ev.key;
        case Input_event::Click:
            k.Last_was_keystroke = false;
            k.Last_raw_key = 0;
            k.Mouse_row = ev.row;
            k.Mouse_column = ev.column;
            k.Mouse_button = ev.button;
            return ev.button == 1 ? Key_return : Key_escape;
        case Input_event::None:
            break;
    }
    throw Input_exhausted{};
}

int Typed_case(const Ui& ui, int key) {
    if (key >= 'A' && key <= 'Z' && ui.keys.Last_raw_key == key + 32) return key + 32;
    return key;
}

void Push_key(Ui& ui, int key) { ui.keys.Key_queue.push_back(key); }

int Pop_key(Ui& ui) {
    auto& queue = ui.keys.Key_queue;
    if (queue.empty()) {
        Text_screen& s = ui.screen;
        s.Put_text(s.cursor_row, s.cursor_column,
                   " pokus o odebrani prvku z prazdneho zasobniku ", s.colour);
        return Key_none;
    }
    int key = queue.back();
    queue.pop_back();
    return key;
}

bool Key_queue_empty(const Ui& ui) { return ui.keys.Key_queue.empty(); }

int Poll_run_key(Ui& ui) {
    if (ui.serial_view.active) return Serial_view_poll(ui);
    if (ui.source_view.active) return Source_view_poll(ui);
    Update_beside_panes(ui, true);
    ui.terminal.Present(ui.screen, false);
    Input_event ev = ui.terminal.Poll_key(ui.screen);
    if (ev.kind != Input_event::Key) return 0;
    ui.terminal.Flush_keys();
    return ev.key >= 128 ? 0 : ev.raw;
}

bool Key_pressed(Ui& ui) { return ui.terminal.Key_waiting(); }

void Mouse_reset(Ui& ui) { ui.keys.Mouse_present = ui.terminal.Mouse_present(); }

void Delay(Ui& ui, int tenths) {
    Update_beside_panes(ui, false);
    ui.terminal.Present(ui.screen, true);
    if (tenths > 0) ui.terminal.Delay_ms(tenths * 100);
}

void Start_run_clock(Ui& ui) { ui.keys.Run_clock_start = ui.terminal.Clock_seconds(); }

double Run_clock_elapsed(Ui& ui) {
    return ui.terminal.Clock_seconds() - ui.keys.Run_clock_start;
}

void Cursor_hidden(Ui& ui) {
    ui.screen.cursor_start = 32;
    ui.screen.cursor_end = 0;
}

void Cursor_normal(Ui& ui) {
    ui.screen.cursor_start = 6;
    ui.screen.cursor_end = 7;
}

}  // namespace tavro

namespace tavro {

bool Monochrome_adapter(const Ui& ui) { return ui.terminal.Monochrome(); }

bool Printer_ready() { return Printer_status() == Printer_ready_status; }

}  // namespace tavro
