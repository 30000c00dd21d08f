/* Variables of every space and type that SDCC knows, with their values sent
   over the serial line so that a debugger's reading can be checked. */
#include "../uart.h"

enum colour { RED, GREEN = 5, BLUE };

struct point {
    int x;
    int y;
    char tag;
};

struct flags {
    unsigned char low : 3;
    unsigned char mid : 4;
    unsigned char top : 1;
};

union word {
    unsigned int whole;
    unsigned char half[2];
};

/* data */
char letter = 'A';
unsigned char count;
int temperature = -12;
long big = 100000;
__xdata unsigned long ubig = 4000000000;
float ratio = 7.5;
struct point origin = {10, 10, 'B'};
struct flags fl;
union word w;
enum colour shade = BLUE;
/* idata, xdata, pdata, code, bit */
__idata unsigned char table[4] = {1, 2, 3};
__xdata struct point far_points[2];
__xdata long long huge;
__pdata unsigned int paged = 0x1234;
__code const char greeting[] = "hi";
__bit flag;
/* pointers */
char *generic = &letter;
__xdata struct point *xptr = &far_points[1];
__code const char * __xdata cptr = greeting;
__idata unsigned char *iptr = &table[2];
__data int *dptr = &temperature;
/* sfr and sbit of the program's own */
__sfr __at(0x90) port1;
__sbit __at(0x91) port1_1;

static unsigned char hidden = 7;

static unsigned int scale(unsigned int v) { return v * 3; }

static void show(const char *name, long v) { printf("%s=%ld\n", name, v); }

unsigned char checkpoint(unsigned char n)
{
    static unsigned char calls;
    calls += n;
    return calls;
}

int sum_points(int a, int b)
{
    int total = a + b;
    long wide = (long)total * 1000;
    checkpoint(1);
    return total + (int)(wide / 1000000);
}

void main(void)
{
    unsigned char i;
    uart_init();
    count = 3;
    fl.low = 5;
    fl.mid = 9;
    fl.top = 1;
    w.whole = 0xABCD;
    far_points[1].x = -7;
    far_points[1].y = 300;
    far_points[1].tag = 'Z';
    huge = 0x0102030405060708;
    flag = 1;
    port1 = 0x5A;
    table[3] = scale(hidden);
    for (i = 0; i < 4; i++)
        count += table[i];
    checkpoint(2);
    show("letter", letter);
    show("count", count);
    show("temperature", temperature);
    show("big", big);
    printf("ubig=%lu\n", ubig);
    show("ratio*10", (long)(ratio * 10));
    show("origin.x", origin.x);
    show("origin.y", origin.y);
    show("origin.tag", origin.tag);
    show("fl.low", fl.low);
    show("fl.mid", fl.mid);
    show("fl.top", fl.top);
    show("w.whole", w.whole);
    show("shade", shade);
    for (i = 0; i < 4; i++)
        show("table[i]", table[i]);
    show("far_points[1].x", far_points[1].x);
    show("far_points[1].y", far_points[1].y);
    show("far_points[1].tag", far_points[1].tag);
    printf("huge=%lx%08lx\n", (unsigned long)(huge >> 32), (unsigned long)huge);
    show("paged", paged);
    printf("greeting=%s\n", greeting);
    show("flag", flag);
    show("hidden", hidden);
    show("port1", port1);
    show("sum", sum_points(count, 20));
    finished();
}
