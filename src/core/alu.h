// Flag arithmetic of the 8051 ALU as pure functions: no machine needed to
// test them, and the handlers only copy the results into the state.
#pragma once

#include <cstdint>

namespace tavro {

struct Alu_result {
    std::uint8_t value;
    std::uint8_t cy, ac, ov;
};

// ADD (c = 0) and ADDC. Bit k of a ^ x ^ sum is the carry into bit k: bit 4
// is AC, bit 8 CY, and OV is the carry into bit 7 unlike the one out of it.
constexpr Alu_result Alu_add(std::uint8_t a, std::uint8_t x, std::uint8_t c) {
    const unsigned sum = unsigned(a) + x + c;
    const unsigned carries = a ^ x ^ sum;
    return {static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(carries >> 8),
            static_cast<std::uint8_t>((carries >> 4) & 1),
            static_cast<std::uint8_t>(((carries >> 7) ^ (carries >> 8)) & 1)};
}

// The same with borrows: the difference in 9 bits, bit 8 the borrow out.
constexpr Alu_result Alu_subb(std::uint8_t a, std::uint8_t x, std::uint8_t c) {
    const unsigned difference = (unsigned(a) - x - c) & 0x1FF;
    const unsigned borrows = a ^ x ^ difference;
    return {static_cast<std::uint8_t>(difference), static_cast<std::uint8_t>(borrows >> 8),
            static_cast<std::uint8_t>((borrows >> 4) & 1),
            static_cast<std::uint8_t>(((borrows >> 7) ^ (borrows >> 8)) & 1)};
}

struct Decimal_result {
    std::uint8_t value;
    std::uint8_t cy;
};

// DA A sets CY when an adjustment passes FF but never clears it.
constexpr Decimal_result Alu_decimal_adjust(std::uint8_t a, std::uint8_t ac, std::uint8_t cy) {
    unsigned v = a;
    if ((v & 0x0F) > 9 || ac) {
        v += 0x06;
        if (v > 0xFF) cy = 1;
        v &= 0xFF;
    }
    if ((v & 0xF0) > 0x90 || cy) {
        v += 0x60;
        if (v > 0xFF) cy = 1;
        v &= 0xFF;
    }
    return {static_cast<std::uint8_t>(v), cy};
}

struct Mul_result {
    std::uint8_t acc, b, ov;
};

constexpr Mul_result Alu_mul(std::uint8_t a, std::uint8_t b) {
    const unsigned p = a * b;
    return {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p > 0xFF)};
}

// Division by zero divides by 1 and flags OV.
constexpr Mul_result Alu_div(std::uint8_t a, std::uint8_t b) {
    const std::uint8_t d = b ? b : 1;
    return {static_cast<std::uint8_t>(a / d), static_cast<std::uint8_t>(a % d),
            static_cast<std::uint8_t>(b == 0)};
}

}  // namespace tavro
