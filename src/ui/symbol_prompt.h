// Typing a program's name where an address is asked for.
#pragma once

#include <cstdint>
#include <optional>

namespace tavro {

struct Ui;

// Whether a key in an address field starts a name: ':' (an empty name), or
// a character a name can begin with that is no hex digit.
bool Starts_symbol_name(const Ui& ui, int key);

// Reads a name on the message row, first_key typed already (':' types
// nothing); Return looks it up among the CODE symbols, then, for a program
// with a .cdb, as FILE.c:LINE, a C function or a C variable (its storage's
// address). Nothing for ESC or a name that is not there (which beeps).
std::optional<std::uint16_t> Ask_symbol_address(Ui& ui, int first_key);

}  // namespace tavro
