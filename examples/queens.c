/* queens.c -- the N-queens problem with libzorle's C interface alone.
 *
 * The board is built in board.c: one variable per square, row-major.  The
 * solutions are counted by a walk of the graph through the package's
 * accessors.
 *
 *   zorle-queens [N] [--block-size S] [--cache-size S]
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "board.h"
#include "zorle.h"

/* The counts of one node: the assignments to the variables from its level
 * on under which its function (uncomplemented) is true and false. */
struct count_entry {
    const Zorle_Node *node;
    double ones;
    double zeros;
};

/* The counts met so far, by node: open addressing over a power of two. */
struct count_table {
    struct count_entry *slots;
    size_t mask;
};

static struct count_entry *count_slot(struct count_table *t, const Zorle_Node *node) {
    size_t i = (size_t)(((uintptr_t)node >> 4) * 0x9E3779B97F4A7C15u) & t->mask;
    while (t->slots[i].node != NULL && t->slots[i].node != node) i = (i + 1) & t->mask;
    return &t->slots[i];
}

/* The counts of edge e over the variables from level `from` on: the levels
 * it skips double both, and a complement edge swaps them.  Both are sums
 * of counts, never differences, so a count below 2^53 comes out exact. */
static void count_edge(struct count_table *t, Zorle_Edge e, int32_t from, double *ones, double *zeros) {
    /* The constant's level is one past the last variable's. */
    const int32_t level = Zorle_GetVariableOrder(e);
    double skipped = 1.0;
    int32_t k;
    struct count_entry *entry = count_slot(t, e.node);
    for (k = from; k < level; ++k) skipped *= 2.0;
    if (entry->node == NULL) {
        double node_ones = 1.0, node_zeros = 0.0; /* the constant true */
        if (e.node->variable != 0) {
            const Zorle_Edge plain = {e.node, 0};
            double else_ones, else_zeros;
            count_edge(t, Zorle_GetThen(plain), level + 1, &node_ones, &node_zeros);
            count_edge(t, Zorle_GetElse(plain), level + 1, &else_ones, &else_zeros);
            node_ones += else_ones;
            node_zeros += else_zeros;
        }
        /* The walk below may have moved the free slot. */
        entry = count_slot(t, e.node);
        entry->node = e.node;
        entry->ones = node_ones;
        entry->zeros = node_zeros;
    }
    *ones = skipped * (e.mark ? entry->zeros : entry->ones);
    *zeros = skipped * (e.mark ? entry->ones : entry->zeros);
}

/* The satisfying assignments of f over all the package's variables. */
static double count_solutions(Zorle_Edge f) {
    struct count_table t;
    size_t slots = 2;
    double ones, zeros;
    while (slots < 2 * (size_t)Zorle_NodeNumber(f)) slots *= 2;
    t.slots = calloc(slots, sizeof *t.slots);
    if (t.slots == NULL) {
        fputs("zorle-queens: out of memory\n", stderr);
        exit(1);
    }
    t.mask = slots - 1;
    count_edge(&t, f, 0, &ones, &zeros);
    free(t.slots);
    return ones;
}

int main(int argc, char **argv) {
    int n = 8, i;
    Zorle_Edge board;
    clock_t start;
    char *version;

    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--block-size") == 0 && i + 1 < argc)
            zorleBlockSize = atoi(argv[++i]);
        else if (strcmp(argv[i], "--cache-size") == 0 && i + 1 < argc)
            zorleIteCacheSize = atoi(argv[++i]);
        else if (argv[i][0] != '-' && atoi(argv[i]) > 0)
            n = atoi(argv[i]);
        else {
            fprintf(stderr, "usage: %s [N] [--block-size S] [--cache-size S]\n", argv[0]);
            return 2;
        }
    }

    Zorle_Init();
    version = Zorle_About();
    printf("libzorle %s: %d-queens, %d variables\n", version, n, n * n);
    free(version);

    start = clock();
    board = queens_board(n);
    printf("built in %.3f s\n", (double)(clock() - start) / CLOCKS_PER_SEC);
    printf("solutions: %.0f\n", count_solutions(board));
    printf("BDD nodes of the result: %d\n", Zorle_NodeNumber(board));
    if (n <= 8) {
        printf("longest path: %d levels\n", Zorle_NodeMaxLevel(board));
        printf("average level over all paths: %.3f\n", (double)Zorle_NodeAvgLevel(board));
    }
    print_table_statistics();
    Zorle_Exit();
    return 0;
}
