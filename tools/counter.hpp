// counter.hpp -- satisfying-assignment counts over the graph of a function,
// through the package's public records, complement marks included, for any
// kind of count: a double, a scaled double that neither overflows nor
// underflows, or an exact GMP integer.  Internal to the companion library.
//
// Every node gets two counts over the variables from its own level on: of
// its function and of the complement.  Both are sums of its successors'
// counts, so no count is ever the difference of two large ones and an
// inexact count keeps its precision for sparse and dense functions alike.
#pragma once

#include <cmath>
#include <cstdint>

#include <gmpxx.h>

#include "graph.hpp"

namespace zorle::tools {

// A count as a double.
struct Real {
    double value = 0.0;
    static Real one() { return {1.0}; }
    Real plus(const Real &other) const { return {value + other.value}; }
    Real times2(int32_t k) const { return {std::ldexp(value, k)}; }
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

// An exact count.
struct Exact {
    mpz_class value;
    static Exact one() { return {mpz_class(1)}; }
    Exact plus(const Exact &other) const { return {value + other.value}; }
    Exact times2(int32_t k) const {
        Exact r;
        mpz_mul_2exp(r.value.get_mpz_t(), value.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
        return r;
    }
};

// The two counts of a node: of its function and of the complement.
template <class Count>
struct CountPair {
    Count on, off;
};

// The counts of f over the first nvars variables of the order.  Memo maps
// nodes to pairs (find, insert, prefetch), as NodeMap does.
template <class Count, class Memo = NodeMap<CountPair<Count>>>
class Counter {
public:
    using Pair = CountPair<Count>;

    explicit Counter(int32_t nvars) : nvars_(nvars), memo_(&own_) {}
    // With a memo that outlives the call: it must hold counts over the same
    // nvars of nodes that are still in the table.
    Counter(int32_t nvars, Memo &memo) : nvars_(nvars), memo_(&memo) {}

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
        const Pair p = pairOf(f, top);
        if (!inside_) return false;
        result = (f.mark != 0 ? p.off : p.on).times2(top);
        return true;
    }

    // The count of e's own function over the variables from level on, for an
    // edge that count() has walked.
    Count countOf(Zorle_Edge e, int32_t from) {
        const int32_t top = level(e);
        const Pair p = pairOf(e, top);
        return (e.mark != 0 ? p.off : p.on).times2(top - from);
    }

private:
    Pair pairOf(Zorle_Edge e, int32_t top) {
        if (e.node->variable == 0) return {Count::one(), Count{}};
        if (const Pair *found = memo_->find(e.node)) return *found;
        Pair sum{Count{}, Count{}};
        // The then successor is walked second: its node and its slot load
        // while the else successor's subgraph is counted.
        const Zorle_Node *later = e.node->thenEdge.node;
        __builtin_prefetch(later);
        memo_->prefetch(later);
        for (const Zorle_Edge child : {e.node->elseEdge, e.node->thenEdge}) {
            const int32_t below = level(child);
            if (below > nvars_ || below <= top) {
                inside_ = false;
                return sum;
            }
            const Pair p = pairOf(child, below);
            const int32_t skipped = below - top - 1;
            const Count on = (child.mark != 0 ? p.off : p.on).times2(skipped);
            const Count off = (child.mark != 0 ? p.on : p.off).times2(skipped);
            sum = {sum.on.plus(on), sum.off.plus(off)};
        }
        memo_->insert(e.node, sum);
        return sum;
    }

    int32_t nvars_;
    bool inside_ = true;
    Memo own_{0};
    Memo *memo_;
};

// Forgets the counts that zorle_sat_count keeps between calls; run by the
// tools' collection callback, before any node is freed.
void dropCountMemo();

} // namespace zorle::tools
