// Action codes in test failures print as their numbers.
#pragma once

#include <ostream>

#include "ui/action_codes.h"

namespace tavro {

inline int Code(Action a) { return static_cast<int>(a); }

inline void PrintTo(Action a, std::ostream* os) { *os << "Action " << Code(a); }

}  // namespace tavro
