/* long long arithmetic, printed by its own division. */
#include "uart.h"

static void print_u64(unsigned long long v)
{
    char digits[21];
    unsigned char n = 0;
    do {
        digits[n++] = '0' + (char)(v % 10);
        v /= 10;
    } while (v);
    while (n)
        putchar(digits[--n]);
}

static void print_s64(long long v)
{
    if (v < 0) {
        putchar('-');
        print_u64(-(unsigned long long)v);
    } else {
        print_u64(v);
    }
}

void main(void)
{
    unsigned long long f = 1;
    long long s = 0;
    unsigned char i;
    uart_init();
    for (i = 1; i <= 20; i++)
        f *= i;
    printf("20! = ");
    print_u64(f);
    printf("\n");
    for (i = 0; i < 10; i++)
        s = s * -3 + 1000000007LL;
    printf("s = ");
    print_s64(s);
    printf("\nshift ");
    print_u64(0x8000000000000000ULL >> 7);
    printf(" mod ");
    print_u64(f % 1000000007ULL);
    printf(" cmp %d %d\n", (long long)-1 < 1, 0xFFFFFFFFFFFFFFFFULL > 1);
    finished();
}
