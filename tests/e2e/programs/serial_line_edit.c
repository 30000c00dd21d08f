/* A line editor on the serial port: printable characters are echoed and
 * kept (at most LINE_MAX, more ring the bell), backspace or DEL erase the
 * last one, CR ends the line and LF is ignored. Each line comes back as
 * "<length>:<text>" with CR LF; any other byte is kept but shown as ".". */
#include <8051.h>

#define LINE_MAX 40

static unsigned char line[LINE_MAX];
static unsigned char length;

static void put(unsigned char c)
{
    SBUF = c;
    while (!TI)
        ;
    TI = 0;
}

static unsigned char get(void)
{
    unsigned char c;
    while (!RI)
        ;
    c = SBUF;
    RI = 0;
    return c;
}

static void put_decimal(unsigned char n)
{
    if (n >= 10)
        put_decimal(n / 10);
    put('0' + n % 10);
}

static void end_line(void)
{
    unsigned char i;
    put('\r');
    put('\n');
    put_decimal(length);
    put(':');
    for (i = 0; i < length; i++)
        put(line[i]);
    put('\r');
    put('\n');
    length = 0;
}

void main(void)
{
    TMOD = 0x20;           /* timer 1, 8-bit auto-reload */
    TH1 = 0xFD;            /* 9600 baud at 11.0592 MHz */
    TL1 = 0xFD;
    TR1 = 1;
    SCON = 0x50;           /* mode 1, receiver on */
    for (;;) {
        unsigned char c = get();
        if (c == '\r') {
            end_line();
        } else if (c == '\n') {
            /* CR LF ends one line, not two */
        } else if (c == 0x08 || c == 0x7F) {
            if (length > 0) {
                length--;
                put(0x08);
                put(' ');
                put(0x08);
            }
        } else if (length == LINE_MAX) {
            put(0x07);
        } else {
            if (c < 0x20 || c >= 0x7F)
                c = '.';
            line[length++] = c;
            put(c);
        }
    }
}
