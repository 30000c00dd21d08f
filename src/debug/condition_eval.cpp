// Evaluation of compiled conditions on the machine state.
#include <array>
#include <cstddef>
#include <cstring>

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

// Where Symbol_value reads each symbol, resolved once.
Condition_operand Operand_of_symbol(std::uint8_t code) {
    Condition_operand o;
    const auto byte = [&o](std::size_t offset) {
        o.kind = Operand_byte;
        o.offset = static_cast<std::uint32_t>(offset);
    };
    const auto word = [&o](std::size_t offset) {
        o.kind = Operand_word;
        o.offset = static_cast<std::uint32_t>(offset);
    };
    const auto pair = [&o](std::size_t high, std::size_t low) {
        o.kind = Operand_pair;
        o.offset = static_cast<std::uint32_t>(high);
        o.low_offset = static_cast<std::uint32_t>(low);
    };
    const auto assembled = [&o](std::uint8_t (*f)(const Machine_state&)) {
        o.kind = Operand_assembled;
        o.assemble = f;
    };
    const std::size_t ports = offsetof(Machine_state, Port_latch);
    switch (code) {
    case 4: byte(offsetof(Machine_state, B)); break;
    case 5: byte(offsetof(Machine_state, ACC)); break;
    case 6: assembled(&Psw_value); break;
    case 7: case 8: case 9: case 10: byte(ports + static_cast<std::size_t>(10 - code)); break;
    case 11: word(offsetof(Machine_state, PC)); break;
    case 12: byte(offsetof(Machine_state, SP)); break;
    case 13: word(offsetof(Machine_state, DPTR)); break;
    case 14: assembled(&Ip_value); break;
    case 15: assembled(&Ie_value); break;
    case 16: assembled(&Scon_value); break;
    case 17: assembled(&Tcon_value); break;
    case 18: byte(offsetof(Machine_state, Sbuf_out)); break;
    case 19: assembled(&Tmod_value); break;
    case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27:
        o.kind = Operand_register;
        o.value = static_cast<std::uint16_t>(code - 20);
        break;
    case 28: byte(offsetof(Machine_state, CY)); break;
    case 29: byte(offsetof(Machine_state, AC)); break;
    case 30: byte(offsetof(Machine_state, F0)); break;
    case 31: byte(offsetof(Machine_state, Bank_base)); break;
    case 32: byte(offsetof(Machine_state, OV)); break;
    case 33: byte(offsetof(Machine_state, P)); break;
    case 34: byte(offsetof(Machine_state, IT0)); break;
    case 35: pair(offsetof(Machine_state, TH0), offsetof(Machine_state, TL0)); break;
    case 36: pair(offsetof(Machine_state, TH1), offsetof(Machine_state, TL1)); break;
    default: break;  // a number 0, as Symbol_value gives
    }
    return o;
}

[[gnu::always_inline]] inline std::uint32_t Operand_value(const Machine_state& m,
                                                          const Condition_operand& o) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&m);
    switch (o.kind) {
    case Operand_byte: return bytes[o.offset];
    case Operand_word: {
        std::uint16_t w;
        std::memcpy(&w, bytes + o.offset, sizeof w);
        return w;
    }
    case Operand_pair: return std::uint32_t{bytes[o.offset]} * 256 + bytes[o.low_offset];
    case Operand_register: return m.Iram[(m.Bank_base + o.value) & 0x7F];
    case Operand_assembled: return o.assemble(m);
    default: return o.value;
    }
}

}  // namespace

Condition_program Program_of(const Postfix_side& side) {
    Condition_program p;
    p.count = side.count;
    for (int i = 0; i < side.count; ++i) {
        const Postfix_item& item = side.items[static_cast<std::size_t>(i)];
        const auto k = static_cast<std::size_t>(i);
        if (item.kind == 2) {
            p.op[k] = item.code;
        } else if (item.kind == 1) {
            p.operand[k] = Operand_of_symbol(item.code);
        } else {
            p.operand[k].value = item.value;
        }
    }
    return p;
}

std::uint16_t Program_value(const Machine_state& m, const Condition_program& p,
                            std::uint16_t mask) {
    if (p.count == 1 && p.op[0] == 0) [[likely]]
        return static_cast<std::uint16_t>(Operand_value(m, p.operand[0]) & mask);
    // No clearing: only what was pushed is read.
    std::uint32_t stack[Max_postfix];
    int top = 0;
    for (int i = 0; i < p.count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (p.op[k] != 0) {
            if (top < 2) return 0;
            const std::uint32_t right = stack[--top];
            stack[top - 1] = Apply(p.op[k], stack[top - 1], right) & mask;
        } else {
            stack[top++] = Operand_value(m, p.operand[k]) & mask;
        }
    }
    return top > 0 ? static_cast<std::uint16_t>(stack[top - 1]) : 0;
}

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

}  // namespace tavro
