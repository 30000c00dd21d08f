/* Coverage, profile and waveform of one run: a loop of seven passes, a
   function called seven times and one serial character. */
#include <8051.h>

volatile unsigned char hits;

static void bump(void)
{
    hits++;
}

static void send(unsigned char c)
{
    SBUF = c;
    while (!TI)
        ;
    TI = 0;
}

void main(void)
{
    unsigned char i;

    TMOD = 0x20;   /* timer 1, mode 2: the baud rate */
    TH1 = 0xFD;
    TL1 = 0xFD;
    SCON = 0x40;   /* serial mode 1 */
    TR1 = 1;
    for (i = 0; i < 7; i++)
        bump();
    send(0x55);
    if (hits != 7)
        P1 = 0;
    P2 = hits;
    while (1)
        ;
}
