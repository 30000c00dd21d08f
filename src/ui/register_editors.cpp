// The main loop's rows for the Break menu dialogs and the SFR bit editors.
#include "ui/actions.h"
#include "ui/register_editors.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

// Each editor's codes: open, then typed, Enter, ESC, F10, F9 from its first.
struct Sfr_codes {
    Sfr_editor_kind kind;
    int open;
    int first;
};

constexpr Sfr_codes Sfr_code_table[] = {
    {Sfr_editor_kind::Tcon, 75, 93},  {Sfr_editor_kind::Ie, 76, 98},
    {Sfr_editor_kind::Ip, 77, 103},   {Sfr_editor_kind::Scon, 78, 108},
    {Sfr_editor_kind::Pcon, 79, 113}, {Sfr_editor_kind::Tmod, 80, 118},
    {Sfr_editor_kind::T2con, 220, 221},  // in the Interrupt menu only with timer 2
};

// The dialog and the Interrupt pull-down close, the SFR panels show the saved
// values, and the pull-down opens again on top of them.
void Save_close(Ui& ui) {
    Close_window(ui);
    Close_window(ui);
    Show_sfr_detail(ui, true);
    Open_window(ui, Window_id::Interrupt_menu);
}

bool Sfr_action(Ui& ui, int code) {
    for (const Sfr_codes& c : Sfr_code_table) {
        if (code == c.open) {
            Sfr_open(ui, c.kind);
            return true;
        }
        if (code < c.first || code > c.first + 4) continue;
        switch (code - c.first) {
        case 0: break;  // typed key or cursor move: the form moved its cursor
        case 1: Sfr_change(ui, c.kind); break;
        case 2:
            if (Sfr_save(ui, c.kind)) Save_close(ui);
            break;
        case 3: break;  // F10: the copy is dropped
        case 4: Sfr_renew(ui, c.kind); break;
        }
        return true;
    }
    return false;
}

}  // namespace

bool Register_editor_action(Ui& ui, int code) {
    switch (code) {
    case 183: Break_open(ui); return true;
    case 189: Break_draw(ui); return true;
    case 190: Break_step(ui); return true;
    case 191: Break_change(ui); return true;
    case 192: Break_save(ui); return true;
    case 193: return true;
    case 184: Cond_open(ui); return true;
    case 194: Cond_draw(ui); return true;
    case 195: Cond_step(ui); return true;
    case 196: Cond_change(ui); return true;
    case 197: Cond_save(ui); return true;
    case 198: return true;
    case 199: Cond_accept(ui); return true;
    default: return Sfr_action(ui, code);
    }
}

}  // namespace tavro
