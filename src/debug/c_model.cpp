/*
 * Maps a running 8051 program back to its C source: addresses to files, lines and functions, and
 * names to typed values read from the simulator. Build turns the debug records into tables of
 * types, functions, symbols and line ranges, which refer to one another by index.
 * Add_listing_lines comes after it, since Build clears the tables and c_level_ decides whether the
 * listing becomes the main line table or just the assembler one. For a value, Find_symbol picks a
 * symbol, Object_of turns it into a typed place for one frame, Children and Dereference walk from
 * there, and Format prints the bytes that C_peek reads. Evaluate strings these steps together for
 * text typed by a user, while Resolve reduces a name to an operand that needs nothing but the
 * machine state.
 */
#include "debug/c_model.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>

#include "core/hex_digits.h"
#include "core/sfr_access.h"

namespace tavro {

namespace {

// The length test comes first so that b[i] stays in range. Only A to Z are folded, so the result
// does not depend on the locale.
bool Equal_no_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string Hex4(unsigned v) { return Hex_text(v, 4); }

// Bit addresses below 0x80 lie in the bytes from 0x20 up: bit 0x0D is bit 5 of byte 0x21. Higher
// ones belong to the SFR whose address is the bit address with its low three bits cleared: 0xD7 is
// bit 7 of the SFR at 0xD0.
std::uint8_t Bit_peek(const Machine_state& m, std::uint8_t bit) {
    const std::uint8_t byte = bit < 0x80 ? m.Iram[0x20 + bit / 8] : Sfr_peek(m, bit & 0xF8);
    return (byte >> (bit & 7)) & 1;
}

// Condition operands read through a function of the state alone: one
// instance per SFR address and per bit address.
template <std::uint8_t A>
std::uint8_t Sfr_operand(const Machine_state& m) {
    return Sfr_peek(m, A);
}
template <std::uint8_t B>
std::uint8_t Bit_operand(const Machine_state& m) {
    return Bit_peek(m, B);
}

using Peek_function = std::uint8_t (*)(const Machine_state&);

// Expands the index sequence into one instantiation per address, so that entry N reads address N.
// The address is a template argument because the function pointer can carry no data of its own.
template <std::size_t... I>
constexpr std::array<Peek_function, sizeof...(I)> Sfr_table(std::index_sequence<I...>) {
    return {&Sfr_operand<static_cast<std::uint8_t>(I)>...};
}
template <std::size_t... I>
constexpr std::array<Peek_function, sizeof...(I)> Bit_table(std::index_sequence<I...>) {
    return {&Bit_operand<static_cast<std::uint8_t>(I)>...};
}
// Filled at compile time. With 256 entries, an index masked with 0xFF cannot leave the table.
constexpr auto Sfr_operands = Sfr_table(std::make_index_sequence<256>{});
constexpr auto Bit_operands = Bit_table(std::make_index_sequence<256>{});

// The chip's registers by name, for --print and the debug adapter: the
// SFRs of the 8051 and these; case is ignored.
struct Machine_name {
    std::string_view name;
    // A plain function pointer, so the lambdas in the table must not capture anything. The 32-bit
    // result holds the 16-bit DPTR and PC as well as the bytes.
    std::uint32_t (*read)(const Machine_state&);
};

// R0 to R7 are read in the bank selected at the moment of the call: with Bank_base at 0x10, R3 is
// Iram[0x13]. The mask keeps the index inside the lower 128 bytes.
const Machine_name Machine_names[] = {
    {"A", [](const Machine_state& m) -> std::uint32_t { return m.ACC; }},
    {"DPTR", [](const Machine_state& m) -> std::uint32_t { return m.DPTR; }},
    {"PC", [](const Machine_state& m) -> std::uint32_t { return m.PC; }},
    {"R0", [](const Machine_state& m) -> std::uint32_t { return m.Iram[(m.Bank_base + 0) & 0x7F]; }},
    {"R1", [](const Machine_state& m) -> std::uint32_t { return m.Iram[(m.Bank_base + 1) & 0x7F]; }},
    {"R2", [](const Machine_state& m) -> std::uint32_t { return m.Iram[(m.Bank_base + 2) & 0x7F]; }},
    {"R3", [](const Machine_state& m) -> std::uint32_t { return m.Iram[(m.Bank_base + 3) & 0x7F]; }},
    {"R4", [](const Machine_state& m) -> std::uint32_t { return m.Iram[(m.Bank_base + 4) & 0x7F]; }},
    {"R5", [](const Machine_state& m) -> std::uint32_t { return m.Iram[(m.Bank_base + 5) & 0x7F]; }},
    {"R6", [](const Machine_state& m) -> std::uint32_t { return m.Iram[(m.Bank_base + 6) & 0x7F]; }},
    {"R7", [](const Machine_state& m) -> std::uint32_t { return m.Iram[(m.Bank_base + 7) & 0x7F]; }},
    {"CY", [](const Machine_state& m) -> std::uint32_t { return m.CY; }},
    {"AC", [](const Machine_state& m) -> std::uint32_t { return m.AC; }},
    {"OV", [](const Machine_state& m) -> std::uint32_t { return m.OV; }},
    {"F0", [](const Machine_state& m) -> std::uint32_t { return m.F0; }},
};

const Sfr_entry* Find_sfr_no_case(std::string_view name) {
    for (const Sfr_entry& row : Sfr_rows(false))
        if (Equal_no_case(row.name, name)) return &row;
    return nullptr;
}

bool Is_machine_name(std::string_view name) {
    if (Find_sfr_no_case(name) != nullptr) return true;
    return std::any_of(std::begin(Machine_names), std::end(Machine_names),
                       [&](const Machine_name& n) { return Equal_no_case(n.name, name); });
}

// The SFR rows are searched first, so a name found in both tables is read through its SFR row. An
// unknown name gives no value, which lets Evaluate go on to the program's own symbols.
std::optional<std::uint32_t> Machine_value(const Machine_state& m, std::string_view name) {
    if (const Sfr_entry* row = Find_sfr_no_case(name)) return row->value(m);
    for (const Machine_name& n : Machine_names)
        if (Equal_no_case(n.name, name)) return n.read(m);
    return std::nullopt;
}

// An unknown letter gives None, and Build then marks the symbol as not placed instead of reading
// it from a guessed memory.
C_space Space_of_code(char c) {
    switch (c) {
    case 'E': return C_space::Data;
    case 'G': return C_space::Idata;
    case 'F': return C_space::Xdata;
    case 'P': return C_space::Pdata;
    case 'C':
    case 'D': return C_space::Code;
    case 'H': return C_space::Bit;
    case 'I': return C_space::Sfr;
    case 'J': return C_space::Sbit;
    case 'R': return C_space::Register;
    case 'B': return C_space::Stack;
    default: return C_space::None;
    }
}

// The generic pointer's third byte.
C_space Space_of_tag(std::uint8_t tag) {
    // The tag has to match exactly. For another value, such as 0x41, the result is None:
    // Dereference then returns an object that is not live, and Format_at prints the raw pointer
    // bytes.
    switch (tag) {
    case 0x00: return C_space::Xdata;
    case 0x40: return C_space::Data;
    case 0x60: return C_space::Pdata;
    case 0x80: return C_space::Code;
    default: return C_space::None;
    }
}

// The whole text has to be a decimal number. Empty text, "12x", a leading blank and a value too
// large for int give the fallback. A leading minus is accepted, so callers check the range
// themselves.
int To_int(std::string_view s, int fallback = -1) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return fallback;
    return v;
}

// Yields at least one part: empty text gives one empty part, and "a,,b" gives three with an empty
// one in the middle. The parts are views into s, so the text behind s must outlive them.
std::vector<std::string_view> Split_commas(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(',', start);
        // Without a further comma the length is npos, which substr takes as "up to the end".
        parts.push_back(s.substr(start, at == std::string_view::npos ? s.npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::string Char_literal(std::uint8_t c) {
    switch (c) {
    case '\'': return "'\\''";
    case '\\': return "'\\\\'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    case 0: return "'\\000'";
    default: break;
    }
    // Printable ASCII stands as itself. The quote and the backslash are printable too, but the
    // switch has already returned them escaped.
    if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    char text[8];
    // Three octal digits are enough for a byte: 0x1B becomes '\033' and 0xFF becomes '\377'. With
    // two quotes, the backslash and the NUL that is 7 of the 8 chars.
    std::snprintf(text, sizeof text, "'\\%03o'", c);
    return text;
}

// to_chars without a precision gives the shortest text that reads back as the same float, with no
// influence from the locale. NaN and the infinities are caught first so that their spelling is
// fixed here.
std::string Float_text(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, f);
    return ec == std::errc{} ? std::string(text, end) : std::string("?");
}

}  // namespace

// The names serve two ends: Format_at puts them behind a pointer's address, and the type builder
// puts "__" before them to form qualifiers such as "__xdata". A new C_space value without a case
// here would show as "generic".
std::string_view C_space_name(C_space s) {
    switch (s) {
    case C_space::Data: return "data";
    case C_space::Idata: return "idata";
    case C_space::Xdata: return "xdata";
    case C_space::Pdata: return "pdata";
    case C_space::Code: return "code";
    case C_space::Bit: return "bit";
    case C_space::Sfr: return "sfr";
    case C_space::Sbit: return "sbit";
    case C_space::Register: return "register";
    case C_space::Stack: return "stack";
    default: return "generic";
    }
}

// Reads one byte, or one bit for the bit spaces, through const access to the state. What address
// means depends on the space: a byte address, a bit address, or a register number from 0 to 7 that
// is combined with bank.
std::uint8_t C_peek(const Simulator& sim, C_space space, std::uint16_t address, int bank) {
    const Machine_state& m = sim.m;
    switch (space) {
    // Direct addressing reaches the SFRs from 0x80 up, while the same addresses in idata are the
    // upper half of the internal RAM. The two cases therefore must not be merged.
    case C_space::Data: return address < 0x80 ? m.Iram[address] : Sfr_peek(m, static_cast<std::uint8_t>(address));
    case C_space::Idata: return m.Iram[address & 0xFF];
    case C_space::Xdata:
    // Pdata is read with the full 16-bit address, so the caller has to supply the page in the high
    // byte, as Dereference does.
    case C_space::Pdata: return m.Xdata_memory[address];
    case C_space::Code: return m.Code_memory[address];
    case C_space::Sfr: return Sfr_peek(m, static_cast<std::uint8_t>(address));
    case C_space::Bit:
    case C_space::Sbit: return Bit_peek(m, static_cast<std::uint8_t>(address));
    // Banks lie 8 bytes apart from address 0: bank 1, register 3 is Iram[11]. bank matters for
    // this case alone.
    case C_space::Register: return m.Iram[((bank & 3) * 8 + (address & 7)) & 0x7F];
    // None and Stack have no memory of their own here. Object_of turns a stack variable into an
    // idata address before it gets this far.
    default: return 0;
    }
}

// ---- building -------------------------------------------------------------

struct C_model_builder {
    // The builder appends to the model's type table directly. The ids it hands out are positions
    // in that table, so entries must not be removed or reordered afterwards.
    C_model& model;
    const Cdb_info& info;
    // Finished types by their complete chain text, so that symbols declared alike share one id.
    std::map<std::string, C_type_id> by_chain;
    // Struct ids by name, entered before the members are read. This map is what ends the recursion
    // for structs that refer to themselves.
    std::map<std::string, C_type_id> structs;

    // push_back may move the whole table, so a C_type reference taken earlier is invalid after
    // this call. Code that recurses into Chain or Elements has to index types_ again by id.
    C_type_id Add(C_type t) {
        model.types_.push_back(std::move(t));
        return static_cast<C_type_id>(model.types_.size() - 1);
    }

    const Cdb_struct* Find_struct(std::string_view name) const {
        for (const Cdb_struct& s : info.structs) {
            if (s.name == name) return &s;
        }
        return nullptr;
    }

    // Returns one shared id per struct name. While the members are being read the entry exists
    // without them, so a type that is built in the meantime may keep the id but must not count on
    // the struct's size.
    C_type_id Struct_type(const std::string& name) {
        if (const auto it = structs.find(name); it != structs.end()) return it->second;
        C_type t;
        t.kind = C_kind::Struct;
        t.name = "struct " + name;
        const C_type_id id = Add(t);
        structs[name] = id;  // before the members: a member may point to it
        const Cdb_struct* s = Find_struct(name);
        // A struct without a record keeps its name and an empty member list, so pointers to it
        // still get a type.
        if (s == nullptr) return id;
        std::vector<C_member> members;
        int size = 0;
        for (const Cdb_member& m : s->members) {
            const C_type_id mt = Chain(m.type);
            members.push_back(C_member{m.name, m.offset, mt});
            // The size is the furthest end of a member: an int at offset 0 and a char at offset 2
            // give max(2, 3) = 3. Union members, which share offset 0, give the largest one. A
            // member of unknown size counts as one byte.
            size = std::max(size, m.offset + std::max(1, model.types_[static_cast<std::size_t>(mt)].size));
        }
        // Indexed by id once more because the calls to Chain above may have moved the table.
        model.types_[static_cast<std::size_t>(id)].members = std::move(members);
        if (model.types_[static_cast<std::size_t>(id)].size == 0) model.types_[static_cast<std::size_t>(id)].size = size;
        return id;
    }

    // "{size}E1,E2,...:S"
    C_type_id Chain(const std::string& chain) {
        // For "{6}DA3d,SI:S" the size is 6, the parts are "DA3d" and "SI", and the sign flag is
        // set. The result is an array of three 2-byte ints.
        if (const auto it = by_chain.find(chain); it != by_chain.end()) return it->second;
        std::string_view text = chain;
        // -1 stands for an unknown size. Elements then works the size out from the element codes.
        int size = -1;
        if (!text.empty() && text[0] == '{') {
            const std::size_t close = text.find('}');
            if (close != std::string_view::npos) {
                size = To_int(text.substr(1, close - 1));
                text.remove_prefix(close + 1);
            }
        }
        bool is_signed = false;
        // The last colon is the one that separates the sign. Without a colon, or with other text
        // than "S" behind it, the type counts as unsigned.
        if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
            is_signed = text.substr(colon + 1) == "S";
            text = text.substr(0, colon);
        }
        const auto parts = Split_commas(text);
        // parts are views into chain, which has to stay unchanged until Elements returns.
        const C_type_id id = Elements(parts, 0, size, is_signed);
        by_chain[chain] = id;
        return id;
    }

    // Builds the type from part i on, outermost first: part i describes this level, and the
    // recursion on i + 1 gives its element. The element is added before the type that refers to
    // it. size is the byte count of this level, or -1 when it is not known.
    C_type_id Elements(const std::vector<std::string_view>& parts, std::size_t i, int size, bool is_signed) {
        C_type t;
        // A chain that ends early, for example behind a pointer code, is taken to point to void.
        if (i >= parts.size()) {
            t.name = "void";
            return Add(t);
        }
        const std::string_view e = parts[i];
        // Shared by the pointer codes. It fills the outer t and adds it, so a case that uses it
        // has to return the result at once.
        const auto pointer = [&](C_space space, int bytes) {
            t.kind = C_kind::Pointer;
            t.size = bytes;
            t.pointer_space = space;
            // The size in braces measures the pointer and not its target, hence -1 for the target.
            t.element = Elements(parts, i + 1, -1, is_signed);
            // This reference holds until the Add below, which is why the name is put together
            // first.
            const C_type& target = model.types_[static_cast<std::size_t>(t.element)];
            const std::string_view prefix = space == C_space::None ? "" : C_space_name(space);
            // A generic pointer gets no qualifier: "int *" beside "__xdata int *".
            t.name = (prefix.empty() ? "" : "__" + std::string(prefix) + " ") + target.name + " *";
            return Add(t);
        };
        if (e.size() >= 2 && e[0] == 'D') {
            switch (e[1]) {
            case 'A': {
                t.kind = C_kind::Array;
                std::string_view n = e.substr(2);
                // The count may carry a trailing 'd', as in "DA10d", which To_int would otherwise
                // reject.
                if (!n.empty() && n.back() == 'd') n.remove_suffix(1);
                // An unreadable count becomes 0. The upper bound is the size of the 16-bit address
                // space and keeps the size arithmetic below within reasonable limits.
                t.count = std::clamp(To_int(n, 0), 0, 65536);
                // The byte count is divided among the elements level by level: "{12}DA3d,DA2d,SI"
                // gives 12 / 3 = 4 bytes for a row and 4 / 2 = 2 for an int. The test for a count
                // above 0 also prevents a division by zero.
                const int element_size = size > 0 && t.count > 0 ? size / t.count : -1;
                t.element = Elements(parts, i + 1, element_size, is_signed);
                const C_type& el = model.types_[static_cast<std::size_t>(t.element)];
                // Without a size from the braces, the element's own size times the count is used.
                // That is the case for an array behind a pointer.
                t.size = size > 0 ? size : el.size * t.count;
                t.name = el.name + " [" + std::to_string(t.count) + "]";
                return Add(t);
            }
            // The generic pointer takes three bytes: a 16-bit address, and above it the tag that
            // names the memory. Pointers bound to one memory need no tag, and those into data,
            // idata and pdata need just one address byte.
            case 'G': return pointer(C_space::None, 3);
            case 'C': return pointer(C_space::Code, 2);
            case 'X': return pointer(C_space::Xdata, 2);
            case 'P': return pointer(C_space::Pdata, 1);
            case 'D': return pointer(C_space::Data, 1);
            case 'I': return pointer(C_space::Idata, 1);
            case 'F': {
                t.kind = C_kind::Function;
                t.size = 2;
                // The element of a function type is its return type. Build relies on this to fill
                // C_function::return_type.
                t.element = Elements(parts, i + 1, -1, is_signed);
                t.name = model.types_[static_cast<std::size_t>(t.element)].name + " ()";
                return Add(t);
            }
            default: break;
            }
        }
        // From here on the code names a basic type, a bit field or a struct. The sign belongs to
        // this innermost part, which is why the recursion carries it along unused until now.
        t.is_signed = is_signed;
        const std::string sign = is_signed ? "" : "unsigned ";
        if (e == "SC") {
            t.kind = C_kind::Char;
            t.size = 1;
            t.name = sign + "char";
        } else if (e == "SS") {
            t.kind = C_kind::Short;
            t.size = 2;
            t.name = sign + "short";
        } else if (e == "SI") {
            // SDCC writes long long as int of 8 bytes.
            t.kind = size == 8 ? C_kind::Long_long : C_kind::Int;
            t.size = size == 8 ? 8 : 2;
            t.name = sign + (size == 8 ? "long long" : "int");
        } else if (e == "SL") {
            t.kind = C_kind::Long;
            t.size = 4;
            t.name = sign + "long";
        } else if (e == "SF") {
            t.kind = C_kind::Float;
            t.size = 4;
            t.is_signed = true;
            t.name = "float";
        } else if (e == "SV") {
            t.name = "void";
        } else if (e == "SX") {
            t.kind = C_kind::Bit;
            t.size = 1;
            t.is_signed = false;
            t.name = "__sbit";
        } else if (e.substr(0, 2) == "SB") {
            // SB<start>$<width>
            const std::string_view rest = e.substr(2);
            const std::size_t dollar = rest.find('$');
            t.kind = C_kind::Bitfield;
            // "SB3$2" starts at bit 3 and is 2 bits wide. Without a '$' the whole rest is the
            // start and the width is 1. The limits keep the shifts in Integer_value below 32,
            // whatever the record says.
            t.bit_start = std::clamp(To_int(rest.substr(0, dollar), 0), 0, 31);
            t.bit_width = std::clamp(dollar == std::string_view::npos ? 1 : To_int(rest.substr(dollar + 1), 1), 1, 32);
            // Bit fields take the storage size from the braces, with at least one byte so that a
            // value can be read.
            t.size = std::max(1, size);
            t.name = sign + "int : " + std::to_string(t.bit_width);
        } else if (e.substr(0, 2) == "ST") {
            // Returns the shared struct id. The local t is dropped here, since a copy of it would
            // be a second, empty type.
            return Struct_type(std::string(e.substr(2)));
        } else {
            t.name = "?";
        }
        return Add(t);
    }
};

// Build calls this first and again when the records do not match the loaded code, so a refused
// build leaves loaded_ false and the tables empty.
void C_model::Clear() {
    loaded_ = false;
    c_level_ = false;
    asm_files_.clear();
    asm_starts_.clear();
    source_paths_.clear();
    files_.clear();
    functions_.clear();
    symbols_.clear();
    types_.clear();
    ranges_.clear();
    line_starts_.clear();
    starts_map_.clear();
}

// An id outside the table gives an empty type, so callers can pass an unset id without a test of
// their own. The type is static because the caller receives a reference to it.
const C_type& C_model::Type(C_type_id id) const {
    static const C_type none{};
    if (id < 0 || static_cast<std::size_t>(id) >= types_.size()) return none;
    return types_[static_cast<std::size_t>(id)];
}

namespace {

// Drops the directories and the last extension: "src/main.c" becomes "main", and a name without a
// dot stays whole.
std::string Module_of_file(const std::string& file) {
    std::string base = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
    const std::size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

// Judged by the start of the name alone. Build leaves such names out, so lookups and the list of
// globals do not see them.
bool Compiler_temporary(std::string_view name) {
    return name.starts_with("__str_") || name.starts_with("__xinit_") || name.starts_with("sloc");
}

}  // namespace

// The steps build on one another: ranges need the functions for their ends, the functions then
// take file, lines and module from the ranges, and local symbols are attached to functions by name
// and module. A null loaded skips the comparison with the HEX file, and error may be null. The
// result is false only for a mismatch.
bool C_model::Build(const Cdb_info& info, const std::vector<bool>* loaded, std::string* error) {
    Clear();
    C_model_builder b{*this, info, {}, {}};

    // Lines that name code the HEX did not load belong to another build.
    if (loaded != nullptr) {
        for (const Cdb_line& l : info.lines) {
            // The size test comes first: an address beyond the map counts as not loaded, and the
            // map must not be indexed with it.
            if (l.address >= loaded->size() || !(*loaded)[l.address]) {
                if (error) {
                    *error = "does not match the HEX file (" + l.file + ":" + std::to_string(l.line) +
                             " at " + Hex4(l.address) + " has no code)";
                }
                Clear();
                return false;
            }
        }
        for (const Cdb_function& f : info.functions) {
            if (f.first >= loaded->size() || !(*loaded)[f.first]) {
                if (error) *error = "does not match the HEX file (function " + f.name + " has no code)";
                Clear();
                return false;
            }
        }
    }

    // Files and line records.
    std::map<std::string, int> file_index;
    struct Record {
        std::uint16_t address;
        int file;
        int line;
        // Position in the input. It decides between records at one address once they have been
        // sorted.
        std::size_t order;
        int block;
    };
    std::vector<Record> records;
    for (std::size_t i = 0; i < info.lines.size(); ++i) {
        const Cdb_line& l = info.lines[i];
        // The offered number is the next free index of files_. emplace ignores it for a known
        // file, so map and vector stay in step.
        auto [it, added] = file_index.emplace(l.file, static_cast<int>(files_.size()));
        if (added) files_.push_back(l.file);
        records.push_back(Record{l.address, it->second, l.line, i, l.block});
    }
    line_starts_.assign(files_.size(), {});
    // Keeps the full set of records, including those that lose their address to a later one in
    // ranges_. Breakpoints on such lines still find their address here.
    for (const Record& r : records) line_starts_[static_cast<std::size_t>(r.file)].emplace_back(r.line, r.address);
    for (auto& v : line_starts_) {
        // Sorted by line, then by address. Line_address searches this by bisection and takes the
        // lowest address of a line from it.
        std::sort(v.begin(), v.end());
    }

    // Functions.
    for (const Cdb_function& f : info.functions) {
        C_function fn;
        fn.name = f.name;
        fn.is_static = !f.module.empty();
        // A function with a module is a static one. For the others the unit stands in, and if that
        // is empty too, the source file's name is used further down.
        fn.module = f.module.empty() ? f.unit : f.module;
        fn.first = f.first;
        fn.last = f.last;
        fn.interrupt = f.interrupt;
        fn.interrupt_number = f.interrupt_number;
        fn.bank = f.bank;
        if (!f.type.empty()) {
            const C_type_id t = b.Chain(f.type);
            // The record may hold the function type or just the type it returns; both end as the
            // returned type.
            fn.return_type = types_[static_cast<std::size_t>(t)].kind == C_kind::Function
                                 ? types_[static_cast<std::size_t>(t)].element
                                 : t;
        }
        functions_.push_back(std::move(fn));
    }

    // Ranges: at an address several records may stand; the last one read
    // names its line (a function's head line comes before its first statement).
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& c) { return a.address < c.address; });
    // Handles one group of equal addresses per round, from i up to j. This gives one range per
    // address, in ascending order, which Range_at needs for its bisection.
    for (std::size_t i = 0; i < records.size();) {
        std::size_t j = i;
        std::size_t best = i;
        while (j < records.size() && records[j].address == records[i].address) {
            if (records[j].order > records[best].order) best = j;
            ++j;
        }
        C_line_range r;
        r.file = records[best].file;
        r.line = records[best].line;
        r.block = records[best].block;
        r.first = records[i].address;
        const int fn = Function_at(r.first);
        // A range ends just before the next recorded address. The last group has no successor and
        // starts out with a single byte.
        std::uint32_t last = j < records.size() ? records[j].address - 1u : r.first;
        if (fn >= 0) {
            const C_function& f = functions_[static_cast<std::size_t>(fn)];
            // A range must not run past its function into library code without line records: with
            // records at 0x0100 and 0x0180 and a function that ends at 0x0120, the range ends at
            // 0x0120. The last range is stretched to the end of its function.
            if (j >= records.size() || last > f.last) last = f.last;
        }
        // Keeps at least one byte in the range, so that last is not below first.
        r.last = static_cast<std::uint16_t>(std::max<std::uint32_t>(last, r.first));
        ranges_.push_back(r);
        i = j;
    }
    // One flag per 16-bit address makes Is_line_start a plain lookup without a search.
    starts_map_.assign(65536, 0);
    for (const C_line_range& r : ranges_) starts_map_[r.first] = 1;

    // Each function's file and first line from the ranges inside it.
    for (C_function& f : functions_) {
        // The first range inside the function gives its file, but a range that begins exactly at
        // the entry overrides it. Code from an included file may stand within the body.
        for (const C_line_range& r : ranges_) {
            if (r.first < f.first || r.first > f.last) continue;
            if (f.file < 0 || r.first == f.first) f.file = r.file;
        }
        // A second pass, because the smallest line means something only among ranges of the chosen
        // file. A first_line of 0 means not yet set.
        for (const C_line_range& r : ranges_) {
            if (r.first < f.first || r.first > f.last || r.file != f.file) continue;
            if (f.first_line == 0 || r.line < f.first_line) f.first_line = r.line;
        }
        // Lines before the first range (the head "void f(void)" at the
        // same address) count too.
        for (const auto& [line, address] : f.file >= 0 ? line_starts_[static_cast<std::size_t>(f.file)]
                                                       : std::vector<std::pair<int, std::uint16_t>>{}) {
            if (address == f.first && line < f.first_line) f.first_line = line;
        }
        if (f.module.empty() && f.file >= 0) f.module = Module_of_file(files_[static_cast<std::size_t>(f.file)]);
    }

    // Symbols.
    for (const Cdb_symbol& s : info.symbols) {
        if (Compiler_temporary(s.name)) continue;
        // The function code has to stand at the outermost level, right behind the braces.
        // "{2}DF,SV:S" has it at position 3 and is skipped; in "{2}DC,DF,SV:S" it comes at
        // position 6, so this pointer to a function stays a variable.
        if (s.type.find("DF") != std::string::npos && s.type.find("DF") < 4) continue;  // a function
        C_symbol sym;
        sym.name = s.name;
        sym.block = s.block;
        if (s.scope == "G") {
            sym.scope = C_scope::Global;
        } else if (!s.scope.empty() && s.scope[0] == 'F') {
            sym.scope = C_scope::File;
            sym.module = s.scope.substr(1);
        } else if (!s.scope.empty() && s.scope[0] == 'L') {
            sym.scope = C_scope::Local;
            std::string fname = s.scope.substr(1);
            std::string module;
            // "Lmain.loop" names function loop of module main. Without a dot the name alone has to
            // do.
            if (const std::size_t dot = fname.find('.'); dot != std::string::npos) {
                module = fname.substr(0, dot);
                fname = fname.substr(dot + 1);
            }
            // A match on the module ends the search. Otherwise a later function of the same name
            // replaces an earlier one, and one whose module is not known is accepted as well.
            for (std::size_t k = 0; k < functions_.size(); ++k) {
                const C_function& f = functions_[k];
                if (f.name == fname && (module.empty() || f.module == module || f.module.empty())) {
                    sym.function = static_cast<int>(k);
                    if (f.module == module) break;
                }
            }
            if (sym.function < 0) continue;  // a function that was not linked
            // Takes the function's module, since the scope text may not have named one.
            sym.module = functions_[static_cast<std::size_t>(sym.function)].module;
        } else {
            continue;
        }
        sym.type = b.Chain(s.type);
        sym.space = Space_of_code(s.space);
        // The record's stack flag outranks the letter of its memory space.
        if (sym.space == C_space::Stack || s.on_stack) {
            sym.space = C_space::Stack;
            sym.stack_offset = s.stack_offset;
        } else if (sym.space == C_space::Register) {
            // The order is kept: entry i holds byte i of the value, lowest byte first, as
            // Byte_reader expects.
            for (const std::string& r : s.registers) {
                if (r.size() == 2 && (r[0] == 'r' || r[0] == 'R') && r[1] >= '0' && r[1] <= '7') {
                    sym.registers.push_back(static_cast<std::uint8_t>(r[1] - '0'));
                } else {
                    sym.registers.clear();  // a register of another kind: not read
                    break;
                }
            }
            // An empty list means that the place cannot be read, and the variable then shows as
            // optimized out.
            sym.placed = !sym.registers.empty();
        } else if (sym.space == C_space::None) {
            sym.placed = false;
        } else {
            // Without an address from the linker the symbol stays known by name and type but has
            // no value to read.
            sym.placed = s.has_address;
            sym.address = s.address;
        }
        // The index is taken before the push because the function's list of locals stores
        // positions in symbols_. The push comes last since it moves sym away.
        const int index = static_cast<int>(symbols_.size());
        if (sym.scope == C_scope::Local) functions_[static_cast<std::size_t>(sym.function)].locals.push_back(index);
        symbols_.push_back(std::move(sym));
    }
    loaded_ = true;
    c_level_ = true;
    return true;
}

// With C records loaded, the listing's lines go to the assembler tables, which Resolve_file_line
// uses for names it does not find among the C files. Without them they become the main line table,
// and the model then has lines but no functions or symbols. An empty listing changes nothing.
void C_model::Add_listing_lines(const Symbol_table& table) {
    const auto& lines = table.Source_lines();
    if (lines.empty()) return;
    // Holds pointers into the table's own records, so it is good for the length of this call and
    // must not be stored.
    std::vector<std::pair<std::uint16_t, const Source_line*>> by_address;
    for (const auto& [address, l] : lines) by_address.emplace_back(address, &l);
    // The ranges below are cut between neighbours, and Range_at bisects them, so both depend on
    // ascending addresses.
    std::sort(by_address.begin(), by_address.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::string, int> index;
    std::vector<std::string> files;
    std::vector<std::vector<std::pair<int, std::uint16_t>>> starts;
    for (const auto& [address, l] : by_address) {
        auto [it, added] = index.emplace(l->file, static_cast<int>(files.size()));
        if (added) {
            files.push_back(l->file);
            starts.emplace_back();
        }
        starts[static_cast<std::size_t>(it->second)].emplace_back(l->line, address);
    }
    // The same order as in line_starts_, since both tables are searched with lower_bound on line
    // and address.
    for (auto& v : starts) std::sort(v.begin(), v.end());
    if (c_level_) {
        asm_files_ = std::move(files);
        asm_starts_ = std::move(starts);
        return;
    }
    // No .cdb: the listing's lines are the line table, one range from each
    // line's address to the next line's.
    files_ = std::move(files);
    line_starts_ = std::move(starts);
    for (std::size_t i = 0; i < by_address.size(); ++i) {
        C_line_range r;
        r.file = index[by_address[i].second->file];
        r.line = by_address[i].second->line;
        r.first = by_address[i].first;
        // The last line has no successor and covers its own address alone.
        r.last = i + 1 < by_address.size() ? static_cast<std::uint16_t>(by_address[i + 1].first - 1) : r.first;
        // Appends, so ranges_ has to be empty on entry, as Clear leaves it; otherwise the order
        // would be lost.
        ranges_.push_back(r);
    }
    starts_map_.assign(65536, 0);
    for (const C_line_range& r : ranges_) starts_map_[r.first] = 1;
    // c_level_ stays false here, which Resolve_file_line uses to word its error message.
    loaded_ = true;
}

// ---- lines ----------------------------------------------------------------

namespace {

// Returns the first file that matches, or -1. The exact pass runs over the whole list before
// letter case is ignored, so a file spelled as typed wins over one that differs in case.
int Find_in(const std::vector<std::string>& files, std::string_view name) {
    if (name.empty()) return -1;
    // The character before the tail has to be a slash: "main.c" matches "src/main.c" but not
    // "domain.c".
    const auto tail_of = [](std::string_view longer, std::string_view shorter) {
        return longer.size() > shorter.size() && longer.ends_with(shorter) &&
               longer[longer.size() - shorter.size() - 1] == '/';
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::string_view f = files[i];
            std::string_view n = name;
            std::string lf, ln;
            if (pass == 1) {  // typed names may arrive upper-cased
                lf.assign(f);
                ln.assign(n);
                for (char& c : lf) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                for (char& c : ln) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                f = lf;
                n = ln;
            }
            while (n.starts_with("./")) n.remove_prefix(2);
            while (f.starts_with("./")) f.remove_prefix(2);
            // Tried in both directions, because the typed path may be longer than the recorded
            // one, as with a full path from an editor.
            if (f == n || tail_of(f, n) || tail_of(n, f)) return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

int C_model::Find_file(std::string_view name) const { return Find_in(files_, name); }

// Equal lines are neighbours in the sorted table, so a look at the last entry is enough to drop
// repeats. An unknown file gives an empty list.
std::vector<int> C_model::Lines_with_code(int file) const {
    std::vector<int> lines;
    if (file < 0 || static_cast<std::size_t>(file) >= line_starts_.size()) return lines;
    for (const auto& [line, address] : line_starts_[static_cast<std::size_t>(file)]) {
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
    return lines;
}

std::optional<std::uint16_t> C_model::Line_address(int file, int line, int* actual_line) const {
    if (file < 0 || static_cast<std::size_t>(file) >= line_starts_.size()) return std::nullopt;
    const auto& v = line_starts_[static_cast<std::size_t>(file)];
    const auto it = std::lower_bound(v.begin(), v.end(), std::make_pair(line, std::uint16_t{0}));
    if (it == v.end()) return std::nullopt;
    if (actual_line != nullptr) *actual_line = it->first;
    return it->second;
}

// Gives the addresses of exactly this line, in ascending order, with no move to a later line. A
// line such as a loop head can have code in several places. Repeated records are dropped.
std::vector<std::uint16_t> C_model::Line_addresses(int file, int line) const {
    std::vector<std::uint16_t> out;
    if (file < 0 || static_cast<std::size_t>(file) >= line_starts_.size()) return out;
    for (const auto& [l, address] : line_starts_[static_cast<std::size_t>(file)]) {
        if (l == line && std::find(out.begin(), out.end(), address) == out.end()) out.push_back(address);
    }
    return out;
}

std::optional<std::uint16_t> C_model::Resolve_file_line(std::string_view text, std::string* error) const {
    // The last colon splits the text, so a colon inside the path stays with the file name.
    const std::size_t colon = text.rfind(':');
    const auto fail = [&](std::string message) -> std::optional<std::uint16_t> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    if (colon == std::string_view::npos || colon == 0) return fail("not FILE:LINE");
    const std::string_view name = text.substr(0, colon);
    const int line = To_int(text.substr(colon + 1), -1);
    // Lines count from 1. This also catches the -1 that To_int gives for text that is not a
    // number.
    if (line <= 0) return fail("no line number in " + std::string(text));
    // C files come before assembler files, so a name present in both tables resolves to the C
    // line.
    const int file = Find_file(name);
    if (file < 0) {
        // An assembler file of the listing.
        if (const int a = Find_in(asm_files_, name); a >= 0) {
            const auto& v = asm_starts_[static_cast<std::size_t>(a)];
            const auto it = std::lower_bound(v.begin(), v.end(), std::make_pair(line, std::uint16_t{0}));
            if (it == v.end()) return fail("line " + std::to_string(line) + " of " + std::string(name) + " has no code");
            return it->second;
        }
        return fail(c_level_ ? "no source file " + std::string(name) + " in the program's debug file"
                            : "no source file " + std::string(name) + " (no debug file was read)");
    }
    const auto address = Line_address(file, line);
    if (!address) return fail("line " + std::to_string(line) + " of " + std::string(name) + " has no code");
    return address;
}

const C_line_range* C_model::Range_at(std::uint16_t address) const {
    // Finds the first range that starts behind the address; the one before it is the sole
    // candidate. With ranges 0x0100-0x0104 and 0x0110-0x0118, address 0x0106 leads to the first
    // one, which ends too early, so the result is null.
    const auto it = std::upper_bound(ranges_.begin(), ranges_.end(), address,
                                     [](std::uint16_t a, const C_line_range& r) { return a < r.first; });
    if (it == ranges_.begin()) return nullptr;
    const C_line_range& r = *(it - 1);
    return address <= r.last ? &r : nullptr;
}

// Function and line are looked up separately. An address can have a function but no line, and the
// unset parts keep their defaults.
C_location C_model::Location_at(std::uint16_t address) const {
    C_location l;
    l.function = Function_at(address);
    if (const C_line_range* r = Range_at(address)) {
        l.file = r->file;
        l.line = r->line;
    }
    return l;
}

bool C_model::Is_line_start(std::uint16_t address) const {
    // The map is empty until line data has been loaded, so it has to be tested before it is
    // indexed.
    return !starts_map_.empty() && starts_map_[address] != 0;
}

// Both ends of a function belong to it. The first match in table order is returned, or -1 between
// functions. Build already calls this while it makes the ranges, so it must depend on nothing but
// functions_.
int C_model::Function_at(std::uint16_t address) const {
    for (std::size_t i = 0; i < functions_.size(); ++i) {
        if (address >= functions_[i].first && address <= functions_[i].last) return static_cast<int>(i);
    }
    return -1;
}

// ---- frames ---------------------------------------------------------------

std::vector<C_frame> C_model::Call_stack(const Simulator& sim) const {
    // Frames run from the innermost outwards, and the first one describes the current PC. It is
    // added whatever the nesting data says, so the list has at least one entry, which Evaluate
    // relies on.
    std::vector<C_frame> frames;
    const Machine_state& m = sim.m;
    C_frame top;
    top.pc = m.PC;
    top.function = Function_at(m.PC);
    top.location = Location_at(m.PC);
    // Bank_base is the RAM address of R0, a multiple of 8, so 0x18 is bank 3.
    top.bank = m.Bank_base / 8;
    top.registers_valid = true;
    const bool nesting = sim.s.Nesting_on && m.Nesting_valid;
    // Without valid nesting data just the current frame is shown. The minimum keeps the index into
    // the nesting table within its bounds.
    const int depth = nesting ? std::min<int>(m.last_nesting, Max_nesting) : 0;
    top.nesting_depth = depth;
    frames.push_back(top);
    // Registers of a caller are another bank's only when everything above it
    // ran on an interrupt with its own bank.
    bool own_bank_above = true;
    for (int k = depth; k >= 1; --k) {
        // Entry k records how the frame at depth k was entered. It therefore sets
        // entered_by_interrupt on the frame already in the list and supplies the pc of the caller
        // added next.
        const Nesting_entry& e = m.Nesting_table[static_cast<std::size_t>(k)];
        C_frame& inner = frames.back();
        inner.entered_by_interrupt = e.kind != Nesting_call;
        // The function's declared bank is preferred. The frame's own bank serves where no function
        // is known for the address.
        const int inner_bank =
            inner.function >= 0 ? functions_[static_cast<std::size_t>(inner.function)].bank : inner.bank;
        // Once false it stays false for the frames further out. If main is interrupted by a
        // handler that uses bank 1, main's registers are still intact. If that handler calls a
        // helper, the helper may have changed them for the handler, and main's are no longer
        // vouched for either.
        own_bank_above = own_bank_above && inner.entered_by_interrupt && inner_bank != 0;
        C_frame f;
        // A call's return address lies behind the call; an interrupt's is the
        // next instruction of the interrupted code.
        f.pc = e.kind == Nesting_call ? static_cast<std::uint16_t>(e.return_address - 1) : e.return_address;
        // One byte back still lies inside the call. The return address itself could belong to the
        // next function or line when the call is the last instruction.
        f.function = Function_at(f.pc);
        f.location = Location_at(f.pc);
        f.bank = 0;
        f.registers_valid = own_bank_above;
        f.nesting_depth = k - 1;
        if (e.kind == Nesting_call) {
            // Show the call itself: the instruction before the return address.
            const std::uint16_t back3 = static_cast<std::uint16_t>(e.return_address - 3);
            const std::uint16_t back2 = static_cast<std::uint16_t>(e.return_address - 2);
            // LCALL takes three bytes with opcode 0x12. ACALL takes two, and the upper three bits
            // of its opcode belong to the target address, hence the mask. With return address
            // 0x0203 and 0x12 at 0x0200, pc becomes 0x0200. If neither fits, pc stays one byte
            // before the return address.
            if (m.Code_memory[back3] == 0x12) f.pc = back3;  // LCALL
            else if ((m.Code_memory[back2] & 0x1F) == 0x11) f.pc = back2;  // ACALL
        }
        frames.push_back(f);
    }
    // Reentrant functions keep their frame at _bp: "push _bp; mov a,sp;
    // mov _bp,a" on entry (6 bytes), "pop _bp; ret" on the way out; each
    // frame's saved _bp is the caller's.
    if (bp_address_) {
        // Walks outwards with bp as the frame pointer that belongs to the next function using one.
        // The frames have to be visited in this order, since a saved value is found only through
        // the frame inside it.
        std::uint8_t bp = m.Iram[*bp_address_];
        for (std::size_t k = 0; k < frames.size(); ++k) {
            C_frame& f = frames[k];
            if (f.function < 0) continue;
            const C_function& fn = functions_[static_cast<std::size_t>(f.function)];
            // A function without stack variables is taken not to touch _bp, so it is passed over
            // and bp stays as it is.
            const bool uses_stack = std::any_of(fn.locals.begin(), fn.locals.end(), [&](int i) {
                return symbols_[static_cast<std::size_t>(i)].space == C_space::Stack;
            });
            if (!uses_stack) continue;
            // Before the sixth byte, and again at the final ret, _bp still holds the caller's
            // value. Then bp must not be moved on, or the frames further out would read the wrong
            // cells. This can happen to the innermost frame alone.
            if (k == 0 && (f.pc < fn.first + 6 || f.pc >= fn.last)) continue;  // not set up, or gone
            f.frame_pointer = bp;
            // The cell _bp points to holds the value saved on entry. With _bp at 0x30 and 0x25
            // stored there, this frame gets 0x30 and the next one that uses the stack gets 0x25.
            bp = m.Iram[bp];
        }
    }
    return frames;
}

// Returns positions in symbols_, with those from inner blocks included. A frame without a known
// function gives an empty list.
std::vector<int> C_model::Frame_locals(const C_frame& frame) const {
    std::vector<int> out;
    if (frame.function >= 0) {
        const auto& locals = functions_[static_cast<std::size_t>(frame.function)].locals;
        out.insert(out.end(), locals.begin(), locals.end());
    }
    return out;
}

// Includes the file statics of the modules. SFR and sbit declarations are left out because they
// name the chip's registers, not variables of the program.
std::vector<int> C_model::Globals() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < symbols_.size(); ++i) {
        const C_symbol& s = symbols_[i];
        if (s.scope == C_scope::Local || s.space == C_space::Sfr || s.space == C_space::Sbit) continue;
        out.push_back(static_cast<int>(i));
    }
    return out;
}

// Searches from the inside out: the frame's locals, statics of its module, globals, then statics
// of other modules. The whole order is tried with exact spelling first, so for "Count" a global
// Count wins over a local count.
int C_model::Find_symbol(std::string_view name, const C_frame* frame) const {
    for (int pass = 0; pass < 2; ++pass) {
        const auto same = [&](const std::string& s) { return pass == 0 ? s == name : Equal_no_case(s, name); };
        std::string module;
        if (frame != nullptr && frame->function >= 0) {
            const C_function& f = functions_[static_cast<std::size_t>(frame->function)];
            module = f.module;
            // A block's own variable hides the function's of the same name.
            const C_line_range* here = Range_at(frame->pc);
            int found = -1;
            for (int i : f.locals) {
                const C_symbol& s = symbols_[static_cast<std::size_t>(i)];
                if (!same(s.name)) continue;
                // A variable of the block that the current line belongs to is returned at once.
                // Otherwise the first local of that name is kept, which may come from another
                // block.
                if (here != nullptr && s.block == here->block) return i;
                if (found < 0) found = i;
            }
            if (found >= 0) return found;
        }
        for (std::size_t i = 0; i < symbols_.size(); ++i) {
            const C_symbol& s = symbols_[i];
            // Without a frame the module is empty and a static of any module matches, ahead of a
            // global of the same name.
            if (s.scope == C_scope::File && same(s.name) && (module.empty() || s.module == module)) {
                return static_cast<int>(i);
            }
        }
        for (std::size_t i = 0; i < symbols_.size(); ++i) {
            const C_symbol& s = symbols_[i];
            if (s.scope == C_scope::Global && same(s.name)) return static_cast<int>(i);
        }
        // A static of another file, as a debugger without scopes would find it.
        {
            for (std::size_t i = 0; i < symbols_.size(); ++i) {
                const C_symbol& s = symbols_[i];
                if (s.scope == C_scope::File && same(s.name)) return static_cast<int>(i);
            }
        }
    }
    return -1;
}

// Turns a symbol into a place to read, as seen from one frame. When the place has no meaning
// there, the object keeps its type but live is false, and Format_at then prints a fixed text
// instead of unrelated bytes.
C_object C_model::Object_of(int symbol, const C_frame* frame) const {
    C_object o;
    if (symbol < 0 || static_cast<std::size_t>(symbol) >= symbols_.size()) {
        o.live = false;
        return o;
    }
    const C_symbol& s = symbols_[static_cast<std::size_t>(symbol)];
    o.type = s.type;
    o.space = s.space;
    o.address = s.address;
    o.live = s.placed;
    if (s.space == C_space::Register) {
        o.registers = s.registers;
        o.bank = frame != nullptr ? frame->bank : 0;
        // Registers belong to whoever runs now, so the frame must be the variable's own function
        // and its registers must not have been reused since.
        if (frame == nullptr || !frame->registers_valid || frame->function != s.function) o.live = false;
    } else if (s.space == C_space::Stack) {
        // From here on a stack variable is plain idata: frame pointer 0x30 and offset 2 give
        // address 0x32. The mask wraps the sum within the 256 bytes of internal RAM.
        o.space = C_space::Idata;
        o.live = frame != nullptr && frame->function == s.function && frame->frame_pointer >= 0;
        if (o.live) o.address = static_cast<std::uint16_t>((frame->frame_pointer + s.stack_offset) & 0xFF);
    } else if (s.scope == C_scope::Local && frame != nullptr && frame->function != s.function) {
        o.live = false;
    }
    return o;
}

// ---- values ---------------------------------------------------------------

namespace {

// Gives byte i of an object, lowest byte first, whether it lies in memory or is spread over
// registers. It holds references, so it must not outlive the simulator or the object. Bytes beyond
// the listed registers read as 0.
struct Byte_reader {
    const Simulator& sim;
    const C_object& o;
    std::uint8_t operator()(int i) const {
        if (o.space == C_space::Register) {
            if (static_cast<std::size_t>(i) >= o.registers.size()) return 0;
            return C_peek(sim, C_space::Register, o.registers[static_cast<std::size_t>(i)], o.bank);
        }
        return C_peek(sim, o.space, static_cast<std::uint16_t>(o.address + i));
    }
};

}  // namespace

// Has a value for live integers, pointers, bits and bit fields, and none for other kinds.
// Format_at and Dereference rely on this when they unwrap the result without a test.
std::optional<std::int64_t> C_model::Integer_value(const Simulator& sim, const C_object& o) const {
    if (!o.live) return std::nullopt;
    const C_type& t = Type(o.type);
    const Byte_reader read{sim, o};
    switch (t.kind) {
    case C_kind::Char:
    case C_kind::Short:
    case C_kind::Int:
    case C_kind::Long:
    case C_kind::Long_long:
    case C_kind::Pointer: {
        std::uint64_t v = 0;
        const int n = std::min(t.size, 8);
        // The low byte comes first in memory, so the loop starts at the top: bytes 0x34, 0x12 give
        // 0x1234.
        for (int i = n - 1; i >= 0; --i) v = v << 8 | read(i);
        // Sign extension: a signed char 0xFE has bit 7 set, so the bits from 8 up are filled and
        // the result is -2. Eight-byte values need none, and a shift by 64 would be undefined.
        if (t.kind != C_kind::Pointer && t.is_signed && n < 8 && (v >> (8 * n - 1)) & 1) {
            v |= ~std::uint64_t{0} << (8 * n);
        }
        // An unsigned 8-byte value with its top bit set comes out negative. Format_at casts it
        // back before printing.
        return static_cast<std::int64_t>(v);
    }
    case C_kind::Bit:
        if (o.space == C_space::Bit || o.space == C_space::Sbit) return C_peek(sim, o.space, o.address);
        return read(0) & 1;
    case C_kind::Bitfield: {
        if (o.space == C_space::Bit) return C_peek(sim, C_space::Bit, o.address);  // a __bit variable
        std::uint32_t unit = 0;
        for (int i = std::min(t.size, 4) - 1; i >= 0; --i) unit = unit << 8 | read(i);
        if (t.bit_start < 0 || t.bit_start >= 32) return 0;
        // A shift by 32 is undefined, so full width has a case of its own. For start 3 and width
        // 2, a unit of 0x18 gives 0x18 >> 3 = 3, masked with 3.
        const std::uint32_t mask = t.bit_width >= 32 ? ~0u : t.bit_width <= 0 ? 0u : (1u << t.bit_width) - 1;
        return (unit >> t.bit_start) & mask;
    }
    default: return std::nullopt;
    }
}

// Returns nothing when the object is neither an array nor a live pointer. A live generic pointer
// with an unknown tag does give a result, but one that is not live.
std::optional<C_object> C_model::Dereference(const Simulator& sim, const C_object& p) const {
    const C_type& t = Type(p.type);
    // An array turns into its first element at the same place, so *a means a[0]. Its live flag is
    // handed on unchanged.
    if (t.kind == C_kind::Array) {
        C_object e = p;
        e.type = t.element;
        return e;
    }
    if (t.kind != C_kind::Pointer || !p.live) return std::nullopt;
    const std::int64_t v = *Integer_value(sim, p);
    C_object o;
    o.type = t.element;
    if (t.pointer_space == C_space::None) {
        // The tag is the top byte of the three: 0x800123 points to code at 0x0123.
        o.space = Space_of_tag(static_cast<std::uint8_t>(v >> 16));
        // Access through a pointer is indirect, and from 0x80 up that reaches the upper RAM. Left
        // as Data, the address would be read as an SFR.
        if (o.space == C_space::Data && (v & 0xFFFF) >= 0x80) o.space = C_space::Idata;
    } else {
        o.space = t.pointer_space;
        if (o.space == C_space::Pdata) o.space = C_space::Xdata;  // the page is P2's
    }
    o.address = static_cast<std::uint16_t>(v & 0xFFFF);
    if (t.pointer_space == C_space::Pdata) {
        // With 0x12 in the latch of P2 and 0x34 in the pointer, the target is 0x1234. The page is
        // taken as it stands now, not as it was when the pointer was set.
        o.address = static_cast<std::uint16_t>(sim.m.Port_latch[2] << 8 | (v & 0xFF));
    }
    o.live = o.space != C_space::None;
    return o;
}

// Lists struct members by name or array elements as "[i]"; other kinds have no children. limit
// applies to arrays alone. Children are copies of the parent with type and place adjusted, so
// live, space and bank carry over.
std::vector<std::pair<std::string, C_object>> C_model::Children(const C_object& o, std::size_t limit) const {
    std::vector<std::pair<std::string, C_object>> out;
    const C_type& t = Type(o.type);
    if (t.kind == C_kind::Struct) {
        for (const C_member& m : t.members) {
            C_object c = o;
            c.type = m.type;
            // A member in registers takes its slice of the parent's list: offset 1 and size 2
            // select entries 1 and 2. Entries beyond the list are left out and later read as 0.
            if (o.space == C_space::Register) {
                c.registers.clear();
                for (int i = 0; i < std::max(1, Type(m.type).size); ++i) {
                    const std::size_t k = static_cast<std::size_t>(m.offset + i);
                    if (k < o.registers.size()) c.registers.push_back(o.registers[k]);
                }
            } else {
                c.address = static_cast<std::uint16_t>(o.address + m.offset);
            }
            out.emplace_back(m.name, c);
        }
    } else if (t.kind == C_kind::Array) {
        // At least one byte, so that elements of unknown size still get addresses of their own.
        const int size = std::max(1, Type(t.element).size);
        for (int i = 0; i < t.count && static_cast<std::size_t>(i) < limit; ++i) {
            C_object c = o;
            c.type = t.element;
            if (o.space == C_space::Register) {
                c.registers.clear();
                for (int k = 0; k < size; ++k) {
                    const std::size_t at = static_cast<std::size_t>(i * size + k);
                    if (at < o.registers.size()) c.registers.push_back(o.registers[at]);
                }
            } else {
                // Element 3 of an int array at 0x40 lies at 0x40 + 3 * 2 = 0x46.
                c.address = static_cast<std::uint16_t>(o.address + i * size);
            }
            out.emplace_back("[" + std::to_string(i) + "]", c);
        }
    }
    return out;
}

std::string C_model::Format(const Simulator& sim, const C_object& o) const { return Format_at(sim, o, 0); }

// A .cdb may describe a struct that holds itself: the nesting is cut.
std::string C_model::Format_at(const Simulator& sim, const C_object& o, int depth) const {
    // Must stay ahead of the switch: the cases below unwrap Integer_value without a test, which
    // holds only for a live object.
    if (!o.live) return "<optimized out>";
    constexpr int Max_depth = 12;
    constexpr std::size_t Max_text = 4096;  // a value line stays readable
    const C_type& t = Type(o.type);
    const Byte_reader read{sim, o};
    switch (t.kind) {
    case C_kind::Char: {
        const std::int64_t v = *Integer_value(sim, o);
        // Shows number and character together, as in 65 'A'. The cast takes the low byte, so a
        // signed -1 appears as -1 '\377'.
        return std::to_string(v) + " " + Char_literal(static_cast<std::uint8_t>(v));
    }
    case C_kind::Short:
    case C_kind::Int:
    case C_kind::Long:
    case C_kind::Bit:
    case C_kind::Bitfield: return std::to_string(*Integer_value(sim, o));
    case C_kind::Long_long: {
        const std::int64_t v = *Integer_value(sim, o);
        return t.is_signed ? std::to_string(v) : std::to_string(static_cast<std::uint64_t>(v));
    }
    case C_kind::Float: {
        std::uint32_t bits = 0;
        for (int i = 3; i >= 0; --i) bits = bits << 8 | read(i);
        float f;
        // Copies the bit pattern, since reading it through a float pointer would break the
        // aliasing rules.
        std::memcpy(&f, &bits, sizeof f);
        return Float_text(f);
    }
    case C_kind::Pointer: {
        const std::int64_t v = *Integer_value(sim, o);
        C_space space = t.pointer_space;
        if (space == C_space::None) {
            space = Space_of_tag(static_cast<std::uint8_t>(v >> 16));
            // With an unknown tag no memory can be named, so the three bytes are printed as six
            // hex digits.
            if (space == C_space::None) {
                char text[24];
                std::snprintf(text, sizeof text, "0x%06llX", static_cast<unsigned long long>(v & 0xFFFFFF));
                return text;
            }
        }
        // One-byte pointers keep just their low 8 bits but are printed with four digits like the
        // others: 0x0030 (data).
        const unsigned address = static_cast<unsigned>(v & (t.size == 1 ? 0xFF : 0xFFFF));
        return "0x" + Hex4(address) + " (" + std::string(C_space_name(space)) + ")";
    }
    case C_kind::Function: return "0x" + Hex4(o.address) + " (code)";
    case C_kind::Array: {
        const C_type& el = Type(t.element);
        // A char array that fills its whole length with printable characters counts as text even
        // without a NUL. An unprintable byte before the NUL, or an empty string, leads to the
        // element list instead.
        if (el.kind == C_kind::Char && t.count > 0) {
            // Text up to its NUL, when everything before it is printable.
            std::string s;
            bool text = true;
            bool ended = false;
            for (int i = 0; i < t.count; ++i) {
                const std::uint8_t c = read(i);
                if (c == 0) {
                    ended = true;
                    break;
                }
                if (c < 0x20 || c >= 0x7F) {
                    text = false;
                    break;
                }
                s += static_cast<char>(c);
            }
            if (text && (ended || !s.empty()) && !s.empty()) {
                std::string quoted = "\"";
                for (char c : s) {
                    if (c == '"' || c == '\\') quoted += '\\';
                    quoted += c;
                }
                return quoted + "\"";
            }
        }
        [[fallthrough]];
    }
    case C_kind::Struct: {
        std::string s = "{";
        constexpr std::size_t Max_shown = 200;
        // Asks for one element more than is shown, so the loop can tell a list of exactly 200 from
        // a longer one and adds the dots just for the latter.
        const auto children = Children(o, Max_shown + 1);
        const bool names = t.kind == C_kind::Struct;
        for (std::size_t i = 0; i < children.size(); ++i) {
            // The text length is limited too, as nested elements can grow long well before the
            // count is reached. The test comes before an element is added, so the text may end
            // somewhat above the limit.
            if (i == Max_shown || s.size() > Max_text) {
                s += ", ...";  // as a debugger cuts a long value
                break;
            }
            if (i > 0) s += ", ";
            if (names) s += children[i].first + " = ";
            s += depth >= Max_depth ? std::string("...") : Format_at(sim, children[i].second, depth + 1);
        }
        return s + "}";
    }
    default: return "void";
    }
}

std::string C_model::Format(const Simulator& sim, const C_eval_result& r) const {
    // A failed result prints its message as it is. Print_text handles failures itself and puts
    // brackets around them.
    if (!r.ok) return r.error;
    if (r.machine_value) return std::to_string(*r.machine_value);
    return Format(sim, r.object);
}

// ---- expressions ----------------------------------------------------------

C_eval_result C_model::Evaluate(const Simulator& sim, std::string_view expr, const C_frame* frame) const {
    // Reads stars, a name, and then a run of [N], .m and ->m, with numbers as the only indexes.
    // The suffixes are applied during the scan and the stars after it, so *p[2] dereferences p[2],
    // as in C.
    C_eval_result r;
    const auto fail = [&](std::string message) {
        r.ok = false;
        r.error = std::move(message);
        return r;
    };
    // Declared out here because frame may point into it until the function returns.
    std::vector<C_frame> stack;
    if (frame == nullptr && loaded_) {
        stack = Call_stack(sim);
        // With no frame given, names are looked up from the innermost one, where the program
        // stands now.
        frame = &stack.front();
    }
    std::size_t pos = 0;
    const auto skip = [&] {
        while (pos < expr.size() && expr[pos] == ' ') ++pos;
    };
    const auto name_char = [](char c, bool first) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (!first && c >= '0' && c <= '9');
    };
    // Gives a view into expr, empty when no name begins here. A digit is refused as the first
    // character.
    const auto read_name = [&]() {
        skip();
        const std::size_t start = pos;
        while (pos < expr.size() && name_char(expr[pos], pos == start)) ++pos;
        return expr.substr(start, pos - start);
    };
    skip();
    int derefs = 0;
    while (pos < expr.size() && expr[pos] == '*') {
        ++derefs;
        ++pos;
        skip();
    }
    const std::string_view name = read_name();
    if (name.empty()) return fail("no variable name in \"" + std::string(expr) + "\"");
    int sym = loaded_ ? Find_symbol(name, frame) : -1;
    // The chip's registers before the program's SFR declarations and before
    // a variable whose name only matches when case is ignored.
    const bool exact_variable = sym >= 0 && symbols_[static_cast<std::size_t>(sym)].name == name &&
                                symbols_[static_cast<std::size_t>(sym)].space != C_space::Sfr &&
                                symbols_[static_cast<std::size_t>(sym)].space != C_space::Sbit;
    if (!exact_variable) {
        skip();
        // A chip register is accepted only as the entire expression. With a star or a suffix the
        // name has to be a symbol of the program, and a name the chip does not know falls through
        // to the symbols too.
        if (derefs == 0 && pos == expr.size()) {
            if (const std::optional<std::uint32_t> v = Machine_value(sim.m, name)) {
                r.ok = true;
                r.machine_value = v;
                return r;
            }
        }
    }
    if (sym < 0) return fail("no symbol \"" + std::string(name) + "\"");
    C_object o = Object_of(sym, frame);
    // Applies one suffix per round, each to the object left by the one before.
    for (;;) {
        skip();
        if (pos >= expr.size()) break;
        const char c = expr[pos];
        if (c == '[') {
            const std::size_t close = expr.find(']', pos);
            if (close == std::string_view::npos) return fail("missing ] in \"" + std::string(expr) + "\"");
            std::string_view index = expr.substr(pos + 1, close - pos - 1);
            while (!index.empty() && index.front() == ' ') index.remove_prefix(1);
            while (!index.empty() && index.back() == ' ') index.remove_suffix(1);
            int n = -1;
            // Hex indexes are cut to 16 bits, which keeps them positive after the cast. Malformed
            // ones leave n at -1 and are refused below, like negative decimals.
            if (index.starts_with("0x") || index.starts_with("0X")) {
                unsigned v = 0;
                const auto [end, ec] = std::from_chars(index.data() + 2, index.data() + index.size(), v, 16);
                if (ec == std::errc{} && end == index.data() + index.size()) n = static_cast<int>(v & 0xFFFF);
            } else {
                n = To_int(index, -1);
            }
            if (n < 0) return fail("bad index \"" + std::string(index) + "\"");
            pos = close + 1;
            const C_type& t = Type(o.type);
            if (t.kind == C_kind::Array) {
                if (n >= t.count) return fail("index " + std::to_string(n) + " is beyond " + std::string(name) + "'s " + std::to_string(t.count) + " elements");
                // The limit n + 1 makes Children stop right behind the wanted element. The bounds
                // test above guarantees that entry n exists.
                o = Children(o, static_cast<std::size_t>(n) + 1)[static_cast<std::size_t>(n)].second;
            } else if (t.kind == C_kind::Pointer) {
                const auto target = Dereference(sim, o);
                if (!target) {
                    // The pointer cannot be followed now, so the scan goes on with an object that
                    // is not live instead of reporting an error.
                    o.live = false;
                    continue;
                }
                o = *target;
                // Steps in units of the target: an int pointer to 0x0100 with index 3 reads
                // 0x0106. A pointer has no known length, so there is no upper bound, and the sum
                // wraps at 16 bits.
                o.address = static_cast<std::uint16_t>(o.address + n * std::max(1, Type(o.type).size));
            } else {
                return fail(std::string(name) + " is neither an array nor a pointer");
            }
        } else if (c == '.' || (c == '-' && pos + 1 < expr.size() && expr[pos + 1] == '>')) {
            pos += c == '.' ? 1 : 2;
            // An arrow is a dereference followed by the member access below. It also accepts an
            // array, whose first element is then used.
            if (c == '-') {
                const auto target = Dereference(sim, o);
                if (!target) {
                    if (Type(o.type).kind != C_kind::Pointer) return fail(std::string(name) + " is not a pointer");
                    o.live = false;
                } else {
                    o = *target;
                }
            }
            const std::string_view member = read_name();
            const C_type& t = Type(o.type);
            if (t.kind != C_kind::Struct) return fail("\"" + std::string(member) + "\": not a member of a struct");
            bool found = false;
            for (auto& [child_name, child] : Children(o)) {
                if (child_name == member) {
                    const bool live = o.live;
                    o = child;
                    o.live = live && child.live;
                    found = true;
                    break;
                }
            }
            if (!found) return fail("there is no member named " + std::string(member));
        } else {
            return fail("cannot read \"" + std::string(expr.substr(pos)) + "\"");
        }
    }
    for (int i = 0; i < derefs; ++i) {
        const auto target = Dereference(sim, o);
        if (!target) return fail("\"" + std::string(expr) + "\" is not a pointer");
        o = *target;
    }
    r.ok = true;
    r.object = o;
    return r;
}

// Exact spelling is tried on the whole table before case is ignored. For statics of one name in
// several modules the first in the table is returned.
int C_model::Find_function(std::string_view name) const {
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < functions_.size(); ++i) {
            if (pass == 0 ? functions_[i].name == name : Equal_no_case(functions_[i].name, name)) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

// Tries FILE:LINE, then a function name, then a variable expression, so a function hides a
// variable of the same name. Text with a colon between other characters is settled as FILE:LINE
// and does not fall back to the rest.
std::optional<std::uint16_t> C_model::Address_of(const Simulator& sim, std::string_view text) const {
    if (!loaded_) return std::nullopt;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos && colon > 0 && colon + 1 < text.size()) {
        return Resolve_file_line(text, nullptr);
    }
    if (const int f = Find_function(text); f >= 0) return functions_[static_cast<std::size_t>(f)].first;
    const C_eval_result r = Evaluate(sim, text);
    // A register value found by name has no address to offer, even though the evaluation
    // succeeded.
    if (!r.ok || r.machine_value) return std::nullopt;
    // The number's meaning depends on the space: for Bit and Sbit it is a bit address, for the
    // others a byte address. A variable held in registers has no address.
    switch (r.object.space) {
    case C_space::Data:
    case C_space::Idata:
    case C_space::Xdata:
    case C_space::Pdata:
    case C_space::Code:
    case C_space::Bit:
    case C_space::Sfr:
    case C_space::Sbit: return r.object.address;
    default: return std::nullopt;
    }
}

// Tells whether the name is known at all, in whatever scope. It does not mean that the variable
// has a value at the moment.
bool C_model::Has_name(std::string_view name) const {
    if (Is_machine_name(name)) return true;
    return std::any_of(symbols_.begin(), symbols_.end(), [&](const C_symbol& s) { return s.name == name; }) ||
           std::any_of(symbols_.begin(), symbols_.end(), [&](const C_symbol& s) { return Equal_no_case(s.name, name); });
}

std::string C_model::Print_text(const Simulator& sim, std::string_view expr) const {
    const C_eval_result r = Evaluate(sim, expr);
    if (r.ok) return Format(sim, r);
    // A local of a function that is not running has no value now.
    std::string_view name = expr;
    while (!name.empty() && (name.front() == '*' || name.front() == ' ')) name.remove_prefix(1);
    // Takes just the leading identifier, so that "buf[3].x" is looked up as "buf".
    std::size_t n = 0;
    while (n < name.size() && (std::isalnum(static_cast<unsigned char>(name[n])) || name[n] == '_')) ++n;
    name = name.substr(0, n);
    const bool local = std::any_of(symbols_.begin(), symbols_.end(), [&](const C_symbol& s) {
        return s.scope == C_scope::Local && s.name == name;
    });
    // The name exists as a local of some function, yet the current frame could not find it, so
    // that function is not the one being looked at. Other errors keep their message.
    if (local && r.error.starts_with("no symbol")) return "<optimized out>";
    return "<" + r.error + ">";
}

// Turns a name into an operand whose place is fixed in advance, so a condition can be tested on
// the machine state without parsing text or looking up symbols again. What depends on a pointer or
// on the stack has no such place and gives no operand.
std::optional<Condition_named_operand> C_model::Resolve(std::string_view text) const {
    if (!loaded_) return std::nullopt;
    // name, then [N] and .m
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] != '[' && text[pos] != '.') ++pos;
    const std::string_view name = text.substr(0, pos);
    int sym = Find_symbol(name, nullptr);
    // The search without a frame does not look at locals, so they are tried here, again exact
    // spelling first. The first placed one is taken, whichever function owns it.
    if (sym < 0) {
        // A local of a fixed place (a function's static, a spilled local).
        for (int pass = 0; pass < 2 && sym < 0; ++pass) {
            for (std::size_t i = 0; i < symbols_.size(); ++i) {
                const C_symbol& s = symbols_[i];
                if (s.scope != C_scope::Local || !s.placed) continue;
                if (s.space == C_space::Stack) continue;
                if (pass == 0 ? s.name == name : Equal_no_case(s.name, name)) {
                    sym = static_cast<int>(i);
                    break;
                }
            }
        }
    }
    if (sym < 0) return std::nullopt;
    const C_symbol& s = symbols_[static_cast<std::size_t>(sym)];
    // An invented frame of the variable's own function, because no real one exists when the
    // condition is set up. It lets Object_of accept locals and registers that it would otherwise
    // reject.
    C_frame frame;
    frame.function = s.function;
    frame.registers_valid = true;
    C_object o = Object_of(sym, &frame);
    if (!s.placed) return std::nullopt;
    o.live = true;
    while (pos < text.size()) {
        if (text[pos] == '[') {
            const std::size_t close = text.find(']', pos);
            if (close == std::string_view::npos) return std::nullopt;
            const int n = To_int(text.substr(pos + 1, close - pos - 1), -1);
            pos = close + 1;
            const C_type& t = Type(o.type);
            // Only true arrays can be indexed: a pointer's target changes while the program runs,
            // and the operand is worked out once.
            if (t.kind != C_kind::Array || n < 0 || n >= t.count) return std::nullopt;
            o = Children(o, static_cast<std::size_t>(n) + 1)[static_cast<std::size_t>(n)].second;
        } else if (text[pos] == '.') {
            ++pos;
            const std::size_t start = pos;
            while (pos < text.size() && text[pos] != '[' && text[pos] != '.') ++pos;
            const std::string_view member = text.substr(start, pos - start);
            bool found = false;
            for (auto& [child_name, child] : Children(o)) {
                if (child_name == member || Equal_no_case(child_name, member)) {
                    o = child;
                    found = true;
                    break;
                }
            }
            if (!found) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    const C_type& t = Type(o.type);
    Condition_named_operand n;
    Condition_operand& op = n.operand;
    if (t.kind == C_kind::Bit || (t.kind == C_kind::Bitfield && o.space == C_space::Bit)) {
        if (o.space != C_space::Bit && o.space != C_space::Sbit) return std::nullopt;
        op.kind = Operand_assembled;
        // The chosen function has the bit address built in, so the operand needs no other data
        // than the state it is given.
        op.assemble = Bit_operands[o.address & 0xFF];
        n.width = 1;
        return n;
    }
    const bool integer = t.kind == C_kind::Char || t.kind == C_kind::Short || t.kind == C_kind::Int;
    // Operands are one or two bytes wide, so long, float, pointers and whole structs are refused.
    if (!integer || (t.size != 1 && t.size != 2)) return std::nullopt;
    n.width = t.size == 1 ? 8 : 16;
    // Becomes the offset of the memory array within Machine_state. Adding the variable's address
    // to it gives a byte offset from the start of the state.
    std::size_t base = 0;
    switch (o.space) {
    case C_space::Data:
        // In data space these addresses are SFRs, which are read through Sfr_peek instead of a RAM
        // offset. A two-byte value cannot be read that way.
        if (o.address >= 0x80) {
            if (t.size != 1) return std::nullopt;
            op.kind = Operand_assembled;
            op.assemble = Sfr_operands[o.address & 0xFF];
            return n;
        }
        base = offsetof(Machine_state, Iram);
        break;
    case C_space::Idata: base = offsetof(Machine_state, Iram); break;
    case C_space::Xdata:
    case C_space::Pdata: base = offsetof(Machine_state, Xdata_memory); break;
    case C_space::Code: base = offsetof(Machine_state, Code_memory); break;
    case C_space::Sfr:
        if (t.size != 1) return std::nullopt;
        op.kind = Operand_assembled;
        op.assemble = Sfr_operands[o.address & 0xFF];
        return n;
    case C_space::Register:
        if (t.size != 1 || o.registers.empty()) return std::nullopt;
        op.kind = Operand_register;
        // The register number and not an offset, since the RAM address depends on the bank in use.
        // Just a single register fits, so two-byte values in registers are refused.
        op.value = o.registers[0];
        return n;
    default: return std::nullopt;
    }
    // Addresses wrap at the end of their memory. For a two-byte idata value at 0xFF, the high byte
    // is taken from 0x00 instead of from behind the array.
    const std::size_t limit = o.space == C_space::Idata ? 0xFF : 0xFFFF;
    if (t.size == 1) {
        op.kind = Operand_byte;
        op.offset = static_cast<std::uint32_t>(base + (o.address & limit));
    } else {
        op.kind = Operand_pair;  // SDCC keeps the low byte first
        // offset is the high byte and low_offset the low one: an int at xdata 0x0100 has them at
        // base + 0x0101 and base + 0x0100.
        op.offset = static_cast<std::uint32_t>(base + ((o.address + 1u) & limit));
        op.low_offset = static_cast<std::uint32_t>(base + (o.address & limit));
    }
    return n;
}

}  // namespace tavro
