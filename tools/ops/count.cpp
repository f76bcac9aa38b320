// count.cpp -- satisfying-assignment counts: as a double, as a base-2
// logarithm, exactly as a GMP integer, and exactly in 64 bits when the
// count fits.  The double counts of nodes are kept between calls, and the
// exact counts take those below 2^53 as they are.  With more than one
// worker set, the double and logarithmic counts of a large function go to
// the workers (../parallel/count.cpp), with the same result.  Every entry
// point ends the process with a message when memory runs out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "cache.hpp"
#include "counter.hpp"
#include "parallel/operations.hpp"
#include "zorle_tools.h"

using zorle::tools::Counter;

namespace zorle::tools {

namespace {

using RealPair = CountPair<Real>;

// The double counts kept between calls: in a map while they are few, then
// beside the blocks, 16 bytes for each record that a counted node takes
// (the records themselves take 72).  A function of few nodes in a large
// table never pays for the arrays.
using KeptCounts = RecordMemo<RealPair>;
static_assert(std::is_nothrow_default_constructible_v<KeptCounts> && std::is_nothrow_move_assignable_v<KeptCounts>,
              "the collection callback forgets the kept counts without allocating");

// The double counts of the nodes counted so far, kept between calls for one
// nvars in one package run: every node keeps its function until a
// collection frees it, and the collection callback forgets them all first.
struct RealMemo {
    uint64_t run = 0;
    int32_t nvars = -1;
    KeptCounts counts;
};
RealMemo realMemo;

} // namespace

void dropCountMemo() noexcept {
    realMemo.nvars = -1;
    realMemo.counts = KeptCounts();
}

} // namespace zorle::tools

using zorle::tools::Dual;
using zorle::tools::entryFailed;
using zorle::tools::Exact;
using zorle::tools::Real;
using zorle::tools::Scaled;

namespace {

// The memo of an exact count: its own, and the double counts kept over the
// same nvars, if any.  A kept double below 2^53 is exact: a node's counts
// are sums of its successors' times powers of 2, each term at most the
// sum, so a count below 2^53 is made of exact terms below 2^53 and summed
// without rounding, and a true count of 2^53 or more never rounds below
// 2^53.  Counting every output of a circuit in both kinds walks once.
class ExactMemo {
public:
    using Packed = Exact::Packed;

    explicit ExactMemo(zorle::tools::KeptCounts *kept = nullptr) : kept_(kept) {}

    bool find(const Zorle_Node *n, Packed &out) {
        zorle::tools::RealPair pair;
        if (kept_ != nullptr && kept_->find(n, pair) && pair.on.value < kExact) {
            out.word = static_cast<uint64_t>(pair.on.value);
            return true;
        }
        return own_.find(n, out);
    }
    void insert(const Zorle_Node *n, const Packed &v) { own_.insert(n, v); }
    bool inArrays() const noexcept { return own_.inArrays(); }
    void prefetch(const Zorle_Node *n) const {
        if (kept_ != nullptr) kept_->prefetch(n);
        own_.prefetch(n);
    }

private:
    static constexpr double kExact = 9007199254740992.0; // 2^53
    zorle::tools::KeptCounts *kept_;
    zorle::tools::RecordMemo<Packed> own_;
};

// The exact count of f, through the caller's use of its limbs; false when
// f depends on a variable outside the first nvars.
template <class Use>
bool exactCount(Zorle_Edge f, int32_t nvars, Use use) {
    using zorle::tools::realMemo;
    const bool kept = realMemo.run == zorle::tools::packageRun() && realMemo.nvars == nvars;
    ExactMemo memo(kept ? &realMemo.counts : nullptr);
    Counter<Exact, ExactMemo> counter(nvars, memo);
    Exact::Limbs result;
    if (!counter.count(f, result)) return false;
    use(counter.kind().limbs(result), result.size);
    return true;
}

// The inexact count of f through memo: on one worker the walk of one
// thread; on several, that walk up to its kAlone-th node, where it goes on
// alone unless the memo keeps its values beside the blocks by then (a
// small function, or one of few nodes for the table, stays on the calling
// thread: the arrays' pages would cost more than the workers save), then
// the workers' walk over the memo's arrays, and the walk of one thread
// once more to finish what they left and read the result.  Every count is the same double either way.
constexpr int64_t kAlone = 8192;

template <class C>
bool inexactCount(const char *tool, zorle::tools::RecordMemo<zorle::tools::CountPair<C>> &memo, Zorle_Edge f,
                  int32_t nvars, C &result) {
    using Memo = zorle::tools::RecordMemo<zorle::tools::CountPair<C>>;
    Counter<Dual<C>, Memo> alone(nvars, memo);
    if (!zorle::par::parallel()) return alone.count(f, result);
    alone.limit(kAlone);
    if (alone.count(f, result)) return true;
    if (!alone.stopped()) return false;
    zorle::par::countOnWorkers(tool, memo, f, nvars);
    return Counter<Dual<C>, Memo>(nvars, memo).count(f, result);
}

} // namespace

extern "C" {

ZORLE_TOOLS_API double zorle_sat_count(Zorle_Edge f, int32_t nvars) try {
    using zorle::tools::realMemo;
    const uint64_t run = zorle::tools::packageRun();
    if (realMemo.run != run || realMemo.nvars != nvars) {
        zorle::tools::dropCountMemo();
        realMemo.run = run;
        realMemo.nvars = nvars;
    }
    realMemo.counts.addNewBlocks();
    Real result;
    if (!inexactCount("zorle_sat_count", realMemo.counts, f, nvars, result)) return -1.0;
    return result.value;
} catch (...) {
    entryFailed("zorle_sat_count");
}

ZORLE_TOOLS_API double zorle_sat_count_log2(Zorle_Edge f, int32_t nvars) try {
    Scaled result;
    zorle::tools::RecordMemo<zorle::tools::CountPair<Scaled>> memo;
    if (!inexactCount("zorle_sat_count_log2", memo, f, nvars, result)) return NAN;
    return result.log2();
} catch (...) {
    entryFailed("zorle_sat_count_log2");
}

ZORLE_TOOLS_API int zorle_sat_count_mpz(mpz_ptr count, Zorle_Edge f, int32_t nvars) try {
    return exactCount(f, nvars, [count](const mp_limb_t *limbs, uint64_t size) {
        mpz_t view;
        mpz_set(count, mpz_roinit_n(view, limbs, static_cast<mp_size_t>(size)));
    });
} catch (...) {
    entryFailed("zorle_sat_count_mpz");
}

ZORLE_TOOLS_API int zorle_sat_count_exact(Zorle_Edge f, int32_t nvars, uint64_t *count) try {
    static_assert(GMP_NUMB_BITS == 64, "a 64-bit count is one limb");
    bool fits = false;
    uint64_t value = 0;
    if (!exactCount(f, nvars, [&](const mp_limb_t *limbs, uint64_t size) {
            fits = size <= 1;
            value = size == 1 ? limbs[0] : 0;
        }))
        return 0;
    if (!fits) return 0;
    *count = value;
    return 1;
} catch (...) {
    entryFailed("zorle_sat_count_exact");
}

} // extern "C"
