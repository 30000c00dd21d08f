// The C model's files: the .cdb beside the HEX, checked against the code the
// HEX loads. The model itself (debug/c_model.cpp) reads no files.
#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "core/hex_digits.h"
#include "debug/c_model.h"
#include "files/file_system.h"
#include "files/symbols.h"

namespace tavro {

namespace {

// The CODE bytes an Intel HEX file loads; false when it cannot be read.
bool Hex_loaded(const std::string& path, std::vector<bool>& out) {
    const Read_file_result r = Read_whole_file(path);
    if (!r.ok) return false;
    out.assign(65536, false);
    std::string_view text = r.content;
    while (!text.empty()) {
        std::size_t eol = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.size() < 11 || line[0] != ':') continue;
        const auto hex = [&](std::size_t at, std::size_t n) {
            unsigned v = 0;
            std::from_chars(line.data() + at, line.data() + at + n, v, 16);
            return v;
        };
        const unsigned count = hex(1, 2), address = hex(3, 4), type = hex(7, 2);
        if (type != 0) continue;
        for (unsigned k = 0; k < count; ++k) out[(address + k) & 0xFFFF] = true;
    }
    return true;
}

std::string Hex4(unsigned v) { return Hex_text(v, 4); }

// Labels of the relocated listing ("      000000   438 _flag::"): the
// linker writes no debug record for a bit variable's address.
std::map<std::string, std::uint16_t> Listing_labels(const std::string& path) {
    std::map<std::string, std::uint16_t> labels;
    const Read_file_result r = Read_whole_file(path);
    if (!r.ok) return labels;
    std::string_view text = r.content;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.ends_with(":")) continue;
        std::size_t at = line.find_first_not_of(' ');
        if (at == std::string_view::npos) continue;
        const std::size_t address_end = line.find(' ', at);
        if (address_end == std::string_view::npos) continue;
        unsigned address = 0;
        const auto [end, ec] = std::from_chars(line.data() + at, line.data() + address_end, address, 16);
        if (ec != std::errc{} || end != line.data() + address_end || address > 0xFFFF) continue;
        const std::size_t label_start = line.rfind(' ');
        std::string_view label = line.substr(label_start + 1);
        while (label.ends_with(":")) label.remove_suffix(1);
        if (label.empty()) continue;
        labels.emplace(std::string(label), static_cast<std::uint16_t>(address));
    }
    return labels;
}

// ";\t../uart.h:10: SCON = 0x50;": the path of each file as the compiler
// read it, for the files whose .cdb name is a bare base name.
std::vector<std::pair<std::string, std::string>> Listing_source_paths(const std::string& path,
                                                                      const std::vector<std::string>& files) {
    std::vector<std::pair<std::string, std::string>> out;
    const Read_file_result r = Read_whole_file(path);
    if (!r.ok) return out;
    for (const std::string& name : files) {
        if (name.find('/') != std::string::npos) continue;
        const std::string needle = "/" + name + ":";
        for (std::size_t at = r.content.find(needle); at != std::string::npos;
             at = r.content.find(needle, at + 1)) {
            const std::size_t start = r.content.rfind('\t', at);
            const std::size_t line_start = r.content.rfind('\n', at);
            if (start == std::string::npos || (line_start != std::string::npos && start < line_start)) continue;
            if (start == 0 || r.content[start - 1] != ';') continue;
            out.emplace_back(name, r.content.substr(start + 1, at + needle.size() - 2 - start));
            break;
        }
    }
    return out;
}

// A data symbol of the linker's map: "     00000009  _bp   _bp".
std::optional<std::uint8_t> Map_data_address(const std::string& path, std::string_view name) {
    const Read_file_result r = Read_whole_file(path);
    if (!r.ok) return std::nullopt;
    std::string_view text = r.content;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        const std::size_t at = line.find_first_not_of(' ');
        if (at == std::string_view::npos) continue;
        const std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos) continue;
        const std::size_t name_at = line.find_first_not_of(' ', end);
        if (name_at == std::string_view::npos) continue;
        const std::size_t name_end = line.find_first_of(" \r", name_at);
        if (line.substr(name_at, name_end - name_at) != name) continue;
        unsigned v = 0;
        const auto [p, ec] = std::from_chars(line.data() + at, line.data() + end, v, 16);
        if (ec == std::errc{} && p == line.data() + end && v <= 0xFF) return static_cast<std::uint8_t>(v);
    }
    return std::nullopt;
}

}  // namespace

std::string C_model::Source_path(int file) const {
    if (file < 0 || static_cast<std::size_t>(file) >= files_.size()) return {};
    const std::string& name = files_[static_cast<std::size_t>(file)];
    if (name.empty() || name[0] == '/') return name;
    std::vector<std::string> candidates{hex_directory_ + name, name};
    for (const auto& [base, path] : source_paths_) {
        if (base != name) continue;
        if (path[0] == '/') candidates.push_back(path);
        candidates.push_back(hex_directory_ + path);
    }
    for (const std::string& candidate : candidates) {
        if (File_exists(candidate)) return candidate;
    }
    return name;
}

C_load_result C_model::Load_beside(const std::string& hex_path, const std::vector<bool>* loaded) {
    Clear();
    C_load_result result;
    const std::size_t slash = hex_path.rfind('/');
    hex_directory_ = slash == std::string::npos ? std::string() : hex_path.substr(0, slash + 1);
    const std::size_t dot = hex_path.rfind('.');
    const std::string base =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? hex_path : hex_path.substr(0, dot);
    const std::string path = base + ".cdb";
    if (hex_path.empty() || !File_exists(path)) return result;
    Cdb_info info;
    std::string error;
    if (!Read_cdb(path, info, &error)) {
        result.warning = path + ": " + error;
        return result;
    }
    // Bit variables take their addresses from the listing's labels.
    if (std::any_of(info.symbols.begin(), info.symbols.end(),
                    [](const Cdb_symbol& s) { return s.space == 'H' && !s.has_address; })) {
        const auto labels = Listing_labels(base + ".rst");
        for (Cdb_symbol& s : info.symbols) {
            if (s.space != 'H' || s.has_address) continue;
            if (const auto it = labels.find("_" + s.name); it != labels.end()) {
                s.has_address = true;
                s.address = it->second;
            }
        }
    }
    // The linker's map (or listing) beside the HEX places the functions
    // where this build put them; another build's .cdb places them elsewhere.
    std::string ignored;
    const Symbol_table symbols = Load_symbols_beside(hex_path, &ignored);
    for (const Cdb_function& f : info.functions) {
        const auto at = symbols.Find("_" + f.name);
        if (at && *at != f.first && f.module.empty()) {
            result.warning = path + ": does not match the HEX file (function " + f.name + " at " +
                             Hex4(f.first) + ", the linker placed it at " + Hex4(*at) + ")";
            return result;
        }
    }
    std::vector<bool> own;
    if (loaded == nullptr && Hex_loaded(hex_path, own)) loaded = &own;
    if (!Build(info, loaded, &error)) {
        result.warning = path + ": " + error;
        return result;
    }
    result.loaded = true;
    Set_frame_pointer_address(Map_data_address(base + ".map", "_bp"));
    source_paths_ = Listing_source_paths(base + ".rst", files_);
    return result;
}

}  // namespace tavro
