// memory.cpp -- memory for the package's large arrays: node blocks, the
// bucket array and the computed tables; the account of what they take
// against the memory limit, and the series of sizes they grow through.  Their accesses are random, so an
// array of 2 MiB or more starts on a 2 MiB boundary and is offered to the
// kernel for huge pages, which saves most TLB misses; a table that grows
// does so from 256 KiB up, for the pages cleared while the work runs.  The memory comes
// from the C library's heap; each array keeps the address the heap returned
// in the word before its start, so that it can be given back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "store.hpp"

namespace zorle::core {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kSmallAlignment = alignof(std::max_align_t);
constexpr size_t kSmallPage = 4096;

// An array of bytes from hugeFrom up starts on a huge page boundary; with
// whole set, the advice covers its last, partly used huge page too, which
// the allocation then holds in full.
void *allocate(size_t count, size_t size, bool zeroed, size_t hugeFrom, bool whole) noexcept {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    const size_t bytes = count * size;
    const bool huge = bytes >= hugeFrom;
    const size_t alignment = huge ? kHugePage : kSmallAlignment;
    const size_t padding = alignment + sizeof(void *) + (huge && whole ? kHugePage : 0);
    if (bytes > SIZE_MAX - padding) return nullptr;
    void *raw = zeroed ? std::calloc(1, bytes + padding) : std::malloc(bytes + padding);
    if (raw == nullptr) return nullptr;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + sizeof(void *) + alignment - 1) & ~(alignment - 1);
    reinterpret_cast<void **>(start)[-1] = raw;
    if (huge) {
        // Advice only: without transparent huge pages this changes nothing.
        const size_t length = whole ? (bytes + kHugePage - 1) & ~(kHugePage - 1) : bytes & ~(kHugePage - 1);
        if (length != 0) madvise(reinterpret_cast<void *>(start), length, MADV_HUGEPAGE);
    }
    return reinterpret_cast<void *>(start);
}

// Where a table grows, from an eighth of a huge page up.  A page the
// kernel clears inside the build costs the build: on the machine of the
// measurements a 10 MB array took 7 ms in pages of 4 KiB and 0.45 ms in
// huge pages, and the first blocks, bucket arrays and ITE tables that a
// growing package takes lie between 256 KiB and 2 MiB.
constexpr size_t kGrownHugeFrom = kHugePage / 8;

} // namespace

void *allocateArray(size_t count, size_t size, bool zeroed) noexcept {
    return allocate(count, size, zeroed, kHugePage, false);
}

void *allocateGrownArray(size_t count, size_t size, bool zeroed) noexcept {
    return allocate(count, size, zeroed, kGrownHugeFrom, true);
}

size_t grownArrayHolds(size_t bytes) noexcept {
    if (bytes < kGrownHugeFrom || bytes > SIZE_MAX - kHugePage) return bytes;
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

void prefaultArray(void *array, size_t bytes) noexcept {
    if (array == nullptr || bytes == 0) return;
#ifdef MADV_POPULATE_WRITE
    // One call makes every page of the range present, as a write to each
    // would, at a fraction of the cost of a fault per page.  The range is
    // widened to whole pages: the pages it shares with its neighbours in
    // the heap are mapped already.
    const uintptr_t first = reinterpret_cast<uintptr_t>(array) & ~uintptr_t{kSmallPage - 1};
    const uintptr_t end = (reinterpret_cast<uintptr_t>(array) + bytes + kSmallPage - 1) & ~uintptr_t{kSmallPage - 1};
    if (madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE) == 0) return;
#endif
    // Where the kernel cannot (before Linux 5.14, or with pages of another
    // size), each page's first byte is written back as it is: the array may hold
    // more than zeros by now (the bucket array holds the constant node).
    auto *p = static_cast<volatile char *>(array);
    for (size_t offset = 0; offset < bytes; offset += kSmallPage) p[offset] = p[offset];
}

void releaseArray(void *array) noexcept {
    if (array != nullptr) std::free(reinterpret_cast<void **>(array)[-1]);
}

int64_t tableBytes() noexcept {
    const Zorle_NodeTable &nodes = zorleNodeTable;
    int64_t bytes = (int64_t{nodes.generated} + 1) * int64_t{sizeof(Zorle_Node)} +
                    int64_t{nodes.blocknumber} * int64_t{sizeof(Zorle_Node *)} +
                    (int64_t{nodes.size} + 1) * int64_t{sizeof(Zorle_Node *)} +
                    int64_t{zorleIteCache.size} * int64_t{sizeof(Zorle_IteEntry)} +
                    int64_t{zorleEAxCache.size} * int64_t{sizeof(Zorle_EAxEntry)};
    if (const zorle_growth_settings *g = growthSettings()) bytes += g->extension_bytes;
    return bytes;
}

int64_t memoryLimit() noexcept {
    const zorle_growth_settings *g = growthSettings();
    if (g == nullptr || g->memory_limit < 0) return INT64_MAX;
    if (g->memory_limit > 0) return g->memory_limit;
    // Three quarters of the machine's memory: the rest is the program's and
    // everybody else's, and no table of ours should push them into swap.
    static const int64_t machine = [] {
        const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
        return pages > 0 && page > 0 ? int64_t{pages} * int64_t{page} / 4 * 3 : INT64_MAX;
    }();
    return machine;
}

bool fitsWithin(int64_t bytes) noexcept {
    const int64_t limit = memoryLimit(), used = tableBytes();
    if (used <= limit && bytes <= limit - used) return true;
    if (zorle_growth_settings *g = growthSettings()) g->at_limit = 1;
    return false;
}

namespace {

constexpr int32_t kTableSizes[] = {11,       23,        47,        97,        199,        409,       823,
                                   1511,     3001,      5003,      10007,     20011,      50021,     100043,
                                   200003,   500057,    1000003,   2000003,   5000011,    10000019,  20000003,
                                   50000017, 100000007, 200000033, 500000003, 1000000007, 2000000011};

} // namespace

int32_t tableSizeAtOrAbove(int64_t n) noexcept {
    for (const int32_t s : kTableSizes)
        if (s >= n) return s;
    return kTableSizes[sizeof kTableSizes / sizeof kTableSizes[0] - 1];
}

int32_t tableSizeAtOrBelow(int64_t n) noexcept {
    int32_t below = kTableSizes[0];
    for (const int32_t s : kTableSizes)
        if (s <= n) below = s;
    return below;
}

} // namespace zorle::core
