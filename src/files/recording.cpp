#include "files/recording.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <filesystem>
#include <map>
#include <numeric>

#include "files/temp_files.h"

namespace tavro {

namespace {

constexpr std::size_t Vcd_buffer_size = 1 << 20;

std::string Directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Without_extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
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

// ---- Recording_session ----

Recording_session::~Recording_session() {
    if (vcd_ != nullptr) {
        std::fclose(vcd_);
        if (!vcd_temp_.empty()) unlink(vcd_temp_.c_str());
        Release_temp_file(vcd_held_);
    }
}

File_result Recording_session::Start(Simulator& sim, const Recording_request& request,
                                     const std::string& hex_path, const Symbol_table* symbols) {
    if (recorder_) Discard(sim);
    request_ = request;
    hex_path_ = hex_path;
    warnings_.clear();
    symbols_ = symbols != nullptr ? *symbols : Load_symbols_beside(hex_path, &warnings_);
    has_cdb_ = false;
    const std::string cdb_path = Without_extension(hex_path) + ".cdb";
    if (!hex_path.empty() && File_exists(cdb_path)) {
        std::string error;
        has_cdb_ = Read_cdb(cdb_path, cdb_, &error);
        if (!has_cdb_) warnings_ += cdb_path + ": " + error + "\n";
    }

    // Known now rather than after the whole run the files are written for.
    for (const std::string* name : {&request.coverage, &request.profile}) {
        if (name->empty()) continue;
        if (const File_result place = Check_output_place(*name); !place.ok)
            return {false, *name + ": " + place.error, place.read_only};
    }

    Recorder_setup setup;
    setup.coverage = !request.coverage.empty();
    setup.profile = !request.profile.empty();
    if (!request.vcd.empty()) {
        const Termination_held held;
        std::string target = Resolve_path(request.vcd);
        const int fd = Open_output(target, vcd_temp_);
        if (fd < 0) return {false, request.vcd + ": " + Error_text(errno)};
        vcd_ = fdopen(fd, "wb");
        if (vcd_ == nullptr) {
            const int e = errno;
            close(fd);
            if (!vcd_temp_.empty()) unlink(vcd_temp_.c_str());
            return {false, request.vcd + ": " + Error_text(e)};
        }
        std::setvbuf(vcd_, nullptr, _IOFBF, Vcd_buffer_size);
        vcd_held_ = Hold_temp_file(vcd_temp_);
        request_.vcd = target;
        setup.vcd = vcd_;
    }
    // Coverage counts each function's calls as the profile does.
    if (setup.profile || setup.coverage) {
        setup.functions = Profile_functions(has_cdb_ ? &cdb_ : nullptr, symbols_);
        // Without the linker's names or the .cdb the labels are a listing's,
        // loop labels among them: the called ones make the functions then.
        const std::string base = Without_extension(hex_path);
        setup.by_call = !has_cdb_ && !File_exists(base + ".map") &&
                        !File_exists(base + ".noi");
    }
    by_call_ = setup.by_call;
    recorder_ = std::make_unique<Recorder>(sim, std::move(setup));
    sim.dbg.Recording = recorder_.get();
    return {};
}

void Recording_session::Discard(Simulator& sim) {
    if (sim.dbg.Recording == recorder_.get()) sim.dbg.Recording = nullptr;
    recorder_.reset();
    if (vcd_ != nullptr) {
        std::fclose(vcd_);
        vcd_ = nullptr;
        if (!vcd_temp_.empty()) unlink(vcd_temp_.c_str());
        Release_temp_file(vcd_held_);
        vcd_held_ = -1;
    }
}

const std::vector<std::uint64_t>* Recording_session::Counts() const {
    if (recorder_ && recorder_->Coverage_on()) return &recorder_->Counts();
    return last_counts_.empty() ? nullptr : &last_counts_;
}

File_result Recording_session::Stop(Simulator& sim) {
    if (!recorder_) return {};
    if (sim.dbg.Recording == recorder_.get()) sim.dbg.Recording = nullptr;
    Recorder& r = *recorder_;
    r.Finish(sim);
    File_result result;
    const auto keep_first = [&](const std::string& name, File_result f) {
        if (!f.ok && result.ok) result = {false, name + ": " + f.error};
    };
    // The waveform first: on a stream it is still coming, and the other
    // files follow it rather than cut into it.
    if (vcd_ != nullptr) {
        const Termination_held held;
        int error_number = 0;
        if (std::fflush(vcd_) != 0 || std::ferror(vcd_)) error_number = errno != 0 ? errno : EIO;
        const bool in_place = vcd_temp_.empty();  // a device or a pipe
        if (error_number == 0 && !in_place && fsync(fileno(vcd_)) != 0) error_number = errno;
        if (std::fclose(vcd_) != 0 && error_number == 0) error_number = errno != 0 ? errno : EIO;
        vcd_ = nullptr;
        if (error_number == 0 && !in_place && rename(vcd_temp_.c_str(), request_.vcd.c_str()) != 0) {
            error_number = errno;
        }
        if (error_number != 0) {
            if (!in_place) unlink(vcd_temp_.c_str());
            keep_first(request_.vcd, File_result{false, Error_text(error_number)});
        }
        Release_temp_file(vcd_held_);
        vcd_held_ = -1;
    }
    if (!request_.coverage.empty()) {
        const auto sources = Coverage_sources(hex_path_, has_cdb_ ? &cdb_ : nullptr, symbols_, by_call_);
        keep_first(request_.coverage,
                   Replace_file(request_.coverage, Lcov_text(sources, r.Counts(), r.Calls_by_address())));
    }
    if (!request_.profile.empty()) {
        keep_first(request_.profile,
                   Replace_file(request_.profile, Profile_text(r.Profile(), r.Instructions(), r.Cycles(), sim.m.Fre)));
    }
    last_counts_ = r.Counts();
    recorder_.reset();
    return result;
}

std::vector<std::string> Files_beside_program(const std::string& hex_path) {
    std::vector<std::string> files;
    if (hex_path.empty()) return files;
    const std::string base = Without_extension(hex_path);
    for (const char* extension : {".cdb", ".map", ".noi", ".rst", ".lst"}) {
        if (File_exists(base + extension)) files.push_back(base + extension);
    }
    return files;
}

}  // namespace tavro
