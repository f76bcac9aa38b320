// cache.hpp -- the computed table of the tools that make nodes (set
// quantification, relational product, vector composition): direct-mapped
// entries keyed by an operation, up to two functions and one more word (a
// variable cube's node or a substitution's serial number).  Internal to the
// companion library.
//
// Soundness across collections: every live table is on one registry, and
// one callback, registered with Zorle_AddCache once per package run, drops
// before every collection the entries that name a node that is not OK.  A
// package run is recognised by that callback's presence in the cache list,
// which Zorle_Init rebuilds without it; a table used in a later run than
// the one it last served is emptied before its first lookup.
#pragma once

#include <cstdint>
#include <vector>

#include "graph.hpp"
#include "zorle_tools.h"

struct zorle_cache {
    enum Op : uint8_t { none = 0, exists = 1, relprod = 2, compose = 3 };

    struct Entry {
        uintptr_t f = 0;   // node | mark
        uintptr_t g = 0;   // node | mark, or 0
        uintptr_t aux = 0; // a cube's node, or a substitution's number
        Zorle_Edge result{nullptr, 0};
        Op op = none;
    };

    explicit zorle_cache(int32_t size);
    ~zorle_cache();
    zorle_cache(const zorle_cache &) = delete;
    zorle_cache &operator=(const zorle_cache &) = delete;

    // Makes the table ready for a top-level call in the current package run.
    void prepare();
    void clear();
    // Drops the entries that name a node that is not OK.
    void sweep();

    static uintptr_t key(Zorle_Edge e) { return reinterpret_cast<uintptr_t>(e.node) | e.mark; }

    Entry &slot(Op op, uintptr_t f, uintptr_t g, uintptr_t aux) {
        uint64_t h = f * 0x9e3779b97f4a7c15ULL;
        h ^= (g + 0x632be59bd9b4e019ULL) * 0xbf58476d1ce4e5b9ULL;
        h ^= (aux + op) * 0x94d049bb133111ebULL;
        h ^= h >> 31;
        return entries[static_cast<size_t>(h % entries.size())];
    }

    // The stored result for the key, refreshed, or a result without node.
    Zorle_Edge find(Op op, uintptr_t f, uintptr_t g, uintptr_t aux) {
        ++lookups;
        const Entry &e = slot(op, f, g, aux);
        if (e.op != op || e.f != f || e.g != g || e.aux != aux) return Zorle_Edge{nullptr, 0};
        ++hits;
        Zorle_Fresh(e.result);
        return e.result;
    }

    void store(Op op, uintptr_t f, uintptr_t g, uintptr_t aux, Zorle_Edge result) {
        slot(op, f, g, aux) = Entry{f, g, aux, result, op};
    }

    std::vector<Entry> entries;
    uint64_t run = 0;
    uint64_t lookups = 0;
    uint64_t hits = 0;
    zorle_cache *prev = nullptr;
    zorle_cache *next = nullptr;
};

namespace zorle::tools {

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
