/*
 * zorle.h -- the public C interface of libzorle.
 *
 * libzorle represents Boolean functions as reduced ordered binary decision
 * diagrams with complement edges.  There is one package instance per
 * process; all of its state lives in the exported globals declared here.
 *
 * Conventions that hold for every declaration below:
 *   - Functions are passed and returned as Zorle_Edge values.
 *   - Boolean values (marks, predicate results, the restriction value) are
 *     one byte, 0 or 1.
 *   - Every error is fatal.  An argument error writes one line beginning with
 *     "ERROR (" and the function's name to standard output, waits 5 seconds
 *     and ends the process with status 1.  An allocation failure writes its
 *     message to standard error and ends the process with status 1 at once.
 *     Nothing returns an error code.
 *   - A node is OK when its generation stamp is 0 (fortified) or equal to
 *     zorleCount (fresh).  Operations that make nodes refuse edges to nodes
 *     that are not OK.
 *   - Any call that makes nodes may run the garbage collector first, which
 *     frees the nodes that are neither fortified nor fresh.
 *   - Zorle_Init comes before every other call; between Zorle_Exit and the
 *     next Zorle_Init only the three configuration globals may be assigned.
 *   - Depth is no limit: ITE and the one-variable operations recurse on the
 *     caller's stack for 256 KiB, which it must have free, then go on on a
 *     large stack of the package's own (1 GiB of address space, reserved at
 *     the first deep call); using that up is fatal ("Zorle_ITE: the
 *     recursion is too deep for the package's stack!", named after the call
 *     made, on standard error).  The walks below refreshing, fortifying,
 *     selection and the measures keep their stack in memory.
 *
 * The header compiles as C99 and as C++.
 */
#ifndef ZORLE_H
#define ZORLE_H

#include <stdint.h>

#include "zorle_version.h"

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(ZORLE_BUILDING_LIBRARY)
#    define ZORLE_API __declspec(dllexport)
#  else
#    define ZORLE_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && __GNUC__ >= 4
#  define ZORLE_API __attribute__((visibility("default")))
#else
#  define ZORLE_API
#endif

/* Marks a result that is pointless to drop (C++17 and C23 only). */
#if defined(__cplusplus) && __cplusplus >= 201703L
#  define ZORLE_NODISCARD [[nodiscard]]
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ > 201710L
#  define ZORLE_NODISCARD [[nodiscard]]
#else
#  define ZORLE_NODISCARD
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------ */

/* Index into the variable table.  Entry 0 is the constant "1"; variables
 * are numbered 1, 2, 3, ... in the order of their creation. */
typedef int32_t Zorle_Variable;

typedef struct Zorle_Node Zorle_Node;

/* The handle of a Boolean function.  With mark 1 the edge denotes the
 * complement of the function rooted at node.  Two edges are the same
 * function exactly when both fields are equal. */
typedef struct Zorle_Edge {
    Zorle_Node *node;
    unsigned char mark;
} Zorle_Edge;

/* A node of the unique table.
 *   prev      previous node of its bucket chain; for the first node of a
 *             chain it designates the bucket's head slot as if that slot
 *             were the next field of a node
 *   next      next node of the bucket chain, NULL at its end
 *   list      next node of the node list or of the free list
 *   variable  the node's variable
 *   elseEdge  successor for variable value 0
 *   thenEdge  successor for variable value 1; its mark is always 0
 *   count     generation stamp: 0 fortified, zorleCount fresh, any other
 *             non-negative value obsolete, negative while a traversal has
 *             selected the node (it then holds the complement of the stamp)
 */
struct Zorle_Node {
    Zorle_Node *prev;
    Zorle_Node *next;
    Zorle_Node *list;
    Zorle_Variable variable;
    Zorle_Edge elseEdge;
    Zorle_Edge thenEdge;
    int32_t count;
};

/* One entry of the variable table. */
typedef struct Zorle_VariableEntry {
    char *name;          /* the table's own copy of the name */
    int32_t order;       /* position in the order; smaller lies nearer the root */
    Zorle_Edge term;     /* the variable alone; zorle_termNull in entry 0 */
    unsigned char value; /* 1 in entry 0, 0 in every variable; never read */
} Zorle_VariableEntry;

/* The variable table: size entries, reallocated one larger per variable,
 * so pointers into it do not survive the creation of a variable. */
typedef struct Zorle_VariableTable {
    Zorle_VariableEntry *table;
    int32_t size;
} Zorle_VariableTable;

/* The header of the node table.  All counters are 32-bit and wrap around. */
typedef struct Zorle_NodeTable {
    Zorle_Node **table;      /* size + 1 slots: buckets 0..size-1, then the
                                constant node; bucket 0 stays empty */
    Zorle_Node **blocktable; /* blocknumber pointers to node blocks */
    int32_t size;            /* buckets, bucket 0 included */
    int32_t max;             /* highest num since start-up */
    int32_t num;             /* nodes in the table, the constant included */
    int32_t numf;            /* fortifications made */
    int32_t foa;             /* find-or-add calls past their checks */
    int32_t compare;         /* chain nodes passed over by searches */
    int32_t add;             /* nodes made */
    int32_t garbage;         /* collections that examined nodes */
    int32_t generated;       /* node records allocated in blocks */
    int32_t blocknumber;     /* node blocks allocated */
} Zorle_NodeTable;

/* The header of a computed table (zorleIteCache and zorleEAxCache).
 * table points to size entries of Zorle_IteEntry or Zorle_EAxEntry. */
typedef struct Zorle_Cache {
    void *table;
    int32_t size;
    int32_t search;    /* lookups */
    int32_t find;      /* hits */
    int32_t overwrite; /* stores into an entry that was valid */
} Zorle_Cache;

/* An entry of the ITE computed table.  f and g are stored without marks:
 * after normalisation both are 0. */
typedef struct Zorle_IteEntry {
    Zorle_Node *f;
    Zorle_Node *g;
    Zorle_Node *h;
    Zorle_Edge result;   /* before the complement flag is applied */
    unsigned char hmark;
    unsigned char ok;    /* 1 when the entry holds a valid result */
} Zorle_IteEntry;

/* An entry of the quantification cache.  The package only invalidates
 * entries (ok = 0) whose f or result is no longer alive; variable and kind
 * are for the client's use and never read or written by the package. */
typedef struct Zorle_EAxEntry {
    Zorle_Node *f;
    Zorle_Variable variable;
    Zorle_Edge result;
    unsigned char kind;
    unsigned char ok;
} Zorle_EAxEntry;

/* A cache invalidation callback: run by every collection before any node
 * is examined; it must mark invalid the entries that name a node that is
 * not OK. */
typedef void (*Zorle_CacheCallback)(void);

/* A node of the cache list, run first to last. */
typedef struct Zorle_CacheListNode {
    struct Zorle_CacheListNode *next;
    Zorle_CacheCallback gc;
} Zorle_CacheListNode;

/* ------------------------------------------------------------------------
 * Exported globals
 * ------------------------------------------------------------------------ */

/* Initial values of the configuration globals (all three are primes). */
#define ZORLE_DEFAULT_BLOCK_SIZE 50021
#define ZORLE_DEFAULT_ITE_CACHE_SIZE 500057
#define ZORLE_DEFAULT_EAX_CACHE_SIZE 100043

/* Configuration, read by Zorle_Init.  zorleBlockSize is the number of
 * buckets (fixed at start-up, at least 2) and the number of node records of
 * every block; find-or-add reads it again for each further block (then at
 * least 1).  zorleIteCacheSize: entries of the ITE table, at least 1.
 * zorleEAxCacheSize: entries of the quantification cache, at least 0.
 * Values outside these limits end the process with a message on standard
 * error. */
extern ZORLE_API int32_t zorleBlockSize;    /* 50021 */
extern ZORLE_API int32_t zorleIteCacheSize; /* 500057 */
extern ZORLE_API int32_t zorleEAxCacheSize; /* 100043 */

/* The constant functions, {NULL, 0} until start-up:
 * zorle_termTrue = {constant node, 0}, zorle_termFalse = {constant node, 1},
 * zorle_termNull = {NULL, 0} ("no function"). */
extern ZORLE_API Zorle_Edge zorle_termTrue;
extern ZORLE_API Zorle_Edge zorle_termFalse;
extern ZORLE_API Zorle_Edge zorle_termNull;

extern ZORLE_API Zorle_VariableTable zorleVariableTable; /* {NULL, 0} */
extern ZORLE_API Zorle_NodeTable zorleNodeTable;         /* all zero */
extern ZORLE_API Zorle_Cache zorleIteCache;              /* all zero */
extern ZORLE_API Zorle_Cache zorleEAxCache;              /* all zero */

/* The node list runs from zorleFirstNewNode through list to zorleNewNodes;
 * zorleFreshNodes is the boundary of the current generation within it;
 * zorleFreeNodes heads the free list.  All NULL until start-up. */
extern ZORLE_API Zorle_Node *zorleNewNodes;
extern ZORLE_API Zorle_Node *zorleFirstNewNode;
extern ZORLE_API Zorle_Node *zorleFreshNodes;
extern ZORLE_API Zorle_Node *zorleFreeNodes;

/* The current generation: 0 before start-up, 1 after it.  Never negative:
 * where it would pass INT32_MAX, Zorle_IncCounter renumbers the stamps
 * first (see there). */
extern ZORLE_API int32_t zorleCount;

/* The registered cache callbacks, NULL when there are none. */
extern ZORLE_API Zorle_CacheListNode *zorleCacheList;

/* ------------------------------------------------------------------------
 * Lifecycle
 * ------------------------------------------------------------------------ */

/* Starts the package from the configuration globals: buckets, the first node
 * block, the variable table holding entry "1", the constant node, and both
 * computed tables, whose callbacks it registers (ITE first).  Releases the
 * variable table of an earlier run.  Refuses configuration values outside
 * their limits before it changes anything.  Fatal on allocation failure. */
ZORLE_API void Zorle_Init(void);

/* Releases the node memory, the cache list and the computed tables.  The
 * variable table stays allocated until the next Zorle_Init. */
ZORLE_API void Zorle_Exit(void);

/* Returns a newly allocated copy of the version string "1.0"; the caller
 * releases it with free(). */
ZORLE_NODISCARD ZORLE_API char *Zorle_About(void);

/* Appends gc to the cache list; every collection runs it before it frees
 * anything.  Fatal on allocation failure (message on standard output). */
ZORLE_API void Zorle_AddCache(Zorle_CacheCallback gc);

/* ------------------------------------------------------------------------
 * Edge and node accessors -- none checks its argument; the node of every
 * edge passed must not be NULL.
 * ------------------------------------------------------------------------ */

/* 1 when f's node is fortified or fresh. */
ZORLE_NODISCARD ZORLE_API unsigned char Zorle_isOK(Zorle_Edge f);
/* The node's stored then edge; f's mark is not applied. */
ZORLE_NODISCARD ZORLE_API Zorle_Edge Zorle_GetThen(Zorle_Edge f);
/* The node's stored else edge; f's mark is not applied. */
ZORLE_NODISCARD ZORLE_API Zorle_Edge Zorle_GetElse(Zorle_Edge f);
/* The node's variable; 0 for the constant node. */
ZORLE_NODISCARD ZORLE_API Zorle_Variable Zorle_GetVariable(Zorle_Edge f);
/* The complement of f. */
ZORLE_NODISCARD ZORLE_API Zorle_Edge Zorle_NOT(Zorle_Edge f);
/* f, complemented when mark is 1. */
ZORLE_NODISCARD ZORLE_API Zorle_Edge Zorle_TransferMark(Zorle_Edge f, unsigned char mark);
/* Selects f's node (a non-negative stamp becomes its complement). */
ZORLE_API void Zorle_SelectNode(Zorle_Edge f);
/* Deselects f's node (a negative stamp becomes its complement). */
ZORLE_API void Zorle_DeselectNode(Zorle_Edge f);
/* 1 when f's node is selected. */
ZORLE_NODISCARD ZORLE_API unsigned char Zorle_isSelected(Zorle_Edge f);

/* ------------------------------------------------------------------------
 * Nodes and generations
 * ------------------------------------------------------------------------ */

/* Finds or makes the node for (v, pf, pt) and returns the function that is
 * pt where v is 1 and pf where v is 0; equal triples give equal edges, and
 * the then edge of every node is regular.  Returns pf when pf equals pt.
 * Refuses pf, then pt, when its node is not OK ("Bad pf" / "Bad pt").
 * Checks neither v nor the variable order.  May collect garbage and
 * allocate a further node block; fatal when that allocation fails. */
ZORLE_NODISCARD ZORLE_API Zorle_Edge Zorle_FoaNode(Zorle_Variable v, Zorle_Edge pf, Zorle_Edge pt);

/* Brings f's node and every node below it that is not OK into the current
 * generation.  Checks nothing. */
ZORLE_API void Zorle_Fresh(Zorle_Edge f);

/* Opens a new generation: everything neither fortified nor refreshed from
 * now on becomes collectable.  Once in 2^31 generations, where zorleCount
 * would pass INT32_MAX, it first renumbers the stamp of every node in the
 * table, keeping each node's state (obsolete stamps become 1, fresh ones 2,
 * selected ones hold the complement of theirs), and goes on from 3. */
ZORLE_API void Zorle_IncCounter(void);

/* Makes f's node and every node below it permanent.  Checks nothing. */
ZORLE_API void Zorle_Fortify(Zorle_Edge f);

/* Runs a collection: the cache callbacks, then the obsolete nodes of the
 * older generations go to the free list.  Does nothing when no older
 * generation is left to examine. */
ZORLE_API void Zorle_Garbage(void);

/* ------------------------------------------------------------------------
 * Variables -- the order of creation is the variable order.
 * ------------------------------------------------------------------------ */

/* Returns the function of the variable called name, creating the variable
 * (a fortified node) when no entry has this name.  Names are compared
 * exactly; the table keeps its own copy.  Fatal on allocation failure. */
ZORLE_API Zorle_Edge Zorle_FoaTerminal(const char *name);
/* The function of the variable called name, or zorle_termNull. */
ZORLE_NODISCARD ZORLE_API Zorle_Edge Zorle_FindTerminal(const char *name);
/* The name of f's node's variable ("1" for the constant), the table's own
 * string. */
ZORLE_NODISCARD ZORLE_API char *Zorle_GetVariableName(Zorle_Edge f);
/* The first character of that name. */
ZORLE_NODISCARD ZORLE_API char Zorle_GetVariableChar(Zorle_Edge f);
/* The name of entry i, 0 <= i < zorleVariableTable.size. */
ZORLE_NODISCARD ZORLE_API char *Zorle_GetIthVariableName(Zorle_Variable i);
/* The order of f's node's variable; the largest for the constant. */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_GetVariableOrder(Zorle_Edge f);

/* ------------------------------------------------------------------------
 * Boolean operations -- all may collect garbage.
 * ------------------------------------------------------------------------ */

/* if f then g else h.  Refuses a NULL node ("f = NULL!", "g = NULL!",
 * "h = NULL!"), then a node that is not OK ("Bad f", "Bad g", "Bad h").
 * Where every node of a recursive call is of variable 0, the constant's
 * (only Zorle_FoaNode, which checks no variable, gives other nodes that
 * variable), the constant's null successors become cofactors, and the
 * recursion refuses them with the same NULL messages. */
ZORLE_NODISCARD ZORLE_API Zorle_Edge Zorle_ITE(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h);

/* The four operations on one variable below walk f from its root down to v
 * along every path, with no cache of their own, as the interface defines
 * them: a node above v is visited once for every path that reaches it, so
 * the time grows with the number of paths, not of nodes, and can double
 * with every variable above v (restricting the last variable of parity of
 * 30 variables, a function of 31 nodes, walks 2^29 paths).  For functions
 * of more than a few variables use the companion library's cached
 * counterparts (zorle_tools.h), linear in the nodes above v:
 * zorle_restrict, zorle_exists and zorle_forall with the variable's term as
 * the set, and zorle_compose.  The C++ members (zorle_tools.hpp) use those. */

/* f with variable v fixed to value (any non-zero value counts as 1).  Walks
 * every path; see above. */
ZORLE_NODISCARD ZORLE_API Zorle_Edge Zorle_Restrict(Zorle_Edge f, Zorle_Variable v, unsigned char value);
/* For all v: f.  Walks every path; see above. */
ZORLE_NODISCARD ZORLE_API Zorle_Edge Zorle_A(Zorle_Edge f, Zorle_Variable v);
/* There exists v: f.  Walks every path; see above. */
ZORLE_NODISCARD ZORLE_API Zorle_Edge Zorle_E(Zorle_Edge f, Zorle_Variable v);
/* f with g put in place of v; g must be OK and is checked by Zorle_ITE
 * only where f depends on v.  Walks every path; see above. */
ZORLE_NODISCARD ZORLE_API Zorle_Edge Zorle_Compose(Zorle_Edge f, Zorle_Variable v, Zorle_Edge g);
/* The four above refuse a NULL node ("f = NULL!"), then a node that is not
 * OK ("Bad f"); for a non-constant f they refuse a v that is not an index
 * of the variable table ("Bad v = %d", with v's value). */

/* ------------------------------------------------------------------------
 * Statistics -- read-only, callable at any time while started.
 * ------------------------------------------------------------------------ */

ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeTableSize(void);        /* buckets */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeTableMax(void);         /* peak num */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeTableNum(void);         /* nodes now */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeTableNumF(void);        /* fortifications */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeTableFOA(void);         /* find-or-add calls */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeTableCompare(void);     /* chain nodes passed */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeTableAdd(void);         /* nodes made */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeTableGarbage(void);     /* collections */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeTableGenerated(void);   /* records allocated */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeTableBlockNumber(void); /* blocks allocated */

/* Non-empty buckets; 0 when size <= 0. */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_ListUsed(void);
/* Length of the longest chain; 0 when size <= 0. */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_ListMaxLength(void);
/* Nodes in chains per non-empty bucket; NaN when there is none.  Counted
 * exactly and divided once: equal to the single-precision sum divided in
 * single precision wherever that sum is below 2^24. */
ZORLE_NODISCARD ZORLE_API float Zorle_ListAvgLength(void);

ZORLE_NODISCARD ZORLE_API int32_t Zorle_IteCacheFind(void);      /* ITE hits */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_IteCacheOverwrite(void); /* ITE overwrites */

/* ------------------------------------------------------------------------
 * Graph measures -- check nothing; marks play no part.  While a selection
 * is in place no operation that checks arguments or makes nodes may run.
 * ------------------------------------------------------------------------ */

/* Selects f's node and every node reachable from it through nodes that
 * were not selected. */
ZORLE_API void Zorle_NodeSelect(Zorle_Edge f);
/* Deselects f's node and every node reachable from it through selected
 * nodes. */
ZORLE_API void Zorle_NodeRepair(Zorle_Edge f);
/* Distinct nodes reachable from f, the constant included; 0 for
 * zorle_termNull.  Leaves every stamp as it found it. */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeNumber(Zorle_Edge f);
/* Largest level on any path, f's node at level 1.  Walks every path. */
ZORLE_NODISCARD ZORLE_API int32_t Zorle_NodeMaxLevel(Zorle_Edge f);
/* Average level over all visits of a walk of every path; NaN for
 * zorle_termNull.  Walks every path.  The sum of levels and the visits are
 * counted exactly and divided once: equal to the single-precision sum
 * divided in single precision wherever that sum is below 2^24. */
ZORLE_NODISCARD ZORLE_API float Zorle_NodeAvgLevel(Zorle_Edge f);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZORLE_H */
