// The fuzz targets: each takes any bytes and checks its reader's promises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavro {

int Fuzz_hex_file(const std::uint8_t* data, std::size_t size);
int Fuzz_state_file(const std::uint8_t* data, std::size_t size);
int Fuzz_pick_list(const std::uint8_t* data, std::size_t size);
int Fuzz_condition(const std::uint8_t* data, std::size_t size);
int Fuzz_script(const std::uint8_t* data, std::size_t size);
int Fuzz_batch_cli(const std::uint8_t* data, std::size_t size);

struct Fuzz_target {
    std::string_view name;  // also the folder of its corpus under fuzz/corpus/
    int (*run)(const std::uint8_t*, std::size_t);
};

inline constexpr Fuzz_target Fuzz_targets[] = {
    {"hex_file", Fuzz_hex_file},   {"state_file", Fuzz_state_file},
    {"pick_list", Fuzz_pick_list}, {"condition", Fuzz_condition},
    {"script", Fuzz_script},       {"batch_cli", Fuzz_batch_cli},
};

}  // namespace tavro
