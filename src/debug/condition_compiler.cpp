// Lexer, checker and postfix conversion of condition texts.
#include <algorithm>
#include <array>

#include "core/hex_digits.h"
#include "debug/condition.h"

namespace tavro {

const Condition_symbol Condition_symbols[33] = {
    {"B", 8},   {"A", 8},     {"PSW", 8},  {"P3", 8},   {"P2", 8},   {"P1", 8},   {"P0", 8},
    {"PC", 16}, {"SP", 8},    {"DPTR", 16}, {"IP", 8},  {"IE", 8},   {"SCON", 8}, {"TCON", 8},
    {"SBUF", 8}, {"TMOD", 8}, {"R0", 8},   {"R1", 8},   {"R2", 8},   {"R3", 8},   {"R4", 8},
    {"R5", 8},  {"R6", 8},    {"R7", 8},   {"CY", 1},   {"AC", 1},   {"F0", 1},   {"RS", 8},
    {"OV", 1},  {"P", 1},     {"IT0", 1},  {"T0", 16},  {"T1", 16},
};

const Condition_symbol Timer2_condition_symbols[8] = {
    {"T2CON", 8}, {"RCAP2L", 8}, {"RCAP2H", 8}, {"TL2", 8},
    {"TH2", 8},   {"T2", 16},    {"TF2", 1},    {"EXF2", 1},
};

namespace {

constexpr std::size_t Max_text = 80;
constexpr std::size_t Name_length = 6;

bool Is_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool Is_digit(char c) { return c >= '0' && c <= '9'; }
bool Is_relation_char(char c) { return c == '<' || c == '=' || c == '>'; }

bool Is_symbol(std::uint8_t code) {
    return (code >= Token_first_symbol && code <= Token_last_symbol) ||
           (code >= Token_first_timer2_symbol && code <= Token_last_timer2_symbol);
}

bool Is_binop(std::uint8_t code) {
    return (code >= Token_plus && code <= Token_divide) || code == Token_and || code == Token_or;
}

int Priority(std::uint8_t op) { return op == Token_times || op == Token_divide ? 2 : 1; }

bool Is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool Is_name_start(char c) { return Is_letter(c) || Is_lower(c) || c == '_'; }
bool Is_name_char(char c) { return Is_name_start(c) || Is_digit(c); }

bool Allowed_character(char c, bool names) {
    if (names && (Is_lower(c) || c == '_' || c == '[' || c == ']' || c == '.')) return true;
    switch (c) {
    case ' ': case '#': case '&': case '(': case ')': case '*': case '+': case '-': case '/':
    case '<': case '=': case '>':
        return true;
    default:
        return Is_digit(c) || Is_letter(c);
    }
}

std::string Wrap(std::string_view side) {
    std::string s;
    s.reserve(side.size() + 2);
    s += '(';
    s += side;
    s += ')';
    return s;
}

// What the grammar check learns about one side.
struct Side_facts {
    bool ok = true;
    int operands = 0;
    int items = 0;            // postfix items: operands and operators
    int last_zero_end = 0;    // lexer position after the last number 0, 0 when none
    int symbol_width = -1;
    int number_width = -1;
};

// side := operand { binop operand }; operand := symbol | number | "(" side ")"
class Side_checker {
public:
    Side_checker(std::string_view wrapped, bool timer2, const Condition_name_resolver* names)
        : lexer_(wrapped, timer2, names) { Advance(); }
    const std::string& Unknown_name() const { return lexer_.Unknown_name(); }

    Side_facts Check() {
        Operand();
        if (current_.code != Token_end) facts_.ok = false;
        return facts_;
    }

private:
    void Advance() { current_ = lexer_.Next(); }

    void Operand() {
        if (!facts_.ok) return;
        const Token t = current_;
        if (Is_symbol(t.code)) {
            ++facts_.operands;
            ++facts_.items;
            facts_.symbol_width = std::max(facts_.symbol_width, Symbol_width(t.code));
            Advance();
        } else if (t.code == Token_named) {
            ++facts_.operands;
            ++facts_.items;
            facts_.symbol_width = std::max(facts_.symbol_width, int{lexer_.Named().width});
            Advance();
        } else if (t.code == Token_number) {
            ++facts_.operands;
            ++facts_.items;
            facts_.number_width = std::max(facts_.number_width, Number_width(t.value));
            if (t.value == 0) facts_.last_zero_end = lexer_.Position();
            Advance();
        } else if (t.code == Token_open) {
            Advance();
            Expression();
            if (!facts_.ok) return;
            if (current_.code != Token_close) {
                facts_.ok = false;
                return;
            }
            Advance();
        } else {
            facts_.ok = false;
        }
    }

    void Expression() {
        Operand();
        while (facts_.ok && Is_binop(current_.code)) {
            ++facts_.items;
            Advance();
            Operand();
        }
    }

    Condition_lexer lexer_;
    Token current_;
    Side_facts facts_;
};

// Infix to postfix with a stack of at most two operators.
class Postfix_writer {
public:
    Postfix_writer(std::string_view wrapped, bool timer2, const Condition_name_resolver* names,
                   Postfix_side& out)
        : lexer_(wrapped, timer2, names), out_(out) {
        out_.count = 0;
        out_.named_count = 0;
    }

    void Convert() { Operand(lexer_.Next()); }

private:
    void Emit(const Postfix_item& item) {
        if (out_.count < Max_postfix) out_.items[out_.count++] = item;
    }

    void Emit_operator(std::uint8_t op) { Emit({2, op, 0}); }

    void Operand(const Token& t) {
        if (Is_symbol(t.code)) {
            Emit({1, t.code, 0});
        } else if (t.code == Token_named) {
            if (out_.named_count < Max_postfix) {
                Emit({4, lexer_.Named().width, out_.named_count});
                out_.named[out_.named_count++] = lexer_.Named().operand;
            }
        } else if (t.code == Token_number) {
            Emit({3, 0, t.value});
        } else if (t.code == Token_open) {
            Group();
        }
        // Anything else cannot pass the grammar check; it is skipped.
    }

    // Everything after "(" up to and including its ")".
    void Group() {
        std::array<std::uint8_t, 2> stack{};
        int held = 0;
        bool expect_operand = true;
        for (;;) {
            const Token t = lexer_.Next();
            if (expect_operand) {
                Operand(t);
                expect_operand = false;
                continue;
            }
            if (!Is_binop(t.code)) break;  // ")" or the end of the text
            stack[held++] = t.code;
            expect_operand = true;
            if (held == 2) {
                if (Priority(stack[0]) >= Priority(stack[1])) {
                    Emit_operator(stack[0]);
                    stack[0] = stack[1];
                } else {
                    Operand(lexer_.Next());
                    Emit_operator(stack[1]);
                    expect_operand = false;
                }
                held = 1;
            }
        }
        if (held == 2 && Priority(stack[1]) > Priority(stack[0])) std::swap(stack[0], stack[1]);
        for (int i = 0; i < held; ++i) Emit_operator(stack[i]);
    }

    Condition_lexer lexer_;
    Postfix_side& out_;
};

std::uint8_t Relation_code(std::string_view relation) {
    if (relation == "<") return 1;
    if (relation == "<=") return 2;
    if (relation == ">") return 3;
    if (relation == ">=") return 4;
    return 0;
}

}  // namespace

Token Condition_lexer::Chip_symbol(std::string_view name) const {
    for (std::size_t i = 0; i < std::size(Condition_symbols); ++i) {
        if (Condition_symbols[i].name == name) {
            return {static_cast<std::uint8_t>(Token_first_symbol + i), 0};
        }
    }
    for (std::size_t i = 0; timer2_ && i < std::size(Timer2_condition_symbols); ++i) {
        if (Timer2_condition_symbols[i].name == name) {
            return {static_cast<std::uint8_t>(Token_first_timer2_symbol + i), 0};
        }
    }
    return {Token_unknown_name, 0};
}

// A name with the program's names known: the chip's names keep their
// meaning; a longer name of upper-case letters that the program does not
// have is cut to six characters, as without the program's names.
Token Condition_lexer::Next_name() {
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (Is_name_char(c)) {
            ++pos_;
        } else if (c == '.' && pos_ + 1 < text_.size() && Is_name_start(text_[pos_ + 1])) {
            ++pos_;
        } else if (c == '[') {
            const std::size_t close = text_.find(']', pos_);
            if (close == std::string_view::npos) break;
            pos_ = close + 1;
        } else {
            break;
        }
    }
    const std::string_view full = text_.substr(start, pos_ - start);
    const bool chip_like = std::all_of(full.begin(), full.end(),
                                       [](char ch) { return Is_letter(ch) || Is_digit(ch); });
    if (chip_like && full.size() <= Name_length) {
        if (const Token t = Chip_symbol(full); t.code != Token_unknown_name) return t;
    }
    if (const auto named = names_->Resolve(full)) {
        named_ = *named;
        return {Token_named, 0};
    }
    if (chip_like) {
        if (const Token t = Chip_symbol(full.substr(0, Name_length)); t.code != Token_unknown_name) return t;
    }
    unknown_ = std::string(full);
    return {Token_unknown_name, 0};
}

Token Condition_lexer::Next() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    if (pos_ >= text_.size()) return {Token_end, 0};
    const char c = text_[pos_];
    if (names_ != nullptr && Is_name_start(c)) return Next_name();
    if (Is_letter(c)) {
        std::string name;
        while (pos_ < text_.size() && (Is_letter(text_[pos_]) || Is_digit(text_[pos_]))) {
            if (name.size() < Name_length) name += text_[pos_];
            ++pos_;
        }
        const Token t = Chip_symbol(name);
        return t;
    }
    if (Is_digit(c)) {
        std::uint32_t value = 0;
        bool too_large = false;
        while (pos_ < text_.size() && Is_hex_digit(text_[pos_], Hex_case::Upper_only)) {
            const int digit = Hex_digit(text_[pos_++], Hex_case::Upper_only);
            value = value * 16 + static_cast<std::uint32_t>(digit);
            if (value > 0xFFFF) {
                too_large = true;
                value &= 0xFFFF;
            }
        }
        if (too_large) return {Token_number_too_large, 0};
        return {Token_number, static_cast<std::uint16_t>(value)};
    }
    ++pos_;
    switch (c) {
    case '<':
    case '>': {
        const bool with_equal = pos_ < text_.size() && text_[pos_] == '=';
        if (with_equal) ++pos_;
        if (c == '<') return {with_equal ? Token_less_equal : Token_less, 0};
        return {with_equal ? Token_greater_equal : Token_greater, 0};
    }
    case '+': return {Token_plus, 0};
    case '-': return {Token_minus, 0};
    case '*': return {Token_times, 0};
    case '/': return {Token_divide, 0};
    case '=': return {Token_equal, 0};
    case '(': return {Token_open, 0};
    case ')': return {Token_close, 0};
    case '&': return {Token_and, 0};
    case '#': return {Token_or, 0};
    default: return {Token_unknown_name, 0};
    }
}

int Symbol_width(std::uint8_t code) {
    if (!Is_symbol(code)) return 0;
    if (code >= Token_first_timer2_symbol)
        return Timer2_condition_symbols[code - Token_first_timer2_symbol].width;
    return Condition_symbols[code - Token_first_symbol].width;
}

int Number_width(std::uint16_t value) {
    if (value == 0) return 0;
    if (value == 1) return 1;
    if (value <= 0xFF) return 8;
    return 16;
}

std::string Condition_error_text(int code) {
    static constexpr std::string_view texts[] = {
        "",
        " Illegal character.",
        " Syntax error.",
        " Illegal assignment.",
        " Invalid Left Expression.",
        " Invalid Right Expression.",
        " Null in the Left Expression.",
        " Null in the Right Expression.",
        " Unlogical Expression.",
    };
    if (code <= 0 || code > 8) return {};
    std::string s(texts[code]);
    s.resize(31, ' ');
    return s;
}

Compiled_text Compile_condition(std::string_view full_text, bool timer2,
                                const Condition_name_resolver* names) {
    Compiled_text r;
    r.timer2 = timer2;
    r.names = names;
    std::string_view text = full_text.substr(0, std::min(full_text.size(), Max_text));
    // Positions are reported into the text as given, leading blanks included.
    std::size_t lead = 0;
    while (lead < text.size() && text[lead] == ' ') ++lead;
    const int shift = static_cast<int>(lead);
    text.remove_prefix(lead);
    auto fail = [&r](int code, int position) {
        r.error = code;
        r.position = position;
        return r;
    };
    if (text.empty()) return fail(Cond_syntax_error, 1);

    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!Allowed_character(text[i], names != nullptr)) {
            return fail(Cond_illegal_character, static_cast<int>(i) + 1 + shift);
        }
    }

    int relations = 0;
    int first_angle = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<' || c == '>') {
            ++relations;
            if (first_angle == 0) first_angle = static_cast<int>(i) + 1 + shift;
            if (i + 1 < text.size() && text[i + 1] == '=') ++i;
        } else if (c == '=') {
            ++relations;
        }
    }
    if (relations != 1) return fail(Cond_syntax_error, first_angle != 0 ? first_angle : 1);

    const std::size_t rel_start = text.find_first_of("<=>");
    std::size_t rel_end = rel_start;
    while (rel_end < text.size() && Is_relation_char(text[rel_end])) ++rel_end;
    r.left = std::string(text.substr(0, rel_start));
    r.relation = std::string(text.substr(rel_start, rel_end - rel_start));
    r.right = std::string(text.substr(rel_end));
    const int right_offset = static_cast<int>(rel_end) + shift;  // characters before the right text

    const std::string left_text = Wrap(r.left), right_text = Wrap(r.right);  // the lexers keep views
    Side_checker left_checker(left_text, timer2, names);
    const Side_facts left = left_checker.Check();
    if (!left.ok) {
        r.unknown_name = left_checker.Unknown_name();
        return fail(Cond_invalid_left, 1);
    }
    Side_checker right_checker(right_text, timer2, names);
    const Side_facts right = right_checker.Check();
    if (!right.ok) {
        r.unknown_name = right_checker.Unknown_name();
        return fail(Cond_invalid_right, right_offset + 1);
    }

    // The lexer stood behind the zero in the wrapped text: less 2 is the
    // zero's last digit in the unwrapped one.
    if (left.operands >= 2 && left.last_zero_end != 0) {
        return fail(Cond_null_left, left.last_zero_end - 2 + shift);
    }
    if (right.operands >= 2 && right.last_zero_end != 0) {
        return fail(Cond_null_right, right.last_zero_end - 2 + right_offset);
    }

    const int symbol_width = std::max(left.symbol_width, right.symbol_width);
    const int number_width = std::max(left.number_width, right.number_width);
    if (symbol_width < number_width) return fail(Cond_unlogical, 0);

    // The compiled form holds 20 items per side.
    if (left.items > Max_postfix) return fail(Cond_syntax_error, 1);
    if (right.items > Max_postfix) return fail(Cond_syntax_error, right_offset + 1);

    r.Cond_width = symbol_width;
    return r;
}

Compiled_condition Store_condition(const Compiled_text& text) {
    Compiled_condition c;
    c.relation = Relation_code(text.relation);
    c.Cond_mask = text.Cond_width >= 16   ? 0xFFFF
                  : text.Cond_width <= 0 ? 1  // no valid compilation has width 0
                                         : static_cast<std::uint16_t>((1u << text.Cond_width) - 1);
    Postfix_writer(Wrap(text.left), text.timer2, text.names, c.left).Convert();
    Postfix_writer(Wrap(text.right), text.timer2, text.names, c.right).Convert();
    c.left_program = Program_of(c.left);
    c.right_program = Program_of(c.right);
    Make_quick(c);
    return c;
}

void Store_condition(Simulator& sim, int k, const Compiled_text& text) {
    sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)].compiled = Store_condition(text);
}

Compiled_text Set_condition(Simulator& sim, int k, std::string_view text) {
    Compiled_text r = Compile_condition(text, sim.m.Timer2, sim.dbg.Names);
    if (r.error == 0) {
        Cond_reg& reg = sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)];
        reg.Cond_txt = std::string(text.substr(0, std::min(text.size(), Max_text)));
        reg.compiled = Store_condition(r);
    }
    return r;
}

void Init_conditions(Simulator& sim) {
    for (int k = 1; k <= 5; ++k) {
        Cond_reg& reg = sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)];
        // By the settings: at start-up the chip is reset only afterwards.
        Compiled_text r =
            Compile_condition(reg.Cond_txt, Has_timer2(sim.s.Processor_mode), sim.dbg.Names);
        if (r.error != 0) {
            reg.Cond_txt = "A = 0";
            r = Compile_condition(reg.Cond_txt);
        }
        reg.compiled = Store_condition(r);
    }
    Update_any_cond_on(sim);
}

unsigned Recompile_conditions(Simulator& sim, Processor_kind previous) {
    unsigned replaced = 0;
    for (int k = 1; k <= 5; ++k) {
        Cond_reg& reg = sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)];
        Compiled_text r =
            Compile_condition(reg.Cond_txt, Has_timer2(sim.s.Processor_mode), sim.dbg.Names);
        if (r.error != 0) {
            // A text no mode knows was never compiled: it stays as it is.
            if (Compile_condition(reg.Cond_txt, Has_timer2(previous), sim.dbg.Names).error != 0) continue;
            reg.Cond_txt = "A = 0";
            reg.Cond_ON = false;
            reg.Cond_hit = false;
            r = Compile_condition(reg.Cond_txt);
            replaced |= 1u << (k - 1);
        }
        reg.compiled = Store_condition(r);
    }
    Update_any_cond_on(sim);
    return replaced;
}

void Recompile_named_conditions(Simulator& sim) {
    for (Cond_reg& reg : sim.dbg.Cond_regs) {
        const Compiled_text r = Compile_condition(reg.Cond_txt, sim.m.Timer2, sim.dbg.Names);
        if (r.error == 0) {
            reg.compiled = Store_condition(r);
        } else {
            reg.Cond_ON = false;
            reg.Cond_hit = false;
            reg.compiled = Store_condition(Compile_condition("A = 0"));
        }
    }
    Update_any_cond_on(sim);
}

void Update_any_cond_on(Simulator& sim) {
    sim.dbg.Any_cond_on = std::any_of(sim.dbg.Cond_regs.begin(), sim.dbg.Cond_regs.end(),
                                      [](const Cond_reg& r) { return r.Cond_ON; });
}

}  // namespace tavro
