// Condition expressions: "A + B = 0", "SP & 07 = 0", ... compiled once into
// two postfix programs (core/debug_state.h) and evaluated after each traced
// instruction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/simulator.h"

namespace tavro {

// Lexical units. Symbols 4..36 follow the order of Condition_symbols.
enum Token_code : std::uint8_t {
    Token_unknown_name = 0,
    Token_end = 1,
    Token_number = 2,
    Token_number_too_large = 3,
    Token_first_symbol = 4,
    Token_last_symbol = 36,
    Token_plus = 37,
    Token_minus = 38,
    Token_times = 39,
    Token_divide = 40,
    Token_equal = 41,
    Token_less = 42,
    Token_less_equal = 43,
    Token_greater = 44,
    Token_greater_equal = 45,
    Token_open = 46,
    Token_close = 47,
    Token_and = 49,
    Token_or = 50,
    // Known only with timer 2 (8052/8032 mode), in the order of Timer2_condition_symbols.
    Token_first_timer2_symbol = 51,
    Token_last_timer2_symbol = 58,
    // A program's own name (a C variable), resolved by a Condition_name_resolver.
    Token_named = 59,
};

// Where a name of the program is read and how wide it is (1, 8 or 16 bits).
struct Condition_named_operand {
    Condition_operand operand;
    std::uint8_t width = 8;
};

// Names beyond the chip's: a C variable "count", "table[2]", "origin.x".
// A name the chip knows (A, R0, P1, ...) keeps its meaning.
class Condition_name_resolver {
public:
    virtual ~Condition_name_resolver() = default;
    virtual std::optional<Condition_named_operand> Resolve(std::string_view name) const = 0;
};

struct Condition_symbol {
    std::string_view name;
    std::uint8_t width;  // 1, 8 or 16 bits
};

extern const Condition_symbol Condition_symbols[33];
extern const Condition_symbol Timer2_condition_symbols[8];

struct Token {
    std::uint8_t code = Token_end;
    std::uint16_t value = 0;  // numbers only
};

// Reads one unit at a time; blanks between units are skipped. With names,
// a name may also hold lower-case letters, '_', "[N]" (N decimal) and ".m".
class Condition_lexer {
public:
    explicit Condition_lexer(std::string_view text, bool timer2 = false,
                             const Condition_name_resolver* names = nullptr)
        : text_(text), timer2_(timer2), names_(names) {}
    Token Next();
    // 1-based position of the next character to be read.
    int Position() const { return static_cast<int>(pos_) + 1; }
    // The last name no symbol had (with names only).
    const std::string& Unknown_name() const { return unknown_; }
    // The operand of the last Token_named read.
    const Condition_named_operand& Named() const { return named_; }

private:
    Token Chip_symbol(std::string_view name) const;
    Token Next_name();

    std::string_view text_;
    bool timer2_;
    const Condition_name_resolver* names_;
    std::size_t pos_ = 0;
    std::string unknown_;
    Condition_named_operand named_;
};

// Width of a symbol token; of a number: 0 for 0, 1 for 1, 8 up to FF, else 16.
int Symbol_width(std::uint8_t code);
int Number_width(std::uint16_t value);

enum Condition_error : std::uint8_t {
    Cond_ok = 0,
    Cond_illegal_character = 1,
    Cond_syntax_error = 2,
    Cond_illegal_assignment = 3,  // reserved: no check produces it
    Cond_invalid_left = 4,
    Cond_invalid_right = 5,
    Cond_null_left = 6,
    Cond_null_right = 7,
    Cond_unlogical = 8,
};

// The error text, 31 characters blank-padded; empty for code 0.
std::string Condition_error_text(int code);

struct Compiled_text {
    int error = 0;     // Condition_error
    int position = 0;  // 1-based into the text; 0 for Cond_unlogical
    std::string left, relation, right;
    int Cond_width = 0;
    bool timer2 = false;  // compiled with the names of timer 2
    const Condition_name_resolver* names = nullptr;  // compiled with these program names
    std::string unknown_name;  // with names: a name that neither the chip nor the program has
};

// timer2: the names of timer 2 are known (8052/8032 mode); names: the
// program's own names are known too.
Compiled_text Compile_condition(std::string_view text, bool timer2 = false,
                                const Condition_name_resolver* names = nullptr);

// Converts both sides of an error-free compilation into postfix form.
Compiled_condition Store_condition(const Compiled_text& text);
void Store_condition(Simulator& sim, int k, const Compiled_text& text);

enum class Side : std::uint8_t { Left, Right };

// Value of one side on the current machine state, 0..Cond_mask.
std::uint16_t Evaluate_side(const Machine_state& m, const Compiled_condition& c, Side side);
std::uint16_t Evaluate_side(const Simulator& sim, int k, Side side);
bool Condition_holds(const Machine_state& m, const Compiled_condition& c);

// The evaluation form of a postfix side (Store_condition keeps both forms).
Condition_program Program_of(const Postfix_side& side);
// Value of a side through its evaluation form; equal to Evaluate_side.
std::uint16_t Program_value_walk(const Machine_state& m, const Condition_program& p,
                                 std::uint16_t mask);

// A few host instructions for a side with a formula: two reads, the
// factors and the mask.
[[gnu::always_inline]] inline std::uint16_t Program_value(const Machine_state& m,
                                                          const Condition_program& p,
                                                          std::uint16_t mask) {
    if (!p.formula) [[unlikely]] return Program_value_walk(m, p, mask);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&m);
    const unsigned v = bytes[p.low_offset] * unsigned{p.low_factor} +
                       bytes[p.high_offset] * unsigned{p.high_factor} + p.constant;
    return static_cast<std::uint16_t>(v & mask);
}

// The value of one operand, masked by nothing.
std::uint32_t Operand_read(const Machine_state& m, const Condition_operand& o);

// Fills the quick form of c from its programs (Store_condition does).
void Make_quick(Compiled_condition& c);

[[gnu::always_inline]] inline bool Condition_holds_fast(const Machine_state& m,
                                                        const Compiled_condition& c) {
    const std::uint16_t l = Program_value(m, c.left_program, c.Cond_mask);
    const std::uint16_t r = Program_value(m, c.right_program, c.Cond_mask);
    switch (c.relation) {
    case 0: return l == r;
    case 1: return l < r;
    case 2: return l <= r;
    case 3: return l > r;
    case 4: return l >= r;
    default: return false;
    }
}

// The value of a quick form's operand, by its kind.
[[gnu::always_inline]] inline std::uint32_t Quick_read(const Machine_state& m,
                                                       const Condition_operand& o) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&m);
    switch (o.kind) {
    case Operand_byte: return bytes[o.offset];
    case Operand_pair:  // Make_quick turns a 16-bit field into its two bytes
        return static_cast<std::uint32_t>(bytes[o.offset] << 8 | bytes[o.low_offset]);
    case Operand_register: return m.Iram[(m.Bank_base + o.value) & 0x7F];
    case Operand_assembled: return o.assemble(m);
    default: return o.value;
    }
}

// Condition_holds through the quick form where it has one.
[[gnu::always_inline]] inline bool Condition_holds_quick(const Machine_state& m,
                                                         const Compiled_condition& c) {
    if (c.quick == Quick_operand) [[likely]]
        return ((Quick_read(m, c.quick_operand) & c.Cond_mask) - c.quick_low) <= c.quick_span;
    if (c.quick == Quick_never) return false;
    return Condition_holds_fast(m, c);
}

// Compiles text for register k (1..5); on success stores text and compiled
// form and returns 0, else returns the error and changes nothing.
Compiled_text Set_condition(Simulator& sim, int k, std::string_view text);

// Start-up and after a Restore: compiles every register's text, replacing a
// text that does not compile by "A = 0".
void Init_conditions(Simulator& sim);
// After a change of processor mode from `previous`: compiles every
// register's text for the new mode. A text the previous mode knew and the new
// one does not (names of timer 2 in 8031/8051 mode) is replaced by "A = 0" as
// at start-up and switched off, so that it neither reads 0 unseen nor stops a
// run; returns those registers, bit k-1 for register k.
unsigned Recompile_conditions(Simulator& sim, Processor_kind previous);
void Update_any_cond_on(Simulator& sim);
// After the program's names changed (another program loaded): compiles every
// register's text with sim.dbg.Names; a text that no longer compiles (a
// variable the new program lacks) keeps its text and is switched off.
void Recompile_named_conditions(Simulator& sim);

}  // namespace tavro
