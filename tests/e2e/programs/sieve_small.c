/* Sieve of Eratosthenes on 1000 odd numbers (flags in XDATA), ITER times.
 * A small form of the sieve benchmark, built as bench/programs/sieve.hex is. */
#include "bench.h"

#define SIZE 1000
#define ITER 2

XDATA uint8_t flags[SIZE + 1];
RESULT(res_count, 0xFF00);       /* primes found in the last pass */
RESULT(res_sum, 0xFF04);         /* sum of those primes, over all passes */

int main(void)
{
    uint16_t i, k, prime, count;
    uint8_t iter;
    uint32_t sum = 0;
    count = 0;
    for (iter = 0; iter < ITER; iter++) {
        count = 0;
        for (i = 0; i <= SIZE; i++)
            flags[i] = 1;
        for (i = 0; i <= SIZE; i++) {
            if (flags[i]) {
                prime = i + i + 3;
                for (k = i + prime; k <= SIZE; k += prime)
                    flags[k] = 0;
                count++;
                sum += prime;
            }
        }
    }
    res_count = count;
    res_sum = sum;
#ifndef __SDCC
    printf("res_count=%08lX res_sum=%08lX\n", (unsigned long)res_count, (unsigned long)res_sum);
#endif
    DONE();
}
