#include "files/cdb.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "files/file_system.h"

namespace tavro {

namespace {

std::optional<std::uint16_t> Hex_address(std::string_view s) {
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc{} || end != s.data() + s.size() || s.empty() || v > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(v);
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? s.npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// The scope part of a symbol name: "G" global, "F<module>" static in a file,
// "L<function>" local. The key names one function across its records.
struct Function_ends {
    std::optional<std::uint16_t> first;
    std::optional<std::uint16_t> last;
    bool declared = false;
    bool interrupt = false;
    int number = 0;
};

int Decimal(std::string_view s, int fallback = 0) {
    int v = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return fallback;
    return negative ? -v : v;
}

// "scope$name$level$block(type),space,on stack,offset[,[r6,r7]]", the body
// of an S record and of a structure member; false when it is not one.
bool Parse_symbol_body(std::string_view body, Cdb_symbol& out) {
    const std::size_t open = body.find('(');
    if (open == std::string_view::npos) return false;
    const auto parts = Split(body.substr(0, open), '$');
    if (parts.size() < 4 || parts[1].empty()) return false;
    const std::size_t close = body.find(')', open);
    if (close == std::string_view::npos) return false;
    out.scope = std::string(parts[0]);
    out.name = std::string(parts[1]);
    out.level = std::string(parts[2]);
    out.block = Decimal(parts[3]);
    out.type = std::string(body.substr(open + 1, close - open - 1));
    std::string_view rest = body.substr(close + 1);
    std::string_view regs;
    if (const std::size_t bracket = rest.find('['); bracket != std::string_view::npos) {
        const std::size_t end = rest.find(']', bracket);
        regs = rest.substr(bracket + 1, end == std::string_view::npos ? rest.npos : end - bracket - 1);
        rest = rest.substr(0, bracket);
    }
    const auto fields = Split(rest, ',');  // fields[0] is empty: the text starts with ','
    if (fields.size() < 2 || fields[1].size() != 1) return false;
    out.space = fields[1][0];
    if (fields.size() > 2) out.on_stack = fields[2] == "1";
    if (fields.size() > 3) out.stack_offset = Decimal(fields[3]);
    out.registers.clear();
    if (!regs.empty()) {
        for (std::string_view r : Split(regs, ',')) {
            if (!r.empty()) out.registers.emplace_back(r);
        }
    }
    return true;
}

// "scope$name[({offset}S:member body)...]"
bool Parse_struct_body(std::string_view body, Cdb_struct& out) {
    const std::size_t bracket = body.find('[');
    if (bracket == std::string_view::npos) return false;
    const auto parts = Split(body.substr(0, bracket), '$');
    if (parts.size() < 2 || parts[1].empty()) return false;
    out.scope = std::string(parts[0]);
    out.name = std::string(parts[1]);
    std::size_t pos = bracket + 1;
    while (pos < body.size() && body[pos] == '(') {
        // The member's own parentheses nest inside its entry's.
        int depth = 0;
        std::size_t end = pos;
        for (; end < body.size(); ++end) {
            if (body[end] == '(') ++depth;
            if (body[end] == ')' && --depth == 0) break;
        }
        if (end >= body.size()) return false;
        const std::string_view entry = body.substr(pos + 1, end - pos - 1);
        pos = end + 1;
        const std::size_t brace = entry.find('}');
        if (entry.empty() || entry[0] != '{' || brace == std::string_view::npos) return false;
        const std::string_view symbol = entry.substr(brace + 1);
        Cdb_symbol m;
        if (symbol.substr(0, 2) != "S:" || !Parse_symbol_body(symbol.substr(2), m)) return false;
        out.members.push_back(Cdb_member{m.name, Decimal(entry.substr(1, brace - 1)), m.type});
    }
    return true;
}

}  // namespace

bool Parse_cdb(std::string_view text, Cdb_info& out, std::string* error) {
    Cdb_info info;
    std::map<std::string, Function_ends> ends;  // key "scope$name"
    std::map<std::string, std::uint16_t, std::less<>> symbol_addresses;  // "scope$name$level$block"
    std::map<std::string, std::string> function_types;  // key "scope$name"
    std::map<std::string, int> function_banks;
    std::map<std::string, std::string> function_units;
    std::string unit;
    bool seen_record = false;
    int line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.size() < 2 || line[1] != ':' || line[0] < 'A' || line[0] > 'Z') {
            if (!seen_record) {
                if (error) *error = "line " + std::to_string(line_number) + ": not a debug record";
                return false;
            }
            continue;
        }
        seen_record = true;
        const std::string_view body = line.substr(2);
        if (line[0] == 'M') {
            info.modules.emplace_back(body);
            unit = std::string(body);
            continue;
        }
        if (line[0] == 'S') {
            Cdb_symbol sym;
            if (Parse_symbol_body(body, sym)) info.symbols.push_back(std::move(sym));
            continue;
        }
        if (line[0] == 'T') {
            Cdb_struct st;
            if (Parse_struct_body(body, st)) info.structs.push_back(std::move(st));
            continue;
        }
        if (line[0] == 'F') {
            // F:scope$name$level$block(type),space,on stack,offset,interrupt,number,bank
            const auto parts = Split(body, '$');
            if (parts.size() < 3) continue;
            Function_ends& e = ends[std::string(parts[0]) + "$" + std::string(parts[1])];
            e.declared = true;
            const std::size_t close = body.rfind(')');
            if (close != std::string_view::npos) {
                const auto fields = Split(body.substr(close + 1), ',');
                // ",C,0,0,interrupt,number,bank": fields[0] is empty.
                if (fields.size() >= 6) {
                    e.interrupt = fields[4] == "1";
                    std::from_chars(fields[5].data(), fields[5].data() + fields[5].size(), e.number);
                }
                const std::string key = std::string(parts[0]) + "$" + std::string(parts[1]);
                if (fields.size() >= 7) function_banks[key] = Decimal(fields[6]);
                function_units.emplace(key, unit);
                const std::size_t open = body.find('(');
                if (open != std::string_view::npos && open < close) {
                    function_types[key] = std::string(body.substr(open + 1, close - open - 1));
                }
            }
            continue;
        }
        if (line[0] != 'L') continue;
        const std::size_t colon = body.rfind(':');
        if (colon == std::string_view::npos) continue;
        const auto address = Hex_address(body.substr(colon + 1));
        if (!address) continue;
        const std::string_view name = body.substr(0, colon);
        const auto parts = Split(name, '$');
        if (parts.size() >= 3 && parts[0] == "C") {
            // C$file$line$level$block
            int n = 0;
            const auto [end, ec] = std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), n);
            if (ec != std::errc{} || n <= 0 || parts[1].empty()) continue;
            const int block = parts.size() >= 5 ? Decimal(parts[4]) : 0;
            info.lines.push_back(Cdb_line{std::string(parts[1]), n, *address, block});
        } else if (parts.size() >= 2 && parts[0] != "A") {
            symbol_addresses.emplace(std::string(name), *address);
            const bool end_record = !parts[0].empty() && parts[0][0] == 'X';
            const std::string scope(end_record ? parts[0].substr(1) : parts[0]);
            Function_ends& e = ends[scope + "$" + std::string(parts[1])];
            (end_record ? e.last : e.first) = *address;
        }
    }
    if (!seen_record) {
        if (error) *error = "not a debug file";
        return false;
    }
    for (const auto& [key, e] : ends) {
        if (!e.declared || !e.first || !e.last || *e.last < *e.first) continue;
        const std::size_t dollar = key.find('$');
        Cdb_function f;
        f.name = key.substr(dollar + 1);
        const std::string scope = key.substr(0, dollar);
        if (!scope.empty() && scope[0] == 'F') f.module = scope.substr(1);
        f.first = *e.first;
        f.last = *e.last;
        f.interrupt = e.interrupt;
        f.interrupt_number = e.number;
        if (const auto t = function_types.find(key); t != function_types.end()) f.type = t->second;
        if (const auto b = function_banks.find(key); b != function_banks.end()) f.bank = b->second;
        if (const auto u = function_units.find(key); u != function_units.end()) f.unit = u->second;
        info.functions.push_back(std::move(f));
    }
    for (Cdb_symbol& sym : info.symbols) {
        const std::string key = sym.scope + "$" + sym.name + "$" + sym.level + "$" + std::to_string(sym.block);
        if (const auto a = symbol_addresses.find(key); a != symbol_addresses.end()) {
            sym.has_address = true;
            sym.address = a->second;
        }
    }
    std::sort(info.functions.begin(), info.functions.end(),
              [](const Cdb_function& a, const Cdb_function& b) { return a.first < b.first; });
    out = std::move(info);
    return true;
}

bool Read_cdb(const std::string& path, Cdb_info& out, std::string* error) {
    const Read_file_result r = Read_whole_file(path);
    if (!r.ok) {
        if (error) *error = r.error;
        return false;
    }
    return Parse_cdb(r.content, out, error);
}

}  // namespace tavro
