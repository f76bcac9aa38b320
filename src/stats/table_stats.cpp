// table_stats.cpp -- read-only figures of the node table and the ITE
// computed table: the header counters and the bucket-chain figures.
#include <cstdint>
#include <limits>

#include "../store/store.hpp"

namespace {

// Length of the chain headed by bucket i.
inline int32_t chainLength(int32_t i) noexcept {
    int32_t length = 0;
    for (const Zorle_Node *n = zorleNodeTable.table[i]; n != nullptr; n = n->next) ++length;
    return length;
}

} // namespace

extern "C" {

ZORLE_API int32_t Zorle_NodeTableSize(void) { return zorleNodeTable.size; }
ZORLE_API int32_t Zorle_NodeTableMax(void) { return zorleNodeTable.max; }
ZORLE_API int32_t Zorle_NodeTableNum(void) { return zorleNodeTable.num; }
ZORLE_API int32_t Zorle_NodeTableNumF(void) { return zorleNodeTable.numf; }
ZORLE_API int32_t Zorle_NodeTableFOA(void) { return zorleNodeTable.foa; }
ZORLE_API int32_t Zorle_NodeTableCompare(void) { return zorleNodeTable.compare; }
ZORLE_API int32_t Zorle_NodeTableAdd(void) { return zorleNodeTable.add; }
ZORLE_API int32_t Zorle_NodeTableGarbage(void) { return zorleNodeTable.garbage; }
ZORLE_API int32_t Zorle_NodeTableGenerated(void) { return zorleNodeTable.generated; }
ZORLE_API int32_t Zorle_NodeTableBlockNumber(void) { return zorleNodeTable.blocknumber; }

ZORLE_API int32_t Zorle_IteCacheFind(void) { return zorleIteCache.find; }
ZORLE_API int32_t Zorle_IteCacheOverwrite(void) { return zorleIteCache.overwrite; }

ZORLE_API int32_t Zorle_ListUsed(void) {
    int32_t used = 0;
    for (int32_t i = 0; i < zorleNodeTable.size; ++i)
        if (zorleNodeTable.table[i] != nullptr) ++used;
    return used;
}

ZORLE_API int32_t Zorle_ListMaxLength(void) {
    int32_t longest = 0;
    for (int32_t i = 0; i < zorleNodeTable.size; ++i) {
        const int32_t length = chainLength(i);
        if (length > longest) longest = length;
    }
    return longest;
}

// Exact integer counts, divided once: the result equals the single-precision
// sum divided in single precision wherever that sum is exact, below 2^24
// (see AvgLevel in measures.cpp).
ZORLE_API float Zorle_ListAvgLength(void) {
    if (zorleNodeTable.size <= 0) return std::numeric_limits<float>::quiet_NaN();
    uint64_t total = 0;
    uint64_t used = 0;
    for (int32_t i = 0; i < zorleNodeTable.size; ++i) {
        const Zorle_Node *n = zorleNodeTable.table[i];
        if (n == nullptr) continue;
        ++used;
        for (; n != nullptr; n = n->next) ++total;
    }
    // With no chain at all this is 0 / 0, a NaN.
    return static_cast<float>(static_cast<double>(total) / static_cast<double>(used));
}

} // extern "C"
