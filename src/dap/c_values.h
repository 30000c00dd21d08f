// Setting a C variable from the text a user types in the editor's variables
// view: integers, characters, pointers, bits and floats, written byte by
// byte where the variable lives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/simulator.h"
#include "debug/c_model.h"

namespace tavro::dap {

// nullopt when written, else why not (the object is unchanged then).
std::optional<std::string> Set_c_value(Simulator& sim, const C_model& model, const C_object& object,
                                       std::string_view text);

// Whether the object has children to show (struct, array, a pointer that can be followed).
bool Expandable(const C_model& model, const C_object& object);

}  // namespace tavro::dap
