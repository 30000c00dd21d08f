// The main loop's rows for the Break menu dialogs and the SFR bit editors.
#include "ui/actions.h"
#include "ui/register_editors.h"
#include "ui/state_display.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tavro {
namespace {

struct Sfr_codes {
    Sfr_editor_kind kind;
    const Form_actions& codes;
};

constexpr Sfr_codes Sfr_code_table[] = {
    {Sfr_editor_kind::Tcon, Tcon_actions}, {Sfr_editor_kind::Ie, Ie_actions},
    {Sfr_editor_kind::Ip, Ip_actions},     {Sfr_editor_kind::Scon, Scon_actions},
    {Sfr_editor_kind::Pcon, Pcon_actions}, {Sfr_editor_kind::Tmod, Tmod_actions},
    {Sfr_editor_kind::T2con, T2con_actions},  // in the Interrupt menu only with timer 2
};

// The dialog and the Interrupt pull-down close, the SFR panels show the saved
// values, and the pull-down opens again on top of them.
void Save_close(Ui& ui) {
    Close_window(ui);
    Close_window(ui);
    Show_sfr_detail(ui, true);
    Open_window(ui, Window_id::Interrupt_menu);
}

bool Sfr_action(Ui& ui, Action code) {
    for (const Sfr_codes& c : Sfr_code_table) {
        const Form_actions& a = c.codes;
        if (code == a.open) {
            Sfr_open(ui, c.kind);
        } else if (code == a.typed) {
            // typed key or cursor move: the form moved its cursor
        } else if (code == a.enter) {
            Sfr_change(ui, c.kind);
        } else if (code == a.escape) {
            if (Sfr_save(ui, c.kind)) Save_close(ui);
        } else if (code == a.f10) {
            // the copy is dropped
        } else if (code == a.f9) {
            Sfr_renew(ui, c.kind);
        } else {
            continue;
        }
        return true;
    }
    return false;
}

}  // namespace

bool Register_editor_action(Ui& ui, Action code) {
    switch (code) {
    case Action::Break_reg: Break_open(ui); return true;
    case Action::Break_reg_f9: Break_draw(ui); return true;
    case Action::Break_reg_typed: Break_step(ui); return true;
    case Action::Break_reg_enter: Break_change(ui); return true;
    case Action::Break_reg_escape: Break_save(ui); return true;
    case Action::Break_reg_f10: return true;
    case Action::Condition: Cond_open(ui); return true;
    case Action::Condition_reg_f9: Cond_draw(ui); return true;
    case Action::Condition_reg_typed: Cond_step(ui); return true;
    case Action::Condition_reg_enter: Cond_change(ui); return true;
    case Action::Condition_reg_escape: Cond_save(ui); return true;
    case Action::Condition_reg_f10: return true;
    case Action::Condition_text_enter: Cond_accept(ui); return true;
    default: return Sfr_action(ui, code);
    }
}

}  // namespace tavro
