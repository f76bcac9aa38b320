/* demo.c -- a first look at libzorle: start the package, create variables,
 * make a few nodes and print the node table's counters. */
#include <stdio.h>
#include <stdlib.h>

#include "zorle.h"

int main(void)
{
    Zorle_Edge a, b, c, n1, n2;
    char *version;

    Zorle_Init();
    version = Zorle_About();
    printf("libzorle %s\n", version);
    free(version);

    a = Zorle_FoaTerminal("a");
    b = Zorle_FoaTerminal("b");
    c = Zorle_FoaTerminal("c");
    (void)a;

    /* b AND c, then a ? (b AND c) : NOT c, straight from find-or-add. */
    n1 = Zorle_FoaNode(Zorle_GetVariable(b), zorle_termFalse, c);
    n2 = Zorle_FoaNode(Zorle_GetVariable(a), Zorle_NOT(c), n1);
    printf("a ? (b & c) : !c has its root on variable %s, mark %d\n",
           Zorle_GetVariableName(n2), n2.mark);

    printf("nodes %d, peak %d, made %d, find-or-add calls %d, compared %d\n",
           Zorle_NodeTableNum(), Zorle_NodeTableMax(), Zorle_NodeTableAdd(),
           Zorle_NodeTableFOA(), Zorle_NodeTableCompare());
    printf("records %d in %d block(s), fortifications %d\n",
           Zorle_NodeTableGenerated(), Zorle_NodeTableBlockNumber(), Zorle_NodeTableNumF());

    Zorle_Exit();
    return 0;
}
