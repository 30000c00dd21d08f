// What the interrupt-source, serial line, baud rate, processor-mode and map
// dialogs keep while they are open: their edit copies and the input list as
// its editor found it.
#pragma once

#include <array>
#include <cstdint>

#include "files/options.h"

namespace tavro {

struct Tool_state {
    Baud_settings Baud_copy;
    Processor_mode_copy Processor_copy;
    std::array<std::uint8_t, 64> Code_map_copy{};
    std::array<std::uint8_t, 256> Xdata_map_copy{};
    // The input list's count and index when its editor opened (F9 goes back).
    std::uint8_t List_entry_count = 0;
    std::uint8_t List_entry_index = 0;
};

}  // namespace tavro
