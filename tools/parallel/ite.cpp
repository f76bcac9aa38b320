// ite.cpp -- ITE on the pool's workers (zorle_ite, zorle_apply): the core's
// rules and computed table, with both cofactors' calls of a step run by two
// workers when a thief takes the second, and the table's entries written
// under a version word so that a reader never takes a torn one.
#include <cstddef>
#include <cstdint>

#include "../../src/ops/ite_rules.hpp"
#include "large_stack.hpp"
#include "graph.hpp"
#include "operations.hpp"
#include "recursion.hpp"
#include "store.hpp"
#include "zorle_tools.h"

namespace zorle::par {

namespace {

// ---- the computed table's entries ------------------------------------------
//
// The entry records are the interface's own (48 bytes: f, g, h, the result
// edge, hmark and ok, then padding).  The version word lives in the last
// four bytes of padding: odd while a worker writes the entry, and two
// higher after each write.  A reader reads it, the fields, and the word
// again; a write begun meanwhile makes it miss.  A writer that finds the
// entry being written drops its result: the table stays lossy.  The core's
// ITE writes entries only between operations, when no worker reads them.
constexpr size_t kVersionOffset = 44;
static_assert(sizeof(Zorle_IteEntry) == 48 && offsetof(Zorle_IteEntry, ok) < kVersionOffset,
              "the version word lies in the entry's padding");

inline uint32_t *versionOf(Zorle_IteEntry &e) noexcept {
    return reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(&e) + kVersionOffset);
}

// The fields are read with acquire and written with release (plain moves
// on x86): a reader that reads a field a writer has written sees that
// writer's version too, so its second look at the version tells.
template <class T>
inline T load(const T &field) noexcept {
    return __atomic_load_n(&field, __ATOMIC_ACQUIRE);
}
template <class T>
inline void put(T &field, T value) noexcept {
    __atomic_store_n(&field, value, __ATOMIC_RELEASE);
}

inline bool lookup(Zorle_IteEntry &e, Zorle_Edge f, Zorle_Edge g, Zorle_Edge h, Zorle_Edge &r) noexcept {
    uint32_t *const version = versionOf(e);
    const uint32_t before = __atomic_load_n(version, __ATOMIC_ACQUIRE);
    if ((before & 1) != 0) return false;
    const bool match = load(e.ok) == 1 && load(e.f) == f.node && load(e.g) == g.node && load(e.h) == h.node &&
                       load(e.hmark) == h.mark;
    r = Zorle_Edge{load(e.result.node), load(e.result.mark)};
    return match && __atomic_load_n(version, __ATOMIC_RELAXED) == before;
}

inline void store([[maybe_unused]] int32_t id, WorkerStore &s, Zorle_IteEntry &e, Zorle_Edge f, Zorle_Edge g,
                  Zorle_Edge h, Zorle_Edge r) noexcept {
    uint32_t *const version = versionOf(e);
    uint32_t before = __atomic_load_n(version, __ATOMIC_RELAXED);
    if ((before & 1) != 0 ||
        !__atomic_compare_exchange_n(version, &before, before + 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
        ZORLE_STAT(id, entryDrops, 1);
        return;
    }
    if (load(e.ok) == 1)
        ++s.overwrite;
    else
        put(e.ok, static_cast<unsigned char>(1));
    put(e.f, f.node);
    put(e.g, g.node);
    put(e.h, h.node);
    put(e.hmark, h.mark);
    put(e.result.node, r.node);
    put(e.result.mark, r.mark);
    __atomic_store_n(version, before + 2, __ATOMIC_RELEASE);
}

// ---- the recursion
// -----------------------------------------------------------

inline void cofactors(Zorle_Edge x, Zorle_Variable top, Zorle_Edge &x1, Zorle_Edge &x0) noexcept {
    if (x.node->variable == top) {
        x1 = core::transferMark(x.node->thenEdge, x.mark);
        x0 = core::transferMark(x.node->elseEdge, x.mark);
    } else {
        x1 = x0 = x;
    }
}

// The lines of a node's variable and successors: a record is not aligned
// to lines, and they may lie on two.
inline void prefetchNode(const Zorle_Node *n) noexcept {
    __builtin_prefetch(&n->variable);
    __builtin_prefetch(&n->thenEdge.mark);
}

// The limits of zorle_apply_limited's calls, or null: once a worker finds
// them reached, every step gives up and results without node come back.
Zorle_Edge iteRecur(Worker &w, Zorle_Edge f, Zorle_Edge g, Zorle_Edge h, Limits *limits);

uintptr_t iteTask(Worker &w, const Task &t) {
    return word(iteRecur(w, edgeOf(t.a), edgeOf(t.b), edgeOf(t.c), reinterpret_cast<Limits *>(t.d)));
}

// Cofactors on variable 0, the constant's: only Zorle_FoaNode makes nodes
// of it besides the constant, whose null successors the recursion refuses
// with ITE's messages, as the core's does.
[[gnu::cold]] void refuseNullCofactors(const Zorle_Edge (&x)[6]) {
    static const char *const names[] = {"f", "g", "h", "f", "g", "h"};
    for (int i = 0; i < 6; ++i)
        if (x[i].node == nullptr) tools::argumentError("ERROR (Zorle_ITE): %s = NULL!\n", names[i]);
}

Zorle_Edge expand(Worker &w, Zorle_Edge f, Zorle_Edge g, Zorle_Edge h, Zorle_IteEntry &slot, bool c, Limits *limits) {
    Zorle_Node *const one = shared.one;
    const Zorle_Variable vf = f.node->variable, vg = g.node->variable, vh = h.node->variable;
    const int32_t of = tools::orderOf(vf), og = tools::orderOf(vg), oh = tools::orderOf(vh);
    Zorle_Variable top;
    if (of < og || g.node == one)
        top = (of < oh || h.node == one) ? vf : vh;
    else
        top = (og <= oh || h.node == one) ? vg : vh;
    Zorle_Edge f1, f0, g1, g0, h1, h0;
    cofactors(f, top, f1, f0);
    cofactors(g, top, g1, g0);
    cofactors(h, top, h1, h0);
    if (top == 0) [[unlikely]]
        refuseNullCofactors({f1, g1, h1, f0, g0, h0});
    Zorle_Edge t, e;
    const bool thenDone = core::terminal(f1, g1, h1, one, t);
    const bool elseDone = core::terminal(f0, g0, h0, one, e);
    if (!thenDone && !elseDone) {
        // The else call's entry and nodes, fetched while the then call runs.
        {
            Zorle_Edge nf = f0, ng = g0, nh = h0, nr;
            bool nc;
            if (!core::normalise(nf, ng, nh, one, nr, nc)) {
                __builtin_prefetch(
                    &shared.ite[core::iteCacheIndex(w.store->entryIndex, nf.node, ng.node, nh.node, shared.iteSize)]);
                prefetchNode(nf.node);
                prefetchNode(ng.node);
                prefetchNode(nh.node);
            }
        }
        Task *task = spawn(w, iteTask, word(f0), word(g0), word(h0), reinterpret_cast<uintptr_t>(limits));
        t = iteRecur(w, f1, g1, h1, limits);
        e = task != nullptr ? edgeOf(sync(w, *task)) : iteRecur(w, f0, g0, h0, limits);
    } else {
        if (!thenDone) t = iteRecur(w, f1, g1, h1, limits);
        if (!elseDone) e = iteRecur(w, f0, g0, h0, limits);
    }
    if (t.node == nullptr || e.node == nullptr) [[unlikely]]
        return Zorle_Edge{nullptr, 0};
    const Zorle_Edge r = findOrAdd(w, top, e, t);
    store(w.id, *w.store, slot, f, g, h, r);
    return c ? core::complement(r) : r;
}

Zorle_Edge iteRecur(Worker &w, Zorle_Edge f, Zorle_Edge g, Zorle_Edge h, Limits *limits) {
    Zorle_Edge r;
    bool c;
    if (core::normalise(f, g, h, shared.one, r, c)) return r;
    WorkerStore &s = *w.store;
    Zorle_IteEntry &slot = shared.ite[core::iteCacheIndex(s.entryIndex, f.node, g.node, h.node, shared.iteSize)];
    // The step reads the three nodes' variables and successors once the
    // entry misses: their lines are fetched while the entry's is.
    prefetchNode(f.node);
    prefetchNode(g.node);
    prefetchNode(h.node);
    ++s.search;
    if (lookup(slot, f, g, h, r)) {
        ++s.find;
        fresh(s, r.node);
        return c ? core::complement(r) : r;
    }
    if (limits != nullptr && limits->over(w)) [[unlikely]]
        return Zorle_Edge{nullptr, 0};
    if (beyondBudget(w)) [[unlikely]]
        return deep::continueDeeper([&] { return expand(w, f, g, h, slot, c, limits); });
    return expand(w, f, g, h, slot, c, limits);
}

void checkArgument(const char *tool, const char *name, Zorle_Edge x) {
    if (x.node == nullptr) [[unlikely]]
        tools::argumentError("ERROR (%s): %s = NULL!\n", tool, name);
    if (!tools::isOK(x.node)) [[unlikely]]
        tools::argumentError("ERROR (%s): Bad %s\n", tool, name);
}

} // namespace

Zorle_Edge ite(Worker &w, Zorle_Edge f, Zorle_Edge g, Zorle_Edge h) { return iteRecur(w, f, g, h, nullptr); }

Zorle_Edge iteOnWorkers(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h, Limits *limits) {
    return run("zorle_ite", [&](Worker &w) { return iteRecur(w, f, g, h, limits); });
}

} // namespace zorle::par

using namespace zorle;

extern "C" {

ZORLE_TOOLS_API Zorle_Edge zorle_ite(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h) {
    static const char tool[] = "zorle_ite";
    par::checkArgument(tool, "f", f);
    par::checkArgument(tool, "g", g);
    par::checkArgument(tool, "h", h);
    if (!par::parallel()) return Zorle_ITE(f, g, h);
    return par::iteOnWorkers(f, g, h);
}

ZORLE_TOOLS_API Zorle_Edge zorle_apply(zorle_binary_op op, Zorle_Edge f, Zorle_Edge g) {
    static const char tool[] = "zorle_apply";
    if (op != ZORLE_OP_AND && op != ZORLE_OP_OR && op != ZORLE_OP_XOR)
        tools::argumentError("ERROR (%s): Bad op = %d\n", tool, static_cast<int>(op));
    par::checkArgument(tool, "f", f);
    par::checkArgument(tool, "g", g);
    Zorle_Edge t, e;
    switch (op) {
    case ZORLE_OP_AND: t = g, e = zorle_termFalse; break;
    case ZORLE_OP_OR: t = zorle_termTrue, e = g; break;
    default: t = Zorle_NOT(g), e = g; break;
    }
    if (!par::parallel()) return Zorle_ITE(f, t, e);
    return par::iteOnWorkers(f, t, e);
}

} // extern "C"
