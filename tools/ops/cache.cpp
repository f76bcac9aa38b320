// cache.cpp -- the tools' computed table: the registry of live tables, the
// invalidation callback (which also holds the functions of the walks in
// progress), and recognition of a new package run.
#include "cache.hpp"

#include "callback_walk.hpp"
#include "counter.hpp"
#include "../src/store/store.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace {

zorle_cache *registry = nullptr; // every live table, newest first
uint64_t currentRun = 0;         // the run our callback was last registered in

// Run by every collection before it frees anything: the functions of the
// walks in progress are refreshed first, so that the collection keeps them
// and the tables keep their entries.  Allocates nothing but the package's
// walk stack, so it cannot fail inside the package but as the package's
// own walks do.
void toolsCacheGarbage() noexcept {
    zorle::tools::refreshWalked();
    for (zorle_cache *c = registry; c != nullptr; c = c->next)
        if (c->run == currentRun) c->sweep();
    zorle::tools::dropCountMemo();
}

// The number of the current package run; registers the callback when this
// run has not got it yet.
uint64_t thisRun() {
    for (const Zorle_CacheListNode *n = zorleCacheList; n != nullptr; n = n->next)
        if (n->gc == toolsCacheGarbage) return currentRun;
    ++currentRun;
    Zorle_AddCache(toolsCacheGarbage);
    return currentRun;
}

bool named(uintptr_t key) {
    const auto *node = reinterpret_cast<const Zorle_Node *>(key & ~uintptr_t{1});
    return zorle::tools::isOK(node);
}

} // namespace

namespace {

// Tables of at least this many bytes are mappings of their own.  A smaller
// one is written through at creation: any use fills it soon, and its pages
// cost more as faults in the first calls than they would save (exists-11
// with 50021 entries: 2 ms more in its 12 ms of quantification).
constexpr size_t kMapped = size_t{2} << 20;

} // namespace

zorle_cache::Entries::Entries(size_t count) : size_(count) {
    static_assert(std::is_trivially_copyable_v<Entry>, "entries start as zero bytes");
    const size_t bytes = count * sizeof(Entry);
    if (bytes < kMapped) {
        data_ = static_cast<Entry *>(std::malloc(bytes));
        if (data_ == nullptr) throw std::bad_alloc();
        std::fill(begin(), end(), Entry{});
        return;
    }
    void *m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<Entry *>(m);
    mapped_ = bytes;
}

zorle_cache::Entries::~Entries() {
    if (mapped_ != 0)
        munmap(data_, mapped_);
    else
        std::free(data_);
}

void zorle_cache::Entries::swap(Entries &other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(mapped_, other.mapped_);
}

void zorle_cache::Entries::clear() noexcept {
    // A private anonymous mapping reads as zero pages again after
    // MADV_DONTNEED; should the advice fail, the entries are written.
    if (mapped_ != 0 && madvise(data_, mapped_, MADV_DONTNEED) == 0) return;
    std::fill(begin(), end(), Entry{});
}

zorle_cache::zorle_cache(int32_t size) : entries(static_cast<size_t>(size)) {
    next = registry;
    if (registry != nullptr) registry->prev = this;
    registry = this;
    account(static_cast<int64_t>(entries.size() * sizeof(Entry)));
}

zorle_cache::~zorle_cache() {
    account(-static_cast<int64_t>(entries.size() * sizeof(Entry)));
    if (prev != nullptr)
        prev->next = next;
    else
        registry = next;
    if (next != nullptr) next->prev = prev;
}

void zorle_cache::account(int64_t bytes) noexcept { zorle_growth.extension_bytes += bytes; }

void zorle_cache::prepare() {
    const uint64_t now = thisRun();
    if (run != now) {
        clear();
        run = now;
        lookupsAtReview = lookups;
        hitsAtReview = hits;
    }
    if (zorle_growth.on != 0 && lookups - lookupsAtReview >= entries.size()) grow();
}

void zorle_cache::grow() {
    constexpr uint64_t hitShareInverse = 8;
    const uint64_t seen = lookups - lookupsAtReview, found = hits - hitsAtReview;
    lookupsAtReview = lookups;
    hitsAtReview = hits;
    const size_t size = entries.size();
    if (found < seen / hitShareInverse || size >= (size_t{1} << 30)) return;
    if (2 * size > std::max<size_t>(1024, static_cast<size_t>(std::max(zorleNodeTable.generated, 0)))) return;
    const int64_t more = static_cast<int64_t>(size * sizeof(Entry));
    if (!zorle::core::fitsWithin(more)) return;
    // Empty, as the ITE table starts again when it grows.
    Entries grown(2 * size);
    entries.swap(grown);
    account(more);
}

void zorle_cache::clear() { entries.clear(); }

void zorle_cache::sweep() noexcept {
    // The nodes an entry names lie anywhere in the blocks: the ones of the
    // entry kAhead places on are asked for while this one is read.
    constexpr size_t kAhead = 8;
    const auto node = [](uintptr_t key) { return reinterpret_cast<const void *>(key & ~uintptr_t{7}); };
    const size_t size = entries.size();
    for (size_t i = 0; i < size; ++i) {
        if (i + kAhead < size) {
            const Entry &later = entries[i + kAhead];
            if (later.f != 0) {
                __builtin_prefetch(node(later.f));
                __builtin_prefetch(node(later.resultKey()));
            }
        }
        Entry &e = entries[i];
        const Op op = e.op();
        if (op == none) continue;
        bool alive = named(e.fKey()) && named(e.resultKey());
        if (alive && (op == relprod || op == conj || op == exor)) alive = named(e.gKey());
        if (alive && (op == exists || op == relprod || op == restrict)) alive = named(e.aux);
        if (!alive) e = Entry{};
    }
}

namespace zorle::tools {

uint64_t packageRun() { return thisRun(); }

CallCache::CallCache(zorle_cache *given, int32_t nodes) : cache_(given), own_(given == nullptr) {
    if (own_) {
        const int64_t size = std::clamp<int64_t>(4 * static_cast<int64_t>(nodes), 1024, int64_t{1} << 20);
        cache_ = new zorle_cache(static_cast<int32_t>(size));
    }
    cache_->prepare();
}

CallCache::~CallCache() {
    if (own_) delete cache_;
}

} // namespace zorle::tools

extern "C" {

ZORLE_TOOLS_API zorle_cache *zorle_cache_new(int32_t size) try {
    if (size < 1) {
        std::fprintf(stderr, "zorle_cache_new: size must be at least 1, not %d!\n", size);
        std::exit(1);
    }
    return new zorle_cache(size);
} catch (...) {
    zorle::tools::entryFailed("zorle_cache_new");
}

ZORLE_TOOLS_API void zorle_cache_free(zorle_cache *cache) { delete cache; }

ZORLE_TOOLS_API void zorle_cache_clear(zorle_cache *cache) { cache->clear(); }

ZORLE_TOOLS_API int32_t zorle_cache_size(const zorle_cache *cache) {
    return static_cast<int32_t>(cache->entries.size());
}

ZORLE_TOOLS_API uint64_t zorle_cache_lookups(const zorle_cache *cache) { return cache->lookups; }

ZORLE_TOOLS_API uint64_t zorle_cache_hits(const zorle_cache *cache) { return cache->hits; }

} // extern "C"
