// memory.cpp -- memory for the package's large arrays: node blocks, the
// bucket array and the computed tables.  Their accesses are random, so an
// array of 2 MiB or more starts on a 2 MiB boundary and is offered to the
// kernel for huge pages, which saves most TLB misses.  The memory comes
// from the C library's heap; each array keeps the address the heap returned
// in the word before its start, so that it can be given back.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "store.hpp"

namespace zorle::core {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kSmallAlignment = alignof(std::max_align_t);
constexpr size_t kSmallPage = 4096;

} // namespace

void *allocateArray(size_t count, size_t size, bool zeroed) noexcept {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    const size_t bytes = count * size;
    const size_t alignment = bytes >= kHugePage ? kHugePage : kSmallAlignment;
    const size_t padding = alignment + sizeof(void *);
    if (bytes > SIZE_MAX - padding) return nullptr;
    void *raw = zeroed ? std::calloc(1, bytes + padding) : std::malloc(bytes + padding);
    if (raw == nullptr) return nullptr;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + sizeof(void *) + alignment - 1) & ~(alignment - 1);
    reinterpret_cast<void **>(start)[-1] = raw;
    if (alignment == kHugePage) {
        // Advice only: without transparent huge pages this changes nothing.
        const size_t length = bytes & ~(kHugePage - 1);
        if (length != 0) madvise(reinterpret_cast<void *>(start), length, MADV_HUGEPAGE);
    }
    return reinterpret_cast<void *>(start);
}

void prefaultArray(void *array, size_t bytes) noexcept {
    if (array == nullptr) return;
    // Each page's first byte is written back as it is: the array may hold
    // more than zeros by now (the bucket array holds the constant node).
    auto *p = static_cast<volatile char *>(array);
    for (size_t offset = 0; offset < bytes; offset += kSmallPage) p[offset] = p[offset];
}

void releaseArray(void *array) noexcept {
    if (array != nullptr) std::free(reinterpret_cast<void **>(array)[-1]);
}

} // namespace zorle::core
