/* Frames: a recursive function, an interrupt handler on its own register
   bank with a call of its own, and a static function, each with locals the
   debugger reads. */
#include "../uart.h"

volatile unsigned char ticks;
volatile unsigned int in_isr;
unsigned char depth_seen;

static unsigned char note_depth(unsigned char d)
{
    if (d > depth_seen)
        depth_seen = d;
    return depth_seen;
}

int fact(int n) __reentrant
{
    int below;
    if (n <= 1) {
        note_depth(5);
        return 1;
    }
    below = fact(n - 1);
    return n * below;
}

static void tick_work(void)
{
    in_isr += ticks;
}

void timer0_isr(void) __interrupt(1) __using(1)
{
    TH0 = 0xFC;
    TL0 = 0x18;
    ticks++;
    tick_work();
}

void main(void)
{
    int result;
    unsigned char waited = 0;
    uart_init();
    result = fact(5);
    printf("fact=%d depth=%u\n", result, depth_seen);
    TMOD = (TMOD & 0xF0) | 0x01;
    TH0 = 0xFC;
    TL0 = 0x18;
    ET0 = 1;
    EA = 1;
    TR0 = 1;
    while (ticks < 3)
        waited++;
    TR0 = 0;
    EA = 0;
    printf("ticks=%u in_isr=%u\n", ticks, in_isr);
    finished();
}
