// Structures, arrays of structures, pointers through the three memory
// spaces (generic pointers), function pointers in a table, a switch that
// SDCC turns into a jump table and a recursive function (reentrant, on the
// stack). Results are kept in IRAM (the small model's data) and XDATA.
//
// SDCC calls through a function pointer with an LCALL to a PUSH, PUSH, RET
// sequence. TAVRO's call bookkeeping takes that RET for a return, so every
// call through a pointer leaves one return more than calls; a RET met with no
// call left is reported as "Return without Call" (see report_ret), which ends
// a batch run. The work is therefore done three calls deep, as deep as the
// calls through pointers, and ends in done() without returning.
// diff: xdata 0000:002F

#include <stdint.h>

struct point {
    int16_t x, y;
};

struct shape {
    uint8_t kind;
    struct point at;
    struct point size;
};

typedef int16_t (*measure_fn)(const struct shape *);

__xdata struct shape shapes[3];
__code const uint8_t weights[5] = {3, 1, 4, 1, 5};
volatile int16_t measured[3];
volatile uint8_t picked[6];
volatile int16_t total;
volatile uint16_t fact5;

static int16_t area(const struct shape *s) { return s->size.x * s->size.y; }
static int16_t perimeter(const struct shape *s) { return 2 * (s->size.x + s->size.y); }
static int16_t corner(const struct shape *s) { return s->at.x + s->size.x - s->at.y; }

static __code const measure_fn measures[3] = {area, perimeter, corner};

static uint8_t pick(uint8_t k)
{
    switch (k) {
    case 0: return 0x11;
    case 1: return 0x22;
    case 2: return 0x33;
    case 3: return 0x44;
    case 4: return 0x55;
    default: return 0xEE;
    }
}

static uint16_t factorial(uint8_t n) __reentrant
{
    return n <= 1 ? 1 : n * factorial(n - 1);
}

void done(void)
{
    for (;;) {
    }
}

static void work(void)
{
    uint8_t i;
    __data uint8_t local = 9;
    uint8_t *generic;

    for (i = 0; i < 3; i++) {
        shapes[i].kind = i;
        shapes[i].at.x = 10 * i - 5;
        shapes[i].at.y = -3 * i;
        shapes[i].size.x = weights[i] + 2;
        shapes[i].size.y = weights[i + 2] * 7;
    }
    total = 0;
    for (i = 0; i < 3; i++) {
        measured[i] = measures[shapes[i].kind](&shapes[i]);
        total += measured[i];
    }
    for (i = 0; i < 6; i++) picked[i] = pick(i);
    generic = &local;
    *generic += weights[4];          // IRAM through a generic pointer
    generic = (uint8_t *)&shapes[2].kind;
    *generic |= local << 4;          // XDATA through a generic pointer
    fact5 = factorial(5);
    done();
}

// Each level does something after its call, so that none becomes a jump.
volatile uint8_t depth;

static void level2(void)
{
    work();
    depth++;
}

static void level1(void)
{
    level2();
    depth++;
}

void main(void)
{
    level1();
    depth++;
}
