/* A program for the debug adapter's sessions: calls two deep, a struct
   filled through a pointer, an array in XDATA, serial output, and a
   recursion without end once trigger is set. */
#include <8051.h>

struct point {
    int x;
    int y;
    unsigned char tag;
};

struct point origin;
__xdata unsigned char buffer[8];
int counter;
volatile unsigned char trigger;

static void send(char c)
{
    SBUF = c;
    while (!TI)
        ;
    TI = 0;
}

static void say(const char *s)
{
    while (*s)
        send(*s++);
}

int square(int v)
{
    int r = v * v;
    return r;
}

void fill(struct point *p, unsigned char n)
{
    p->x = n;
    p->y = square(n);
    p->tag = 'B';
}

void deep(void)
{
    deep();
}

void main(void)
{
    unsigned char i;

    SCON = 0x50;
    TMOD = 0x20;
    TH1 = 0xFD;
    TL1 = 0xFD;
    TR1 = 1;
    for (i = 1; i <= 5; i++) {
        fill(&origin, i);
        counter += origin.y;
        buffer[i] = i;
    }
    say("OK\r\n");
    for (;;) {
        if (trigger)
            deep();
    }
}
