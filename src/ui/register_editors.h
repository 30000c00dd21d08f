// The Break menu's register dialogs and the Interrupt menu's SFR bit editors.
//
// The break and condition dialogs keep their edits on the screen only: what
// the rows show is what ESC saves. The SFR editors keep theirs in
// Ui::Sfr_edit_copy, written back into Machine_state on save.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavro {

struct Ui;

// A text in both languages; Language 0 picks cz, 1 en.
struct Bilingual {
    std::string_view cz, en;
};
std::string_view Pick(const Ui& ui, Bilingual text);

// ---- "Break Reg" (rows 5..9, one per register).

inline constexpr int Break_onoff_column = 29;
inline constexpr int Break_kind_column = 34;
inline constexpr int Break_address_column = 43;

// The field routines of "Break Reg": the cursor lights only its own field,
// one digit of an address.
void Break_enter_field(Ui& ui);
void Break_leave_field(Ui& ui);

void Break_open(Ui& ui);    // 183
void Break_draw(Ui& ui);    // 189 and the opening
void Break_step(Ui& ui);    // 190: typed key or cursor move (Dialog_key)
void Break_change(Ui& ui);  // 191
void Break_save(Ui& ui);    // 192: save, then Close_window

// ---- "Condition Registers" (rows 6..10) and its "Condition" input.

inline constexpr int Cond_onoff_column = 23;
inline constexpr int Cond_text_column = 29;
inline constexpr int Cond_preview_column = 59;

void Cond_open(Ui& ui);    // 184
void Cond_draw(Ui& ui);    // 194 and the opening
void Cond_step(Ui& ui);    // 195
void Cond_change(Ui& ui);  // 196
void Cond_save(Ui& ui);    // 197: save, then Close_window
void Cond_accept(Ui& ui);  // 199: the typed text is in Message_text

// ---- IE, IP, TCON, TMOD, PCON, SCON editors.

enum class Sfr_editor_kind : std::uint8_t { Tcon, Ie, Ip, Scon, Pcon, Tmod, T2con };

// The register value the header shows, from Ui::Sfr_edit_copy.
std::uint8_t Sfr_copy_value(const Ui& ui, Sfr_editor_kind kind);

void Sfr_open(Ui& ui, Sfr_editor_kind kind);    // copy, then draw
void Sfr_draw(Ui& ui, Sfr_editor_kind kind);
void Sfr_change(Ui& ui, Sfr_editor_kind kind);  // flips the bit at the cursor row
void Sfr_renew(Ui& ui, Sfr_editor_kind kind);   // copy again, then draw
// Writes the copy into Machine_state; false (nothing written, the refusal
// shown) when the PCON copy holds PD or IDL.
bool Sfr_save(Ui& ui, Sfr_editor_kind kind);

// After a language switch: the column headings and texts of an SFR editor on
// top of the window stack are drawn again in the new language. The editors
// take their texts from Language each time they draw, so the next opening is
// in the new language in any case.
void Reload_bilingual_headings(Ui& ui);

}  // namespace tavro
