/* zorle_growth.h -- the switch and the memory account through which a
 * caller lets libzorle grow its tables with the work.
 *
 * libzorle refers to the record zorle_growth weakly and defines no name of
 * its own for it: a program that defines none (one that links libzorle
 * alone and includes no C++ header) has tables of the sizes the
 * configuration globals give, exactly as the C interface describes.  The
 * record is defined by zorle.hpp, as an inline variable that every module
 * of a program shares, and by the companion library, whose C functions
 * zorle_table_growth() and zorle_memory_limit() set it; a client sets it
 * through those, not by hand.
 *
 * With growth on, and only then:
 *   - find-or-add, where the node blocks are full and before it links a new
 *     node, gives the unique table more buckets once the records about to
 *     be in use outnumber them (to the first of a series of primes away
 *     from powers of two with a bucket for each of them, or, from 10007
 *     buckets up to about a million, for four times as many); the nodes stay where they
 *     are, and every chain keeps
 *     its order: larger variables first, and nodes that shared a chain in
 *     the order they stood in;
 *   - a further node block holds at least half the records allocated so
 *     far (and at least zorleBlockSize), and from 256 KiB up as many as
 *     fill the huge pages of 2 MiB it takes;
 *   - the ITE computed table grows with its hit rate, up to an entry per
 *     node record, at the same point, at collections, and at the start of
 *     an ITE call once enough lookups have passed since it was last judged;
 *   - where the blocks are full and an older generation waits, find-or-add
 *     collects only when the last such collection freed a quarter of the
 *     nodes or more and at least as many bytes of node records as the
 *     computed tables' entries it read, when the records have doubled
 *     since, or when the memory limit is near; otherwise it takes a further
 *     block;
 *   - nothing grows past memory_limit: at the limit the package collects
 *     what it can, and ends with its own out-of-memory message when what
 *     is alive does not fit.
 */
#ifndef ZORLE_GROWTH_H
#define ZORLE_GROWTH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zorle_growth_settings {
    int32_t on;              /* 1: the tables grow; 0: they keep their sizes */
    int32_t at_limit;        /* set by the package: a table could not grow within memory_limit */
    int64_t memory_limit;    /* bytes the package's tables may take in all; 0: three
                                quarters of the machine's memory; below 0: no limit */
    int64_t extension_bytes; /* bytes of a companion's tables, counted against the limit */
} zorle_growth_settings;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZORLE_GROWTH_H */
