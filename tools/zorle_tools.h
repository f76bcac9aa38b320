/*
 * zorle_tools.h -- the companion library of libzorle: what BDD users reach
 * for beyond the package's own interface.  Everything here is built on the
 * public interface of zorle.h alone, so libzorle itself exports exactly the
 * package's names.  The names here are lower-case snake_case, zorle_...
 *
 * Variables are taken in the package's order: the variable with order k
 * (the k-th created, counting from 0) is the k-th variable of a count.
 */
#ifndef ZORLE_TOOLS_H
#define ZORLE_TOOLS_H

#include <stdint.h>

#include "zorle.h"

#if defined(__GNUC__) && __GNUC__ >= 4
#  define ZORLE_TOOLS_API __attribute__((visibility("default")))
#else
#  define ZORLE_TOOLS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- counting ------------------------------------------------------------
 * The number of assignments to the first nvars variables of the order under
 * which f is true.  f must depend on those variables only; the counts below
 * report a function that depends on a later variable (or a negative nvars)
 * as described with each.  Complement marks are taken into account.
 * Nothing is allocated in the package; no node is made.
 */

/* As a double: exact when nvars is at most 53, and whenever every
 * subfunction's count fits 53 bits; rounded beyond.
 * -1.0 when f depends on a variable outside the first nvars. */
ZORLE_TOOLS_API double zorle_sat_count(Zorle_Edge f, int32_t nvars);

/* Exactly, when the count fits 64 bits: stores it in *count and returns 1.
 * Returns 0 (and leaves *count alone) when it does not fit or when f
 * depends on a variable outside the first nvars. */
ZORLE_TOOLS_API int zorle_sat_count_exact(Zorle_Edge f, int32_t nvars, uint64_t *count);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZORLE_TOOLS_H */
