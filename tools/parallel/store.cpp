// store.cpp -- the shared store's slow paths: refilling a worker's batch of
// records (from the free list, or from a run of a block taken while the
// operation runs), refreshing, the stop at which the unique table grows,
// and the start and end of an operation.
#include "store.hpp"

#include "collect.hpp"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace zorle::par {

Shared shared;
std::atomic<int64_t> madeByAll{0};

namespace {

// Records taken from the free list at once (each is a dependent load), and
// from a block (a run of addresses, nothing to read).
constexpr int32_t kListBatch = 256;
constexpr int64_t kRangeBatch = 2048;

// Grow while an operation runs once the records outnumber the buckets
// twice: the growth between operations keeps one bucket per record, and a
// stop costs every worker its time.
constexpr int64_t kRecordsPerBucketInside = 2;

// The nodes the large operations of late made: the most one made, less a
// sixteenth at every operation since, so that a large one is expected
// again past the small ones between (tictactoe's conjunctions of four
// variables between those of the board); and what the last collection
// before an operation found (collectIfDue).
int64_t lastMade = 0;
int32_t recordsAtCollection = 0;
bool collectionPaid = true;

std::mutex refillLock;
// The rest of the block taken last while an operation runs.
Zorle_Node *blockRest = nullptr;
Zorle_Node *blockEnd = nullptr;

// Pushes the records [from, to) on the free list.
void freeRange(Zorle_Node *from, Zorle_Node *to) noexcept {
    if (from == to) return;
    core::linkRecords(from, static_cast<int32_t>(to - from));
    (to - 1)->list = zorleFreeNodes;
    zorleFreeNodes = from;
}

// The rest of a block taken while an operation runs is most of a block of
// records not yet touched: linking it makes the kernel clear its pages.  On
// the workers, in runs of this many records, the clearing is shared out
// instead of holding every worker idle while worker 0 links it alone.
constexpr int64_t kLinkRun = int64_t{1} << 13;

// Links [from, to) in address order, its last record onto after.
uintptr_t linkTask(Worker &w, const Task &t);
void linkRun(Worker &w, Zorle_Node *from, Zorle_Node *to, Zorle_Node *after) noexcept {
    while (to - from > kLinkRun) {
        Zorle_Node *const middle = from + (to - from) / 2;
        Task *task = spawn(w, linkTask, reinterpret_cast<uintptr_t>(middle), reinterpret_cast<uintptr_t>(to),
                           reinterpret_cast<uintptr_t>(after), 0);
        if (task == nullptr) break;
        linkRun(w, from, middle, middle);
        sync(w, *task);
        return;
    }
    for (Zorle_Node *r = from; r + 1 < to; ++r) r->list = r + 1;
    (to - 1)->list = after;
}
uintptr_t linkTask(Worker &w, const Task &t) {
    linkRun(w, reinterpret_cast<Zorle_Node *>(t.a), reinterpret_cast<Zorle_Node *>(t.b),
            reinterpret_cast<Zorle_Node *>(t.c));
    return 0;
}

// The end of an operation puts its new nodes on the node list in three
// passes over slices of the workers' lists of new nodes, each pass on the
// workers:
// - kMarkWaiting: the chains' prev fields behind the new nodes, and each
//   new node marked as waiting for its place on the node list (the stamp's
//   complement, which nothing reads meanwhile);
// - kLinkRuns: each run of new nodes in a chain linked in chain order, from
//   its first node, whose predecessor is a bucket's head, a node of another
//   variable or one made before the operation, onto the slice's own run of
//   the node list (a node is in one run, so one worker writes its list
//   field, and no stamp changes during the pass);
// - kStamp: each new node stamped fresh.
// Spliced in the order of the workers and of their lists, the slices give
// the node list that one pass over every worker's list in that order gives.
// A slice is one task: slices of 4096 nodes give the 50 000 to 100 000
// new nodes of one quantification of quantify-11 13 to 25 tasks, where
// slices of 16384 gave them 4 to 7 for 15 workers.
constexpr size_t kSlice = 4096;
constexpr uintptr_t kMarkWaiting = 0, kLinkRuns = 1, kStamp = 2;

struct alignas(64) Slice {
    Zorle_Node *const *from;
    Zorle_Node *const *to;
    Zorle_Node *head = nullptr;
    Zorle_Node *tail = nullptr;
    Slice(Zorle_Node *const *f, Zorle_Node *const *t) noexcept : from(f), to(t) {}
};
std::vector<Slice> slices;

void passOver(Slice &slice, uintptr_t pass) noexcept {
    const int32_t generation = shared.generation;
    const auto waiting = [generation](const Zorle_Node *n) { return n->count == ~generation; };
    switch (pass) {
    case kMarkWaiting:
        for (Zorle_Node *const *i = slice.from; i != slice.to; ++i) {
            Zorle_Node *const m = *i;
            if (m->next != nullptr) m->next->prev = m;
            m->count = ~generation;
        }
        break;
    case kLinkRuns: {
        Zorle_Node **const heads = zorleNodeTable.table;
        const int32_t size = zorleNodeTable.size;
        const auto firstOfRun = [&](const Zorle_Node *m) {
            const Zorle_Node *p = m->prev;
            const auto *slot =
                reinterpret_cast<Zorle_Node *const *>(reinterpret_cast<const char *>(p) + offsetof(Zorle_Node, next));
            if (slot >= heads && slot <= heads + size) return true;
            return p->variable != m->variable || !waiting(p);
        };
        Zorle_Node *head = nullptr, *tail = nullptr;
        for (Zorle_Node *const *i = slice.from; i != slice.to; ++i) {
            Zorle_Node *const m = *i;
            if (!firstOfRun(m)) continue;
            for (Zorle_Node *x = m; x != nullptr && x->variable == m->variable && waiting(x); x = x->next) {
                if (tail != nullptr)
                    tail->list = x;
                else
                    head = x;
                tail = x;
            }
        }
        slice.head = head;
        slice.tail = tail;
        break;
    }
    default:
        for (Zorle_Node *const *i = slice.from; i != slice.to; ++i) (*i)->count = generation;
        break;
    }
}

// One pass over slices [from, to), halves spawned for the other workers.
uintptr_t slicesTask(Worker &w, const Task &t);
void forSlices(Worker &w, int64_t from, int64_t to, uintptr_t pass) noexcept {
    while (to - from > 1) {
        const int64_t middle = from + (to - from) / 2;
        Task *task = spawn(w, slicesTask, static_cast<uintptr_t>(middle), static_cast<uintptr_t>(to), pass, 0);
        if (task == nullptr) break;
        forSlices(w, from, middle, pass);
        sync(w, *task);
        return;
    }
    for (int64_t i = from; i < to; ++i) passOver(slices[static_cast<size_t>(i)], pass);
}
uintptr_t slicesTask(Worker &w, const Task &t) {
    forSlices(w, static_cast<int64_t>(t.a), static_cast<int64_t>(t.b), t.c);
    return 0;
}

// With growth on, the unique table takes more buckets when the records
// outnumber them perBucket times; only where no worker holds a chain.
void growTable(int64_t perBucket) noexcept {
    if (!core::growthOn()) return;
    const Zorle_NodeTable &nodes = zorleNodeTable;
    if (int64_t{nodes.generated} <= perBucket * int64_t{nodes.size}) return;
    const int32_t size = core::tableSizeAtOrAbove(nodes.generated);
    if (size > nodes.size && core::fitsWithin((int64_t{size} + 1) * int64_t{sizeof(Zorle_Node *)}))
        core::rehashUniqueTable(size);
    shared.buckets = zorleNodeTable.table;
    shared.size = zorleNodeTable.size;
}

} // namespace

WorkerStore *newWorkerStore() { return new WorkerStore; }
void deleteWorkerStore(WorkerStore *s) noexcept { delete s; }

// The stop a refill asked for: the table grows.
void atStop() noexcept { growTable(kRecordsPerBucketInside); }

Zorle_Node *refill(WorkerStore &s) {
    const std::lock_guard<std::mutex> lock(refillLock);
    if (zorleFreeNodes != nullptr) {
        Zorle_Node *first = zorleFreeNodes, *last = first;
        for (int32_t i = 1; i < kListBatch && last->list != nullptr; ++i) last = last->list;
        zorleFreeNodes = last->list;
        last->list = nullptr;
        s.free = first->list;
        s.freeTail = s.free != nullptr ? last : nullptr;
        return first;
    }
    if (blockRest == blockEnd) {
        int32_t records = 0;
        blockRest = core::takeBlock(records);
        blockEnd = blockRest + records;
        if (core::growthOn() &&
            int64_t{zorleNodeTable.generated} > kRecordsPerBucketInside * int64_t{zorleNodeTable.size})
            stopAsked.store(1, std::memory_order_relaxed);
    }
    const int64_t n = std::min<int64_t>(kRangeBatch, blockEnd - blockRest);
    s.range = blockRest + 1;
    s.rangeEnd = blockRest + n;
    Zorle_Node *first = blockRest;
    blockRest += n;
    return first;
}

void freshen(WorkerStore &s, Zorle_Node *n) noexcept {
    const int32_t generation = shared.generation;
    std::vector<Zorle_Node *> &pending = s.walk;
    for (;;) {
        while (!isOK(n, generation)) {
            __atomic_store_n(&n->count, generation, __ATOMIC_RELAXED);
            Zorle_Node *const t = n->thenEdge.node;
            if (!isOK(t, generation)) pending.push_back(t);
            n = n->elseEdge.node;
        }
        if (pending.empty()) return;
        n = pending.back();
        pending.pop_back();
    }
}

void collectIfDue() {
    const Zorle_NodeTable &nodes = zorleNodeTable;
    if (zorleFirstNewNode == zorleFreshNodes) return;
    const int64_t free = int64_t{nodes.generated} - int64_t{nodes.num};
    // At full blocks, as find-or-add would; before them, while such
    // collections pay.
    if (free > 0) {
        if (free >= lastMade) return;
        if (!collectionPaid && nodes.generated < 2 * int64_t{recordsAtCollection}) return;
    }
    const int32_t before = nodes.num;
    collect();
    recordsAtCollection = nodes.generated;
    collectionPaid = before - nodes.num >= before / 4;
}

void start() {
    growTable(1);
    Pool &pool = Pool::instance();
    shared.buckets = zorleNodeTable.table;
    shared.size = zorleNodeTable.size;
    shared.generation = zorleCount;
    shared.one = zorle_termTrue.node;
    shared.ite = static_cast<Zorle_IteEntry *>(zorleIteCache.table);
    shared.iteSize = zorleIteCache.size;
    shared.workers = pool.size();
    madeByAll.store(zorleNodeTable.num, std::memory_order_relaxed);
    for (int32_t i = 0; i < pool.size(); ++i) {
        WorkerStore &s = *pool.worker(i).store;
        s.made.clear();
        s.foa = s.compare = s.add = 0;
        s.search = s.find = s.overwrite = 0;
        s.toolLookups = s.toolHits = 0;
        s.ticks = s.addReported = 0;
    }
    pool.begin();
}

void finish() {
    Pool &pool = Pool::instance();
    // A stop asked for by the last steps of the operation, while every
    // worker still looks at the request.
    stopIfAsked();
    Zorle_NodeTable &nodes = zorleNodeTable;
    uint32_t foa = 0, compare = 0, add = 0, search = 0, find = 0, overwrite = 0;
    // The new nodes join the node list on the workers, slices of the
    // workers' lists at a time; the slices' runs are spliced in order.
    slices.clear();
    for (int32_t i = 0; i < pool.size(); ++i) {
        const std::vector<Zorle_Node *> &made = pool.worker(i).store->made;
        for (size_t from = 0; from < made.size(); from += kSlice)
            slices.push_back(Slice{made.data() + from, made.data() + std::min(made.size(), from + kSlice)});
    }
    const auto count = static_cast<int64_t>(slices.size());
    Worker &w0 = pool.worker(0);
    forSlices(w0, 0, count, kMarkWaiting);
    forSlices(w0, 0, count, kLinkRuns);
    forSlices(w0, 0, count, kStamp);
    notePlacesFromHere();
    for (const Slice &slice : slices) {
        if (slice.head == nullptr) continue;
        zorleNewNodes->list = slice.head;
        zorleNewNodes = slice.tail;
        // Where the collector's walk may begin a part.
        notePlace(slice.head, slice.to - slice.from);
    }
    for (int32_t i = 0; i < pool.size(); ++i) {
        WorkerStore &s = *pool.worker(i).store;
        // Unused records go back to the free list.
        if (s.free != nullptr) {
            s.freeTail->list = zorleFreeNodes;
            zorleFreeNodes = s.free;
            s.free = s.freeTail = nullptr;
        }
        freeRange(s.range, s.rangeEnd);
        s.range = s.rangeEnd = nullptr;
        foa += s.foa;
        compare += s.compare;
        add += s.add;
        search += s.search;
        find += s.find;
        overwrite += s.overwrite;
    }
    // The rest of the block taken last, on top of the free list as
    // freeRange() would put it, linked while the workers still steal.
    if (blockRest != blockEnd) {
        linkRun(pool.worker(0), blockRest, blockEnd, zorleFreeNodes);
        zorleFreeNodes = blockRest;
    }
    blockRest = blockEnd = nullptr;
    pool.end();
    core::bump(nodes.foa, static_cast<int32_t>(foa));
    core::bump(nodes.compare, static_cast<int32_t>(compare));
    core::bump(nodes.add, static_cast<int32_t>(add));
    core::bump(nodes.num, static_cast<int32_t>(add));
    lastMade = std::max<int64_t>(add, lastMade - lastMade / 16);
    if (nodes.num > nodes.max) nodes.max = nodes.num;
    core::bump(zorleIteCache.search, static_cast<int32_t>(search));
    core::bump(zorleIteCache.find, static_cast<int32_t>(find));
    core::bump(zorleIteCache.overwrite, static_cast<int32_t>(overwrite));
    growTable(1);
}

} // namespace zorle::par
