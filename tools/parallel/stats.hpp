// stats.hpp -- counters of where the workers' time goes (idle looks for
// work, waits for stolen tasks, retried links in find-or-add, dropped
// computed-table writes, the calling thread's passes around an
// operation), compiled in only with -DZORLE_PARALLEL_STATS=ON and printed
// to stderr when the process exits.  Off, every macro is empty.
//
// Internal to the companion library.
#pragma once

#include <atomic>
#include <cstdint>

#ifdef ZORLE_PARALLEL_STATS
#include <x86intrin.h>

#include <ctime>

namespace zorle::par::stats {

struct alignas(64) PerWorker {
    uint64_t idleTicks = 0;    // the idle loop, looking for a task while an operation's recursion runs
    uint64_t idleEndTicks = 0; // the same while the operation ends (finish())
    uint64_t waitTicks = 0;    // leapfrogging, between the tasks it ran
    uint64_t loopSteals = 0, loopLooks = 0;
    uint64_t leapSteals = 0, leapLooks = 0, elsewhereSteals = 0;
    uint64_t leapfrogs = 0; // syncs whose task was stolen
    uint64_t spawns = 0;
    uint64_t casRetries = 0; // find-or-add links that lost their race
    uint64_t entryDrops = 0; // computed-table writes dropped
    uint64_t yields = 0;
    // Nanoseconds of the thread's processor time (not counting the time
    // the system ran other threads on its core): in the tasks it stole
    // from its idle loop, and waiting in leapfrog() between tasks.
    uint64_t taskCpu = 0, waitCpu = 0, lastTaskCpu = 0;
};
constexpr int kMax = 256;
extern PerWorker perWorker[kMax];

// The calling thread's ticks by part of an operation, and the operations
// by their find-or-adds: fewer than 16, 256, 4096, 65536, and more.
constexpr int kSizes = 5;
struct Calls {
    uint64_t operations = 0, collectTicks = 0, startTicks = 0, bodyTicks = 0, finishTicks = 0;
    uint64_t bySize[kSizes] = {}, ticksBySize[kSizes] = {}, foaBySize[kSizes] = {};
    uint64_t bodyCpu = 0; // worker 0's processor nanoseconds in the recursions
};
extern Calls calls;
// Whether worker 0 is past the operation's recursion, in its end.
extern std::atomic<bool> ending;
inline void idle(int32_t w, uint64_t ticks) noexcept {
    if (ending.load(std::memory_order_relaxed))
        perWorker[w].idleEndTicks += ticks;
    else
        perWorker[w].idleTicks += ticks;
}

inline uint64_t now() noexcept { return __rdtsc(); }
inline uint64_t cpu() noexcept {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

} // namespace zorle::par::stats

#define ZORLE_STAT(w, field, n) (::zorle::par::stats::perWorker[(w)].field += (n))
#define ZORLE_STAT_TICKS(var) const uint64_t var = ::zorle::par::stats::now()
#define ZORLE_STAT_ONLY(...) __VA_ARGS__
#else
#define ZORLE_STAT(w, field, n) ((void)0)
#define ZORLE_STAT_TICKS(var) ((void)0)
#define ZORLE_STAT_ONLY(...)
#endif
