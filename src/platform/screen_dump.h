// Plain dumps of a Text_screen: what script mode writes and tests compare.
#pragma once

#include <string>

#include "platform/text_screen.h"

namespace tavro {

// 25 lines of exactly 80 cells, CP437 shown as UTF-8, each line ended by LF.
std::string Dump_text(const Text_screen& screen);
// 25 lines of the 80 attributes as two upper-case hex digits, one blank between.
std::string Dump_attributes(const Text_screen& screen);
// One row of Dump_text without its line end.
std::string Row_text(const Text_screen& screen, int row);

}  // namespace tavro
