// graph.hpp -- what every tool needs to walk and build functions through the
// package's public records: the level of a node, liveness, the successors
// with a mark applied, the join of two cofactors under a variable, a map
// keyed by node, and the fatal funnels for the tools' argument errors and
// for the failures (allocation above all) of their C entry points.
// Internal to the companion library; not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "zorle.h"

namespace zorle::tools {

inline bool isConstant(Zorle_Edge e) noexcept { return e.node->variable == 0; }
inline bool sameEdge(Zorle_Edge a, Zorle_Edge b) noexcept { return a.node == b.node && a.mark == b.mark; }
inline Zorle_Edge complement(Zorle_Edge e) noexcept {
    return Zorle_Edge{e.node, static_cast<unsigned char>(e.mark ^ 1)};
}
inline Zorle_Edge withMark(Zorle_Edge e, unsigned char mark) noexcept {
    return Zorle_Edge{e.node, static_cast<unsigned char>(e.mark ^ mark)};
}

// The position of variable v in the order (entry 0, the constant, is last).
inline int32_t orderOf(Zorle_Variable v) noexcept { return zorleVariableTable.table[v].order; }
// The order of an edge's top variable; the largest for a constant.
inline int32_t levelOf(Zorle_Edge e) noexcept { return orderOf(e.node->variable); }

// The successors of e's node with e's mark applied: the function where the
// top variable is 1 (high) and where it is 0 (low).
inline Zorle_Edge high(Zorle_Edge e) noexcept { return withMark(e.node->thenEdge, e.mark); }
inline Zorle_Edge low(Zorle_Edge e) noexcept { return withMark(e.node->elseEdge, e.mark); }

// Fortified (stamp 0) or fresh (stamp zorleCount).
inline bool isOK(const Zorle_Node *n) noexcept { return n->count == 0 || n->count == zorleCount; }

// The function that is t where v is 1 and e where v is 0.  Find-or-add is
// enough, and cheapest, when both lie below v; otherwise ITE on v's term
// keeps the result ordered.
inline Zorle_Edge join(Zorle_Variable v, Zorle_Edge t, Zorle_Edge e) {
    const int32_t order = orderOf(v);
    if (levelOf(t) > order && levelOf(e) > order) return Zorle_FoaNode(v, e, t);
    return Zorle_ITE(zorleVariableTable.table[v].term, t, e);
}

inline Zorle_Edge orEdges(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, zorle_termTrue, b); }

// An argument error, in the form of the package's own: one line on standard
// output, a pause of 5 seconds, exit status 1.
[[noreturn, gnu::cold, gnu::format(printf, 1, 2)]] void argumentError(const char *format, ...);

// The end of a C entry point that failed to allocate: "tool: Out of
// memory!" on standard error, exit status 1, at once.
[[noreturn, gnu::cold]] void outOfMemory(const char *tool) noexcept;

// Called from the catch (...) handler that closes every C entry point that
// can throw: no exception leaves the companion library.  An allocation
// failure (std::bad_alloc, or std::length_error for a size beyond reach)
// ends as outOfMemory does; any other exception, which only a caller's
// callback can raise, ends with "tool: exception: what!" and status 1.
[[noreturn, gnu::cold]] void entryFailed(const char *tool) noexcept;

// Refuses a function argument without a node ("f = NULL!") or whose node is
// not alive ("Bad f"), naming the tool and the argument.
inline void checkFunction(Zorle_Edge f, const char *tool, const char *argument) {
    if (f.node == nullptr) [[unlikely]]
        argumentError("ERROR (%s): %s = NULL!\n", tool, argument);
    if (!isOK(f.node)) [[unlikely]]
        argumentError("ERROR (%s): Bad %s\n", tool, argument);
}

// Refuses a variable that is not one of the package's (1 .. size - 1).
inline void checkVariable(Zorle_Variable v, const char *tool) {
    if (v < 1 || v >= zorleVariableTable.size) [[unlikely]]
        argumentError("ERROR (%s): Bad v = %d\n", tool, v);
}

// Storage for the large maps of the walks: arrays of 2 MiB and more are
// aligned to huge pages and advised to use them, since a walk over millions
// of nodes probes its map at random and would otherwise miss the TLB on
// nearly every probe.  Smaller arrays come from operator new.
template <class T>
struct WalkAllocator {
    using value_type = T;
    static constexpr size_t kHuge = size_t(2) << 20;

    WalkAllocator() = default;
    template <class U>
    WalkAllocator(const WalkAllocator<U> &) noexcept {}

    T *allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kHuge) return static_cast<T *>(::operator new(bytes));
        const size_t rounded = (bytes + kHuge - 1) & ~(kHuge - 1);
        void *p = std::aligned_alloc(kHuge, rounded);
        if (p == nullptr) throw std::bad_alloc();
        madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t n) noexcept {
        if (n * sizeof(T) < kHuge)
            ::operator delete(p);
        else
            std::free(p);
    }
    template <class U>
    bool operator==(const WalkAllocator<U> &) const noexcept {
        return true;
    }
};

// An open-addressing map from nodes to values, for the walks that visit
// every node once; a key and its value share a slot, so a lookup touches
// one place.  Grows by doubling; no deletion.  A map made for 0 entries
// allocates nothing until its first insertion.
template <class Value>
class NodeMap {
public:
    explicit NodeMap(size_t expected = 64) {
        if (expected == 0) return;
        size_t capacity = 16;
        while (capacity < 2 * expected) capacity *= 2;
        slots_.resize(capacity);
    }

    // The value of n, or nullptr.
    Value *find(const Zorle_Node *n) {
        if (slots_.empty()) return nullptr;
        for (size_t i = slot(n);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].key == n) return &slots_[i].value;
            if (slots_[i].key == nullptr) return nullptr;
        }
    }

    // Stores v for n, which must not be in the map yet; returns its place.
    Value &insert(const Zorle_Node *n, Value v) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        size_t i = slot(n);
        while (slots_[i].key != nullptr) i = (i + 1) & (slots_.size() - 1);
        slots_[i].key = n;
        slots_[i].value = std::move(v);
        ++size_;
        return slots_[i].value;
    }

    size_t size() const { return size_; }

    // Calls visit(node, value) for every entry.
    template <class Visit>
    void forEach(Visit visit) {
        for (Slot &s : slots_)
            if (s.key != nullptr) visit(s.key, s.value);
    }

    // Starts loading the slot where n would be, for a lookup soon after.
    void prefetch(const Zorle_Node *n) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[slot(n)]);
    }

private:
    struct Slot {
        const Zorle_Node *key = nullptr;
        Value value{};
    };

    size_t slot(const Zorle_Node *n) const {
        auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(n));
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 32;
        return static_cast<size_t>(h) & (slots_.size() - 1);
    }

    void grow() {
        std::vector<Slot, WalkAllocator<Slot>> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        size_ = 0;
        for (Slot &s : old)
            if (s.key != nullptr) insert(s.key, std::move(s.value));
    }

    std::vector<Slot, WalkAllocator<Slot>> slots_;
    size_t size_ = 0;
};

} // namespace zorle::tools
