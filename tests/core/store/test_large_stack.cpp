// The large stack behind deep recursion, compiled into this program as a
// library compiles it: results and exceptions across the switch, budgets
// of nested entries, the pages given back after a deep call, and the fatal
// end when the large stack runs out.
#include "large_stack.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/threads.hpp"

namespace {

namespace deep = zorle::deep;

// Keeps the compiler from turning a recursion into a loop.
template <class T>
void opaque(T &value) {
    asm volatile("" : : "r"(&value) : "memory");
}

// 1 + 2 + ... + n by a recursion of depth n; throws at depth throwAt.
uint64_t sumTo(uint64_t n, uint64_t throwAt);

uint64_t sumBoth(uint64_t n, uint64_t throwAt) {
    uint64_t below = sumTo(n - 1, throwAt);
    opaque(below);
    return n + below;
}

uint64_t sumTo(uint64_t n, uint64_t throwAt) {
    if (n == throwAt) throw std::runtime_error("thrown at " + std::to_string(n));
    if (n == 0) return 0;
    if (deep::beyondBudget()) return deep::continueDeeper([&] { return sumBoth(n, throwAt); });
    return sumBoth(n, throwAt);
}

uint64_t sumEntry(uint64_t n, uint64_t throwAt = UINT64_MAX) {
    const deep::Budget budget("sumEntry");
    return sumTo(n, throwAt);
}

TEST(LargeStack, DeepRecursionReturnsItsResult) {
    zt::onEightMiBStack([] {
        for (const uint64_t n : {uint64_t{10}, uint64_t{3000000}, uint64_t{100}, uint64_t{3000000}}) {
            EXPECT_EQ(sumEntry(n), n * (n + 1) / 2) << n;
            EXPECT_EQ(deep::stackLimit, 0u) << "the entry clears its budget";
        }
    });
}

TEST(LargeStack, ExceptionsComeBackAcrossTheSwitch) {
    zt::onEightMiBStack([] {
        // Thrown on the large stack, and on the caller's.
        for (const uint64_t throwAt : {uint64_t{10}, uint64_t{2999990}}) {
            try {
                (void)sumEntry(3000000, throwAt);
                ADD_FAILURE() << "nothing thrown";
            } catch (const std::runtime_error &e) {
                EXPECT_EQ(std::string(e.what()), "thrown at " + std::to_string(throwAt));
            }
            EXPECT_EQ(deep::stackLimit, 0u);
            EXPECT_EQ(sumEntry(3000000), uint64_t{3000000} * 3000001 / 2) << "the next deep call works";
        }
    });
}

TEST(LargeStack, NestedEntriesKeepTheOuterBudget) {
    EXPECT_EQ(deep::stackLimit, 0u);
    {
        const deep::Budget outer("outer");
        const uintptr_t limit = deep::stackLimit;
        EXPECT_NE(limit, 0u);
        EXPECT_LT(limit, deep::stackPointer());
        EXPECT_GE(limit + deep::kEntryBudget, deep::stackPointer());
        {
            const deep::Budget inner("inner");
            EXPECT_EQ(deep::stackLimit, limit);
            EXPECT_STREQ(deep::entryName, "outer");
            // A deep call inside keeps it too.
            EXPECT_EQ(sumTo(1000000, UINT64_MAX), uint64_t{1000000} * 1000001 / 2);
            EXPECT_EQ(deep::stackLimit, limit);
        }
        EXPECT_EQ(deep::stackLimit, limit);
    }
    EXPECT_EQ(deep::stackLimit, 0u);
}

// The pages of this process that are in memory.
size_t residentBytes() {
    long pages = 0, resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Each level writes a page of its frame; the deepest notes what is in
// memory.
__attribute__((no_sanitize("address"))) void touchPages(int levels, size_t &peak) {
    volatile char page[4096];
    page[0] = 1;
    page[4095] = 1;
    if (levels == 0) {
        peak = residentBytes();
        return;
    }
    if (deep::beyondBudget())
        deep::continueDeeper([&] { touchPages(levels - 1, peak); });
    else
        touchPages(levels - 1, peak);
    page[1] = page[0];
}

TEST(LargeStack, PagesOfADeepCallAreGivenBack) {
    const size_t before = residentBytes();
    size_t peak = 0;
    {
        const deep::Budget budget("touchPages");
        touchPages(65536, peak); // 256 MiB of frames
    }
    const size_t after = residentBytes();
    ASSERT_GT(before, 0u);
    // The pages above the first watermark (64 MiB) may stay.
    EXPECT_GT(peak, before + (size_t{150} << 20));
    EXPECT_LT(after, before + (size_t{100} << 20)) << "before " << before << ", peak " << peak;
}

// Frames of 64 KiB that are never touched reach the end of the large stack
// quickly.
__attribute__((no_sanitize("address"))) int exhaust(int level) {
    if (level == INT32_MAX) return 0;
    char frame[65536];
    opaque(frame);
    if (deep::beyondBudget()) return deep::continueDeeper([&] { return exhaust(level + 1) + frame[0]; });
    return exhaust(level + 1) + frame[0];
}

TEST(LargeStack, RunningOutEndsTheProcessWithAMessage) {
    const char *message = "Deep_Entry: the recursion is too deep for the package's stack!\n";
    EXPECT_EXIT(
        {
            const deep::Budget budget("Deep_Entry");
            (void)exhaust(0);
        },
        ::testing::ExitedWithCode(1),
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer warns first that it cannot clear a stack
        // this deep on the way out.
        ::testing::EndsWith(message)
#else
        ::testing::StrEq(message)
#endif
    );
}

} // namespace
