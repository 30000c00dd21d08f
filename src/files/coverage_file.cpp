#include "files/coverage_file.h"

#include <algorithm>
#include <cinttypes>
#include <filesystem>
#include <map>
#include <numeric>

#include "files/file_system.h"

namespace tavro {

namespace {

std::string Directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A source named relative to where the compiler ran is looked for beside
// the HEX first; genhtml then finds it from anywhere.
std::string Source_path(const std::string& hex_path, const std::string& file) {
    if (file.empty() || file[0] == '/') return file;
    const std::string beside = Directory_of(hex_path) + file;
    std::error_code ec;
    for (const std::string& candidate : {beside, file}) {
        if (!File_exists(candidate)) continue;
        const std::filesystem::path full = std::filesystem::absolute(Resolve_path(candidate), ec);
        return ec ? candidate : full.lexically_normal().string();
    }
    return file;
}

std::uint64_t Max_count(const std::vector<std::uint64_t>& counts,
                        const std::vector<std::pair<std::uint16_t, std::uint16_t>>& ranges) {
    std::uint64_t best = 0;
    for (const auto& [first, last] : ranges) {
        for (std::uint32_t a = first; a <= last; ++a) best = std::max(best, counts[a]);
    }
    return best;
}

}  // namespace

std::vector<Covered_file> Coverage_sources(const std::string& hex_path, const Cdb_info* cdb,
                                           const Symbol_table& symbols, bool called_labels_only) {
    std::vector<Covered_file> files;
    if (cdb != nullptr && !cdb->lines.empty()) {
        const std::vector<Cdb_line>& lines = cdb->lines;
        // A line's code runs from its address to the next line's address
        // within its function; lines at one address share that code. The
        // first line of a function also holds the code before it (a
        // function on one line has its line only at its end).
        std::vector<std::uint16_t> starts;
        starts.reserve(lines.size());
        for (const Cdb_line& l : lines) starts.push_back(l.address);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        std::vector<const Cdb_function*> by_first;
        for (const Cdb_function& f : cdb->functions) by_first.push_back(&f);
        std::stable_sort(by_first.begin(), by_first.end(),
                         [](const Cdb_function* a, const Cdb_function* b) { return a->first < b->first; });
        const auto function_of = [&](std::uint16_t a) -> const Cdb_function* {
            // The functions do not overlap: the last one starting at or below a.
            auto it = std::upper_bound(by_first.begin(), by_first.end(), a,
                                       [](std::uint16_t x, const Cdb_function* f) { return x < f->first; });
            if (it == by_first.begin() || a > (*std::prev(it))->last) return nullptr;
            return *std::prev(it);
        };
        // The line records by address, then line: a function's first record
        // is the first one at or after its start.
        std::vector<std::uint32_t> by_address(lines.size());
        std::iota(by_address.begin(), by_address.end(), 0u);
        std::stable_sort(by_address.begin(), by_address.end(), [&](std::uint32_t a, std::uint32_t b) {
            return lines[a].address != lines[b].address ? lines[a].address < lines[b].address
                                                        : lines[a].line < lines[b].line;
        });
        const auto first_record = [&](const Cdb_function& f) -> const Cdb_line* {
            auto it = std::lower_bound(by_address.begin(), by_address.end(), f.first,
                                       [&](std::uint32_t i, std::uint16_t a) { return lines[i].address < a; });
            if (it == by_address.end() || lines[*it].address > f.last) return nullptr;
            return &lines[*it];
        };
        std::map<std::string, std::map<int, Covered_line>> by_file;
        for (const Cdb_line& l : lines) {
            const auto next = std::upper_bound(starts.begin(), starts.end(), l.address);
            std::uint32_t last = next == starts.end() ? l.address : std::uint32_t{*next} - 1;
            std::uint16_t first = l.address;
            if (const Cdb_function* f = function_of(l.address)) {
                last = std::min<std::uint32_t>(last, f->last);
                if (const Cdb_line* r = first_record(*f); r != nullptr && r->address == l.address) first = f->first;
            }
            if (last < l.address) last = l.address;
            Covered_line& c = by_file[l.file][l.line];
            c.line = l.line;
            const std::pair<std::uint16_t, std::uint16_t> range{first, static_cast<std::uint16_t>(last)};
            if (std::find(c.ranges.begin(), c.ranges.end(), range) == c.ranges.end()) c.ranges.push_back(range);
        }
        // A function's line: the first line compiled in it, in the file of that line.
        std::map<std::string, std::vector<Covered_function>> functions_in;
        for (const Cdb_function& f : cdb->functions) {
            if (const Cdb_line* r = first_record(f))
                functions_in[r->file].push_back(Covered_function{f.name, r->line, f.first, false});
        }
        for (auto& [file, file_lines] : by_file) {
            Covered_file out;
            out.path = Source_path(hex_path, file);
            for (auto& [n, line] : file_lines) out.lines.push_back(std::move(line));
            if (auto it = functions_in.find(file); it != functions_in.end()) out.functions = std::move(it->second);
            files.push_back(std::move(out));
        }
        return files;
    }
    if (!symbols.Source_lines().empty()) {
        std::map<std::string, std::map<int, Covered_line>> by_file;
        for (const auto& [address, source] : symbols.Source_lines()) {
            Covered_line& c = by_file[source.file][source.line];
            c.line = source.line;
            c.ranges.emplace_back(address, address);
        }
        // Each label once, the first name read at its address.
        std::map<std::string, std::vector<Covered_function>> functions_in;
        const std::vector<Symbol>& code = symbols.Code_symbols();
        for (std::size_t i = 0; i < code.size(); ++i) {
            if (i > 0 && code[i - 1].address == code[i].address) continue;
            if (const Source_line* at = symbols.Source_at(code[i].address)) {
                functions_in[at->file].push_back(
                    Covered_function{code[i].name, at->line, code[i].address, called_labels_only});
            }
        }
        for (auto& [file, lines] : by_file) {
            Covered_file out;
            out.path = Source_path(hex_path, file);
            for (auto& [n, line] : lines) {
                std::sort(line.ranges.begin(), line.ranges.end());
                out.lines.push_back(std::move(line));
            }
            if (auto it = functions_in.find(file); it != functions_in.end()) out.functions = std::move(it->second);
            files.push_back(std::move(out));
        }
        return files;
    }
    files.push_back(Covered_file{"CODE", {}, {}});
    return files;
}

std::string Lcov_text(const std::vector<Covered_file>& sources, const std::vector<std::uint64_t>& counts,
                      const std::vector<std::uint64_t>& calls) {
    std::string out = "TN:\n";
    char buffer[96];
    for (const Covered_file& f : sources) {
        out += "SF:" + f.path + "\n";
        std::vector<const Covered_function*> shown;
        for (const Covered_function& fn : f.functions) {
            if (!fn.only_if_called || calls[fn.address] != 0) shown.push_back(&fn);
        }
        std::size_t hit_functions = 0;
        for (const Covered_function* fn : shown) {
            out += "FN:" + std::to_string(fn->line) + "," + fn->name + "\n";
        }
        for (const Covered_function* fn : shown) {
            const std::uint64_t n = calls[fn->address];
            if (n) ++hit_functions;
            std::snprintf(buffer, sizeof buffer, "FNDA:%" PRIu64 ",", n);
            out += buffer + fn->name + "\n";
        }
        if (!shown.empty()) {
            out += "FNF:" + std::to_string(shown.size()) + "\n";
            out += "FNH:" + std::to_string(hit_functions) + "\n";
        }
        std::size_t found = 0, hit = 0;
        const auto line_out = [&](std::uint32_t line, std::uint64_t n) {
            std::snprintf(buffer, sizeof buffer, "DA:%" PRIu32 ",%" PRIu64 "\n", line, n);
            out += buffer;
            ++found;
            if (n) ++hit;
        };
        if (f.lines.empty()) {
            // By address: what ran, at line address + 1.
            for (std::uint32_t a = 0; a < counts.size(); ++a) {
                if (counts[a]) line_out(a + 1, counts[a]);
            }
        } else {
            for (const Covered_line& l : f.lines) line_out(static_cast<std::uint32_t>(l.line), Max_count(counts, l.ranges));
        }
        out += "LF:" + std::to_string(found) + "\nLH:" + std::to_string(hit) + "\nend_of_record\n";
    }
    return out;
}

}  // namespace tavro
