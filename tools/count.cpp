// count.cpp -- satisfying-assignment counts: as a double, as a base-2
// logarithm, exactly as a GMP integer, and exactly in 64 bits when the
// count fits.  The double counts of nodes are kept between calls.  Every
// entry point ends the process with a message when memory runs out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "cache.hpp"
#include "counter.hpp"
#include "zorle_tools.h"

using zorle::tools::Counter;

namespace zorle::tools {

namespace {

using RealPair = CountPair<Real>;

// The double counts kept between calls.  They start in a hash map; once it
// holds a sixteenth as many nodes as the blocks have records, they move to
// arrays beside the blocks, indexed by a record's place in its block: one
// access per lookup, no probing and no rehashing, for at most 16 bytes per
// record (the records themselves take 72).  A function of few nodes in a
// large table never pays for the arrays.
class KeptCounts {
public:
    explicit KeptCounts(size_t = 0) noexcept {}

    const RealPair *find(const Zorle_Node *n) {
        if (blocks_.empty()) return map_.find(n);
        const RealPair *p = place(n);
        return p != nullptr && p->on.value >= 0.0 ? p : nullptr;
    }

    void insert(const Zorle_Node *n, RealPair v) {
        if (blocks_.empty()) {
            map_.insert(n, v);
            if (map_.size() > static_cast<size_t>(zorleNodeTable.generated) / 16) spread();
            return;
        }
        *grow(n) = v;
    }

    void prefetch(const Zorle_Node *n) const {
        if (blocks_.empty()) {
            map_.prefetch(n);
        } else if (const RealPair *p = place(n)) {
            __builtin_prefetch(p);
        }
    }

    // Takes in the blocks allocated since the last call, once the counts
    // live beside the blocks.
    void addNewBlocks() {
        if (!blocks_.empty()) takeNewBlocks();
    }

private:
    struct Block {
        uintptr_t start;
        std::vector<RealPair, WalkAllocator<RealPair>> pairs;
    };

    void takeNewBlocks() {
        if (known_ == zorleNodeTable.blocknumber) return;
        for (int32_t b = known_; b < zorleNodeTable.blocknumber; ++b)
            blocks_.push_back(Block{reinterpret_cast<uintptr_t>(zorleNodeTable.blocktable[b]), {}});
        known_ = zorleNodeTable.blocknumber;
        std::sort(blocks_.begin(), blocks_.end(),
                  [](const Block &a, const Block &b) { return a.start < b.start; });
    }

    // The block that holds n: the last one that starts at or before it,
    // since blocks do not overlap.
    size_t blockOf(const Zorle_Node *n) const {
        const uintptr_t a = reinterpret_cast<uintptr_t>(n);
        size_t lo = 0, hi = blocks_.size();
        while (hi - lo > 1) {
            const size_t mid = (lo + hi) / 2;
            if (blocks_[mid].start <= a)
                lo = mid;
            else
                hi = mid;
        }
        return lo;
    }

    static size_t indexIn(const Block &b, const Zorle_Node *n) {
        return (reinterpret_cast<uintptr_t>(n) - b.start) / sizeof(Zorle_Node);
    }

    const RealPair *place(const Zorle_Node *n) const {
        const Block &b = blocks_[blockOf(n)];
        const size_t i = indexIn(b, n);
        return i < b.pairs.size() ? &b.pairs[i] : nullptr;
    }

    RealPair *grow(const Zorle_Node *n) {
        Block &b = blocks_[blockOf(n)];
        const size_t i = indexIn(b, n);
        if (i >= b.pairs.size()) b.pairs.resize(std::max(i + 1, 2 * b.pairs.size()), kEmpty);
        return &b.pairs[i];
    }

    void spread() {
        takeNewBlocks();
        map_.forEach([this](const Zorle_Node *n, const RealPair &v) { *grow(n) = v; });
        map_ = NodeMap<RealPair>(0);
    }

    static constexpr RealPair kEmpty{Real{-1.0}, Real{-1.0}};

    NodeMap<RealPair> map_{0};
    std::vector<Block> blocks_;
    int32_t known_ = 0;
};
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

// The exact count of f, through the caller's use of its limbs; false when
// f depends on a variable outside the first nvars.
template <class Use>
bool exactCount(Zorle_Edge f, int32_t nvars, Use use) {
    Counter<Exact> counter(nvars);
    Exact::Limbs result;
    if (!counter.count(f, result)) return false;
    use(counter.kind().limbs(result), result.size);
    return true;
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
    if (!Counter<Dual<Real>, zorle::tools::KeptCounts>(nvars, realMemo.counts).count(f, result)) return -1.0;
    return result.value;
} catch (...) {
    entryFailed("zorle_sat_count");
}

ZORLE_TOOLS_API double zorle_sat_count_log2(Zorle_Edge f, int32_t nvars) try {
    Scaled result;
    if (!Counter<Dual<Scaled>>(nvars).count(f, result)) return NAN;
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
