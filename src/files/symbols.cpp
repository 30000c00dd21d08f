#include "files/symbols.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "files/file_system.h"

namespace tavro {

namespace {

bool Equal_no_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool Is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool Is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool Is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' || c == '.';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && Is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && (Is_space(s.back()) || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Lines_of(const std::string& text) {
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> Words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && Is_space(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !Is_space(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A whole hex number; wider values are accepted and checked by the caller.
std::optional<std::uint32_t> Parse_hex(std::string_view s) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    if (s.empty() || s.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Linker-made area bases and lengths (s_CSEG, l_CSEG) and SDCC's debug
// records (A$mod$12, C$file.c$3$...) are not labels of the program.
bool Is_program_label(std::string_view name) {
    if (name.empty() || name.find('$') != std::string_view::npos) return false;
    if (name.size() > 2 && (name[0] == 's' || name[0] == 'l') && name[1] == '_') return false;
    if (name.front() == '.') return false;
    return true;
}

// "label:" or "label::" at the start of an assembler source text.
std::optional<std::string_view> Label_of(std::string_view source) {
    source = Trim(source);
    std::size_t i = 0;
    while (i < source.size() && Is_name_char(source[i])) ++i;
    if (i == 0 || i >= source.size() || source[i] != ':') return std::nullopt;
    if (std::isdigit(static_cast<unsigned char>(source[0])) != 0) return std::nullopt;
    return source.substr(0, i);
}

bool Read_text(const std::string& path, std::string& text, std::string* error) {
    Read_file_result file = Read_whole_file(path);
    if (!file.ok) {
        if (error) *error = file.not_found ? "cannot be found" : "cannot be read";
        return false;
    }
    if (file.content.find('\0') != std::string::npos) {
        if (error) *error = "is not a text file";
        return false;
    }
    text = std::move(file.content);
    return true;
}

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::string Line_error(std::size_t index, std::string_view what) {
    return "line " + std::to_string(index + 1) + ": " + std::string(what);
}

// The assembler source beside a listing: same directory and base name.
std::string Source_beside(const std::string& listing_path) {
    auto slash = listing_path.rfind('/');
    auto dot = listing_path.rfind('.');
    std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                           ? listing_path.substr(0, dot)
                           : listing_path;
    return base + ".asm";
}

}  // namespace

const std::string* Symbol_table::Name_at(std::uint16_t address) const {
    auto it = std::lower_bound(code_.begin(), code_.end(), address,
                               [](const Symbol& s, std::uint16_t a) { return s.address < a; });
    return it != code_.end() && it->address == address ? &it->name : nullptr;
}

const Symbol* Symbol_table::Containing(std::uint16_t address) const {
    auto it = std::upper_bound(code_.begin(), code_.end(), address,
                               [](std::uint16_t a, const Symbol& s) { return a < s.address; });
    if (it == code_.begin()) return nullptr;
    --it;
    // The first name read at that address stands for the function.
    auto first = std::lower_bound(code_.begin(), it, it->address,
                                  [](const Symbol& s, std::uint16_t a) { return s.address < a; });
    return &*first;
}

std::optional<std::uint16_t> Symbol_table::Find(std::string_view name) const {
    if (auto it = by_name_.find(std::string(name)); it != by_name_.end()) return it->second;
    for (const Symbol& s : code_) {
        if (Equal_no_case(s.name, name)) return s.address;
    }
    return std::nullopt;
}

void Symbol_table::Add_code(std::string name, std::uint16_t address) {
    auto range = std::equal_range(code_.begin(), code_.end(), Symbol{"", address},
                                  [](const Symbol& a, const Symbol& b) { return a.address < b.address; });
    for (auto it = range.first; it != range.second; ++it) {
        if (it->name == name) return;
    }
    by_name_.try_emplace(name, address);
    code_.insert(range.second, Symbol{std::move(name), address});
}

const Source_line* Symbol_table::Source_at(std::uint16_t address) const {
    auto it = lines_.find(address);
    return it == lines_.end() ? nullptr : &it->second;
}

void Symbol_table::Add_source_line(std::uint16_t address, std::string file, int line) {
    lines_.try_emplace(address, Source_line{std::move(file), line});
}

// Linker map: area heads "NAME  ADDR  SIZE = N. bytes (ATTR,...)", then
// symbol rows; those the linker marks "C:" lie in CODE.
bool Read_sdcc_map(const std::string& path, Symbol_table& table, std::string* error) {
    std::string text;
    if (!Read_text(path, text, error)) return false;
    std::vector<Symbol> found;
    bool seen_area = false;
    auto lines = Lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto words = Words_of(lines[i]);
        if (words.size() >= 6 && words[3] == "=" && words[5] == "bytes") {
            seen_area = true;
            continue;
        }
        if (words.size() < 3 || words[0] != "C:") continue;
        auto value = Parse_hex(words[1]);
        if (!value) return Fail(error, Line_error(i, "bad address \"" + std::string(words[1]) + "\""));
        std::string_view name = words[2];
        // Base and length symbols of areas name no module.
        if (words.size() == 3 && name.size() > 2 && name[1] == '_' && (name[0] == 's' || name[0] == 'l'))
            continue;
        if (name.find('$') != std::string_view::npos || name.front() == '.') continue;
        if (*value > 0xFFFF) continue;  // banked code beyond the 64 KB the simulator has
        found.push_back(Symbol{std::string(name), static_cast<std::uint16_t>(*value)});
    }
    if (!seen_area) return Fail(error, "not a linker map (no area lines)");
    for (Symbol& s : found) table.Add_code(std::move(s.name), s.address);
    return true;
}

bool Read_sdcc_noi(const std::string& path, Symbol_table& table, std::string* error) {
    std::string text;
    if (!Read_text(path, text, error)) return false;
    std::vector<Symbol> found;
    bool seen = false;
    auto lines = Lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto words = Words_of(lines[i]);
        if (words.empty()) continue;
        if (words[0] == "LOAD") {
            seen = true;
            continue;
        }
        if (words[0] != "DEF") continue;
        if (words.size() != 3) return Fail(error, Line_error(i, "DEF needs a name and a value"));
        auto value = Parse_hex(words[2]);
        if (!value) return Fail(error, Line_error(i, "bad value \"" + std::string(words[2]) + "\""));
        seen = true;
        if (!Is_program_label(words[1]) || *value > 0xFFFF) continue;
        found.push_back(Symbol{std::string(words[1]), static_cast<std::uint16_t>(*value)});
    }
    if (!seen) return Fail(error, "no DEF lines");
    for (Symbol& s : found) table.Add_code(std::move(s.name), s.address);
    return true;
}

// Relocated listing: columns 6.. hold the address, 13.. the code bytes, the
// source line number ends in column 38 and the source text starts in 40.
bool Read_sdcc_rst(const std::string& path, Symbol_table& table, std::string* error) {
    std::string text;
    if (!Read_text(path, text, error)) return false;
    constexpr std::size_t Number_end = 39, Source_column = 40;
    const std::string source_file = Source_beside(path);
    std::vector<Symbol> labels;
    std::vector<std::pair<std::uint16_t, int>> lines_found;
    std::unordered_map<std::string, bool> area_is_code;
    bool in_code = false, seen = false;
    auto lines = Lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (Trim(line).empty()) continue;
        if (line.size() < Number_end || !std::isdigit(static_cast<unsigned char>(line[Number_end - 1])))
            continue;  // continuation of a long byte row, page head
        std::size_t start = Number_end - 1;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(line[start - 1]))) --start;
        int number = 0;
        std::from_chars(line.data() + start, line.data() + Number_end, number);
        if (line.size() > Number_end && !Is_space(line[Number_end]))
            return Fail(error, Line_error(i, "not a listing line"));
        seen = true;
        std::string_view source = line.size() > Source_column ? line.substr(Source_column) : std::string_view{};

        auto words = Words_of(source);
        if (words.size() >= 2 && words[0] == ".area") {
            std::string name(words[1]);
            auto attrs = source.find('(');
            if (attrs != std::string_view::npos) {
                area_is_code[name] = source.find("CODE", attrs) != std::string_view::npos;
            }
            auto known = area_is_code.find(name);
            in_code = known != area_is_code.end() && known->second;
            continue;
        }
        std::optional<std::uint32_t> address;
        if (line.size() >= 12 && Trim(line.substr(0, 6)).empty() && Is_hex(line[6])) {
            address = Parse_hex(Words_of(line.substr(6, 8)).front());
            if (!address) return Fail(error, Line_error(i, "bad address"));
        }
        if (!address || *address > 0xFFFF || !in_code) continue;
        auto a = static_cast<std::uint16_t>(*address);
        if (line.size() > 14 && Is_hex(line[13]) && Is_hex(line[14]) && number > 0)
            lines_found.emplace_back(a, number);
        if (auto label = Label_of(source); label && Is_program_label(*label))
            labels.push_back(Symbol{std::string(*label), a});
    }
    if (!seen) return Fail(error, "not an assembler listing");
    for (Symbol& s : labels) table.Add_code(std::move(s.name), s.address);
    for (auto [a, n] : lines_found) table.Add_source_line(a, source_file, n);
    return true;
}

// as31 listing: "AAAA: bytes" then the source from column 19; a long byte
// row continues on lines of bytes alone, the source on the last of them.
bool Read_as31_lst(const std::string& path, Symbol_table& table, std::string* error) {
    std::string text;
    if (!Read_text(path, text, error)) return false;
    constexpr std::size_t Source_column = 19;
    const std::string source_file = Source_beside(path);
    std::vector<Symbol> labels;
    std::vector<std::pair<std::uint16_t, int>> lines_found;
    std::optional<std::uint16_t> address;
    bool row_has_bytes = false;
    int source_number = 0;
    auto lines = Lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty()) continue;
        if (line.size() >= 5 && line[4] == ':' && std::all_of(line.begin(), line.begin() + 4, Is_hex)) {
            address = static_cast<std::uint16_t>(*Parse_hex(line.substr(0, 4)));
            row_has_bytes = false;
        } else if (!Trim(line.substr(0, std::min(line.size(), std::size_t{5}))).empty()) {
            return Fail(error, Line_error(i, "not a listing line"));
        }
        std::string_view bytes = line.substr(std::min(line.size(), std::size_t{5}),
                                             line.size() >= Source_column ? Source_column - 5 : std::string_view::npos);
        for (char c : bytes) {
            if (!Is_hex(c) && !Is_space(c)) return Fail(error, Line_error(i, "bad code bytes"));
            if (Is_hex(c)) row_has_bytes = true;
        }
        if (line.size() < Source_column) continue;
        ++source_number;
        if (!address) continue;
        if (row_has_bytes) lines_found.emplace_back(*address, source_number);
        if (auto label = Label_of(line.substr(Source_column)); label && Is_program_label(*label))
            labels.push_back(Symbol{std::string(*label), *address});
    }
    if (source_number == 0) return Fail(error, "not an assembler listing");
    for (Symbol& s : labels) table.Add_code(std::move(s.name), s.address);
    for (auto [a, n] : lines_found) table.Add_source_line(a, source_file, n);
    return true;
}

bool Read_symbol_file(const std::string& path, Symbol_table& table, std::string* error) {
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    std::string ext;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        ext = path.substr(dot + 1);
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (ext == "map") return Read_sdcc_map(path, table, error);
    if (ext == "noi") return Read_sdcc_noi(path, table, error);
    if (ext == "rst") return Read_sdcc_rst(path, table, error);
    if (ext == "lst") return Read_as31_lst(path, table, error);
    std::string ignored;
    if (Read_sdcc_map(path, table, &ignored) || Read_sdcc_noi(path, table, &ignored) ||
        Read_as31_lst(path, table, &ignored) || Read_sdcc_rst(path, table, &ignored))
        return true;
    if (!File_exists(path)) return Fail(error, "cannot be found");
    return Fail(error, "is not a map, .noi or listing file");
}

Symbol_table Load_symbols_beside(const std::string& hex_path, std::string* warnings) {
    Symbol_table table;
    auto slash = hex_path.rfind('/');
    auto dot = hex_path.rfind('.');
    std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                           ? hex_path.substr(0, dot)
                           : hex_path;
    auto try_read = [&](const std::string& ext, auto reader) {
        std::string path = base + ext;
        if (!File_exists(path)) return false;
        std::string error;
        if (reader(path, table, &error)) return true;
        if (warnings) *warnings += path + ": " + error + "\n";
        return false;
    };
    bool map = try_read(".map", Read_sdcc_map);
    if (!map) try_read(".noi", Read_sdcc_noi);
    // The .rst is read even beside a map: it gives the source lines and the
    // static functions the map leaves out.
    bool rst = try_read(".rst", Read_sdcc_rst);
    // Beside SDCC's files the .lst is SDCC's unrelocated listing, not as31's.
    if (!map && !rst && !File_exists(base + ".noi")) try_read(".lst", Read_as31_lst);
    return table;
}

}  // namespace tavro
