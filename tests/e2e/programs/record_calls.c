/* Calls the profile and the coverage count: a table of command functions
   called through pointers (SDCC's LCALL __sdcc_call_dptr, then PUSH, PUSH,
   RET into the target), printf (which sends each character through a
   pointer too), a timer interrupt, a getchar whose first instruction is its
   polling loop, and functions on one line. Each received character runs
   one command; the run stops at finished. */
#include <8051.h>
#include <stdio.h>

volatile unsigned int ticks;
unsigned char hits;

void timer0_isr(void) __interrupt(1) { ticks++; }

int putchar(int c) { while (!TI); TI = 0; SBUF = c; return c; }

int getchar(void)
{
    while (!RI)
        ;
    RI = 0;
    return SBUF;
}

static void bump(void) { hits++; }

static void cmd_add(void) { bump(); printf("add\n"); }
static void cmd_list(void) { printf("list %u\n", hits); }
static void cmd_quit(void) { printf("quit\n"); }

typedef void (*command)(void);
static const command commands[3] = {cmd_add, cmd_list, cmd_quit};

/* 'a' % 3 = 1: list, 'l' % 3 = 0: add, 'q' % 3 = 2: quit */
static void run_command(unsigned char c)
{
    commands[c % 3]();
}

void finished(void) { }

void main(void)
{
    unsigned char i;
    TMOD = 0x22;   /* timer 1 mode 2: the baud rate; timer 0 mode 2: ticks */
    TH1 = 0xFD;
    TL1 = 0xFD;
    TH0 = 0x00;
    SCON = 0x50;
    TR1 = 1;
    TR0 = 1;
    ET0 = 1;
    EA = 1;
    TI = 1;
    for (i = 0; i < 7; i++)
        run_command(getchar());
    finished();
    while (1)
        ;
}
