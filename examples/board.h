/* board.h -- pieces the example programs share: the N-queens board and the
 * table-statistics printout. */
#ifndef ZORLE_EXAMPLES_BOARD_H
#define ZORLE_EXAMPLES_BOARD_H

#include "zorle.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The N-queens function over n * n new variables, one per square in
 * row-major order, fortified.  Ends the process on an allocation failure. */
Zorle_Edge queens_board(int n);

/* Prints the node table and ITE computed table statistics. */
void print_table_statistics(void);

#ifdef __cplusplus
}
#endif

#endif
