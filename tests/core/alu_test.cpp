/*
 * Checks the 8-bit arithmetic helpers against plain int arithmetic. Add, subtract, multiply,
 * divide and parity run over their whole operand range, the add and subtract with both carries in;
 * decimal adjust is fed from Alu_add over valid packed BCD. The expected values are worked out in
 * int, wide enough to still show the carry, borrow or sign that a byte loses. The tests share no
 * state, and each loop stops at its first mismatch.
 */
#include "core/alu.h"

#include <gtest/gtest.h>

#include "core/sfr_access.h"

namespace tavro {
namespace {

// Signed overflow and nibble carries computed the long way, over every
// operand pair and carry in.
TEST(Alu, AddMatchesSignedAndNibbleArithmetic) {
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 256; ++a)
            for (int x = 0; x < 256; ++x) {
                const Alu_result r = Alu_add(a, x, c);
                const int sum = a + x + c;
                // The int8_t operands are promoted to int before adding, so the sum can't wrap:
                // 0x7F + 0x01 gives 128, which means OV set while CY stays clear.
                const int signed_sum = static_cast<std::int8_t>(a) + static_cast<std::int8_t>(x) + c;
                ASSERT_EQ(r.value, sum & 0xFF) << a << "+" << x << "+" << c;
                ASSERT_EQ(r.cy, sum > 255) << a << "+" << x << "+" << c;
                ASSERT_EQ(r.ac, (a % 16) + (x % 16) + c >= 16) << a << "+" << x << "+" << c;
                ASSERT_EQ(r.ov, signed_sum < -128 || signed_sum > 127) << a << "+" << x << "+" << c;
            }
}

TEST(Alu, SubbMatchesSignedAndNibbleArithmetic) {
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 256; ++a)
            for (int x = 0; x < 256; ++x) {
                const Alu_result r = Alu_subb(a, x, c);
                const int difference = a - x - c;
                const int signed_difference =
                    static_cast<std::int8_t>(a) - static_cast<std::int8_t>(x) - c;
                ASSERT_EQ(r.value, difference & 0xFF) << a << "-" << x << "-" << c;
                ASSERT_EQ(r.cy, difference < 0) << a << "-" << x << "-" << c;
                // A borrow out of bit 3 shows as a negative nibble difference: 0x10 - 0x01 gives 0
                // - 1 = -1, so AC is set though CY is not.
                ASSERT_EQ(r.ac, (a % 16) - (x % 16) - c < 0) << a << "-" << x << "-" << c;
                ASSERT_EQ(r.ov, signed_difference < -128 || signed_difference > 127)
                    << a << "-" << x << "-" << c;
            }
}

// Holds for 0 to 99 only, as 47 gives 0x47; callers reduce larger sums modulo 100 first.
constexpr int Bcd(int n) { return (n / 10) * 16 + n % 10; }

// ADDC then DA A on packed BCD gives the decimal sum with the hundreds in CY.
TEST(Alu, DecimalAdjustAfterAddOfBcdGivesDecimalSum) {
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 100; ++a)
            for (int x = 0; x < 100; ++x) {
                const Alu_result sum = Alu_add(Bcd(a), Bcd(x), c);
                // Both flags of the addition must be handed on: 09 + 09 gives 0x12, whose digits
                // look valid, and only AC tells that 6 is still to be added for 0x18.
                const Decimal_result d = Alu_decimal_adjust(sum.value, sum.ac, sum.cy);
                const int decimal = a + x + c;
                ASSERT_EQ(d.value, Bcd(decimal % 100)) << a << "+" << x << "+" << c;
                ASSERT_EQ(d.cy, decimal >= 100) << a << "+" << x << "+" << c;
            }
}

TEST(Alu, DecimalAdjustNeverClearsCarry) {
    static_assert(Alu_decimal_adjust(0x00, 0, 1).value == 0x60);
    static_assert(Alu_decimal_adjust(0x00, 0, 1).cy == 1);
    // The low digit A takes 6, giving 0xA0, then the high digit takes 0x60, which wraps to 0x00
    // and sets the carry.
    static_assert(Alu_decimal_adjust(0x9A, 0, 0).value == 0x00);
    static_assert(Alu_decimal_adjust(0x9A, 0, 0).cy == 1);
    SUCCEED();
}

TEST(Alu, MulAndDivOverEveryPair) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const Mul_result p = Alu_mul(a, b);
            ASSERT_EQ(p.b * 256 + p.acc, a * b);
            ASSERT_EQ(p.ov, a * b > 255);
            const Mul_result q = Alu_div(a, b);
            // Keeps the test itself from dividing by zero, and pins that case: the dividend stays
            // in acc, b is 0 and ov is set.
            if (b == 0) {
                ASSERT_EQ(q.acc, a);
                ASSERT_EQ(q.b, 0);
                ASSERT_EQ(q.ov, 1);
            } else {
                ASSERT_EQ(q.acc, a / b);
                ASSERT_EQ(q.b, a % b);
                ASSERT_EQ(q.ov, 0);
            }
        }
}

TEST(Alu, ParityCountsOneBits) {
    for (int v = 0; v < 256; ++v) ASSERT_EQ(Parity(v), __builtin_popcount(v) & 1) << v;
}

}  // namespace
}  // namespace tavro
