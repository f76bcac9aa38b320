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
    const char *const *names;   /* ninputs + ngates signal names */
    const zorle_gate *gates;    /* ngates gates, in file order */
    const int32_t *outputs;     /* noutputs signal numbers, in the order of
                                   the OUTPUT lines */
    const int32_t *order;       /* the ngates gate indices in an order where
                                   every gate follows the gates it reads: file
                                   order when no signal is used before the
                                   line that defines it */
} zorle_circuit;

/* Why a circuit was refused.  message reads "SOURCE:LINE: what is wrong"
 * (or "SOURCE: what is wrong" when line is 0: the file cannot be read, or
 * memory ran out), cut to fit. */
typedef struct zorle_circuit_error {
    int32_t line;
    char message[256];
} zorle_circuit_error;

/* Reads the .bench file at path.  Returns the circuit, or NULL with *error
 * filled in (when error is not NULL) on a file that cannot be read or is
 * malformed: an unknown gate kind, a missing parenthesis, text after the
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
ZORLE_TOOLS_API zorle_circuit *zorle_circuit_parse(const char *text, const char *source,
                                                   zorle_circuit_error *error);

/* Releases a circuit; NULL is allowed. */
ZORLE_TOOLS_API void zorle_circuit_free(zorle_circuit *circuit);

/* The kind's name as written in a file, lower case ("nand"). */
ZORLE_TOOLS_API const char *zorle_gate_kind_name(zorle_gate_kind kind);

/* The number of the signal called name, or -1. */
ZORLE_TOOLS_API int32_t zorle_circuit_find(const zorle_circuit *circuit, const char *name);

/* Builds the function of every signal with the running package and stores
 * it in signals[0 .. ninputs + ngates - 1]: first one variable per input,
 * through Zorle_FoaTerminal with the input's name, in the order of the
 * INPUT lines; then every gate in circuit->order, folding its inputs from
 * left to right (nand, nor and xnor are the complements of and, or and
 * xor).  Every gate's function is fortified, and a new generation is
 * opened after each gate, so the intermediate results of wide gates may be
 * collected while all signals live on.  Built on a freshly started package,
 * the inputs are the first ninputs variables of the order, which is what
 * the counts above take.  Fatal, as the package's own calls are, when
 * memory runs out. */
ZORLE_TOOLS_API void zorle_circuit_build(const zorle_circuit *circuit, Zorle_Edge *signals);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZORLE_TOOLS_H */
