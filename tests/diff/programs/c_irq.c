// Interrupt routines in C: the timer 0 routine (low priority, register bank
// 1) adds to a long and, on its third pass, raises external interrupt 0,
// whose routine (high priority, bank 2) nests into it. The main program
// raises TF0 itself five times, so no timer timing is involved; the order
// of the steps is kept in order[].
// diff: tavro CYCLES=+6
// why: Six interrupt entries (five of timer 0, one of external 0 nested in
// why: the third), 2 machine cycles each in TAVRO and 1 in s51.

#include <8051.h>
#include <stdint.h>

volatile uint32_t sum;
volatile uint8_t ticks;
volatile uint8_t nested;
volatile uint8_t n;
volatile uint8_t order[12];

void timer0_isr(void) __interrupt(1) __using(1)
{
    sum += (uint32_t)ticks * 1000u + 7u;
    ticks++;
    order[n++] = 0x10 + ticks;
    if (ticks == 3) {
        IE0 = 1;
    }
    order[n++] = 0x20 + ticks;
}

void ext0_isr(void) __interrupt(0) __using(2)
{
    nested++;
    order[n++] = 0xE0 + ticks;
}

void done(void)
{
    for (;;) {
    }
}

void main(void)
{
    uint8_t i;

    IT0 = 1;
    PX0 = 1;
    ET0 = 1;
    EX0 = 1;
    EA = 1;
    for (i = 0; i < 5; i++) {
        TF0 = 1;
    }
    EA = 0;
    done();
}
