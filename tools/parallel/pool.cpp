// pool.cpp -- the pool's threads: their idle loop (stealing while an
// operation runs, sleeping when none has for a while), the thieves' side of
// the deques, leapfrogging, and starting and stopping the threads.
#include "pool.hpp"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "large_stack.hpp"
#include "graph.hpp"
#include "stats.hpp"

namespace zorle::par {

namespace {

// Where the cores are shared with other programs, a worker that finds
// nothing to steal this many times in a row gives its core away for a
// moment, so that a worker with work, or the thief it waits for, runs.
// Soon: with more runnable threads than cores, a waiting worker that
// spins holds the core of the thief it waits for, whose task then ends
// only when the system preempts the spinner; where every worker has a core
// of its own, a yield returns at once.
constexpr uint32_t kYieldAfter = 4;
#ifdef ZORLE_PARALLEL_STATS
const uint32_t kMissesBeforeYield =
    std::getenv("ZORLE_STATS_YIELD_AT") != nullptr
        ? static_cast<uint32_t>(std::max(1, std::atoi(std::getenv("ZORLE_STATS_YIELD_AT"))))
        : kYieldAfter;
#else
constexpr uint32_t kMissesBeforeYield = kYieldAfter;
#endif
// A worker waiting for a stolen task looks at another worker's deque after
// this many looks at the thief's found nothing, while this much of its
// stack is free: a task taken there runs on top of the waiting one.
constexpr uint32_t kMissesBeforeElsewhere = 16;
constexpr uintptr_t kRoomForElsewhere = uintptr_t{32} << 20;

inline void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// A worker thread's stack: the recursion runs on it as deep as the
// functions go (about 200 bytes a level: some 300 000 levels), with room
// for the tasks that a waiting worker runs on top of its own.  Where the
// address space is limited a smaller one is tried, and where not even
// that can be had the pool has the threads it could start.
constexpr size_t kThreadStack = size_t{64} << 20;
constexpr size_t kSmallThreadStack = size_t{8} << 20;
// What a worker keeps free of its stack: the recursion stops short of it.
constexpr size_t kStackReserve = size_t{256} << 10;

// How long a worker looks for tasks after the last operation ended before
// it sleeps: operations that follow each other closely find it awake.
constexpr auto kAwake = std::chrono::milliseconds(2);

uint64_t nextRandom(uint64_t &state) noexcept {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

} // namespace

std::atomic<uint32_t> stopAsked{0};

namespace {
std::atomic<int32_t> stopped{0};
// The stops made so far.  A worker waits for this to move on rather than
// for stopAsked to fall: a worker that the system holds off the core while
// the last one ends the stop may find the next stop already asked for, and
// would wait inside the one before, uncounted in the next, for ever.
std::atomic<uint32_t> stops{0};
} // namespace

void stopHere() noexcept {
    // No stop ends without every worker, so this is the number of the
    // stops before this one.
    const uint32_t before = stops.load(std::memory_order_acquire);
    const int32_t arrived = stopped.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (arrived == Pool::instance().size()) {
        atStop();
        stopped.store(0, std::memory_order_relaxed);
        stopAsked.store(0, std::memory_order_relaxed);
        stops.store(before + 1, std::memory_order_release);
        return;
    }
    while (stops.load(std::memory_order_acquire) == before) pause();
}

struct Pool::Sleep {
    std::mutex mutex;
    std::condition_variable wake;
};

Pool &Pool::instance() {
    // Never destroyed: a fatal error may end the process from a worker,
    // whose exit handlers must not wait for the workers.
    static Pool *pool = new Pool();
    return *pool;
}

Pool::Pool() : sleep_(new Sleep) { resize(1); }

Pool::~Pool() {
    stopThreads();
    for (Worker *w : workers_) {
        std::free(w->slots);
        deleteWorkerStore(w->store);
        delete w;
    }
    delete sleep_;
}

void tooDeep() noexcept {
    std::fputs("zorle: the recursion is too deep for a worker's stack; one worker (zorle_workers(1)) goes on "
               "on the package's large stack\n",
               stderr);
    deep::exitProcess(1);
}

bool Worker::stealFrom(Worker &victim) noexcept {
    int64_t t = victim.top.load(std::memory_order_seq_cst);
    const int64_t b = victim.bottom.load(std::memory_order_seq_cst);
    if (t >= b) return false;
    Task &task = victim.slots[t & (kSlots - 1)];
    if (!victim.top.compare_exchange_strong(t, t + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
        return false;
    task.thief.store(id, std::memory_order_relaxed);
    task.state.store(kStolen, std::memory_order_release);
    ZORLE_STAT_ONLY(const uint64_t c0 = stats::cpu();)
    task.result = task.fn(*this, task);
    ZORLE_STAT_ONLY(stats::perWorker[id].lastTaskCpu = stats::cpu() - c0;)
    task.state.store(kDone, std::memory_order_release);
    return true;
}

void Worker::leapfrog(Task &t) noexcept {
    // The thief names itself before it marks the task stolen.
    while (t.state.load(std::memory_order_acquire) == kQueued) {
        stopIfAsked();
        pause();
    }
    Pool &pool = Pool::instance();
    Worker &thief = pool.worker(t.thief.load(std::memory_order_relaxed));
    const auto n = static_cast<uint64_t>(pool.size());
    uint32_t misses = 0;
    ZORLE_STAT(id, leapfrogs, 1);
    ZORLE_STAT_ONLY(uint64_t idleFrom = stats::now(); const uint64_t cpuFrom = stats::cpu(); uint64_t inner = 0;)
    while (t.state.load(std::memory_order_acquire) != kDone) {
        stopIfAsked();
        ZORLE_STAT_TICKS(before);
        ZORLE_STAT(id, leapLooks, 1);
        if (stealFrom(thief)) {
            ZORLE_STAT(id, leapSteals, 1);
            ZORLE_STAT(id, waitTicks, before - idleFrom);
            ZORLE_STAT_ONLY(idleFrom = stats::now(); inner += stats::perWorker[id].lastTaskCpu;)
            misses = 0;
            continue;
        }
        ++misses;
        // The thief has nothing to take: a pool thread with room on its
        // stack takes a task of another worker instead of waiting idle.
        if (misses % kMissesBeforeElsewhere == 0 && id != 0 && deep::stackPointer() - stackLimit > kRoomForElsewhere) {
            const auto victim = static_cast<int32_t>(nextRandom(random) % n);
            ZORLE_STAT_TICKS(before2);
            if (victim != id && victim != thief.id && stealFrom(pool.worker(victim))) {
                ZORLE_STAT(id, elsewhereSteals, 1);
                ZORLE_STAT(id, waitTicks, before2 - idleFrom);
                ZORLE_STAT_ONLY(idleFrom = stats::now(); inner += stats::perWorker[id].lastTaskCpu;)
                misses = 0;
                continue;
            }
        }
        if (misses % kMissesBeforeYield == 0) {
            ZORLE_STAT(id, yields, 1);
            sched_yield();
        } else {
            pause();
        }
    }
    ZORLE_STAT(id, waitTicks, stats::now() - idleFrom);
    ZORLE_STAT(id, waitCpu, stats::cpu() - cpuFrom - inner);
}

void Pool::begin() noexcept {
    running_.store(1, std::memory_order_seq_cst);
    if (sleeping_.load(std::memory_order_seq_cst) > 0) {
        const std::lock_guard<std::mutex> lock(sleep_->mutex);
        sleep_->wake.notify_all();
    }
}

void Pool::end() noexcept { running_.store(0, std::memory_order_release); }

void Pool::loop(Worker &w) noexcept {
    const auto n = static_cast<uint64_t>(workers_.size());
    auto lastWork = std::chrono::steady_clock::now();
    uint32_t tries = 0, misses = 0;
    ZORLE_STAT_ONLY(uint64_t idleFrom = 0;)
    while (!stopping_.load(std::memory_order_acquire)) {
        if (running_.load(std::memory_order_acquire) != 0) {
#ifdef ZORLE_PARALLEL_STATS
            // ZORLE_STATS_ALONE: worker 0 runs every operation alone, on
            // the parallel code, for the cost of that code on one worker.
            static const bool alone = std::getenv("ZORLE_STATS_ALONE") != nullptr;
            if (alone) {
                stopIfAsked();
                pause();
                continue;
            }
#endif
            stopIfAsked();
            ZORLE_STAT_TICKS(before);
            ZORLE_STAT_ONLY(if (idleFrom == 0) idleFrom = before;)
            tries = 0;
            const auto victim = static_cast<int32_t>(nextRandom(w.random) % n);
            ZORLE_STAT(w.id, loopLooks, 1);
            if (victim != w.id && w.stealFrom(*workers_[static_cast<size_t>(victim)])) {
                ZORLE_STAT(w.id, loopSteals, 1);
                ZORLE_STAT_ONLY(if (!stats::ending.load(std::memory_order_relaxed)) stats::perWorker[w.id].taskCpu +=
                                stats::perWorker[w.id].lastTaskCpu;)
                ZORLE_STAT_ONLY(stats::idle(w.id, before - idleFrom);)
                ZORLE_STAT_ONLY(idleFrom = stats::now();)
                misses = 0;
                continue;
            }
            // Fewer looks at the victims' deques while they stay empty:
            // each look takes a line that its owner writes at every spawn.
            if (++misses % kMissesBeforeYield == 0) {
                ZORLE_STAT(w.id, yields, 1);
                sched_yield();
            } else {
                for (uint32_t i = 0, spins = 1u << std::min(misses, 6u); i < spins; ++i) pause();
            }
            continue;
        }
        ZORLE_STAT_ONLY(if (idleFrom != 0) {
            stats::idle(w.id, stats::now() - idleFrom);
            idleFrom = 0;
        })
        // No operation: look again for a while, then sleep.
        pause();
        if ((++tries & 1023) != 0) continue;
        const auto now = std::chrono::steady_clock::now();
        if (tries == 1024) lastWork = now;
        if (now - lastWork < kAwake) continue;
        std::unique_lock<std::mutex> lock(sleep_->mutex);
        sleeping_.fetch_add(1, std::memory_order_seq_cst);
        sleep_->wake.wait(lock, [this] {
            return running_.load(std::memory_order_seq_cst) != 0 || stopping_.load(std::memory_order_seq_cst);
        });
        sleeping_.fetch_sub(1, std::memory_order_seq_cst);
        tries = 0;
    }
}

void Pool::stopThreads() {
    {
        const std::lock_guard<std::mutex> lock(sleep_->mutex);
        stopping_.store(true, std::memory_order_seq_cst);
        sleep_->wake.notify_all();
    }
    for (void *t : threads_) {
        pthread_join(*static_cast<pthread_t *>(t), nullptr);
        delete static_cast<pthread_t *>(t);
    }
    threads_.clear();
    stopping_.store(false, std::memory_order_seq_cst);
}

void Pool::resize(int32_t count) {
    if (count < 1) count = 1;
    if (count == size()) return;
    stopThreads();
    while (size() > count) {
        Worker *w = workers_.back();
        std::free(w->slots);
        deleteWorkerStore(w->store);
        delete w;
        workers_.pop_back();
    }
    while (size() < count) {
        auto *w = new Worker;
        w->slots = static_cast<Task *>(std::aligned_alloc(alignof(Task), sizeof(Task) * size_t{kSlots}));
        if (w->slots == nullptr) tools::outOfMemory("zorle_workers");
        w->id = size();
        w->store = newWorkerStore();
        w->random = 0x9e3779b97f4a7c15ULL * static_cast<uint64_t>(w->id + 1);
        workers_.push_back(w);
    }
    struct Start {
        Pool *pool;
        Worker *worker;
        size_t stack;
    };
    const auto body = [](void *p) -> void * {
        const Start s = *static_cast<Start *>(p);
        delete static_cast<Start *>(p);
        s.worker->stackLimit = deep::stackPointer() - (s.stack - kStackReserve);
        s.pool->loop(*s.worker);
        return nullptr;
    };
    int32_t started = 1;
    for (; started < count; ++started) {
        auto *thread = new pthread_t;
        bool made = false;
        for (const size_t stack : {kThreadStack, kSmallThreadStack}) {
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            pthread_attr_setstacksize(&attributes, stack);
            auto *start = new Start{this, workers_[static_cast<size_t>(started)], stack};
            made = pthread_create(thread, &attributes, body, start) == 0;
            pthread_attr_destroy(&attributes);
            if (made) break;
            delete start;
        }
        if (!made) {
            delete thread;
            break;
        }
        threads_.push_back(thread);
    }
    // The workers whose threads could not be started are dropped.
    while (size() > started) {
        Worker *w = workers_.back();
        std::free(w->slots);
        deleteWorkerStore(w->store);
        delete w;
        workers_.pop_back();
    }
}

} // namespace zorle::par
