#include "files/memory_tools.h"

#include <vector>

#include "core/hex_digits.h"
#include "core/sfr_access.h"
#include "link/board.h"

namespace tavro {
namespace {

bool Separator(char ch) { return ch == ' ' || ch == ','; }

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && Separator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !Separator(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// 1..max_digits upper-case hex digits.
bool Hex_word(std::string_view word, std::size_t max_digits, unsigned& value) {
    const std::optional<std::uint32_t> number = Hex_number(word, max_digits, Hex_case::Upper_only);
    if (number) value = *number;
    return number.has_value();
}

}  // namespace

Fill_request Parse_fill(std::string_view text, Memory_tool_texts& texts, std::uint8_t iram_last) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    Fill_request request;
    const std::vector<std::string_view> words = Words(text);
    if (words.size() < 3) {
        if (words.size() > 0) texts.Fill_from = std::string(words[0]);
        if (words.size() > 1) texts.Fill_to = std::string(words[1]);
        return request;
    }
    unsigned from = 0, to = 0, value = 0;
    texts.Fill_from = std::string(words[0]);
    if (!Hex_word(words[0], 4, from)) return request;
    texts.Fill_to = std::string(words[1]);
    if (!Hex_word(words[1], 4, to)) return request;
    texts.Fill_value = std::string(words[2]);
    if (!Hex_word(words[2], 2, value)) return request;
    request.from = static_cast<std::uint16_t>(from);
    request.to = static_cast<std::uint16_t>(to);
    request.value = static_cast<std::uint8_t>(value);
    request.space = Fill_code;
    texts.Fill_space = ' ';
    if (words.size() >= 4) {
        texts.Fill_space = words[3].front();
        switch (words[3].front()) {
        case 'C': request.space = Fill_code; break;
        case 'X': request.space = Fill_xdata; break;
        case 'I':
            request.space = Fill_idata;
            if (from > iram_last || to > iram_last) return request;
            break;
        default: return request;
        }
    }
    if (words.size() > 4 || to < from) return request;
    request.ok = true;
    return request;
}

std::string Fill_window_text(const Memory_tool_texts& texts) {
    return texts.Fill_from + " " + texts.Fill_to + " " + texts.Fill_value + " " +
           std::string(1, texts.Fill_space);
}

std::string Fill_error_text(const Memory_tool_texts& texts, std::uint8_t iram_last) {
    return std::string(" Syntax error, only HEX \"adr1 adr2 val\"") +
           (texts.Fill_space != 'I'  ? ", adr1<=adr2, range 0..FFFF"
            : iram_last == 0x7F      ? ", adr1<=adr2, range 0..7F"
                                     : ", adr1<=adr2, range 0..FF");
}

void Fill_memory(Simulator& sim, const Fill_request& request) {
    if (!request.ok) return;
    for (unsigned a = request.from; a <= request.to; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        switch (request.space) {
        case Fill_code:
            if (sim.s.Code_map[address >> 10] == Map_pc) sim.m.Code_memory[address] = request.value;
            break;
        case Fill_xdata:
            if (sim.s.Xdata_map[address >> 8] == Map_pc)
                sim.m.Xdata_memory[address] = request.value;
            else if (sim.s.Xdata_map[address >> 8] == Map_board)
                Board_write_xdata(*sim.link, address, request.value);
            break;
        default:
            // IDATA as @Ri reaches it: 80..FF is RAM (8052/8032), never an SFR.
            Write_indirect(sim, static_cast<std::uint8_t>(address), request.value);
            break;
        }
    }
}

void Write_memory_bytes(Simulator& sim, std::uint8_t space, std::uint16_t address,
                        std::span<const std::uint8_t> bytes) {
    for (std::uint8_t value : bytes) {
        switch (space) {
        case 0:  // IDATA, wrapping at its end
            address &= sim.m.Timer2 ? 0xFF : 0x7F;
            sim.m.Iram[address] = value;
            break;
        case 1: {  // XDATA
            const auto map = sim.s.Xdata_map[address >> 8];
            if (map == Map_pc)
                sim.m.Xdata_memory[address] = value;
            else if (map == Map_board)
                Board_write_xdata(*sim.link, address, value);
            break;
        }
        default:  // CODE
            if (sim.s.Code_map[address >> 10] == Map_pc) sim.m.Code_memory[address] = value;
            break;
        }
        address = static_cast<std::uint16_t>(address + 1);
    }
}

}  // namespace tavro
