/* globals_before_start.c -- the package's globals as a client finds them
 * before the first start-up: the constant edges null, the configuration at
 * its defaults, no cache list and no variable table.  A process of its own,
 * since any earlier start-up in it would change them. */
#include <stdio.h>

#include "zorle.h"

static int faults = 0;

static void check(int holds, const char *what) {
    if (!holds) {
        printf("not so before start-up: %s\n", what);
        ++faults;
    }
}

int main(void) {
    check(zorle_termTrue.node == NULL && zorle_termTrue.mark == 0, "zorle_termTrue is {NULL, 0}");
    check(zorle_termFalse.node == NULL && zorle_termFalse.mark == 0, "zorle_termFalse is {NULL, 0}");
    check(zorle_termNull.node == NULL && zorle_termNull.mark == 0, "zorle_termNull is {NULL, 0}");
    check(zorleBlockSize == 50021, "zorleBlockSize is 50021");
    check(zorleIteCacheSize == 500057, "zorleIteCacheSize is 500057");
    check(zorleEAxCacheSize == 100043, "zorleEAxCacheSize is 100043");
    check(zorleCount == 0, "zorleCount is 0");
    check(zorleCacheList == NULL, "zorleCacheList is NULL");
    check(zorleVariableTable.table == NULL && zorleVariableTable.size == 0, "the variable table is empty");
    check(zorleNodeTable.table == NULL && zorleNodeTable.num == 0, "the node table is empty");
    return faults == 0 ? 0 : 1;
}
