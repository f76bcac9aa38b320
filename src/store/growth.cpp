// growth.cpp -- the unique table that grows with the work: when to give it
// more buckets (rehash.cpp moves the chains), at the one safe point
// find-or-add has for it (the node blocks full, no chain position held).  Only with
// growth switched on (zorle_growth.h); without it nothing here runs.
#include <algorithm>
#include <cstdint>

#include "../ops/ops.hpp"
#include "store.hpp"

namespace zorle::core {

namespace {

// Grow once the records about to be in use pass this many per bucket, to
// the first size of the series that has a bucket for each of them.  Every
// chain node that a search passes is a miss in the processor's caches
// once the table outgrows them, and a bucket costs 8 bytes where a node
// takes 72: c499, grown at two records per bucket, passed 1.4 chain nodes
// per find-or-add, and 0.8 at one.
constexpr int64_t kNodesPerBucket = 1;

// From the C++ package's starting size up to kSmallTable buckets (8 MB) the
// table grows to a bucket for four times the records about to be in use:
// a rehash moves every node, and the larger steps save most of them where
// the buckets cost little memory (c1355, 228 thousand nodes: 2 rehashes
// on the way from 10007 to 500057 buckets rather than 5, and the build
// 1.34 of the tuned sizes' time rather than 1.62, medians of 21).  Below
// that a rehash costs next to nothing, and a table set that small keeps
// single steps.
constexpr int64_t kSmallStepFrom = 10007;
constexpr int64_t kSmallTable = 1000003;
constexpr int64_t kSmallStep = 4;

} // namespace

namespace {

// The records when find-or-add last collected at full blocks, and whether
// that collection paid: it freed a quarter of the nodes or more, and at
// least as many bytes of records as it read in the computed tables.
int32_t recordsAtCollection = 0;
bool collectionPaid = true;

// The bytes a collection reads in the computed tables: it looks at every
// entry of each (the ITE and quantification tables, and a companion's as
// it counts them), whatever it frees.  A collection that frees fewer bytes
// of records than that costs more than the further block it saves (c1908:
// four collections in a row at 45031 records, each freeing a quarter or
// more of the nodes; 5 collections in all rather than 8, at the same peak
// memory).
int64_t sweptBytes() noexcept {
    int64_t bytes = int64_t{zorleIteCache.size} * int64_t{sizeof(Zorle_IteEntry)} +
                    int64_t{zorleEAxCache.size} * int64_t{sizeof(Zorle_EAxEntry)};
    if (const zorle_growth_settings *g = growthSettings()) bytes += g->extension_bytes;
    return bytes;
}

} // namespace

bool collectAtFullBlocks() noexcept {
    const Zorle_NodeTable &nodes = zorleNodeTable;
    if (collectionPaid || nodes.generated >= 2 * int64_t{recordsAtCollection}) return true;
    const int64_t block = std::max<int64_t>(zorleBlockSize, nodes.generated / 2);
    return !fitsWithin(block * int64_t{sizeof(Zorle_Node)});
}

void collectAtFullBlocksNow() {
    const int32_t before = zorleNodeTable.num;
    garbage();
    recordsAtCollection = zorleNodeTable.generated;
    const int32_t freed = before - zorleNodeTable.num;
    collectionPaid = freed >= before / 4 && int64_t{freed} * int64_t{sizeof(Zorle_Node)} >= sweptBytes();
}

void growthStartUp() noexcept {
    recordsAtCollection = 0;
    collectionPaid = true;
}

void growAtFullBlocks() {
    const Zorle_NodeTable &nodes = zorleNodeTable;
    // The records in use once the next block is taken; none is when a
    // collection has just freed some.
    const int64_t next = int64_t{nodes.generated} + filledBlock(std::max<int64_t>(zorleBlockSize, nodes.generated / 2));
    if (zorleFreeNodes == nullptr && next > kNodesPerBucket * int64_t{nodes.size}) {
        const bool small = nodes.size >= kSmallStepFrom && kSmallStep * next <= kSmallTable;
        const int32_t size = tableSizeAtOrAbove(small ? kSmallStep * next : next);
        // The new array and the old one are held at once while it moves.
        if (size > nodes.size && fitsWithin((int64_t{size} + 1) * int64_t{sizeof(Zorle_Node *)}))
            rehashUniqueTable(size);
    }
    // Once, where the next block is taken, for the records in use then.
    if (zorleFreeNodes == nullptr) reviewComputedTables(next);
}

} // namespace zorle::core
