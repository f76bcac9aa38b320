/*
 * zorle_check.h -- model checking and equivalence checking: the two jobs
 * people link a BDD package for.  The library zorle_check, built on the
 * companion library zorle_tools (whose header this one includes): link
 * -lzorle_check -lzorle_tools -lzorle (CMake zorle::check, pkg-config
 * zorle_check).
 *
 *   - A model is a zorle_aiger (zorle_aiger.h): inputs, latches with their
 *     next states and resets, AND gates, bad-state properties, invariant
 *     constraints.  zorle_model_read loads one from an AIGER file, a BLIF
 *     file or a .bench netlist (whose DFF gates become latches);
 *     zorle_model_write_blif and zorle_model_write_bench write one.
 *   - zorle_check_reach answers, for every property of a model, whether a
 *     state where it holds can be reached from the initial states: safe,
 *     unsafe with a witness (a trace that reaches it), or unknown when a
 *     limit ran out first.  Symbolic forward reachability: present- and
 *     next-state variables interleaved, the transition relation as clusters
 *     of partitions with an early-quantification schedule, images by
 *     relational product, the bad states checked at every step, automatic
 *     sifting between operations, and every witness replayed on the model
 *     before it is handed out.  Before it, constant and duplicate latches
 *     are taken out and each property keeps its cone of influence; beside
 *     it, bounded model checking on CaDiCaL runs in a thread of its own
 *     (the combinational sweep where a cone holds no latch), and the
 *     first answer is taken.
 *   - zorle_check_equiv answers whether two netlists compute the same
 *     outputs from the same inputs, matched by name or by position:
 *     without latches, one structurally hashed miter, random simulation,
 *     BDD sweeping of the candidate pairs and the SAT solver for what the
 *     sweep's budgets leave open; with latches, the engines above on the
 *     two side by side.  A difference comes with the input values (a
 *     trace, when the netlists have latches) that show it, checked by
 *     simulating both.
 *
 * Each job runs a package run of its own: it starts the package with the
 * sizes of its options, and shuts it down before it returns (a job's
 * second thread uses the solver alone, never the package).  So no
 * package may be running when a job is called, and the configuration
 * globals (zorleBlockSize and the others) are left as the job set them.
 * Nothing a job returns refers to the package.
 *
 * A trace, in the terms of the AIGER format: the model starts in a state
 * where every latch has its reset value (an uninitialised latch either
 * value: the trace's initial values say which), and in each step reads one
 * value per input; a step is valid when every invariant constraint holds
 * in it, and the latches then take their next states.  A property is
 * violated by a trace whose steps are all valid and whose last step makes
 * the property true.  A state is reached when a trace of valid steps leads
 * to it (the state itself need not admit a valid step).
 */
#ifndef ZORLE_CHECK_H
#define ZORLE_CHECK_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "zorle_tools.h"

#if defined(__GNUC__) && __GNUC__ >= 4
#define ZORLE_CHECK_API __attribute__((visibility("default")))
#else
#define ZORLE_CHECK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- models ---------------------------------------------------------------- */

/** Reads the model at path, read once whatever the file is (a FIFO too):
 * an AIGER file in either form when the file starts with "aag" or "aig"
 * and its first line holds no '=' (a header without its space gets the
 * AIGER reader's message); a BLIF file when its first line that is
 * neither blank nor a comment starts with a directive ('.'); else a .bench
 * netlist (INPUT, OUTPUT, the gates of zorle_circuit_read, and q = DFF(d),
 * a latch with next state d and reset 0), which must hold at least one
 * INPUT, OUTPUT or gate line.
 *
 * BLIF as the synthesis tools write it: the first .model of the file,
 * with .inputs, .outputs, .names covers (on-set or off-set rows, '-' for
 * don't care), .latch with its initial value (0, 1, or 2 and 3 for an
 * uninitialised latch; the type and control are read and set aside),
 * .subckt instances of the file's other models flattened (the signals of
 * an instance named "MODEL:K/NAME", K its place among its parent's
 * .subckt lines), .conn as a buffer, .exdc sections skipped, timing and
 * annotation directives (.clock, .area, .delay, .cname, .attr, .param and
 * the arrival, required, drive and load ones) set aside; continuation
 * lines end in '\' and '#' starts a comment.  Refused with the line:
 * .gate and .mlatch (a mapped netlist needs its cell library), .start_kiss
 * and the other state-machine directives, .search, unknown directives,
 * black boxes instantiated, covers that mix on-set and off-set rows,
 * signals defined twice or used and never defined, combinational cycles.
 *
 * An empty file and a netlist of comments and blank lines alone are
 * refused ("PATH: an empty file is neither an AIGER model, a BLIF model
 * nor a .bench netlist", "PATH: neither an AIGER model, a BLIF model nor
 * a .bench netlist: no directive, INPUT, OUTPUT or gate line").  A BLIF
 * model or a netlist becomes an and-inverter graph with the signals'
 * names as symbols: its outputs are the model's outputs (and so its
 * properties).  Returns the model, to be released with zorle_aiger_free,
 * or NULL with *error filled in (when error is not NULL) as the readers
 * fill it in: the line of the fault for ASCII AIGER, BLIF and .bench
 * files, the byte offset for binary AIGER, neither (line 0, offset -1) for
 * a file that cannot be read or holds no model. */
ZORLE_CHECK_API zorle_aiger *zorle_model_read(const char *path, zorle_aiger_error *error);

/** As zorle_model_read, on size bytes at data; source names them in
 * messages ("<memory>" when NULL). */
ZORLE_CHECK_API zorle_aiger *zorle_model_parse(const void *data, size_t size, const char *source,
                                               zorle_aiger_error *error);

/** Writes the model as BLIF: ".model NAME" (name NULL: "model"), its
 * inputs, its outputs (where it has none, its bad-state properties in
 * their place), one .latch per latch (initial value 0, 1, or 2 for an
 * uninitialised one) and one .names per AND gate, inverter and output that
 * its source does not name already; a signal takes its symbol's name, and
 * those without one "i3", "l0", "o1" and "n12" (the AND gate of variable
 * 12), with '_' added until every name is its own.  Refused (0, with
 * error's message): a model with invariant constraints, which BLIF cannot
 * hold, one with both outputs and bad-state properties, two outputs of one
 * name, a model its reader would refuse, and a failed write.  Returns 1 on
 * success. */
ZORLE_CHECK_API int zorle_model_write_blif(FILE *out, const zorle_aiger *model, const char *name,
                                           zorle_aiger_error *error);

/** Writes the model as a .bench netlist: INPUT and OUTPUT lines (the
 * bad-state properties in the outputs' place where it has none), a DFF per
 * latch, an AND per gate and a NOT per inverted literal, named as
 * zorle_model_write_blif names them.  Refused as zorle_model_write_blif
 * refuses, and also for a latch whose reset is not 0, which a DFF cannot
 * hold.  Returns 1 on success. */
ZORLE_CHECK_API int zorle_model_write_bench(FILE *out, const zorle_aiger *model, zorle_aiger_error *error);

/* ---- answers and traces ------------------------------------------------------ */

/** The answer for one property (or one pair of netlists). */
typedef enum zorle_check_answer {
    ZORLE_CHECK_SAFE = 0,   /**< no reachable state violates it (the netlists are equivalent) */
    ZORLE_CHECK_UNSAFE = 1, /**< a trace violates it (shows a difference) */
    ZORLE_CHECK_UNKNOWN = 2 /**< a limit ran out first */
} zorle_check_answer;

/** A trace: the initial value of every latch and the inputs of every step.
 * Values are 0 or 1.  All NULL and 0 where there is no trace. */
typedef struct zorle_trace {
    uint32_t nlatches;      /**< values in initial */
    uint32_t ninputs;       /**< values per step */
    uint32_t length;        /**< steps: 1 when the first state already violates */
    unsigned char *initial; /**< nlatches values, in the order of the model's latches */
    unsigned char *inputs;  /**< length * ninputs values, step 0 first, inputs in the model's order */
} zorle_trace;

/** Writes the trace as a witness in the format of the hardware model
 * checking competitions: a line "1", a line "b" and the property's index,
 * a line with the initial value of each latch (empty when there are none),
 * one line per step with the value of each input, and a line ".".
 * Returns 1, or 0 when writing failed. */
ZORLE_CHECK_API int zorle_trace_write(FILE *out, uint32_t property, const zorle_trace *trace);

/** Replays the trace on the model by simulation: 1 when its initial values
 * agree with every latch's reset, every step is valid, and the model's
 * property (index into zorle_aiger_properties) is true in its last step;
 * else 0, with the reason in why (size bytes, cut to
 * fit; why may be NULL).  A model that its reader would refuse is refused
 * here too. */
ZORLE_CHECK_API int zorle_trace_check(const zorle_aiger *model, uint32_t property, const zorle_trace *trace, char *why,
                                      size_t size);

/** Releases what a trace holds and sets it to zeros; a zeroed trace is
 * allowed. */
ZORLE_CHECK_API void zorle_trace_free(zorle_trace *trace);

/* ---- options ----------------------------------------------------------------- */

/** Limits and settings of a job; zorle_check_defaults fills in the
 * defaults. */
typedef struct zorle_check_options {
    double timeout;            /**< seconds of the whole job, read every 1024 steps of an
                                  operation and between operations; 0: none (0) */
    double memory_mb;          /**< MiB of the process's resident memory, read between
                                  operations, with room kept for what comes and goes
                                  in them: the tools' computed table at its full size,
                                  the sifting's workspace, the walks' memos.  A node
                                  block is added only when it fits whole, a sifting
                                  runs only when its workspace and growth fit, and the
                                  first block and the tables are sized to the limit;
                                  0: none, the tables growing with the model within
                                  three quarters of the machine's memory (0) */
    FILE *progress;            /**< a line per step goes here; NULL: none (NULL) */
    int32_t cluster_limit;     /**< nodes a cluster of the transition relation may grow to (5000) */
    int32_t reorder_threshold; /**< live nodes at the first automatic sifting, then twice what
                                    each sifting leaves; 0: no sifting (30000) */
    int static_order;          /**< 1: start from an order found in the model's structure;
                                  0: inputs, then latches, in the model's order (1) */
    int32_t table_size;        /**< buckets of the package's unique table and records of
                                  its first node block, within a memory limit at most
                                  what a quarter of it holds; 0: 10007, from which the
                                  tables grow, without a memory limit, and 524287 within
                                  one (0) */
    int stop_at_first;         /**< 1: stop once one property is unsafe, the others unknown (0) */
    int engines;               /**< the engines of a job with latches, run side by side, the
                                    first answer taken: ZORLE_ENGINE_BDD (reachability),
                                    ZORLE_ENGINE_BMC (bounded model checking, which finds
                                    violations and proves nothing safe), or both
                                    (ZORLE_ENGINE_BDD | ZORLE_ENGINE_BMC) (both); where a
                                    property's cone holds no latch, the bounded engine's
                                    place is taken by the sweep of zorle_check_equiv on
                                    the solver */
    int preprocess;            /**< 1: before reachability, constant and duplicate latches
                                    replaced, and each property checked on its cone of
                                    influence alone (1) */
    double worker_grain;       /**< with zorle_workers(n > 1): seconds an image computation
                                    must have taken for the next one to go to the workers
                                    too; a shorter one sends the next to the calling thread
                                    alone, where the workers' start and end would cost more
                                    than the steps they share; 0: every one on the workers
                                    (0.0002) */
} zorle_check_options;

/** The engines of zorle_check_options. */
enum { ZORLE_ENGINE_BDD = 1, ZORLE_ENGINE_BMC = 2 };

/** The defaults shown above. */
ZORLE_CHECK_API void zorle_check_defaults(zorle_check_options *options);

/** As zorle_model_read, within options' limits (NULL: none): the reading,
 * the wait for a FIFO's writer included, ends at timeout seconds from the
 * call, and the file's bytes must fit in what memory_mb leaves of the
 * process's resident memory, which must also hold the model once it is
 * read.  When a limit ends it, returns NULL with *stopped set to 1 (when
 * stopped is not NULL) and error's message "PATH: time limit while
 * reading" or "PATH: memory limit while reading"; otherwise *stopped is 0. */
ZORLE_CHECK_API zorle_aiger *zorle_model_read_limited(const char *path, const zorle_check_options *options,
                                                      int *stopped, zorle_aiger_error *error);

/* ---- reachability -------------------------------------------------------------- */

/** The answer for one property of a model. */
typedef struct zorle_property_result {
    zorle_check_answer answer;
    int32_t depth;       /**< unsafe: the step of the violation (the trace has depth + 1
                              steps), the smallest there is; else -1 */
    zorle_trace witness; /**< unsafe only: a trace that violates the property, replayed */
    char engine[8];      /**< SAFE or UNSAFE: the engine that answered: "bdd" (reachability),
                              "bmc" (bounded model checking), or "sweep" (the combinational
                              sweep on the solver, for a cone without latches); else "" */
} zorle_property_result;

/** What zorle_check_reach found. */
typedef struct zorle_reach_result {
    uint32_t nproperties;              /**< the model's properties */
    zorle_property_result *properties; /**< one per property, in their order */
    int32_t steps;                     /**< images computed */
    int complete;                      /**< 1: every reachable state was found */
    double states;                     /**< reached states (exact up to 2^53): all of
                                             them when complete, else those found
                                             before the job ended */
    double states_log2;                /**< their base-2 logarithm */
    int64_t peak_nodes;                /**< the most nodes the table held */
    double seconds;                    /**< time of the job */
    char message[256];                 /**< why answers are unknown ("time limit",
                                             "memory limit", ...), or why the
                                             model was refused; else "" */
} zorle_reach_result;

/** Checks every property of the model (zorle_aiger_properties) by
 * forward reachability from the initial states, all in one run: at each
 * step the new states are checked against each property still open, an
 * unsafe property gets a witness of the smallest depth, and once no new
 * states come every open property is safe.  A model without latches is
 * answered as the combinational question it is.  At a limit (options'
 * timeout or memory_mb) the open properties are unknown and message says
 * which limit.  options may be NULL (the defaults).
 *
 * Returns 1 with result filled in, or 0 (result's message saying why, no
 * property answered) for a model its reader would refuse and for an empty
 * one ("the model is empty: it has no inputs, latches, outputs or
 * bad-state properties"), which has nothing to check.  Release result
 * with zorle_reach_result_free in both cases.  Runs a package run of its
 * own (see above); no package may be running. */
ZORLE_CHECK_API int zorle_check_reach(const zorle_aiger *model, const zorle_check_options *options,
                                      zorle_reach_result *result);

/** Releases what result holds. */
ZORLE_CHECK_API void zorle_reach_result_free(zorle_reach_result *result);

/* ---- equivalence ---------------------------------------------------------------- */

/** What zorle_check_equiv found. */
typedef struct zorle_equiv_result {
    zorle_check_answer answer; /**< SAFE: equivalent; UNSAFE: a difference; UNKNOWN: a limit */
    int sequential;            /**< 1 when either netlist has latches */
    uint32_t output_a;         /**< UNSAFE: an output of a that differs (see zorle_check_equiv) ... */
    uint32_t output_b;         /**< ... and its partner in b */
    zorle_trace trace;         /**< UNSAFE: a's inputs (b's follow by the matching) step by
                                    step; initial: a's latches, then b's */
    int32_t depth;             /**< UNSAFE: the step where the outputs differ (trace.length - 1) */
    double seconds;            /**< time of the job */
    char message[256];         /**< UNKNOWN: the limit; refused: why */
    int compared_properties;   /**< 1 when neither netlist has outputs and their bad-state
                                    properties were compared in their place (output_a and
                                    output_b then index those) */
    char note[256];            /**< what was compared that the names alone do not say: the
                                    bad-state properties in the outputs' place, the
                                    uninitialised latches without a partner; else "" */
    char engine[32];           /**< SAFE or UNSAFE: what decided: "structure" (structural
                                    hashing alone), "simulation", "bdd sweep", "sat", and
                                    with latches "bdd" (reachability), "bmc" (bounded
                                    model checking) or "sweep" (a pair whose cone holds no
                                    latch), those that proved the pairs comma separated
                                    ("bdd,sweep"); else "" */
} zorle_equiv_result;

/** Compares two netlists: their inputs and outputs matched by name (every
 * input and output of each must have a name, and each name its partner in
 * the other), or with by_position by their places (the counts must agree).
 * When neither netlist has outputs, their bad-state properties are
 * compared in the outputs' place, matched in the same way; when neither
 * has those either there is nothing to compare, and the netlists are
 * refused.  Only the inputs (in every step, with latches) that keep the
 * invariant constraints of both netlists are compared.
 *
 * Without latches, each output pair is built over shared input variables
 * and compared; with latches (either netlist), the question is whether
 * some trace from both netlists' initial states makes an output pair
 * differ, and the reachability of zorle_check_reach answers it on the two
 * netlists side by side, their latches of the same name next to each other
 * in the order.  Latches are matched by name, with or without by_position:
 * a name that stands once in each netlist makes a pair, and a pair starts
 * with one value (both uninitialised: either value, the same for both; one
 * uninitialised: the other's reset; two different resets: each its own).
 * Every other uninitialised latch starts at either value on its own, every
 * choice compared, and note lists them.  A difference found is replayed on
 * both netlists before it is handed out.  Without latches, the pair
 * reported is the first differing one in a's output order when the
 * cheapest round of the sweep decides the pairs before it; otherwise it is
 * the first one found to differ, the pairs before it left undecided (a
 * multiplier's middle bits may take minutes to prove equal, a difference
 * elsewhere milliseconds to find).  With latches it is the first among
 * those that differ soonest.
 *
 * Returns 1 with result filled in, or 0 with result's message saying why
 * the netlists cannot be compared (a name without its partner, different
 * counts, nothing to compare, a model its reader would refuse, an empty
 * model as zorle_check_reach has it).  Release result with
 * zorle_equiv_result_free.  options may be NULL; its stop_at_first is not
 * read.  Runs a package run of its own (see above). */
ZORLE_CHECK_API int zorle_check_equiv(const zorle_aiger *a, const zorle_aiger *b, int by_position,
                                      const zorle_check_options *options, zorle_equiv_result *result);

/** Releases what result holds. */
ZORLE_CHECK_API void zorle_equiv_result_free(zorle_equiv_result *result);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZORLE_CHECK_H */
