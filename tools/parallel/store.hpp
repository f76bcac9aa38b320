// store.hpp -- the node store as the workers of one parallel operation
// share it: find-or-add on the package's own buckets and chains, safe under
// concurrency (a search reads the chains without locks, a new node is
// linked with one compare-and-swap on its predecessor's next field);
// records from per-worker batches of the free list and of the blocks;
// per-worker node lists and counters; refreshing; and the stop of every
// worker at which the unique table grows while an operation runs.
//
// While an operation runs nothing is collected or unlinked: a further
// block is taken instead.  A chain keeps its order, larger variables first
// and a variable's nodes in the order in which they were linked: a search
// that finds its predecessor's next field changed goes on from the
// predecessor, past what was linked there meanwhile, and may find its node
// among it.  The prev field of a node that follows a new node is set when
// the operation ends (finish()); nothing reads it before.  There the new
// nodes join the node list in an order in which the nodes of one variable
// in a chain stand as they were linked, and so in the order of their
// making: a run's new nodes are its last ones, since every node is linked
// at the end of its run.
//
// Internal to the companion library.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "../../src/store/store.hpp"
#include "pool.hpp"

namespace zorle::par {

// A worker's share of the store.
struct alignas(64) WorkerStore {
    // Records to make nodes of: a run of a block, then records of the free
    // list linked through list.
    Zorle_Node *range = nullptr;
    Zorle_Node *rangeEnd = nullptr;
    Zorle_Node *free = nullptr;
    Zorle_Node *freeTail = nullptr;
    // The nodes this worker made in this operation, in the order it made
    // them; the vector keeps its capacity from one operation to the next.
    std::vector<Zorle_Node *> made;
    // Counters, added to the package's when the operation ends.
    uint32_t foa = 0, compare = 0, add = 0;
    uint32_t search = 0, find = 0, overwrite = 0;
    uint32_t ticks = 0, addReported = 0;    // the limits' checks (operations.hpp)
    uint64_t toolLookups = 0, toolHits = 0; // of the tools' table (table.hpp)
    core::Modulus bucketIndex;
    core::Modulus entryIndex;
    std::vector<Zorle_Node *> walk; // refreshing's pending then sides
};

// What every worker reads of the package while an operation runs; it
// changes only while every worker is stopped.
struct Shared {
    Zorle_Node **buckets = nullptr;
    int32_t size = 0;
    int32_t generation = 0;
    Zorle_Node *one = nullptr;
    Zorle_IteEntry *ite = nullptr;
    int32_t iteSize = 0;
    int32_t workers = 1;
};
extern Shared shared;

// The nodes in the table, as the workers report what they made now and
// then (the limits of operations.hpp): the package's count when the
// operation began, plus those reports.
extern std::atomic<int64_t> madeByAll;

inline int32_t stampOf(const Zorle_Node *n) noexcept { return __atomic_load_n(&n->count, __ATOMIC_RELAXED); }
inline bool isOK(const Zorle_Node *n, int32_t generation) noexcept {
    const int32_t c = stampOf(n);
    return c == 0 || c == generation;
}

// Refreshes n, which is not OK, and what lies below it.
void freshen(WorkerStore &s, Zorle_Node *n) noexcept;
inline void fresh(WorkerStore &s, Zorle_Node *n) noexcept {
    if (!isOK(n, shared.generation)) [[unlikely]]
        freshen(s, n);
}

// A record for a new node: from the worker's batch, refilled when empty.
Zorle_Node *refill(WorkerStore &s);
inline Zorle_Node *takeRecord(WorkerStore &s) {
    if (s.range != s.rangeEnd) return s.range++;
    if (s.free != nullptr) {
        Zorle_Node *r = s.free;
        s.free = r->list;
        return r;
    }
    return refill(s);
}
// A record taken but not linked goes back to the batch.
inline void giveBack(WorkerStore &s, Zorle_Node *r) noexcept {
    r->list = s.free;
    if (s.free == nullptr) s.freeTail = r;
    s.free = r;
}

inline Zorle_Node *loadNext(Zorle_Node *const *slot) noexcept { return __atomic_load_n(slot, __ATOMIC_ACQUIRE); }

// Find-or-add as the package's own, for successors that are OK: the same
// canonical form, the same bucket, the same place in the chain.
inline Zorle_Edge findOrAdd(Worker &w, Zorle_Variable v, Zorle_Edge pf, Zorle_Edge pt) {
    WorkerStore &s = *w.store;
    stopIfAsked();
    ++s.foa;
    if (pf.node == pt.node && pf.mark == pt.mark) return pf;
    const unsigned char resultMark = pt.mark != 0 ? 1 : 0;
    const auto elseMark = static_cast<unsigned char>(pf.mark ^ resultMark);
    Zorle_Node *const e = pf.node, *const t = pt.node;

    Zorle_Node **head = &shared.buckets[core::bucketFor(s.bucketIndex, v, e, t, shared.size)];
    Zorle_Node *pred = core::headAsNode(head);
    Zorle_Node *n = loadNext(head);
    Zorle_Node *made = nullptr;
    uint32_t passed = 0;
    for (;;) {
        while (n != nullptr && n->variable > v) {
            ++passed;
            pred = n;
            n = loadNext(core::nextSlot(n));
        }
        while (n != nullptr && n->variable == v) {
            if (n->elseEdge.node == e && n->thenEdge.node == t && n->elseEdge.mark == elseMark &&
                n->thenEdge.mark == 0) {
                s.compare += passed;
                if (made != nullptr) giveBack(s, made);
                fresh(s, n);
                return Zorle_Edge{n, resultMark};
            }
            ++passed;
            pred = n;
            n = loadNext(core::nextSlot(n));
        }
        if (made == nullptr) {
            made = takeRecord(s);
            made->elseEdge = Zorle_Edge{e, elseMark};
            made->thenEdge = Zorle_Edge{t, 0};
            made->variable = v;
            made->count = shared.generation;
        }
        made->prev = pred;
        made->next = n;
        if (__atomic_compare_exchange_n(core::nextSlot(pred), &n, made, false, __ATOMIC_RELEASE, __ATOMIC_ACQUIRE))
            break;
        ZORLE_STAT(w.id, casRetries, 1);
        // Another worker linked a node behind pred: go on from there.
    }
    s.compare += passed;
    ++s.add;
    s.made.push_back(made);
    return Zorle_Edge{made, resultMark};
}

// The start of an operation on the pool's workers, from the client's
// thread: the unique table grows first when the records outnumber its
// buckets (with growth on); and its end, where the workers' nodes join the
// node list, their unused records the free list, and their counters the
// package's.
void start();
void finish();

// Before an operation on the workers, where no worker runs: a collection
// when an older generation waits and the blocks are full, as find-or-add
// would collect, or when the free records are fewer than the nodes the
// large operations of late made, since inside the next operation the
// store takes blocks instead of collecting; the latter not when the last
// collection here freed less than a quarter of the nodes and the records
// have not doubled since (a circuit whose gates stay alive).
void collectIfDue();

} // namespace zorle::par
