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
// that collection freed a quarter of the nodes or more.
int32_t recordsAtCollection = 0;
bool collectionPaid = true;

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
    collectionPaid = before - zorleNodeTable.num >= before / 4;
}

void growthStartUp() noexcept {
    recordsAtCollection = 0;
    collectionPaid = true;
}

void growAtFullBlocks() {
    const Zorle_NodeTable &nodes = zorleNodeTable;
    // The records in use once the next block is taken; none is when a
    // collection has just freed some.
    const int64_t next = int64_t{nodes.generated} + std::max<int64_t>(zorleBlockSize, nodes.generated / 2);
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
