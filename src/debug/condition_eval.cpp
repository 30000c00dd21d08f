// Evaluation of compiled conditions on the machine state.
#include <array>

#include "core/sfr_access.h"
#include "debug/condition.h"

namespace tavro {

namespace {

std::uint32_t Symbol_value(const Machine_state& m, std::uint8_t code) {
    switch (code) {
    case 4: return m.B;
    case 5: return m.ACC;
    case 6: return Psw_value(m);
    case 7: return m.Port_latch[3];
    case 8: return m.Port_latch[2];
    case 9: return m.Port_latch[1];
    case 10: return m.Port_latch[0];
    case 11: return m.PC;
    case 12: return m.SP;
    case 13: return m.DPTR;
    case 14: return Ip_value(m);
    case 15: return Ie_value(m);
    case 16: return Scon_value(m);
    case 17: return Tcon_value(m);
    case 18: return m.Sbuf_out;
    case 19: return Tmod_value(m);
    case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27:
        return m.Iram[(m.Bank_base + (code - 20)) & 0x7F];
    case 28: return m.CY;
    case 29: return m.AC;
    case 30: return m.F0;
    case 31: return m.Bank_base;
    case 32: return m.OV;
    case 33: return m.P;
    case 34: return m.IT0;
    case 35: return static_cast<std::uint32_t>(m.TH0) * 256 + m.TL0;
    case 36: return static_cast<std::uint32_t>(m.TH1) * 256 + m.TL1;
    case 51: return T2con_value(m);
    case 52: return m.RCAP2L;
    case 53: return m.RCAP2H;
    case 54: return m.TL2;
    case 55: return m.TH2;
    case 56: return static_cast<std::uint32_t>(m.TH2) * 256 + m.TL2;
    case 57: return m.TF2;
    case 58: return m.EXF2;
    default: return 0;  // cannot come out of Store_condition
    }
}

std::uint32_t Apply(std::uint8_t op, std::uint32_t left, std::uint32_t right) {
    switch (op) {
    case Token_plus: return left + right;
    case Token_minus: return left - right;
    case Token_times: return left * right;
    case Token_divide: return right == 0 ? 0xFFFF : left / right;
    case Token_and: return left & right;
    case Token_or: return left | right;
    default: return 0;
    }
}

}  // namespace

// A stack walk from the front gives the same values as the recursive walk
// from the back: the items have no side effects.
std::uint16_t Evaluate_side(const Machine_state& m, const Compiled_condition& c, Side which) {
    const Postfix_side& side = which == Side::Left ? c.left : c.right;
    const std::uint32_t mask = c.Cond_mask;
    std::array<std::uint32_t, Max_postfix> stack{};
    int top = 0;
    for (int i = 0; i < side.count; ++i) {
        const Postfix_item& item = side.items[static_cast<std::size_t>(i)];
        if (item.kind == 2) {
            if (top < 2) return 0;  // malformed form: no operands to combine
            const std::uint32_t right = stack[static_cast<std::size_t>(--top)];
            const std::uint32_t left = stack[static_cast<std::size_t>(top - 1)];
            stack[static_cast<std::size_t>(top - 1)] = Apply(item.code, left, right) & mask;
        } else {
            const std::uint32_t v = item.kind == 1 ? Symbol_value(m, item.code) : item.value;
            stack[static_cast<std::size_t>(top++)] = v & mask;
        }
    }
    return top > 0 ? static_cast<std::uint16_t>(stack[static_cast<std::size_t>(top - 1)]) : 0;
}

std::uint16_t Evaluate_side(const Simulator& sim, int k, Side which) {
    return Evaluate_side(sim.m, sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)].compiled, which);
}

bool Condition_holds(const Machine_state& m, const Compiled_condition& c) {
    const std::uint16_t l = Evaluate_side(m, c, Side::Left);
    const std::uint16_t r = Evaluate_side(m, c, Side::Right);
    switch (c.relation) {
    case 0: return l == r;
    case 1: return l < r;
    case 2: return l <= r;
    case 3: return l > r;
    case 4: return l >= r;
    default: return false;
    }
}

}  // namespace tavro
