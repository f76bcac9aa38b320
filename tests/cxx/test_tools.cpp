// The C++ interface with the companion library's functions, a client of
// zorle.hpp and zorle_tools.hpp as every C++ client that uses both is:
// operators and members against truth tables, with automatic sifting and
// without, automatic collection through the tools' operations, the tools'
// tables, substitutions, drawing, saving and loading.  The core alone is
// tested in test_core.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cxx_package.hpp"
#include "support/fatal.hpp"
#include "support/invariants.hpp"
#include "zorle_tools.hpp"

namespace {

using zorle::bdd;
using zt::Sample;

using Cxx = zt::CxxPackage;

// The operators and members against truth tables: with the package's
// defaults, and with automatic sifting from a tiny table on and tiny node
// blocks, so that sifting runs before operations and inside &, | and ^.
class CxxOracle : public Cxx, public ::testing::WithParamInterface<bool> {};

TEST_P(CxxOracle, OperatorsAndMembersMatchTruthTables) {
    zorle::options o;
    if (GetParam()) {
        o.block_size = 17;
    }
    start(o);
    if (GetParam()) reorder_automatically(*pkg_, 30);
    const int rounds = GetParam() ? 150 : 400;
    for (int round = 0; round < rounds; ++round) {
        const Sample a = random(), b = random(), c = random();
        const int v = static_cast<int>(tables_.pick(8)) + 1;
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(checkCoreOperations(a, b, c));
        ASSERT_EQ(tableOf(restrict(a.f, v, true)), zt::restrict(a.table, v, true));
        ASSERT_EQ(tableOf(exists(a.f, v)), zt::exists(a.table, v));
        ASSERT_EQ(tableOf(forall(a.f, v)), zt::forall(a.table, v));
        ASSERT_EQ(tableOf(compose(a.f, v, b.f)), zt::compose(a.table, v, b.table));
    }
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    if (GetParam()) {
        EXPECT_GT(stats.reorderings, 0);
    }
    zt::CheckOptions check;
    check.fortifiedFreed = stats.fortified_freed;
    EXPECT_EQ(zt::checkInvariants(check), "");
}

INSTANTIATE_TEST_SUITE_P(Sifting, CxxOracle, ::testing::Bool(),
                         [](const auto &test) { return test.param ? "Automatic" : "Off"; });

// 6-queens with automatic sifting: the count, every object's function kept
// across the siftings, and an order that is not the order of creation.
TEST_F(Cxx, QueensWithAutomaticSifting) {
    start(zorle::options{});
    reorder_automatically(*pkg_, 200);
    constexpr int n = 6;
    std::vector<bdd> x;
    for (int s = 0; s < n * n; ++s) x.push_back(pkg_->var("q" + std::to_string(s)));
    const auto at = [&](int i, int j) { return x[static_cast<size_t>(i * n + j)]; };
    bdd board = bdd::one();
    for (int i = 0; i < n; ++i) {
        bdd row = bdd::zero();
        for (int j = 0; j < n; ++j) row |= at(i, j);
        board &= row;
        for (int j = 0; j < n; ++j) {
            bdd free = bdd::one();
            for (int k = 0; k < n; ++k) {
                if (k != j) free &= ~at(i, k);
                if (k != i) free &= ~at(k, j);
                const int d = k - i;
                if (d != 0 && j + d >= 0 && j + d < n) free &= ~at(k, j + d);
                if (d != 0 && j - d >= 0 && j - d < n) free &= ~at(k, j - d);
            }
            board &= ~at(i, j) | free;
        }
    }
    // The count over all variables, x1 .. x8 included.
    EXPECT_EQ(sat_count(board, pkg_->var_count()), 4.0 * 256);
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    EXPECT_GT(stats.reorderings, 0);
    std::vector<zorle::variable> created;
    for (int i = 1; i <= pkg_->var_count(); ++i) created.push_back(i);
    EXPECT_NE(order(*pkg_), created);
    // A given order, and sifting on request: the function's edge stays.
    const bdd kept = board;
    std::vector<zorle::variable> reversed(created.rbegin(), created.rend());
    set_order(*pkg_, reversed);
    EXPECT_EQ(order(*pkg_), reversed);
    EXPECT_EQ(level_of(*pkg_, created.back()), 0);
    EXPECT_EQ(board, kept);
    EXPECT_EQ(sat_count(board, pkg_->var_count()), 4.0 * 256);
    EXPECT_GT(reorder(*pkg_), 0);
    EXPECT_EQ(sat_count(board, pkg_->var_count()), 4.0 * 256);
    // Switched off, the order stays while the table grows well past the
    // threshold.
    EXPECT_TRUE(reordering_automatically(*pkg_));
    stop_reordering_automatically(*pkg_);
    EXPECT_FALSE(reordering_automatically(*pkg_));
    const std::vector<zorle::variable> settled = order(*pkg_);
    const int64_t siftings = (zorle_reorder_statistics(&stats), stats.reorderings);
    bdd pairs = bdd::zero();
    for (int i = 0; i < 12; ++i) pairs |= x[static_cast<size_t>(i)] & x[static_cast<size_t>(i + 18)];
    EXPECT_GT(pkg_->nodes(), 1000);
    EXPECT_EQ(order(*pkg_), settled);
    zorle_reorder_statistics(&stats);
    EXPECT_EQ(stats.reorderings, siftings);
    zt::CheckOptions check;
    zorle_reorder_statistics(&stats);
    check.fortifiedFreed = stats.fortified_freed;
    EXPECT_EQ(zt::checkInvariants(check), "");
}

// With small blocks and automatic collection, long runs keep their node
// table small and every held function right.
TEST_F(Cxx, AutomaticCollectionIsSafeAndBounded) {
    start({.block_size = 211});
    std::vector<Sample> kept(20);
    for (Sample &s : kept) s = random();
    int32_t made = 0;
    for (int round = 0; round < 3000; ++round) {
        const int32_t add = zorleNodeTable.add;
        Sample &a = kept[tables_.pick(kept.size())];
        const Sample &b = kept[tables_.pick(kept.size())];
        const Sample c = random();
        switch (tables_.pick(4)) {
        case 0: a = {ite(c.f, a.f, b.f), zt::ite(c.table, a.table, b.table)}; break;
        case 1: a = {exists(a.f, kept.size() % 8 + 1), zt::exists(a.table, kept.size() % 8 + 1)}; break;
        case 2: a = {compose(b.f, 3, c.f), zt::compose(b.table, 3, c.table)}; break;
        default: a = c; break;
        }
        made += zorleNodeTable.add - add;
    }
    EXPECT_GT(zorleNodeTable.garbage, 10);
    EXPECT_GT(made, 5 * zorleNodeTable.generated) << "the records were reused";
    for (const Sample &s : kept) ASSERT_EQ(tableOf(s.f), s.table);
    EXPECT_EQ(zt::checkInvariants(), "");
}

// Parity of n variables has n nodes and 2^(n-1) paths to its last
// variable: each one-variable member must make a number of nodes linear in
// n, where a walk of every path makes 2^(n-1).
TEST_F(Cxx, OneVariableMembersCostLinearFindOrAdds) {
    start();
    constexpr int n = 24;
    std::vector<bdd> p;
    bdd parity = bdd::zero(), upper;
    for (int i = 0; i < n; ++i) {
        p.push_back(pkg_->var("p" + std::to_string(i)));
        upper = parity;
        parity ^= p.back();
    }
    const zorle::variable last = p.back().top();
    const int32_t before = zorleNodeTable.foa;
    EXPECT_EQ(restrict(parity, last, false), upper);
    EXPECT_EQ(restrict(parity, last, true), ~upper);
    EXPECT_EQ(exists(parity, last), bdd::one());
    EXPECT_EQ(forall(parity, last), bdd::zero());
    EXPECT_EQ(compose(parity, last, p[0]), upper ^ p[0]);
    EXPECT_EQ(exists((parity & p[3]), last), p[3]);
    EXPECT_LT(zorleNodeTable.foa - before, 40 * n);
}

// The tool members give what the C tools give, on the package's table, on a
// table of the caller's and through substitutions that keep their functions.
TEST_F(Cxx, ToolMembers) {
    start({.block_size = 127, .extension_cache_size = 61});
    const bdd vars = cube(*pkg_, {2, 5, 7});
    EXPECT_EQ(vars, cube(*pkg_, std::vector<bdd>{x_[6], x_[1], x_[4]}));
    zorle::cache mine(1000);
    for (int round = 0; round < 200; ++round) {
        const Sample a = random(), b = random(), c = random();
        const std::vector<int> set{2, 5, 7};
        ASSERT_EQ(tableOf(exists(a.f, vars)), zt::existsAll(a.table, set));
        ASSERT_EQ(tableOf(forall(a.f, vars, mine)), zt::forallAll(a.table, set));
        ASSERT_EQ(tableOf(zorle::and_exists(a.f, b.f, vars)), zt::existsAll(a.table & b.table, set));
        const zorle::substitution s{{1, c.f}, {4, ~b.f}};
        zt::Table expected;
        for (uint32_t p = 0; p < 256; ++p) {
            uint32_t q = c.table[p] ? (p | 1u) : (p & ~1u);
            q = !b.table[p] ? (q | 8u) : (q & ~8u);
            expected[p] = a.table[q];
        }
        ASSERT_EQ(tableOf(compose(a.f, s)), expected);
        pkg_->new_generation();
    }
    EXPECT_GT(mine.lookups(), 0u);
    const bdd f = (x_[0] & x_[1]) | x_[7];
    EXPECT_EQ(sat_count(f, 8), 160.0);
    EXPECT_EQ(sat_count_log2(f, 9), std::log2(320.0));
    EXPECT_EQ(sat_count_exact(f, 8), mpz_class(160));
    EXPECT_FALSE(sat_count_exact(f, 7).has_value());
    EXPECT_EQ(sat_one(f, 8), (zorle::assignment{0, -1, -1, -1, -1, -1, -1, 1}));
    EXPECT_FALSE(sat_one(bdd::zero(), 8).has_value());
    const auto drawn = sat_random(f, 8, 5);
    ASSERT_TRUE(drawn.has_value());
    EXPECT_TRUE(((*drawn)[0] == 1 && (*drawn)[1] == 1) || (*drawn)[7] == 1);
    int cubes = 0;
    EXPECT_EQ(for_each_cube(f, 8, [&](std::span<const signed char> c) { cubes += c[7] == 1 ? 1 : 0; }), 3);
    EXPECT_EQ(cubes, 2);
    EXPECT_EQ(for_each_cube(f, 8, [](std::span<const signed char>) { return false; }), 1);
    // A visitor held const is called as it is.
    const auto counted = [&cubes](std::span<const signed char>) { ++cubes; };
    EXPECT_EQ(for_each_cube(f, 8, counted), 3);
    EXPECT_EQ(cubes, 5);
    EXPECT_EQ(support(f), (std::vector<zorle::variable>{1, 2, 8}));
    EXPECT_EQ(support_cube(f), cube(*pkg_, {1, 2, 8}));
}

TEST_F(Cxx, DrawSaveAndLoad) {
    start();
    const bdd f = x_[0] ^ x_[3], g = ~(x_[1] & x_[2]);
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    const std::vector<bdd> both{f, g};
    const std::vector<std::string> names{"f", "g"};
    ASSERT_TRUE(zorle::save(out, both, names));
    std::fclose(out);
    const std::string saved(text, size);
    std::free(text);

    FILE *in = fmemopen(const_cast<char *>(saved.data()), saved.size(), "r");
    const zorle::loaded back = zorle::load(in);
    std::fclose(in);
    ASSERT_TRUE(back) << back.error;
    EXPECT_EQ(back.functions, both);
    EXPECT_EQ(back.names, names);

    const std::string broken = "zorle-bdd 1\nvar 1 \"x1\"\nnode 1 1 ~0 7\nend\n";
    in = fmemopen(const_cast<char *>(broken.data()), broken.size(), "r");
    const zorle::loaded bad = zorle::load(in);
    std::fclose(in);
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.line, 3);
    EXPECT_EQ(bad.error, "line 3: the then edge refers to node 7, which no line above defines");
    EXPECT_TRUE(bad.functions.empty());

    out = open_memstream(&text, &size);
    ASSERT_TRUE(zorle::write_dot(out, g, "g"));
    std::fclose(out);
    const std::string dot(text, size);
    std::free(text);
    EXPECT_NE(dot.find("label=\"g\""), std::string::npos);
    EXPECT_NE(dot.find("  f0 -> n2 [arrowhead=odot];\n"), std::string::npos) << "g is a complement edge\n" << dot;
}

// A variable index outside 1 .. var_count() ends the process in the
// package's form, naming the member, before anything reads the table (the
// core's members: test_core.cpp).
const zt::BadVariable badVariables[] = {
    {"restrict", [](zorle::package &p) { (void)restrict(p.var("a"), 3, true); },
     "ERROR (zorle::restrict): Bad v = 3\n"},
    {"exists", [](zorle::package &p) { (void)exists(p.var("a"), -1); }, "ERROR (zorle::exists): Bad v = -1\n"},
    {"forall", [](zorle::package &p) { (void)forall(p.var("a"), 3); }, "ERROR (zorle::forall): Bad v = 3\n"},
    {"compose", [](zorle::package &p) { (void)compose(p.var("a"), 3, p.var("b")); },
     "ERROR (zorle::compose): Bad v = 3\n"},
    {"level_of", [](zorle::package &p) { (void)level_of(p, 3); }, "ERROR (zorle::level_of): Bad v = 3\n"},
};

class CxxBadVariable : public ::testing::TestWithParam<zt::BadVariable> {};

TEST_P(CxxBadVariable, EndsTheProcess) { zt::expectBadVariableEnds(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Members, CxxBadVariable, ::testing::ValuesIn(badVariables),
                         [](const auto &test) { return std::string(test.param.name); });

} // namespace
