// backend.hpp -- what the workloads ask of a BDD package, and the sizes and
// settings a run gives it.  A back end is a class with these members (Fn is
// the package's handle of a function, copied freely):
//
//   explicit B(const Sizes &)   starts the package; ~B() stops it
//   static bool reorders        whether sift() can be asked for
//   const char *name(), std::string version(), std::string sizes()
//   void declare(int n)         makes n variables, in this order
//   Fn var(int i), Fn one(), Fn zero()
//   Fn conj(Fn, Fn), disj(Fn, Fn), neg(Fn), exor(Fn, Fn), ite(Fn, Fn, Fn)
//   Fn exists(Fn f, int i)      f with variable i quantified out
//   void keep(Fn)               f lives until the end
//   void checkpoint(Fn)         only f and what was kept are needed later
//   std::vector<Fn> circuit(const zorle_circuit &, const CircuitWay &)
//                               the function of every signal, all kept;
//                               declares the inputs' variables in the way's
//                               order (most peers: buildCircuit in
//                               workloads.hpp)
//   bool sift(const CircuitWay &) automatic reordering with the way's
//                               method from now on, for the variables
//                               declared so far (the peers); false when
//                               the package has no such method
//   bool same(Fn, Fn)           the same function
//   Set set(vector<int>)        a set of variables (Set copied freely)
//   Fn existsSet(Fn, Set)       f with the set's variables quantified out
//   Fn relprod(Fn f, Fn g, Set) there exist the set's variables: f and g
//   Renaming renaming(vector<pair<int, int>>)
//                               puts the second variable of each pair in
//                               place of the first
//   Fn rename(Fn, Renaming)
//   double satcount(Fn)         satisfying assignments over the declared
//                               variables, as a double
//   int64_t nodes(Fn)           nodes of f's graph, as the package counts
//   Count count(Fn)             satisfying assignments over the declared
//                               variables
//   int64_t records()           node records the package has allocated
//   int64_t peakNodes()         most nodes alive at once, -1 when unknown
//   int64_t tableNodes()        nodes in the package's table now, as it
//                               counts its live nodes
//   int64_t reorderings()       reorderings done so far
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sizes for the package; 0 (-1 for the quantification cache) leaves the
// package's own default.
struct Sizes {
    int64_t nodes = 0;         // unique table buckets and node block (libzorle), initial node table (BuDDy)
    int64_t cache = 0;         // ITE computed table (libzorle), each operator cache (BuDDy)
    int64_t quantCache = -1;   // quantification cache (libzorle); 0 is an empty one
    int64_t maxIncrease = 0;   // largest growth of the node table (BuDDy)
    int64_t cacheRatio = 0;    // nodes per cache entry as the table grows (BuDDy)
    int64_t variables = 0;     // variables the workload declares, for per-variable tables (CUDD)
    int64_t workers = 1;       // worker threads, 0 for every core (Sylvan)
    int64_t expectedNodes = 0; // nodes expected alive at once, for the C++ sizing policy
    bool defaults = false;     // the package's own sizes, whatever the others say (the peers)
    bool growth = false;       // the C calls with the tables' growth switched on (libzorle)
};

// How a circuit is built: the variable of input order[k] at level k, and
// automatic reordering with method (from the order's start) when sift is
// set.  The threshold is libzorle's zorle_reorder_automatic_method; the
// peers start at their own thresholds unless peerThreshold is set.  With progress set, the time of every output's
// completion goes to standard output, so that a run cut off by its bounds
// still tells how far it came.
struct CircuitWay {
    std::vector<int32_t> order;
    bool sift = false;
    std::string method = "sift"; // a name of zorle_reorder_method_name
    int32_t threshold = 4004;
    bool peerThreshold = false; // the threshold given to the peers too
    bool progress = false;
};

// A satisfying-assignment count: always as a double, and exactly when the
// package can tell it and it fits 64 bits.
struct Count {
    double value = 0.0;
    bool exact = false;
    uint64_t exactValue = 0;
};
