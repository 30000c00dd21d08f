/* A reentrant function whose locals and second parameter live on the
   stack, one frame per call: each frame keeps its own; and a block whose
   variable hides one of main's. */
#include "../uart.h"

unsigned char probes;

void probe(void)
{
    probes++;
}

int sum_down(int n, int step) __reentrant
{
    int parts[2];
    parts[0] = n;
    parts[1] = step;
    if (n <= step) {
        probe();
        return parts[0];
    }
    return parts[0] + sum_down(n - parts[1], step);
}

void main(void)
{
    int total;
    uart_init();
    total = sum_down(8, 2);
    {
        volatile int total = 7;  /* a block's own total hides main's */
        probes += total;
    }
    printf("total=%d probes=%u\n", total, probes);
    finished();
}
