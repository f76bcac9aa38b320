// count.cpp -- satisfying-assignment counts: as a double, as a base-2
// logarithm, exactly as a GMP integer, and exactly in 64 bits when the
// count fits.  The double counts of nodes are kept between calls.
#include <cmath>
#include <cstdint>

#include "cache.hpp"
#include "counter.hpp"
#include "zorle_tools.h"

using zorle::tools::Counter;

namespace zorle::tools {

namespace {

// The double counts of the nodes counted so far, kept between calls for one
// nvars in one package run: every node keeps its function until a
// collection frees it, and the collection callback forgets them all first.
struct RealMemo {
    uint64_t run = 0;
    int32_t nvars = -1;
    NodeMap<Counter<Real>::Pair> counts{0};
};
RealMemo realMemo;

} // namespace

void dropCountMemo() {
    realMemo.nvars = -1;
    realMemo.counts = NodeMap<Counter<Real>::Pair>(0);
}

} // namespace zorle::tools

extern "C" {

ZORLE_TOOLS_API double zorle_sat_count(Zorle_Edge f, int32_t nvars) {
    using zorle::tools::realMemo;
    const uint64_t run = zorle::tools::packageRun();
    if (realMemo.run != run || realMemo.nvars != nvars) {
        zorle::tools::dropCountMemo();
        realMemo.run = run;
        realMemo.nvars = nvars;
    }
    zorle::tools::Real result;
    if (!Counter<zorle::tools::Real>(nvars, realMemo.counts).count(f, result)) return -1.0;
    return result.value;
}

ZORLE_TOOLS_API double zorle_sat_count_log2(Zorle_Edge f, int32_t nvars) {
    zorle::tools::Scaled result;
    if (!Counter<zorle::tools::Scaled>(nvars).count(f, result)) return NAN;
    return result.log2();
}

ZORLE_TOOLS_API int zorle_sat_count_mpz(mpz_ptr count, Zorle_Edge f, int32_t nvars) {
    zorle::tools::Exact result;
    if (!Counter<zorle::tools::Exact>(nvars).count(f, result)) return 0;
    mpz_set(count, result.value.get_mpz_t());
    return 1;
}

ZORLE_TOOLS_API int zorle_sat_count_exact(Zorle_Edge f, int32_t nvars, uint64_t *count) {
    zorle::tools::Exact result;
    if (!Counter<zorle::tools::Exact>(nvars).count(f, result)) return 0;
    if (mpz_sizeinbase(result.value.get_mpz_t(), 2) > 64) return 0;
    uint64_t value = 0;
    mpz_export(&value, nullptr, -1, sizeof value, 0, 0, result.value.get_mpz_t());
    *count = value;
    return 1;
}

} // extern "C"
