/* c_client.c -- a client written in C99: the public header compiles as C,
 * the library links, and a few functions come out right. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zorle.h"

static int failures = 0;

/* Counts a failure and goes on, so one run reports each failed check it reaches; main turns the
   count into the exit status. */
#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                                   \
        }                                                                                 \
    } while (0)

static int same(Zorle_Edge a, Zorle_Edge b) { return a.node == b.node && a.mark == b.mark; }

/* The value of f under an assignment of variables 1..3 (bit i-1). */
static int evaluate(Zorle_Edge f, unsigned assignment) {
    /* Complement marks cancel in pairs, so the value is the parity of the marks met from f down to
       the constant: even is true, odd is false. Variable 0 is the constant and ends the walk;
       assignment 5 sets variables 1 and 3. */
    unsigned mark = f.mark;
    while (Zorle_GetVariable(f) != 0) {
        Zorle_Variable v = Zorle_GetVariable(f);
        Zorle_Edge next = ((assignment >> (v - 1)) & 1u) ? Zorle_GetThen(f) : Zorle_GetElse(f);
        mark ^= next.mark;
        f = next;
    }
    return mark == 0;
}

int main(void) {
    Zorle_Edge a, b, c, ab, majority, n1, n2;
    unsigned x;
    char *version;

    zorleBlockSize = 1009;
    zorleIteCacheSize = 4099;
    zorleEAxCacheSize = 0;
    Zorle_Init();

    version = Zorle_About();
    CHECK(strcmp(version, ZORLE_VERSION_STRING) == 0);
    free(version);

    a = Zorle_FoaTerminal("a");
    b = Zorle_FoaTerminal("b");
    c = Zorle_FoaTerminal("c");
    /* Entry 0 holds the constant, so a, b and c get 1, 2 and 3 in order of creation; evaluate and
       the literal indices below rely on that. */
    CHECK(Zorle_GetVariable(c) == 3);
    CHECK(strcmp(Zorle_GetVariableName(b), "b") == 0);

    /* Nodes straight from find-or-add. */
    n1 = Zorle_FoaNode(Zorle_GetVariable(b), zorle_termFalse, c);
    n2 = Zorle_FoaNode(Zorle_GetVariable(b), zorle_termFalse, c);
    CHECK(same(n1, n2));
    /* NOT (b AND c) has both children complemented; it must come back as the same node under a
       complemented edge, not as a second node. */
    CHECK(same(Zorle_FoaNode(2, zorle_termTrue, Zorle_NOT(c)), Zorle_NOT(n1)));

    /* b AND c through ITE is the node made above. */
    CHECK(same(Zorle_ITE(b, c, zorle_termFalse), n1));

    ab = Zorle_ITE(a, b, zorle_termFalse);
    majority = Zorle_ITE(ab, zorle_termTrue, Zorle_ITE(c, Zorle_ITE(a, zorle_termTrue, b), zorle_termFalse));
    for (x = 0; x < 8; ++x) {
        int ones = (int)(x & 1u) + (int)((x >> 1) & 1u) + (int)((x >> 2) & 1u);
        CHECK(evaluate(majority, x) == (ones >= 2));
    }
    /* One node for a, two for b (b AND c, b OR c), a shared one for c, and the constant. */
    CHECK(Zorle_NodeNumber(majority) == 5);
    CHECK(same(Zorle_E(majority, 3), Zorle_ITE(a, zorle_termTrue, b)));
    CHECK(same(Zorle_A(majority, 3), ab));
    CHECK(same(Zorle_Restrict(majority, 1, 0), n1));

    /* Fortified, majority outlives the new generation, which leaves unfortified nodes collectable.
       The count of 1 also shows that no collection ran earlier. */
    Zorle_Fortify(majority);
    Zorle_IncCounter();
    Zorle_Garbage();
    CHECK(Zorle_isOK(majority));
    CHECK(Zorle_NodeTableGarbage() == 1);
    CHECK(zorleNodeTable.num == Zorle_NodeTableNum());

    Zorle_Exit();
    if (failures == 0) printf("C client: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
