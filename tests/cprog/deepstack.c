/* Needs the 256 bytes of internal RAM of an 8052: an idata table beyond
   the 128 bytes and a recursion whose stack runs above 7F. build.sh builds
   it for 256 bytes only. */
#include "uart.h"

static __idata unsigned char table[96];

static unsigned int depth_sum(unsigned char n) __reentrant
{
    unsigned char here = table[n];
    return n ? here + depth_sum(n - 1) : here;
}

void main(void)
{
    unsigned char i;
    unsigned int sum = 0;
    uart_init();
    for (i = 0; i < sizeof table; i++)
        table[i] = i * 7 + 1;
    for (i = 0; i < sizeof table; i++)
        sum += table[i];
    printf("table sum %u\n", sum);
    for (i = 4; i <= 16; i += 4)
        printf("depth %u sum %u\n", i, depth_sum(i));
    finished();
}
