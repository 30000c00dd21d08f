// SDCC's debug file (.cdb, written with --debug): the C source line of each
// address and the CODE range of each function. Records of other kinds
// (types, variables, assembler lines) are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

struct Cdb_line {
    std::string file;  // as the compiler names it (relative to where it ran)
    int line = 0;
    std::uint16_t address = 0;
};

struct Cdb_function {
    std::string name;      // the C name
    std::string module;    // empty for a global function, else the file it is static in
    std::uint16_t first = 0;
    std::uint16_t last = 0;  // address of its last instruction
    bool interrupt = false;
    int interrupt_number = 0;
};

struct Cdb_info {
    std::vector<Cdb_line> lines;          // in the order of the file
    std::vector<Cdb_function> functions;  // those with both ends known, by address
};

// Returns false and sets *error ("line N: ...") for a file that is no debug
// file at all; unknown or damaged records are skipped.
bool Parse_cdb(std::string_view text, Cdb_info& out, std::string* error);
bool Read_cdb(const std::string& path, Cdb_info& out, std::string* error);

}  // namespace tavro
