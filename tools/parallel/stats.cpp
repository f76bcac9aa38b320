// stats.cpp -- the counters of stats.hpp and their report on stderr when
// the process exits (with -DZORLE_PARALLEL_STATS=ON only).
#include "stats.hpp"

#ifdef ZORLE_PARALLEL_STATS
#include <algorithm>
#include <cstdio>

#include "pool.hpp"

namespace zorle::par::stats {

// Aligned to 64 bytes, so two workers' counters share no cache line and plain increments do not
// slow each other.
PerWorker perWorker[kMax];
Calls calls;
// Relaxed order is enough around finish(): the flag only picks which idle counter idle() adds to.
std::atomic<bool> ending{false};

namespace {

// Serves two units: time-stamp ticks become Gticks, nanoseconds become seconds.
double giga(uint64_t n) noexcept { return static_cast<double>(n) / 1e9; }
// uint64_t may be unsigned long, which %llu does not match.
unsigned long long u(uint64_t n) noexcept { return static_cast<unsigned long long>(n); }

// Holds no data: its static object exists for the destructor, which a normal exit runs and _exit()
// or abort() skips.
struct Report {
    ~Report() {
        const int32_t n = std::min(Pool::instance().size(), kMax);
        std::fprintf(stderr,
                     "stats: %llu operations; Gticks of worker 0: collections before them %.3g, starts %.3g, "
                     "recursions %.3g, ends %.3g\n",
                     u(calls.operations), giga(calls.collectTicks), giga(calls.startTicks), giga(calls.bodyTicks),
                     giga(calls.finishTicks));
        // Classes are disjoint, as run() sorts them: k = 1 prints "fewer than 256" but counts 16
        // to 255. The last reuses the shift of k = 3, giving "at least 65536".
        for (int k = 0; k < kSizes; ++k)
            std::fprintf(stderr,
                         "stats: operations of %s%d find-or-adds: %llu, recursions %.3g Gticks, %llu find-or-adds\n",
                         k + 1 < kSizes ? "fewer than " : "at least ", 16 << (4 * (k + 1 < kSizes ? k : k - 1)),
                         u(calls.bySize[k]), giga(calls.ticksBySize[k]), u(calls.foaBySize[k]));
        uint64_t tasks = 0, waits = 0;
        for (int32_t i = 0; i < n; ++i) {
            tasks += perWorker[i].taskCpu;
            waits += perWorker[i].waitCpu;
        }
        // Waits lie inside both the recursions and the stolen tasks, so they are subtracted once
        // from the sum.
        std::fprintf(stderr,
                     "stats: processor seconds: worker 0's recursions %.3f, the tasks the others stole %.3f, the "
                     "waits in both %.3f: work %.3f\n",
                     giga(calls.bodyCpu), giga(tasks), giga(waits), giga(calls.bodyCpu + tasks - waits));
        for (int32_t i = 0; i < n; ++i) {
            const PerWorker &p = perWorker[i];
            // The two idle figures do not overlap: idle() adds to one or the other, so total
            // idling is their sum.
            std::fprintf(stderr,
                         "stats: worker %2d Gticks idle %.3g (in ends %.3g), waiting %.3g; spawns %llu, leapfrogs "
                         "%llu, steals idle %llu of %llu, from the thief %llu of %llu, elsewhere %llu; yields %llu, "
                         "links retried %llu, entries dropped %llu\n",
                         i, giga(p.idleTicks), giga(p.idleEndTicks), giga(p.waitTicks), u(p.spawns), u(p.leapfrogs),
                         u(p.loopSteals), u(p.loopLooks), u(p.leapSteals), u(p.leapLooks), u(p.elsewhereSteals),
                         u(p.yields), u(p.casRetries), u(p.entryDrops));
        }
    }
} report;

} // namespace

} // namespace zorle::par::stats
#endif
