// The program's own names: code labels read from the files the assembler and
// the linker write beside the HEX, and the assembler source line of each
// address where a listing gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavro {

struct Symbol {
    std::string name;
    std::uint16_t address;
};

// Where an instruction came from: a source file (as the listing names it,
// beside the listing) and its 1-based line.
struct Source_line {
    std::string file;
    int line = 0;
};

class Symbol_table {
public:
    bool Empty() const { return code_.empty(); }
    // Code labels sorted by address (functions and labels of the program);
    // several names at one address keep the order they were read in.
    const std::vector<Symbol>& Code_symbols() const { return code_; }
    // The label at exactly this CODE address (the first one read), or nullptr.
    const std::string* Name_at(std::uint16_t address) const;
    // The code symbol at or below the address (the function containing it), or nullptr.
    const Symbol* Containing(std::uint16_t address) const;
    // A name as the linker writes it (e.g. "_main"), case-sensitive first then
    // case-insensitive (typed names may arrive upper-cased).
    std::optional<std::uint16_t> Find(std::string_view name) const;
    // A name already present at the same address is not added twice.
    void Add_code(std::string name, std::uint16_t address);
    // Many at once, as if added one by one in this order, sorted once.
    void Add_codes(std::vector<Symbol> symbols);

    // Assembler source lines per CODE address (from .rst or .lst); empty when
    // only a map was read.
    const Source_line* Source_at(std::uint16_t address) const;
    void Add_source_line(std::uint16_t address, std::string file, int line);
    const std::unordered_map<std::uint16_t, Source_line>& Source_lines() const { return lines_; }

private:
    std::vector<Symbol> code_;
    std::unordered_map<std::string, std::uint16_t> by_name_;
    std::unordered_map<std::uint16_t, Source_line> lines_;
};

// Symbol files are read line by line; a longer one is refused as a whole.
constexpr std::size_t Max_symbol_file_bytes = std::size_t{32} << 20;

// Readers: each returns false and sets *error (a one-line message) for a
// malformed file, never throws or aborts; what the files hold beyond code
// labels (data symbols, debug records, area sizes) is skipped. On failure the
// table keeps what it had before the call.
bool Read_sdcc_map(const std::string& path, Symbol_table& table, std::string* error);
// The .noi names no address space: every name that is not a linker area or
// debug record is taken as a code label.
bool Read_sdcc_noi(const std::string& path, Symbol_table& table, std::string* error);
bool Read_sdcc_rst(const std::string& path, Symbol_table& table, std::string* error);
bool Read_as31_lst(const std::string& path, Symbol_table& table, std::string* error);

// Reads whatever its extension says (.map, .noi, .rst, .lst); an unknown
// extension is tried as each kind in turn.
bool Read_symbol_file(const std::string& path, Symbol_table& table, std::string* error);

// The files beside FILE.HEX with the same base name: the .map, or where it is
// absent the .noi, else the .rst; then the as31 .lst. A malformed file adds
// one line "FILE: message" to *warnings and is ignored.
Symbol_table Load_symbols_beside(const std::string& hex_path, std::string* warnings);

}  // namespace tavro
