/* CRC-32 (reflected, poly 0xEDB88320, bitwise) over a 64-byte XDATA buffer
 * of pseudo-random bytes, repeated PASSES times; each pass refills the buffer.
 * A small form of the crc32 benchmark, built as bench/programs/crc32.hex is. */
#include "bench.h"

#define LEN 64
#define PASSES 3

XDATA uint8_t buf[LEN];
RESULT(res_crc, 0xFF00);     /* CRC of the last pass */
RESULT(res_xor, 0xFF04);     /* XOR of all passes' CRCs */

static uint32_t seed;

static void fill(void)
{
    uint16_t i;
    for (i = 0; i < LEN; i++) {
        seed = seed * 1103515245UL + 12345UL;
        buf[i] = (uint8_t)(seed >> 16);
    }
}

static uint32_t crc32(void)
{
    uint32_t crc = 0xFFFFFFFFUL;
    uint16_t i;
    uint8_t b;
    for (i = 0; i < LEN; i++) {
        crc ^= buf[i];
        for (b = 0; b < 8; b++) {
            if (crc & 1)
                crc = (crc >> 1) ^ 0xEDB88320UL;
            else
                crc >>= 1;
        }
    }
    return ~crc;
}

int main(void)
{
    uint16_t p;
    uint32_t x = 0, c = 0;
    seed = 1;
    for (p = 0; p < PASSES; p++) {
        fill();
        c = crc32();
        x ^= c;
    }
    res_crc = c;
    res_xor = x;
#ifndef __SDCC
    printf("res_crc=%08lX res_xor=%08lX\n", (unsigned long)res_crc, (unsigned long)res_xor);
#endif
    DONE();
}
