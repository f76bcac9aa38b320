/* consumer.c -- a client of the installed library: a and b, then a | b. */
#include <stdio.h>
#include "zorle.h"

int main(void) {
    Zorle_Edge a, b, f;
    int nodes;
    Zorle_Init();
    a = Zorle_FoaTerminal("a");
    b = Zorle_FoaTerminal("b");
    f = Zorle_ITE(a, zorle_termTrue, b);
    nodes = Zorle_NodeNumber(f);
    Zorle_Exit();
    printf("nodes %d\n", nodes);
    return nodes == 3 ? 0 : 1;
}
