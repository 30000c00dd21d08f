#include "files/profile_file.h"

#include <algorithm>
#include <cinttypes>

namespace tavro {

std::vector<Code_function> Profile_functions(const Cdb_info* cdb, const Symbol_table& symbols) {
    std::vector<Code_function> out;
    if (cdb != nullptr) {
        for (const Cdb_function& f : cdb->functions) out.push_back(Code_function{f.first, f.last, "_" + f.name});
    }
    // The .cdb's functions by start, and the highest end among those up to
    // each: an address is inside one of them when the last one starting at
    // or below it (or one before) reaches it.
    std::vector<Code_function> named = out;
    std::sort(named.begin(), named.end(), [](const Code_function& a, const Code_function& b) { return a.first < b.first; });
    std::vector<std::uint16_t> reach(named.size());
    for (std::size_t i = 0; i < named.size(); ++i) reach[i] = std::max(named[i].last, i ? reach[i - 1] : std::uint16_t{0});
    const auto first_above = [&](std::uint32_t a) {
        return std::upper_bound(named.begin(), named.end(), a,
                                [](std::uint32_t x, const Code_function& f) { return x < f.first; });
    };
    const auto inside = [&](std::uint32_t a) {
        const auto it = first_above(a);
        return it != named.begin() && reach[static_cast<std::size_t>(it - named.begin()) - 1] >= a;
    };
    const std::vector<Symbol>& code = symbols.Code_symbols();
    std::vector<Code_function> from_symbols;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (i > 0 && code[i - 1].address == code[i].address) continue;  // the first name stands
        if (inside(code[i].address)) continue;
        std::uint32_t end = 0xFFFF;
        for (std::size_t j = i + 1; j < code.size(); ++j) {
            if (code[j].address != code[i].address) {
                end = code[j].address - 1u;
                break;
            }
        }
        // Up to the next of the .cdb's functions.
        if (const auto next = first_above(code[i].address); next != named.end())
            end = std::min<std::uint32_t>(end, next->first - 1u);
        from_symbols.push_back(Code_function{code[i].address, static_cast<std::uint16_t>(end), code[i].name});
    }
    out.insert(out.end(), from_symbols.begin(), from_symbols.end());
    std::sort(out.begin(), out.end(), [](const Code_function& a, const Code_function& b) { return a.first < b.first; });
    return out;
}

std::string Profile_text(const std::vector<Function_profile>& entries,
                         std::uint64_t instructions, std::uint64_t cycles, long double mhz) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line,
                  "Flat profile: %" PRIu64 " instructions, %" PRIu64
                  " machine cycles (%.6Lg us at %.6Lg MHz)\n\n",
                  instructions, cycles, static_cast<long double>(cycles) * 12.0L / mhz, mhz);
    out += line;
    out += "  own cycles  own %  with callees       calls  instructions  function\n";
    for (const Function_profile& p : entries) {
        const double share = cycles ? 100.0 * static_cast<double>(p.own_cycles) / static_cast<double>(cycles) : 0.0;
        std::snprintf(line, sizeof line, "%12" PRIu64 " %6.2f %13" PRIu64 " %11" PRIu64 " %13" PRIu64 "  ",
                      p.own_cycles, share, p.total_cycles, p.calls, p.instructions);
        out += line + p.name + "\n";
    }
    std::snprintf(line, sizeof line, "%12" PRIu64 " %6.2f %13s %11s %13" PRIu64 "  total\n", cycles,
                  cycles ? 100.0 : 0.0, "", "", instructions);
    out += line;
    return out;
}

}  // namespace tavro
