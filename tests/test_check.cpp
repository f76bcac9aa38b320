// test_check.cpp -- the checking jobs: hand-written models with known
// answers, random models against an explicit search of their states,
// every witness replayed by the test's own simulator, the combinational
// question, limits answered as unknown, loading netlists, the trace
// check's refusals, and equivalence of netlists (the ISCAS-85 circuits
// against copies that ABC restructured, when it is installed, and against
// copies with one gate changed).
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

#include <sys/stat.h>
#include <unistd.h>

#include "support/aiger.hpp"
#include "support/check_models.hpp"
#include "zorle_tools.hpp"
#include "zorle_tools.h"

namespace {

using zt::Aig;

struct Reach {
    zorle_reach_result r{};
    int ran = 0;
    Reach(const zorle_aiger &m, const zorle_check_options *o = nullptr) { ran = zorle_check_reach(&m, o, &r); }
    ~Reach() { zorle_reach_result_free(&r); }
    Reach(const Reach &) = delete;
    Reach &operator=(const Reach &) = delete;
    const zorle_property_result &operator[](uint32_t p) const { return r.properties[p]; }
};

zt::Aiger parse(const std::string &text) {
    zorle_aiger_error error;
    zt::Aiger m = zt::parseAiger(text, &error);
    EXPECT_NE(m, nullptr) << error.message << "\n" << text;
    return m;
}

// Every unsafe answer's witness replays on the model by the test's own
// simulation, and has the length its depth says.
void expectWitnessesReplay(const zorle_aiger &m, const Reach &r) {
    for (uint32_t p = 0; p < r.r.nproperties; ++p) {
        if (r[p].answer != ZORLE_CHECK_UNSAFE) continue;
        EXPECT_EQ(r[p].witness.length, uint32_t(r[p].depth) + 1) << "property " << p;
        EXPECT_EQ(zt::traceFault(m, p, r[p].witness), "") << "property " << p;
    }
}

// ---- hand-written models ------------------------------------------------------

// A counter of n bits from 0, counting up when its enable input is 1 (or
// always, without one) and wrapping to 0 after modulus - 1 (0: after
// 2^n - 1); one property per target value: the counter holds it.
std::string counter(int n, uint64_t modulus, const std::vector<uint64_t> &targets, bool enable) {
    Aig a;
    const uint32_t en = enable ? a.input("en") : 1;
    std::vector<uint32_t> bits;
    for (int i = 0; i < n; ++i) bits.push_back(a.latch(0, "c" + std::to_string(i)));
    const auto equals = [&](uint64_t value) {
        std::vector<uint32_t> lits;
        for (int i = 0; i < n; ++i) lits.push_back(bits[size_t(i)] ^ ((value >> i) & 1 ? 0u : 1u));
        return a.all(lits);
    };
    // Without a modulus below 2^n the counter wraps by itself.
    const uint32_t wrap = modulus == 0 || modulus >> n != 0 ? 0 : a.conj(en, equals(modulus - 1));
    uint32_t carry = en;
    for (int i = 0; i < n; ++i) {
        a.next(bits[size_t(i)], a.conj(wrap ^ 1, a.exor(bits[size_t(i)], carry)));
        carry = a.conj(carry, bits[size_t(i)]);
    }
    for (const uint64_t t : targets) a.bad(equals(t));
    return a.text();
}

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

TEST(CheckReach, RandomModelsAgreeWithAnExplicitSearch) {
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
    a.bad(a.conj(u, v), "u and v"); // needs u = 1 from the start and in = 1 once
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

// ---- loading ---------------------------------------------------------------------------------

class CheckFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zorle-check-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string file(const std::string &name, const std::string &text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir_;
};

TEST_F(CheckFiles, NetlistsAndAigerFilesLoadAsModels) {
    const std::string bench = file("m.bench", "INPUT(a)\nINPUT(b)\nOUTPUT(y)\nOUTPUT(z)\n"
                                              "y = xor(a, b)\nz = and(a, b, y)\n");
    zorle_aiger_error error;
    const zt::Aiger m(zorle_model_read(bench.c_str(), &error));
    ASSERT_NE(m, nullptr) << error.message;
    EXPECT_EQ(m->ninputs, 2u);
    EXPECT_EQ(m->nlatches, 0u);
    ASSERT_EQ(m->noutputs, 2u);
    EXPECT_STREQ(m->input_names[1], "b");
    EXPECT_STREQ(m->output_names[0], "y");
    // The outputs are the properties: y can be 1, z (a and b and a xor b)
    // cannot.
    const Reach r(*m);
    EXPECT_EQ(r[0].answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(r[1].answer, ZORLE_CHECK_SAFE);
    expectWitnessesReplay(*m, r);
    // The model writes as AIGER and reads back.
    EXPECT_NE(zt::parseAiger(zt::writeAiger(*m, ZORLE_AIGER_BINARY)), nullptr);

    const std::string aag = file("m.aag", counter(3, 8, {5}, false));
    const zt::Aiger c(zorle_model_read(aag.c_str(), &error));
    ASSERT_NE(c, nullptr) << error.message;
    EXPECT_EQ(c->nlatches, 3u);
}

TEST_F(CheckFiles, LoadingFailuresNameTheirPlace) {
    zorle_aiger_error error;
    const std::string bench = file("bad.bench", "INPUT(a)\nOUTPUT(y)\ny = frob(a)\n");
    EXPECT_EQ(zorle_model_read(bench.c_str(), &error), nullptr);
    EXPECT_EQ(error.line, 3);
    EXPECT_NE(std::string(error.message).find("bad.bench:3:"), std::string::npos) << error.message;
    const std::string aag = file("bad.aag", "aag 1 1 0 1 0\n2\n4\n");
    EXPECT_EQ(zorle_model_read(aag.c_str(), &error), nullptr);
    EXPECT_NE(std::string(error.message).find("bad.aag:3:"), std::string::npos) << error.message;
    EXPECT_EQ(zorle_model_read(dir_.c_str(), &error), nullptr);
    EXPECT_NE(std::string(error.message).find("is a directory"), std::string::npos) << error.message;
    EXPECT_EQ(zorle_model_read((dir_ + "/none").c_str(), &error), nullptr);
    EXPECT_NE(std::string(error.message).find("cannot open"), std::string::npos) << error.message;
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

// ---- the trace check -------------------------------------------------------------------------

TEST(CheckTrace, WrongTracesAreRefusedWithTheirReason) {
    Aig a;
    const uint32_t in = a.input();
    const uint32_t l = a.latch(0);
    a.next(l, in);
    a.bad(l);
    a.constraint(a.disj(in, l)); // in must be 1 while l is 0
    const zt::Aiger m = parse(a.text());
    const auto check = [&](std::vector<uint8_t> initial, std::vector<uint8_t> inputs) {
        zorle_trace t{1, 1, uint32_t(inputs.size()), initial.data(), inputs.data()};
        char why[200];
        const int ok = zorle_trace_check(m.get(), 0, &t, why, sizeof why);
        return ok == 1 ? std::string() : std::string(why);
    };
    EXPECT_EQ(check({0}, {1, 0}), "");
    EXPECT_NE(check({1}, {1, 0}).find("not at its reset"), std::string::npos);
    EXPECT_NE(check({0}, {1}).find("not true in the last step"), std::string::npos);
    EXPECT_NE(check({0}, {0, 0}).find("constraint 0 fails in step 0"), std::string::npos);
    // Traces that are not one for this model, and a property it lacks.
    uint8_t zero[] = {0, 0};
    const struct {
        zorle_trace t;
        uint32_t property;
        const char *why;
    } wrong[] = {
        {{1, 1, 0, zero, zero}, 0, "the trace has no step"},
        {{1, 1, 2, nullptr, zero}, 0, "the trace's values are missing (NULL)"},
        {{1, 1, 2, zero, nullptr}, 0, "the trace's values are missing (NULL)"},
        {{2, 1, 1, zero, zero}, 0, "the trace is for a model of 2 latches and 1 input"},
        {{1, 1, 1, zero, zero}, 1, "there is no property 1"},
    };
    for (const auto &w : wrong) {
        char why[200];
        EXPECT_EQ(zorle_trace_check(m.get(), w.property, &w.t, why, sizeof why), 0);
        EXPECT_STREQ(why, w.why);
    }

    // The witness format.
    uint8_t initial[] = {0}, inputs[] = {1, 0};
    const zorle_trace t{1, 1, 2, initial, inputs};
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    ASSERT_EQ(zorle_trace_write(out, 0, &t), 1);
    std::fclose(out);
    EXPECT_EQ(std::string(text, size), "1\nb0\n0\n1\n0\n.\n");
    std::free(text);
}

// ---- equivalence ---------------------------------------------------------------------------------

struct Equiv {
    zorle_equiv_result r{};
    int ran = 0;
    Equiv(const zorle_aiger &a, const zorle_aiger &b, bool byPosition = false, const zorle_check_options *o = nullptr) {
        ran = zorle_check_equiv(&a, &b, byPosition ? 1 : 0, o, &r);
    }
    ~Equiv() { zorle_equiv_result_free(&r); }
    Equiv(const Equiv &) = delete;
    Equiv &operator=(const Equiv &) = delete;
};

// The outputs of a combinational model for one input vector, by the test's
// own simulation.
std::vector<uint8_t> outputsOf(const zorle_aiger &m, const std::vector<uint8_t> &inputs) {
    zt::Stepper s(m);
    s.evaluate({}, inputs);
    std::vector<uint8_t> out;
    for (uint32_t k = 0; k < m.noutputs; ++k) out.push_back(s.lit(m.outputs[k]));
    return out;
}

// b's inputs in the order of a's, by name.
std::vector<uint8_t> byName(const zorle_aiger &a, const zorle_aiger &b, const std::vector<uint8_t> &inputsOfA) {
    std::vector<uint8_t> v(b.ninputs);
    for (uint32_t j = 0; j < b.ninputs; ++j)
        for (uint32_t i = 0; i < a.ninputs; ++i)
            if (std::string(a.input_names[i]) == b.input_names[j]) v[j] = inputsOfA[i];
    return v;
}

uint32_t outputByName(const zorle_aiger &m, const char *name) {
    for (uint32_t k = 0; k < m.noutputs; ++k)
        if (std::string(m.output_names[k]) == name) return k;
    return UINT32_MAX;
}

// The difference found shows on the two netlists: the named outputs
// differ for its input vector.
void expectDifference(const zorle_aiger &a, const zorle_aiger &b, const Equiv &e) {
    ASSERT_EQ(e.r.answer, ZORLE_CHECK_UNSAFE) << e.r.message;
    ASSERT_EQ(e.r.trace.length, 1u);
    const std::vector<uint8_t> in(e.r.trace.inputs, e.r.trace.inputs + a.ninputs);
    const std::vector<uint8_t> oa = outputsOf(a, in), ob = outputsOf(b, byName(a, b, in));
    EXPECT_EQ(e.r.output_b, outputByName(b, a.output_names[e.r.output_a]));
    EXPECT_NE(oa[e.r.output_a], ob[e.r.output_b]);
    // Every output before it agrees on this vector, as the earlier pairs
    // are equivalent.
    for (uint32_t k = 0; k < e.r.output_a; ++k) EXPECT_EQ(oa[k], ob[outputByName(b, a.output_names[k])]) << k;
}

const char *const kCircuits[] = {"c17", "c432", "c499", "c880", "c1355", "c1908", "c2670", "c3540", "c5315", "c7552"};

std::string circuitPath(const std::string &name) { return std::string(ZORLE_CIRCUITS_DIR) + "/" + name + ".bench"; }

std::string abcProgram() {
    for (const char *name : {"berkeley-abc", "abc"})
        if (std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0) return name;
    return "";
}

// The circuit as ABC restructures it (strash; resyn2, spelled out, as the
// alias needs ABC's start-up file), with its names.
std::string restructured(const std::string &abc, const std::string &circuit, const std::string &dir) {
    const std::string out = dir + "/" + circuit + ".aig";
    const std::string script = "read_bench " + circuitPath(circuit) +
                               "; strash; balance; rewrite; refactor; balance; rewrite; rewrite -z; balance; "
                               "refactor -z; rewrite -z; balance; write_aiger -s " + out;
    EXPECT_EQ(std::system((abc + " -c '" + script + "' >/dev/null 2>&1").c_str()), 0);
    return out;
}

zt::Aiger load(const std::string &path) {
    zorle_aiger_error error;
    zt::Aiger m(zorle_model_read(path.c_str(), &error));
    EXPECT_NE(m, nullptr) << error.message;
    return m;
}

// The .bench text with its gate-th gate of the kinds and, nand, or and nor
// turned into its dual kind ("" when there are fewer); the changed line in
// *which.
std::string withGateChanged(const std::string &text, size_t gate, std::string *which) {
    std::istringstream in(text);
    std::string line, out;
    size_t seen = 0;
    bool done = false;
    while (std::getline(in, line)) {
        static const std::pair<const char *, const char *> swaps[] = {
            {"= and(", "= or("}, {"= nand(", "= nor("}, {"= or(", "= and("}, {"= nor(", "= nand("}};
        for (const auto &[from, to] : swaps) {
            const size_t at = line.find(from);
            if (done || at == std::string::npos) continue;
            if (seen++ == gate) {
                line.replace(at, std::strlen(from), to);
                *which = line;
                done = true;
            }
            break;
        }
        out += line + "\n";
    }
    return done ? out : "";
}

class CheckEquivCircuit : public CheckFiles, public ::testing::WithParamInterface<const char *> {};

TEST_P(CheckEquivCircuit, EquivalentToItsRestructuredCopy) {
    const std::string abc = abcProgram();
    if (abc.empty()) GTEST_SKIP() << "ABC (Debian: berkeley-abc) is not installed";
    const zt::Aiger a = load(circuitPath(GetParam()));
    const zt::Aiger b = load(restructured(abc, GetParam(), dir_));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const Equiv e(*a, *b);
    ASSERT_EQ(e.ran, 1) << e.r.message;
    EXPECT_EQ(e.r.answer, ZORLE_CHECK_SAFE) << e.r.message;
    EXPECT_EQ(e.r.sequential, 0);
}

// One gate changed, where random simulation shows that it matters: the
// tool tells the netlists apart with a vector that shows it.  Against the
// original and, with ABC, against its restructured copy.
TEST_P(CheckEquivCircuit, OneGateChangedIsToldApart) {
    std::ifstream in(circuitPath(GetParam()));
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string abc = abcProgram();
    const zt::Aiger original = load(circuitPath(GetParam()));
    const zt::Aiger copy = abc.empty() ? nullptr : load(restructured(abc, GetParam(), dir_));
    std::mt19937_64 rng(6288);
    int changed = 0;
    for (size_t gate = 0; changed < 2; gate += 1 + rng() % 7) {
        std::string which;
        const std::string text = withGateChanged(buffer.str(), gate, &which);
        ASSERT_NE(text, "") << "no gate to change is left";
        const zt::Aiger mutant = load(file("mutant.bench", text));
        ASSERT_NE(mutant, nullptr);
        // Does the change show on some random vector?
        bool shows = false;
        for (int k = 0; k < 256 && !shows; ++k) {
            std::vector<uint8_t> v(original->ninputs);
            for (auto &x : v) x = rng() & 1;
            shows = outputsOf(*original, v) != outputsOf(*mutant, v);
        }
        if (!shows) continue;
        SCOPED_TRACE(which);
        ++changed;
        const Equiv e(*original, *mutant);
        expectDifference(*original, *mutant, e);
        if (copy != nullptr) {
            const Equiv f(*copy, *mutant);
            expectDifference(*copy, *mutant, f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Iscas85, CheckEquivCircuit, ::testing::ValuesIn(kCircuits),
                         [](const auto &test) { return std::string(test.param); });

TEST(CheckEquiv, InputsAndOutputsMatchByNameOrByPosition) {
    // The same function, inputs and outputs listed in other orders.
    Aig a;
    const uint32_t x = a.input("x"), y = a.input("y");
    a.output(a.conj(x, y ^ 1), "p");
    a.output(a.exor(x, y), "q");
    Aig b;
    const uint32_t y2 = b.input("y"), x2 = b.input("x");
    b.output(b.exor(y2, x2), "q");
    b.output(b.conj(y2 ^ 1, x2), "p");
    const zt::Aiger ma = parse(a.text()), mb = parse(b.text());
    const Equiv named(*ma, *mb);
    ASSERT_EQ(named.ran, 1) << named.r.message;
    EXPECT_EQ(named.r.answer, ZORLE_CHECK_SAFE);
    // By position b's first input is x, and its first output the exclusive
    // or: against x and not y it differs wherever the second input is 1.
    const Equiv placed(*ma, *mb, true);
    ASSERT_EQ(placed.ran, 1);
    ASSERT_EQ(placed.r.answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(placed.r.output_a, 0u);
    EXPECT_EQ(placed.r.output_b, 0u);
    EXPECT_EQ(placed.r.trace.inputs[1], 1);
}

// Outputs that differ for one input vector out of 2^40, which random
// simulation does not meet: the BDDs find it, and the first such pair.
TEST(CheckEquiv, ADifferenceThatSimulationMissesIsFound) {
    Aig a, b;
    std::vector<uint32_t> xa, xb;
    for (int i = 0; i < 40; ++i) xa.push_back(a.input("x" + std::to_string(i)));
    for (int i = 0; i < 40; ++i) xb.push_back(b.input("x" + std::to_string(i)));
    a.output(a.exor(xa[0], xa[1]), "same");
    b.output(b.exor(xb[1], xb[0]), "same");
    a.output(a.all(xa), "all");
    b.output(0, "all");
    a.output(xa[2], "other");
    b.output(xb[2] ^ 1, "other");
    const zt::Aiger ma = parse(a.text()), mb = parse(b.text());
    const Equiv e(*ma, *mb);
    ASSERT_EQ(e.ran, 1) << e.r.message;
    ASSERT_EQ(e.r.answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(e.r.output_a, 1u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(e.r.trace.inputs[i], 1) << i;
    expectDifference(*ma, *mb, e);
}

TEST(CheckEquiv, NetlistsThatCannotBeMatchedAreRefused) {
    Aig a, b, c, d, e2;
    a.output(a.input("x"), "o");
    b.output(b.input("z"), "o");
    c.output(c.input(), "o");
    d.output(d.input("x"), "o");
    d.input("w");
    e2.output(e2.input("x"), "o");
    e2.output(1, "p");
    const zt::Aiger ma = parse(a.text()), mb = parse(b.text()), mc = parse(c.text()), md = parse(d.text()),
                    me = parse(e2.text());
    const struct {
        const zorle_aiger *second;
        bool byPosition;
        const char *message;
    } cases[] = {
        {mb.get(), false, "input \"x\" of the first netlist has no partner in the second"},
        {mc.get(), false, "input 0 of the second netlist has no name; match by position"},
        {md.get(), false, "the first netlist has 1 input, the second 2"},
        {md.get(), true, "the first netlist has 1 input, the second 2"},
        {me.get(), false, "the first netlist has 1 output, the second 2"},
        {me.get(), true, "the first netlist has 1 output, the second 2"},
    };
    for (const auto &c2 : cases) {
        const Equiv e(*ma, *c2.second, c2.byPosition);
        EXPECT_EQ(e.ran, 0);
        EXPECT_STREQ(e.r.message, c2.message);
    }
    // By position, the unnamed input is x's partner.
    const Equiv e(*ma, *mc, true);
    EXPECT_EQ(e.ran, 1);
    EXPECT_EQ(e.r.answer, ZORLE_CHECK_SAFE);
}

// A binary counter of three bits and a one-hot ring, each raising its
// output at the count of five: the same outputs for ever when the ring has
// eight places, first apart at step 12 when it has seven.
std::string binaryFive() {
    Aig a;
    std::vector<uint32_t> c;
    for (int i = 0; i < 3; ++i) c.push_back(a.latch(0, "c" + std::to_string(i)));
    uint32_t carry = 1;
    for (int i = 0; i < 3; ++i) {
        a.next(c[size_t(i)], a.exor(c[size_t(i)], carry));
        carry = a.conj(carry, c[size_t(i)]);
    }
    a.output(a.all({c[0], c[1] ^ 1, c[2]}), "five");
    return a.text();
}

std::string ringFive(int places) {
    Aig a;
    std::vector<uint32_t> r;
    for (int i = 0; i < places; ++i) r.push_back(a.latch(i == 0 ? 1 : 0, "r" + std::to_string(i)));
    for (int i = 0; i < places; ++i) a.next(r[size_t(i)], r[size_t((i + places - 1) % places)]);
    a.output(r[5], "five");
    return a.text();
}

TEST(CheckEquiv, NetlistsWithLatchesAreComparedByReachability) {
    const zt::Aiger counter = parse(binaryFive()), eight = parse(ringFive(8)), seven = parse(ringFive(7));
    const Equiv same(*counter, *eight);
    ASSERT_EQ(same.ran, 1) << same.r.message;
    EXPECT_EQ(same.r.sequential, 1);
    EXPECT_EQ(same.r.answer, ZORLE_CHECK_SAFE) << same.r.message;

    const Equiv apart(*counter, *seven);
    ASSERT_EQ(apart.ran, 1) << apart.r.message;
    ASSERT_EQ(apart.r.answer, ZORLE_CHECK_UNSAFE) << apart.r.message;
    EXPECT_EQ(apart.r.depth, 12);
    ASSERT_EQ(apart.r.trace.length, 13u);
    ASSERT_EQ(apart.r.trace.nlatches, 3u + 7u);
    // Replayed here: from the initial values given (the resets), the
    // outputs differ in the last step.
    zt::Stepper sa(*counter), sb(*seven);
    std::vector<uint8_t> la(apart.r.trace.initial, apart.r.trace.initial + 3),
        lb(apart.r.trace.initial + 3, apart.r.trace.initial + 10);
    for (uint32_t k = 0; k < apart.r.trace.length; ++k) {
        sa.evaluate(la, {});
        sb.evaluate(lb, {});
        if (k + 1 < apart.r.trace.length) {
            EXPECT_EQ(sa.lit(counter->outputs[0]), sb.lit(seven->outputs[0])) << "step " << k;
            la = sa.next();
            lb = sb.next();
        }
    }
    EXPECT_NE(sa.lit(counter->outputs[0]), sb.lit(seven->outputs[0]));
}

// A latch of one netlist and the latch of the same name in the other start
// with one value: an uninitialised pair takes either value, but the same
// one; an uninitialised latch whose partner has a reset starts at it.  A
// latch without a partner starts at either value on its own, every choice
// is compared, and the note says so.
TEST(CheckEquiv, LatchesOfTheSameNameStartTogether) {
    const auto held = [](int reset, const std::string &name) {
        Aig a;
        const uint32_t l = a.latch(reset, name);
        a.next(l, l);
        a.output(l, "o");
        return a.text();
    };
    const zt::Aiger freeU = parse(held(-1, "u")), zeroU = parse(held(0, "u")), oneU = parse(held(1, "u")),
                    freeW = parse(held(-1, "w")), unnamed = parse(held(-1, ""));
    const struct {
        const char *name;
        const zorle_aiger *a, *b;
        zorle_check_answer answer;
        const char *note;
    } cases[] = {
        {"itself", freeU.get(), freeU.get(), ZORLE_CHECK_SAFE, ""},
        {"a reset for its partner", freeU.get(), zeroU.get(), ZORLE_CHECK_SAFE, ""},
        {"the partner's reset", oneU.get(), freeU.get(), ZORLE_CHECK_SAFE, ""},
        {"other resets", zeroU.get(), oneU.get(), ZORLE_CHECK_UNSAFE, ""},
        {"no partner", freeU.get(), freeW.get(), ZORLE_CHECK_UNSAFE,
         "uninitialised latches without a partner of the same name start at either value each, every choice "
         "compared: \"u\" of the first netlist, \"w\" of the second"},
        {"no names", unnamed.get(), unnamed.get(), ZORLE_CHECK_UNSAFE,
         "uninitialised latches without a partner of the same name start at either value each, every choice "
         "compared: latch 0 of the first netlist, latch 0 of the second"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Equiv e(*c.a, *c.b);
        ASSERT_EQ(e.ran, 1) << e.r.message;
        EXPECT_EQ(e.r.answer, c.answer) << e.r.message;
        EXPECT_STREQ(e.r.note, c.note);
        if (e.r.answer != ZORLE_CHECK_UNSAFE) continue;
        EXPECT_EQ(e.r.depth, 0);
        ASSERT_EQ(e.r.trace.nlatches, 2u);
        EXPECT_NE(e.r.trace.initial[0], e.r.trace.initial[1]);
    }
}

// Invariant constraints restrict the inputs compared, with latches or
// without: y = x under the constraint x is y = 1, and a difference is shown
// by inputs that keep every constraint of both netlists.
TEST(CheckEquiv, ConstraintsHoldOnBothPaths) {
    for (const bool sequential : {false, true}) {
        SCOPED_TRACE(sequential ? "with a latch" : "without latches");
        const auto net = [&](int y, bool constrained) {
            Aig a;
            const uint32_t x = a.input("x");
            if (sequential) {
                const uint32_t l = a.latch(0, "l");
                a.next(l, l);
            }
            a.output(y < 0 ? x : uint32_t(y), "y");
            if (constrained) a.constraint(x);
            return a.text();
        };
        const zt::Aiger copy = parse(net(-1, true)), one = parse(net(1, false)), zero = parse(net(0, false));
        const Equiv e(*copy, *one), f(*one, *copy);
        ASSERT_EQ(e.ran, 1) << e.r.message;
        EXPECT_EQ(e.r.answer, ZORLE_CHECK_SAFE);
        EXPECT_EQ(f.r.answer, ZORLE_CHECK_SAFE);
        const Equiv g(*zero, *copy);
        ASSERT_EQ(g.r.answer, ZORLE_CHECK_UNSAFE);
        EXPECT_EQ(g.r.trace.inputs[g.r.trace.length - 1], 1) << "x = 0 breaks the constraint";
    }
}

// Netlists without outputs compare their bad-state properties in their
// place, matched as outputs are; with neither there is nothing to compare.
TEST(CheckEquiv, BadStatePropertiesStandInForMissingOutputs) {
    const auto net = [](int which) {
        Aig a;
        const uint32_t x = a.input("x"), y = a.input("y");
        if (which == 0) a.bad(a.conj(x, y), "both");
        if (which == 1) a.bad(a.conj(y, x), "both");
        if (which == 2) a.bad(x, "both");
        return a.text();
    };
    const zt::Aiger both = parse(net(0)), same = parse(net(1)), other = parse(net(2)), none = parse(net(3));
    const Equiv e(*both, *same);
    ASSERT_EQ(e.ran, 1) << e.r.message;
    EXPECT_EQ(e.r.answer, ZORLE_CHECK_SAFE);
    EXPECT_EQ(e.r.compared_properties, 1);
    EXPECT_STREQ(e.r.note, "neither netlist has outputs: their bad-state properties are compared in their place");
    const Equiv f(*both, *other);
    ASSERT_EQ(f.r.answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(f.r.output_a, 0u);
    EXPECT_EQ(f.r.trace.inputs[0], 1);
    EXPECT_EQ(f.r.trace.inputs[1], 0);
    const Equiv g(*none, *none);
    EXPECT_EQ(g.ran, 0);
    EXPECT_STREQ(g.r.message, "nothing to compare: neither netlist has outputs or bad-state properties");
    const Equiv h(*both, *none);
    EXPECT_EQ(h.ran, 0);
    EXPECT_STREQ(h.r.message, "the first netlist has 1 bad-state property, the second 0");
}

// A netlist with DFF gates is a model with latches (reset 0), its outputs
// the properties: a three-bit counter with an enable raises its output at
// five.
TEST_F(CheckFiles, SequentialNetlistsLoadWithTheirLatches) {
    const std::string bench = file("count.bench", "INPUT(en)\nOUTPUT(five)\n"
                                                  "c0 = DFF(n0)\nc1 = DFF(n1)\nc2 = DFF(n2)\n"
                                                  "n0 = xor(c0, en)\nk0 = and(c0, en)\n"
                                                  "n1 = xor(c1, k0)\nk1 = and(c1, k0)\n"
                                                  "n2 = xor(c2, k1)\nnc1 = not(c1)\n"
                                                  "five = and(c0, nc1, c2)\n");
    zorle_aiger_error error;
    const zt::Aiger m(zorle_model_read(bench.c_str(), &error));
    ASSERT_NE(m, nullptr) << error.message;
    ASSERT_EQ(m->nlatches, 3u);
    EXPECT_STREQ(m->latch_names[2], "c2");
    EXPECT_EQ(m->latches[0].reset, 0u);
    const Reach r(*m);
    ASSERT_EQ(r.ran, 1) << r.r.message;
    EXPECT_EQ(r[0].answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(r[0].depth, 5);
    EXPECT_EQ(zt::explicitSearch(*m).depth[0], 5);
    expectWitnessesReplay(*m, r);
    // The same counter made as an AIGER model is sequentially equivalent
    // to it; one whose output rises at six first differs at step 5.
    const auto aigerCounter = [](uint32_t at) {
        Aig a;
        const uint32_t en = a.input("en");
        std::vector<uint32_t> c;
        for (int i = 0; i < 3; ++i) c.push_back(a.latch(0));
        uint32_t carry = en;
        for (int i = 0; i < 3; ++i) {
            a.next(c[size_t(i)], a.exor(c[size_t(i)], carry));
            carry = a.conj(carry, c[size_t(i)]);
        }
        a.output(a.all({c[0] ^ (at & 1 ? 0u : 1u), c[1] ^ (at & 2 ? 0u : 1u), c[2] ^ (at & 4 ? 0u : 1u)}), "five");
        return a.text();
    };
    const zt::Aiger same = parse(aigerCounter(5)), six = parse(aigerCounter(6));
    const Equiv e(*m, *same);
    ASSERT_EQ(e.ran, 1) << e.r.message;
    EXPECT_EQ(e.r.answer, ZORLE_CHECK_SAFE);
    const Equiv f(*m, *six);
    ASSERT_EQ(f.ran, 1) << f.r.message;
    EXPECT_EQ(f.r.answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(f.r.depth, 5);
}



// ---- the C++ interface ------------------------------------------------------------------------

TEST_F(CheckFiles, TheCxxInterfaceRunsTheJobs) {
    const zorle::model bad = zorle::model::read(dir_ + "/none.aag");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.error().find("cannot open"), std::string::npos) << bad.error();

    const zorle::model m = zorle::model::read(file("count.aag", counter(3, 8, {6, 9}, false)));
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m.property_count(), 2u);
    zorle::check_options o;
    o.cluster_limit = 1;
    const zorle::reach_answer r = zorle::reach(m, o);
    ASSERT_TRUE(r.ran) << r.message;
    ASSERT_EQ(r.properties.size(), 2u);
    EXPECT_EQ(r.properties[0].answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(r.properties[0].depth, 6);
    EXPECT_EQ(r.properties[0].witness.steps.size(), 7u);
    EXPECT_EQ(r.properties[1].answer, ZORLE_CHECK_UNSAFE); // 9 is 1 in three bits
    EXPECT_EQ(r.properties[1].depth, 1);
    EXPECT_EQ(zorle::check_witness(m, 0, r.properties[0].witness), "");
    EXPECT_NE(zorle::check_witness(m, 1, r.properties[0].witness), "");
    zorle::trace ragged{{0, 0, 0}, {{1}, {}}};
    EXPECT_EQ(zorle::check_witness(m, 0, ragged), "the steps have different numbers of inputs");
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    EXPECT_TRUE(zorle::write_witness(out, 1, r.properties[1].witness));
    std::fclose(out);
    EXPECT_EQ(std::string(text, size), "1\nb1\n000\n\n\n.\n");
    std::free(text);

    // Reading within limits: a FIFO that no one writes ends at the timeout.
    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    zorle::check_options limits;
    limits.timeout = 0.2;
    const zorle::model waited = zorle::model::read(fifo, limits);
    EXPECT_FALSE(waited);
    EXPECT_TRUE(waited.stopped());
    EXPECT_EQ(waited.error(), fifo + ": time limit while reading");
    EXPECT_FALSE(bad.stopped());

    const zorle::model c = zorle::model::read(circuitPath("c17"));
    const zorle::equiv_answer e = zorle::equivalent(c, c);
    ASSERT_TRUE(e.ran) << e.message;
    EXPECT_EQ(e.answer, ZORLE_CHECK_SAFE);
}

TEST(CheckCxxDeathTest, AJobRefusesToRunBesideAPackage) {
    EXPECT_EXIT(
        {
            zorle::package pkg;
            (void)zorle::reach(zorle::model());
        },
        ::testing::ExitedWithCode(1), "zorle::reach: a zorle::package is alive; a checking job runs a package of its own");
}

} // namespace
