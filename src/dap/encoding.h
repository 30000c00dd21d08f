// Small pieces of the adapter's message contents: base64 for memory, the
// memory references it hands out, and numbers as a user types them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::dap {

std::string Base64_encode(const std::uint8_t* data, std::size_t size);
// Nullopt for text that is no base64 (padding optional, blanks ignored).
std::optional<std::vector<std::uint8_t>> Base64_decode(std::string_view text);

enum class Memory_space : std::uint8_t { Code, Iram, Xdata };

struct Memory_reference {
    Memory_space space = Memory_space::Code;
    std::int64_t address = 0;
};

// "CODE:0x0123", "IRAM:0x30", "XDATA:0x0010"; a bare address is CODE (the
// instruction pointers of the stack frames).
std::string Reference_text(Memory_space space, std::uint32_t address);
std::optional<Memory_reference> Parse_reference(std::string_view text);
const char* Space_name(Memory_space space);

// 0x3C, 3Ch, 60, -1, 'A': nullopt for anything else.
std::optional<std::int64_t> Parse_number(std::string_view text);

// A raw byte string as JSON text (UTF-8): bytes above 7F as the characters
// of the same code, so that any byte survives.
std::string Bytes_as_text(std::string_view bytes);

std::string Hex(std::uint32_t value, int digits);

}  // namespace tavro::dap
