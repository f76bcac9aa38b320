// store.hpp -- the node store's internal interface: stamp tests, wrapping
// counters, the fatal-error funnels, find-or-add, refreshing, fortifying
// and the collector, as the rest of the library calls them.
//
// Everything here is hidden inside libzorle; the exported Zorle_* functions
// are thin wrappers over it, so calls inside the library never go through
// the PLT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zorle.h"
#include "zorle_growth.h"

#if defined(__GNUC__)
#define ZORLE_COLD __attribute__((cold, noinline))
#define ZORLE_LIKELY(x) __builtin_expect(!!(x), 1)
#define ZORLE_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define ZORLE_COLD
#define ZORLE_LIKELY(x) (x)
#define ZORLE_UNLIKELY(x) (x)
#endif

// The caller's growth settings, when a module of the program defines them
// (zorle_growth.h); the reference is weak, so a program that defines none
// sees the sizes of the configuration globals and nothing else.
extern "C" {
extern zorle_growth_settings zorle_growth __attribute__((weak));
}

namespace zorle::core {

// ---- counters ------------------------------------------------------------

// The header counters are 32-bit and wrap around instead of overflowing.
inline void bump(int32_t &counter, int32_t by = 1) noexcept {
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(by));
}

// ---- stamps --------------------------------------------------------------

// Fortified (0) or fresh (the current generation).
inline bool isOK(const Zorle_Node *n, int32_t generation) noexcept { return n->count == 0 || n->count == generation; }
inline bool isOK(const Zorle_Node *n) noexcept { return isOK(n, zorleCount); }

inline Zorle_Edge edge(Zorle_Node *n, unsigned char mark) noexcept { return Zorle_Edge{n, mark}; }
inline Zorle_Edge complement(Zorle_Edge e) noexcept {
    return Zorle_Edge{e.node, static_cast<unsigned char>(e.mark == 0 ? 1 : 0)};
}
inline Zorle_Edge transferMark(Zorle_Edge e, unsigned char mark) noexcept {
    return Zorle_Edge{e.node, static_cast<unsigned char>(e.mark != mark ? 1 : 0)};
}
inline bool sameEdge(Zorle_Edge a, Zorle_Edge b) noexcept { return a.node == b.node && a.mark == b.mark; }

// Selection, for the graph traversals: the stamp holds its complement.
inline bool isSelected(const Zorle_Node *n) noexcept { return n->count < 0; }
inline void select(Zorle_Node *n) noexcept {
    if (n->count >= 0) n->count = ~n->count;
}
inline void deselect(Zorle_Node *n) noexcept {
    if (n->count < 0) n->count = ~n->count;
}

// The constant node lives in the extra last slot of the bucket array.
inline Zorle_Node *constantNode() noexcept { return zorle_termTrue.node; }

// ---- the bucket chains ---------------------------------------------------

// A node's next field, or a bucket's head slot standing in for it.  The first
// node of a chain has as prev the address that puts its next field onto the
// head slot, so unlinking is the same for every node of a chain.
inline Zorle_Node **nextSlot(Zorle_Node *n) noexcept {
    return reinterpret_cast<Zorle_Node **>(reinterpret_cast<char *>(n) + offsetof(Zorle_Node, next));
}
inline Zorle_Node *headAsNode(Zorle_Node **slot) noexcept {
    return reinterpret_cast<Zorle_Node *>(reinterpret_cast<char *>(slot) - offsetof(Zorle_Node, next));
}
inline void unlinkFromChain(Zorle_Node *n) noexcept {
    *nextSlot(n->prev) = n->next;
    if (n->next != nullptr) n->next->prev = n->prev;
}

// ---- fatal errors --------------------------------------------------------

// A bad argument: the message on standard output, a 5-second pause, status 1.
[[noreturn]] ZORLE_COLD void argumentError(const char *format, ...) __attribute__((format(printf, 1, 2)));
// An allocation failure: the message on standard error, status 1 at once.
[[noreturn]] ZORLE_COLD void memoryError(const char *message);
// An allocation failure of node memory: the message, then the live node
// count, both on standard error, status 1 at once.
[[noreturn]] ZORLE_COLD void nodeMemoryError(const char *message);
// A configuration value outside its limits: standard error, status 1.
[[noreturn]] ZORLE_COLD void configurationError(const char *where, const char *global, int32_t minimum, int32_t value);

// ---- memory --------------------------------------------------------------

// An array of count elements of size bytes for the package's large tables,
// aligned for huge pages when it is large; cleared when zeroed is set.
// Returns null when the memory cannot be had.  Only releaseArray() may give
// it back.  The memory is not touched: prefaultArray() makes the pages of
// an array present without changing a byte, in one call to the kernel
// where it can, else by writing each page's first byte back unchanged.
void *allocateArray(size_t count, size_t size, bool zeroed) noexcept;
// The same for a table that grows with the work: from 256 KiB up it lies in
// huge pages as far as the kernel grants them, its last one held in full,
// since the pages are cleared while the work runs.
void *allocateGrownArray(size_t count, size_t size, bool zeroed) noexcept;
// The bytes such an array of bytes takes in memory once its pages are present.
size_t grownArrayHolds(size_t bytes) noexcept;
void prefaultArray(void *array, size_t bytes) noexcept;
void releaseArray(void *array) noexcept;

// The remainder of a 64-bit number by a divisor fixed at start-up, computed
// with the divisor's reciprocal instead of a division; the result is exactly
// x % divisor.  The divisor is read again on each use, so that a table size
// that changes is followed.
class Modulus {
public:
    uint64_t reduce(uint64_t x, uint64_t divisor) noexcept {
        if (ZORLE_UNLIKELY(divisor != divisor_)) set(divisor);
        // reciprocal_ = floor((2^64 - 1) / divisor) makes the quotient below
        // at most two short of the true one.
        const auto quotient = static_cast<uint64_t>((static_cast<unsigned __int128>(x) * reciprocal_) >> 64);
        uint64_t r = x - quotient * divisor_;
        if (r >= divisor_) r -= divisor_;
        if (r >= divisor_) r -= divisor_;
        return r;
    }

private:
    void set(uint64_t divisor) noexcept {
        divisor_ = divisor;
        reciprocal_ = UINT64_MAX / divisor;
    }
    uint64_t divisor_ = 1;
    uint64_t reciprocal_ = UINT64_MAX;
};

// The bucket of a triple: the sum of both node addresses and the variable
// modulo the bucket count, with wrap-around; bucket 0 is never used.
inline uint64_t bucketFor(Modulus &modulus, Zorle_Variable v, const Zorle_Node *e, const Zorle_Node *t,
                          int32_t size) noexcept {
    const uint64_t sum = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e)) +
                         static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t)) +
                         static_cast<uint64_t>(static_cast<int64_t>(v));
    const uint64_t h = modulus.reduce(sum, static_cast<uint64_t>(size));
    return h == 0 ? 1 : h;
}

// ---- growth --------------------------------------------------------------

inline zorle_growth_settings *growthSettings() noexcept { return &zorle_growth; }
inline bool growthOn() noexcept {
    const zorle_growth_settings *g = growthSettings();
    return g != nullptr && g->on != 0;
}

// Bytes of the tables the package holds now: node records and blocks, the
// bucket array, the computed tables, and a companion's tables as it counts
// them.  The memory limit is measured against this.
int64_t tableBytes() noexcept;
// The memory limit in bytes; INT64_MAX when there is none.
int64_t memoryLimit() noexcept;
// Whether bytes more fit within the memory limit; when they do not, the
// settings say so (at_limit).
bool fitsWithin(int64_t bytes) noexcept;
// The first of the table sizes, primes roughly doubling from 11 to
// 2000000011, none near a power of two, at or above n; the largest beyond.
int32_t tableSizeAtOrAbove(int64_t n) noexcept;
// The last of them at or below n; the smallest below it.
int32_t tableSizeAtOrBelow(int64_t n) noexcept;

// The node blocks are full (num has reached generated) and growth is on:
// find-or-add calls this before it searches, so that no chain position is
// held.  The unique table gets more buckets when the records about to be
// in use outnumber them, and the computed tables are reviewed.
ZORLE_COLD void growAtFullBlocks();
// With growth on, whether the blocks being full calls for a collection
// when an older generation waits: yes when the last such collection freed a
// quarter of the nodes or more and at least as many bytes of records as
// the computed tables it swept, when the records have doubled since, or
// when no further block fits within the memory limit; otherwise the table
// grows, since a collection that frees little costs a walk of every node
// and every computed entry for nothing (c1908: 23 collections where its
// gates stay alive).
bool collectAtFullBlocks() noexcept;
ZORLE_COLD void collectAtFullBlocksNow();
// Forgets the last collection, at start-up.
void growthStartUp() noexcept;
// The unique table rehashed into newSize buckets: no node moves, and every
// chain keeps its order (larger variables first; of one variable, the
// order in which they stood).
ZORLE_COLD void rehashUniqueTable(int32_t newSize);

// ---- nodes ---------------------------------------------------------------

// Find-or-add with the argument checks of Zorle_FoaNode, and without them
// for successors known to be OK.
Zorle_Edge foaNode(Zorle_Variable v, Zorle_Edge pf, Zorle_Edge pt);
Zorle_Edge findOrAdd(Zorle_Variable v, Zorle_Edge pf, Zorle_Edge pt);
// Refreshing: an OK node returns at once, inline, since every ITE cache hit
// refreshes its result; the walk below it is out of line.
void freshWalk(Zorle_Node *n) noexcept;
inline void fresh(Zorle_Edge f) noexcept {
    if (ZORLE_LIKELY(isOK(f.node))) return;
    freshWalk(f.node);
}
void fortify(Zorle_Edge f) noexcept;
void incCounter() noexcept;
void garbage();
void addCache(Zorle_CacheCallback gc);

// Links the n records of a new block in address order through list; the
// last record's list is null.
void linkRecords(Zorle_Node *block, int32_t n) noexcept;
// Allocates a further block of zorleBlockSize records, read at this moment,
// and makes it the free list; fatal when zorleBlockSize is below 1 or the
// memory cannot be had.  With growth on the block holds at least half the
// records allocated so far, and no more than fit within the memory limit.
ZORLE_COLD void growBlocks();
// The block growBlocks() would take, allocated and counted (blocknumber,
// generated) but not linked: records tells its length.  The shared store
// of the companion library's parallel operations hands its records out in
// ranges.
ZORLE_COLD Zorle_Node *takeBlock(int32_t &records);
// With growth on, the records of a block asked for records once it fills
// the memory it takes (grownArrayHolds), before the memory limit.
int64_t filledBlock(int64_t records) noexcept;

} // namespace zorle::core
