// test_equiv.cpp -- equivalence of netlists (zorle_check_equiv): the
// ISCAS-85 circuits against copies that ABC restructured, when it is
// installed, and against copies with one gate changed; inputs and outputs
// matched by name or by position; refusals; netlists with latches compared
// by reachability.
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
using zt::circuitPath;
using zt::counter;
using zt::Equiv;
using zt::outputsOf;
using zt::parse;

// ---- equivalence ---------------------------------------------------------------------------------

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
                               "refactor -z; rewrite -z; balance; write_aiger -s " +
                               out;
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

class CheckEquivCircuit : public zt::TempFiles, public ::testing::WithParamInterface<const char *> {};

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

// A difference on one vector of 48 inputs: at a corner (every input 0,
// each input alone 1 or alone 0) the simulation meets it before any BDD;
// elsewhere the sweep's BDDs find it.  The vector is the one.
TEST(CheckEquiv, DifferencesAtTheCornersAreFoundBySimulation) {
    struct Case {
        const char *name;
        std::vector<uint8_t> vector;
        const char *engine;
    };
    const int n = 48;
    const auto alone = [&](int at, uint8_t value) {
        std::vector<uint8_t> v(n, value ^ 1);
        v[size_t(at)] = value;
        return v;
    };
    std::vector<uint8_t> alternating(n);
    for (int i = 0; i < n; ++i) alternating[size_t(i)] = uint8_t(i & 1);
    const Case cases[] = {{"every input 0", std::vector<uint8_t>(n, 0), "simulation"},
                          {"x7 alone 1", alone(7, 1), "simulation"},
                          {"x40 alone 0", alone(40, 0), "simulation"},
                          {"alternating", alternating, "bdd sweep"}};
    for (const Case &c : cases) {
        Aig a, b;
        std::vector<uint32_t> xa, xb;
        for (int i = 0; i < n; ++i) xa.push_back(a.input("x" + std::to_string(i)));
        for (int i = 0; i < n; ++i) xb.push_back(b.input("x" + std::to_string(i)));
        std::vector<uint32_t> minterm;
        for (int i = 0; i < n; ++i) minterm.push_back(xa[size_t(i)] ^ (c.vector[size_t(i)] != 0 ? 0u : 1u));
        a.output(a.all(minterm), "y");
        b.output(0, "y");
        const zt::Aiger ma = parse(a.text()), mb = parse(b.text());
        const Equiv e(*ma, *mb);
        ASSERT_EQ(e.ran, 1) << c.name << ": " << e.r.message;
        ASSERT_EQ(e.r.answer, ZORLE_CHECK_UNSAFE) << c.name;
        EXPECT_STREQ(e.r.engine, c.engine) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(e.r.trace.inputs, e.r.trace.inputs + n), c.vector) << c.name;
    }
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

// A sequential comparison names the engine that proved its pairs: the
// reachability, or for pairs whose cones hold no latch, the sweep beside
// it when the BDD engine is not chosen.
TEST(CheckEquiv, TheEnginesThatProvedThePairsAreNamed) {
    // x and y as an output, beside a latch that no output reads; the
    // rebuilt form is (x & (y | z)) & (y | !z), another structure.
    const auto gated = [](bool rebuilt) {
        Aig a;
        const uint32_t x = a.input("x"), y = a.input("y"), z = a.input("z");
        const uint32_t l = a.latch(0, "l");
        a.next(l, a.conj(l ^ 1, x));
        const auto disj = [&](uint32_t p, uint32_t q) { return a.conj(p ^ 1, q ^ 1) ^ 1; };
        a.output(rebuilt ? a.conj(a.conj(x, disj(y, z)), disj(y, z ^ 1)) : a.conj(x, y), "o");
        return a.text();
    };
    const zt::Aiger counter = parse(binaryFive()), eight = parse(ringFive(8));
    const zt::Aiger ga = parse(gated(false)), gb = parse(gated(true));
    struct Case {
        const char *name;
        const zorle_aiger *a, *b;
        int engines;
        const char *engine;
    };
    const Case cases[] = {
        {"counters, both engines", counter.get(), eight.get(), ZORLE_ENGINE_BDD | ZORLE_ENGINE_BMC, "bdd"},
        {"latch-free cones, the BDD engine alone", ga.get(), gb.get(), ZORLE_ENGINE_BDD, "bdd"},
        {"latch-free cones, the bounded engine alone", ga.get(), gb.get(), ZORLE_ENGINE_BMC, "sweep"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zorle_check_options o;
        zorle_check_defaults(&o);
        o.engines = c.engines;
        const Equiv e(*c.a, *c.b, false, &o);
        ASSERT_EQ(e.ran, 1) << e.r.message;
        EXPECT_EQ(e.r.sequential, 1);
        EXPECT_EQ(e.r.answer, ZORLE_CHECK_SAFE) << e.r.message;
        EXPECT_STREQ(e.r.engine, c.engine);
    }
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
} // namespace
