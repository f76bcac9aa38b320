// ite.cpp -- if-then-else over BDDs with its direct-mapped computed table:
// standard triples, complement normalisation, the cache probe, the
// recursion on both cofactors (continued on the large stack when it runs
// deep), and the table's invalidation callback.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "../store/large_stack.hpp"
#include "../store/store.hpp"
#include "../variables/variables.hpp"
#include "ite_rules.hpp"
#include "ops.hpp"

namespace zorle::core {

namespace {

inline Zorle_IteEntry *iteEntries() noexcept { return static_cast<Zorle_IteEntry *>(zorleIteCache.table); }

Modulus entryIndex;

inline uint64_t cacheIndex(const Zorle_Node *f, const Zorle_Node *g, const Zorle_Node *h, int32_t size) noexcept {
    return iteCacheIndex(entryIndex, f, g, h, size);
}

// The cofactors of x for the top variable: its node's stored successors,
// complemented when x is, or x itself when its node lies below top.
inline void cofactors(Zorle_Edge x, Zorle_Variable top, Zorle_Edge &x1, Zorle_Edge &x0) noexcept {
    if (x.node->variable == top) {
        x1 = transferMark(x.node->thenEdge, x.mark);
        x0 = transferMark(x.node->elseEdge, x.mark);
    } else {
        x1 = x0 = x;
    }
}

// Drops every entry that names a node which is not OK, so that no entry
// outlives a collection that frees one of its nodes.  With growth on, the
// table is reviewed after it is swept.
void IteGarbage() {
    Zorle_IteEntry *entries = iteEntries();
    const int32_t generation = zorleCount;
    for (int32_t i = 0, n = zorleIteCache.size; i < n; ++i) {
        Zorle_IteEntry &e = entries[i];
        if (e.ok == 1 && (!isOK(e.f, generation) || !isOK(e.g, generation) || !isOK(e.h, generation) ||
                          !isOK(e.result.node, generation)))
            e.ok = 0;
    }
    if (ZORLE_UNLIKELY(growthOn())) reviewComputedTables(zorleNodeTable.generated);
}

// ---- growth ----------------------------------------------------------------
//
// With growth on the table starts at the size it was given and doubles,
// through the sizes of tableSizeAtOrAbove(), while its hit rate says that
// more entries would keep results that are asked for again, up to one
// entry for each node record.  It is reviewed where find-or-add finds the
// node blocks full, at collections, and on entry to an ITE call once the
// lookups since its last judgement are enough for a new one; never inside
// a probe.  The circuits ask for results made long before, from a table
// still small while the records are few (c499: 100 thousand lookups before
// its blocks first fill at 10007 records), and the judgement on entry
// lets the table take its entry per record from the start.  A call
// that began before a resize stores its result at the index it probed,
// which lies inside the larger table: no lookup finds that entry, and it is
// overwritten in time.  A resize starts the new table empty: moving the
// valid entries to their new indices cost more than recomputing what they
// held (c880: a median of 0.92 s with the entries moved, 0.81 s without,
// 5 runs each under a load of 19).

// Lookups and hits at the last review.
uint32_t searchedAtReview = 0;
uint32_t foundAtReview = 0;
// The last judgement found a quarter of the lookups or more hitting.
bool hitsOften = false;

// A review judges no sooner than after as many lookups as there are
// entries, or kLookupsJudged, which tell the hit rate well enough.  When a
// quarter of them or more hit, the table takes up to one entry per node
// record at once (c499, 47 % hits: 0.040 s with the table doubled up to
// 50021 entries, 0.022 s with the jump to 100043); when an eighth does, it
// doubles (a table kept at 50021 made 11-queens slower: 7.08 s against
// 6.18 s); below that (N-queens in all, 3 %) more entries would only cost
// misses.
constexpr uint32_t kLookupsJudged = 16384;
constexpr uint32_t kJumpShareInverse = 4;
constexpr uint32_t kDoubleShareInverse = 8;

// Whether enough lookups have passed since the last judgement for another.
inline bool judgementDue() noexcept {
    const uint32_t lookups = static_cast<uint32_t>(zorleIteCache.search) - searchedAtReview;
    return lookups >= std::min<uint32_t>(static_cast<uint32_t>(zorleIteCache.size), kLookupsJudged);
}

ZORLE_COLD void resizeIteCache(int32_t size) {
    auto *grown =
        static_cast<Zorle_IteEntry *>(allocateGrownArray(static_cast<size_t>(size), sizeof(Zorle_IteEntry), true));
    if (grown == nullptr) return;
    // Lookups store all over the table from now on.
    prefaultArray(grown, static_cast<size_t>(size) * sizeof(Zorle_IteEntry));
    releaseArray(zorleIteCache.table);
    zorleIteCache.table = grown;
    zorleIteCache.size = size;
}

// Stores the result of a normalised triple; an entry always takes the
// newest result.
inline void store(uint64_t index, Zorle_Edge f, Zorle_Edge g, Zorle_Edge h, Zorle_Edge r) noexcept {
    Zorle_IteEntry &slot = iteEntries()[index];
    if (slot.ok == 1)
        bump(zorleIteCache.overwrite);
    else
        slot.ok = 1;
    slot.f = f.node;
    slot.g = g.node;
    slot.h = h.node;
    slot.hmark = h.mark;
    slot.result = r;
}

// One recursive call on cofactors where the top variable is 0, the
// constant's: the constant node's successors are null edges, and a call on
// them ends with ITE's own message for its null argument.
ZORLE_COLD Zorle_Edge checkedRecur(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h) {
    if (f.node == nullptr) argumentError("ERROR (Zorle_ITE): f = NULL!\n");
    if (g.node == nullptr) argumentError("ERROR (Zorle_ITE): g = NULL!\n");
    if (h.node == nullptr) argumentError("ERROR (Zorle_ITE): h = NULL!\n");
    return iteRecur(f, g, h);
}

// The miss path for a triple whose nodes are all of variable 0.  Only
// Zorle_FoaNode, which checks no variable, makes such nodes besides the
// constant; when the constant is among them its null successors become
// cofactors, and the recursion refuses them.
ZORLE_COLD Zorle_Edge expandOnConstantVariable(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h, uint64_t index, bool c) {
    Zorle_Edge f1, f0, g1, g0, h1, h0;
    cofactors(f, 0, f1, f0);
    cofactors(g, 0, g1, g0);
    cofactors(h, 0, h1, h0);
    const Zorle_Edge t = checkedRecur(f1, g1, h1);
    const Zorle_Edge e = checkedRecur(f0, g0, h0);
    const Zorle_Edge r = findOrAdd(0, e, t);
    store(index, f, g, h, r);
    return c ? complement(r) : r;
}

// The miss path of iteRecur for a normalised triple: the top variable, the
// cofactors, both recursive calls, find-or-add and the store at index.
__attribute__((always_inline)) inline Zorle_Edge expand(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h, uint64_t index,
                                                        bool c) {
    Zorle_Node *const one = constantNode();
    // The top variable is the one of least order among the three nodes.
    const Zorle_Variable vf = f.node->variable, vg = g.node->variable, vh = h.node->variable;
    const int32_t of = orderOf(vf), og = orderOf(vg), oh = orderOf(vh);
    Zorle_Variable top;
    if (of < og || g.node == one)
        top = (of < oh || h.node == one) ? vf : vh;
    else
        top = (og <= oh || h.node == one) ? vg : vh;
    if (ZORLE_UNLIKELY(top == 0)) return expandOnConstantVariable(f, g, h, index, c);

    Zorle_Edge f1, f0, g1, g0, h1, h0;
    cofactors(f, top, f1, f0);
    cofactors(g, top, g1, g0);
    cofactors(h, top, h1, h0);
    Zorle_Edge t, e;
    if (!terminal(f1, g1, h1, one, t)) t = iteRecur(f1, g1, h1);
    if (!terminal(f0, g0, h0, one, e)) e = iteRecur(f0, g0, h0);
    const Zorle_Edge r = findOrAdd(top, e, t);
    store(index, f, g, h, r);
    return c ? complement(r) : r;
}

// The miss path, continued on the large stack.
ZORLE_COLD Zorle_Edge expandDeeper(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h, uint64_t index, bool c) {
    return deep::continueDeeper([&] { return expand(f, g, h, index, c); });
}

} // namespace

// The recursion behind Zorle_ITE.  Its arguments are OK: the caller's were
// checked on entry, and the cofactors of OK nodes are OK.
Zorle_Edge iteRecur(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h) {
    Zorle_Node *const one = constantNode();
    Zorle_Edge r;
    bool c;
    if (normalise(f, g, h, one, r, c)) return r;

    const uint64_t index = cacheIndex(f.node, g.node, h.node, zorleIteCache.size);
    bump(zorleIteCache.search);
    {
        Zorle_IteEntry &hit = iteEntries()[index];
        if (hit.ok == 1 && hit.f == f.node && hit.g == g.node && hit.h == h.node && hit.hmark == h.mark) {
            bump(zorleIteCache.find);
            fresh(hit.result);
            return c ? complement(hit.result) : hit.result;
        }
    }
    if (ZORLE_UNLIKELY(deep::beyondBudget())) return expandDeeper(f, g, h, index, c);
    return expand(f, g, h, index, c);
}

Zorle_Edge ite(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h) {
    if (ZORLE_UNLIKELY(f.node == nullptr)) argumentError("ERROR (Zorle_ITE): f = NULL!\n");
    if (ZORLE_UNLIKELY(g.node == nullptr)) argumentError("ERROR (Zorle_ITE): g = NULL!\n");
    if (ZORLE_UNLIKELY(h.node == nullptr)) argumentError("ERROR (Zorle_ITE): h = NULL!\n");
    const int32_t generation = zorleCount;
    if (ZORLE_UNLIKELY(!isOK(f.node, generation))) argumentError("ERROR (Zorle_ITE): Bad f\n");
    if (ZORLE_UNLIKELY(!isOK(g.node, generation))) argumentError("ERROR (Zorle_ITE): Bad g\n");
    if (ZORLE_UNLIKELY(!isOK(h.node, generation))) argumentError("ERROR (Zorle_ITE): Bad h\n");
    // With growth on, a call's start is a safe point for the table: no
    // probe of this call is under way.
    if (ZORLE_UNLIKELY(growthOn()) && judgementDue()) reviewComputedTables(zorleNodeTable.generated);
    const deep::Budget budget("Zorle_ITE");
    return iteRecur(f, g, h);
}

void reviewComputedTables(int64_t records) {
    Zorle_Cache &cache = zorleIteCache;
    const uint32_t lookups = static_cast<uint32_t>(cache.search) - searchedAtReview;
    const uint32_t hits = static_cast<uint32_t>(cache.find) - foundAtReview;
    const int32_t bound = tableSizeAtOrBelow(records);
    int32_t size = cache.size;
    if (judgementDue()) {
        searchedAtReview = static_cast<uint32_t>(cache.search);
        foundAtReview = static_cast<uint32_t>(cache.find);
        hitsOften = hits >= lookups / kJumpShareInverse;
        if (!hitsOften && hits >= lookups / kDoubleShareInverse)
            size = std::min(bound, tableSizeAtOrAbove(int64_t{cache.size} + 1));
    }
    // A table that hits often follows the records without waiting for the
    // lookups of a new judgement.
    if (hitsOften) size = bound;
    if (size > cache.size && fitsWithin(int64_t{size} * int64_t{sizeof(Zorle_IteEntry)})) resizeIteCache(size);
}

void iteCacheSetUp() {
    searchedAtReview = 0;
    foundAtReview = 0;
    hitsOften = false;
    const int32_t size = zorleIteCacheSize;
    zorleIteCache.size = size;
    zorleIteCache.overwrite = 0;
    zorleIteCache.find = 0;
    zorleIteCache.search = 0;
    // Cleared: every entry's ok is 0.
    zorleIteCache.table = allocateArray(static_cast<size_t>(size), sizeof(Zorle_IteEntry), true);
    if (zorleIteCache.table == nullptr) memoryError("Zorle_Init (ITE CACHE): Out of memoy!\n");
    addCache(IteGarbage);
}

void iteCacheRelease() noexcept { releaseArray(zorleIteCache.table); }

} // namespace zorle::core

extern "C" {

ZORLE_API Zorle_Edge Zorle_ITE(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h) { return zorle::core::ite(f, g, h); }

} // extern "C"
