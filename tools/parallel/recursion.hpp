// recursion.hpp -- what the operations on several workers share inside the
// companion library: ITE's recursion on a worker, the join of two cofactors
// under a variable, and the start of one operation on the pool (run()).
#pragma once

#include "large_stack.hpp"
#include "graph.hpp"
#include "pool.hpp"
#include "store.hpp"

namespace zorle::par {

// ITE on worker w, its arguments OK: the recursion behind zorle_ite.
Zorle_Edge ite(Worker &w, Zorle_Edge f, Zorle_Edge g, Zorle_Edge h);

inline Zorle_Edge orEdges(Worker &w, Zorle_Edge a, Zorle_Edge b) { return ite(w, a, zorle_termTrue, b); }

// The function that is t where v is 1 and e where v is 0 (graph.hpp's
// join, on the worker).
inline Zorle_Edge join(Worker &w, Zorle_Variable v, Zorle_Edge t, Zorle_Edge e) {
    const int32_t order = tools::orderOf(v);
    if (tools::levelOf(t) > order && tools::levelOf(e) > order) return findOrAdd(w, v, e, t);
    return ite(w, zorleVariableTable.table[v].term, t, e);
}

// Worker 0 runs on the client's stack: past its budget a recursion goes on
// on the large stack.  A pool thread's stack (64 MiB) holds some 300 000
// levels; a recursion beyond them ends the process (tooDeep()).
inline bool beyondBudget(const Worker &w) noexcept {
    if (w.id == 0) return deep::beyondBudget();
    if (deep::stackPointer() < w.stackLimit) [[unlikely]]
        tooDeep();
    return false;
}

// One operation on the pool: the collection a find-or-add would start at
// full blocks, made first, at the one safe point the operation has, when
// the free records would not hold what the last operation made
// (collectIfDue); then the shared store's start, body on worker 0 (the
// calling thread) while the others steal, and the store's end.
template <class Body>
Zorle_Edge run(const char *tool, Body &&body) {
    const deep::Budget budget(tool);
    collectIfDue();
    start();
    const Zorle_Edge r = body(Pool::instance().worker(0));
    finish();
    return r;
}

} // namespace zorle::par
