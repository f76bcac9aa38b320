// The variable order and reordering: random permutations and sifting
// between operations, with tiny blocks and forced collections, against
// truth tables; canonicity and the size of a fresh build in the new order;
// the store checker on reordered stores; what is kept, what is freed, and
// the refusals.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/entries.hpp"
#include "support/invariants.hpp"
#include "support/package.hpp"
#include "support/random_function.hpp"
#include "support/truth.hpp"
#include "zorle_tools.h"

namespace {

// The suite of this file, on the package fixture.
class Reorder : public zt::Package {};

// The store checker, with numf counting the fortified nodes that
// reorderings freed.
std::string check() {
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    zt::CheckOptions options;
    options.fortifiedFreed = stats.fortified_freed;
    return zt::checkInvariants(options);
}
using zt::Table;

std::vector<Zorle_Variable> currentOrder() {
    std::vector<Zorle_Variable> order(static_cast<size_t>(zorleVariableTable.size - 1));
    EXPECT_EQ(zorle_order_get(order.data(), static_cast<int32_t>(order.size())), static_cast<int32_t>(order.size()));
    return order;
}

std::vector<Zorle_Variable> randomPermutation(std::mt19937_64 &random, int32_t n) {
    std::vector<Zorle_Variable> order(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i + 1;
    std::shuffle(order.begin(), order.end(), random);
    return order;
}

// A random order of every variable set, with x2 right below x1 and the
// two a group when grouped.
void setRandomOrder(std::mt19937_64 &random, bool grouped) {
    std::vector<Zorle_Variable> order = randomPermutation(random, zt::kMaxVars);
    if (grouped) {
        order.erase(std::find(order.begin(), order.end(), 2));
        order.insert(std::find(order.begin(), order.end(), 1) + 1, 2);
    }
    zorle_order_set(order.data(), zt::kMaxVars, nullptr, 0, nullptr);
    if (grouped) {
        const Zorle_Variable pair[] = {1, 2};
        zorle_reorder_group(pair, 2);
    }
}

// The nodes reachable from the functions and the variables' own nodes, the
// constant included.
int32_t reachable(const std::vector<Zorle_Edge> &functions) {
    std::vector<Zorle_Edge> all(functions);
    for (Zorle_Variable v = 1; v < zorleVariableTable.size; ++v) all.push_back(zorleVariableTable.table[v].term);
    for (const Zorle_Edge e : all) Zorle_NodeSelect(e);
    int32_t n = 1;
    for (int32_t h = 1; h < zorleNodeTable.size; ++h)
        for (const Zorle_Node *p = zorleNodeTable.table[h]; p != nullptr; p = p->next) n += p->count < 0 ? 1 : 0;
    for (const Zorle_Edge e : all) Zorle_NodeRepair(e);
    return n;
}

// The table of a function of the first 4 and the last 4 variables, as
// variables 1 .. 8 of truth.hpp.
Table tableOver8(Zorle_Edge f) {
    const int32_t n = zorleVariableTable.size - 1;
    Table t;
    for (uint32_t a = 0; a < t.size(); ++a) {
        unsigned mark = f.mark;
        const Zorle_Node *p = f.node;
        while (p->variable != 0) {
            const int32_t v = p->variable, bit = v <= 4 ? v - 1 : v - (n - 8) - 1;
            const Zorle_Edge next = ((a >> bit) & 1u) != 0 ? p->thenEdge : p->elseEdge;
            mark ^= next.mark;
            p = next.node;
        }
        t[a] = mark == 0;
    }
    return t;
}

// Entries of the ITE computed table that hold a result.
int32_t validIteEntries() {
    const auto *entries = static_cast<const Zorle_IteEntry *>(zorleIteCache.table);
    int32_t n = 0;
    for (int32_t i = 0; i < zorleIteCache.size; ++i) n += entries[i].ok == 1 ? 1 : 0;
    return n;
}

// The nodes of a fresh package in which the tables are built with the
// variables created in the given order (names x1, x2, ... as in
// makeVariables), the constant included: the size of the reduced diagrams in
// that order.
int32_t freshBuildSize(const std::vector<Table> &tables, const std::vector<Zorle_Variable> &order) {
    Zorle_Exit();
    zt::start({.block = 7, .ite = 3});
    for (const Zorle_Variable v : order) Zorle_FoaTerminal(("x" + std::to_string(v)).c_str());
    // Tables are indexed by the number in the name; build by that number.
    std::vector<Zorle_Edge> byNumber(order.size() + 1, zorle_termNull);
    for (Zorle_Variable i = 1; i < zorleVariableTable.size; ++i)
        byNumber[static_cast<size_t>(std::stoi(zorleVariableTable.table[i].name + 1))] =
            zorleVariableTable.table[i].term;
    std::function<Zorle_Edge(const Table &, int)> build = [&](const Table &t, int v) -> Zorle_Edge {
        if (t.none()) return zorle_termFalse;
        if (t.all()) return zorle_termTrue;
        return Zorle_ITE(byNumber[static_cast<size_t>(v)], build(zt::restrict(t, v, true), v + 1),
                         build(zt::restrict(t, v, false), v + 1));
    };
    std::vector<Zorle_Edge> kept;
    for (const Table &t : tables) {
        kept.push_back(build(t, 1));
        Zorle_Fortify(kept.back());
    }
    Zorle_IncCounter();
    Zorle_Garbage();
    return Zorle_NodeTableNum();
}

// One way of reordering in the random runs below.
struct SiftCase {
    const char *name;
    int32_t maxVariables; // -1: the default
    int64_t maxSwaps;     // -1: the default
    int converge;
    bool grouped; // x1 x2, x5 x6 and x11 x12 grouped, and no permutations
    zorle_reorder_method method = ZORLE_REORDER_SIFT;
    bool growth = false;  // the tables grow from 7 buckets between the reorderings
    double maxGrowth = 0; // 0: the default
};

const SiftCase siftCases[] = {
    {"defaults", -1, -1, 0, false},
    {"one_swap", 0, 1, 0, false},
    {"two_swaps", 0, 2, 0, false},
    {"seven_swaps", 0, 7, 0, false},
    {"one_variable_a_pass", 1, 0, 0, false},
    {"three_variables_a_pass", 3, 0, 1, false},
    {"converging_in_40_swaps", 0, 40, 1, false},
    {"unbounded_converging", 0, 0, 1, false},
    {"groups", -1, -1, 0, true},
    {"groups_in_9_swaps", 0, 9, 1, true},
    {"symmetric", -1, -1, 0, false, ZORLE_REORDER_SYMMETRIC},
    {"symmetric_converging_groups", -1, -1, 0, true, ZORLE_REORDER_SYMMETRIC_CONVERGE},
    {"group", -1, -1, 0, false, ZORLE_REORDER_GROUP},
    {"group_converging_in_11_swaps", 0, 11, 0, true, ZORLE_REORDER_GROUP_CONVERGE},
    {"window2", -1, -1, 0, false, ZORLE_REORDER_WINDOW2},
    {"window3_groups", -1, -1, 0, true, ZORLE_REORDER_WINDOW3},
    {"window4_in_9_swaps", 0, 9, 0, false, ZORLE_REORDER_WINDOW4},
    {"window3_converging", -1, -1, 0, false, ZORLE_REORDER_WINDOW3_CONVERGE},
    {"window4_converging_groups", -1, -1, 0, true, ZORLE_REORDER_WINDOW4_CONVERGE},
    {"exact", -1, -1, 0, false, ZORLE_REORDER_EXACT},
    {"exact_groups", -1, -1, 0, true, ZORLE_REORDER_EXACT},
    {"exact_in_500_swaps", 0, 500, 0, false, ZORLE_REORDER_EXACT},
    {"block", -1, -1, 0, false, ZORLE_REORDER_BLOCK},
    {"block_converging_groups", -1, -1, 0, true, ZORLE_REORDER_BLOCK_CONVERGE},
    {"block_in_13_swaps", 0, 13, 0, false, ZORLE_REORDER_BLOCK},
    {"block_groups_in_30_swaps", 0, 30, 1, true, ZORLE_REORDER_BLOCK},
    // Every exchange of runs that passes the best size is undone.
    {"block_without_growth", -1, -1, 0, false, ZORLE_REORDER_BLOCK, false, 1.0},
    {"block_groups_without_growth", -1, -1, 1, true, ZORLE_REORDER_BLOCK, true, 1.0},
    {"block_without_growth_in_20_swaps", 0, 20, 0, false, ZORLE_REORDER_BLOCK, false, 1.0},
    {"block_groups_without_growth_in_40_swaps", 0, 40, 0, true, ZORLE_REORDER_BLOCK, false, 1.0},
    {"defaults_growing", -1, -1, 0, false, ZORLE_REORDER_SIFT, true},
    {"groups_growing", -1, -1, 0, true, ZORLE_REORDER_SIFT, true},
};

class RandomReorderings : public zt::Package, public ::testing::WithParamInterface<SiftCase> {};

// Functions held across many reorderings and operations keep their tables
// and their edges stay canonical; the store passes the checker; and after
// each reordering the table is exactly as large as a fresh build of the
// held functions in the new order.  x9 .. x16, which no function uses,
// lie among x1 .. x8: sifting leaves them at their levels, as it does any
// variable of x1 .. x8 that the functions held do not use, makes no more
// swaps than max_swaps allows, the way back to the best place included, and
// keeps every group together.  With growth on, the unique table is rehashed
// and the ITE table resized between the reorderings.
TEST_P(RandomReorderings, KeepFunctionsAndCanonicalSize) {
    const SiftCase &c = GetParam();
    constexpr int32_t kVars = 2 * zt::kMaxVars;
    zorle_table_growth(c.growth ? 1 : 0);
    for (const uint64_t seed : {1u, 2u, 3u, 4u}) {
        restart({.block = 7, .ite = 3});
        const std::vector<Zorle_Edge> vars = zt::makeVariables();
        for (int32_t i = zt::kMaxVars + 1; i <= kVars; ++i) (void)zt::var(("x" + std::to_string(i)).c_str());
        std::vector<Zorle_Variable> interleaved;
        for (Zorle_Variable i = 1; i <= zt::kMaxVars; ++i)
            interleaved.push_back(i), interleaved.push_back(zt::kMaxVars + i);
        zorle_order_set(interleaved.data(), kVars, nullptr, 0, nullptr);
        if (c.grouped)
            for (const Zorle_Variable first : {1, 5, 11}) {
                // Each pair made adjacent, then grouped.
                std::vector<Zorle_Variable> order = currentOrder();
                order.erase(std::find(order.begin(), order.end(), first + 1));
                order.insert(std::find(order.begin(), order.end(), first) + 1, first + 1);
                zorle_order_set(order.data(), kVars, nullptr, 0, nullptr);
                const Zorle_Variable pair[] = {first, first + 1};
                zorle_reorder_group(pair, 2);
            }
        zt::RandomTables tables(seed);
        std::mt19937_64 random(seed);
        std::vector<Table> held;
        std::vector<Zorle_Edge> roots;
        int32_t nodes = 0;
        for (int step = 0; step < 40; ++step) {
            // Operations in the current order, some results kept.
            const Table t = tables.next();
            const Zorle_Edge f = zt::build(t);
            if (!roots.empty() && tables.pick(2) == 0) {
                const size_t i = tables.pick(roots.size());
                const Zorle_Edge g = Zorle_ITE(f, roots[i], zt::NOT(roots[i]));
                held.push_back(zt::ite(t, held[i], ~held[i]));
                roots.push_back(g);
            } else {
                held.push_back(t);
                roots.push_back(f);
            }
            if (roots.size() > 6) {
                roots.erase(roots.begin());
                held.erase(held.begin());
            }
            // Only the roots live on.
            Zorle_IncCounter();
            for (const Zorle_Edge r : roots) Zorle_Fresh(r);
            // Every other reordering keeps, besides the roots, whatever no node
            // refers to, which here is nothing else: the collection took the
            // rest.
            zorle_reorder_options options;
            zorle_reorder_defaults(&options);
            options.roots_only = step % 2;
            if (c.maxVariables >= 0) options.max_variables = c.maxVariables;
            if (c.maxSwaps >= 0) options.max_swaps = c.maxSwaps;
            options.converge = c.converge;
            if (c.maxGrowth > 0) options.max_growth = c.maxGrowth;
            if (c.grouped || step % 3 == 2) {
                // The variables no root depends on, and their levels.
                std::vector<int32_t> unusedLevels(kVars + 1, -1);
                for (Zorle_Variable v = 1; v <= kVars; ++v) {
                    bool used = false;
                    for (const Table &h : held)
                        used = used || (v <= zt::kMaxVars && zt::restrict(h, v, false) != zt::restrict(h, v, true));
                    if (!used) unusedLevels[size_t(v)] = zorleVariableTable.table[v].order;
                }
                zorle_reorder_stats before, after;
                zorle_reorder_statistics(&before);
                zorle_reorder(c.method, roots.data(), static_cast<int32_t>(roots.size()), &options);
                zorle_reorder_statistics(&after);
                if (options.max_swaps > 0) {
                    ASSERT_LE(after.swaps - before.swaps, options.max_swaps) << "step " << step;
                }
                for (Zorle_Variable v = 1; v <= kVars; ++v) {
                    // A variable of a group moves with it; a group that
                    // lands on the level of an unused variable puts that
                    // variable right after it, 1 level on for each pair.
                    if (unusedLevels[size_t(v)] < 0 ||
                        (c.grouped && (v <= 2 || v == 5 || v == 6 || v == 11 || v == 12)))
                        continue;
                    const int32_t moved = zorleVariableTable.table[v].order - unusedLevels[size_t(v)];
                    ASSERT_GE(moved, 0) << "x" << v << " step " << step;
                    ASSERT_LE(moved, c.grouped ? 3 : 0) << "x" << v << " step " << step;
                }
                if (c.grouped) {
                    for (const Zorle_Variable first : {1, 5, 11})
                        ASSERT_EQ(zorleVariableTable.table[first + 1].order, zorleVariableTable.table[first].order + 1);
                }
            } else {
                const std::vector<Zorle_Variable> order = randomPermutation(random, kVars);
                zorle_order_set(order.data(), kVars, roots.data(), static_cast<int32_t>(roots.size()), &options);
                ASSERT_EQ(currentOrder(), order);
            }
            ASSERT_EQ(check(), "") << "seed " << seed << " step " << step;
            nodes = Zorle_NodeTableNum();
            ASSERT_EQ(nodes, reachable(roots)) << "seed " << seed << " step " << step;
            ASSERT_EQ(validIteEntries(), 0) << "the computed table keeps entries across a reordering";
            for (size_t i = 0; i < roots.size(); ++i) {
                ASSERT_TRUE(Zorle_isOK(roots[i]));
                ASSERT_EQ(zt::tableOf(roots[i]), held[i]) << "seed " << seed << " step " << step;
                ASSERT_EQ(zt::build(held[i]), roots[i]) << "not canonical after a reordering";
            }
        }
        if (c.growth) {
            EXPECT_GT(zorleNodeTable.size, 7) << "seed " << seed << ": the table never grew";
        }
        // The size of a fresh build in the final order.
        ASSERT_EQ(freshBuildSize(held, currentOrder()), nodes) << "seed " << seed;
    }
    zorle_table_growth(0);
}

INSTANTIATE_TEST_SUITE_P(Sifting, RandomReorderings, ::testing::ValuesIn(siftCases),
                         [](const auto &test) { return std::string(test.param.name); });

// The interleaved order of (x1 and y1) or ... or (x4 and y4) takes 2 nodes
// per pair; the order x1 .. x4 y1 .. y4 takes exponentially many.  Sifting
// finds a small order, keeps the function's edge, and the sizes it reports
// are the table's.  Variables that no node uses, here thousands between the
// x and the y, cost nothing: they keep their levels, and the swaps are those
// of the 8 variables among themselves, each moved past the 7 others, there
// and back, and to its best place.
TEST_F(Reorder, SiftingShrinksABadOrder) {
    for (const int unused : {0, 3000}) {
        restart({});
        std::vector<Zorle_Edge> x, y;
        for (int i = 0; i < 4; ++i) x.push_back(zt::var(("a" + std::to_string(i)).c_str()));
        for (int i = 0; i < unused; ++i) (void)zt::var(("u" + std::to_string(i)).c_str());
        for (int i = 0; i < 4; ++i) y.push_back(zt::var(("b" + std::to_string(i)).c_str()));
        Zorle_Edge f = zorle_termFalse;
        for (int i = 0; i < 4; ++i) f = zt::OR(f, zt::AND(x[size_t(i)], y[size_t(i)]));
        const Table before = tableOver8(f);
        const int32_t badSize = Zorle_NodeNumber(f);
        Zorle_IncCounter();
        Zorle_Fresh(f);
        zorle_reorder_options options;
        zorle_reorder_defaults(&options);
        options.max_variables = 0;
        options.max_swaps = 0;
        const int64_t live = zorle_sift(&f, 1, &options);
        EXPECT_TRUE(Zorle_isOK(f));
        EXPECT_EQ(tableOver8(f), before);
        EXPECT_EQ(Zorle_NodeNumber(f), 9); // two nodes per pair and the constant
        EXPECT_LT(Zorle_NodeNumber(f), badSize);
        zorle_reorder_stats stats;
        zorle_reorder_statistics(&stats);
        EXPECT_LE(stats.swaps, 8 * 3 * 7) << unused << " unused variables";
        for (int i = 0; i < unused; ++i) {
            const Zorle_Variable u = 5 + i;
            ASSERT_EQ(zorleVariableTable.table[u].order, u - 1) << "u" << i;
        }
        // The table: f's nodes, the variables' own nodes that f does not share.
        EXPECT_EQ(live, Zorle_NodeTableNum() - 1);
        EXPECT_EQ(check(), "");
        // Operations go on in the new order.
        const Zorle_Edge g = zt::AND(f, zt::NOT(x[0]));
        EXPECT_EQ(tableOver8(g), before & ~tableOver8(x[0]));
        EXPECT_EQ(check(), "");
    }
}

// Kept: the roots, each with its address and function, fortified or not;
// without roots_only also every node that no other node refers to.  With
// roots_only everything outside the roots is freed, and the parts of a
// fortified function that the new order does not need go too.
TEST_F(Reorder, WhatAReorderingKeeps) {
    const std::vector<Zorle_Edge> v = zt::makeVariables();
    const Zorle_Edge fortified = zt::AND(v[1], zt::OR(v[2], v[8]));
    Zorle_Fortify(fortified);
    const Zorle_Edge top = zt::XOR(v[3], zt::AND(v[4], v[7]));
    const Zorle_Edge part = zt::AND(v[4], v[7]); // a part of top, held
    const Zorle_Edge loose = zt::OR(v[5], v[6]);
    const Table tf = zt::tableOf(fortified), tt = zt::tableOf(top), tp = zt::tableOf(part);
    const std::vector<Zorle_Variable> reversed{8, 7, 6, 5, 4, 3, 2, 1};

    zorle_order_set(reversed.data(), 8, &part, 1, nullptr);
    for (const auto &[e, t] : {std::pair{fortified, tf}, std::pair{top, tt}, std::pair{part, tp}}) {
        EXPECT_TRUE(Zorle_isOK(e));
        EXPECT_EQ(zt::tableOf(e), t);
    }
    EXPECT_EQ(fortified.node->count, 0);
    EXPECT_TRUE(Zorle_isOK(loose)) << "a node without parent is kept";
    EXPECT_EQ(check(), "");

    zorle_reorder_options options;
    zorle_reorder_defaults(&options);
    options.roots_only = 1;
    const std::vector<Zorle_Variable> identity{1, 2, 3, 4, 5, 6, 7, 8};
    const Zorle_Edge roots[] = {top, fortified};
    zorle_order_set(identity.data(), 8, roots, 2, &options);
    EXPECT_EQ(zt::tableOf(top), tt);
    EXPECT_EQ(zt::tableOf(fortified), tf);
    // loose is gone: the table holds the variables, fortified and top.
    Zorle_Edge keep[] = {fortified, top};
    int32_t reachable = 0;
    for (Zorle_Variable i = 1; i <= 8; ++i) Zorle_NodeSelect(v[size_t(i)]);
    for (const Zorle_Edge e : keep) Zorle_NodeSelect(e);
    for (int32_t h = 1; h < zorleNodeTable.size; ++h)
        for (const Zorle_Node *n = zorleNodeTable.table[h]; n != nullptr; n = n->next)
            reachable += n->count < 0 ? 1 : 0;
    for (Zorle_Variable i = 1; i <= 8; ++i) Zorle_NodeRepair(v[size_t(i)]);
    for (const Zorle_Edge e : keep) Zorle_NodeRepair(e);
    EXPECT_EQ(reachable + 1, Zorle_NodeTableNum()); // + the constant node, not in a chain
    EXPECT_EQ(check(), "");
}

// The statistics: num and max follow, add counts the nodes made, find-or-add
// figures and collections stay.
TEST_F(Reorder, ReorderingStatistics) {
    const std::vector<Zorle_Edge> v = zt::makeVariables();
    Zorle_Edge f = zorle_termTrue;
    for (int i = 1; i <= 8; i += 2) f = zt::AND(f, zt::XOR(v[size_t(i)], v[size_t(i + 1)]));
    const int32_t foa = Zorle_NodeTableFOA(), compare = Zorle_NodeTableCompare(), garbage = Zorle_NodeTableGarbage();
    const int32_t add = Zorle_NodeTableAdd();
    const std::vector<Zorle_Variable> order{2, 4, 6, 8, 1, 3, 5, 7};
    zorle_order_set(order.data(), 8, &f, 1, nullptr);
    EXPECT_EQ(Zorle_NodeTableFOA(), foa);
    EXPECT_EQ(Zorle_NodeTableCompare(), compare);
    EXPECT_EQ(Zorle_NodeTableGarbage(), garbage);
    EXPECT_GT(Zorle_NodeTableAdd(), add);
    EXPECT_GE(Zorle_NodeTableMax(), Zorle_NodeTableNum());
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    EXPECT_EQ(stats.reorderings, 1);
    EXPECT_GT(stats.swaps, 0);
    EXPECT_EQ(check(), "");
}

// With no variable, or one, nothing changes at all.
TEST_F(Reorder, ReorderingFewVariablesChangesNothing) {
    EXPECT_EQ(zorle_sift(nullptr, 0, nullptr), 0);
    const Zorle_Edge a = zt::var("a");
    const Zorle_Variable one[] = {1};
    zorle_order_set(one, 1, nullptr, 0, nullptr);
    EXPECT_EQ(zorle_sift(&a, 1, nullptr), 1);
    EXPECT_EQ(zorle_variable_at(0), 1);
    EXPECT_EQ(Zorle_NodeTableNum(), 2);
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    EXPECT_EQ(stats.reorderings, 0);
}

// Automatic sifting: due at the threshold, then at twice what it left; off
// again after a new Zorle_Init.
TEST_F(Reorder, AutomaticSiftingAtCheckpoints) {
    std::vector<Zorle_Edge> x, y;
    for (int i = 0; i < 6; ++i) x.push_back(zt::var(("a" + std::to_string(i)).c_str()));
    for (int i = 0; i < 6; ++i) y.push_back(zt::var(("b" + std::to_string(i)).c_str()));
    EXPECT_EQ(zorle_reorder_checkpoint(nullptr, 0), 0) << "off by default";
    zorle_reorder_automatic(60, nullptr);
    Zorle_Edge f = zorle_termFalse;
    int reorderings = 0;
    for (int i = 0; i < 6; ++i) {
        f = zt::OR(f, zt::AND(x[size_t(i)], y[size_t(i)]));
        reorderings += zorle_reorder_checkpoint(&f, 1);
    }
    EXPECT_GE(reorderings, 1);
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    EXPECT_GE(stats.next_threshold, 60);
    // Without reordering f takes more than 2^6 nodes; the best order 13.
    EXPECT_LT(Zorle_NodeNumber(f), 40);
    zorle_reorder_automatic(0, nullptr);
    EXPECT_EQ(zorle_reorder_checkpoint(&f, 1), 0);
    EXPECT_EQ(check(), "");

    // Like the groups, the setting lasts until Zorle_Exit.
    zorle_reorder_automatic(5, nullptr);
    restart({});
    zorle_reorder_statistics(&stats);
    EXPECT_EQ(stats.next_threshold, 0);
    Zorle_Edge g = zorle_termFalse;
    for (int i = 0; i < 6; ++i)
        g = zt::OR(g, zt::AND(zt::var(("a" + std::to_string(i)).c_str()), zt::var(("b" + std::to_string(i)).c_str())));
    EXPECT_EQ(zorle_reorder_checkpoint(&g, 1), 0) << "automatic sifting on after a new Zorle_Init";
    zorle_reorder_statistics(&stats);
    EXPECT_EQ(stats.reorderings, 0);
    EXPECT_EQ(stats.next_threshold, 0);
}

} // namespace

namespace {

// The operations with a limit give Zorle_ITE's edges, and give up, leaving
// a sound store, once the table reaches the limit.
TEST_F(Reorder, LimitedOperations) {
    const std::vector<Zorle_Edge> v = zt::makeVariables();
    zt::RandomTables tables(11);
    zorle_cache *cache = zorle_cache_new(64);
    for (int i = 0; i < 60; ++i) {
        const Zorle_Edge f = zt::build(tables.next()), g = zt::build(tables.next());
        const struct {
            zorle_binary_op op;
            Zorle_Edge expected;
        } cases[] = {{ZORLE_OP_AND, zt::AND(f, g)}, {ZORLE_OP_OR, zt::OR(f, g)}, {ZORLE_OP_XOR, zt::XOR(f, g)}};
        for (const auto &c : cases) {
            ASSERT_EQ(zorle_apply_limited(cache, c.op, f, g, 0), c.expected);
            ASSERT_EQ(zorle_apply_limited(nullptr, c.op, zt::NOT(f), g, 0).node != nullptr, true);
        }
    }
    // x1 xor ... xor x8 in pieces, with a limit the table reaches at once.
    Zorle_Edge left = zorle_termFalse, right = zorle_termFalse;
    for (int i = 1; i <= 4; ++i) left = zt::XOR(left, zt::AND(v[size_t(i)], v[size_t(9 - i)]));
    for (int i = 1; i <= 4; ++i) right = zt::OR(right, zt::AND(v[size_t(i)], zt::NOT(v[size_t(i + 4)])));
    Zorle_IncCounter();
    Zorle_Fresh(left);
    Zorle_Fresh(right);
    const int32_t before = Zorle_NodeTableNum();
    const Zorle_Edge gaveUp = zorle_apply_limited(cache, ZORLE_OP_AND, left, right, before + 1);
    EXPECT_EQ(gaveUp.node, nullptr);
    EXPECT_EQ(check(), "");
    const Zorle_Edge done = zorle_apply_limited(cache, ZORLE_OP_AND, left, right, 0);
    EXPECT_EQ(zt::tableOf(done), zt::tableOf(left) & zt::tableOf(right));
    EXPECT_EQ(done, zt::AND(left, right));
    zorle_cache_free(cache);
}

// Automatic sifting within the circuit builder gives the functions of the
// builder without it, output by output.
TEST_F(Reorder, CircuitBuilderWithAutomaticSifting) {
    // Each output is the or of x_i and y_i over a prefix of the pairs, in
    // the order x1 .. x6 y1 .. y6, which only reordering keeps small.
    std::string text;
    for (int i = 1; i <= 6; ++i) text += "INPUT(x" + std::to_string(i) + ")\n";
    for (int i = 1; i <= 6; ++i) text += "INPUT(y" + std::to_string(i) + ")\n";
    for (int i = 1; i <= 6; ++i)
        text += "p" + std::to_string(i) + " = and(x" + std::to_string(i) + ", y" + std::to_string(i) + ")\n";
    text += "o1 = buf(p1)\n";
    for (int i = 2; i <= 6; ++i)
        text += "o" + std::to_string(i) + " = or(o" + std::to_string(i - 1) + ", p" + std::to_string(i) + ")\n";
    text += "OUTPUT(o6)\n";
    zorle_circuit_error error;
    zorle_circuit *c = zorle_circuit_parse(text.c_str(), nullptr, &error);
    ASSERT_NE(c, nullptr) << error.message;
    std::vector<Zorle_Edge> plain(static_cast<size_t>(c->ninputs + c->ngates));
    zorle_circuit_build(c, plain.data());
    std::vector<zt::Table> expected;
    for (const Zorle_Edge e : plain) expected.push_back(zt::tableOf(e));
    const int32_t plainNodes = Zorle_NodeNumber(plain[static_cast<size_t>(c->outputs[0])]);
    restart({.block = 7, .ite = 3});
    zorle_reorder_automatic(20, nullptr);
    std::vector<Zorle_Edge> sifted(plain.size());
    zorle_circuit_build(c, sifted.data());
    zorle_reorder_automatic(0, nullptr);
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    EXPECT_GT(stats.reorderings, 0);
    for (size_t i = 0; i < sifted.size(); ++i) EXPECT_EQ(zt::tableOf(sifted[i]), expected[i]) << c->names[i];
    // 13 in the best order; more than a hundred in the order of the lines.
    EXPECT_GT(plainNodes, 100);
    EXPECT_LT(Zorle_NodeNumber(sifted[static_cast<size_t>(c->outputs[0])]), plainNodes / 4);
    EXPECT_EQ(check(), "");
    zorle_circuit_free(c);
}

} // namespace

namespace {

// The tools follow the order as it is at each call: counts over the first
// levels, an assignment by level, a substitution made before a reordering.
TEST_F(Reorder, ToolsFollowTheOrder) {
    const std::vector<Zorle_Edge> v = zt::makeVariables();
    const Zorle_Edge f = zt::AND(v[1], zt::OR(v[7], v[8])); // depends on x1, x7, x8
    const Zorle_Variable x1 = 1;
    const Zorle_Edge g = zt::XOR(v[2], v[3]);
    zorle_substitution *s = zorle_substitution_new(&x1, &g, 1);
    EXPECT_EQ(zorle_sat_count(f, 3), -1.0) << "x7 and x8 lie below the first three levels";
    const std::vector<Zorle_Variable> order{7, 8, 1, 2, 3, 4, 5, 6};
    zorle_order_set(order.data(), 8, &f, 1, nullptr);
    EXPECT_EQ(zorle_sat_count(f, 3), 3.0);
    signed char values[3];
    ASSERT_EQ(zorle_sat_one(f, 3, values), 1);
    EXPECT_EQ(values[2], 1) << "level 2 holds x1";
    const Zorle_Edge composed = zorle_compose_vector(nullptr, f, s);
    EXPECT_EQ(zt::tableOf(composed), zt::compose(zt::tableOf(f), x1, zt::tableOf(g)));
    EXPECT_EQ(composed, zt::AND(g, zt::OR(v[7], v[8])));
    zorle_substitution_free(s);
}

} // namespace

namespace {

// Groups stay at adjacent levels, in their order, through sifting, and the
// functions keep their tables.
TEST_F(Reorder, GroupsMoveTogether) {
    // Pairs (a_i, b_i) made apart, then brought together and grouped, in a
    // function that sifting wants to take apart: the or of a_i and c_i.
    std::vector<Zorle_Edge> a, b, c;
    for (int i = 0; i < 4; ++i) a.push_back(zt::var(("a" + std::to_string(i)).c_str()));
    for (int i = 0; i < 4; ++i) b.push_back(zt::var(("b" + std::to_string(i)).c_str()));
    for (int i = 0; i < 4; ++i) c.push_back(zt::var(("c" + std::to_string(i)).c_str()));
    std::vector<Zorle_Variable> order;
    for (int i = 0; i < 4; ++i)
        order.push_back(Zorle_GetVariable(a[size_t(i)])), order.push_back(Zorle_GetVariable(b[size_t(i)]));
    for (int i = 0; i < 4; ++i) order.push_back(Zorle_GetVariable(c[size_t(i)]));
    Zorle_Edge f = zorle_termFalse;
    for (int i = 0; i < 4; ++i) f = zt::OR(f, zt::AND(zt::XOR(a[size_t(i)], b[size_t(i)]), c[size_t(i)]));
    const zt::Table before = zt::tableOf(f);
    zorle_order_set(order.data(), static_cast<int32_t>(order.size()), &f, 1, nullptr);
    for (int i = 0; i < 4; ++i) {
        const Zorle_Variable pair[] = {order[size_t(2 * i)], order[size_t(2 * i + 1)]};
        zorle_reorder_group(pair, 2);
    }
    Zorle_IncCounter();
    Zorle_Fresh(f);
    zorle_sift(&f, 1, nullptr);
    EXPECT_EQ(zt::tableOf(f), before);
    for (int i = 0; i < 4; ++i) {
        const int32_t la = Zorle_GetVariableOrder(a[size_t(i)]), lb = Zorle_GetVariableOrder(b[size_t(i)]);
        EXPECT_EQ(lb, la + 1) << "pair " << i;
    }
    // Sifting without the groups interleaves c_i with its pair and gains.
    const int32_t grouped = Zorle_NodeNumber(f);
    zorle_reorder_ungroup();
    Zorle_IncCounter();
    Zorle_Fresh(f);
    zorle_sift(&f, 1, nullptr);
    EXPECT_LE(Zorle_NodeNumber(f), grouped);
    EXPECT_EQ(zt::tableOf(f), before);
    EXPECT_EQ(check(), "");
}

// Where sizes tie, sifting puts a variable (or a group) next to those it
// interacts with.  f = x and y, with x (or the group x1, x2) at the top
// and y at the bottom, and g, a conjunction of three other variables in
// between: every order has the same size, and sifting ends with x beside
// y and g's variables together, the functions and the size as they were.
TEST_F(Reorder, TiesGoToTheInteractingVariables) {
    for (const bool group : {false, true}) {
        restart({});
        std::vector<Zorle_Edge> x, z;
        for (int i = 0; i < (group ? 2 : 1); ++i) x.push_back(zt::var(("x" + std::to_string(i)).c_str()));
        for (int i = 0; i < 3; ++i) z.push_back(zt::var(("z" + std::to_string(i)).c_str()));
        const Zorle_Edge y = zt::var("y");
        if (group) {
            const Zorle_Variable pair[] = {Zorle_GetVariable(x[0]), Zorle_GetVariable(x[1])};
            zorle_reorder_group(pair, 2);
        }
        Zorle_Edge roots[2] = {y, zt::AND(zt::AND(z[0], z[1]), z[2])};
        for (const Zorle_Edge e : x) roots[0] = zt::AND(e, roots[0]);
        const zt::Table before[2] = {zt::tableOf(roots[0]), zt::tableOf(roots[1])};
        const int32_t size = Zorle_NodeNumber(roots[0]) + Zorle_NodeNumber(roots[1]);
        Zorle_IncCounter();
        for (const Zorle_Edge r : roots) Zorle_Fresh(r);
        zorle_sift(roots, 2, nullptr);
        std::vector<int32_t> fLevels, gLevels;
        for (const Zorle_Edge e : x) fLevels.push_back(Zorle_GetVariableOrder(e));
        fLevels.push_back(Zorle_GetVariableOrder(y));
        for (const Zorle_Edge e : z) gLevels.push_back(Zorle_GetVariableOrder(e));
        for (const std::vector<int32_t> *levels : {&fLevels, &gLevels}) {
            const auto [low, high] = std::minmax_element(levels->begin(), levels->end());
            EXPECT_EQ(*high - *low, static_cast<int32_t>(levels->size()) - 1) << (group ? "group" : "one variable");
        }
        EXPECT_EQ(Zorle_NodeNumber(roots[0]) + Zorle_NodeNumber(roots[1]), size);
        EXPECT_EQ(zt::tableOf(roots[0]), before[0]);
        EXPECT_EQ(zt::tableOf(roots[1]), before[1]);
        EXPECT_EQ(check(), "");
    }
}

} // namespace

namespace {

using zt::Package;

// Every method has a name that parses back to it; other names do not parse.
TEST(ReorderMethods, NamesRoundTrip) {
    for (int m = 0; m < ZORLE_REORDER_METHODS; ++m) {
        const auto method = static_cast<zorle_reorder_method>(m);
        const char *name = zorle_reorder_method_name(method);
        ASSERT_NE(name, nullptr) << m;
        zorle_reorder_method back = ZORLE_REORDER_EXACT;
        ASSERT_EQ(zorle_reorder_method_parse(name, &back), 1) << name;
        EXPECT_EQ(back, method) << name;
    }
    EXPECT_STREQ(zorle_reorder_method_name(ZORLE_REORDER_WINDOW3_CONVERGE), "window3-converge");
    EXPECT_EQ(zorle_reorder_method_name(static_cast<zorle_reorder_method>(ZORLE_REORDER_METHODS)), nullptr);
    zorle_reorder_method kept = ZORLE_REORDER_GROUP;
    for (const char *bad : {"", "Sift", "window5", "sift-", "exact-converge"}) {
        EXPECT_EQ(zorle_reorder_method_parse(bad, &kept), 0) << bad;
        EXPECT_EQ(kept, ZORLE_REORDER_GROUP);
    }
    EXPECT_EQ(zorle_reorder_method_parse(nullptr, &kept), 0);
}

// The table's size with the used variables x1 .. xn placed at the levels
// they hold now in every order (the unused ones keep theirs), the smallest
// found; with a group, only the orders that keep x1 right above x2.
int32_t smallestByTrial(int32_t n, const std::vector<Zorle_Edge> &roots, bool grouped) {
    const std::vector<Zorle_Variable> start = currentOrder();
    std::vector<int32_t> levels;
    for (Zorle_Variable v = 1; v <= n; ++v) levels.push_back(zorleVariableTable.table[v].order);
    std::sort(levels.begin(), levels.end());
    std::vector<Zorle_Variable> used;
    for (Zorle_Variable v = 1; v <= n; ++v) used.push_back(v);
    int32_t best = INT32_MAX;
    do {
        std::vector<Zorle_Variable> order = start;
        for (size_t i = 0; i < used.size(); ++i) order[static_cast<size_t>(levels[i])] = used[i];
        if (grouped) {
            const auto one = std::find(order.begin(), order.end(), 1);
            if (one + 1 == order.end() || one[1] != 2) continue;
        }
        zorle_order_set(order.data(), static_cast<int32_t>(order.size()), roots.data(),
                        static_cast<int32_t>(roots.size()), nullptr);
        best = std::min(best, Zorle_NodeTableNum());
    } while (std::next_permutation(used.begin(), used.end()));
    zorle_order_set(start.data(), static_cast<int32_t>(start.size()), roots.data(), static_cast<int32_t>(roots.size()),
                    nullptr);
    return best;
}

// The smallest table of every order: exact reordering with up to 10 used
// variables, and a window as wide as the used variables, found by trying
// every order.  The functions depend on x1 .. xn of x1 .. x8, the others
// unused, and start in a random order; tiny blocks.
struct SmallestCase {
    const char *name;
    zorle_reorder_method method;
    int32_t used;
    bool grouped; // x1 and x2 grouped
};
const SmallestCase smallestCases[] = {
    {"exact_7", ZORLE_REORDER_EXACT, 7, false},
    {"exact_6_grouped", ZORLE_REORDER_EXACT, 6, true},
    {"window4_4", ZORLE_REORDER_WINDOW4, 4, false},
    {"window3_3", ZORLE_REORDER_WINDOW3, 3, false},
    {"window2_2", ZORLE_REORDER_WINDOW2, 2, false},
    {"window4_converging_4_grouped", ZORLE_REORDER_WINDOW4_CONVERGE, 4, true},
};

class SmallestOrder : public Package, public ::testing::WithParamInterface<SmallestCase> {};

TEST_P(SmallestOrder, FoundByTryingEveryOrder) {
    const SmallestCase &c = GetParam();
    for (const uint64_t seed : {11u, 12u, 13u}) {
        restart({.block = 7, .ite = 3});
        (void)zt::makeVariables();
        std::mt19937_64 random(seed);
        setRandomOrder(random, c.grouped);
        // Two functions of x1 .. xn.
        zt::RandomTables tables(seed);
        std::vector<Table> held;
        std::vector<Zorle_Edge> roots;
        for (int i = 0; i < 2; ++i) {
            Table t = tables.next();
            for (Zorle_Variable v = c.used + 1; v <= zt::kMaxVars; ++v) t = zt::restrict(t, v, false);
            held.push_back(t);
            roots.push_back(zt::build(t));
        }
        Zorle_IncCounter();
        for (const Zorle_Edge r : roots) Zorle_Fresh(r);
        Zorle_Garbage();
        const int32_t smallest = smallestByTrial(c.used, roots, c.grouped);
        zorle_reorder(c.method, roots.data(), static_cast<int32_t>(roots.size()), nullptr);
        EXPECT_EQ(Zorle_NodeTableNum(), smallest) << "seed " << seed;
        if (c.grouped) {
            EXPECT_EQ(zorleVariableTable.table[2].order, zorleVariableTable.table[1].order + 1);
        }
        ASSERT_EQ(check(), "");
        for (size_t i = 0; i < roots.size(); ++i) ASSERT_EQ(zt::tableOf(roots[i]), held[i]) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, SmallestOrder, ::testing::ValuesIn(smallestCases),
                         [](const auto &test) { return std::string(test.param.name); });

// Block sifting starts with the pass that sifting makes and never ends
// larger: from the same store and order it ends at most where sifting
// does, and on some of these functions smaller, with the functions kept
// and the store sound.  Four functions of x1 .. x8 in a random order,
// tiny blocks, max_growth 1.0 as well, so that exchanges of runs are given
// up and undone.
TEST_F(Reorder, BlockSiftingEndsNoLargerThanSifting) {
    int smaller = 0;
    for (const double growth : {1.2, 1.0}) {
        for (uint64_t seed = 31; seed <= 50; ++seed) {
            restart({.block = 7, .ite = 3});
            (void)zt::makeVariables();
            std::mt19937_64 random(seed);
            const std::vector<Zorle_Variable> start = randomPermutation(random, zt::kMaxVars);
            zorle_order_set(start.data(), zt::kMaxVars, nullptr, 0, nullptr);
            zt::RandomTables tables(seed);
            std::vector<Table> held;
            std::vector<Zorle_Edge> roots;
            for (int i = 0; i < 4; ++i) {
                held.push_back(tables.next());
                roots.push_back(zt::build(held.back()));
            }
            Zorle_IncCounter();
            for (const Zorle_Edge r : roots) Zorle_Fresh(r);
            Zorle_Garbage();
            zorle_reorder_options options;
            zorle_reorder_defaults(&options);
            options.max_growth = growth;
            const int32_t n = static_cast<int32_t>(roots.size());
            const int64_t sifted = zorle_reorder(ZORLE_REORDER_SIFT, roots.data(), n, &options);
            zorle_order_set(start.data(), zt::kMaxVars, roots.data(), n, nullptr);
            const int64_t blocked = zorle_reorder(ZORLE_REORDER_BLOCK, roots.data(), n, &options);
            ASSERT_LE(blocked, sifted) << "seed " << seed << " max_growth " << growth;
            smaller += blocked < sifted ? 1 : 0;
            ASSERT_EQ(check(), "");
            for (size_t i = 0; i < roots.size(); ++i) ASSERT_EQ(zt::tableOf(roots[i]), held[i]) << "seed " << seed;
        }
    }
    EXPECT_GT(smaller, 0) << "the runs never gained";
}

// A move ends early only where no place further on can be smaller: with
// max_growth out of the way and one block sifted, sifting leaves the
// largest block (x1 and x2 when grouped) at a place of the smallest size
// over all its places among the others, found by trying each.  Three
// functions of x1 .. x8 in a random order; tiny blocks.
TEST_F(Reorder, OneBlockSiftedReachesItsSmallestPlace) {
    for (const bool grouped : {false, true}) {
        for (uint64_t seed = 21; seed <= 60; ++seed) {
            restart({.block = 7, .ite = 3});
            (void)zt::makeVariables();
            std::mt19937_64 random(seed);
            setRandomOrder(random, grouped);
            zt::RandomTables tables(seed);
            std::vector<Table> held;
            std::vector<Zorle_Edge> roots;
            for (int i = 0; i < 3; ++i) {
                // Products and sums of random functions besides them, so
                // that some levels lie far from their smallest.
                Table t = tables.next();
                if (i == 2) t = (held[0] & held[1]) | (t & ~held[0]);
                held.push_back(t);
                roots.push_back(zt::build(held.back()));
            }
            Zorle_IncCounter();
            for (const Zorle_Edge r : roots) Zorle_Fresh(r);
            Zorle_Garbage();
            // The block that sifting takes first: the most nodes, the
            // lowest variable among equals; a group counts all its levels.
            std::vector<int32_t> keys(zt::kMaxVars + 1, 0);
            for (int32_t h = 1; h < zorleNodeTable.size; ++h)
                for (const Zorle_Node *n = zorleNodeTable.table[h]; n != nullptr; n = n->next)
                    ++keys[static_cast<size_t>(n->variable)];
            if (grouped) keys[1] += keys[2], keys[2] = 0;
            const auto largest = std::max_element(keys.begin() + 1, keys.end());
            std::vector<Zorle_Variable> block = {static_cast<Zorle_Variable>(largest - keys.begin())};
            if (grouped && block[0] == 1) block.push_back(2);
            // Every place of the block among the others.
            const std::vector<Zorle_Variable> start = currentOrder();
            std::vector<Zorle_Variable> others;
            for (const Zorle_Variable v : start)
                if (std::find(block.begin(), block.end(), v) == block.end()) others.push_back(v);
            int32_t smallest = INT32_MAX;
            for (size_t at = 0; at <= others.size(); ++at) {
                std::vector<Zorle_Variable> trial(others.begin(), others.begin() + static_cast<ptrdiff_t>(at));
                trial.insert(trial.end(), block.begin(), block.end());
                trial.insert(trial.end(), others.begin() + static_cast<ptrdiff_t>(at), others.end());
                if (grouped && block.size() == 1) {
                    // The pair stays together: x2 right after x1.
                    const auto one = std::find(trial.begin(), trial.end(), 1);
                    if (one + 1 == trial.end() || one[1] != 2) continue;
                }
                zorle_order_set(trial.data(), zt::kMaxVars, roots.data(), 3, nullptr);
                smallest = std::min(smallest, Zorle_NodeTableNum());
            }
            zorle_order_set(start.data(), zt::kMaxVars, roots.data(), 3, nullptr);
            zorle_reorder_options options;
            zorle_reorder_defaults(&options);
            options.max_growth = 1e9;
            options.max_variables = 1;
            zorle_sift(roots.data(), 3, &options);
            EXPECT_EQ(Zorle_NodeTableNum(), smallest) << (grouped ? "grouped, " : "") << "seed " << seed;
            ASSERT_EQ(check(), "");
            for (size_t i = 0; i < roots.size(); ++i) ASSERT_EQ(zt::tableOf(roots[i]), held[i]) << "seed " << seed;
        }
    }
}

// a_i and b_i of the or of the products a_i b_i are symmetric (and, with
// b_i complemented in a_i and not b_i, symmetric with one complemented):
// symmetric and group sifting find the order of 2 nodes a pair from the
// order a0 .. a3 b0 .. b3, each pair side by side.
TEST_F(Package, SymmetricAndGroupSiftingJoinPairs) {
    struct JoinCase {
        zorle_reorder_method method;
        bool complemented;
    };
    for (const JoinCase c : {JoinCase{ZORLE_REORDER_SYMMETRIC, false}, JoinCase{ZORLE_REORDER_GROUP, false},
                             JoinCase{ZORLE_REORDER_GROUP, true}, JoinCase{ZORLE_REORDER_SYMMETRIC_CONVERGE, true}}) {
        restart({.block = 7, .ite = 3});
        std::vector<Zorle_Edge> a, b;
        for (int i = 0; i < 4; ++i) a.push_back(zt::var(("a" + std::to_string(i)).c_str()));
        for (int i = 0; i < 4; ++i) b.push_back(zt::var(("b" + std::to_string(i)).c_str()));
        Zorle_Edge f = zorle_termFalse;
        for (int i = 0; i < 4; ++i)
            f = zt::OR(f, zt::AND(a[size_t(i)], c.complemented ? zt::NOT(b[size_t(i)]) : b[size_t(i)]));
        const Table before = tableOver8(f);
        Zorle_IncCounter();
        Zorle_Fresh(f);
        zorle_reorder(c.method, &f, 1, nullptr);
        EXPECT_EQ(tableOver8(f), before);
        EXPECT_EQ(Zorle_NodeNumber(f), 9) << zorle_reorder_method_name(c.method);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::abs(Zorle_GetVariableOrder(a[size_t(i)]) - Zorle_GetVariableOrder(b[size_t(i)])), 1)
                << zorle_reorder_method_name(c.method) << " pair " << i;
        EXPECT_EQ(check(), "");
    }
}

// A function symmetric in x3 and x4, side by side at first, with the
// variables' own functions held as roots beside it, as the circuit builder
// holds its inputs: symmetric and group sifting join the pair and keep it
// together, x3 right above x4 among the variables the function uses, where
// plain sifting parts them on some of these tables.
TEST_F(Package, SymmetricSiftingJoinsPairsWhoseVariablesAreRoots) {
    for (const zorle_reorder_method method : {ZORLE_REORDER_SYMMETRIC, ZORLE_REORDER_GROUP}) {
        zt::RandomTables random(7);
        for (int round = 0; round < 40; ++round) {
            restart({.block = 7, .ite = 3});
            const std::vector<Zorle_Edge> vars = zt::makeVariables();
            Table t = random.next();
            // x3 = 0, x4 = 1 takes the values of x3 = 1, x4 = 0.
            for (uint32_t a = 0; a < t.size(); ++a)
                if ((a & 0b1100u) == 0b1000u) t[a] = t[(a & ~0b1100u) | 0b0100u];
            const Zorle_Edge f = zt::build(t);
            if (zorle_support(f, nullptr, 0) != zt::kMaxVars) continue;
            Zorle_IncCounter();
            Zorle_Fresh(f);
            std::vector<Zorle_Edge> roots{f};
            roots.insert(roots.end(), vars.begin() + 1, vars.end());
            zorle_reorder(method, roots.data(), static_cast<int32_t>(roots.size()), nullptr);
            EXPECT_EQ(tableOver8(f), t) << "round " << round;
            EXPECT_EQ(Zorle_GetVariableOrder(vars[4]), Zorle_GetVariableOrder(vars[3]) + 1)
                << zorle_reorder_method_name(method) << " round " << round;
            ASSERT_EQ(check(), "");
        }
    }
}

// The same tables beside x1 x3, which holds x3's own node below x1 and
// no x4: the pair is no longer symmetric in what is kept, so symmetric
// sifting joins nothing and ends in plain sifting's order.
TEST_F(Package, SymmetricSiftingRefusesAPairThatAnotherFunctionHoldsApart) {
    zt::RandomTables random(7);
    for (int round = 0; round < 40; ++round) {
        Table t = random.next();
        for (uint32_t a = 0; a < t.size(); ++a)
            if ((a & 0b1100u) == 0b1000u) t[a] = t[(a & ~0b1100u) | 0b0100u];
        std::vector<Zorle_Variable> orders[2];
        for (int m = 0; m < 2; ++m) {
            restart({.block = 7, .ite = 3});
            const std::vector<Zorle_Edge> vars = zt::makeVariables();
            const Zorle_Edge f = zt::build(t), g = zt::AND(vars[1], vars[3]);
            if (zorle_support(f, nullptr, 0) != zt::kMaxVars) break;
            Zorle_IncCounter();
            Zorle_Fresh(f);
            Zorle_Fresh(g);
            Zorle_Edge roots[] = {f, g};
            zorle_reorder(m == 0 ? ZORLE_REORDER_SIFT : ZORLE_REORDER_SYMMETRIC, roots, 2, nullptr);
            EXPECT_EQ(tableOver8(f), t) << "round " << round;
            ASSERT_EQ(check(), "");
            orders[m] = currentOrder();
        }
        EXPECT_EQ(orders[1], orders[0]) << "round " << round;
    }
}

} // namespace
