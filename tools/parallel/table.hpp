// table.hpp -- the tools' computed table (cache.hpp) as the workers of one
// operation share it: an entry is written under a version kept in its
// result word above the address bits (bit 63 set while a worker writes it,
// bits 48-62 counting the writes), and a reader that sees the word change
// while it reads the other words, or sees it being written, misses.  A
// writer that finds the entry being written drops its result.  Lookups and
// hits are the worker's, added to the table's when the operation ends.
// Internal to the companion library.
#pragma once

#include <cstdint>

#include "ops/cache.hpp"
#include "store.hpp"

namespace zorle::par {

constexpr uintptr_t kBusy = uintptr_t{1} << 63;
constexpr int kVersionShift = 48;
constexpr uintptr_t kVersions = (uintptr_t{1} << 15) - 1;

inline Zorle_Edge tableFind(WorkerStore &s, zorle_cache &cache, zorle_cache::Op op, uintptr_t f, uintptr_t g,
                            uintptr_t aux) noexcept {
    ++s.toolLookups;
    zorle_cache::Entry &e = cache.slot(op, f, g, aux);
    const uintptr_t before = __atomic_load_n(&e.result, __ATOMIC_ACQUIRE);
    if ((before & kBusy) != 0) return Zorle_Edge{nullptr, 0};
    // Acquire loads of what writers store with release: a reader that sees
    // a writer's word sees its version too.
    const bool match = __atomic_load_n(&e.f, __ATOMIC_ACQUIRE) == zorle_cache::fWord(op, f) &&
                       __atomic_load_n(&e.g, __ATOMIC_ACQUIRE) == zorle_cache::gWord(op, g) &&
                       __atomic_load_n(&e.aux, __ATOMIC_ACQUIRE) == aux;
    if (!match || __atomic_load_n(&e.result, __ATOMIC_RELAXED) != before) return Zorle_Edge{nullptr, 0};
    ++s.toolHits;
    const Zorle_Edge r{reinterpret_cast<Zorle_Node *>(before & zorle_cache::Entry::kAddressBits & ~uintptr_t{1}),
                       static_cast<unsigned char>(before & 1)};
    fresh(s, r.node);
    return r;
}

inline void tableStore(zorle_cache &cache, zorle_cache::Op op, uintptr_t f, uintptr_t g, uintptr_t aux,
                       Zorle_Edge r) noexcept {
    zorle_cache::Entry &e = cache.slot(op, f, g, aux);
    uintptr_t before = __atomic_load_n(&e.result, __ATOMIC_RELAXED);
    if ((before & kBusy) != 0) return;
    if (!__atomic_compare_exchange_n(&e.result, &before, before | kBusy, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
        return;
    __atomic_store_n(&e.f, zorle_cache::fWord(op, f), __ATOMIC_RELEASE);
    __atomic_store_n(&e.g, zorle_cache::gWord(op, g), __ATOMIC_RELEASE);
    __atomic_store_n(&e.aux, aux, __ATOMIC_RELEASE);
    const uintptr_t version = (((before >> kVersionShift) + 1) & kVersions) << kVersionShift;
    __atomic_store_n(&e.result, zorle_cache::key(r) | version, __ATOMIC_RELEASE);
}

// The workers' lookups and hits of one operation, added to the table's.
inline void addTableCounts(zorle_cache &cache) noexcept {
    Pool &pool = Pool::instance();
    for (int32_t i = 0; i < pool.size(); ++i) {
        cache.lookups += pool.worker(i).store->toolLookups;
        cache.hits += pool.worker(i).store->toolHits;
    }
}

} // namespace zorle::par
