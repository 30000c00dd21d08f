// Break / Program Code: pages of eight instructions from the PC in the code list.
#pragma once

namespace tavro {

struct Ui;

inline constexpr const char* Program_code_hint =
    " Press $201PgUp$  $209PgDn$ to continue.  $ 27ESC$ to end ...";

// Returns after ESC, or at once when an undefined-address report was
// answered with ESC.
void Program_code_view(Ui& ui);

}  // namespace tavro
