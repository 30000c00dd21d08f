// Integer arithmetic as SDCC compiles it for the 8051: 8-, 16- and 32-bit
// add, subtract, multiply, divide and remainder, signed and unsigned, shifts,
// comparisons and a checksum loop. The library routines for long and int
// multiply and divide run through most of the ALU instructions with carries
// across bytes. Results are kept in IRAM (the small model's data) and XDATA.
// diff: xdata 0000:003F

#include <stdint.h>

volatile int32_t s32[6];
volatile uint16_t u16[6];
volatile int8_t s8[4];
volatile uint8_t flags;
__xdata volatile uint32_t x32[8];
__xdata volatile int16_t x16[8];

volatile int32_t a32 = 123456789;
volatile int32_t b32 = -98765;
volatile uint16_t a16 = 60000u;
volatile uint16_t b16 = 977u;
volatile int8_t a8 = -100;
volatile int8_t b8 = 7;

void done(void)
{
    for (;;) {
    }
}

void main(void)
{
    uint8_t i;
    uint32_t sum = 0;

    s32[0] = a32 + b32;
    s32[1] = a32 - b32;
    s32[2] = a32 * b32;
    s32[3] = a32 / b32;
    s32[4] = a32 % b32;
    s32[5] = -a32 >> 5;
    u16[0] = a16 + b16;
    u16[1] = a16 * b16;
    u16[2] = a16 / b16;
    u16[3] = a16 % b16;
    u16[4] = a16 << 3;
    u16[5] = (uint16_t)(a16 >> 9) ^ 0x5A5Au;
    s8[0] = a8 / b8;
    s8[1] = a8 % b8;
    s8[2] = (int8_t)(a8 * b8);
    s8[3] = a8 >> 2;
    flags = (a32 > b32) | (a16 < b16) << 1 | ((uint32_t)b32 > (uint32_t)a32) << 2 |
            (a8 < b8) << 3 | ((uint8_t)a8 > (uint8_t)b8) << 4;
    for (i = 0; i < 8; i++) {
        sum = sum * 31u + (uint32_t)a32 + i;
        x32[i] = sum;
        x16[i] = (int16_t)(b16 * i) - (int16_t)a16;
    }
    done();
}
