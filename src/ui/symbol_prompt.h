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
// What the address is for: any (the break dialog), CODE, or a C variable
// of the XDATA or the internal RAM (a data window takes only those).
enum class Name_use : std::uint8_t { Any, Code, Xdata_variable, Idata_variable };

std::optional<std::uint16_t> Ask_symbol_address(Ui& ui, int first_key, Name_use use = Name_use::Any);

}  // namespace tavro
