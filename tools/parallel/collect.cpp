// collect.cpp -- the collector on the pool's workers (collect.hpp), and
// the places on the node list from which its walk is shared out.
//
// Zorle_Garbage walks the node list from its head up to the generation
// boundary: a fortified node leaves the list, a fresh one moves to its end,
// and every other one (dead: a stamp neither 0 nor the generation) leaves
// its chain for the free list, the last one freed on top.  Here the same
// happens in steps:
// - the computed tables drop their stale entries, the callbacks in their
//   order: the ITE and EAx tables' (the package registers them first, at
//   start-up) swept on the workers in ranges, the ITE table's on the
//   calling thread when growth is on (its callback then also reviews the
//   table's size), every other callback on the calling thread;
// - the workers walk the node list in parts.  A walk of a list is a chain
//   of dependent loads, which only known places on it split: an operation
//   on the workers notes where the nodes of each slice of its new nodes
//   begin (notePlace()), and a collection here where each part's
//   survivors begin.  The parts are claimed in list order; the one that
//   meets the boundary is the last, and the places behind the boundary
//   stay noted.  A collection elsewhere (the package's own, a
//   reordering's) runs the callback forgetPlaces(), and a new package run
//   has not registered it (notePlacesFromHere()): then no place is known
//   and the list is one part;
// - on its way a worker unlinks each run of dead nodes of a chain from the
//   run's first node, whose predecessor is a bucket's head or a live node:
//   it joins that predecessor to the live node after the run, so no field
//   has two writers (the walk reads list fields and stamps, the unlinking
//   writes live nodes' chain links and reads dead ones'), and the chains
//   are left as unlinking the nodes one by one leaves them.  A node of a
//   chain is dead when its stamp is positive and not the generation and
//   it is not the boundary node (made last in the generation before,
//   where the walk stops): only a node before the boundary has such a
//   stamp (behind it every node is fresh, fortified or selected, and a
//   node off the list is fortified), so a part walked behind the boundary
//   unlinks nothing.  It links the part's dead nodes in reverse for the
//   free list, and keeps its fresh nodes in an array;
// - a selected node before the boundary is dead too: the unlinking passes
//   it as a live node, and it leaves its chain afterwards, its list field
//   linked to the node freed before it; behind the boundary nothing of it
//   changes;
// - the workers link each part's fresh nodes in order, and the calling
//   thread splices the parts: the node list and the free list of the walk
//   of one thread.
#include "collect.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "operations.hpp"
#include "pool.hpp"
#include "store.hpp"
#include "zorle_tools.h"

namespace zorle::par {

namespace {

constexpr size_t kEntryRange = size_t{1} << 16;

// The places noted, in list order: nodes on the list behind its head, one
// where at least kPartNodes nodes have been noted since the last.
constexpr int64_t kPartNodes = 16384;
std::vector<Zorle_Node *> places;
int64_t sinceLastPlace = 0;

// The callback every collection runs: one that is not this collector's
// may move or free any node, so the places are forgotten.
void forgetPlaces() noexcept { places.clear(); }

// A selected node met on the walk, with the node freed before it on the
// part's free list (null for none): its list field once it is dead.
struct Selected {
    Zorle_Node *node;
    Zorle_Node *freedBefore;
};

// A part of the node list: from start up to the next part's start or the
// boundary; its fresh nodes in kept, its dead ones linked for the free
// list, its selected ones in selected.
struct alignas(64) Part {
    Zorle_Node *start = nullptr;
    Zorle_Node *end = nullptr;
    std::vector<Zorle_Node *> kept;
    std::vector<Selected> selected;
    Zorle_Node *keptHead = nullptr, *keptTail = nullptr;
    Zorle_Node *freedHead = nullptr, *freedTail = nullptr;
    int32_t freed = 0;
};
std::vector<Part> parts;
std::atomic<int64_t> nextPart{0};
// The part that met the boundary (parts.size() until one did).
std::atomic<int64_t> lastPart{0};

Zorle_Node **heads = nullptr;
int32_t headCount = 0;
int32_t generation = 0;
Zorle_Node *boundary = nullptr;
Zorle_Node *newest = nullptr;

inline bool deadInChain(const Zorle_Node *n) noexcept {
    return n->count > 0 && n->count != generation && n != boundary;
}

inline bool isHead(const Zorle_Node *p) noexcept {
    const auto *slot = core::nextSlot(const_cast<Zorle_Node *>(p));
    return slot >= heads && slot < heads + headCount;
}

// Unlinks the run of dead nodes of a chain that n begins, when it begins
// one.
inline void unlinkRun(Zorle_Node *n) noexcept {
    Zorle_Node *const before = n->prev;
    if (!isHead(before) && deadInChain(before)) return;
    Zorle_Node *after = n->next;
    while (after != nullptr && deadInChain(after)) after = after->next;
    *core::nextSlot(before) = after;
    if (after != nullptr) after->prev = before;
}

void walkPart(int64_t i) {
    Part &part = parts[static_cast<size_t>(i)];
    part.kept.clear();
    part.selected.clear();
    Zorle_Node *freed = nullptr, *freedTail = nullptr;
    int32_t count = 0;
    for (Zorle_Node *n = part.start; n != part.end;) {
        if (n == boundary) {
            int64_t last = lastPart.load(std::memory_order_relaxed);
            while (i < last && !lastPart.compare_exchange_weak(last, i, std::memory_order_relaxed)) {
            }
            break;
        }
        Zorle_Node *const successor = n->list;
        const int32_t c = n->count;
        if (c == generation) {
            part.kept.push_back(n);
        } else if (c != 0) {
            // A positive stale stamp lies only before the boundary: dead.  A
            // selected node is dead there and stays behind it, which this
            // part may be: it takes its place among the freed nodes, but
            // its list field is written once the part is known to lie
            // before the boundary.
            if (c > 0) {
                unlinkRun(n);
                n->list = freed;
            } else {
                part.selected.push_back(Selected{n, freed});
            }
            if (freed == nullptr) freedTail = n;
            freed = n;
            ++count;
        }
        if (n == newest) break;
        n = successor;
    }
    part.freedHead = freed;
    part.freedTail = freedTail;
    part.freed = count;
}

// Claims parts in list order until the part that met the boundary.
uintptr_t walkTask(Worker &, const Task &) {
    for (;;) {
        const int64_t i = nextPart.fetch_add(1, std::memory_order_relaxed);
        if (i >= static_cast<int64_t>(parts.size()) || i > lastPart.load(std::memory_order_relaxed)) return 0;
        walkPart(i);
    }
}

void walkOnWorkers(Worker &w, int32_t workers) {
    if (workers > 1) {
        Task *task = spawn(w, walkTask, 0, 0, 0, 0);
        if (task != nullptr) {
            walkOnWorkers(w, workers - 1);
            sync(w, *task);
            return;
        }
    }
    walkTask(w, Task{});
}

void linkKept(Part &part) noexcept {
    Zorle_Node *keptHead = nullptr, *keptTail = nullptr;
    for (Zorle_Node *n : part.kept) {
        if (keptTail != nullptr)
            keptTail->list = n;
        else
            keptHead = n;
        keptTail = n;
    }
    part.keptHead = keptHead;
    part.keptTail = keptTail;
}

uintptr_t partsTask(Worker &w, const Task &t);
void forParts(Worker &w, int64_t from, int64_t to) noexcept {
    while (to - from > 1) {
        const int64_t middle = from + (to - from) / 2;
        Task *task = spawn(w, partsTask, static_cast<uintptr_t>(middle), static_cast<uintptr_t>(to), 0, 0);
        if (task == nullptr) break;
        forParts(w, from, middle);
        sync(w, *task);
        return;
    }
    for (int64_t i = from; i < to; ++i) linkKept(parts[static_cast<size_t>(i)]);
}
uintptr_t partsTask(Worker &w, const Task &t) {
    forParts(w, static_cast<int64_t>(t.a), static_cast<int64_t>(t.b));
    return 0;
}

// The computed tables' sweeps: an entry that names a node that is not OK
// is dropped, as the package's own callbacks drop it.
inline bool ok(const Zorle_Node *n) noexcept { return n->count == 0 || n->count == generation; }

void sweepIte(size_t from, size_t to) noexcept {
    auto *entries = static_cast<Zorle_IteEntry *>(zorleIteCache.table);
    for (size_t i = from; i < to; ++i) {
        Zorle_IteEntry &e = entries[i];
        if (e.ok == 1 && (!ok(e.f) || !ok(e.g) || !ok(e.h) || !ok(e.result.node))) e.ok = 0;
    }
}
void sweepEAx(size_t from, size_t to) noexcept {
    auto *entries = static_cast<Zorle_EAxEntry *>(zorleEAxCache.table);
    for (size_t i = from; i < to; ++i) {
        Zorle_EAxEntry &e = entries[i];
        if (e.ok == 1 && (!ok(e.f) || !ok(e.result.node))) e.ok = 0;
    }
}

using RangeFn = void (*)(size_t, size_t) noexcept;
uintptr_t rangeTask(Worker &w, const Task &t);
void forRange(Worker &w, RangeFn fn, size_t from, size_t to) noexcept {
    while (to - from > kEntryRange) {
        const size_t middle = from + (to - from) / 2;
        Task *task = spawn(w, rangeTask, reinterpret_cast<uintptr_t>(fn), middle, to, 0);
        if (task == nullptr) break;
        forRange(w, fn, from, middle);
        sync(w, *task);
        return;
    }
    fn(from, to);
}
uintptr_t rangeTask(Worker &w, const Task &t) {
    forRange(w, reinterpret_cast<RangeFn>(t.a), t.b, t.c);
    return 0;
}

} // namespace

void notePlacesFromHere() {
    for (const Zorle_CacheListNode *c = zorleCacheList; c != nullptr; c = c->next)
        if (c->gc == forgetPlaces) return;
    places.clear();
    Zorle_AddCache(forgetPlaces);
}

void notePlace(Zorle_Node *n, int64_t nodes) {
    if (sinceLastPlace >= kPartNodes) {
        places.push_back(n);
        sinceLastPlace = 0;
    }
    sinceLastPlace += nodes;
}

void collect() {
    if (zorleFirstNewNode == zorleFreshNodes) return;
    // One worker: the package's own collection, without the pool.
    if (!parallel() || Pool::instance().size() < 2) {
        Zorle_Garbage();
        return;
    }
    Pool &pool = Pool::instance();
    notePlacesFromHere();
    Zorle_NodeTable &nodes = zorleNodeTable;
    core::bump(nodes.garbage);
    Worker &w0 = pool.worker(0);
    pool.begin();
    int32_t place = 0;
    for (Zorle_CacheListNode *c = zorleCacheList; c != nullptr; c = c->next, ++place) {
        // The callbacks run with the stamps of this moment: a callback may
        // refresh nodes, and those after it see them fresh.
        generation = zorleCount;
        if (place == 0 && !core::growthOn())
            forRange(w0, sweepIte, 0, static_cast<size_t>(zorleIteCache.size));
        else if (place == 1)
            forRange(w0, sweepEAx, 0, static_cast<size_t>(zorleEAxCache.size));
        else if (c->gc != forgetPlaces)
            c->gc();
    }

    generation = zorleCount;
    heads = nodes.table;
    headCount = nodes.size;
    boundary = zorleFreshNodes;
    newest = zorleNewNodes;
    // The parts: from the head, and from every place noted behind it.
    size_t count = 1 + places.size();
    if (parts.size() < count) parts.resize(count);
    parts[0].start = zorleFirstNewNode;
    size_t made = 1;
    for (Zorle_Node *p : places)
        if (p != zorleFirstNewNode) parts[made++].start = p;
    count = made;
    for (size_t i = 0; i < count; ++i) parts[i].end = i + 1 < count ? parts[i + 1].start : nullptr;
    parts.resize(count);
    nextPart.store(0, std::memory_order_relaxed);
    lastPart.store(static_cast<int64_t>(count), std::memory_order_relaxed);
    walkOnWorkers(w0, pool.size());
    // The walk ends at the boundary, which lies on the list.
    const auto last = static_cast<size_t>(lastPart.load(std::memory_order_relaxed));
    const auto walkedParts = static_cast<int64_t>(last + 1);
    forParts(w0, 0, walkedParts);
    pool.end();
    // The selected nodes before the boundary are dead: the unlinking passed
    // them as live nodes.  Behind it they are untouched.
    for (size_t i = 0; i <= last; ++i)
        for (const Selected &d : parts[i].selected) {
            core::unlinkFromChain(d.node);
            d.node->list = d.freedBefore;
        }

    Zorle_Node *tail = zorleNewNodes;
    Zorle_Node *freeList = zorleFreeNodes;
    int32_t freed = 0;
    std::vector<Zorle_Node *> behind;
    for (size_t i = last + 1; i < count; ++i) behind.push_back(parts[i].start);
    places.swap(behind);
    sinceLastPlace = kPartNodes;
    for (size_t i = 0; i <= last; ++i) {
        const Part &s = parts[i];
        if (s.keptHead != nullptr) {
            tail->list = s.keptHead;
            tail = s.keptTail;
            notePlace(s.keptHead, static_cast<int64_t>(s.kept.size()));
        }
        if (s.freedHead != nullptr) {
            s.freedTail->list = freeList;
            freeList = s.freedHead;
            freed += s.freed;
        }
    }
    zorleFirstNewNode = boundary;
    zorleNewNodes = tail;
    zorleFreeNodes = freeList;
    core::bump(nodes.num, -freed);
    // The arrays held a node of the walk each; their memory goes back.
    std::vector<Part>().swap(parts);
}

} // namespace zorle::par

extern "C" {

ZORLE_TOOLS_API void zorle_garbage(void) { zorle::par::collect(); }

} // extern "C"
