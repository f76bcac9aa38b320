// failing_alloc.cpp -- an interposed heap allocator for memory-failure
// tests.  The program's own malloc, calloc, realloc, aligned_alloc,
// posix_memalign and free take the place of the C library's for the whole
// process, the package included, and pass every request on to it, but for
// the one that failAllocation() picks.
#include "failing_alloc.hpp"

#include <cerrno>
#include <cstddef>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *pointer);
int posix_memalign(void **pointer, size_t alignment, size_t size);
}

namespace {

int countdown = 0;

bool failsNow() {
    if (countdown == 0) return false;
    return --countdown == 0;
}

} // namespace

namespace zt {
void failAllocation(int n) { countdown = n; }
int allocationsLeft() { return countdown; }
} // namespace zt

extern "C" {

void *malloc(size_t size) { return failsNow() ? nullptr : __libc_malloc(size); }

void *calloc(size_t count, size_t size) { return failsNow() ? nullptr : __libc_calloc(count, size); }

void *realloc(void *pointer, size_t size) { return failsNow() ? nullptr : __libc_realloc(pointer, size); }

void *aligned_alloc(size_t alignment, size_t size) { return failsNow() ? nullptr : __libc_memalign(alignment, size); }

int posix_memalign(void **pointer, size_t alignment, size_t size) {
    if (failsNow()) return ENOMEM;
    void *p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *pointer = p;
    return 0;
}

void free(void *pointer) { __libc_free(pointer); }

} // extern "C"
