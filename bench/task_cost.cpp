// task_cost.cpp -- what one spawned task costs in each scheduler the
// parallel operations could run on: oneTBB's task_group, OpenMP's tasks
// (GCC's libgomp) and the companion library's own pool
// (tools/parallel/pool.hpp, compiled in).  The work is a binary recursion
// of the grain of a BDD step (a few dependent loads), spawning one side of
// every call above a cut-off depth and running the rest sequentially; the
// cost per task is the time on one worker over the sequential time,
// divided by the tasks spawned.  Also the time on every core.
//
//   zorle-bench-tasks [DEPTH]      (default 24: 16 million calls)
//
// Prints one line per scheduler and cut-off.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <omp.h>
#include <tbb/global_control.h>
#include <tbb/task_group.h>

#include "../tools/graph.hpp"
#include "../tools/parallel/pool.hpp"

// The pool's hooks into the shared store, which this program does not use.
namespace zorle::par {
struct WorkerStore {};
WorkerStore *newWorkerStore() { return new WorkerStore; }
void deleteWorkerStore(WorkerStore *s) noexcept { delete s; }
void atStop() noexcept {}
} // namespace zorle::par
namespace zorle::tools {
[[noreturn]] void outOfMemory(const char *tool) noexcept {
    std::fprintf(stderr, "%s: Out of memory!\n", tool);
    std::exit(1);
}
} // namespace zorle::tools

namespace {

// A table that the calls read, so that a call costs about what a BDD step
// does in the caches: a few loads and some arithmetic.
std::vector<uint64_t> table(size_t{1} << 16);

inline uint64_t leaf(uint64_t x) noexcept {
    uint64_t h = x;
    for (int i = 0; i < 4; ++i) h = table[h & (table.size() - 1)] ^ (h * 0x9e3779b97f4a7c15ULL);
    return h;
}

uint64_t sequential(int depth, uint64_t x) {
    if (depth == 0) return leaf(x);
    return sequential(depth - 1, 2 * x) + sequential(depth - 1, 2 * x + 1) + leaf(x);
}

// ---- oneTBB ----
uint64_t tbbRec(int depth, uint64_t x, int cut) {
    if (depth <= cut) return sequential(depth, x);
    uint64_t a = 0;
    tbb::task_group g;
    g.run([&] { a = tbbRec(depth - 1, 2 * x + 1, cut); });
    const uint64_t b = tbbRec(depth - 1, 2 * x, cut);
    g.wait();
    return a + b + leaf(x);
}

// ---- OpenMP ----
uint64_t ompRec(int depth, uint64_t x, int cut) {
    if (depth <= cut) return sequential(depth, x);
    uint64_t a = 0;
#pragma omp task shared(a) firstprivate(depth, x, cut)
    a = ompRec(depth - 1, 2 * x + 1, cut);
    const uint64_t b = ompRec(depth - 1, 2 * x, cut);
#pragma omp taskwait
    return a + b + leaf(x);
}

// ---- the pool ----
int poolCut = 0;
uint64_t poolRec(zorle::par::Worker &w, int depth, uint64_t x);
uintptr_t poolTask(zorle::par::Worker &w, const zorle::par::Task &t) { return poolRec(w, static_cast<int>(t.a), t.b); }
uint64_t poolRec(zorle::par::Worker &w, int depth, uint64_t x) {
    if (depth <= poolCut) return sequential(depth, x);
    zorle::par::Task *t = zorle::par::spawn(w, poolTask, static_cast<uintptr_t>(depth - 1), 2 * x + 1, 0, 0);
    const uint64_t b = poolRec(w, depth - 1, 2 * x);
    const uint64_t a = t != nullptr ? zorle::par::sync(w, *t) : poolRec(w, depth - 1, 2 * x + 1);
    return a + b + leaf(x);
}

double seconds(const std::function<uint64_t()> &body, uint64_t &out) {
    const auto start = std::chrono::steady_clock::now();
    out = body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
    const int depth = argc > 1 ? std::atoi(argv[1]) : 24;
    for (size_t i = 0; i < table.size(); ++i) table[i] = i * 0x632be59bd9b4e019ULL;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    uint64_t expected = 0, got = 0;
    const double base = seconds([&] { return sequential(depth, 1); }, expected);
    std::printf("sequential: %.3f s for %.0f calls (%.1f ns a call)\n", base, double(uint64_t{1} << depth) * 2,
                1e9 * base / (double(uint64_t{1} << depth) * 2));
    for (const int cut : {0, 4, 8}) {
        const double tasks = double((uint64_t{1} << (depth - cut)) - 1);
        const auto report = [&](const char *name, double one, double all) {
            if (got != expected) std::printf("%s: wrong result\n", name);
            std::printf("%-8s cut-off %d: %9.0f tasks, %6.1f ns a task on one worker, %.3f s on one, %.3f s on %d "
                        "(%.1fx)\n",
                        name, cut, tasks, 1e9 * (one - base) / tasks, one, all, cores, base / all);
        };
        double one = 0, all = 0;
        {
            tbb::global_control c(tbb::global_control::max_allowed_parallelism, 1);
            one = seconds([&] { return tbbRec(depth, 1, cut); }, got);
        }
        {
            tbb::global_control c(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(cores));
            all = seconds([&] { return tbbRec(depth, 1, cut); }, got);
        }
        report("oneTBB", one, all);
        for (const int n : {1, cores}) {
            omp_set_num_threads(n);
            const double t = seconds(
                [&] {
                    uint64_t r = 0;
#pragma omp parallel
#pragma omp single
                    r = ompRec(depth, 1, cut);
                    return r;
                },
                got);
            (n == 1 ? one : all) = t;
        }
        report("OpenMP", one, all);
        poolCut = cut;
        zorle::par::Pool &pool = zorle::par::Pool::instance();
        for (const int n : {1, cores}) {
            pool.resize(n);
            pool.begin();
            const double t = seconds([&] { return poolRec(pool.worker(0), depth, 1); }, got);
            pool.end();
            (n == 1 ? one : all) = t;
        }
        report("pool", one, all);
    }
    return 0;
}
