/*
 * zorle_aiger.h -- and-inverter graphs in the AIGER format: the records of
 * a model, the reader of both forms (ASCII "aag" and binary "aig") and the
 * writer.  Part of the companion library; zorle_tools.h includes it.  No
 * running package is needed: these are plain descriptions.
 *
 * A model, as the format has it:
 *
 *   - variables 1 .. maxvar (M); variable 0 is the constant;
 *   - a literal is 2 * variable, or 2 * variable + 1 for its complement,
 *     so 0 is false and 1 is true;
 *   - inputs, latches and AND gates define variables, each by an even
 *     literal; every other literal of the model (latch next states,
 *     outputs, bad-state properties, invariant constraints, AND inputs)
 *     reads a constant or a defined variable;
 *   - a latch starts at its reset value: 0, 1, or its own literal when it
 *     is uninitialised (it may start at either value);
 *   - the bad-state properties (B) are literals that must never be true in
 *     a reachable state, the invariant constraints (C) literals that every
 *     state of a path must satisfy.  A model without bad-state properties
 *     (no B section, or B = 0) takes its outputs as the properties, as
 *     models of the format's first version do: zorle_aiger_properties
 *     gives the properties either way.
 *
 * The reader takes the header "aag M I L O A" or "aig M I L O A", and the
 * extension "M I L O A B C J F" (with trailing numbers omitted as zero);
 * models with justice properties or fairness constraints (J, F not 0) are
 * refused.  Lines end with a newline (the file's last line may lack it)
 * and numbers on a line are separated by single spaces.
 */
#ifndef ZORLE_AIGER_H
#define ZORLE_AIGER_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifndef ZORLE_TOOLS_API
#if defined(__GNUC__) && __GNUC__ >= 4
#define ZORLE_TOOLS_API __attribute__((visibility("default")))
#else
#define ZORLE_TOOLS_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** The two forms of a file. */
typedef enum zorle_aiger_form {
    ZORLE_AIGER_ASCII, /**< "aag": every item on a line of decimal literals */
    ZORLE_AIGER_BINARY /**< "aig": variables numbered by kind, ANDs delta-encoded */
} zorle_aiger_form;

/** A latch: the variable it defines, its next state and its reset value. */
typedef struct zorle_aiger_latch {
    uint32_t lit;   /**< even literal of the latch's variable */
    uint32_t next;  /**< literal of the next state */
    uint32_t reset; /**< 0, 1, or lit: uninitialised */
} zorle_aiger_latch;

/** An AND gate: lhs (even) is rhs0 and rhs1. */
typedef struct zorle_aiger_and {
    uint32_t lhs;
    uint32_t rhs0;
    uint32_t rhs1;
} zorle_aiger_and;

/** A model.  What it points to belongs to it: a model from the reader is
 * released by zorle_aiger_free.  The name arrays have one entry per item,
 * NULL where the item has no symbol (the arrays themselves are NULL only
 * when they would be empty). */
typedef struct zorle_aiger {
    uint32_t maxvar;       /**< M, the largest variable index */
    uint32_t ninputs;      /**< I */
    uint32_t nlatches;     /**< L */
    uint32_t noutputs;     /**< O */
    uint32_t nands;        /**< A */
    uint32_t nbad;         /**< B */
    uint32_t nconstraints; /**< C */

    const uint32_t *inputs;           /**< ninputs even literals */
    const zorle_aiger_latch *latches; /**< nlatches latches */
    const uint32_t *outputs;          /**< noutputs literals */
    const uint32_t *bad;              /**< nbad literals */
    const uint32_t *constraints;      /**< nconstraints literals */
    const zorle_aiger_and *ands;      /**< nands gates, in file order */
    const uint32_t *and_order;        /**< the nands indices of ands in an order
                                            where every gate follows the gates it
                                            reads: file order when the file lists
                                            every gate after its inputs (always in
                                            the binary form) */

    const char *const *input_names;
    const char *const *latch_names;
    const char *const *output_names;
    const char *const *bad_names;
    const char *const *constraint_names;

    const char *comment; /**< the comment section after its "c" line, as it
                               stands (NUL-terminated, but it may hold NULs);
                               NULL when the file has none */
    size_t comment_size; /**< its length in bytes */

    zorle_aiger_form form; /**< the form the model was read in */
} zorle_aiger;

/** Why a file was refused.  message reads "SOURCE:LINE: what is wrong" for
 * an ASCII file, "SOURCE: byte OFFSET: what is wrong" for a binary one, or
 * "SOURCE: what is wrong" when the fault has no place (the file cannot be
 * read, memory ran out), cut to fit. */
typedef struct zorle_aiger_error {
    int64_t line;   /**< ASCII form: the line of the fault (from 1); else 0 */
    int64_t offset; /**< binary form: the byte offset of the fault (from 0); else -1 */
    char message[256];
} zorle_aiger_error;

/** Reads the model in the file at path, in either form (told by its first
 * three bytes).  Returns the model, or NULL with *error filled in (when
 * error is not NULL) for a file that cannot be read (a directory included)
 * or is malformed:
 *   - the header: not "aag" or "aig", fewer than 5 or more than 9 numbers,
 *     M too large for 32-bit literals, M below I + L + A (ASCII) or other
 *     than I + L + A (binary), J or F not 0, or counts that the rest of the
 *     file is too short to hold (refused before anything is allocated for
 *     them; a binary file, whose inputs take no bytes, may also declare at
 *     most 65536 + 4 inputs per byte of the file);
 *   - a line with the wrong count of numbers, a number that is not decimal
 *     or too large, a character out of place, the file ending early;
 *   - a literal above 2 M + 1; an input, latch or AND literal that is odd or
 *     constant; a variable defined twice; a reset other than 0, 1 or the
 *     latch's literal; a literal whose variable nothing defines; AND gates
 *     that read each other in a cycle (ASCII);
 *   - binary ANDs: a delta of 0, one that leaves the literal range, a
 *     number longer than 32 bits, the file ending inside a gate;
 *   - symbols: a line other than "i", "l", "o", "b" or "c" with a position,
 *     one space and a name (no NUL), a position beyond the items of its
 *     kind, a second symbol for an item; any other text after the ANDs
 *     that does not follow a "c" line.
 * In the ASCII form the faults of single lines come first in file order,
 * then variables defined twice, then undefined literals, then cycles.
 * Nothing is left allocated on failure. */
ZORLE_TOOLS_API zorle_aiger *zorle_aiger_read(const char *path, zorle_aiger_error *error);

/** As zorle_aiger_read, on size bytes at data; source names them in
 * messages ("<memory>" when NULL). */
ZORLE_TOOLS_API zorle_aiger *zorle_aiger_parse(const void *data, size_t size, const char *source,
                                               zorle_aiger_error *error);

/** Releases a model from the reader; NULL is allowed. */
ZORLE_TOOLS_API void zorle_aiger_free(zorle_aiger *model);

/** The model's properties: the bad-state properties when it has any, else
 * the outputs.  Stores their literals in *literals and their names (an
 * array as above) in *names, where these are not NULL, and returns their
 * number. */
ZORLE_TOOLS_API uint32_t zorle_aiger_properties(const zorle_aiger *model, const uint32_t **literals,
                                                const char *const **names);

/** Writes model to out in the given form: the same model as it stands for
 * ASCII; for binary renumbered as that form requires (the inputs 1 .. I in
 * order, the latches I + 1 .. I + L in order, then the ANDs in an order
 * where each follows its inputs, M = I + L + A) and each AND written with
 * rhs0 >= rhs1.  Symbols and the comment section are written in both forms.
 * The B and C counts are written when either is not 0.  Reading the output
 * gives back the model (renumbered, for binary).
 *
 * The model may come from the reader or be filled in by hand: its
 * and_order and form are not read, and a name array may be NULL.  It is
 * checked as a file is, and a model that a file could not describe (the
 * faults listed with zorle_aiger_read, or a name that holds a newline) is
 * refused.  Returns 1, or 0 with *error filled in (when error is not NULL;
 * line 0 and offset -1, "SOURCE" left out) for such a model or when writing
 * failed. */
ZORLE_TOOLS_API int zorle_aiger_write(FILE *out, const zorle_aiger *model, zorle_aiger_form form,
                                      zorle_aiger_error *error);

/** As zorle_aiger_write, into memory: returns a buffer from malloc (release
 * it with free) holding *size bytes and a NUL after them, or NULL with
 * *error filled in. */
ZORLE_TOOLS_API char *zorle_aiger_write_buffer(const zorle_aiger *model, zorle_aiger_form form, size_t *size,
                                               zorle_aiger_error *error);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZORLE_AIGER_H */
