// test_deprecated.cpp -- the first release's spellings of the tools in
// zorle.hpp, kept for one release as deprecated forwarders: each still
// compiles (its warning silenced here, and only here) and gives what the
// free function of zorle_tools.hpp gives; the deprecated options still
// size the tools' table and switch automatic sifting on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cxx_package.hpp"
#include "zorle_tools.hpp"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using zorle::bdd;

class CxxDeprecated : public zt::CxxPackage {};

TEST_F(CxxDeprecated, MembersForwardToTheFreeFunctions) {
    start();
    zorle::cache table(1000);
    const std::vector<bdd> vars{x_[1], x_[4]};
    for (int round = 0; round < 50; ++round) {
        const zt::Sample a = random(), b = random();
        const int v = round % 8 + 1;
        const bdd set = zorle::cube(*pkg_, {2, 5});
        zorle::substitution s{{3, b.f}, {6, ~a.f}};
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(a.f.restrict(v, round % 2 == 0), restrict(a.f, v, round % 2 == 0));
        ASSERT_EQ(a.f.exists(v), exists(a.f, v));
        ASSERT_EQ(a.f.forall(v), forall(a.f, v));
        ASSERT_EQ(a.f.compose(v, b.f), compose(a.f, v, b.f));
        ASSERT_EQ(a.f.exists(set), exists(a.f, set));
        ASSERT_EQ(a.f.exists(set, table), exists(a.f, set, table));
        ASSERT_EQ(a.f.forall(set), forall(a.f, set));
        ASSERT_EQ(a.f.forall(set, table), forall(a.f, set, table));
        ASSERT_EQ(a.f.and_exists(b.f, set), and_exists(a.f, b.f, set));
        ASSERT_EQ(a.f.and_exists(b.f, set, table), and_exists(a.f, b.f, set, table));
        ASSERT_EQ(a.f.compose(s), compose(a.f, s));
        ASSERT_EQ(a.f.compose(s, table), compose(a.f, s, table));
        ASSERT_EQ(a.f.sat_count(8), sat_count(a.f, 8));
        ASSERT_EQ(a.f.sat_count_log2(8), sat_count_log2(a.f, 8));
        ASSERT_EQ(a.f.sat_count_exact(8), sat_count_exact(a.f, 8));
        ASSERT_EQ(a.f.sat_one(8), sat_one(a.f, 8));
        ASSERT_EQ(a.f.sat_random(8, 7), sat_random(a.f, 8, 7));
        std::vector<zorle::assignment> old_cubes, new_cubes;
        const auto keep = [](std::vector<zorle::assignment> &into) {
            return [&into](std::span<const signed char> c) { into.emplace_back(c.begin(), c.end()); };
        };
        ASSERT_EQ(a.f.for_each_cube(8, keep(old_cubes)), for_each_cube(a.f, 8, keep(new_cubes)));
        ASSERT_EQ(old_cubes, new_cubes);
        ASSERT_EQ(a.f.support(), support(a.f));
        ASSERT_EQ(a.f.support_cube(), support_cube(a.f));
        ASSERT_EQ(pkg_->cube({2, 5}), set);
        ASSERT_EQ(pkg_->cube(std::span<const bdd>(vars)), set);
        ASSERT_EQ(pkg_->level_of(v), level_of(*pkg_, v));
    }
    EXPECT_EQ(pkg_->tool_cache(), tool_cache(*pkg_));
    // The order members move every function with the order.
    const bdd f = x_[0] & ~x_[7];
    pkg_->set_order({8, 7, 6, 5, 4, 3, 2, 1});
    EXPECT_EQ(pkg_->order(), (std::vector<zorle::variable>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(order(*pkg_), pkg_->order());
    pkg_->group({1, 2});
    EXPECT_GE(pkg_->reorder(), 0);
    EXPECT_EQ(f, x_[0] & ~x_[7]);
}

// tool_cache_size sizes the tools' table in place of extension_cache_size;
// automatic_reordering with its threshold sifts as reorder_automatically.
TEST_F(CxxDeprecated, OptionsStillSizeAndSift) {
    zorle::options o;
    o.tool_cache_size = 61;
    o.automatic_reordering = true;
    o.reorder_threshold = 30;
    o.reorder_max_growth = 1.5;
    EXPECT_TRUE(o.automatic_reordering);
    EXPECT_EQ(zorle::sizes_for(o).extension_cache_size, 61);
    start(o);
    EXPECT_EQ(zorle_cache_size(tool_cache(*pkg_)), 61);
    EXPECT_TRUE(reordering_automatically(*pkg_));
    bdd f = bdd::one();
    for (int round = 0; round < 40; ++round) f ^= random().f & random().f;
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    EXPECT_GT(stats.reorderings, 0);
}

} // namespace
