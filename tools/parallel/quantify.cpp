// quantify.cpp -- set quantification and the relational product on the
// pool's workers, after the one-worker walks of ../quantify.cpp: the same
// cases and the same entries of the tools' table, with the two cofactors'
// calls of a step forked.  Where the variable is quantified and the first
// call gives true, the second is dropped unless a thief has taken it.
#include "../cubes.hpp"
#include "operations.hpp"
#include "recursion.hpp"
#include "table.hpp"

namespace zorle::par {

namespace {

using tools::isConstant;
using tools::levelOf;

inline zorle_cache &cacheOf(const Task &t) noexcept { return *reinterpret_cast<zorle_cache *>(t.d); }
inline uintptr_t wordOf(zorle_cache &cache) noexcept { return reinterpret_cast<uintptr_t>(&cache); }

Zorle_Edge existsRec(Worker &w, zorle_cache &cache, Zorle_Edge f, Zorle_Edge cube);
Zorle_Edge relprodRec(Worker &w, zorle_cache &cache, Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube);

uintptr_t existsTask(Worker &w, const Task &t) { return word(existsRec(w, cacheOf(t), edgeOf(t.a), edgeOf(t.b))); }
uintptr_t relprodTask(Worker &w, const Task &t) {
    return word(relprodRec(w, cacheOf(t), edgeOf(t.a), edgeOf(t.b), edgeOf(t.c)));
}

// The or of the first call's result r0 with the second's, which task (when
// not null) may compute: dropped, when still ours, if r0 is true.
template <class Second>
Zorle_Edge orOfBoth(Worker &w, Task *task, Zorle_Edge r0, Second second) {
    if (task == nullptr) return tools::sameEdge(r0, zorle_termTrue) ? r0 : orEdges(w, r0, second());
    if (reclaim(w, *task)) {
        if (tools::sameEdge(r0, zorle_termTrue)) return r0;
        return orEdges(w, r0, edgeOf(task->fn(w, *task)));
    }
    return orEdges(w, r0, edgeOf(task->result));
}

Zorle_Edge existsExpand(Worker &w, zorle_cache &cache, Zorle_Edge f, Zorle_Edge cube, int32_t top) {
    const Zorle_Edge f0 = tools::low(f), f1 = tools::high(f);
    if (levelOf(cube) == top) {
        const Zorle_Edge rest = cube.node->thenEdge;
        Task *task = spawn(w, existsTask, word(f1), word(rest), 0, wordOf(cache));
        const Zorle_Edge r0 = existsRec(w, cache, f0, rest);
        return orOfBoth(w, task, r0, [&] { return existsRec(w, cache, f1, rest); });
    }
    Task *task = spawn(w, existsTask, word(f1), word(cube), 0, wordOf(cache));
    const Zorle_Edge e = existsRec(w, cache, f0, cube);
    const Zorle_Edge t = task != nullptr ? edgeOf(sync(w, *task)) : existsRec(w, cache, f1, cube);
    return findOrAdd(w, f.node->variable, e, t);
}

Zorle_Edge existsRec(Worker &w, zorle_cache &cache, Zorle_Edge f, Zorle_Edge cube) {
    if (isConstant(f)) return f;
    const int32_t top = levelOf(f);
    cube = tools::cubeFrom(cube, top);
    if (isConstant(cube)) return f;
    const uintptr_t kf = zorle_cache::key(f), kc = zorle_cache::key(cube);
    Zorle_Edge r = tableFind(*w.store, cache, zorle_cache::exists, kf, 0, kc);
    if (r.node != nullptr) return r;
    if (beyondBudget(w)) [[unlikely]]
        r = deep::continueDeeper([&] { return existsExpand(w, cache, f, cube, top); });
    else
        r = existsExpand(w, cache, f, cube, top);
    tableStore(cache, zorle_cache::exists, kf, 0, kc, r);
    return r;
}

Zorle_Edge relprodExpand(Worker &w, zorle_cache &cache, Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube, int32_t top) {
    const bool fTop = levelOf(f) == top, gTop = levelOf(g) == top;
    const Zorle_Variable v = (fTop ? f : g).node->variable;
    const Zorle_Edge f0 = fTop ? tools::low(f) : f, f1 = fTop ? tools::high(f) : f;
    const Zorle_Edge g0 = gTop ? tools::low(g) : g, g1 = gTop ? tools::high(g) : g;
    if (levelOf(cube) == top) {
        const Zorle_Edge rest = cube.node->thenEdge;
        Task *task = spawn(w, relprodTask, word(f1), word(g1), word(rest), wordOf(cache));
        const Zorle_Edge r0 = relprodRec(w, cache, f0, g0, rest);
        return orOfBoth(w, task, r0, [&] { return relprodRec(w, cache, f1, g1, rest); });
    }
    Task *task = spawn(w, relprodTask, word(f1), word(g1), word(cube), wordOf(cache));
    const Zorle_Edge e = relprodRec(w, cache, f0, g0, cube);
    const Zorle_Edge t = task != nullptr ? edgeOf(sync(w, *task)) : relprodRec(w, cache, f1, g1, cube);
    return findOrAdd(w, v, e, t);
}

Zorle_Edge relprodRec(Worker &w, zorle_cache &cache, Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube) {
    using tools::sameEdge;
    if (sameEdge(f, zorle_termFalse) || sameEdge(g, zorle_termFalse)) return zorle_termFalse;
    if (f.node == g.node) return f.mark == g.mark ? existsRec(w, cache, f, cube) : zorle_termFalse;
    if (sameEdge(f, zorle_termTrue)) return existsRec(w, cache, g, cube);
    if (sameEdge(g, zorle_termTrue)) return existsRec(w, cache, f, cube);
    const int32_t lf = levelOf(f), lg = levelOf(g);
    const int32_t top = lf < lg ? lf : lg;
    cube = tools::cubeFrom(cube, top);
    if (isConstant(cube)) return ite(w, f, g, zorle_termFalse);
    // The product is symmetric: one entry serves both argument orders.
    if (zorle_cache::key(f) > zorle_cache::key(g)) std::swap(f, g);
    const uintptr_t kf = zorle_cache::key(f), kg = zorle_cache::key(g), kc = zorle_cache::key(cube);
    Zorle_Edge r = tableFind(*w.store, cache, zorle_cache::relprod, kf, kg, kc);
    if (r.node != nullptr) return r;
    if (beyondBudget(w)) [[unlikely]]
        r = deep::continueDeeper([&] { return relprodExpand(w, cache, f, g, cube, top); });
    else
        r = relprodExpand(w, cache, f, g, cube, top);
    tableStore(cache, zorle_cache::relprod, kf, kg, kc, r);
    return r;
}

} // namespace

Zorle_Edge exists(zorle_cache &cache, Zorle_Edge f, Zorle_Edge vars) {
    const Zorle_Edge r = run("zorle_exists", [&](Worker &w) { return existsRec(w, cache, f, vars); });
    addTableCounts(cache);
    return r;
}

Zorle_Edge relprod(zorle_cache &cache, Zorle_Edge f, Zorle_Edge g, Zorle_Edge vars) {
    const Zorle_Edge r = run("zorle_relprod", [&](Worker &w) { return relprodRec(w, cache, f, g, vars); });
    addTableCounts(cache);
    return r;
}

} // namespace zorle::par
