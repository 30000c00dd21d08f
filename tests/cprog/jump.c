/* setjmp and longjmp out of nested calls. */
#include <setjmp.h>
#include "uart.h"

static jmp_buf env;
static unsigned char depth_reached;

static void dive(unsigned char depth, unsigned char limit) __reentrant
{
    depth_reached = depth;
    if (depth == limit)
        longjmp(env, limit * 10 + 1);
    dive(depth + 1, limit);
    printf("never\n");
}

void main(void)
{
    volatile unsigned char round = 0;
    int r;
    uart_init();
    r = setjmp(env);
    printf("setjmp %d at depth %u\n", r, depth_reached);
    if (round < 4) {
        round++;
        dive(1, round + 1);
    }
    printf("done after %u rounds\n", round);
    finished();
}
