// Evaluation of compiled conditions on the machine state.
#include <array>
#include <bit>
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
    case 51: assembled(&T2con_value); break;
    case 52: byte(offsetof(Machine_state, RCAP2L)); break;
    case 53: byte(offsetof(Machine_state, RCAP2H)); break;
    case 54: byte(offsetof(Machine_state, TL2)); break;
    case 55: byte(offsetof(Machine_state, TH2)); break;
    case 56: pair(offsetof(Machine_state, TH2), offsetof(Machine_state, TL2)); break;
    case 57: byte(offsetof(Machine_state, TF2)); break;
    case 58: byte(offsetof(Machine_state, EXF2)); break;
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

std::uint32_t Operand_read(const Machine_state& m, const Condition_operand& o) {
    return Operand_value(m, o);
}

void Make_quick(Compiled_condition& c) {
    c.quick = Quick_general;
    const auto single = [](const Condition_program& p) { return p.count == 1 && p.op[0] == 0; };
    if (!single(c.left_program) || !single(c.right_program)) return;
    const Condition_operand& l = c.left_program.operand[0];
    const Condition_operand& r = c.right_program.operand[0];
    std::uint8_t relation = c.relation;
    const Condition_operand* operand = &l;
    std::uint32_t number = 0;
    if (r.kind == Operand_number && l.kind != Operand_number) {
        number = r.value;
    } else if (l.kind == Operand_number && r.kind != Operand_number) {
        // number REL operand: the same as operand REL' number
        operand = &r;
        number = l.value;
        static constexpr std::uint8_t reversed[5] = {0, 3, 4, 1, 2};
        if (relation > 4) return;
        relation = reversed[relation];
    } else {
        return;
    }
    const std::uint32_t mask = c.Cond_mask;
    number &= mask;
    std::uint32_t low = 0, high = mask;  // the interval of operand values
    switch (relation) {
    case 0: low = high = number; break;
    case 1: if (number == 0) { c.quick = Quick_never; return; } high = number - 1; break;
    case 2: high = number; break;
    case 3: if (number == mask) { c.quick = Quick_never; return; } low = number + 1; break;
    case 4: low = number; break;
    default: c.quick = Quick_never; return;  // Condition_holds never holds
    }
    c.quick = Quick_operand;
    c.quick_operand = *operand;
    if (operand->kind == Operand_word) {
        constexpr bool little = std::endian::native == std::endian::little;
        c.quick_operand.kind = Operand_pair;
        c.quick_operand.offset = operand->offset + (little ? 1 : 0);
        c.quick_operand.low_offset = operand->offset + (little ? 0 : 1);
    }
    c.quick_low = low;
    c.quick_span = high - low;
}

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
        } else if (item.kind == 4) {
            p.operand[k] = side.named[item.value % Max_postfix];
        } else {
            p.operand[k].value = item.value;
        }
    }
    const Condition_operand& o = p.operand[0];
    p.formula = p.count == 0 || (p.count == 1 && p.op[0] == 0 && o.kind <= Operand_pair);
    if (p.count == 1 && p.formula) {
        constexpr bool little = std::endian::native == std::endian::little;
        switch (o.kind) {
        case Operand_number:
            p.constant = o.value;
            break;
        case Operand_byte:
            p.low_offset = o.offset;
            p.low_factor = 1;
            break;
        case Operand_word:
            p.low_offset = little ? o.offset : o.offset + 1;
            p.high_offset = little ? o.offset + 1 : o.offset;
            p.low_factor = 1;
            p.high_factor = 256;
            break;
        default:  // the pair
            p.low_offset = o.low_offset;
            p.high_offset = o.offset;
            p.low_factor = 1;
            p.high_factor = 256;
            break;
        }
    }
    return p;
}

std::uint16_t Program_value_walk(const Machine_state& m, const Condition_program& p,
                                 std::uint16_t mask) {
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
            const std::uint32_t v = item.kind == 1   ? Symbol_value(m, item.code)
                                    : item.kind == 4 ? Operand_value(m, side.named[item.value % Max_postfix])
                                                     : item.value;
            stack[static_cast<std::size_t>(top++)] = v & mask;
        }
    }
    return top > 0 ? static_cast<std::uint16_t>(stack[static_cast<std::size_t>(top - 1)]) : 0;
}

std::uint16_t Evaluate_side(const Simulator& sim, int k, Side which) {
    return Evaluate_side(sim.m, sim.dbg.Cond_regs[static_cast<std::size_t>(k - 1)].compiled, which);
}

bool Condition_holds(const Machine_state& m, const Compiled_condition& c) {
    return Condition_holds_fast(m, c);
}

}  // namespace tavro
