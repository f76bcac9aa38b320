// test_portfolio.cpp -- the preprocessing and the engines side by side:
// random models with planted constant, duplicate and unobserved latches
// against the explicit-state search, with the bounded engine alone, the
// BDD engine alone and both; properties of different cones checked apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/aiger.hpp"
#include "support/check_jobs.hpp"
#include "support/check_models.hpp"
#include "zorle_check.h"

namespace {

using zt::Aig;
using zt::Captured;
using zt::countBefore;

// A random model with planted latches: a core of latches with random next
// states; duplicates (the same reset and a next state built again from
// the same signals); constants (reset 0, next = itself and something);
// and latches that nothing observed reads.
std::string plantedModel(std::mt19937_64 &rng) {
    Aig a;
    const auto below = [&](uint64_t n) { return rng() % n; };
    std::vector<uint32_t> in, core, signals{1};
    for (int i = 0; i < 2; ++i) in.push_back(a.input()), signals.push_back(in.back());
    for (int i = 0; i < 3 + int(below(3)); ++i)
        core.push_back(a.latch(below(3) == 0 ? 1 : 0)), signals.push_back(core.back());
    const auto any = [&] { return signals[below(signals.size())] ^ uint32_t(below(2)); };
    const auto gate = [&] { return a.conj(any(), any()); };
    std::vector<std::pair<uint32_t, uint32_t>> nextOf; // latch, (two signals of its next state)
    for (const uint32_t l : core) {
        const uint32_t p = any(), q = any();
        a.next(l, a.disj(a.conj(p, q), a.conj(l, gate())));
        nextOf.push_back({p, q});
    }
    // Duplicates of core latches: their next states are built again in
    // their own terms (the same function of the duplicates once merged).
    std::vector<uint32_t> extra;
    for (int d = 0; d < 2; ++d) {
        const size_t k = below(core.size());
        const uint32_t dup = a.latch(0);
        a.next(dup, a.conj(nextOf[k].first, nextOf[k].second));
        const uint32_t twin = a.latch(0);
        a.next(twin, a.conj(nextOf[k].first, nextOf[k].second));
        extra.push_back(a.exor(dup, twin)); // always 0 once merged
        signals.push_back(dup);
    }
    const uint32_t stuck = a.latch(0);
    a.next(stuck, a.conj(stuck, any()));
    signals.push_back(stuck);
    const uint32_t unobserved = a.latch(1);
    a.next(unobserved, a.exor(unobserved, in[0]));
    for (int p = 0; p < 2; ++p) a.bad(a.disj(a.conj(any(), any()), below(3) == 0 ? extra[0] : 0));
    if (below(4) == 0) a.constraint(a.disj(in[1], any()));
    return a.text();
}

// Planted models against the explicit search, with the preprocessing and
// each choice of engines: the answers and depths agree, every witness
// replays on the original model, and the engines beside the BDDs call a
// property safe only where its cone has no latch left (the sweep then).  The preprocessing took latches out.
TEST(CheckPortfolio, PlantedModelsAgreeWithAnExplicitSearch) {
    std::mt19937_64 rng(2024);
    long taken = 0;
    int unsafe = 0, safe = 0;
    for (int round = 0; round < 150; ++round) {
        const std::string text = plantedModel(rng);
        SCOPED_TRACE("round " + std::to_string(round) + "\n" + text);
        const zt::Aiger m = zt::parseAiger(text);
        ASSERT_NE(m, nullptr);
        const zt::Explicit e = zt::explicitSearch(*m);
        Captured progress;
        zorle_check_options o = progress.options();
        o.table_size = 4096; // small models: a small first block
        const int engines[] = {ZORLE_ENGINE_BDD | ZORLE_ENGINE_BMC, ZORLE_ENGINE_BDD, ZORLE_ENGINE_BMC};
        o.engines = engines[round % 3];
        // The bounded engine alone runs on a safe property until its time
        // is up; the shortest violations here are a few steps deep.
        o.timeout = o.engines == ZORLE_ENGINE_BMC ? 0.5 : 30;
        zorle_reach_result r;
        ASSERT_EQ(zorle_check_reach(m.get(), &o, &r), 1) << r.message;
        ASSERT_EQ(r.nproperties, e.depth.size());
        for (uint32_t p = 0; p < r.nproperties; ++p) {
            const zorle_property_result &q = r.properties[p];
            // Without the BDDs, only a property whose cone the
            // preprocessing left without latches is proved safe.
            if (o.engines == ZORLE_ENGINE_BMC && e.depth[p] < 0 && q.answer != ZORLE_CHECK_SAFE) {
                EXPECT_EQ(q.answer, ZORLE_CHECK_UNKNOWN) << "property " << p;
                continue;
            }
            EXPECT_EQ(q.answer, e.depth[p] < 0 ? ZORLE_CHECK_SAFE : ZORLE_CHECK_UNSAFE) << "property " << p;
            EXPECT_EQ(q.depth, e.depth[p]) << "property " << p;
            const std::string engine = q.engine;
            if (o.engines == ZORLE_ENGINE_BDD)
                EXPECT_EQ(engine, "bdd");
            else if (o.engines == ZORLE_ENGINE_BMC)
                EXPECT_TRUE(engine == "bmc" || engine == "sweep") << engine;
            else
                EXPECT_TRUE(engine == "bdd" || engine == "bmc" || engine == "sweep") << engine;
            if (q.answer == ZORLE_CHECK_UNSAFE) {
                EXPECT_EQ(zt::traceFault(*m, p, q.witness), "") << "property " << p;
                ++unsafe;
            } else {
                ++safe;
            }
        }
        zorle_reach_result_free(&r);
        const std::string said = progress.str();
        for (const char *what : {"constant", "duplicate", "outside the cone"})
            taken += std::max(0L, countBefore(said, what));
    }
    EXPECT_GT(unsafe, 40);
    EXPECT_GT(safe, 40);
    EXPECT_GT(taken, 300) << "the preprocessing took few latches out";
}

// Two properties of different cones are checked apart, each on its cone:
// a counter of 3 bits that reaches 7, and two shift registers of 15 bits
// fed alike, which never differ.
TEST(CheckPortfolio, PropertiesOfDifferentConesAreCheckedApart) {
    Aig a;
    const uint32_t en = a.input(), in = a.input();
    std::vector<uint32_t> small, r, q;
    for (int i = 0; i < 3; ++i) small.push_back(a.latch());
    for (int i = 0; i < 15; ++i) r.push_back(a.latch()), q.push_back(a.latch());
    uint32_t carry = en;
    for (const uint32_t l : small) {
        a.next(l, a.exor(l, carry));
        carry = a.conj(carry, l);
    }
    std::vector<uint32_t> differ;
    for (size_t i = 0; i < r.size(); ++i) {
        a.next(r[i], i == 0 ? in : r[i - 1]);
        a.next(q[i], i == 0 ? in : q[i - 1]);
        differ.push_back(a.exor(r[i], q[i]));
    }
    a.bad(a.all(small));
    uint32_t any = 0;
    for (const uint32_t d : differ) any = a.disj(any, d);
    a.bad(any);
    const zt::Aiger m = zt::parseAiger(a.text());
    ASSERT_NE(m, nullptr);
    Captured progress;
    zorle_check_options o = progress.options(60);
    o.engines = ZORLE_ENGINE_BDD;
    zorle_reach_result r0;
    ASSERT_EQ(zorle_check_reach(m.get(), &o, &r0), 1) << r0.message;
    EXPECT_EQ(r0.properties[0].answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(r0.properties[0].depth, 7);
    EXPECT_EQ(zt::traceFault(*m, 0, r0.properties[0].witness), "");
    EXPECT_EQ(r0.properties[1].answer, ZORLE_CHECK_SAFE);
    zorle_reach_result_free(&r0);
    const std::string said = progress.str();
    EXPECT_NE(said.find("cone of 1 property: 3 of 33 latches"), std::string::npos) << said;
    // The registers are duplicates of each other: merged, they never
    // differ, and the second property is false without a latch.
    EXPECT_NE(said.find("cone of 1 property: 0 of 33 latches and 0 of 2 inputs (0 constant, 15 duplicate, 18 outside"),
              std::string::npos)
        << said;
}

// Without latches the engine beside the BDDs is the sweep on the solver,
// which answers both ways: x and not x never holds, x and y does (for
// x = y = 1).
TEST(CheckPortfolio, WithoutLatchesTheSweepAnswersBothWays) {
    Aig a;
    const uint32_t x = a.input(), y = a.input();
    a.bad(a.conj(x, x ^ 1));
    a.bad(a.conj(x, y));
    const zt::Aiger m = zt::parseAiger(a.text());
    ASSERT_NE(m, nullptr);
    zorle_check_options o;
    zorle_check_defaults(&o);
    o.engines = ZORLE_ENGINE_BMC;
    o.preprocess = 0; // the first property stays a gate, not the constant
    zorle_reach_result r;
    ASSERT_EQ(zorle_check_reach(m.get(), &o, &r), 1) << r.message;
    EXPECT_EQ(r.properties[0].answer, ZORLE_CHECK_SAFE);
    EXPECT_STREQ(r.properties[0].engine, "sweep");
    EXPECT_STREQ(r.properties[1].engine, "sweep");
    ASSERT_EQ(r.properties[1].answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(r.properties[1].depth, 0);
    EXPECT_EQ(zt::traceFault(*m, 1, r.properties[1].witness), "");
    zorle_reach_result_free(&r);
}

} // namespace
