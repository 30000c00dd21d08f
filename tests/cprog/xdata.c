/* Arrays in XDATA: a sieve, a copy and a checksum. */
#include <string.h>
#include "uart.h"

#define N 2000
static __xdata unsigned char composite[N];
static __xdata unsigned int primes[320];
static __xdata char buffer[64];

void main(void)
{
    unsigned int i, j, count = 0;
    unsigned long sum = 0;
    uart_init();
    memset(composite, 0, N);
    for (i = 2; i < N; i++) {
        if (composite[i])
            continue;
        primes[count++] = i;
        for (j = i + i; j < N; j += i)
            composite[j] = 1;
    }
    for (i = 0; i < count; i++)
        sum += primes[i];
    printf("primes below %u: %u, last %u, sum %lu\n", N, count, primes[count - 1], sum);
    strcpy(buffer, "xdata string");
    memcpy(buffer + 20, buffer, 13);
    buffer[20] = 'X';
    printf("%s / %s / %u\n", buffer, buffer + 20, (unsigned)strlen(buffer + 20));
    finished();
}
