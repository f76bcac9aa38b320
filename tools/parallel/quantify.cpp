// quantify.cpp -- set quantification and the relational product on the
// pool's workers, after the one-worker walks of ../quantify.cpp: the same
// cases and the same entries of the tools' table, with the two cofactors'
// calls of a step forked.  Where the variable is quantified and the first
// call gives true, the second is dropped unless a thief has taken it.  The
// checking jobs' image computations run here with limits (Limits): the
// walk gives up at a node count or a deadline, as ../check/limited.cpp's
// does, though the or of two cofactors' results runs to its end.
#include "clock.hpp"
#include "ops/cubes.hpp"
#include "operations.hpp"
#include "recursion.hpp"
#include "table.hpp"

namespace zorle::par {

Limits::Limits(int32_t nodes, double deadline) noexcept : nodes_(nodes), deadline_(deadline) {}

bool Limits::over(Worker &w) noexcept {
    if (over_.load(std::memory_order_relaxed)) return true;
    WorkerStore &s = *w.store;
    if ((++s.ticks & 255) != 0) return false;
    const int64_t made =
        madeByAll.fetch_add(s.add - s.addReported, std::memory_order_relaxed) + (s.add - s.addReported);
    s.addReported = s.add;
    bool stop = made >= nodes_;
    if (!stop && (s.ticks & 1023) == 0 && deadline_ > 0.0 && tools::now() > deadline_) {
        timedOut_.store(true, std::memory_order_relaxed);
        stop = true;
    }
    if (stop) over_.store(true, std::memory_order_relaxed);
    return stop;
}

namespace {

using tools::isConstant;
using tools::levelOf;

// A walk's table and, for the checking jobs, its limits: once one worker
// finds the node table at the limit or the deadline past, every worker
// gives up, and results without node come back up.
struct Walk {
    zorle_cache &cache;
    Limits *limits;
    bool over(Worker &w) const noexcept { return limits != nullptr && limits->over(w); }
};
const Zorle_Edge kGaveUp{nullptr, 0};
inline bool gaveUp(Zorle_Edge e) noexcept { return e.node == nullptr; }

inline const Walk &walkOf(const Task &t) noexcept { return *reinterpret_cast<const Walk *>(t.d); }
inline uintptr_t wordOf(const Walk &walk) noexcept { return reinterpret_cast<uintptr_t>(&walk); }

Zorle_Edge existsRec(Worker &w, const Walk &walk, Zorle_Edge f, Zorle_Edge cube);
Zorle_Edge relprodRec(Worker &w, const Walk &walk, Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube);

uintptr_t existsTask(Worker &w, const Task &t) { return word(existsRec(w, walkOf(t), edgeOf(t.a), edgeOf(t.b))); }
uintptr_t relprodTask(Worker &w, const Task &t) {
    return word(relprodRec(w, walkOf(t), edgeOf(t.a), edgeOf(t.b), edgeOf(t.c)));
}

// The or of the first call's result r0 with the second's, which task (when
// not null) may compute: dropped, when still ours, if r0 is true.
template <class Second>
Zorle_Edge orOfBoth(Worker &w, Task *task, Zorle_Edge r0, Second second) {
    Zorle_Edge r1;
    if (task == nullptr) {
        if (gaveUp(r0) || tools::sameEdge(r0, zorle_termTrue)) return r0;
        r1 = second();
    } else if (reclaim(w, *task)) {
        if (gaveUp(r0) || tools::sameEdge(r0, zorle_termTrue)) return r0;
        r1 = edgeOf(task->fn(w, *task));
    } else {
        r1 = edgeOf(task->result);
    }
    if (gaveUp(r0) || gaveUp(r1)) return kGaveUp;
    return orEdges(w, r0, r1);
}

// find-or-add of the cofactors' results, unless one gave up.
inline Zorle_Edge joined(Worker &w, Zorle_Variable v, Zorle_Edge e, Zorle_Edge t) {
    if (gaveUp(e) || gaveUp(t)) return kGaveUp;
    return findOrAdd(w, v, e, t);
}

Zorle_Edge existsExpand(Worker &w, const Walk &walk, Zorle_Edge f, Zorle_Edge cube, int32_t top) {
    const Zorle_Edge f0 = tools::low(f), f1 = tools::high(f);
    if (levelOf(cube) == top) {
        const Zorle_Edge rest = cube.node->thenEdge;
        Task *task = spawn(w, existsTask, word(f1), word(rest), 0, wordOf(walk));
        const Zorle_Edge r0 = existsRec(w, walk, f0, rest);
        return orOfBoth(w, task, r0, [&] { return existsRec(w, walk, f1, rest); });
    }
    Task *task = spawn(w, existsTask, word(f1), word(cube), 0, wordOf(walk));
    const Zorle_Edge e = existsRec(w, walk, f0, cube);
    const Zorle_Edge t = task != nullptr ? edgeOf(sync(w, *task)) : existsRec(w, walk, f1, cube);
    return joined(w, f.node->variable, e, t);
}

Zorle_Edge existsRec(Worker &w, const Walk &walk, Zorle_Edge f, Zorle_Edge cube) {
    if (isConstant(f)) return f;
    const int32_t top = levelOf(f);
    cube = tools::cubeFrom(cube, top);
    if (isConstant(cube)) return f;
    const uintptr_t kf = zorle_cache::key(f), kc = zorle_cache::key(cube);
    Zorle_Edge r = tableFind(*w.store, walk.cache, zorle_cache::exists, kf, 0, kc);
    if (r.node != nullptr) return r;
    if (walk.over(w)) return kGaveUp;
    if (beyondBudget(w)) [[unlikely]]
        r = deep::continueDeeper([&] { return existsExpand(w, walk, f, cube, top); });
    else
        r = existsExpand(w, walk, f, cube, top);
    if (!gaveUp(r)) tableStore(walk.cache, zorle_cache::exists, kf, 0, kc, r);
    return r;
}

Zorle_Edge relprodExpand(Worker &w, const Walk &walk, Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube, int32_t top) {
    const bool fTop = levelOf(f) == top, gTop = levelOf(g) == top;
    const Zorle_Variable v = (fTop ? f : g).node->variable;
    const Zorle_Edge f0 = fTop ? tools::low(f) : f, f1 = fTop ? tools::high(f) : f;
    const Zorle_Edge g0 = gTop ? tools::low(g) : g, g1 = gTop ? tools::high(g) : g;
    if (levelOf(cube) == top) {
        const Zorle_Edge rest = cube.node->thenEdge;
        Task *task = spawn(w, relprodTask, word(f1), word(g1), word(rest), wordOf(walk));
        const Zorle_Edge r0 = relprodRec(w, walk, f0, g0, rest);
        return orOfBoth(w, task, r0, [&] { return relprodRec(w, walk, f1, g1, rest); });
    }
    Task *task = spawn(w, relprodTask, word(f1), word(g1), word(cube), wordOf(walk));
    const Zorle_Edge e = relprodRec(w, walk, f0, g0, cube);
    const Zorle_Edge t = task != nullptr ? edgeOf(sync(w, *task)) : relprodRec(w, walk, f1, g1, cube);
    return joined(w, v, e, t);
}

Zorle_Edge relprodRec(Worker &w, const Walk &walk, Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube) {
    using tools::sameEdge;
    if (sameEdge(f, zorle_termFalse) || sameEdge(g, zorle_termFalse)) return zorle_termFalse;
    if (f.node == g.node) return f.mark == g.mark ? existsRec(w, walk, f, cube) : zorle_termFalse;
    if (sameEdge(f, zorle_termTrue)) return existsRec(w, walk, g, cube);
    if (sameEdge(g, zorle_termTrue)) return existsRec(w, walk, f, cube);
    const int32_t lf = levelOf(f), lg = levelOf(g);
    const int32_t top = lf < lg ? lf : lg;
    cube = tools::cubeFrom(cube, top);
    if (isConstant(cube)) return ite(w, f, g, zorle_termFalse);
    // The product is symmetric: one entry serves both argument orders.
    if (zorle_cache::key(f) > zorle_cache::key(g)) std::swap(f, g);
    const uintptr_t kf = zorle_cache::key(f), kg = zorle_cache::key(g), kc = zorle_cache::key(cube);
    Zorle_Edge r = tableFind(*w.store, walk.cache, zorle_cache::relprod, kf, kg, kc);
    if (r.node != nullptr) return r;
    if (walk.over(w)) return kGaveUp;
    if (beyondBudget(w)) [[unlikely]]
        r = deep::continueDeeper([&] { return relprodExpand(w, walk, f, g, cube, top); });
    else
        r = relprodExpand(w, walk, f, g, cube, top);
    if (!gaveUp(r)) tableStore(walk.cache, zorle_cache::relprod, kf, kg, kc, r);
    return r;
}

} // namespace

Zorle_Edge exists(zorle_cache &cache, Zorle_Edge f, Zorle_Edge vars, Limits *limits) {
    const Walk walk{cache, limits};
    const Zorle_Edge r = run("zorle_exists", [&](Worker &w) { return existsRec(w, walk, f, vars); });
    addTableCounts(cache);
    return r;
}

Zorle_Edge relprod(zorle_cache &cache, Zorle_Edge f, Zorle_Edge g, Zorle_Edge vars, Limits *limits) {
    const Walk walk{cache, limits};
    const Zorle_Edge r = run("zorle_relprod", [&](Worker &w) { return relprodRec(w, walk, f, g, vars); });
    addTableCounts(cache);
    return r;
}

} // namespace zorle::par
