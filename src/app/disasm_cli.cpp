// tavro --disasm FILE.HEX A:B: the disassembly listing file on standard output.
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "app/modes.h"
#include "core/hex_digits.h"
#include "files/disasm_listing.h"
#include "files/intel_hex.h"

namespace tavro {
namespace {

struct Address_range {
    std::uint16_t from;
    std::uint16_t to;
};

std::optional<std::uint16_t> Parse_hex_address(std::string_view text) {
    const std::optional<std::uint32_t> value = Hex_number(text, 4, Hex_case::Either);
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

std::optional<Address_range> Parse_range(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto from = Parse_hex_address(text.substr(0, colon));
    const auto to = Parse_hex_address(text.substr(colon + 1));
    if (!from || !to || *to < *from) return std::nullopt;
    return Address_range{*from, *to};
}

int Usage_error(const char* what) {
    std::fprintf(stderr,
                 "tavro: %s\n"
                 "Usage: tavro --disasm FILE.HEX A:B   (A, B: 1 to 4 hex digits, A <= B)\n",
                 what);
    return 2;
}

}  // namespace

int Disasm_main(int argc, char** argv) {
    if (argc != 4) return Usage_error("--disasm needs a HEX file and an address range");
    const std::string path = argv[2];
    const auto range = Parse_range(argv[3]);
    if (!range) return Usage_error("bad address range");

    // A fresh machine: CODE all zero and every block simulated in the PC.
    auto sim = Make_simulator();
    sim->s.Code_map.fill(Map_pc);
    const Hex_load_result loaded = Load_hex_file(*sim, path);
    if (!loaded.ok()) {
        std::fprintf(stderr, "tavro: %s: %s\n", path.c_str(),
                     loaded.status == Hex_status::Not_hex ? "Is not HEX file" : "File not Found");
        return 2;
    }

    std::ostringstream listing;
    Write_disasm_listing(*sim, listing, range->from, range->to);
    const std::string text = listing.str();
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tavro: cannot write the listing to standard output\n");
        return 2;
    }
    return 0;
}

}  // namespace tavro
