/* printf of integers, longs and floats. */
#include "uart.h"

static float scale(float x, int n)
{
    while (n-- > 0)
        x = x * 1.5f + 0.25f;
    return x;
}

void main(void)
{
    int i;
    long acc = 1;
    uart_init();
    printf("int %d %u %x %X %o|%5d|%-5d|%c\n", -1234, 54321u, 0xbeef, 0xCAFE, 0777, 42, 42, 'z');
    printf("long %ld %lu %lx\n", -123456789L, 4000000000UL, 0xDEADBEEFUL);
    for (i = 0; i < 12; i++)
        acc = acc * 7 - i;
    printf("acc %ld\n", acc);
    printf("str %s|%10s|\n", "hello", "right");
    printf_fast_f("float %f %f %f\n", 3.14159f, -0.5f, scale(1.0f, 9));
    printf_fast_f("div %f\n", 1000.0f / 7.0f);
    finished();
}
