// Counts as a logarithm and exactly with GMP, one satisfying assignment, a
// uniformly random one and the enumeration of cubes, against
// truth tables over 8 variables and on functions of hundreds of variables.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include "support/package.hpp"
#include "support/random_function.hpp"
#include "support/truth.hpp"
#include "zorle_tools.h"

namespace {

// The suite of this file, on the package fixture.
class Assign : public zt::Package {};
using zt::Table;

// The assignment with bit i the value of the variable of order i, for the
// first 8 variables.
uint32_t bitsOf(const unsigned char *values) {
    uint32_t a = 0;
    for (int i = 0; i < zt::kMaxVars; ++i) a |= static_cast<uint32_t>(values[i] != 0) << i;
    return a;
}

struct CubeCollector {
    std::vector<std::vector<signed char>> cubes;
    static int visit(const signed char *cube, int32_t n, void *data) {
        static_cast<CubeCollector *>(data)->cubes.emplace_back(cube, cube + n);
        return 0;
    }
};

// The points of a cube over the 8 variables.
Table tableOfCube(const std::vector<signed char> &cube) {
    Table t;
    for (uint32_t a = 0; a < t.size(); ++a) {
        bool in = true;
        for (int i = 0; i < zt::kMaxVars; ++i)
            if (cube[static_cast<size_t>(i)] >= 0 &&
                ((a >> i) & 1u) != static_cast<uint32_t>(cube[static_cast<size_t>(i)]))
                in = false;
        t[a] = in;
    }
    return t;
}

TEST_F(Assign, AssignmentsCountsAndCubesMatchTruthTables) {
    zt::makeVariables();
    zt::RandomTables tables(99);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Table t = tables.next();
        const Zorle_Edge f = zt::build(t);
        const auto count = static_cast<double>(t.count());

        if (count == 0) {
            EXPECT_EQ(zorle_sat_count_log2(f, 8), -INFINITY);
        } else {
            EXPECT_NEAR(zorle_sat_count_log2(f, 8), std::log2(count), 1e-12);
            EXPECT_NEAR(zorle_sat_count_log2(f, 20), std::log2(count) + 12, 1e-12);
        }
        mpz_class exact;
        ASSERT_EQ(zorle_sat_count_mpz(exact.get_mpz_t(), f, 8), 1);
        EXPECT_EQ(exact, static_cast<unsigned long>(t.count()));

        signed char one[8];
        const int found = zorle_sat_one(f, 8, one);
        ASSERT_EQ(found, t.any() ? 1 : 0);
        if (found == 1) {
            EXPECT_TRUE((tableOfCube({one, one + 8}) & ~t).none()) << "every point of the cube is in f";
        }

        unsigned char drawn[8];
        ASSERT_EQ(zorle_sat_random(f, 8, static_cast<uint64_t>(round), drawn), t.any() ? 1 : 0);
        if (t.any()) {
            EXPECT_TRUE(t[bitsOf(drawn)]);
        }

        CubeCollector cubes;
        const int64_t visited = zorle_for_each_cube(f, 8, CubeCollector::visit, &cubes);
        ASSERT_EQ(visited, static_cast<int64_t>(cubes.cubes.size()));
        Table covered;
        size_t points = 0;
        for (const auto &c : cubes.cubes) {
            const Table ct = tableOfCube(c);
            points += ct.count();
            covered |= ct;
        }
        EXPECT_EQ(covered, t);
        EXPECT_EQ(points, t.count()) << "the cubes are disjoint";
    }
}

TEST_F(Assign, AssignmentToolsRefuseLaterVariables) {
    const Zorle_Edge a = zt::var("a"), b = zt::var("b");
    const Zorle_Edge f = zt::AND(a, b);
    signed char values[2] = {7, 7};
    unsigned char drawn[2] = {7, 7};
    mpz_class count(42);
    EXPECT_EQ(zorle_sat_one(f, 1, values), -1);
    EXPECT_EQ(zorle_sat_random(f, 1, 1, drawn), -1);
    EXPECT_EQ(zorle_sat_count_mpz(count.get_mpz_t(), f, 1), 0);
    EXPECT_EQ(count, 42);
    EXPECT_TRUE(std::isnan(zorle_sat_count_log2(f, 1)));
    EXPECT_EQ(zorle_for_each_cube(f, 1, CubeCollector::visit, nullptr), -1);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(drawn[0], 7);
    EXPECT_EQ(zorle_sat_count_log2(zorle_termFalse, 2), -INFINITY);
    EXPECT_EQ(zorle_sat_one(zorle_termTrue, 2, values), 1);
    EXPECT_EQ(values[0], -1);
    EXPECT_EQ(values[1], -1);
}

// The counts kept between calls are forgotten before a collection frees
// their nodes: records reused for other functions give those functions'
// counts.
TEST_F(Assign, KeptCountsDoNotOutliveTheirNodes) {
    restart({.block = 64});
    zt::makeVariables();
    zt::RandomTables tables(12);
    for (int round = 0; round < 400; ++round) {
        const Table t = tables.next();
        const Zorle_Edge f = zt::build(t);
        ASSERT_EQ(zorle_sat_count(f, 8), static_cast<double>(t.count())) << "round " << round;
        ASSERT_EQ(zorle_sat_count(Zorle_NOT(f), 8), 256.0 - static_cast<double>(t.count()));
        if (round % 5 == 4) {
            ASSERT_EQ(zorle_sat_count(f, 9), 2.0 * static_cast<double>(t.count())) << "another nvars";
        }
        Zorle_IncCounter();
        if (round % 2 == 0) Zorle_Garbage();
    }
    EXPECT_GT(zorleNodeTable.garbage, 100);
}

// The visitor stops the walk by returning non-zero.
TEST_F(Assign, CubeEnumerationStops) {
    const Zorle_Edge f = zt::XOR(zt::XOR(zt::var("a"), zt::var("b")), zt::var("c"));
    int calls = 0;
    auto stopAtTwo = [](const signed char *, int32_t, void *data) { return ++*static_cast<int *>(data) == 2 ? 1 : 0; };
    EXPECT_EQ(zorle_for_each_cube(f, 3, stopAtTwo, &calls), 2);
    EXPECT_EQ(calls, 2);
    CubeCollector all;
    EXPECT_EQ(zorle_for_each_cube(f, 3, CubeCollector::visit, &all), 4);
}

// Every satisfying assignment of a small function is drawn about equally
// often; the same seed draws the same assignment.
TEST_F(Assign, RandomAssignmentsAreUniform) {
    zt::makeVariables();
    // x1 alone holds half the points: a walk that split evenly at each node
    // would draw the assignments with x1 = 1 far too often.
    const Table t = zt::variableTable(1) | (zt::variableTable(2) & zt::variableTable(3) & zt::variableTable(4));
    const Zorle_Edge f = zt::build(t);
    std::map<uint32_t, int> drawn;
    const int draws = 40 * static_cast<int>(t.count());
    for (int i = 0; i < draws; ++i) {
        unsigned char values[8];
        ASSERT_EQ(zorle_sat_random(f, 8, 1000 + static_cast<uint64_t>(i), values), 1);
        ASSERT_TRUE(t[bitsOf(values)]);
        ++drawn[bitsOf(values)];
    }
    EXPECT_EQ(drawn.size(), t.count()) << "every assignment is drawn";
    double chi2 = 0;
    for (const auto &[a, n] : drawn) chi2 += (n - 40.0) * (n - 40.0) / 40.0;
    // 143 degrees of freedom: the 99.9th percentile is about 206.
    EXPECT_LT(chi2, 206.0);
    unsigned char first[8], again[8];
    ASSERT_EQ(zorle_sat_random(f, 8, 77, first), 1);
    ASSERT_EQ(zorle_sat_random(f, 8, 77, again), 1);
    EXPECT_EQ(bitsOf(first), bitsOf(again));
}

// Counts past the range of a double: parity of 1500 variables has 2^1499
// solutions, and a sparse function of as many reports its exact count.
TEST_F(Assign, CountsOfThousandsOfVariables) {
    const int n = 1500;
    std::vector<Zorle_Edge> x;
    Zorle_Edge parity = zorle_termFalse, all = zorle_termTrue;
    for (int i = 0; i < n; ++i) {
        x.push_back(zt::var(("v" + std::to_string(i)).c_str()));
        parity = zt::XOR(parity, x.back());
        all = zt::AND(all, x.back());
    }
    EXPECT_EQ(zorle_sat_count_log2(parity, n), n - 1.0);
    EXPECT_TRUE(std::isinf(zorle_sat_count(parity, n)));
    mpz_class exact, expected;
    ASSERT_EQ(zorle_sat_count_mpz(exact.get_mpz_t(), parity, n), 1);
    mpz_ui_pow_ui(expected.get_mpz_t(), 2, n - 1);
    EXPECT_EQ(exact, expected);
    ASSERT_EQ(zorle_sat_count_mpz(exact.get_mpz_t(), Zorle_NOT(all), n), 1);
    mpz_ui_pow_ui(expected.get_mpz_t(), 2, n);
    EXPECT_EQ(exact, expected - 1);
    EXPECT_EQ(zorle_sat_count_log2(all, n), 0.0);
    EXPECT_NEAR(zorle_sat_count_log2(Zorle_NOT(all), n), n, 1e-9);
    std::vector<unsigned char> values(n);
    ASSERT_EQ(zorle_sat_random(all, n, 3, values.data()), 1);
    EXPECT_EQ(std::count(values.begin(), values.end(), 1), n) << "the only solution";
    ASSERT_EQ(zorle_sat_random(parity, n, 3, values.data()), 1);
    EXPECT_EQ(std::count(values.begin(), values.end(), 1) % 2, 1);
}

} // namespace
