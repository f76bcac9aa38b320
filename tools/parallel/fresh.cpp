// fresh.cpp -- refreshing on the pool's workers (zorle_fresh): the walk of
// Zorle_Fresh, which stamps every node below f that is neither fortified
// nor fresh, with a node's then side a task of its own where both sides
// need the walk.  Each node is claimed by the worker whose exchange of its
// stamp finds it stale, so no part of the graph is walked twice; the stamps
// that result are the ones Zorle_Fresh gives.  Nothing is made, so nothing
// is collected first and the store's start and end are not needed.
#include "graph.hpp"
#include "large_stack.hpp"
#include "operations.hpp"
#include "recursion.hpp"
#include "store.hpp"
#include "zorle_tools.h"

namespace zorle::par {

namespace {

void freshFrom(Worker &w, Zorle_Node *n, int32_t generation);

uintptr_t freshTask(Worker &w, const Task &t) {
    freshFrom(w, reinterpret_cast<Zorle_Node *>(t.a), static_cast<int32_t>(t.b));
    return 0;
}

// This worker's claim on n: true when n was stale and is now fresh.
inline bool claim(Zorle_Node *n, int32_t generation) noexcept {
    if (isOK(n, generation)) return false;
    const int32_t was = __atomic_exchange_n(&n->count, generation, __ATOMIC_RELAXED);
    return was != 0 && was != generation;
}

void freshBelow(Worker &w, Zorle_Node *n, int32_t generation);

// n has been claimed: its successors follow, the then side spawned where
// both are stale, the else side walked on here.
void freshFrom(Worker &w, Zorle_Node *n, int32_t generation) {
    if (claim(n, generation)) freshBelow(w, n, generation);
}

void freshBelow(Worker &w, Zorle_Node *n, int32_t generation) {
    for (;;) {
        Zorle_Node *const t = n->thenEdge.node, *const e = n->elseEdge.node;
        const bool thenStale = !isOK(t, generation), elseStale = !isOK(e, generation);
        if (thenStale && elseStale) {
            if (beyondBudget(w)) [[unlikely]] {
                deep::continueDeeper([&] { freshBelow(w, n, generation); });
                return;
            }
            Task *task = spawn(w, freshTask, reinterpret_cast<uintptr_t>(t), static_cast<uintptr_t>(generation), 0, 0);
            if (claim(e, generation)) freshBelow(w, e, generation);
            if (task != nullptr)
                sync(w, *task);
            else
                freshFrom(w, t, generation);
            return;
        }
        Zorle_Node *const next = thenStale ? t : e;
        if (!(thenStale || elseStale) || !claim(next, generation)) return;
        n = next;
    }
}

} // namespace

} // namespace zorle::par

using namespace zorle;

extern "C" {

ZORLE_TOOLS_API void zorle_fresh(Zorle_Edge f) {
    if (f.node == nullptr) [[unlikely]]
        tools::argumentError("ERROR (zorle_fresh): f = NULL!\n");
    const int32_t generation = zorleCount;
    if (tools::isOK(f.node)) return;
    if (!par::parallel()) {
        Zorle_Fresh(f);
        return;
    }
    const deep::Budget budget("zorle_fresh");
    par::Pool &pool = par::Pool::instance();
    pool.begin();
    par::Worker &w = pool.worker(0);
    if (par::claim(f.node, generation)) par::freshBelow(w, f.node, generation);
    pool.end();
}

} // extern "C"
