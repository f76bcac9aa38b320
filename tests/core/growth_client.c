/* growth_client.c -- a C program that links the companion library, and so
 * has the growth settings defined, but switches growth on only for its
 * second run: the first keeps the sizes of the configuration globals,
 * with chains and counters exactly as a fixed table has them; the second
 * grows its tables and, switched off again, keeps what it grew to. */
#include <stdio.h>
#include <stdlib.h>

#include "zorle.h"
#include "zorle_tools.h"

static int failures = 0;

#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                                   \
        }                                                                                 \
    } while (0)

/* The parity of n variables and its complement, and every prefix of
 * both conjoined with the next variable: some thousands of nodes. */
static void build(int n) {
    Zorle_Edge parity = zorle_termFalse, all = zorle_termTrue;
    char name[16];
    int i;
    for (i = 0; i < n; ++i) {
        Zorle_Edge v;
        sprintf(name, "v%d", i);
        v = Zorle_FoaTerminal(name);
        parity = Zorle_ITE(v, Zorle_NOT(parity), parity);
        all = Zorle_ITE(all, Zorle_ITE(v, parity, Zorle_NOT(parity)), zorle_termFalse);
    }
}

/* The chain figures counted here, bucket by bucket, as a fixed table of
 * size buckets has them. */
static void checkChains(int32_t size) {
    int32_t h, used = 0, longest = 0;
    long total = 0;
    for (h = 0; h < size; ++h) {
        int32_t length = 0;
        Zorle_Node *n;
        for (n = zorleNodeTable.table[h]; n != NULL; n = n->next) ++length;
        used += length > 0;
        longest = length > longest ? length : longest;
        total += length;
    }
    CHECK(zorleNodeTable.table[0] == NULL);
    CHECK(zorleNodeTable.table[size] == zorle_termTrue.node);
    CHECK(total == zorleNodeTable.num - 1);
    CHECK(Zorle_ListUsed() == used);
    CHECK(Zorle_ListMaxLength() == longest);
}

int main(void) {
    int32_t grown;

    /* Without the switch: the sizes given, blocks of zorleBlockSize. */
    zorleBlockSize = 101;
    zorleIteCacheSize = 211;
    Zorle_Init();
    build(400);
    CHECK(Zorle_NodeTableSize() == 101);
    CHECK(zorleIteCache.size == 211);
    CHECK(Zorle_NodeTableGenerated() == 101 * Zorle_NodeTableBlockNumber());
    CHECK(Zorle_NodeTableBlockNumber() > 20);
    checkChains(101);
    Zorle_Exit();

    /* With it: more buckets, a larger ITE table, larger blocks. */
    zorle_table_growth(1);
    Zorle_Init();
    build(400);
    grown = Zorle_NodeTableSize();
    CHECK(grown > 101);
    CHECK(zorleIteCache.size > 211);
    CHECK(Zorle_NodeTableGenerated() > 101 * Zorle_NodeTableBlockNumber());
    checkChains(grown);

    /* Off again: the table keeps the size it has, and so do the blocks. */
    zorle_table_growth(0);
    zorleBlockSize = 101;
    {
        int32_t blocks = Zorle_NodeTableBlockNumber(), generated = Zorle_NodeTableGenerated();
        build(800);
        CHECK(Zorle_NodeTableSize() == grown);
        CHECK(Zorle_NodeTableGenerated() - generated == 101 * (Zorle_NodeTableBlockNumber() - blocks));
    }
    Zorle_Exit();

    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    puts("growth_client: all checks passed");
    return 0;
}
