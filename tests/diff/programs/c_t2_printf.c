// A C program for a chip with 256 bytes of internal RAM: timer 2 is the
// baud-rate generator of serial mode 1 (RCLK and TCLK), printf_fast sends
// its lines through putchar, two __idata tables fill the internal RAM past
// 7F (the second one lies across it), and a recursion takes the stack from
// there towards FF.
// diff: args --8052
// diff: serial
// diff: tavro CYCLES=-12 TL2=F7
// why: The last character's TI comes 12 cycles sooner in TAVRO, which counts
// why: a frame's 160 timer-2 overflows from the SBUF write on, while s51
// why: waits for the phase of its bit clock; stepping both shows every
// why: earlier putchar wait ending at the same cycle. Timer 2 then counts 72
// why: fewer, and 6 more for the MOV T2CON that sets TR2 (TAVRO counts both
// why: of its cycles, s51 one): 66 fewer in the period of 39 from FFD9 (EB -> F7).

#include <8052.h>
#include <stdio.h>
#include <stdint.h>

__idata uint16_t squares[40];
__idata uint8_t pattern[32];
volatile uint8_t deepest;

int putchar(int c)
{
    while (!TI) {
    }
    TI = 0;
    SBUF = (unsigned char)c;
    return c;
}

// Each level keeps a few bytes on the stack; the deepest SP is noted.
uint32_t sum_down(uint8_t k)
{
    uint32_t rest;
    if (SP > deepest) deepest = SP;
    if (k == 0) return squares[0];
    rest = sum_down(k - 1);
    return rest + squares[k];
}

void done(void)
{
    for (;;) {
    }
}

void main(void)
{
    uint8_t i;
    uint16_t sum;
    SCON = 0x50;          // mode 1, receiver on
    RCAP2H = 0xFF;
    RCAP2L = 0xD9;        // 9615 baud at 12 MHz
    TH2 = 0xFF;
    TL2 = 0xD9;
    T2CON = 0x34;         // RCLK, TCLK, TR2
    TI = 1;
    for (i = 0; i < 40; i++) squares[i] = (uint16_t)i * i;
    printf_fast("squares at %x, SP %02x\n", (unsigned)(uint8_t)squares, SP);
    for (i = 0; i < 32; i++) pattern[i] = i ^ 0x5A;
    sum = 0;
    for (i = 0; i < 32; i++) sum += pattern[i];
    printf_fast("pattern at %x, sum %u\n", (unsigned)(uint8_t)pattern, sum);
    for (i = 6; i <= 30; i += 8) {
        printf_fast("sum of squares 0..%u = %lu\n", i, sum_down(i));
    }
    printf_fast("deepest SP %02x, T2CON %02x\n", deepest, T2CON);
    while (!TI) {
    }
    done();
}
