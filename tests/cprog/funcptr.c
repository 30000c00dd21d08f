/* Calls through function pointers and tables of them. */
#include "uart.h"

typedef int (*binary_op)(int, int) __reentrant;

static int add(int a, int b) __reentrant { return a + b; }
static int sub(int a, int b) __reentrant { return a - b; }
static int mul(int a, int b) __reentrant { return a * b; }
static int divide(int a, int b) __reentrant { return b ? a / b : 0; }

static const binary_op ops[] = {add, sub, mul, divide};
static const char names[] = "+-*/";

static int apply(binary_op f, int a, int b) { return f(a, b); }

typedef int (*order)(int, int) __reentrant;

static int ascending(int a, int b) __reentrant { return a - b; }
static int descending(int a, int b) __reentrant { return b - a; }

static void sort(__xdata int *v, unsigned char n, order before)
{
    unsigned char i, j;
    for (i = 1; i < n; i++) {
        int x = v[i];
        for (j = i; j > 0 && before(x, v[j - 1]) < 0; j--)
            v[j] = v[j - 1];
        v[j] = x;
    }
}

static void show(__xdata int *v, unsigned char n)
{
    while (n--)
        printf("%d ", *v++);
    printf("\n");
}

static void say(const char *s) { printf("%s\n", s); }
static void shout(const char *s) { printf("%s!\n", s); }

void main(void)
{
    static __xdata int values[8] = {31, -4, 17, 0, 99, 3, -50, 8};
    static const order orders[2] = {ascending, descending};
    void (*speak[2])(const char *) = {say, shout};
    unsigned char i, j;
    uart_init();
    for (i = 0; i < 4; i++)
        for (j = 1; j < 4; j++)
            printf("%d %c %d = %d\n", 12 * j, names[i], j, apply(ops[i], 12 * j, j));
    for (i = 0; i < 2; i++) {
        sort(values, 8, orders[i]);
        show(values, 8);
    }
    for (i = 0; i < 4; i++)
        speak[i & 1]("hop");
    finished();
}
