// Memory tools that need no screen: the fill command and the write-back of
// the bytes a memory window shows, each by the maps of its space.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/simulator.h"
#include "files/saved_settings.h"

namespace tavro {

// The space codes of the fill command.
enum Fill_space_code : std::uint8_t { Fill_xdata = 0, Fill_code = 1, Fill_idata = 2 };

struct Fill_request {
    bool ok = false;
    std::uint16_t from = 0, to = 0;
    std::uint8_t value = 0;
    std::uint8_t space = Fill_code;
};

// "from to value [C|X|I]", words separated by blanks and commas. Every word
// read is remembered in texts, also when a later one is at fault.
// iram_last: the last IDATA address, 7F or FF with 256 bytes.
Fill_request Parse_fill(std::string_view text, Memory_tool_texts& texts,
                        std::uint8_t iram_last = 0x7F);
// The text of the Fill input window: from, to, value and the letter.
std::string Fill_window_text(const Memory_tool_texts& texts);
// The ERROR text for a refused fill (the range follows the remembered letter).
std::string Fill_error_text(const Memory_tool_texts& texts, std::uint8_t iram_last = 0x7F);
// Writes the value from..to inclusive: CODE pages mapped to the PC, XDATA
// pages in the PC or on the board, IDATA through the direct-address writes.
void Fill_memory(Simulator& sim, const Fill_request& request);

// Writes bytes back from address on: IDATA wraps at 80 hex, XDATA by its map
// (the board's pages to the board), CODE only where it lives in the PC.
void Write_memory_bytes(Simulator& sim, std::uint8_t space, std::uint16_t address,
                        std::span<const std::uint8_t> bytes);

}  // namespace tavro
