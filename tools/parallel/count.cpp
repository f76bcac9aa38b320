// count.cpp -- the inexact satisfying-assignment counts (a double, a scaled
// double) on the pool's workers: the walk of ../ops/counter.hpp as a
// recursion whose then side is a task of its own above the last levels,
// sharing one memo whose values lie beside the node blocks (RecordMemo's
// arrays), so that every node has its place and nothing is lost.  A node's
// two counts are made by the same function of its successors' as on one
// worker, so every count, and the result, is the very double one worker
// gives.  Two workers that reach a node at once may both count it; both
// write the same bits.  Nothing is made, so nothing is collected first and
// the store's start and end are not needed.
#include <atomic>

#include "graph.hpp"
#include "large_stack.hpp"
#include "operations.hpp"
#include "recursion.hpp"

namespace zorle::par {

namespace {

using tools::CountPair;
using tools::Dual;
using tools::Real;
using tools::Scaled;

// A node's place in the shared memo, read and written word by word: the
// function's count is written last and read first, so a reader that finds
// it (not 0: a node's counts are at least 1) finds the rest written too.
inline bool load(const CountPair<Real> *p, CountPair<Real> &out) noexcept {
    auto *q = const_cast<CountPair<Real> *>(p);
    const double on = std::atomic_ref<double>(q->on.value).load(std::memory_order_acquire);
    if (on == 0.0) return false;
    out.on.value = on;
    out.off.value = std::atomic_ref<double>(q->off.value).load(std::memory_order_relaxed);
    return true;
}
inline void store(CountPair<Real> *p, const CountPair<Real> &v) noexcept {
    std::atomic_ref<double>(p->off.value).store(v.off.value, std::memory_order_relaxed);
    std::atomic_ref<double>(p->on.value).store(v.on.value, std::memory_order_release);
}
inline bool load(const CountPair<Scaled> *p, CountPair<Scaled> &out) noexcept {
    auto *q = const_cast<CountPair<Scaled> *>(p);
    const double on = std::atomic_ref<double>(q->on.mantissa).load(std::memory_order_acquire);
    if (on == 0.0) return false;
    out.on.mantissa = on;
    out.on.exponent = std::atomic_ref<int64_t>(q->on.exponent).load(std::memory_order_relaxed);
    out.off.mantissa = std::atomic_ref<double>(q->off.mantissa).load(std::memory_order_relaxed);
    out.off.exponent = std::atomic_ref<int64_t>(q->off.exponent).load(std::memory_order_relaxed);
    return true;
}
inline void store(CountPair<Scaled> *p, const CountPair<Scaled> &v) noexcept {
    std::atomic_ref<int64_t>(p->off.exponent).store(v.off.exponent, std::memory_order_relaxed);
    std::atomic_ref<double>(p->off.mantissa).store(v.off.mantissa, std::memory_order_relaxed);
    std::atomic_ref<int64_t>(p->on.exponent).store(v.on.exponent, std::memory_order_relaxed);
    std::atomic_ref<double>(p->on.mantissa).store(v.on.mantissa, std::memory_order_release);
}

// Below this many levels above the count's last variable a node's
// subgraph has fewer than 2^kAloneLevels nodes, and is counted without
// tasks.
constexpr int32_t kAloneLevels = 4;
// A function that spans more levels than this is counted on one thread,
// whose walk holds any depth: the recursion stays well inside the smallest
// stack a pool thread may get (8 MiB).
constexpr int32_t kDeepest = 1 << 12;

template <class C>
struct Walk {
    using Stored = CountPair<C>;
    tools::RecordMemo<Stored> &memo;
    int32_t nvars;
    int32_t spawnAbove; // levels from here on have no tasks
    // Set by the worker that finds a variable outside the count or a node
    // without a place: every worker gives up.
    std::atomic<bool> failed{false};

    int32_t level(Zorle_Edge e) const noexcept {
        if (e.node->variable == 0) return nvars;
        const int32_t order = tools::levelOf(e);
        return order < nvars ? order : nvars + 1;
    }
    bool fail() noexcept {
        failed.store(true, std::memory_order_relaxed);
        return false;
    }
};

template <class C>
bool countNode(Worker &w, Walk<C> &walk, const Zorle_Node *n, int32_t top, CountPair<C> &out);

template <class C>
uintptr_t countTask(Worker &w, const Task &t) {
    CountPair<C> ignored;
    return countNode(w, *reinterpret_cast<Walk<C> *>(t.d), reinterpret_cast<const Zorle_Node *>(t.a),
                     static_cast<int32_t>(t.b), ignored)
               ? 1
               : 0;
}

// The counts of a successor at level below: the constant's, or its node's.
template <class C>
bool countEdge(Worker &w, Walk<C> &walk, Zorle_Edge e, int32_t below, CountPair<C> &out) {
    if (tools::isConstant(e)) {
        out = Dual<C>(walk.nvars).constant();
        return true;
    }
    return countNode(w, walk, e.node, below, out);
}

template <class C>
bool expand(Worker &w, Walk<C> &walk, const Zorle_Node *n, CountPair<C> *place, int32_t top, CountPair<C> &out) {
    const Zorle_Edge e = n->elseEdge, t = n->thenEdge;
    const int32_t eLevel = walk.level(e), tLevel = walk.level(t);
    if (eLevel > walk.nvars || eLevel <= top || tLevel > walk.nvars || tLevel <= top) return walk.fail();
    CountPair<C> eCount, tCount;
    Task *task = nullptr;
    if (top < walk.spawnAbove && !tools::isConstant(t)) {
        CountPair<C> *tPlace = walk.memo.at(t.node);
        if (tPlace == nullptr) return walk.fail();
        __builtin_prefetch(t.node);
        if (!load(tPlace, tCount))
            task = spawn(w, countTask<C>, reinterpret_cast<uintptr_t>(t.node), static_cast<uintptr_t>(tLevel), 0,
                         reinterpret_cast<uintptr_t>(&walk));
        else
            tPlace = nullptr;
        const bool eDone = countEdge(w, walk, e, eLevel, eCount);
        bool tDone = tPlace == nullptr;
        if (task != nullptr) {
            if (reclaim(w, *task))
                tDone = eDone && countNode(w, walk, t.node, tLevel, tCount);
            else
                tDone = task->result != 0 && load(tPlace, tCount);
        } else if (!tDone) {
            tDone = eDone && countNode(w, walk, t.node, tLevel, tCount);
        }
        if (!eDone || !tDone) return false;
    } else if (!countEdge(w, walk, e, eLevel, eCount) || !countEdge(w, walk, t, tLevel, tCount)) {
        return false;
    }
    out = Dual<C>(walk.nvars).node(eCount, e.mark, eLevel, tCount, t.mark, tLevel, top);
    store(place, out);
    return true;
}

template <class C>
bool countNode(Worker &w, Walk<C> &walk, const Zorle_Node *n, int32_t top, CountPair<C> &out) {
    CountPair<C> *place = walk.memo.at(n);
    if (place == nullptr) return walk.fail();
    if (load(place, out)) return true;
    if (walk.failed.load(std::memory_order_relaxed)) return false;
    if (beyondBudget(w)) [[unlikely]]
        return deep::continueDeeper([&] { return expand(w, walk, n, place, top, out); });
    return expand(w, walk, n, place, top, out);
}

template <class C>
bool countAll(const char *tool, tools::RecordMemo<CountPair<C>> &memo, Zorle_Edge f, int32_t nvars) {
    Walk<C> walk{memo, nvars, nvars - kAloneLevels};
    if (tools::isConstant(f)) return true;
    const int32_t top = walk.level(f);
    if (top >= nvars || nvars - top > kDeepest) return false;
    const deep::Budget budget(tool);
    Pool &pool = Pool::instance();
    pool.begin();
    CountPair<C> ignored;
    const bool done = countNode(pool.worker(0), walk, f.node, top, ignored);
    pool.end();
    return done;
}

} // namespace

bool countOnWorkers(const char *tool, tools::RecordMemo<CountPair<Real>> &memo, Zorle_Edge f, int32_t nvars) {
    return countAll(tool, memo, f, nvars);
}

bool countOnWorkers(const char *tool, tools::RecordMemo<CountPair<Scaled>> &memo, Zorle_Edge f, int32_t nvars) {
    return countAll(tool, memo, f, nvars);
}

} // namespace zorle::par
