// count.cpp -- satisfying-assignment counts over the graph of a function,
// through the package's public accessors, complement marks included.
//
// Every node gets two counts over the variables from its own level on: of
// its function and of the complement.  Both are sums of its successors'
// counts, so no count is ever the difference of two large ones and a
// floating-point count keeps its precision for sparse and dense functions
// alike.
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "zorle_tools.h"

namespace {

// A count as a double.
struct Real {
    double value = 0.0;
    static Real one() { return {1.0}; }
    bool valid() const { return true; }
    Real plus(Real other) const { return {value + other.value}; }
    Real times2(int32_t k) const { return {std::ldexp(value, k)}; }
};

// An exact count, invalid once it no longer fits 64 bits.
struct Exact {
    uint64_t value = 0;
    bool ok = true;
    static Exact one() { return {1, true}; }
    bool valid() const { return ok; }
    Exact plus(Exact other) const {
        Exact r;
        r.ok = ok && other.ok && !__builtin_add_overflow(value, other.value, &r.value);
        return r;
    }
    Exact times2(int32_t k) const {
        if (!ok) return *this;
        if (value == 0) return {0, true};
        if (k >= 64 || value > (UINT64_MAX >> k)) return {0, false};
        return {value << k, true};
    }
};

template <class Count>
class Counter {
public:
    explicit Counter(int32_t nvars) : nvars_(nvars) {}

    // The count of f over all nvars variables; false when f depends on a
    // variable outside them.
    bool count(Zorle_Edge f, Count &result) {
        const int32_t level = levelOf(f);
        if (level > nvars_) return false;
        const Pair p = pairOf(f, level);
        if (!inside_) return false;
        result = (f.mark != 0 ? p.off : p.on).times2(level);
        return true;
    }

private:
    struct Pair {
        Count on, off;
    };

    // The level of an edge's node: its variable's order, nvars for the
    // constant, and beyond nvars for a variable outside the count.
    int32_t levelOf(Zorle_Edge e) const {
        if (Zorle_GetVariable(e) == 0) return nvars_;
        const int32_t order = Zorle_GetVariableOrder(e);
        return order < nvars_ ? order : nvars_ + 1;
    }

    Pair pairOf(Zorle_Edge e, int32_t level) {
        if (Zorle_GetVariable(e) == 0) return {Count::one(), Count{}};
        const auto found = memo_.find(e.node);
        if (found != memo_.end()) return found->second;
        Pair sum{Count{}, Count{}};
        for (const Zorle_Edge child : {Zorle_GetElse(e), Zorle_GetThen(e)}) {
            const int32_t below = levelOf(child);
            if (below > nvars_ || below <= level) {
                inside_ = false;
                return sum;
            }
            const Pair p = pairOf(child, below);
            const int32_t skipped = below - level - 1;
            const Count on = (child.mark != 0 ? p.off : p.on).times2(skipped);
            const Count off = (child.mark != 0 ? p.on : p.off).times2(skipped);
            sum = {sum.on.plus(on), sum.off.plus(off)};
        }
        memo_.emplace(e.node, sum);
        return sum;
    }

    int32_t nvars_;
    bool inside_ = true;
    std::unordered_map<const Zorle_Node *, Pair> memo_;
};

} // namespace

extern "C" {

ZORLE_TOOLS_API double zorle_sat_count(Zorle_Edge f, int32_t nvars) {
    Real result;
    if (nvars < 0 || !Counter<Real>(nvars).count(f, result)) return -1.0;
    return result.value;
}

ZORLE_TOOLS_API int zorle_sat_count_exact(Zorle_Edge f, int32_t nvars, uint64_t *count) {
    Exact result;
    if (nvars < 0 || !Counter<Exact>(nvars).count(f, result) || !result.valid()) return 0;
    *count = result.value;
    return 1;
}

} // extern "C"
