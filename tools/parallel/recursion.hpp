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
    ZORLE_STAT_TICKS(t0);
    collectIfDue();
    ZORLE_STAT_TICKS(t1);
    ZORLE_STAT_ONLY(const int32_t foaBefore = zorleNodeTable.foa;)
    start();
    ZORLE_STAT_TICKS(t2);
    ZORLE_STAT_ONLY(const uint64_t cpu2 = stats::cpu();)
    const Zorle_Edge r = body(Pool::instance().worker(0));
    ZORLE_STAT_ONLY(stats::calls.bodyCpu += stats::cpu() - cpu2;)
    ZORLE_STAT_TICKS(t3);
    ZORLE_STAT_ONLY(stats::ending.store(true, std::memory_order_relaxed);)
    finish();
    ZORLE_STAT_ONLY({
        stats::ending.store(false, std::memory_order_relaxed);
        stats::Calls &c = stats::calls;
        ++c.operations;
        c.collectTicks += t1 - t0;
        c.startTicks += t2 - t1;
        c.bodyTicks += t3 - t2;
        c.finishTicks += stats::now() - t3;
        const auto foa = static_cast<uint32_t>(zorleNodeTable.foa - foaBefore);
        const int k = foa < 16 ? 0 : foa < 256 ? 1 : foa < 4096 ? 2 : foa < 65536 ? 3 : 4;
        ++c.bySize[k];
        c.ticksBySize[k] += t3 - t2;
        c.foaBySize[k] += foa;
    })
    return r;
}

} // namespace zorle::par
