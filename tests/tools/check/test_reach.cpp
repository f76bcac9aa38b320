// test_reach.cpp -- reachability (zorle_check_reach): hand-written models
// with known answers, random models against an explicit search of their
// states, every witness replayed by the test's own simulator, the
// combinational question, constraints, limits answered as unknown, and a
// model its reader would refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/aiger.hpp"
#include "support/check_jobs.hpp"
#include "support/check_models.hpp"
#include "zorle_check.hpp"
#include "zorle_tools.h"

namespace {

using zt::Aig;
using zt::counter;
using zt::expectWitnessesReplay;
using zt::parse;
using zt::Reach;

// ---- hand-written models ------------------------------------------------------

// Two processes and a shared turn: each goes from idle to waiting (setting
// its flag and the turn), from waiting into its critical section when the
// other's flag is down or the turn says so, and back to idle (an input picks
// the process that moves, others say whether it moves).  Peterson's
// protocol gives the turn away; the faulty one takes it, and both processes
// can then enter.  The property: both in their critical sections.
std::string mutex(bool faulty) {
    Aig a;
    const uint32_t pick = a.input("pick"), go = a.input("go");
    uint32_t flag[2], wait[2], crit[2];
    for (int i = 0; i < 2; ++i) {
        flag[i] = a.latch(0, "flag" + std::to_string(i));
        wait[i] = a.latch(0, "wait" + std::to_string(i));
        crit[i] = a.latch(0, "crit" + std::to_string(i));
    }
    const uint32_t turn = a.latch(0, "turn"); // 1: process 1's turn
    uint32_t turnNext = turn;
    for (int i = 0; i < 2; ++i) {
        const uint32_t me = a.conj(i == 0 ? pick ^ 1 : pick, go);
        const uint32_t idle = a.conj(wait[i] ^ 1, crit[i] ^ 1);
        const uint32_t myTurn = i == 0 ? turn ^ 1 : turn;
        const uint32_t start = a.conj(me, idle);
        const uint32_t enter = a.all({me, wait[i], a.disj(flag[1 - i] ^ 1, myTurn)});
        const uint32_t leave = a.conj(me, crit[i]);
        a.next(flag[i], a.conj(a.disj(flag[i], start), leave ^ 1));
        a.next(wait[i], a.conj(a.disj(wait[i], start), enter ^ 1));
        a.next(crit[i], a.conj(a.disj(crit[i], enter), leave ^ 1));
        // Peterson's process i sets the turn to the other; the faulty one
        // to itself.
        const uint32_t given = (i == 0) == faulty ? 0u : 1u;
        turnNext = a.disj(a.conj(start, given), a.conj(start ^ 1, turnNext));
    }
    a.next(turn, turnNext);
    a.bad(a.conj(crit[0], crit[1]), "both critical");
    return a.text();
}

// A shift register of n bits from 0 fed by an input; the property: every
// bit is 1.
std::string shiftRegister(int n) {
    Aig a;
    const uint32_t in = a.input("in");
    std::vector<uint32_t> bits;
    for (int i = 0; i < n; ++i) bits.push_back(a.latch(0));
    for (int i = 0; i < n; ++i) a.next(bits[size_t(i)], i == 0 ? in : bits[size_t(i) - 1]);
    a.bad(a.all(bits));
    return a.text();
}

struct HandCase {
    const char *name;
    std::string text;
    std::vector<int> depths; // per property: the depth of the violation, -1 for safe
    double states;
};

TEST(CheckReach, HandWrittenModelsHaveTheirKnownAnswers) {
    const HandCase cases[] = {
        {"a 4-bit counter overflows", counter(4, 16, {15, 0}, false), {15, 0}, 16},
        {"a counter modulo 10 never reaches 10 or 12", counter(4, 10, {9, 10, 12}, false), {9, -1, -1}, 10},
        {"a counter with an enable", counter(6, 64, {37}, true), {37}, 64},
        {"Peterson's mutual exclusion", mutex(false), {-1}, -1},
        {"mutual exclusion that takes the turn", mutex(true), {4}, -1},
        {"a shift register fills up", shiftRegister(5), {5}, 32},
    };
    for (const HandCase &c : cases) {
        SCOPED_TRACE(c.name);
        const zt::Aiger m = parse(c.text);
        ASSERT_NE(m, nullptr);
        const Reach r(*m);
        ASSERT_EQ(r.ran, 1) << r.r.message;
        ASSERT_EQ(r.r.nproperties, c.depths.size());
        for (uint32_t p = 0; p < r.r.nproperties; ++p) {
            EXPECT_EQ(r[p].answer, c.depths[p] < 0 ? ZORLE_CHECK_SAFE : ZORLE_CHECK_UNSAFE) << "property " << p;
            EXPECT_EQ(r[p].depth, c.depths[p]) << "property " << p;
        }
        expectWitnessesReplay(*m, r);
        // The explicit search agrees on the states (and gives those of the
        // models where they were not counted by hand).
        const zt::Explicit e = zt::explicitSearch(*m);
        if (c.states >= 0) {
            EXPECT_EQ(e.states, c.states);
        }
        const bool safe = std::all_of(c.depths.begin(), c.depths.end(), [](int d) { return d < 0; });
        if (safe) {
            EXPECT_EQ(r.r.complete, 1);
            EXPECT_EQ(r.r.states, double(e.states));
        }
        EXPECT_EQ(r.r.message, std::string());
    }
}

// ---- random models against an explicit search -------------------------------------

// A random model: up to 4 inputs, 1 to 12 latches (some uninitialised), a
// few dozen gates, one to three properties, sometimes a constraint.  Half
// the latches toggle on a random condition, so that some models go deep.
std::string randomModel(std::mt19937_64 &rng) {
    const auto below = [&](uint64_t n) { return uint32_t(rng() % n); };
    Aig a;
    std::vector<uint32_t> pool, latches;
    for (uint32_t i = below(5); i > 0; --i) pool.push_back(a.input());
    for (uint32_t i = 1 + below(12); i > 0; --i) {
        const uint32_t r = below(8);
        latches.push_back(a.latch(r == 0 ? -1 : r == 1 ? 1 : 0));
        pool.push_back(latches.back());
    }
    const auto any = [&] { return pool[below(pool.size())] ^ below(2); };
    for (uint32_t g = 4 + below(40); g > 0; --g) pool.push_back(a.conj(any(), any()));
    for (const uint32_t l : latches) a.next(l, below(2) == 0 ? a.exor(l, any()) : any());
    for (uint32_t p = 1 + below(3); p > 0; --p) a.bad(a.conj(any(), any()));
    if (below(4) == 0) a.constraint(a.disj(any(), any()));
    return a.text();
}

// On one worker, and with the image computations on 4 and on one worker
// per core.
class CheckReachOnWorkers : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { zorle_workers(GetParam()); }
    void TearDown() override { zorle_workers(1); }
};

TEST_P(CheckReachOnWorkers, RandomModelsAgreeWithAnExplicitSearch) {
    std::mt19937_64 rng(16);
    int unsafe = 0, safe = 0;
    for (int round = 0; round < 200; ++round) {
        const std::string text = randomModel(rng);
        SCOPED_TRACE("round " + std::to_string(round) + "\n" + text);
        const zt::Aiger m = parse(text);
        ASSERT_NE(m, nullptr);
        const zt::Explicit e = zt::explicitSearch(*m);
        zorle_check_options o;
        zorle_check_defaults(&o);
        // Small thresholds, so that these models are sifted and clustered;
        // with and without the preprocessing, each engine alone and both.
        o.reorder_threshold = round % 2 == 0 ? 40 : 0;
        o.cluster_limit = round % 3 == 0 ? 1 : 5000;
        o.static_order = round % 5 != 0;
        o.preprocess = round % 4 < 2;
        o.engines = round % 3 == 0 ? ZORLE_ENGINE_BDD : ZORLE_ENGINE_BDD | ZORLE_ENGINE_BMC;
        // Every image on the workers, but in some rounds the small ones
        // handed to the calling thread as by default.
        o.worker_grain = round % 7 == 0 ? 0.0002 : 0.0;
        const Reach r(*m, &o);
        ASSERT_EQ(r.ran, 1) << r.r.message;
        ASSERT_EQ(r.r.nproperties, e.depth.size());
        bool allSafe = true;
        for (uint32_t p = 0; p < r.r.nproperties; ++p) {
            EXPECT_EQ(r[p].answer, e.depth[p] < 0 ? ZORLE_CHECK_SAFE : ZORLE_CHECK_UNSAFE) << "property " << p;
            EXPECT_EQ(r[p].depth, e.depth[p]) << "property " << p;
            allSafe = allSafe && e.depth[p] < 0;
            (e.depth[p] < 0 ? safe : unsafe) += 1;
        }
        expectWitnessesReplay(*m, r);
        // The states are the model's own where nothing was taken out.
        if (allSafe) {
            EXPECT_EQ(r.r.complete, 1);
            if (o.preprocess == 0) {
                EXPECT_EQ(r.r.states, double(e.states));
            }
        }
    }
    // Both answers are well represented.
    EXPECT_GT(safe, 50);
    EXPECT_GT(unsafe, 50);
}

INSTANTIATE_TEST_SUITE_P(Workers, CheckReachOnWorkers, ::testing::Values(1, 4, 0),
                         [](const ::testing::TestParamInfo<int32_t> &p) {
                             return p.param == 0 ? std::string("AllCores") : std::to_string(p.param) + "workers";
                         });

// ---- the combinational question, constraints, several properties --------------------

TEST(CheckReach, ModelsWithoutLatchesAreAnswered) {
    Aig a;
    const uint32_t x = a.input("x"), y = a.input("y"), z = a.input("z");
    const uint32_t xy = a.conj(x, y);
    a.bad(a.conj(xy, z ^ 1), "x and y and not z");
    a.bad(a.conj(xy, a.disj(x ^ 1, y ^ 1)), "never");
    a.constraint(a.disj(z, x ^ 1)); // z whenever x: the first property is out of reach too
    const zt::Aiger m = parse(a.text());
    const Reach r(*m);
    ASSERT_EQ(r.ran, 1);
    EXPECT_EQ(r[0].answer, ZORLE_CHECK_SAFE);
    EXPECT_EQ(r[1].answer, ZORLE_CHECK_SAFE);

    Aig b;
    const uint32_t p = b.input(), q = b.input();
    b.bad(b.conj(p, q ^ 1));
    const zt::Aiger n = parse(b.text());
    const Reach s(*n);
    ASSERT_EQ(s.ran, 1);
    EXPECT_EQ(s[0].answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(s[0].depth, 0);
    ASSERT_EQ(s[0].witness.length, 1u);
    EXPECT_EQ(s[0].witness.inputs[0], 1);
    EXPECT_EQ(s[0].witness.inputs[1], 0);
}

// An uninitialised latch may start at either value, and a constraint that
// depends on an input restricts the steps, not the states.
TEST(CheckReach, UninitialisedLatchesAndInputConstraints) {
    Aig a;
    const uint32_t in = a.input("in");
    const uint32_t u = a.latch(-1, "u"), v = a.latch(0, "v");
    a.next(u, u);
    a.next(v, a.disj(v, in));
    a.bad(a.conj(u, v), "u and v");  // needs u = 1 from the start and in = 1 once
    a.constraint(a.disj(in ^ 1, u)); // in only while u
    a.bad(a.conj(u ^ 1, v), "not u and v");
    const zt::Aiger m = parse(a.text());
    const Reach r(*m);
    ASSERT_EQ(r.ran, 1);
    EXPECT_EQ(r[0].answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(r[0].depth, 1);
    EXPECT_EQ(r[0].witness.initial[0], 1);
    EXPECT_EQ(r[1].answer, ZORLE_CHECK_SAFE);
    expectWitnessesReplay(*m, r);
    EXPECT_EQ(r.r.states, 3.0); // u free, v = 0; then v = 1 with u = 1
}

// ---- limits -----------------------------------------------------------------------------

TEST(CheckReach, ATimeLimitIsAnsweredAsUnknown) {
    // A 40-bit counter needs 2^40 steps to reach its last value.
    const zt::Aiger m = parse(counter(40, 0, {(uint64_t(1) << 40) - 1, 3}, false));
    zorle_check_options o;
    zorle_check_defaults(&o);
    o.timeout = 0.3;
    const Reach r(*m, &o);
    ASSERT_EQ(r.ran, 1);
    EXPECT_EQ(r[0].answer, ZORLE_CHECK_UNKNOWN);
    EXPECT_EQ(r[0].depth, -1);
    EXPECT_EQ(r[1].answer, ZORLE_CHECK_UNSAFE); // found before the limit
    EXPECT_EQ(r[1].depth, 3);
    EXPECT_STREQ(r.r.message, "time limit");
    EXPECT_EQ(r.r.complete, 0);
    EXPECT_LT(r.r.seconds, 5.0);
}

// x1 .. xn equal to y1 .. yn as the conjunction of two halves, each of
// 2^(n/2) nodes in the order x1 .. xn y1 .. yn, whose one conjunction makes
// 2^n.
std::string equalHalves(int n) {
    Aig a;
    std::vector<uint32_t> x, y, half[2];
    for (int i = 0; i < n; ++i) x.push_back(a.input());
    for (int i = 0; i < n; ++i) y.push_back(a.input());
    for (int i = 0; i < n; ++i) half[2 * i / n].push_back(a.exor(x[size_t(i)], y[size_t(i)]) ^ 1);
    a.bad(a.conj(a.all(half[0]), a.all(half[1])));
    return a.text();
}

TEST(CheckReach, ATimeLimitStopsOneLargeConjunction) {
    const zt::Aiger m = parse(equalHalves(22));
    zorle_check_options o;
    zorle_check_defaults(&o);
    o.static_order = 0;
    o.reorder_threshold = 0;
    o.timeout = 0.1;
    o.engines = ZORLE_ENGINE_BDD;
    const Reach r(*m, &o);
    ASSERT_EQ(r.ran, 1);
    EXPECT_EQ(r[0].answer, ZORLE_CHECK_UNKNOWN);
    EXPECT_STREQ(r.r.message, "time limit");
    // The conjunction reads the clock as it goes: it stops well before it
    // would have finished its 4 million nodes.
    EXPECT_LT(r.r.peak_nodes, 1 << 21);
}

// x1 .. xn equal to y1 .. yn, in the order x1 .. xn y1 .. yn: 2^n nodes.
std::string equalWords(int n) {
    Aig a;
    std::vector<uint32_t> x, y, same;
    for (int i = 0; i < n; ++i) x.push_back(a.input());
    for (int i = 0; i < n; ++i) y.push_back(a.input());
    for (int i = 0; i < n; ++i) same.push_back(a.exor(x[size_t(i)], y[size_t(i)]) ^ 1);
    a.bad(a.all(same));
    return a.text();
}

// The process's peak resident memory in KiB, or 0 under the sanitizers,
// whose own memory no limit covers.
long peakResidentKiB() {
#ifdef __SANITIZE_ADDRESS__
    return 0;
#else
    std::ifstream status("/proc/self/status");
    std::string line;
    long peak = 0;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) peak = std::atol(line.c_str() + 6);
    return peak;
#endif
}

// A memory limit holds within a tenth, and its end is an unknown answer:
// a small limit (the first node block sized to it) and a larger one, each
// on a reachability of the BDD engine without sifting in a poor order.
// The limits go up, so that each run's peak is the process's.
TEST(CheckReach, AMemoryLimitIsAnsweredAsUnknown) {
    const zt::Aiger words = parse(equalWords(26));
    for (const double mb : {40.0, 200.0}) {
        SCOPED_TRACE(std::to_string(int(mb)) + " MiB");
        zorle_check_options o;
        zorle_check_defaults(&o);
        o.memory_mb = mb;
        o.timeout = 60;
        // The inputs in their order, which sifting would repair.
        o.static_order = 0;
        o.reorder_threshold = 0;
        o.engines = ZORLE_ENGINE_BDD;
        const Reach r(*words, &o);
        ASSERT_EQ(r.ran, 1);
        EXPECT_EQ(r[0].answer, ZORLE_CHECK_UNKNOWN);
        EXPECT_STREQ(r.r.message, "memory limit");
        const long peak = peakResidentKiB();
        EXPECT_LE(peak, long(mb * 1.1 * 1024)) << "peak resident memory " << peak << " KiB";
    }
}

// A model filled in by hand that no file could describe is refused, as the
// writer refuses it.
TEST(CheckReach, AModelItsReaderWouldRefuseIsRefused) {
    const uint32_t inputs[] = {2};
    const uint32_t bad[] = {6}; // variable 3: nothing defines it
    zorle_aiger m{};
    m.maxvar = 3;
    m.ninputs = 1, m.inputs = inputs;
    m.nbad = 1, m.bad = bad;
    zorle_reach_result r;
    EXPECT_EQ(zorle_check_reach(&m, nullptr, &r), 0);
    EXPECT_NE(std::string(r.message).find("which no input, latch or AND defines"), std::string::npos) << r.message;
    zorle_reach_result_free(&r);
}
} // namespace
