// The program's C model: the line table, the functions, the typed variables
// and the call stack of a program built by SDCC with --debug, read from the
// .cdb beside its HEX. One model serves the batch mode, the source view and
// the debug adapter; all reads go through a const Simulator and change
// nothing in it.
//
// Without a .cdb (or with one that is malformed or does not fit the HEX) the
// model is empty: Loaded() is false and every look-up finds nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/simulator.h"
#include "debug/condition.h"
#include "files/cdb.h"
#include "files/symbols.h"

namespace tavro {

// Where a variable lives. Data is direct internal RAM (00..7F, SFRs above);
// Idata indirect internal RAM (00..FF); Pdata a byte address in the XDATA
// page the linker placed it in; Register the bank registers of its list;
// Stack an offset from the frame pointer of a reentrant function (its
// C_object is then Idata at the frame's address).
enum class C_space : std::uint8_t {
    None,
    Data,
    Idata,
    Xdata,
    Pdata,
    Code,
    Bit,
    Sfr,
    Sbit,
    Register,
    Stack,
};

std::string_view C_space_name(C_space s);  // "data", "xdata", ...

enum class C_kind : std::uint8_t {
    Void,
    Char,       // 1 byte
    Short,      // 2 bytes
    Int,        // 2 bytes
    Long,       // 4 bytes
    Long_long,  // 8 bytes
    Float,      // 4 bytes, IEEE single, little-endian as SDCC keeps it
    Bit,        // a __bit variable or an __sbit: 0 or 1
    Bitfield,   // bits of a struct member's storage unit
    Struct,     // also unions: members at their offsets
    Array,
    Pointer,
    Function,
};

struct C_type;
using C_type_id = int;  // index into C_model::Types(); -1 none

struct C_member {
    std::string name;
    int offset = 0;  // bytes from the struct's start
    C_type_id type = -1;
};

struct C_type {
    C_kind kind = C_kind::Void;
    int size = 0;               // bytes (a bit variable: 1)
    bool is_signed = false;
    std::string name;           // "unsigned int", "struct point", "char *"
    // Array: count elements of element. Pointer: target is element.
    int count = 0;
    C_type_id element = -1;
    // Pointer: the space it points into; None for a generic 3-byte pointer
    // (its third byte names the space).
    C_space pointer_space = C_space::None;
    // Bitfield: first bit and width in the unit of `size` bytes.
    int bit_start = 0;
    int bit_width = 0;
    std::vector<C_member> members;  // Struct
};

enum class C_scope : std::uint8_t { Global, File, Local };

struct C_symbol {
    std::string name;
    C_scope scope = C_scope::Global;
    std::string module;      // the file's module name ("types" for types.c)
    int function = -1;       // Local: index into Functions()
    C_type_id type = -1;
    C_space space = C_space::None;
    std::uint16_t address = 0;      // Data, Idata, Xdata, Pdata, Code, Bit, Sfr, Sbit
    int stack_offset = 0;           // Stack
    std::vector<std::uint8_t> registers;  // Register: R numbers 0..7, least significant first
    bool placed = true;  // false: the compiler kept it nowhere (an empty register list)
    int block = 0;       // the C block it is declared in (the .cdb's numbering)
};

struct C_function {
    std::string name;    // the C name
    std::string module;  // the module it belongs to
    bool is_static = false;
    std::uint16_t first = 0;  // address of its first instruction
    std::uint16_t last = 0;   // address of its last instruction
    bool interrupt = false;
    int interrupt_number = 0;
    int bank = 0;             // __using
    C_type_id return_type = -1;
    int file = -1;            // index into Files(); -1 when no line names one
    int first_line = 0;       // lowest line of its code, 0 when none
    std::vector<int> locals;  // indexes into Symbols(), parameters and locals
};

// One run of code that belongs to one source line.
struct C_line_range {
    int file = -1;
    int line = 0;
    int block = 0;  // the C block (the .cdb's numbering): which of equal names is meant
    std::uint16_t first = 0;
    std::uint16_t last = 0;  // inclusive
};

// Where execution is: a source line, or nothing when no line covers it.
struct C_location {
    int file = -1;
    int line = 0;
    int function = -1;
    bool Known() const { return file >= 0; }
};

// One frame of the call stack; frame 0 is where the PC is.
struct C_frame {
    std::uint16_t pc = 0;       // the PC, or for a caller the address of its call
    int function = -1;          // -1: code without a C function (a library, startup)
    C_location location;
    bool entered_by_interrupt = false;  // this frame was entered through an interrupt
    int bank = 0;               // the register bank its register variables are read in
    bool registers_valid = false;  // register variables of this frame can be read
    int nesting_depth = 0;      // entries of the nesting table below this frame
    int frame_pointer = -1;     // a reentrant function's frame (the value of _bp), -1 none
};

// A typed object somewhere in the machine: a variable, an element, a member.
struct C_object {
    C_type_id type = -1;
    C_space space = C_space::None;
    std::uint16_t address = 0;
    std::vector<std::uint8_t> registers;  // Register space
    int bank = 0;                          // Register space
    bool live = true;  // false: "<optimized out>"
};

struct C_eval_result {
    bool ok = false;
    std::string error;  // "no symbol \"foo\"", ... when not ok
    C_object object;
    // For a register or SFR of the chip (A, R0, DPTR, ...): the value; the
    // object is then of an unsigned integer type.
    std::optional<std::uint32_t> machine_value;
};

struct C_load_result {
    bool loaded = false;     // a .cdb was found and taken
    std::string warning;     // "FILE.cdb: ..." when one was found and ignored
};

class C_model final : public Condition_name_resolver {
public:
    // Reads the .cdb beside hex_path (same base name). A .cdb that is
    // malformed or names code the HEX did not load (`loaded` tells which
    // CODE bytes it did; nullptr skips the check) is ignored, with the warning.
    C_load_result Load_beside(const std::string& hex_path, const std::vector<bool>* loaded = nullptr);
    // Builds the model from a parsed .cdb; false (and the model empty) when it
    // does not fit `loaded`. Tests call it directly.
    bool Build(const Cdb_info& info, const std::vector<bool>* loaded, std::string* error);
    // The assembler source lines of a listing (.rst, .lst): FILE:LINE of an
    // assembler file resolves through them; without a .cdb they are the line
    // table itself (so an assembler program steps by its source lines).
    // Call after Load_beside or Build.
    void Add_listing_lines(const Symbol_table& symbols);
    // Where SDCC's frame pointer _bp lives (the .map says); reentrant
    // functions' stack variables are read through it.
    void Set_frame_pointer_address(std::optional<std::uint8_t> address) { bp_address_ = address; }
    void Clear();
    // A line table is there (from the .cdb or a listing).
    bool Loaded() const { return loaded_; }
    // The .cdb's C level is there: functions, variables, types.
    bool Has_c_level() const { return c_level_; }

    // The files as the .cdb names them ("types.c", "../uart.h").
    const std::vector<std::string>& Files() const { return files_; }
    const std::vector<C_function>& Functions() const { return functions_; }
    const std::vector<C_symbol>& Symbols() const { return symbols_; }
    const std::vector<C_type>& Types() const { return types_; }
    const C_type& Type(C_type_id id) const;

    // Line table: every range of code and the source line it belongs to,
    // sorted by address.
    const std::vector<C_line_range>& Line_ranges() const { return ranges_; }
    // A file named as the .cdb names it, by its tail ("types.c" also finds
    // "src/types.c", and "tests/x/types.c" finds "types.c"); -1 none.
    int Find_file(std::string_view name) const;
    // Where a file of Files() lies: beside the HEX (as the .cdb names it,
    // relative to where the compiler ran), else as named; the name itself
    // when neither exists. Set by Load_beside.
    std::string Source_path(int file) const;
    // The lines of a file that have code, ascending.
    std::vector<int> Lines_with_code(int file) const;
    // The first address of a line; a line without code gives the first line
    // after it that has code (in the same file). Sets *actual_line.
    std::optional<std::uint16_t> Line_address(int file, int line, int* actual_line = nullptr) const;
    // Every address where the line's code begins (a loop's test may lie
    // apart), ascending; also where the range names another line that
    // shares the address (a function's head line and its first statement).
    std::vector<std::uint16_t> Line_addresses(int file, int line) const;
    // "FILE:LINE" -> the address to stop at; the error names what is unknown.
    std::optional<std::uint16_t> Resolve_file_line(std::string_view text, std::string* error) const;
    // Address -> line and function.
    C_location Location_at(std::uint16_t address) const;
    const C_line_range* Range_at(std::uint16_t address) const;
    // True when address is where one of the line table's ranges begins.
    bool Is_line_start(std::uint16_t address) const;
    // The function containing address, -1 none.
    int Function_at(std::uint16_t address) const;

    // The call stack from the nesting table, innermost first.
    std::vector<C_frame> Call_stack(const Simulator& sim) const;

    // Variables visible in a frame: its function's locals and parameters,
    // then the statics of its module, then the globals.
    std::vector<int> Frame_locals(const C_frame& frame) const;
    std::vector<int> Globals() const;  // globals and file statics, no SFRs
    // A symbol by name as seen from the frame (nullptr frame: globals and statics).
    int Find_symbol(std::string_view name, const C_frame* frame) const;
    // The object of a symbol in a frame.
    C_object Object_of(int symbol, const C_frame* frame) const;

    // EXPR: name, name[N], name.member, name->member, *name, and chains of
    // them; a register or SFR name of the chip (A, R0, SP, DPTR, P1, ...)
    // where no C name fits. Looked up in frame (nullptr: frame 0).
    C_eval_result Evaluate(const Simulator& sim, std::string_view expr,
                           const C_frame* frame = nullptr) const;

    // Where a name typed for an address points: FILE:LINE its first address,
    // a function's name its first instruction, a variable (name[N], name.m,
    // as Evaluate takes them) the address of its storage; nullopt for what
    // is not one of them or has no address (a register variable).
    std::optional<std::uint16_t> Address_of(const Simulator& sim, std::string_view text) const;
    // A C function by name (case-sensitive, then not); -1 none.
    int Find_function(std::string_view name) const;

    // Whether any symbol (of any scope) or register of the chip has the name.
    bool Has_name(std::string_view name) const;
    // EXPR's value in frame 0 as --print shows it; a local of a function that
    // is not running is "<optimized out>", an error is its message.
    std::string Print_text(const Simulator& sim, std::string_view expr) const;

    // The value as a C debugger prints it: 65 'A', -12, 7.5, 0x0021 (data),
    // "hi", {1, 2, 3}, {x = 10, y = 10, tag = 66 'B'}, <optimized out>.
    std::string Format(const Simulator& sim, const C_object& object) const;
    std::string Format(const Simulator& sim, const C_eval_result& result) const;
    // Members of a struct or elements of an array ("x", "[0]"); empty for others.
    std::vector<std::pair<std::string, C_object>> Children(const C_object& object,
                                                           std::size_t limit = 65536) const;
    // An integer, bit or pointer's value; nullopt for others or not live.
    std::optional<std::int64_t> Integer_value(const Simulator& sim, const C_object& object) const;
    // The object a pointer points to (its target type); nullopt when not a pointer.
    std::optional<C_object> Dereference(const Simulator& sim, const C_object& pointer) const;

    // Condition operands: integer variables of 1 or 2 bytes (and bits),
    // name[N] and name.m of such types, globals and statics first, then
    // locals that have a fixed place. Case-sensitive, then case-insensitive
    // (typed names arrive upper-cased).
    std::optional<Condition_named_operand> Resolve(std::string_view name) const override;

private:
    std::string Format_at(const Simulator& sim, const C_object& object, int depth) const;

    bool loaded_ = false;
    bool c_level_ = false;
    std::optional<std::uint8_t> bp_address_;
    std::string hex_directory_;  // with its trailing '/', empty for the current directory
    // Where the listing's comments say a file was read from ("../uart.h"
    // for "uart.h"): the .cdb keeps an included file's base name only.
    std::vector<std::pair<std::string, std::string>> source_paths_;
    std::vector<std::string> asm_files_;  // a listing's files when the .cdb gave the lines
    std::vector<std::vector<std::pair<int, std::uint16_t>>> asm_starts_;
    std::vector<std::string> files_;
    std::vector<C_function> functions_;
    std::vector<C_symbol> symbols_;
    std::vector<C_type> types_;
    std::vector<C_line_range> ranges_;
    // file -> (line, address) sorted, the first address of each record
    std::vector<std::vector<std::pair<int, std::uint16_t>>> line_starts_;
    std::vector<std::uint8_t> starts_map_;  // 65536 bytes: 1 where a range begins

    friend struct C_model_builder;
};

// A byte of the machine in a space, read as an instruction would see it but
// without its side effects (no access marks).
std::uint8_t C_peek(const Simulator& sim, C_space space, std::uint16_t address, int bank = 0);

}  // namespace tavro
