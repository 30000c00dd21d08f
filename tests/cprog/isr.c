/* An interrupt handler in C: timer 0 ticks counted while main waits. */
#include "uart.h"

static volatile unsigned char ticks;
static volatile unsigned int work;

static void count_work(void) { work += ticks; }

void timer0_isr(void) __interrupt(1) __using(1)
{
    TH0 = 0xFC;  /* about a millisecond at 12 MHz */
    TL0 = 0x18;
    ticks++;
    count_work();
}

void main(void)
{
    unsigned char seen = 0, last = 0;
    uart_init();
    TMOD = (TMOD & 0xF0) | 0x01;
    TH0 = 0xFC;
    TL0 = 0x18;
    ET0 = 1;
    EA = 1;
    TR0 = 1;
    while (ticks < 20) {
        if (ticks != last) {
            last = ticks;
            seen++;
        }
    }
    TR0 = 0;
    EA = 0;
    printf("ticks %u seen %u work %u\n", ticks, seen, work);
    finished();
}
