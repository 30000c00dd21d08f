#include "files/symbols.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <numeric>

#include "core/hex_digits.h"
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

bool Is_hex(char c) { return Is_hex_digit(static_cast<unsigned char>(c), Hex_case::Either); }
bool Is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool Is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' || c == '.';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && Is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && (Is_space(s.back()) || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

void Words_of(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && Is_space(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !Is_space(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
}

// A whole hex number; wider values are accepted and checked by the caller.
std::optional<std::uint32_t> Parse_hex(std::string_view s) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    return Hex_number(s, 8, Hex_case::Either);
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

void Symbol_table::Add_codes(std::vector<Symbol> symbols) {
    if (symbols.empty()) return;
    for (const Symbol& s : symbols) by_name_.try_emplace(s.name, s.address);
    // The table's own symbols come first at each address, the new ones after
    // them in the order given; a name met again at its address is dropped.
    std::vector<Symbol> all = std::move(code_);
    all.reserve(all.size() + symbols.size());
    for (Symbol& s : symbols) all.push_back(std::move(s));
    std::vector<std::uint32_t> order(all.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (all[a].address != all[b].address) return all[a].address < all[b].address;
        if (const int c = all[a].name.compare(all[b].name); c != 0) return c < 0;
        return a < b;
    });
    std::vector<bool> dropped(all.size());
    for (std::size_t k = 1; k < order.size(); ++k) {
        const Symbol& before = all[order[k - 1]];
        const Symbol& here = all[order[k]];
        if (before.address == here.address && before.name == here.name) dropped[order[k]] = true;
    }
    std::vector<std::uint32_t> kept;
    kept.reserve(all.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) {
        if (!dropped[i]) kept.push_back(i);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return all[a].address < all[b].address; });
    code_.clear();
    code_.reserve(kept.size());
    for (std::uint32_t i : kept) code_.push_back(std::move(all[i]));
}

const Source_line* Symbol_table::Source_at(std::uint16_t address) const {
    auto it = lines_.find(address);
    return it == lines_.end() ? nullptr : &it->second;
}

void Symbol_table::Add_source_line(std::uint16_t address, std::string file, int line) {
    lines_.try_emplace(address, Source_line{std::move(file), line});
}

namespace {

// One kind of symbol file, fed one line at a time (without its end). A
// fault stops it; what it found goes into a table only once the whole file
// is read and sound.
class Symbol_parser {
public:
    virtual ~Symbol_parser() = default;
    virtual void Line(std::string_view line, std::size_t index) = 0;
    // After the last line: false with error() set when the file is not of this kind.
    virtual bool Finish() = 0;
    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }

    void Commit(Symbol_table& table) {
        table.Add_codes(std::move(labels_));
        for (auto [a, n] : lines_) table.Add_source_line(a, source_file_, n);
    }

protected:
    void Fail(std::string message) {
        failed_ = true;
        error_ = std::move(message);
        labels_ = {};
        lines_ = {};
    }

    std::vector<Symbol> labels_;
    std::vector<std::pair<std::uint16_t, int>> lines_;
    std::string source_file_;
    std::vector<std::string_view> words_;

private:
    bool failed_ = false;
    std::string error_;
};

// Linker map: area heads "NAME  ADDR  SIZE = N. bytes (ATTR,...)", then
// symbol rows; those the linker marks "C:" lie in CODE.
class Map_parser final : public Symbol_parser {
public:
    void Line(std::string_view line, std::size_t i) override {
        Words_of(line, words_);
        const auto& words = words_;
        if (words.size() >= 6 && words[3] == "=" && words[5] == "bytes") {
            seen_area_ = true;
            return;
        }
        if (words.size() < 3 || words[0] != "C:") return;
        auto value = Parse_hex(words[1]);
        if (!value) return Fail(Line_error(i, "bad address \"" + std::string(words[1]) + "\""));
        std::string_view name = words[2];
        // Base and length symbols of areas name no module.
        if (words.size() == 3 && name.size() > 2 && name[1] == '_' && (name[0] == 's' || name[0] == 'l'))
            return;
        if (name.find('$') != std::string_view::npos || name.front() == '.') return;
        if (*value > 0xFFFF) return;  // banked code beyond the 64 KB the simulator has
        labels_.push_back(Symbol{std::string(name), static_cast<std::uint16_t>(*value)});
    }
    bool Finish() override {
        if (!seen_area_) Fail("not a linker map (no area lines)");
        return !Failed();
    }

private:
    bool seen_area_ = false;
};

// The .noi names no address space: every name that is not a linker area or
// debug record is taken as a code label.
class Noi_parser final : public Symbol_parser {
public:
    void Line(std::string_view line, std::size_t i) override {
        Words_of(line, words_);
        const auto& words = words_;
        if (words.empty()) return;
        if (words[0] == "LOAD") {
            seen_ = true;
            return;
        }
        if (words[0] != "DEF") return;
        if (words.size() != 3) return Fail(Line_error(i, "DEF needs a name and a value"));
        auto value = Parse_hex(words[2]);
        if (!value) return Fail(Line_error(i, "bad value \"" + std::string(words[2]) + "\""));
        seen_ = true;
        if (!Is_program_label(words[1]) || *value > 0xFFFF) return;
        labels_.push_back(Symbol{std::string(words[1]), static_cast<std::uint16_t>(*value)});
    }
    bool Finish() override {
        if (!seen_) Fail("no DEF lines");
        return !Failed();
    }

private:
    bool seen_ = false;
};

// Relocated listing: columns 6.. hold the address, 13.. the code bytes, the
// source line number ends in column 38 and the source text starts in 40.
class Rst_parser final : public Symbol_parser {
public:
    explicit Rst_parser(const std::string& path) { source_file_ = Source_beside(path); }

    void Line(std::string_view line, std::size_t i) override {
        constexpr std::size_t Number_end = 39, Source_column = 40;
        if (Trim(line).empty()) return;
        if (line.size() < Number_end || !std::isdigit(static_cast<unsigned char>(line[Number_end - 1])))
            return;  // continuation of a long byte row, page head
        std::size_t start = Number_end - 1;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(line[start - 1]))) --start;
        int number = 0;
        std::from_chars(line.data() + start, line.data() + Number_end, number);
        if (line.size() > Number_end && !Is_space(line[Number_end]))
            return Fail(Line_error(i, "not a listing line"));
        seen_ = true;
        std::string_view source = line.size() > Source_column ? line.substr(Source_column) : std::string_view{};

        Words_of(source, words_);
        if (words_.size() >= 2 && words_[0] == ".area") {
            std::string name(words_[1]);
            auto attrs = source.find('(');
            if (attrs != std::string_view::npos) {
                area_is_code_[name] = source.find("CODE", attrs) != std::string_view::npos;
            }
            auto known = area_is_code_.find(name);
            in_code_ = known != area_is_code_.end() && known->second;
            return;
        }
        std::optional<std::uint32_t> address;
        if (line.size() >= 12 && Trim(line.substr(0, 6)).empty() && Is_hex(line[6])) {
            Words_of(line.substr(6, 8), words_);
            address = Parse_hex(words_.front());
            if (!address) return Fail(Line_error(i, "bad address"));
        }
        if (!address || *address > 0xFFFF || !in_code_) return;
        auto a = static_cast<std::uint16_t>(*address);
        if (line.size() > 14 && Is_hex(line[13]) && Is_hex(line[14]) && number > 0) lines_.emplace_back(a, number);
        if (auto label = Label_of(source); label && Is_program_label(*label))
            labels_.push_back(Symbol{std::string(*label), a});
    }
    bool Finish() override {
        if (!seen_) Fail("not an assembler listing");
        return !Failed();
    }

private:
    std::unordered_map<std::string, bool> area_is_code_;
    bool in_code_ = false, seen_ = false;
};

// as31 listing: "AAAA: bytes" then the source from column 19; a long byte
// row continues on lines of bytes alone, the source on the last of them. A
// label on a line of its own has no address column: it is the location
// counter there, the address after the bytes listed before it.
class Lst_parser final : public Symbol_parser {
public:
    explicit Lst_parser(const std::string& path) { source_file_ = Source_beside(path); }

    void Line(std::string_view line, std::size_t i) override {
        constexpr std::size_t Source_column = 19;
        if (line.empty()) return;
        bool in_row = false;  // the line opens a row or continues one with bytes
        if (line.size() >= 5 && line[4] == ':' && std::all_of(line.begin(), line.begin() + 4, Is_hex)) {
            address_ = static_cast<std::uint16_t>(*Parse_hex(line.substr(0, 4)));
            location_ = *address_;
            row_has_bytes_ = false;
            in_row = true;
        } else if (!Trim(line.substr(0, std::min(line.size(), std::size_t{5}))).empty()) {
            return Fail(Line_error(i, "not a listing line"));
        }
        std::string_view bytes = line.substr(std::min(line.size(), std::size_t{5}),
                                             line.size() >= Source_column ? Source_column - 5 : std::string_view::npos);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const char c = bytes[k];
            if (!Is_hex(c) && !Is_space(c)) return Fail(Line_error(i, "bad code bytes"));
            if (Is_hex(c)) {
                // Bytes are pairs of digits; each pair moves the location on.
                if (k == 0 || !Is_hex(bytes[k - 1])) ++location_;
                row_has_bytes_ = in_row = true;
            }
        }
        if (line.size() < Source_column) return;
        ++source_number_;
        if (!address_) return;
        const std::uint16_t at = in_row ? *address_ : static_cast<std::uint16_t>(location_);
        if (in_row && row_has_bytes_) lines_.emplace_back(*address_, source_number_);
        if (auto label = Label_of(line.substr(Source_column)); label && Is_program_label(*label))
            labels_.push_back(Symbol{std::string(*label), at});
    }
    bool Finish() override {
        if (source_number_ == 0) Fail("not an assembler listing");
        return !Failed();
    }

private:
    std::optional<std::uint16_t> address_;
    std::uint32_t location_ = 0;
    bool row_has_bytes_ = false;
    int source_number_ = 0;
};

// Feeds the file's lines to the parsers that have not failed yet, in one
// pass (a pipe can be read once), holding one line at a time. A line ends
// at LF, with a CR before it dropped. False with *error set when the file
// cannot be read, holds a NUL byte or is longer than the limit.
bool Feed_lines(const std::string& path, const std::vector<Symbol_parser*>& parsers, std::string* error) {
    Input_file file;
    if (!file.Open(path)) return Fail(error, file.not_found() ? "cannot be found" : "cannot be read");
    std::string held;  // the start of a line that a chunk cut
    std::size_t index = 0, total = 0;
    const auto feed = [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        bool any = false;
        for (Symbol_parser* p : parsers) {
            if (p->Failed()) continue;
            p->Line(line, index);
            any = true;
        }
        ++index;
        return any;
    };
    for (std::string_view chunk = file.Next_chunk(); !chunk.empty(); chunk = file.Next_chunk()) {
        total += chunk.size();
        if (total > Max_symbol_file_bytes)
            return Fail(error, "is larger than " + std::to_string(Max_symbol_file_bytes >> 20) + " MB");
        if (std::memchr(chunk.data(), '\0', chunk.size()) != nullptr) return Fail(error, "is not a text file");
        for (;;) {
            const std::size_t end = chunk.find('\n');
            if (end == std::string_view::npos) {
                held.append(chunk);
                break;
            }
            bool going;
            if (held.empty()) {
                going = feed(chunk.substr(0, end));
            } else {
                held.append(chunk.substr(0, end));
                going = feed(held);
                held.clear();
            }
            chunk.remove_prefix(end + 1);
            // Every parser failed: the rest is not needed, but a file is
            // still refused the same way whatever follows the fault.
            if (!going) return true;
        }
    }
    if (file.Failed()) return Fail(error, "cannot be read");
    if (!held.empty()) feed(held);
    return true;
}

// Reads path with one parser and adds what it found to the table.
bool Read_with(const std::string& path, Symbol_parser& parser, Symbol_table& table, std::string* error) {
    if (!Feed_lines(path, {&parser}, error)) return false;
    if (!parser.Finish()) return Fail(error, parser.Error());
    parser.Commit(table);
    return true;
}

}  // namespace

bool Read_sdcc_map(const std::string& path, Symbol_table& table, std::string* error) {
    Map_parser parser;
    return Read_with(path, parser, table, error);
}

bool Read_sdcc_noi(const std::string& path, Symbol_table& table, std::string* error) {
    Noi_parser parser;
    return Read_with(path, parser, table, error);
}

bool Read_sdcc_rst(const std::string& path, Symbol_table& table, std::string* error) {
    Rst_parser parser(path);
    return Read_with(path, parser, table, error);
}

bool Read_as31_lst(const std::string& path, Symbol_table& table, std::string* error) {
    Lst_parser parser(path);
    return Read_with(path, parser, table, error);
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
    // Any other name: each kind in one pass, the first that fits in this order.
    Map_parser map;
    Noi_parser noi;
    Lst_parser lst(path);
    Rst_parser rst(path);
    const std::vector<Symbol_parser*> kinds = {&map, &noi, &lst, &rst};
    if (!Feed_lines(path, kinds, error)) return false;
    for (Symbol_parser* p : kinds) {
        if (p->Finish()) {
            p->Commit(table);
            return true;
        }
    }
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
