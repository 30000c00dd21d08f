// SDCC's debug file (.cdb, written with --debug): the C source line of each
// address, the CODE range of each function, and the raw symbol and structure
// records with the addresses the linker gave them (debug/c_model.h makes
// typed variables of them). Assembler line records are skipped.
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
    int block = 0;     // the C block the line's code belongs to
};

struct Cdb_function {
    std::string name;      // the C name
    std::string module;    // empty for a global function, else the file it is static in
    std::uint16_t first = 0;
    std::uint16_t last = 0;  // address of its last instruction
    bool interrupt = false;
    int interrupt_number = 0;
    int bank = 0;          // the register bank of __using
    std::string unit;      // the module (M record) it was compiled in
    std::string type;      // its type chain, "{2}DF,SI:S"
};

// One S record: "S:scope$name$level$block(type),space,on stack,offset[,[regs]]".
struct Cdb_symbol {
    std::string scope;  // "G", "F<module>" or "L<function>" (SDCC 4 writes "L<module>.<function>")
    std::string name;
    std::string level;  // "1_0"
    int block = 0;
    std::string type;   // the chain inside the parentheses, "{2}SI:S"
    char space = 'Z';
    bool on_stack = false;
    int stack_offset = 0;
    std::vector<std::string> registers;  // "r6", least significant byte first
    bool has_address = false;            // from the linker's L record
    std::uint16_t address = 0;
};

struct Cdb_member {
    std::string name;
    int offset = 0;
    std::string type;
};

// One T record: a struct or union with its members.
struct Cdb_struct {
    std::string scope;  // "F<module>"
    std::string name;
    std::vector<Cdb_member> members;
};

struct Cdb_info {
    std::vector<Cdb_line> lines;          // in the order of the file
    std::vector<Cdb_function> functions;  // those with both ends known, by address
    std::vector<Cdb_symbol> symbols;      // in the order of the file
    std::vector<Cdb_struct> structs;
    std::vector<std::string> modules;     // M records
};

// Returns false and sets *error ("line N: ...") for a file that is no debug
// file at all; unknown or damaged records are skipped.
bool Parse_cdb(std::string_view text, Cdb_info& out, std::string* error);
bool Read_cdb(const std::string& path, Cdb_info& out, std::string* error);

}  // namespace tavro
