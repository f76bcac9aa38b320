// test_sweep.cpp -- combinational equivalence as the sweep decides it:
// random miters with planted equivalences and planted differences,
// decided by the simulation, the BDD sweep and the SAT solver, against
// their truth tables; a multiplier whose BDDs outgrow the sweep's budgets,
// with the caller's growth settings set aside for the job.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/aiger.hpp"
#include "support/check_jobs.hpp"
#include "support/check_models.hpp"
#include "zorle.hpp" // the growth settings
#include "zorle_check.h"

namespace {

using zt::Aig;
using zt::Captured;
using zt::countBefore;
using zt::outputsOf;

// A random combinational netlist (a) and a copy (b) in which every AND
// gate is built again in a form that structural hashing does not see
// through, x & y = (x & (y | z)) & (y | !z) with z another signal; with
// plant, one gate of b has an input inverted.
struct Pair {
    std::string a, b;
};
Pair plantedPair(std::mt19937_64 &rng, int inputs, int gates, int outputs, bool plant) {
    Aig a, b;
    std::vector<uint32_t> la, lb;
    for (int i = 0; i < inputs; ++i) {
        la.push_back(a.input("x" + std::to_string(i)));
        lb.push_back(b.input("x" + std::to_string(i)));
    }
    const int mutated = plant ? gates / 2 + int(rng() % (gates - gates / 2)) : -1;
    for (int g = 0; g < gates; ++g) {
        // Inputs drawn mostly from the last signals, for depth.
        const auto pick = [&] {
            const size_t n = la.size();
            return rng() % 3 == 0 ? rng() % n : n - 1 - rng() % std::min<size_t>(n, 8);
        };
        const size_t p = pick(), q = pick(), r = pick();
        const uint32_t sp = uint32_t(rng() & 1), sq = uint32_t(rng() & 1);
        la.push_back(a.conj(la[p] ^ sp, la[q] ^ sq));
        const uint32_t x = lb[p] ^ sp ^ (g == mutated ? 1u : 0u), y = lb[q] ^ sq, z = lb[r];
        lb.push_back(b.conj(b.conj(x, b.disj(y, z)), b.disj(y, z ^ 1)));
    }
    for (int o = 0; o < outputs; ++o) {
        const size_t k = la.size() - 1 - rng() % std::min<size_t>(la.size(), 12);
        const uint32_t s = uint32_t(rng() & 1);
        a.output(la[k] ^ s, "y" + std::to_string(o));
        b.output(lb[k] ^ s, "y" + std::to_string(o));
    }
    return {a.text(), b.text()};
}

// Random miters against exhaustive simulation: equivalent pairs proved,
// a planted difference found at the first output (in a's order) that any
// input vector shows apart, its vector replayed.
TEST(CheckSweep, RandomMitersAgreeWithTheirTruthTables) {
    std::mt19937_64 rng(2701);
    int equal = 0, different = 0;
    for (int round = 0; round < 120; ++round) {
        const int inputs = 6 + int(rng() % 8);
        const Pair p = plantedPair(rng, inputs, 20 + int(rng() % 120), 1 + int(rng() % 6), round % 2 == 1);
        SCOPED_TRACE("round " + std::to_string(round));
        const zt::Aiger a = zt::parseAiger(p.a), b = zt::parseAiger(p.b);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // The first output that some vector shows apart, by brute force.
        int first = -1;
        for (uint64_t x = 0; x < (uint64_t(1) << inputs); ++x) {
            std::vector<uint8_t> in(static_cast<size_t>(inputs));
            for (int i = 0; i < inputs; ++i) in[size_t(i)] = (x >> i) & 1;
            const auto oa = outputsOf(*a, in), ob = outputsOf(*b, in);
            for (uint32_t k = 0; k < oa.size(); ++k)
                if (oa[k] != ob[k] && (first < 0 || int(k) < first)) first = int(k);
        }
        zorle_equiv_result r;
        ASSERT_EQ(zorle_check_equiv(a.get(), b.get(), 0, nullptr, &r), 1) << r.message;
        if (first < 0) {
            EXPECT_EQ(r.answer, ZORLE_CHECK_SAFE) << r.message;
            ++equal;
        } else {
            ASSERT_EQ(r.answer, ZORLE_CHECK_UNSAFE) << r.message;
            EXPECT_EQ(int(r.output_a), first);
            const std::vector<uint8_t> in(r.trace.inputs, r.trace.inputs + a->ninputs);
            EXPECT_NE(outputsOf(*a, in)[r.output_a], outputsOf(*b, in)[r.output_a]);
            const std::string engine = r.engine;
            EXPECT_TRUE(engine == "simulation" || engine == "bdd sweep" || engine == "sat") << engine;
            ++different;
        }
        zorle_equiv_result_free(&r);
    }
    EXPECT_GT(equal, 40);
    EXPECT_GT(different, 15); // some plants are masked and stay equivalent
}

// An array multiplier of n-bit words, its gates as in a.
std::vector<uint32_t> multiplier(Aig &a, const std::vector<uint32_t> &x, const std::vector<uint32_t> &y, bool planted,
                                 std::mt19937_64 &rng) {
    const size_t n = x.size();
    const auto conj = [&](uint32_t p, uint32_t q) {
        if (!planted) return a.conj(p, q);
        const uint32_t z = x[rng() % n];
        return a.conj(a.conj(p, a.disj(q, z)), a.disj(q, z ^ 1));
    };
    const auto exor = [&](uint32_t p, uint32_t q) { return a.disj(conj(p, q ^ 1), conj(p ^ 1, q)); };
    std::vector<uint32_t> acc(2 * n, 0);
    for (size_t j = 0; j < n; ++j) {
        uint32_t carry = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t pp = conj(x[i], y[j]), s = acc[i + j];
            const uint32_t sum = exor(exor(s, pp), carry);
            carry = a.disj(conj(s, pp), conj(carry, exor(s, pp)));
            acc[i + j] = sum;
        }
        acc[j + n] = carry;
    }
    return acc;
}

// The inputs a0..a(n-1), then b0..b(n-1), of two n-bit operands, made in g.
std::pair<std::vector<uint32_t>, std::vector<uint32_t>> operands(Aig &g, int n) {
    std::vector<uint32_t> x, y;
    for (int i = 0; i < n; ++i) x.push_back(g.input("a" + std::to_string(i)));
    for (int i = 0; i < n; ++i) y.push_back(g.input("b" + std::to_string(i)));
    return {x, y};
}

// An n-bit array multiplier, and the same with planted redundant gates,
// with outputs p0, p1, ...
std::pair<zt::Aiger, zt::Aiger> multiplierPair(int n, std::mt19937_64 &rng) {
    Aig a, b;
    const auto [xa, ya] = operands(a, n);
    const auto [xb, yb] = operands(b, n);
    const auto pa = multiplier(a, xa, ya, false, rng), pb = multiplier(b, xb, yb, true, rng);
    for (size_t k = 0; k < pa.size(); ++k)
        a.output(pa[k], "p" + std::to_string(k)), b.output(pb[k], "p" + std::to_string(k));
    return {zt::parseAiger(a.text()), zt::parseAiger(b.text())};
}

// The middle bits of a 12-bit multiplier outgrow the first budget of BDD
// nodes: the sweep cuts, and the SAT solver proves what the BDDs leave
// open.  One gate changed is found with a vector that shows it.
TEST(CheckSweep, AMultiplierNeedsCutPointsAndTheSolver) {
    std::mt19937_64 rng(6288);
    const auto [ma, mb] = multiplierPair(12, rng);
    ASSERT_NE(ma, nullptr);
    ASSERT_NE(mb, nullptr);
    Captured progress;
    zorle_check_options o = progress.options(120);
    zorle_equiv_result r;
    ASSERT_EQ(zorle_check_equiv(ma.get(), mb.get(), 0, &o, &r), 1) << r.message;
    EXPECT_EQ(r.answer, ZORLE_CHECK_SAFE) << r.message;
    EXPECT_STREQ(r.engine, "sat");
    zorle_equiv_result_free(&r);
    const std::string said = progress.str();
    EXPECT_GT(countBefore(said, "cut points"), 0) << said;
    EXPECT_GT(countBefore(said, "by SAT"), 0) << said;
    EXPECT_GT(countBefore(said, "proved by BDDs"), 0) << said;

    // The same multiplier with one partial product inverted.
    const zt::Aiger wrong = [&] {
        Aig c;
        auto [xc, yc] = operands(c, 12);
        yc[7] ^= 1; // every partial product of b7 inverted
        const auto pc = multiplier(c, xc, yc, false, rng);
        for (size_t k = 0; k < pc.size(); ++k) c.output(pc[k], "p" + std::to_string(k));
        return zt::parseAiger(c.text());
    }();
    ASSERT_NE(wrong, nullptr);
    ASSERT_EQ(zorle_check_equiv(mb.get(), wrong.get(), 0, nullptr, &r), 1) << r.message;
    ASSERT_EQ(r.answer, ZORLE_CHECK_UNSAFE);
    const std::vector<uint8_t> in(r.trace.inputs, r.trace.inputs + 24);
    EXPECT_NE(outputsOf(*mb, in)[r.output_a], outputsOf(*wrong, in)[r.output_b]);
    zorle_equiv_result_free(&r);
}

// A difference known once the first round is over is the answer: the
// middle bits of a product and of the product of the swapped operands
// (the same gates on other signals), which that round leaves open, are
// not proved first.  The pair reported differs on its vector.
TEST(CheckSweep, ADifferenceAfterTheFirstRoundIsNotHeldBack) {
    std::mt19937_64 rng(6290);
    Aig a, b;
    const auto [xa, ya] = operands(a, 8);
    const auto [xb, yb] = operands(b, 8);
    const auto pa = multiplier(a, xa, ya, false, rng), pb = multiplier(b, yb, xb, false, rng);
    for (size_t k = 5; k < 10; ++k) a.output(pa[k], "p" + std::to_string(k)), b.output(pb[k], "p" + std::to_string(k));
    a.output(a.exor(xa[0], ya[0]), "d");
    b.output(b.exor(xb[0], yb[0]) ^ 1, "d");
    const zt::Aiger ma = zt::parseAiger(a.text()), mb = zt::parseAiger(b.text());
    ASSERT_NE(ma, nullptr);
    ASSERT_NE(mb, nullptr);
    Captured progress;
    zorle_check_options o = progress.options(120);
    zorle_equiv_result r;
    ASSERT_EQ(zorle_check_equiv(ma.get(), mb.get(), 0, &o, &r), 1) << r.message;
    ASSERT_EQ(r.answer, ZORLE_CHECK_UNSAFE) << r.message;
    EXPECT_EQ(r.output_a, 5u);
    const std::vector<uint8_t> in(r.trace.inputs, r.trace.inputs + 16);
    EXPECT_NE(outputsOf(*ma, in)[r.output_a], outputsOf(*mb, in)[r.output_b]);
    zorle_equiv_result_free(&r);
    EXPECT_EQ(countBefore(progress.str(), "round"), 1) << progress.str();
}

// A job grows its tables by its own settings, not the caller's: a caller
// whose record allows 1 byte of tables gets the answer (the package would
// end the process at its first full block under those), and its record
// back afterwards.
TEST(CheckSweep, AJobGrowsItsTablesByItsOwnSettings) {
    std::mt19937_64 rng(6289);
    const auto [ma, mb] = multiplierPair(10, rng);
    ASSERT_NE(ma, nullptr);
    ASSERT_NE(mb, nullptr);
    Captured progress;
    zorle_check_options o = progress.options(120);
    const zorle_growth_settings caller = zorle_growth;
    zorle_growth.on = 1;
    zorle_growth.memory_limit = 1;
    zorle_equiv_result r;
    const int ran = zorle_check_equiv(ma.get(), mb.get(), 0, &o, &r);
    const zorle_growth_settings after = zorle_growth;
    zorle_growth = caller;
    ASSERT_EQ(ran, 1) << r.message;
    EXPECT_EQ(r.answer, ZORLE_CHECK_SAFE) << r.message;
    zorle_equiv_result_free(&r);
    EXPECT_GT(countBefore(progress.str(), "proved by BDDs"), 0) << progress.str();
    EXPECT_EQ(after.on, 1);
    EXPECT_EQ(after.memory_limit, 1);
}

} // namespace
