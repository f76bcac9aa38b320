/* lifecycle_loop.c -- start-up and shutdown many times over, with some work
 * in between, for a leak checker to watch. */
#include <stdio.h>
#include <stdlib.h>

#include "zorle.h"

static void noop(void) {}

int main(void) {
    int round, i;
    for (round = 0; round < 40; ++round) {
        Zorle_Edge f;
        char name[16];
        char *version;
        /* The sizes change from round to round and stay tiny: round 7 has blocks of 5, an ITE
           cache of 8 and an EAx cache of 1. */
        zorleBlockSize = 3 + round % 5;
        zorleIteCacheSize = 1 + round;
        zorleEAxCacheSize = round % 3;
        Zorle_Init();
        Zorle_AddCache(noop);
        f = zorle_termFalse;
        for (i = 0; i < 12; ++i) {
            sprintf(name, "v%d", i);
            f = Zorle_ITE(Zorle_FoaTerminal(name), Zorle_NOT(f), f);
            /* Zorle_Fresh follows Zorle_IncCounter at once, so that f belongs to the new
               generation before further nodes are made. */
            if (i % 4 == 3) {
                Zorle_IncCounter();
                Zorle_Fresh(f);
            }
        }
        /* Parity needs one node per variable, since complemented edges share both polarities, plus
           the constant: 12 + 1. */
        if (Zorle_NodeNumber(f) != 13) {
            fprintf(stderr, "round %d: %d nodes\n", round, Zorle_NodeNumber(f));
            return 1;
        }
        version = Zorle_About();
        free(version);
        Zorle_Exit();
    }
    printf("%d rounds of start-up and shutdown\n", round);
    return 0;
}
