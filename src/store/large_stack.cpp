// large_stack.cpp -- the large stack behind deep recursion: its lazy
// reservation, the switch onto it and back, the watermarks that notice how
// deep a call went, and the fatal end when even the large stack runs out.
#include "large_stack.hpp"

#include <sys/mman.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define ZORLE_DEEP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORLE_DEEP_ASAN 1
#endif
#endif
#ifdef ZORLE_DEEP_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace zorle::deep {

uintptr_t stackLimit = 0;
const char *entryName = "";

namespace {

// The reservation: address space only, backed by memory as the recursion
// touches it.  Instrumented frames are several times larger.
#ifdef ZORLE_DEEP_ASAN
constexpr size_t kSize = size_t{4} << 30;
#else
constexpr size_t kSize = size_t{1} << 30;
#endif
// Inaccessible pages at the far end, so that an overrun faults at once.
constexpr size_t kGuard = size_t{64} << 10;
// Room kept free below the last frame that may recurse further: for the
// calls a recursion makes between two of its checks, for a nested entry
// point's budget, and for the fatal message itself.
constexpr size_t kMargin = size_t{1} << 20;
// The watermarks: each time a call on the large stack passes one, the next
// lies this much deeper, and the pages below the first are given back to
// the system after the switch back.
constexpr size_t kStep = size_t{64} << 20;

char *region = nullptr; // the mapping, guard pages first
uintptr_t bottom = 0, top = 0, hardLimit = 0;
bool onLargeStack = false;
bool wentDeep = false;
ucontext_t callerContext, largeContext;

// The call to make on the large stack and what it left; volatile where
// getcontext() returns a second time.
struct Pending {
    void (*call)(void *);
    void *context;
    std::exception_ptr error;
    volatile bool done;
    volatile int exitStatus; // -1 unless the call ends the process
} pending;

#ifdef ZORLE_DEEP_ASAN
const void *callerBottom = nullptr;
size_t callerSize = 0;
void *callerFakeStack = nullptr;
#endif

[[noreturn]] __attribute__((cold, noinline)) void fatal(const char *format) {
    std::fprintf(stderr, format, entryName);
    exitProcess(1);
}

// Back to the caller, where getcontext() returns a second time.
[[noreturn]] void resumeCaller() {
    pending.done = true;
#ifdef ZORLE_DEEP_ASAN
    // This activation ends here.
    __sanitizer_start_switch_fiber(nullptr, callerBottom, callerSize);
#endif
    setcontext(&callerContext);
    std::abort(); // setcontext returns only when it fails
}

void reserve() {
    void *p =
        mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (p == MAP_FAILED) fatal("%s (stack): Out of memoy!\n");
    if (mprotect(p, kGuard, PROT_NONE) != 0 || getcontext(&largeContext) != 0) {
        munmap(p, kSize);
        fatal("%s (stack): Out of memoy!\n");
    }
    region = static_cast<char *>(p);
    bottom = reinterpret_cast<uintptr_t>(region) + kGuard;
    top = reinterpret_cast<uintptr_t>(region) + kSize;
    hardLimit = bottom + kMargin;
}

// The first frame on the large stack.  It never returns: it resumes the
// caller, and the next switch starts it afresh.
void onTheLargeStack() {
#ifdef ZORLE_DEEP_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &callerBottom, &callerSize);
#endif
    try {
        pending.call(pending.context);
    } catch (...) {
#ifdef ZORLE_DEEP_ASAN
        // The sanitizer cannot clear the marks of the frames an exception
        // unwound on a stack this large; nothing below this frame lives.
        __asan_unpoison_memory_region(reinterpret_cast<void *>(bottom), stackPointer() - bottom);
#endif
        pending.error = std::current_exception();
    }
    resumeCaller();
}

} // namespace

void runDeeper(void (*call)(void *), void *context) {
    if (onLargeStack) {
        if (stackPointer() < hardLimit) fatal("%s: the recursion is too deep for the package's stack!\n");
        // A watermark passed: the next lies deeper.
        wentDeep = true;
        stackLimit = stackLimit - hardLimit > kStep ? stackLimit - kStep : hardLimit;
        call(context);
        return;
    }

    if (region == nullptr) reserve();
    const uintptr_t callerLimit = stackLimit;
    pending.call = call;
    pending.context = context;
    pending.error = nullptr;
    pending.done = false;
    pending.exitStatus = -1;
    largeContext.uc_stack.ss_sp = reinterpret_cast<void *>(bottom);
    largeContext.uc_stack.ss_size = top - bottom;
    largeContext.uc_link = nullptr;
    makecontext(&largeContext, onTheLargeStack, 0);
    onLargeStack = true;
    stackLimit = top - kStep;

    // getcontext() returns once now and once more when the call is done.
    // (swapcontext would do both in one, but the address sanitizer
    // intercepts it and warns on standard error.)
    if (getcontext(&callerContext) != 0) fatal("%s (stack): Out of memoy!\n");
    if (!pending.done) {
#ifdef ZORLE_DEEP_ASAN
        __sanitizer_start_switch_fiber(&callerFakeStack, reinterpret_cast<const void *>(bottom), top - bottom);
#endif
        setcontext(&largeContext);
        std::abort(); // setcontext returns only when it fails
    }
#ifdef ZORLE_DEEP_ASAN
    __sanitizer_finish_switch_fiber(callerFakeStack, nullptr, nullptr);
#endif

    onLargeStack = false;
    stackLimit = callerLimit;
    if (pending.exitStatus >= 0) std::exit(pending.exitStatus);
    if (wentDeep) {
        // What lies below the first watermark was touched by this call only.
        wentDeep = false;
        madvise(reinterpret_cast<void *>(bottom), top - kStep - bottom, MADV_DONTNEED);
    }
    if (pending.error) {
        std::exception_ptr error = std::move(pending.error);
        pending.error = nullptr;
        std::rethrow_exception(error);
    }
}

void exitProcess(int status) {
    if (onLargeStack) {
        pending.exitStatus = status;
        resumeCaller();
    }
    std::exit(status);
}

} // namespace zorle::deep
