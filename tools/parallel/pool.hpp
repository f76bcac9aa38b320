// pool.hpp -- the workers that run one operation's recursion in parallel:
// the calling thread is worker 0, and the others are threads of the pool's
// own with large stacks.  Each worker has a deque of tasks after Chase and
// Lev, over a ring of task slots in which the tasks themselves run: a
// spawn writes a slot and publishes it at the bottom, a sync takes it back
// from the bottom and runs it in place, or, when an idle worker stole it
// from the top, waits for it by leapfrogging (stealing only from the thief,
// whose deque holds the stolen task's own subtasks) until it is done.
// Idle workers steal from victims chosen at random while an operation
// runs, and sleep once none has run for a while.
//
// Internal to the companion library.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stats.hpp"
#include "zorle.h"

namespace zorle::par {

struct Worker;

// An edge as one word: the node's address with the mark in bit 0.
inline uintptr_t word(Zorle_Edge e) noexcept { return reinterpret_cast<uintptr_t>(e.node) | e.mark; }
inline Zorle_Edge edgeOf(uintptr_t w) noexcept {
    return Zorle_Edge{reinterpret_cast<Zorle_Node *>(w & ~uintptr_t{1}), static_cast<unsigned char>(w & 1)};
}

// A call fn(worker, task) whose arguments are the task's words; its result
// is a word.  One slot is one cache line.
struct alignas(64) Task {
    using Fn = uintptr_t (*)(Worker &, const Task &);
    Fn fn;
    uintptr_t a, b, c, d;
    uintptr_t result;
    std::atomic<uint32_t> state; // kQueued, then kStolen and kDone when stolen
    std::atomic<int32_t> thief;
};
static_assert(sizeof(Task) == 64);

constexpr uint32_t kQueued = 0;
constexpr uint32_t kStolen = 1;
constexpr uint32_t kDone = 2;

// Slots of a deque: a power of two.  The recursion spawns at most one task
// per level of one call, so the ring holds the deepest function's levels;
// a spawn that finds it full runs its call at once instead.
constexpr int64_t kSlots = int64_t{1} << 14;

// The per-worker state of the shared store and the operations (store.hpp)
// lives in the worker beside its deque; the store makes and deletes it.
struct WorkerStore;
WorkerStore *newWorkerStore();
void deleteWorkerStore(WorkerStore *s) noexcept;

// A stop of every worker of a running operation: a worker asks for it,
// and each worker stops where it holds nothing of the store (at the start
// of find-or-add, and wherever it waits or looks for tasks) until the last
// one has stopped and run atStop() (store.hpp).
extern std::atomic<uint32_t> stopAsked;
void stopHere() noexcept;
void atStop() noexcept;
inline void stopIfAsked() noexcept {
    if (stopAsked.load(std::memory_order_relaxed) != 0) [[unlikely]]
        stopHere();
}

struct alignas(64) Worker {
    // The thieves' end, and the owner's; apart, so that a steal's write
    // does not evict the owner's line.
    alignas(64) std::atomic<int64_t> top{0};
    alignas(64) std::atomic<int64_t> bottom{0};
    Task *slots = nullptr;
    int32_t id = 0;
    uint64_t random = 0;
    WorkerStore *store = nullptr;
    // Below this address a pool thread's recursion would run out of stack.
    uintptr_t stackLimit = 0;

    // Runs the thieves' side of one steal from victim: true when a task ran.
    bool stealFrom(Worker &victim) noexcept;
    // Waits for a stolen task, running the thief's tasks meanwhile.
    void leapfrog(Task &t) noexcept;
};

// Ends the process for a recursion that a pool thread's stack cannot hold.
[[noreturn, gnu::cold]] void tooDeep() noexcept;

// Writes a task at the bottom of w's deque and publishes it; null when the
// deque is full, and then the caller runs the call itself.
inline Task *spawn(Worker &w, Task::Fn fn, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) noexcept {
    const int64_t b0 = w.bottom.load(std::memory_order_relaxed);
    if (b0 - w.top.load(std::memory_order_relaxed) >= kSlots - 1) [[unlikely]]
        return nullptr;
    Task &t = w.slots[b0 & (kSlots - 1)];
    ZORLE_STAT(w.id, spawns, 1);
    t.fn = fn;
    t.a = a;
    t.b = b;
    t.c = c;
    t.d = d;
    t.state.store(kQueued, std::memory_order_relaxed);
    w.bottom.store(b0 + 1, std::memory_order_release);
    return &t;
}

// Takes back the task spawned last and not yet synced: true when no thief
// took it, and then the caller may run it or drop it; false when one did,
// and then it has run when this returns.
inline bool reclaim(Worker &w, Task &t) noexcept {
    // The store of bottom and the load of top in the single total order of
    // sequentially consistent operations, as a thief's loads of them are:
    // Chase and Lev's fences, without a fence.
    const int64_t b = w.bottom.load(std::memory_order_relaxed) - 1;
    w.bottom.store(b, std::memory_order_seq_cst);
    int64_t top = w.top.load(std::memory_order_seq_cst);
    if (top < b) [[likely]]
        return true;
    if (top == b) {
        // The last task: the owner and a thief race for it on top.
        const bool mine =
            w.top.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst, std::memory_order_relaxed);
        w.bottom.store(b + 1, std::memory_order_relaxed);
        if (mine) return true;
    } else {
        w.bottom.store(b + 1, std::memory_order_relaxed);
    }
    w.leapfrog(t);
    return false;
}

// The result of the task spawned last and not yet synced.
inline uintptr_t sync(Worker &w, Task &t) noexcept { return reclaim(w, t) ? t.fn(w, t) : t.result; }

// The pool: worker 0 is whichever thread calls run(), the others are
// threads of its own.
class Pool {
public:
    // The pool of the process, with one worker until resize() says more.
    static Pool &instance();

    // Starts or stops threads so that count workers run operations; only
    // between operations.
    void resize(int32_t count);
    int32_t size() const noexcept { return static_cast<int32_t>(workers_.size()); }
    Worker &worker(int32_t i) noexcept { return *workers_[static_cast<size_t>(i)]; }

    // Marks an operation running, so that the idle workers look for tasks
    // (waking those that sleep), and its end.
    void begin() noexcept;
    void end() noexcept;

    ~Pool();

private:
    Pool();
    void loop(Worker &w) noexcept;
    void stopThreads();

    std::vector<Worker *> workers_;
    std::vector<void *> threads_; // pthread_t of workers 1..n-1
    std::atomic<uint32_t> running_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<int32_t> sleeping_{0};
    struct Sleep;
    Sleep *sleep_;
};

} // namespace zorle::par
