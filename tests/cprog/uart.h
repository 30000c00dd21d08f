/* Serial console for the test programs: mode 1, 9600 baud at 11.0592 MHz
   from timer 1 in mode 2; putchar waits for each character to go out. */
#ifndef UART_H
#define UART_H
#include <8051.h>
#include <stdio.h>

static void uart_init(void)
{
    SCON = 0x50;
    TMOD = (TMOD & 0x0F) | 0x20;
    TH1 = 0xFD;
    TL1 = 0xFD;
    TR1 = 1;
    TI = 0;
}

int putchar(int c)
{
    SBUF = c;
    while (!TI)
        ;
    TI = 0;
    return c;
}

/* The end of every program: the test runs stop here by name. */
void finished(void)
{
    for (;;)
        ;
}
#endif
