/*
 * zorle_tools.h -- the companion library of libzorle: what BDD users reach
 * for beyond the package's own interface.  Everything here is built on the
 * public interface of zorle.h alone, so libzorle itself exports exactly the
 * package's names.  The names here are lower-case snake_case, zorle_...
 *
 * Variables are taken in the package's order: the variable with order k
 * (the k-th created, counting from 0) is the k-th variable of a count.
 *
 * Every walk over a graph (counts, assignments, cubes, support, saving,
 * drawing) is a loop over a stack of its own, so a function of any depth
 * is handled on any thread.  A call that cannot allocate what it needs
 * ends the process at once with one line on standard error, in the form of
 * the package's own, naming the call ("zorle_save: Out of memory!"), and
 * exit status 1; the .bench reader returns its error instead.  No C++
 * exception ever leaves a call of this library.
 *
 * Three walks call back into the caller: zorle_for_each_cube calls its
 * visitor, and zorle_dot and zorle_save write to a stream that may be the
 * caller's own (fopencookie), whose writes run the caller's code.  That
 * code may use the package as anywhere else: compute, open generations,
 * collect, reach zorle_reorder_checkpoint.  Until the walk returns, every
 * collection first refreshes the functions walked (Zorle_Fresh), so that
 * none of their nodes is freed whatever generations the caller opens, and
 * they are fresh in the generation of the last such collection; automatic
 * sifting waits (zorle_reorder_checkpoint returns 0 and sifts at the first
 * safe point after the walk), so the order and the levels of the cubes stay
 * as they are; and zorle_sift and zorle_order_set end the process ("ERROR
 * (zorle_sift): Bad call while zorle_for_each_cube walks the graph").  The
 * caller's code must not end the package run (Zorle_Exit, Zorle_Init, a
 * checking job).  The other walks call no code of the caller's.
 */
#ifndef ZORLE_TOOLS_H
#define ZORLE_TOOLS_H

#include <stdint.h>
#include <stdio.h>

#include <gmp.h>

#include "zorle.h"

#if defined(__GNUC__) && __GNUC__ >= 4
#define ZORLE_TOOLS_API __attribute__((visibility("default")))
#else
#define ZORLE_TOOLS_API
#endif

/* AIGER models: their records, reader and writer. */
#include "zorle_aiger.h"

#ifdef __cplusplus
extern "C" {
#endif

/** @file zorle_tools.h
 * @brief The companion library: counts, assignments, set quantification,
 * relational product, restriction, composition, drawings, saving and
 * loading.
 */

/* ---- counting ------------------------------------------------------------
 * The number of assignments to the first nvars variables of the order under
 * which f is true.  f must depend on those variables only; the counts below
 * report a function that depends on a later variable (or a negative nvars)
 * as described with each.  Complement marks are taken into account.
 * Nothing is allocated in the package; no node is made.  A count that
 * meets a variable outside the first nvars leaves nothing behind that a
 * later call could take for a count.
 */

/** As a double: exact when nvars is at most 53, and whenever every
 * subfunction's count fits 53 bits; rounded beyond.
 * -1.0 when f depends on a variable outside the first nvars.  The counts of
 * the nodes met are kept for later calls with the same nvars until the next
 * collection (the companion library's collection callback forgets them), so
 * counting many functions that share nodes visits each node once; this
 * registers that callback in the package run.  The kept counts take a hash
 * map while they are few, and at most 16 bytes per record of the node
 * blocks once they cover many nodes. */
ZORLE_TOOLS_API double zorle_sat_count(Zorle_Edge f, int32_t nvars);

/** Exactly, when the count fits 64 bits: stores it in *count and returns 1.
 * Returns 0 (and leaves *count alone) when it does not fit or when f
 * depends on a variable outside the first nvars.  Where zorle_sat_count
 * has kept the count of a node over the same nvars and it is below 2^53,
 * where a double is exact, the walk takes it and goes no deeper; this
 * count and zorle_sat_count_mpz keep nothing themselves. */
ZORLE_TOOLS_API int zorle_sat_count_exact(Zorle_Edge f, int32_t nvars, uint64_t *count);

/** As the base-2 logarithm of the count, with a double's precision at any
 * magnitude (no overflow for thousands of variables): -INFINITY for a
 * function without satisfying assignment, NaN when f depends on a variable
 * outside the first nvars (or nvars is negative). */
ZORLE_TOOLS_API double zorle_sat_count_log2(Zorle_Edge f, int32_t nvars);

/** Exactly, at any size: stores the count in count (an initialised GMP
 * integer) and returns 1; returns 0 and leaves count alone when f depends
 * on a variable outside the first nvars (or nvars is negative).  The count
 * is worked out in storage of the library's own; count itself grows, when
 * it must, through GMP's allocation functions, as every GMP integer does. */
ZORLE_TOOLS_API int zorle_sat_count_mpz(mpz_ptr count, Zorle_Edge f, int32_t nvars);

/* ---- assignments ---------------------------------------------------------
 * An assignment or cube over the first nvars variables of the order is an
 * array of nvars values, entry k for the variable of order k: 1, 0, or -1
 * where the value does not matter.  Nothing is made in the package and no
 * argument is checked for liveness: f must still be in the table.
 */

/** One satisfying assignment, the path that takes the else side wherever
 * that side is not false: stores nvars values (-1 for the variables off the
 * path) and returns 1.  Returns 0 for the constant false and -1 when the
 * path meets a variable outside the first nvars; values is then left
 * alone. */
ZORLE_TOOLS_API int zorle_sat_one(Zorle_Edge f, int32_t nvars, signed char *values);

/** A satisfying assignment drawn uniformly from all of them, from the
 * caller's seed: the same seed, function and nvars give the same
 * assignment.  Stores nvars values, each 0 or 1, and returns 1.  Returns 0
 * for a function without satisfying assignment and -1 when f depends on a
 * variable outside the first nvars; values is then left alone. */
ZORLE_TOOLS_API int zorle_sat_random(Zorle_Edge f, int32_t nvars, uint64_t seed, unsigned char *values);

/** Called with each cube, its nvars values and the caller's data; a result
 * other than 0 stops the enumeration. */
typedef int (*zorle_cube_visitor)(const signed char *cube, int32_t nvars, void *data);

/** Calls visit for every path from f to true, else side first: the cubes
 * are pairwise disjoint and their union is f.  Returns the number of cubes
 * visited (the one that stopped the walk included), or -1 without a call
 * when f depends on a variable outside the first nvars.  The visitor may
 * use the package, as the walks that call back may (see the top of this
 * file).  A visitor that throws a C++ exception ends the process with a
 * message naming this call on standard error, status 1. */
ZORLE_TOOLS_API int64_t zorle_for_each_cube(Zorle_Edge f, int32_t nvars, zorle_cube_visitor visit, void *data);

/* ---- variables of a function and sets of variables -----------------------
 * A set of variables is a positive cube: the conjunction of the variables,
 * made by zorle_cube or zorle_support_cube.
 */

/** The number of variables f depends on; stores the first capacity of them,
 * in the order, in vars (which may be NULL when capacity is 0).  Makes
 * nothing and checks nothing. */
ZORLE_TOOLS_API int32_t zorle_support(Zorle_Edge f, Zorle_Variable *vars, int32_t capacity);

/** The positive cube of the variables f depends on.  Refuses a function
 * without node or not alive ("ERROR (zorle_support_cube): Bad f").  May
 * collect garbage. */
ZORLE_TOOLS_API Zorle_Edge zorle_support_cube(Zorle_Edge f);

/** The positive cube of n variables, in any order, repeats allowed; true
 * for n = 0.  Refuses an index outside the variable table
 * ("ERROR (zorle_cube): Bad v = 7").  May collect garbage. */
ZORLE_TOOLS_API Zorle_Edge zorle_cube(const Zorle_Variable *vars, int32_t n);

/* ---- tables that grow with the work ---------------------------------------
 * The package's tables keep the sizes of its configuration globals unless
 * growth is switched on here; the C++ package (zorle.hpp), the Python
 * module and the programs switch it on by themselves.  With growth on, the
 * unique table gets more buckets as the nodes outnumber them (no node
 * moves: every edge stays valid), each further node block holds at least
 * half the records there are, the ITE computed table and the tools' tables
 * grow while their hit rate pays for it, and the package's tables
 * together stay within the memory limit.  At the limit the package
 * collects what an older generation left, and ends with its own
 * out-of-memory message ("Out of memory error!") when what is alive does
 * not fit.  See zorle_growth.h.
 */

/** Growth on (1) or off (0).  May be called at any time, before or after
 * Zorle_Init; the package follows from the next time its node blocks are
 * full.  Off, the tables keep the sizes they have reached. */
ZORLE_TOOLS_API void zorle_table_growth(int on);
/** The bytes the package's tables may take while growing, the tools'
 * tables included; 0 (the default) is three quarters of the machine's
 * memory, and a negative value means no limit. */
ZORLE_TOOLS_API void zorle_memory_limit(int64_t bytes);

/* ---- the tools' computed table -------------------------------------------
 * Set quantification, relational product, restriction and composition
 * remember results in a computed table that the caller creates with the size it
 * chooses, and may share among them and across calls; NULL instead of a
 * table gives the call a table of its own, sized to its operands and freed
 * on return.  A table stays sound across collections: a callback that the
 * companion library registers with Zorle_AddCache (once per package run)
 * drops the entries that name a node that is not OK.  A table serves the
 * package run in which it is used; used after Zorle_Exit and a new
 * Zorle_Init, it starts empty.
 */

/** The tools' computed table. */
typedef struct zorle_cache zorle_cache;

/** A table of size entries (at least 1), a start that grows when growth
 * is on (zorle_table_growth).  May be created before or after Zorle_Init.  A size below 1 or an allocation failure ends the process
 * with a message on standard error.  A table of 65536 entries or more (32
 * bytes each) is a mapping of its own that takes resident memory only for
 * the pages its entries have been written in. */
ZORLE_TOOLS_API zorle_cache *zorle_cache_new(int32_t size);
/** Releases the table; allowed at any time, also after Zorle_Exit. */
ZORLE_TOOLS_API void zorle_cache_free(zorle_cache *cache);
/** Drops every entry; a mapped table gives its pages back. */
ZORLE_TOOLS_API void zorle_cache_clear(zorle_cache *cache);
/** The number of entries. */
ZORLE_TOOLS_API int32_t zorle_cache_size(const zorle_cache *cache);
/** Lookups since the table was created. */
ZORLE_TOOLS_API uint64_t zorle_cache_lookups(const zorle_cache *cache);
/** Lookups that found their result. */
ZORLE_TOOLS_API uint64_t zorle_cache_hits(const zorle_cache *cache);

/* ---- quantification of a set and relational product ----------------------
 * Each refuses a function argument without node or not alive with a message
 * in the package's form ("ERROR (zorle_exists): f = NULL!", "Bad f",
 * "Bad g", and "Bad vars" when vars is not a positive cube), on standard
 * output, after a pause of 5 seconds, with exit status 1.  Each may collect
 * garbage; the result is fresh.
 */

/** There exist the variables of vars: f, in one pass. */
ZORLE_TOOLS_API Zorle_Edge zorle_exists(zorle_cache *cache, Zorle_Edge f, Zorle_Edge vars);
/** For all the variables of vars: f, in one pass. */
ZORLE_TOOLS_API Zorle_Edge zorle_forall(zorle_cache *cache, Zorle_Edge f, Zorle_Edge vars);
/** There exist the variables of vars: f and g, without building f and g. */
ZORLE_TOOLS_API Zorle_Edge zorle_relprod(zorle_cache *cache, Zorle_Edge f, Zorle_Edge g, Zorle_Edge vars);

/* ---- binary operations with a limit ---------------------------------------- */

/** The operations of zorle_apply_limited. */
typedef enum zorle_binary_op { ZORLE_OP_AND, ZORLE_OP_OR, ZORLE_OP_XOR } zorle_binary_op;

/** f op g, the same edge as Zorle_ITE gives, unless the node table comes to
 * hold limit nodes or more on the way: then it gives up and returns an edge
 * without node (zorle_termNull), leaving what it made as fresh nodes that
 * nothing refers to.  A limit of 0 or less means none.  A caller can then
 * open a generation, reorder, and start again: this is how reordering works
 * within one large operation while it never runs inside one.  Refuses f and g
 * as zorle_exists does, and an unknown op ("Bad op = 7").  May collect
 * garbage. */
ZORLE_TOOLS_API Zorle_Edge zorle_apply_limited(zorle_cache *cache, zorle_binary_op op, Zorle_Edge f, Zorle_Edge g,
                                               int32_t limit);

/** As zorle_apply_limited; when it gives up, it also stores in partial (at
 * most capacity of them, their number in *npartial) the parts of the result
 * it had finished on its way down, fresh.  Kept alive through a reordering
 * (as roots), they make the new order one that suits the operation, as a
 * reordering in the middle of the operation would. */
ZORLE_TOOLS_API Zorle_Edge zorle_apply_limited_partial(zorle_cache *cache, zorle_binary_op op, Zorle_Edge f,
                                                       Zorle_Edge g, int32_t limit, Zorle_Edge *partial,
                                                       int32_t capacity, int32_t *npartial);

/* ---- operations on several workers -----------------------------------------
 * The package's C interface runs on the calling thread alone.  The
 * companion library's operations below, and its set quantification,
 * relational product, composition and restriction by a cube, run on the
 * workers that zorle_workers sets: the calling thread and threads of the
 * library's own, which steal each other's subproblems.  The result is
 * the edge one worker gives, since equal functions have equal edges.
 * zorle_sat_count and zorle_sat_count_log2 count a large function on the
 * workers once their counts lie beside the node blocks (a function of many
 * nodes for the table), and give the very double one worker gives; the
 * other counts stay on the calling thread.  The
 * caller's thread calls them as any other operation and gets the result
 * when it is complete; nothing else may use the package meanwhile (there
 * is one client thread).  Collections, growth of the tables and
 * reorderings happen only where no worker runs: before an operation, at
 * its end, and at stops of every worker inside one (the unique table's
 * growth); inside an operation the store takes further blocks.  Before an
 * operation an older generation is collected once the free records are
 * fewer than the operations of late made. */

/** Sets the number of workers, the calling thread included: 1 (the
 * default) runs everything on the calling thread, 0 takes one per core.
 * Returns the number now in effect.  Not while an operation runs.  A
 * negative n is refused ("ERROR (zorle_workers): Bad n = -1"). */
ZORLE_TOOLS_API int32_t zorle_workers(int32_t n);
/** The number of workers in effect. */
ZORLE_TOOLS_API int32_t zorle_worker_count(void);
/** if f then g else h, on the workers: the edge Zorle_ITE gives.  Refuses
 * null and arguments that are not OK as Zorle_ITE does, with its own name
 * ("ERROR (zorle_ite): f = NULL!", "ERROR (zorle_ite): Bad g"). */
ZORLE_TOOLS_API Zorle_Edge zorle_ite(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h);
/** f op g, on the workers: the edge Zorle_ITE gives; refuses f and g as
 * zorle_ite does, and an unknown op ("Bad op = 7"). */
ZORLE_TOOLS_API Zorle_Edge zorle_apply(zorle_binary_op op, Zorle_Edge f, Zorle_Edge g);
/** Zorle_Fresh on the workers: every node below f that is neither
 * fortified nor fresh becomes fresh, the stamps Zorle_Fresh gives.
 * Refuses f without node ("ERROR (zorle_fresh): f = NULL!"). */
ZORLE_TOOLS_API void zorle_fresh(Zorle_Edge f);
/** Zorle_Garbage on the workers: the same nodes freed, and the chains, the
 * node list, the free list and the counters as Zorle_Garbage leaves them.
 * The computed tables' callbacks run in their order; the package's own
 * tables are swept on the workers, every other callback on the calling
 * thread.  Not while an operation runs. */
ZORLE_TOOLS_API void zorle_garbage(void);

/* ---- restriction and composition of one variable --------------------------
 * The cached counterparts of the package's Zorle_Restrict, Zorle_Compose
 * (and, through zorle_exists and zorle_forall with the variable's function
 * as vars, Zorle_E and Zorle_A), which walk every path: these visit each
 * node once, in time linear in the nodes above the variable.  Results are
 * ordered and canonical, and fresh.  Each refuses a function argument
 * without node or not alive ("ERROR (zorle_restrict): f = NULL!", "Bad f",
 * likewise "g") and a variable outside 1 .. zorleVariableTable.size - 1
 * ("Bad v = 7"), in the form of zorle_exists.  Each may collect garbage.
 */

/** f with variable v fixed to value (any value other than 0 counts as 1). */
ZORLE_TOOLS_API Zorle_Edge zorle_restrict(zorle_cache *cache, Zorle_Edge f, Zorle_Variable v, int value);

/** f with the variables of cube fixed to the values its literals give: cube
 * is a conjunction of literals, such as x and not y (true: none).  Refuses
 * any other function, false included ("ERROR (zorle_restrict_cube): Bad
 * cube"), and a cube without node or not alive ("cube = NULL!", "Bad
 * cube"). */
ZORLE_TOOLS_API Zorle_Edge zorle_restrict_cube(zorle_cache *cache, Zorle_Edge f, Zorle_Edge cube);

/** f with g put in place of variable v: if g then f with v = 1 else f with
 * v = 0.  g is checked on every call, also when f does not depend on v. */
ZORLE_TOOLS_API Zorle_Edge zorle_compose(zorle_cache *cache, Zorle_Edge f, Zorle_Variable v, Zorle_Edge g);

/* ---- vector composition --------------------------------------------------- */

/** A substitution: functions to put in place of variables, all at once. */
typedef struct zorle_substitution zorle_substitution;

/** The substitution of functions[i] for vars[i], 0 <= i < n; a later pair
 * for the same variable replaces an earlier one.  The functions are copied
 * as edges: they must be alive whenever the substitution is applied.
 * Refuses an index outside the variable table ("Bad v = 7") or a function
 * without node ("g = NULL!"). */
ZORLE_TOOLS_API zorle_substitution *zorle_substitution_new(const Zorle_Variable *vars, const Zorle_Edge *functions,
                                                           int32_t n);
/** Releases the substitution. */
ZORLE_TOOLS_API void zorle_substitution_free(zorle_substitution *s);

/** f with every variable of s replaced by its function simultaneously; the
 * result is ordered and canonical whatever variables the functions hold.
 * Refuses f, or a function of s, without node or not alive ("f = NULL!",
 * "Bad f", "g = NULL!", "Bad g"), in the form of zorle_exists.  May collect
 * garbage. */
ZORLE_TOOLS_API Zorle_Edge zorle_compose_vector(zorle_cache *cache, Zorle_Edge f, const zorle_substitution *s);

/* ---- drawing -------------------------------------------------------------- */

/** Writes the graphs of n functions to out as one Graphviz DOT digraph: a
 * box per function labelled names[i] ("f0", "f1", ... where names or an
 * entry is NULL), a circle per node labelled with its variable's name, the
 * constant as a square "1"; then edges solid, else edges dashed, and a
 * complemented edge ending in an open circle.  Shared nodes are drawn once.
 * Returns 1, or 0 when writing failed.  Makes nothing, checks nothing.  out
 * may be a stream whose writes use the package (see the top of this file). */
ZORLE_TOOLS_API int zorle_dot(FILE *out, const Zorle_Edge *functions, const char *const *names, int32_t n);

/* ---- saving and loading ----------------------------------------------------
 * The format is text, line by line, versioned, and names the variables, so
 * a file loads into a package whose variables were created in another order
 * or not yet created.  README.md describes it.
 */

/** Writes n functions, with names[i] as their names ("" where names or an
 * entry is NULL), the nodes they share once.  Returns 1, or 0 when writing
 * failed.  Makes nothing, checks nothing.  out may be a stream whose writes
 * use the package (see the top of this file). */
ZORLE_TOOLS_API int zorle_save(FILE *out, const Zorle_Edge *functions, const char *const *names, int32_t n);

/** What zorle_load read. */
typedef struct zorle_loaded {
    int32_t count;         /**< functions read */
    Zorle_Edge *functions; /**< count functions, fresh; NULL after a failure */
    char **names;          /**< their names; NULL after a failure */
    int32_t error_line;    /**< 0, or the line of the first error */
    char error[256];       /**< "", or "line N: what is wrong" */
} zorle_loaded;

/** Reads saved functions from in, to its end.  Variables are found by name;
 * those the package lacks are created, in the file's order.  Returns 1 with
 * the functions (fresh, not fortified) in result.  On malformed input
 * (a NUL byte inside a name included) returns 0 with the line and the
 * message in result, having made no variable and no node.  May collect
 * garbage.  Release result with zorle_loaded_free in both cases.
 *
 * A large load opens generations of its own, so that the functions of node
 * lines that no later line or root uses may be collected: once it has made
 * twice as many nodes since its last generation as the table held after
 * that one's collection (and at least 65536), it opens a generation,
 * refreshes what it still needs and collects.  Before its first generation
 * it records the nodes that are fresh at that moment and refreshes them at
 * every generation it opens, so the caller's fresh functions stay OK across
 * the load; functions that were not OK before the load may be collected.
 * zorleCount is then higher after the load than before.  A small load
 * opens no generation. */
ZORLE_TOOLS_API int zorle_load(FILE *in, zorle_loaded *result);
/** Releases what zorle_load allocated in result (not the functions' nodes). */
ZORLE_TOOLS_API void zorle_loaded_free(zorle_loaded *result);

/* ---- the variable order and reordering ------------------------------------
 * The order is a permutation of the variables: the variable at level 0 lies
 * nearest the root.  It starts as the order of creation; the calls below
 * change it.  A function keeps its meaning in every order, and everything
 * that takes "the first nvars variables" or an assignment by level follows
 * the order as it is at the time of the call.
 *
 * A reordering runs between operations, never inside one, nor inside a walk
 * that calls back (see the top of this file: zorle_order_set and zorle_sift
 * refuse it there), and refuses to run while a selection is in place
 * (Zorle_NodeSelect without its Zorle_NodeRepair: "Bad state: a selection
 * is in place").  It frees the obsolete nodes first, as a collection would
 * (garbage does not count it: the sweep of the computed tables below serves
 * both), then keeps
 *   - every root passed in roots (functions, fresh or fortified),
 *   - every variable's own node,
 *   - unless options->roots_only is set, every node that no other node
 *     refers to: so whenever none of the functions a client holds is a part
 *     of another, everything it holds is kept without being passed.
 * A kept node keeps its address and its function, fortified or fresh, so
 * every edge to it stays valid and equal functions still have equal edges;
 * the nodes below it are rebuilt for the new order, and those of the old
 * structure that the new one does not need are freed, fortified ones too.
 * So a function that the caller holds and that is also a part of another
 * function (say a fortified f and a fortified g below it) must be passed as
 * a root.  Nodes the reordering makes are fortified when a fortified node
 * reaches them, fresh otherwise.
 * Every registered cache callback runs once, before anything is freed, as
 * though no node were alive: computed tables drop all their entries, and the
 * counts that zorle_sat_count keeps are forgotten.  The node table's num and
 * max follow the nodes; numf, which is never decremented, counts the nodes
 * that become fortified; add counts the nodes a reordering makes; foa,
 * compare and garbage are not changed.  The refusals below are fatal, in the
 * form of the tools' other argument errors.
 */

/** Options of a reordering; zorle_reorder_defaults fills in the defaults.
 * The bounds of a sifting hold whatever the number of variables: by default
 * at most 1000 variables (or groups) move in a pass, the largest levels
 * first, and a sifting makes at most 2 000 000 swaps.  A move is made only
 * when it and the way back to the best place found so far fit in max_swaps,
 * so a sifting never makes more than max_swaps swaps (with max_swaps = 1,
 * none). */
typedef struct zorle_reorder_options {
    double max_growth;     /**< a variable's move in one direction stops once the
                                table has grown past this times its best size (1.2) */
    int32_t max_variables; /**< variables (or groups) sifted per pass, the largest
                                levels first (1000); 0: all */
    int64_t max_swaps;     /**< swaps of adjacent levels per sifting (2000000); 0: no limit */
    double max_seconds;    /**< time per sifting, checked before each move; 0: no limit (0) */
    int converge;          /**< 1: sift again while a pass makes the table smaller (0) */
    int roots_only;        /**< 1: the roots are all the caller holds; nodes that
                                neither they nor a variable reach are freed (0) */
} zorle_reorder_options;

/** The defaults: 1.2, 1000, 2000000, 0, 0, 0. */
ZORLE_TOOLS_API void zorle_reorder_defaults(zorle_reorder_options *options);

/** The number of variables; stores the first capacity levels of the order in
 * vars, the variable at level 0 first. */
ZORLE_TOOLS_API int32_t zorle_order_get(Zorle_Variable *vars, int32_t capacity);

/** The variable at level (0 .. number of variables - 1); refuses any other
 * level ("Bad level = 7"). */
ZORLE_TOOLS_API Zorle_Variable zorle_variable_at(int32_t level);

/** Makes order[k] the variable at level k, for every k: n must be the number
 * of variables and order a permutation of them ("Bad order: 3 variables for a
 * package of 4", "Bad v = 9", "Bad order: variable 2 twice").  roots as above
 * ("root = NULL!", "Bad root"); options may be NULL (the defaults; only
 * roots_only is read).  With the order already in place nothing happens. */
ZORLE_TOOLS_API void zorle_order_set(const Zorle_Variable *order, int32_t n, const Zorle_Edge *roots, int32_t nroots,
                                     const zorle_reorder_options *options);

/** Sifting: each variable in turn, the largest level first, is moved
 * through the levels and left where the table was smallest.  A variable
 * that no node uses (no node but its own has it, and none refers to its own
 * node) is not sifted, and costs nothing when the others move: it keeps its
 * level (or comes right after a group that lands on it).  Returns the nodes
 * in the table afterwards, the constant not counted.  With fewer than two
 * variables nothing happens. */
ZORLE_TOOLS_API int64_t zorle_sift(const Zorle_Edge *roots, int32_t nroots, const zorle_reorder_options *options);

/** The reordering methods, each with a stable name (zorle_reorder_method_name):
 *   sift                 sifting, as zorle_sift
 *   symmetric            sifting that joins two neighbours into one block
 *                        when exchanging them leaves every kept function as
 *                        it is (a symmetric pair), before and as it goes
 *   group                sifting that joins neighbours found from the
 *                        functions: symmetric, or, node by node, symmetric
 *                        with one of the two complemented
 *   window2 .. window4   window permutation: every 2, 3 or 4 adjacent
 *                        blocks, from the top, take the best of their orders
 *   exact                the used blocks, 10 at a time from the top, each
 *                        run in its best order (dynamic programming over
 *                        subsets): with at most 10 used variables (or
 *                        groups), the smallest table of any order
 *   block                block sifting: a sifting pass, a pass that sifts
 *                        runs of adjacent levels as units (whole blocks
 *                        covering a quarter of the used levels each, 24
 *                        at most, 2 at least), and a last sifting pass
 *                        when the runs gained 1 % or more; automatic
 *                        sifting reorders this way
 * and the converging forms ("sift-converge", "window3-converge", ...),
 * which repeat the method while a pass makes the table smaller.  Joined
 * blocks last for one reordering; the groups of zorle_reorder_group are
 * kept whole by every method. */
typedef enum zorle_reorder_method {
    ZORLE_REORDER_SIFT,
    ZORLE_REORDER_SIFT_CONVERGE,
    ZORLE_REORDER_SYMMETRIC,
    ZORLE_REORDER_SYMMETRIC_CONVERGE,
    ZORLE_REORDER_GROUP,
    ZORLE_REORDER_GROUP_CONVERGE,
    ZORLE_REORDER_WINDOW2,
    ZORLE_REORDER_WINDOW3,
    ZORLE_REORDER_WINDOW4,
    ZORLE_REORDER_WINDOW2_CONVERGE,
    ZORLE_REORDER_WINDOW3_CONVERGE,
    ZORLE_REORDER_WINDOW4_CONVERGE,
    ZORLE_REORDER_EXACT,
    ZORLE_REORDER_BLOCK,
    ZORLE_REORDER_BLOCK_CONVERGE
} zorle_reorder_method;

/** The number of methods: every value from 0 to one less is a method. */
#define ZORLE_REORDER_METHODS 15

/** The method's name ("sift", "window3-converge", ...); NULL for a value
 * that is no method. */
ZORLE_TOOLS_API const char *zorle_reorder_method_name(zorle_reorder_method method);

/** The method of the given name into *method, returning 1; 0 for a name
 * that is no method (method unchanged). */
ZORLE_TOOLS_API int zorle_reorder_method_parse(const char *name, zorle_reorder_method *method);

/** Reorders with the method, roots and options as zorle_sift (converge is
 * implied by a converging method, and the bounds hold for each method's
 * swaps); refuses a value that is no method ("Bad method = 99").  Returns
 * the nodes in the table afterwards, the constant not counted. */
ZORLE_TOOLS_API int64_t zorle_reorder(zorle_reorder_method method, const Zorle_Edge *roots, int32_t nroots,
                                      const zorle_reorder_options *options);

/** Makes the n variables a group, which sifting keeps at adjacent levels in
 * the order they have (a present- and a next-state variable of a model, the
 * bits of a word): they must lie at adjacent levels now, each once, and in
 * no other group ("Bad group: the variables are not at adjacent levels, each
 * once", "Bad group: variable 3 is in a group already", "Bad v = 9").
 * zorle_order_set refuses an order that splits a group ("Bad order: the
 * group of variable 3 is split").  Groups last until zorle_reorder_ungroup
 * or the next Zorle_Init. */
ZORLE_TOOLS_API void zorle_reorder_group(const Zorle_Variable *vars, int32_t n);

/** Dissolves every group. */
ZORLE_TOOLS_API void zorle_reorder_ungroup(void);

/** Automatic sifting at the caller's safe points (in blocks, as the block
 * method does): from now on, zorle_reorder_checkpoint sifts once the table holds threshold live nodes
 * or more (the constant and the fresh and fortified nodes: obsolete ones do
 * not count), and then waits until it holds twice what that sifting left
 * (at least 1000, or threshold when it is lower) before the next: the
 * threshold sets the first sifting only.  0 turns it off (the default).  options may be
 * NULL (the defaults).  The setting lasts until Zorle_Exit, as groups do: after
 * the next Zorle_Init automatic sifting is off. */
ZORLE_TOOLS_API void zorle_reorder_automatic(int32_t threshold, const zorle_reorder_options *options);

/** As zorle_reorder_automatic, reordering with the method instead of
 * sifting. */
ZORLE_TOOLS_API void zorle_reorder_automatic_method(zorle_reorder_method method, int32_t threshold,
                                                    const zorle_reorder_options *options);

/** A safe point: when automatic sifting is on and due, sifts with roots (as
 * zorle_sift does; its refusals name zorle_reorder_checkpoint) and returns
 * 1; otherwise changes nothing and returns 0.  Inside a walk that calls back
 * (see the top of this file) it returns 0: the sifting stays due until the
 * first safe point after the walk. */
ZORLE_TOOLS_API int zorle_reorder_checkpoint(const Zorle_Edge *roots, int32_t nroots);

/** Figures of the reorderings since Zorle_Init. */
typedef struct zorle_reorder_stats {
    int64_t reorderings;     /**< reorderings done */
    int64_t swaps;           /**< swaps of adjacent levels */
    double seconds;          /**< time spent in them */
    int64_t next_threshold;  /**< the table size of the next automatic sifting; 0 when off */
    int64_t fortified_freed; /**< fortified nodes freed (numf counted them when they were made) */
    int64_t nodes_rewritten; /**< nodes that the swaps rewrote in place */
} zorle_reorder_stats;

ZORLE_TOOLS_API void zorle_reorder_statistics(zorle_reorder_stats *stats);

/* ---- circuits ------------------------------------------------------------
 * Combinational circuits in the .bench netlist format:
 *
 *     # a comment runs to the end of its line
 *     INPUT(a)
 *     OUTPUT(y)
 *     y = nand(a, b, c)
 *
 * with the gates and, nand, or, nor, xor, xnor (any fan-in of one or more),
 * not and buf (exactly one input; "buff" is read as buf).  Keywords and gate
 * kinds are case-insensitive; signal names are not.  A signal may be used
 * before the line that defines it, as long as no signal depends on itself.
 *
 * Signals are numbered: the inputs 0 .. ninputs-1 in the order of their
 * INPUT lines, then gate i drives signal ninputs + i, gates in file order.
 */

typedef enum zorle_gate_kind {
    ZORLE_GATE_AND,
    ZORLE_GATE_NAND,
    ZORLE_GATE_OR,
    ZORLE_GATE_NOR,
    ZORLE_GATE_XOR,
    ZORLE_GATE_XNOR,
    ZORLE_GATE_NOT,
    ZORLE_GATE_BUF
} zorle_gate_kind;

/* One gate: its kind and the signal numbers of its inputs, in the order
 * written.  line is the line of the file that defines it. */
typedef struct zorle_gate {
    zorle_gate_kind kind;
    int32_t nfanin;
    const int32_t *fanin;
    int32_t line;
} zorle_gate;

/* A parsed circuit.  Everything it points to belongs to it and is released
 * by zorle_circuit_free. */
typedef struct zorle_circuit {
    int32_t ninputs;
    int32_t ngates;
    int32_t noutputs;
    const char *const *names;  /* ninputs + ngates + nlatches signal names */
    const zorle_gate *gates;   /* ngates gates, in file order */
    const int32_t *outputs;    /* noutputs signal numbers, in the order of
                                   the OUTPUT lines */
    const int32_t *order;      /* the ngates gate indices in an order where
                                   every gate follows the gates it reads: file
                                   order when no signal is used before the
                                   line that defines it */
    int32_t nlatches;          /* DFF gates (the sequential readers only; 0
                                   otherwise): latch k is signal
                                   ninputs + ngates + k, named after the
                                   gates' names */
    const int32_t *latch_next; /* nlatches signal numbers: each latch's input,
                                   the value it takes in the next step */
} zorle_circuit;

/* Why a circuit was refused.  message reads "SOURCE:LINE: what is wrong"
 * (or "SOURCE: what is wrong" when line is 0: the file cannot be opened or
 * read, it is a directory, or memory ran out), cut to fit. */
typedef struct zorle_circuit_error {
    int32_t line;
    char message[256];
} zorle_circuit_error;

/* Reads the .bench file at path.  Returns the circuit, or NULL with *error
 * filled in (when error is not NULL) on a path that cannot be opened or
 * read (a directory, say: "PATH: cannot read: Is a directory") or a file
 * that is malformed: an unknown gate kind, a missing parenthesis, text after the
 * closing one, an empty or badly formed signal name, a gate without inputs,
 * not or buf with other than one input, a signal defined twice, an output
 * declared twice, a signal used or declared as output but never defined,
 * or a signal that depends on itself.  The first such fault in file order
 * is reported (undefined signals and cycles, found after the whole file is
 * read, come after the faults of single lines).  Nothing is left allocated
 * on failure.  Needs no running package. */
ZORLE_TOOLS_API zorle_circuit *zorle_circuit_read(const char *path, zorle_circuit_error *error);

/* As zorle_circuit_read, on the text itself (NUL-terminated); source names
 * it in error messages ("<string>" when NULL). */
ZORLE_TOOLS_API zorle_circuit *zorle_circuit_parse(const char *text, const char *source, zorle_circuit_error *error);

/* As zorle_circuit_read and zorle_circuit_parse, for sequential netlists:
 * q = DFF(d) (exactly one input) makes a latch q, whose value in the next
 * step is d's; a path through a latch is no cycle.  The other readers
 * refuse DFF ("DFF makes a latch, which a combinational circuit cannot
 * hold"), so that zorle_circuit_build and zorle_circuit_order, which take
 * combinational circuits, never see one.  zorle_model_read reads a
 * sequential netlist as a model. */
ZORLE_TOOLS_API zorle_circuit *zorle_circuit_read_sequential(const char *path, zorle_circuit_error *error);
ZORLE_TOOLS_API zorle_circuit *zorle_circuit_parse_sequential(const char *text, const char *source,
                                                              zorle_circuit_error *error);

/* Releases a circuit; NULL is allowed. */
ZORLE_TOOLS_API void zorle_circuit_free(zorle_circuit *circuit);

/* The kind's name as written in a file, lower case ("nand"). */
ZORLE_TOOLS_API const char *zorle_gate_kind_name(zorle_gate_kind kind);

/* The number of the signal called name (a latch's included), or -1. */
ZORLE_TOOLS_API int32_t zorle_circuit_find(const zorle_circuit *circuit, const char *name);

/* Static variable orders for a circuit's inputs, from its structure. */
typedef enum zorle_order_method {
    ZORLE_ORDER_INPUT, /* the order of the INPUT lines */
    ZORLE_ORDER_DFS,   /* the order in which a depth-first walk from the outputs, in
                           the order of the OUTPUT lines and each gate's inputs left
                           to right, reaches the inputs; unreached inputs last */
    ZORLE_ORDER_WEIGHT /* dynamic weight assignment: each output hands weight 1
                           down, each gate splits what it gets evenly among its
                           inputs, the heaviest input comes next and is taken out,
                           and the weights are handed down again */
} zorle_order_method;

/* Stores in order[0 .. ninputs-1] the input numbers (0 .. ninputs-1) from
 * the first level down.  Returns 1, or 0 for an unknown method.  To build a
 * circuit in that order, create the inputs' variables in it (with
 * Zorle_FoaTerminal and the inputs' names) before zorle_circuit_build. */
ZORLE_TOOLS_API int zorle_circuit_order(const zorle_circuit *circuit, zorle_order_method method, int32_t *order);

/* The method's name: "input", "dfs", "weight". */
ZORLE_TOOLS_API const char *zorle_order_method_name(zorle_order_method method);

/* Builds the function of every signal with the running package and stores
 * it in signals[0 .. ninputs + ngates - 1]: first one variable per input,
 * through Zorle_FoaTerminal with the input's name, in the order of the
 * INPUT lines (an input named "1", the name of the package's constant,
 * gets the variable "1'", or "1''" and so on: the first name that no
 * signal of the circuit has); then every gate in circuit->order, folding
 * its inputs from left to right (nand, nor and xnor are the complements of
 * and, or and xor).  A gate of more than 16 inputs folds them in rounds
 * instead: each round combines neighbours in pairs, left to right, an odd
 * last one carried to the next, and a new generation is opened between
 * rounds with the round's results refreshed, so that an and over n
 * variables takes work of the order of n log n and room of the order of n,
 * not n^2.  Every gate's function is fortified, and a new generation is
 * opened after each gate, so the intermediate results of every gate may be
 * collected while all signals live on (and the caller's fresh functions do
 * not survive the build).  After each gate comes a safe point
 * (zorle_reorder_checkpoint) with every signal made so far as a root, and
 * with automatic sifting on, every two-input step is built with
 * zorle_apply_limited_partial at the next sifting's threshold: a step that
 * gives up is started again after a sifting that keeps the gate's results
 * and the parts of the step it had finished.  Built on a freshly started
 * package, the inputs
 * are the first ninputs variables of the order, which is what the counts
 * above take.  Fatal, as the package's own calls are, when memory runs
 * out. */
ZORLE_TOOLS_API void zorle_circuit_build(const zorle_circuit *circuit, Zorle_Edge *signals);

/* As zorle_circuit_build; after each gate and its safe point, built (when
 * not NULL) is called with the gate's number (signal ninputs + gate) and
 * data, for example to report the outputs finished so far.  built may read
 * the signals made so far and must not call the package's operations. */
ZORLE_TOOLS_API void zorle_circuit_build_watched(const zorle_circuit *circuit, Zorle_Edge *signals,
                                                 void (*built)(int32_t gate, void *data), void *data);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZORLE_TOOLS_H */
