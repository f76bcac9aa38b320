// cache.hpp -- the computed table of the tools that make nodes (set
// quantification, relational product, composition and restriction):
// direct-mapped entries keyed by an operation, up to two functions and one
// more word (a cube's node or a substitution's serial number).  Internal to
// the companion library.
//
// Growth: with the package's growth on (zorle_growth.h, switched by
// zorle_table_growth), a table reviews its hit rate at the start of each
// top-level call and doubles while it pays, starting the larger table
// empty; its bytes are counted against the package's memory limit.
//
// Soundness across collections: every live table is on one registry, and
// one callback, registered with Zorle_AddCache once per package run, drops
// before every collection the entries that name a node that is not OK.  A
// package run is recognised by that callback's presence in the cache list,
// which Zorle_Init rebuilds without it; a table used in a later run than
// the one it last served is emptied before its first lookup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph.hpp"
#include "visibility.hpp"
#include "zorle_tools.h"

struct zorle_cache {
    enum Op : uint8_t { none = 0, exists = 1, relprod = 2, compose = 3, conj = 4, exor = 5, restrict = 6 };

    // 32 bytes, two to a cache line.  Nodes are at least 8-byte aligned:
    // bit 0 of a key holds the mark, bits 1-2 of f's word the operation's
    // low two bits and bits 1-2 of g's word its high two.
    struct Entry {
        uintptr_t f = 0;      // node | mark | (op & 3) << 1; 0 when empty
        uintptr_t g = 0;      // node | mark | (op >> 2) << 1, or that alone
        uintptr_t aux = 0;    // a cube's node | mark, or a substitution's serial
        uintptr_t result = 0; // node | mark
        Op op() const { return static_cast<Op>(((f >> 1) & 3) | (((g >> 1) & 3) << 2)); }
        uintptr_t fKey() const { return f & ~uintptr_t{6}; }
        uintptr_t gKey() const { return g & ~uintptr_t{6}; }
        Zorle_Edge resultEdge() const {
            return Zorle_Edge{reinterpret_cast<Zorle_Node *>(result & ~uintptr_t{1}),
                              static_cast<unsigned char>(result & 1)};
        }
    };

    static_assert(alignof(Zorle_Node) >= 8, "the keys keep the mark and the operation in a node address's low bits");

    // The entries of a table, all-zero bytes being an empty entry.  A large
    // table is a mapping of zero pages: it takes resident memory for the
    // pages its entries have been written in, not for its size, and
    // clearing it gives the pages back.  A small one comes from the heap,
    // written through.
    class Entries {
    public:
        explicit Entries(size_t count);
        ~Entries();
        Entries(const Entries &) = delete;
        Entries &operator=(const Entries &) = delete;

        size_t size() const noexcept { return size_; }
        Entry &operator[](size_t i) noexcept { return data_[i]; }
        Entry *begin() noexcept { return data_; }
        Entry *end() noexcept { return data_ + size_; }
        const Entry *begin() const noexcept { return data_; }
        const Entry *end() const noexcept { return data_ + size_; }
        // Every entry empty again.
        void clear() noexcept;
        void swap(Entries &other) noexcept;

    private:
        Entry *data_ = nullptr;
        size_t size_ = 0;
        size_t mapped_ = 0; // the mapping's length, 0 for heap storage
    };

    explicit zorle_cache(int32_t size);
    ~zorle_cache();
    zorle_cache(const zorle_cache &) = delete;
    zorle_cache &operator=(const zorle_cache &) = delete;

    // Makes the table ready for a top-level call in the current package run;
    // with growth on, the table may grow first (see grow()).
    ZORLE_TOOLS_INTERNAL void prepare();
    void clear();
    // Drops the entries that name a node that is not OK.
    void sweep() noexcept;

    static uintptr_t key(Zorle_Edge e) { return reinterpret_cast<uintptr_t>(e.node) | e.mark; }

    static uintptr_t fWord(Op op, uintptr_t f) { return f | static_cast<uintptr_t>(op & 3u) << 1; }
    static uintptr_t gWord(Op op, uintptr_t g) { return g | static_cast<uintptr_t>(op >> 2u) << 1; }

    static size_t index(Op op, uintptr_t f, uintptr_t g, uintptr_t aux, size_t size) {
        uint64_t h = f * 0x9e3779b97f4a7c15ULL;
        h ^= (g + 0x632be59bd9b4e019ULL) * 0xbf58476d1ce4e5b9ULL;
        h ^= (aux + op) * 0x94d049bb133111ebULL;
        h ^= h >> 31;
        return static_cast<size_t>(h % size);
    }
    Entry &slot(Op op, uintptr_t f, uintptr_t g, uintptr_t aux) {
        return entries[index(op, f, g, aux, entries.size())];
    }

    // The stored result for the key, refreshed, or a result without node.
    Zorle_Edge find(Op op, uintptr_t f, uintptr_t g, uintptr_t aux) {
        ++lookups;
        const Entry &e = slot(op, f, g, aux);
        if (e.f != fWord(op, f) || e.g != gWord(op, g) || e.aux != aux) return Zorle_Edge{nullptr, 0};
        ++hits;
        const Zorle_Edge r = e.resultEdge();
        if (!zorle::tools::isOK(r.node)) Zorle_Fresh(r);
        return r;
    }

    void store(Op op, uintptr_t f, uintptr_t g, uintptr_t aux, Zorle_Edge result) {
        slot(op, f, g, aux) = Entry{fWord(op, f), gWord(op, g), aux, key(result)};
    }

    static_assert(sizeof(Entry) == 32);
    Entries entries;
    uint64_t run = 0;
    uint64_t lookups = 0;
    uint64_t hits = 0;
    uint64_t lookupsAtReview = 0;
    uint64_t hitsAtReview = 0;
    zorle_cache *prev = nullptr;
    zorle_cache *next = nullptr;

private:
    // With growth on, between top-level calls: twice the entries when the
    // lookups since the last review hit often enough, up to about one
    // entry per node record and within the memory limit.
    void grow();
    void account(int64_t bytes) noexcept;
};

namespace zorle::tools {

// The number of the current package run; registers the tools' collection
// callback in this run when it has not got it yet.
uint64_t packageRun();

// The table a call uses: the caller's, or one of its own for this call
// only, sized for the operands' nodes.
class CallCache {
public:
    CallCache(zorle_cache *given, int32_t nodes);
    ~CallCache();
    CallCache(const CallCache &) = delete;
    CallCache &operator=(const CallCache &) = delete;
    zorle_cache &operator*() const { return *cache_; }
    zorle_cache *operator->() const { return cache_; }

private:
    zorle_cache *cache_;
    bool own_;
};

} // namespace zorle::tools
