/* demo.c -- what libzorle does for a circuit: reads a combinational netlist
 * in the .bench format, builds the BDD of every signal, and prints for each
 * output its node count and its number of satisfying input assignments,
 * then the table statistics.  --queens N solves N-queens instead.
 *
 *   zorle-demo [FILE.bench] [--queens N] [--block-size S] [--cache-size S]
 *
 * Without a file it reads the c432 circuit shipped in bench/circuits.
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "board.h"
#include "zorle.h"
#include "zorle_tools.h"

static double seconds_since(clock_t start) { return (double)(clock() - start) / CLOCKS_PER_SEC; }

/* The count of f over the first nvars variables, exactly when it fits 64
 * bits, else to double precision. */
static void print_count(Zorle_Edge f, int32_t nvars, int width)
{
    uint64_t exact;
    if (zorle_sat_count_exact(f, nvars, &exact))
        printf("%*" PRIu64, width, exact);
    else
        printf("%*.6e", width, zorle_sat_count(f, nvars));
}

static int run_circuit(const char *path)
{
    zorle_circuit_error error;
    zorle_circuit *c = zorle_circuit_read(path, &error);
    Zorle_Edge *signals;
    clock_t start;
    int32_t o, width = 6;

    if (c == NULL) {
        fprintf(stderr, "zorle-demo: %s\n", error.message);
        return 1;
    }
    signals = malloc(sizeof(Zorle_Edge) * (size_t)(c->ninputs + c->ngates + 1));
    if (signals == NULL) {
        fprintf(stderr, "zorle-demo: out of memory\n");
        zorle_circuit_free(c);
        return 1;
    }
    printf("%s: %d inputs, %d gates, %d outputs\n", path, c->ninputs, c->ngates, c->noutputs);

    start = clock();
    zorle_circuit_build(c, signals);
    printf("BDDs of all %d signals built in %.3f s (variables in the order of the INPUT lines)\n\n",
           c->ninputs + c->ngates, seconds_since(start));

    for (o = 0; o < c->noutputs; ++o) {
        int32_t len = (int32_t)strlen(c->names[c->outputs[o]]);
        if (len > width) width = len;
    }
    printf("%-*s  %10s  %22s\n", (int)width, "output", "BDD nodes", "satisfying assignments");
    for (o = 0; o < c->noutputs; ++o) {
        Zorle_Edge f = signals[c->outputs[o]];
        printf("%-*s  %10d  ", (int)width, c->names[c->outputs[o]], Zorle_NodeNumber(f));
        print_count(f, c->ninputs, 22);
        printf("\n");
    }
    printf("(counts over the 2^%d assignments of the inputs)\n", c->ninputs);

    free(signals);
    zorle_circuit_free(c);
    return 0;
}

static int run_queens(int n)
{
    clock_t start = clock();
    Zorle_Edge board = queens_board(n);
    printf("%d-queens: %d variables, built in %.3f s\n", n, n * n, seconds_since(start));
    printf("solutions: ");
    print_count(board, n * n, 0);
    printf("\nBDD nodes of the result: %d\n", Zorle_NodeNumber(board));
    return 0;
}

static int usage(const char *program)
{
    fprintf(stderr, "usage: %s [FILE.bench] [--queens N] [--block-size S] [--cache-size S]\n", program);
    return 2;
}

int main(int argc, char **argv)
{
    const char *path = ZORLE_DEMO_CIRCUIT;
    int queens = 0, i, status;
    char *version;

    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--queens") == 0 && i + 1 < argc) {
            queens = atoi(argv[++i]);
            if (queens < 1 || queens > 16) return usage(argv[0]);
        } else if (strcmp(argv[i], "--block-size") == 0 && i + 1 < argc) {
            zorleBlockSize = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--cache-size") == 0 && i + 1 < argc) {
            zorleIteCacheSize = atoi(argv[++i]);
        } else if (argv[i][0] != '-') {
            path = argv[i];
        } else {
            return usage(argv[0]);
        }
    }

    Zorle_Init();
    version = Zorle_About();
    printf("libzorle %s\n", version);
    free(version);
    status = queens > 0 ? run_queens(queens) : run_circuit(path);
    if (status == 0) print_table_statistics();
    Zorle_Exit();
    return status;
}
