/* Reentrant and recursive functions. */
#include "uart.h"

static unsigned int fib(unsigned char n) __reentrant
{
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

static unsigned long fact(unsigned char n) __reentrant
{
    return n ? n * fact(n - 1) : 1;
}

static unsigned int moves;
static void hanoi(unsigned char n, char from, char to, char via) __reentrant
{
    if (n == 0)
        return;
    hanoi(n - 1, from, via, to);
    moves++;
    if (n >= 4)
        printf("disc %d %c->%c\n", n, from, to);
    hanoi(n - 1, via, to, from);
}

static int is_even(unsigned char n) __reentrant;
static int is_odd(unsigned char n) __reentrant { return n ? is_even(n - 1) : 0; }
static int is_even(unsigned char n) __reentrant { return n ? is_odd(n - 1) : 1; }

void main(void)
{
    unsigned char i;
    uart_init();
    for (i = 0; i <= 12; i += 3)
        printf("fib(%d) = %u\n", i, fib(i));
    for (i = 0; i <= 12; i += 4)
        printf("%d! = %lu\n", i, fact(i));
    hanoi(5, 'A', 'C', 'B');
    printf("moves %u\n", moves);
    printf("even(9) %d even(10) %d\n", is_even(9), is_even(10));
    finished();
}
