// Condition texts: the compiler's verdict is sound, a refused text changes
// no register, and a compiled one evaluates like a plain reading of the
// expression (two priority levels, left to right, every value masked).
//
// Input: the condition text, then optionally a NUL and bytes for the machine
// state the condition is evaluated on.
#include <algorithm>
#include <optional>

#include "core/sfr_access.h"
#include "debug/condition.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace tavro {
namespace {

// Hands out the bytes that follow the NUL and never runs dry: past their end each value is
// computed from the position, so a short or missing tail still fills the whole machine. With no
// bytes at all the first three values are 0x3C, 0x4D and 0x5E.
class Byte_source {
public:
    explicit Byte_source(std::string_view bytes) : bytes_(bytes) {}
    std::uint8_t Next() {
        const std::uint8_t b = pos_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[pos_])
                                                    : static_cast<std::uint8_t>(0x3C + 17 * pos_);
        // The position counts on past the end, because the filler is derived from it; stopping at
        // the size would repeat one value.
        ++pos_;
        return b;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// The order of the draws is the layout of the bytes after the NUL. Adding, dropping or moving a
// draw shifts the meaning of every byte behind it, so stored inputs would then set up other
// machines.
void Fill_machine(Machine_state& m, Byte_source& in) {
    for (std::uint8_t& b : m.Iram) b = in.Next();
    m.B = in.Next();
    m.ACC = in.Next();
    for (std::uint8_t& p : m.Port_latch) p = in.Next();
    m.PC = static_cast<std::uint16_t>(in.Next() << 8 | in.Next());
    m.SP = in.Next();
    m.DPTR = static_cast<std::uint16_t>(in.Next() << 8 | in.Next());
    m.TH0 = in.Next();
    m.TL0 = in.Next();
    m.TH1 = in.Next();
    m.TL1 = in.Next();
    m.Sbuf_out = in.Next();
    // One byte gives six flags and the register bank. For 0xC5 (binary 11000101) CY and F0 are 1,
    // AC, OV, P and IT0 are 0, and the top two bits make Bank_base 3 * 8 = 24.
    const std::uint8_t flags = in.Next();
    m.CY = flags & 1;
    m.AC = flags >> 1 & 1;
    m.F0 = flags >> 2 & 1;
    m.OV = flags >> 3 & 1;
    m.P = flags >> 4 & 1;
    m.IT0 = flags >> 5 & 1;
    // Two bits times 8 give 0, 8, 16 or 24, so the index Bank_base + n used for R0 to R7 stays
    // below 32.
    m.Bank_base = static_cast<std::uint8_t>((flags >> 6) * 8);
    const std::uint8_t ie = in.Next();
    m.EA = ie >> 7 & 1;
    m.ES = ie >> 4 & 1;
    m.ET1 = ie >> 3 & 1;
    m.EX1 = ie >> 2 & 1;
    m.ET0 = ie >> 1 & 1;
    m.EX0 = ie & 1;
    const std::uint8_t ip = in.Next();
    m.PS = ip >> 4 & 1;
    m.PT1 = ip >> 3 & 1;
    m.PX1 = ip >> 2 & 1;
    m.PT0 = ip >> 1 & 1;
    m.PX0 = ip & 1;
    const std::uint8_t tcon = in.Next();
    m.TF1 = tcon >> 7 & 1;
    m.TR1 = tcon >> 6 & 1;
    m.TF0 = tcon >> 5 & 1;
    m.TR0 = tcon >> 4 & 1;
    m.IE1 = tcon >> 3 & 1;
    m.IT1 = tcon >> 2 & 1;
    // Bit 0 of this byte is left unused, since IT0 was already taken from the flags byte.
    m.IE0 = tcon >> 1 & 1;
    const std::uint8_t tmod = in.Next();
    m.GATE1 = tmod >> 7 & 1;
    m.CT1 = tmod >> 6 & 1;
    m.T1_mode = tmod >> 4 & 3;
    m.GATE0 = tmod >> 3 & 1;
    m.CT0 = tmod >> 2 & 1;
    m.T0_mode = tmod & 3;
    const std::uint8_t scon = in.Next();
    m.Serial_mode = scon >> 6;
    m.SM2 = scon >> 5 & 1;
    m.REN = scon >> 4 & 1;
    m.TB8 = scon >> 3 & 1;
    m.RB8 = scon >> 2 & 1;
    m.TI = scon >> 1 & 1;
    m.RI = scon & 1;
}

// The machine value of each name, read the obvious way.
std::optional<std::pair<std::uint32_t, int>> Named_value(const Machine_state& m,
                                                         std::string_view name) {
    // R0 to R7 live in Iram at the current bank: with Bank_base 16, R3 is Iram[19].
    const auto reg = [&](int n) { return m.Iram[m.Bank_base + n]; };
    struct Row {
        std::string_view name;
        int width;
        std::uint32_t value;
    };
    // The table is rebuilt from the machine on each call, so it shows the current values. RS
    // yields the bank's base address (0 to 24) with a width of 8, not a bank number. T0 and T1
    // join their two halves: TH0 = 0x12 and TL0 = 0x34 give 0x1234.
    const Row rows[] = {
        {"B", 8, m.B},          {"A", 8, m.ACC},          {"PSW", 8, Psw_value(m)},
        {"P3", 8, m.Port_latch[3]}, {"P2", 8, m.Port_latch[2]}, {"P1", 8, m.Port_latch[1]},
        {"P0", 8, m.Port_latch[0]}, {"PC", 16, m.PC},      {"SP", 8, m.SP},
        {"DPTR", 16, m.DPTR},   {"IP", 8, Ip_value(m)},   {"IE", 8, Ie_value(m)},
        {"SCON", 8, Scon_value(m)}, {"TCON", 8, Tcon_value(m)}, {"SBUF", 8, m.Sbuf_out},
        {"TMOD", 8, Tmod_value(m)}, {"R0", 8, reg(0)},    {"R1", 8, reg(1)},
        {"R2", 8, reg(2)},      {"R3", 8, reg(3)},        {"R4", 8, reg(4)},
        {"R5", 8, reg(5)},      {"R6", 8, reg(6)},        {"R7", 8, reg(7)},
        {"CY", 1, m.CY},        {"AC", 1, m.AC},          {"F0", 1, m.F0},
        {"RS", 8, m.Bank_base}, {"OV", 1, m.OV},          {"P", 1, m.P},
        {"IT0", 1, m.IT0},      {"T0", 16, static_cast<std::uint32_t>(m.TH0 * 256 + m.TL0)},
        {"T1", 16, static_cast<std::uint32_t>(m.TH1 * 256 + m.TL1)},
    };
    for (const Row& row : rows)
        if (row.name == name) return std::pair{row.value, row.width};
    return std::nullopt;
}

// Only capitals count as letters, so a lower-case character in an accepted text fails the check in
// Operand.
bool Letter(char c) { return c >= 'A' && c <= 'Z'; }
bool Decimal(char c) { return c >= '0' && c <= '9'; }
bool Hex(char c) { return Decimal(c) || (c >= 'A' && c <= 'F'); }

// Recursive descent over one side of a text the compiler accepted.
class Reference_side {
public:
    // Keeps a view of the text and a reference to the machine, so both must outlive the object.
    Reference_side(std::string_view text, const Machine_state& m, std::uint32_t mask)
        : text_(text), m_(m), mask_(mask) {}

    // The widest symbol, -1 when there is none.
    int Symbol_width() {
        int widest = -1;
        for (std::size_t i = 0; i < text_.size();) {
            // The first character settles the kind of token. A number starts with 0 to 9 and then
            // takes A to F as well, so 0A is the number ten while A alone is the register.
            // Skipping a number as a whole keeps its letters from being taken for names.
            if (Letter(text_[i])) {
                std::string name;
                while (i < text_.size() && (Letter(text_[i]) || Decimal(text_[i]))) {
                    // Only six characters are kept but the whole word is consumed. The longest
                    // name in the table has four, so a cut word cannot match one by accident.
                    if (name.size() < 6) name += text_[i];
                    ++i;
                }
                const auto v = Named_value(m_, name);
                Fuzz_require(v.has_value(), "an accepted text names known symbols only");
                widest = std::max(widest, v->second);
            } else if (Decimal(text_[i])) {
                while (i < text_.size() && Hex(text_[i])) ++i;
            } else {
                ++i;
            }
        }
        return widest;
    }

    // Works once per object: pos_ only moves forward and is not reset. Text left over after the
    // expression, such as the 2 in "1 2", fails the check.
    std::uint32_t Value() {
        const std::uint32_t v = Sum();
        Skip_blanks();
        Fuzz_require(pos_ == text_.size(), "an accepted side is one expression");
        return v;
    }

private:
    void Skip_blanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    char Peek() {
        Skip_blanks();
        // The NUL returned at the end matches no operator, bracket, digit or letter, so the loops
        // in Sum and Product stop there.
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }

    // The four operators + - & # share one level and group from the left: 4+1&1 is (4+1)&1 = 1,
    // not 4+(1&1) = 5. The sign # is a bitwise OR.
    std::uint32_t Sum() {
        std::uint32_t v = Product();
        for (char op = Peek(); op == '+' || op == '-' || op == '&' || op == '#'; op = Peek()) {
            ++pos_;
            const std::uint32_t r = Product();
            // Masking after each step, not just at the end, matters once a division follows: with
            // mask 0xFF, (0FF+1)/2 is 0/2 = 0, not 0x80. A difference below zero wraps, so 3-5
            // gives 0xFE.
            v = (op == '+' ? v + r : op == '-' ? v - r : op == '&' ? v & r : v | r) & mask_;
        }
        return v;
    }

    std::uint32_t Product() {
        std::uint32_t v = Operand();
        for (char op = Peek(); op == '*' || op == '/'; op = Peek()) {
            ++pos_;
            const std::uint32_t r = Operand();
            // Division by zero yields 0xFFFF cut to the mask, so 0xFF at 8 bits and 1 at one bit.
            // Operands are at most 0xFFFF, so their product still fits 32 bits before it is
            // masked.
            v = (op == '*' ? v * r : r == 0 ? 0xFFFF : v / r) & mask_;
        }
        return v;
    }

    std::uint32_t Operand() {
        const char c = Peek();
        if (c == '(') {
            ++pos_;
            // A group starts again at the lowest priority level. The recursion stays shallow
            // because the sides together are at most 80 characters long.
            const std::uint32_t v = Sum();
            Fuzz_require(Peek() == ')', "an accepted group is closed");
            ++pos_;
            return v;
        }
        if (Decimal(c)) {
            std::uint32_t v = 0;
            while (pos_ < text_.size() && Hex(text_[pos_])) {
                const char d = text_[pos_++];
                v = v * 16 + static_cast<std::uint32_t>(Decimal(d) ? d - '0' : d - 'A' + 10);
                // Checked after each digit, so the value cannot overflow however many digits
                // follow.
                Fuzz_require(v <= 0xFFFF, "an accepted number fits 16 bits");
            }
            // The 16-bit limit applies to the number as written, the mask only afterwards: 1FF in
            // an 8-bit condition counts as 0xFF.
            return v & mask_;
        }
        Fuzz_require(Letter(c), "an accepted operand is a name, a number or a group");
        std::string name;
        while (pos_ < text_.size() && (Letter(text_[pos_]) || Decimal(text_[pos_]))) {
            if (name.size() < 6) name += text_[pos_];
            ++pos_;
        }
        // value() relies on Symbol_width having run over the same text first, where every name was
        // required to be known; an unknown one would throw here.
        return Named_value(m_, name).value().first & mask_;
    }

    std::string_view text_;
    const Machine_state& m_;
    std::uint32_t mask_;
    std::size_t pos_ = 0;
};

// Compares just the first count items; slots behind them are not part of the expression.
bool Same_side(const Postfix_side& a, const Postfix_side& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        const Postfix_item& x = a.items[static_cast<std::size_t>(i)];
        const Postfix_item& y = b.items[static_cast<std::size_t>(i)];
        if (x.kind != y.kind || x.code != y.code || x.value != y.value) return false;
    }
    return true;
}

bool Same_compiled(const Compiled_condition& a, const Compiled_condition& b) {
    return a.relation == b.relation && a.Cond_mask == b.Cond_mask && Same_side(a.left, b.left) &&
           Same_side(a.right, b.right);
}

// The operands are unsigned and already masked, so 0-1 counts as 0xFF in an 8-bit condition and is
// greater than 1.
bool Holds(std::string_view relation, std::uint32_t l, std::uint32_t r) {
    if (relation == "=") return l == r;
    if (relation == "<") return l < r;
    if (relation == "<=") return l <= r;
    if (relation == ">") return l > r;
    if (relation == ">=") return l >= r;
    Fuzz_failure("an accepted relation is one of = < <= > >=");
}

}  // namespace

// Compiles the text through Set_condition and then splits: a refusal must leave the register as it
// was, while an accepted text is checked part by part and evaluated a second time by
// Reference_side. The later steps lean on the earlier ones, so the order of the checks matters.
int Fuzz_condition(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = As_text(data, size);
    const std::size_t nul = input.find('\0');
    const std::string_view text = input.substr(0, nul);
    Byte_source machine_bytes(nul == std::string_view::npos ? std::string_view()
                                                            : input.substr(nul + 1));

    auto sim = Make_simulator();
    Fill_machine(sim->m, machine_bytes);
    // A copy, not a reference, because it must still show the state before Set_condition.
    // Condition 3 is counted from 1 and sits at index 2.
    const Cond_reg old = sim->dbg.Cond_regs[2];
    const Compiled_text c = Set_condition(*sim, 3, text);
    const std::size_t length = std::min<std::size_t>(text.size(), 80);

    Fuzz_require(c.error >= 0 && c.error <= 8 && c.error != Cond_illegal_assignment,
                 "the error code is one of the table");
    if (c.error != 0) {
        Fuzz_require(Condition_error_text(c.error).size() == 31, "every error has its text");
        // Positions count from 1 and may point one past the end: a 5-character text allows 1 to 6.
        // Just Cond_unlogical may, and must, report 0.
        Fuzz_require(c.position >= (c.error == Cond_unlogical ? 0 : 1) &&
                         c.position <= static_cast<int>(length) + 1,
                     "the error position lies in the text");
        Fuzz_require(c.error != Cond_unlogical || c.position == 0, "unlogical is at position 0");
        const Cond_reg& now = sim->dbg.Cond_regs[2];
        Fuzz_require(now.Cond_txt == old.Cond_txt &&
                         Same_compiled(now.compiled, old.compiled),
                     "a refused text changes nothing");
        return 0;
    }

    std::string_view body = text.substr(0, length);
    while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
    // Leading blanks belong to none of the three parts, although the stored text checked next
    // keeps them.
    Fuzz_require(c.left + c.relation + c.right == body, "the three parts make up the text");
    Fuzz_require(sim->dbg.Cond_regs[2].Cond_txt == text.substr(0, length),
                 "an accepted text is stored, up to its 80 characters");

    // The width needs both sides before either can be evaluated: in A=DPTR the widths are 8 and
    // 16, and both sides are then computed with 16 bits. The mask 0 is a filler, as Symbol_width
    // does not read it.
    const int width = std::max(Reference_side(c.left, sim->m, 0).Symbol_width(),
                               Reference_side(c.right, sim->m, 0).Symbol_width());
    Fuzz_require(width == 1 || width == 8 || width == 16, "an accepted text holds a symbol");
    Fuzz_require(c.Cond_width == width, "the width is the widest symbol's");
    // Width 1 gives 1, width 8 gives 0xFF and width 16 gives 0xFFFF. The check above has ruled out
    // -1, which would make the shift undefined.
    const std::uint32_t mask = (1u << width) - 1;
    const Compiled_condition& compiled = sim->dbg.Cond_regs[2].compiled;
    Fuzz_require(compiled.Cond_mask == mask, "the mask follows the width");

    const std::uint32_t left = Reference_side(c.left, sim->m, mask).Value();
    const std::uint32_t right = Reference_side(c.right, sim->m, mask).Value();
    Fuzz_require(Evaluate_side(*sim, 3, Side::Left) == left, "the left side evaluates as read");
    Fuzz_require(Evaluate_side(*sim, 3, Side::Right) == right, "the right side evaluates as read");
    Fuzz_require(Condition_holds(sim->m, compiled) == Holds(c.relation, left, right),
                 "the relation compares the two sides");

    // Start-up compiles every register's text the same way.
    sim->dbg.Cond_regs[0].Cond_txt = std::string(text);
    // Register 1 got the whole text, not the 80-character cut, so an overlong text must also
    // compile the same from here.
    Init_conditions(*sim);
    Fuzz_require(Same_compiled(sim->dbg.Cond_regs[0].compiled, compiled),
                 "start-up compiles a text as entry does");
    return 0;
}

}  // namespace tavro
