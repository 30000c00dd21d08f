// Flag arithmetic of the 8051 ALU as pure functions: no machine needed to
// test them, and the handlers only copy the results into the state.
#pragma once

#include <cstdint>

namespace tavro {

struct Alu_result {
    std::uint8_t value;
    std::uint8_t cy, ac, ov;
};

// ADD (c = 0) and ADDC.
constexpr Alu_result Alu_add(std::uint8_t a, std::uint8_t x, std::uint8_t c) {
    const unsigned sum = a + x + c;
    const auto r = static_cast<std::uint8_t>(sum);
    return {r,
            static_cast<std::uint8_t>(sum > 0xFF),
            static_cast<std::uint8_t>((a & 0x0F) + (x & 0x0F) + c > 0x0F),
            static_cast<std::uint8_t>((~(a ^ x) & (a ^ r) & 0x80) != 0)};
}

constexpr Alu_result Alu_subb(std::uint8_t a, std::uint8_t x, std::uint8_t c) {
    const auto r = static_cast<std::uint8_t>(a - x - c);
    return {r,
            static_cast<std::uint8_t>(a < x + c),
            static_cast<std::uint8_t>((a & 0x0F) < (x & 0x0F) + c),
            static_cast<std::uint8_t>(((a ^ x) & (a ^ r) & 0x80) != 0)};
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
