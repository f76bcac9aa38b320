// counter.hpp -- satisfying-assignment counts over the graph of a function,
// through the package's public records, complement marks included, for any
// kind of count: a double, a scaled double that neither overflows nor
// underflows, or an exact integer.  Internal to the companion library.
//
// The inexact kinds give every node two counts over the variables from its
// own level on: of its function and of the complement.  Both are sums of
// its successors' counts, so no count is ever the difference of two large
// ones and an inexact count keeps its precision for sparse and dense
// functions alike.  The exact kind keeps the function's count alone: the
// complement's is 2^(variables below) minus it, exactly.
//
// The walk is a loop over an explicit stack, so a function of any depth
// is counted on any thread.  A node's count goes into the memo only once
// both of its successors' are known: a walk that stops (a variable outside
// the count) leaves only whole counts behind, which a later call may use.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <gmp.h>

#include "graph.hpp"
#include "record_memo.hpp"

namespace zorle::tools {

// A count as a double.  Scaling by 2^k multiplies by the power of two
// itself wherever that is a normal double: the product is rounded once, as
// ldexp rounds it, so the result is the same bit for bit, without a call
// into the maths library for every successor of every node.
struct Real {
    double value = 0.0;
    static Real one() { return {1.0}; }
    Real plus(const Real &other) const { return {value + other.value}; }
    Real times2(int32_t k) const {
        if (k >= -1022 && k <= 1023) [[likely]]
            return {value * std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52)};
        return {std::ldexp(value, k)};
    }
};

// A count as mantissa * 2^exponent with the mantissa in [0.5, 1) or 0: the
// precision of a double at any magnitude.
struct Scaled {
    double mantissa = 0.0;
    int64_t exponent = 0;
    static Scaled one() { return {0.5, 1}; }
    static Scaled of(double m, int64_t e) {
        if (m == 0.0) return {};
        int shift = 0;
        m = std::frexp(m, &shift);
        return {m, e + shift};
    }
    Scaled plus(const Scaled &other) const {
        if (mantissa == 0.0) return other;
        if (other.mantissa == 0.0) return *this;
        const Scaled &big = exponent >= other.exponent ? *this : other;
        const Scaled &small = exponent >= other.exponent ? other : *this;
        const int64_t gap = big.exponent - small.exponent;
        if (gap > 1100) return big;
        return of(big.mantissa + std::ldexp(small.mantissa, -static_cast<int>(gap)), big.exponent);
    }
    Scaled times2(int32_t k) const { return mantissa == 0.0 ? *this : Scaled{mantissa, exponent + k}; }
    double log2() const { return mantissa == 0.0 ? -INFINITY : std::log2(mantissa) + static_cast<double>(exponent); }
    // this / (this + other), for two counts that are not both 0.
    double share(const Scaled &other) const {
        if (mantissa == 0.0) return 0.0;
        if (other.mantissa == 0.0) return 1.0;
        const int64_t gap = other.exponent - exponent;
        if (gap > 1100) return 0.0;
        if (gap < -1100) return 1.0;
        const double ratio = std::ldexp(other.mantissa / mantissa, static_cast<int>(gap));
        return 1.0 / (1.0 + ratio);
    }
};

// The two counts of a node: of its function and of the complement.
template <class Count>
struct CountPair {
    Count on, off;
};

// A memo's empty value (RecordMemo): a node's function is not constant, so
// both of its counts are at least 1.
inline bool memoEmpty(const CountPair<Real> &p) noexcept { return p.on.value == 0.0; }
inline bool memoEmpty(const CountPair<Scaled> &p) noexcept { return p.on.mantissa == 0.0; }

// A count kind tells what a node keeps (Stored), what the constant keeps,
// how a node's is made from its successors' (each with its mark and level,
// the node at level top), and the count of an edge's function over the
// variables from its level on, times 2^shift.

// The inexact kinds: both counts per node.
template <class C>
class Dual {
public:
    using Count = C;
    using Stored = CountPair<C>;

    explicit Dual(int32_t) {}

    Stored constant() const { return {C::one(), C{}}; }

    Stored node(const Stored &e, unsigned char eMark, int32_t eLevel, const Stored &t, unsigned char tMark,
                int32_t tLevel, int32_t top) const {
        const int32_t eSkip = eLevel - top - 1, tSkip = tLevel - top - 1;
        const C &eOn = eMark != 0 ? e.off : e.on, &eOff = eMark != 0 ? e.on : e.off;
        const C &tOn = tMark != 0 ? t.off : t.on, &tOff = tMark != 0 ? t.on : t.off;
        return {C{}.plus(eOn.times2(eSkip)).plus(tOn.times2(tSkip)),
                C{}.plus(eOff.times2(eSkip)).plus(tOff.times2(tSkip))};
    }

    Count count(const Stored &s, unsigned char mark, int32_t, int32_t shift) const {
        return (mark != 0 ? s.off : s.on).times2(shift);
    }
};

// The limbs of the exact counts: one array that grows by doubling through
// realloc, which for a large array moves its pages instead of copying them
// and leaves the capacity not yet written out of the resident set.
class LimbArray {
public:
    LimbArray() = default;
    ~LimbArray() { std::free(data_); }
    LimbArray(const LimbArray &) = delete;
    LimbArray &operator=(const LimbArray &) = delete;

    size_t size() const noexcept { return size_; }
    mp_limb_t *data() noexcept { return data_; }
    const mp_limb_t *data() const noexcept { return data_; }
    mp_limb_t &operator[](size_t i) noexcept { return data_[i]; }
    mp_limb_t operator[](size_t i) const noexcept { return data_[i]; }

    // New limbs are fill.
    void resize(size_t n, mp_limb_t fill) {
        if (n > capacity_) reserve(n);
        if (n > size_) std::fill(data_ + size_, data_ + n, fill);
        size_ = n;
    }
    void resize(size_t n) {
        if (n > capacity_) reserve(n);
        size_ = n;
    }

private:
    void reserve(size_t n) {
        const size_t capacity = std::max({n, 2 * capacity_, size_t{1024}});
        if (capacity > SIZE_MAX / sizeof(mp_limb_t)) throw std::bad_alloc();
        void *p = std::realloc(data_, capacity * sizeof(mp_limb_t));
        if (p == nullptr) throw std::bad_alloc();
        data_ = static_cast<mp_limb_t *>(p);
        capacity_ = capacity;
    }

    mp_limb_t *data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The exact kind: non-negative integers of any size, as GMP limbs in one
// growing array (no allocation per node), added and shifted with GMP's
// low-level functions, which allocate nothing.  A count is a place in that
// array; the array belongs to one counter.  A node keeps its count in one
// word: the count itself when it is below 2^63, else its place.
class Exact {
public:
    struct Limbs {
        uint64_t at = 0;   // the least significant limb's index
        uint64_t size = 0; // limbs, the most significant one not 0; 0 for 0
    };
    // A node's count: below 2^63 the count itself, else kIndexed | the
    // index of a header limb that holds the size, the limbs following it.
    // 0 is no count: a node's count is at least 1.
    struct Packed {
        uint64_t word = 0;
    };
    friend bool memoEmpty(const Packed &p) noexcept { return p.word == 0; }
    using Count = Limbs;
    using Stored = Packed;

    explicit Exact(int32_t nvars) : nvars_(nvars) {}

    Stored constant() const { return {1}; }

    Stored node(Packed e, unsigned char eMark, int32_t eLevel, Packed t, unsigned char tMark, int32_t tLevel,
                int32_t top) {
        const uint64_t mark = limbs_.size();
        const Limbs x = unpack(e), y = unpack(t);
        return pack(sum(Term{x, eMark != 0, nvars_ - eLevel, eLevel - top - 1},
                        Term{y, tMark != 0, nvars_ - tLevel, tLevel - top - 1}),
                    mark);
    }

    Count count(Packed s, unsigned char mark, int32_t level, int32_t shift) {
        const Limbs x = unpack(s);
        return sum(Term{x, mark != 0, nvars_ - level, shift}, Term{});
    }

    const mp_limb_t *limbs(Limbs c) const { return limbs_.data() + c.at; }

private:
    static constexpr uint64_t kBits = GMP_NUMB_BITS;
    static_assert(GMP_NAIL_BITS == 0, "counts are whole limbs");

    static constexpr uint64_t kIndexed = uint64_t{1} << 63;

    // A kept count as limbs of the array: in place, or a count kept in its
    // word written at the end.
    Limbs unpack(Packed p) {
        if ((p.word & kIndexed) != 0) {
            const uint64_t header = p.word & ~kIndexed;
            return {header + 1, limbs_[header]};
        }
        const uint64_t at = limbs_.size();
        limbs_.resize(at + 1);
        limbs_[at] = p.word;
        return {at, 1};
    }

    // r, which lies at or above mark at the end of the array, as a node
    // keeps it: in its word, the array cut back to mark, or at mark behind
    // its header.
    Packed pack(Limbs r, uint64_t mark) {
        if (r.size == 1 && (limbs_[r.at] & kIndexed) == 0) {
            const uint64_t word = limbs_[r.at];
            limbs_.resize(mark);
            return {word};
        }
        limbs_.resize(std::max<uint64_t>(limbs_.size(), mark + 1 + r.size));
        std::memmove(limbs_.data() + mark + 1, limbs_.data() + r.at, r.size * sizeof(mp_limb_t));
        limbs_[mark] = r.size;
        limbs_.resize(mark + 1 + r.size);
        return {mark | kIndexed};
    }

    // (complemented ? 2^width - x : x) * 2^shift.
    struct Term {
        Limbs x{};
        bool complemented = false;
        int64_t width = 0;
        int64_t shift = 0;
    };

    // 2^width - x at the end of the array, x being at most 2^width.
    Limbs complementOf(Limbs x, int64_t width) {
        const uint64_t n = static_cast<uint64_t>(width) / kBits + 1;
        const uint64_t at = limbs_.size();
        limbs_.resize(at + n, 0);
        mp_limb_t *r = limbs_.data() + at;
        r[n - 1] = mp_limb_t{1} << (static_cast<uint64_t>(width) % kBits);
        if (x.size > 0) mpn_sub(r, r, static_cast<mp_size_t>(n), limbs_.data() + x.at, static_cast<mp_size_t>(x.size));
        return normalised({at, n});
    }

    Limbs normalised(Limbs c) const {
        while (c.size > 0 && limbs_[c.at + c.size - 1] == 0) --c.size;
        return c;
    }

    // x * 2^shift written into r, which holds zeros; returns the limbs
    // written past the shift's whole limbs.
    void shiftInto(mp_limb_t *r, Limbs x, int64_t shift) const {
        const mp_limb_t *from = limbs_.data() + x.at;
        const auto bits = static_cast<unsigned>(static_cast<uint64_t>(shift) % kBits);
        r += static_cast<uint64_t>(shift) / kBits;
        if (bits == 0)
            std::memcpy(r, from, x.size * sizeof(mp_limb_t));
        else
            r[x.size] = mpn_lshift(r, from, static_cast<mp_size_t>(x.size), bits);
    }

    // The limbs x * 2^shift can take.
    static uint64_t span(Limbs x, int64_t shift) {
        return x.size == 0 ? 0 : x.size + static_cast<uint64_t>(shift) / kBits + 1;
    }

    // a + b, at the end of the array; whatever was made on the way is
    // dropped again.
    Limbs sum(Term a, Term b) {
        const uint64_t start = limbs_.size();
        const Limbs x = a.complemented ? complementOf(a.x, a.width) : a.x;
        const Limbs y = b.complemented ? complementOf(b.x, b.width) : b.x;
        const uint64_t n = std::max(span(x, a.shift), span(y, b.shift)) + 1;
        const uint64_t scratch = y.size + 1;
        const uint64_t at = limbs_.size();
        limbs_.resize(at + n + scratch, 0);
        mp_limb_t *r = limbs_.data() + at;
        if (x.size > 0) shiftInto(r, x, a.shift);
        if (y.size > 0) {
            mp_limb_t *s = r + n;
            shiftInto(s, y, b.shift % static_cast<int64_t>(kBits));
            const uint64_t low = static_cast<uint64_t>(b.shift) / kBits;
            mpn_add(r + low, r + low, static_cast<mp_size_t>(n - low), s, static_cast<mp_size_t>(scratch));
        }
        Limbs result = normalised({at, n});
        std::memmove(limbs_.data() + start, r, result.size * sizeof(mp_limb_t));
        limbs_.resize(start + result.size);
        result.at = result.size > 0 ? start : 0;
        return result;
    }

    int32_t nvars_;
    LimbArray limbs_;
};

// The counts of f over the first nvars variables of the order.  Memo maps
// nodes to what the kind keeps (find, insert, prefetch), as RecordMemo does.
template <class Kind, class Memo = RecordMemo<typename Kind::Stored>>
class Counter {
public:
    using Stored = typename Kind::Stored;
    using Count = typename Kind::Count;

    explicit Counter(int32_t nvars) : nvars_(nvars), kind_(nvars), memo_(&own_) {}
    // With a memo that outlives the call: it must hold counts over the same
    // nvars of nodes that are still in the table.
    Counter(int32_t nvars, Memo &memo) : nvars_(nvars), kind_(nvars), memo_(&memo) {}

    // The level of an edge's node: its variable's order, nvars for the
    // constant, and beyond nvars for a variable outside the count.
    int32_t level(Zorle_Edge e) const {
        if (e.node->variable == 0) return nvars_;
        const int32_t order = levelOf(e);
        return order < nvars_ ? order : nvars_ + 1;
    }

    // The count of f over all nvars variables; false when f depends on a
    // variable outside them (or nvars is negative).
    bool count(Zorle_Edge f, Count &result) {
        if (nvars_ < 0) return false;
        const int32_t top = level(f);
        if (top > nvars_) return false;
        Stored s;
        if (!storedOf(f, top, s)) return false;
        result = kind_.count(s, f.mark, top, top);
        return true;
    }

    // The count of e's own function over the variables from level on, for an
    // edge that count() has walked.
    Count countOf(Zorle_Edge e, int32_t from) {
        const int32_t top = level(e);
        Stored s;
        storedOf(e, top, s);
        return kind_.count(s, e.mark, top, top - from);
    }

    Kind &kind() { return kind_; }

    // Makes count() give up as the walk puts the count of the nodes-th node
    // into the memo, when the memo keeps its values beside the blocks by
    // then (RecordMemo::inArrays, which it does once they are many for the
    // table); otherwise the walk goes on to the end.  stopped() tells giving
    // up from a variable outside the count.  Negative: no limit.  The
    // counts put in stay whole.
    void limit(int64_t nodes) noexcept { left_ = nodes; }
    bool stopped() const noexcept { return stopped_; }

private:
    struct Frame {
        const Zorle_Node *node;
        int32_t top;
        bool thenSide; // the else successor's count is in elseCount
        Stored elseCount{};
    };

    void enter(const Zorle_Node *n, int32_t top) {
        // The then successor is walked second: its node and its slot load
        // while the else successor's subgraph is counted.
        const Zorle_Node *later = n->thenEdge.node;
        __builtin_prefetch(later);
        memo_->prefetch(later);
        stack_.push_back(Frame{n, top, false, {}});
    }

    // What f's node keeps, f at level top; false when the graph below
    // reaches a variable outside the count.
    bool storedOf(Zorle_Edge f, int32_t top, Stored &out) {
        if (isConstant(f)) {
            out = kind_.constant();
            return true;
        }
        if (memo_->find(f.node, out)) return true;
        const Stored constant = kind_.constant();
        stack_.clear();
        enter(f.node, top);
        for (;;) {
            const Frame &frame = stack_.back();
            const Zorle_Node *n = frame.node;
            const Zorle_Edge child = frame.thenSide ? n->thenEdge : n->elseEdge;
            const int32_t below = level(child);
            if (below > nvars_ || below <= frame.top) return false;
            Stored value;
            if (isConstant(child)) {
                value = constant;
            } else if (!memo_->find(child.node, value)) {
                enter(child.node, below);
                continue;
            }
            // A successor's count is known: finish every frame it completes.
            for (;;) {
                Frame &open = stack_.back();
                if (!open.thenSide) {
                    open.elseCount = value;
                    open.thenSide = true;
                    break;
                }
                const Zorle_Node *done = open.node;
                value = kind_.node(open.elseCount, done->elseEdge.mark, level(done->elseEdge), value,
                                   done->thenEdge.mark, level(done->thenEdge), open.top);
                memo_->insert(done, value);
                stack_.pop_back();
                if (left_ >= 0 && --left_ < 0 && memo_->inArrays() && !stack_.empty()) {
                    stopped_ = true;
                    return false;
                }
                if (stack_.empty()) {
                    out = value;
                    return true;
                }
            }
        }
    }

    int32_t nvars_;
    Kind kind_;
    Memo own_{};
    Memo *memo_;
    std::vector<Frame> stack_;
    int64_t left_ = -1; // the nodes left before the limit; -1: none, or past it
    bool stopped_ = false;
};

// Forgets the counts that zorle_sat_count keeps between calls; run by the
// tools' collection callback, before any node is freed.  Allocates nothing.
void dropCountMemo() noexcept;

} // namespace zorle::tools
