/* queens.c -- the N-queens problem with libzorle's C interface.
 *
 * The board is built in board.c: one variable per square, row-major.
 *
 *   zorle-queens [N] [--block-size S] [--cache-size S]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "board.h"
#include "zorle.h"
#include "zorle_tools.h"

int main(int argc, char **argv)
{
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
    printf("solutions: %.0f\n", zorle_sat_count(board, n * n));
    printf("BDD nodes of the result: %d\n", Zorle_NodeNumber(board));
    if (n <= 8) {
        printf("longest path: %d levels\n", Zorle_NodeMaxLevel(board));
        printf("average level over all paths: %.3f\n", (double)Zorle_NodeAvgLevel(board));
    }
    print_table_statistics();
    Zorle_Exit();
    return 0;
}
