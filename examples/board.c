/* board.c -- the N-queens board with libzorle's C interface, and the
 * table statistics that the example programs print.
 *
 * One variable per square in row-major order; the BDD is true for exactly
 * the placements of N queens on an N x N board where every row holds a queen
 * and no two queens share a row, a column or a diagonal.  Between rows the
 * construction opens a new generation and keeps only the partial result, so
 * the collector can reclaim the intermediate functions.
 */
#include <stdio.h>
#include <stdlib.h>

#include "board.h"

static Zorle_Edge and2(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, b, zorle_termFalse); }
static Zorle_Edge or2(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, zorle_termTrue, b); }
static Zorle_Edge implies(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, b, zorle_termTrue); }

/* The queen on square (i, j) excludes every other square it attacks. */
static Zorle_Edge attacks(const Zorle_Edge *x, int n, int i, int j) {
    Zorle_Edge free = zorle_termTrue;
    int k;
    for (k = 0; k < n; ++k) {
        int d = k - i;
        if (k != j) free = and2(free, Zorle_NOT(x[i * n + k]));
        if (k != i) free = and2(free, Zorle_NOT(x[k * n + j]));
        if (d != 0 && j + d >= 0 && j + d < n) free = and2(free, Zorle_NOT(x[k * n + j + d]));
        if (d != 0 && j - d >= 0 && j - d < n) free = and2(free, Zorle_NOT(x[k * n + j - d]));
    }
    return implies(x[i * n + j], free);
}

Zorle_Edge queens_board(int n) {
    Zorle_Edge *x = malloc(sizeof(Zorle_Edge) * (size_t)(n * n));
    Zorle_Edge board = zorle_termTrue;
    char name[32];
    int i, j;

    if (x == NULL) {
        fprintf(stderr, "out of memory\n");
        exit(1);
    }
    for (i = 0; i < n; ++i)
        for (j = 0; j < n; ++j) {
            sprintf(name, "x%d.%d", i, j);
            x[i * n + j] = Zorle_FoaTerminal(name);
        }

    /* Every row holds a queen. */
    for (i = 0; i < n; ++i) {
        Zorle_Edge row = zorle_termFalse;
        for (j = 0; j < n; ++j) row = or2(row, x[i * n + j]);
        board = and2(board, row);
    }
    /* No queen attacks another; after each row only the board lives on. */
    for (i = 0; i < n; ++i) {
        for (j = 0; j < n; ++j) board = and2(board, attacks(x, n, i, j));
        Zorle_IncCounter();
        Zorle_Fresh(board);
    }
    free(x);
    Zorle_Fortify(board);
    return board;
}

void print_table_statistics(void) {
    int32_t search = zorleIteCache.search;
    printf("\nnode table                          ITE computed table\n");
    printf("  buckets        %10d           entries      %10d\n", Zorle_NodeTableSize(), zorleIteCache.size);
    printf("  nodes now      %10d           lookups      %10d\n", Zorle_NodeTableNum(), search);
    printf("  nodes at peak  %10d           hits         %10d (%.1f %%)\n", Zorle_NodeTableMax(), Zorle_IteCacheFind(),
           search > 0 ? 100.0 * Zorle_IteCacheFind() / search : 0.0);
    printf("  nodes made     %10d           overwrites   %10d\n", Zorle_NodeTableAdd(), Zorle_IteCacheOverwrite());
    printf("  fortified      %10d\n", Zorle_NodeTableNumF());
    printf("  find-or-add    %10d           bucket chains\n", Zorle_NodeTableFOA());
    printf("  chain steps    %10d             used       %10d\n", Zorle_NodeTableCompare(), Zorle_ListUsed());
    printf("  collections    %10d             longest    %10d\n", Zorle_NodeTableGarbage(), Zorle_ListMaxLength());
    printf("  records        %10d             average    %10.2f\n", Zorle_NodeTableGenerated(),
           (double)Zorle_ListAvgLength());
    printf("  blocks         %10d\n", Zorle_NodeTableBlockNumber());
}
