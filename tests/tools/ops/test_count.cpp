// Satisfying-assignment counts, checked against truth tables, and the
// counts kept between calls.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "support/package.hpp"
#include "support/random_function.hpp"
#include "support/truth.hpp"
#include "zorle_tools.hpp"
#include "zorle_tools.h"

namespace {

// The suite of this file, on the package fixture.
class Count : public zt::Package {};
using zt::Table;

// An nvars argument takes in the first nvars variables in the order they were made, so a, b and c
// are covered by 1, 2 and 3. A covered variable the function does not mention doubles the count: a
// AND c over 3 leaves b free and counts 2, b OR c has 3 solutions in b and c and counts 6 with a
// free.
TEST_F(Count, CountsOfSmallFunctions) {
    const Zorle_Edge a = zt::var("a"), b = zt::var("b"), c = zt::var("c");
    // Over no variables there is one assignment, the empty one, so the true constant counts 1 with
    // nvars 0 and the false constant 0.
    struct Case {
        Zorle_Edge f;
        int32_t nvars;
        uint64_t count;
    } cases[] = {
        {zorle_termTrue, 0, 1},
        {zorle_termFalse, 0, 0},
        {zorle_termTrue, 3, 8},
        {zorle_termFalse, 3, 0},
        {a, 1, 1},
        {a, 3, 4},
        {Zorle_NOT(a), 3, 4},
        {c, 3, 4},
        {zt::AND(a, b), 2, 1},
        {zt::AND(a, c), 3, 2},
        {zt::OR(b, c), 3, 6},
        {zt::XOR(a, c), 3, 4},
        {Zorle_NOT(zt::AND(zt::AND(a, b), c)), 3, 7},
    };
    for (const Case &k : cases) {
        // The exact count comes back through the pointer and the return value says whether it was
        // written; the double count is itself the return value and must agree.
        uint64_t exact = 0;
        EXPECT_EQ(zorle_sat_count_exact(k.f, k.nvars, &exact), 1);
        EXPECT_EQ(exact, k.count);
        EXPECT_EQ(zorle_sat_count(k.f, k.nvars), static_cast<double>(k.count));
    }
}

// A refusal is told apart from a count of zero: the exact count returns 0 and writes nothing, the
// double count returns -1.0, which no real count can be.
TEST_F(Count, CountsRefuseFunctionsOfLaterVariables) {
    const Zorle_Edge a = zt::var("a"), b = zt::var("b");
    // The value 42 is a sentinel, checked once after the three refused calls, so a write by one of
    // them would show unless a later one put 42 back.
    uint64_t exact = 42;
    // The function b has one variable, but it is the second in the order, so nvars 1 does not
    // cover it.
    EXPECT_EQ(zorle_sat_count_exact(b, 1, &exact), 0);
    EXPECT_EQ(zorle_sat_count_exact(zt::AND(a, b), 1, &exact), 0);
    EXPECT_EQ(zorle_sat_count_exact(a, -1, &exact), 0);
    EXPECT_EQ(exact, 42u);
    EXPECT_EQ(zorle_sat_count(zt::OR(a, b), 1), -1.0);
    // A negative nvars is refused even for a constant, which depends on no variable.
    EXPECT_EQ(zorle_sat_count(zorle_termTrue, -2), -1.0);
}

// The limit of the exact count is the size of the count, not nvars: over 64 variables the true
// constant has 2^64 solutions and is refused, while functions true on half or three quarters of
// the points still fit.
TEST_F(Count, CountsBeyondSixtyFourBits) {
    Zorle_Edge parity = zorle_termFalse, first = zorle_termFalse;
    for (int i = 0; i < 70; ++i) {
        const std::string name = "v" + std::to_string(i);
        const Zorle_Edge v = zt::var(name.c_str());
        if (i == 0) first = v;
        parity = zt::XOR(parity, v);
    }
    uint64_t exact = 0;
    EXPECT_EQ(zorle_sat_count_exact(parity, 64, &exact), 0) << "parity of 70 variables is not over 64";
    // Parity is true on half of the assignments, here 2^69 of 2^70, a power of two that a double
    // holds exactly.
    EXPECT_EQ(zorle_sat_count(parity, 70), std::ldexp(1.0, 69));
    EXPECT_EQ(zorle_sat_count_exact(zorle_termTrue, 64, &exact), 0) << "2^64 does not fit";
    EXPECT_EQ(zorle_sat_count_exact(zorle_termTrue, 63, &exact), 1);
    EXPECT_EQ(exact, uint64_t{1} << 63);
    EXPECT_EQ(zorle_sat_count_exact(Zorle_NOT(first), 64, &exact), 1);
    EXPECT_EQ(exact, uint64_t{1} << 63);
    EXPECT_EQ(zorle_sat_count_exact(zt::OR(first, zt::var("v1")), 64, &exact), 1);
    // v0 OR v1 fails on one quarter of the points, which leaves 3/4 of 2^64, or 3 * 2^62.
    EXPECT_EQ(exact, 3 * (uint64_t{1} << 62));
    EXPECT_EQ(zorle_sat_count(zorle_termTrue, 1000), std::ldexp(1.0, 1000));
    // At the edge of the doubles' range, and past it, where the count is
    // infinite.
    EXPECT_EQ(zorle_sat_count(zorle_termTrue, 1023), std::ldexp(1.0, 1023));
    EXPECT_EQ(zorle_sat_count(zorle_termTrue, 1024), HUGE_VAL);
    // Zero stays zero although the number of assignments, 2^1024, is infinite as a double;
    // multiplying the two would give NaN.
    EXPECT_EQ(zorle_sat_count(zorle_termFalse, 1024), 0.0);
    EXPECT_EQ(zorle_sat_count(parity, 1024), std::ldexp(1.0, 1023));
    // Levels skipped between a node and its successors beyond that range.
    Zorle_Edge last = first;
    // The loop makes v70 to v1099, so last is the 1100th variable and nvars 1100 just covers it.
    for (int i = 70; i < 1100; ++i) last = zt::var(("v" + std::to_string(i)).c_str());
    EXPECT_EQ(zorle_sat_count(zt::AND(first, last), 1100), HUGE_VAL);
    // Three independent conditions, v0 true, v1099 false and the parity even, each halve the
    // points: 2^1097 solutions, still past the range of a double.
    EXPECT_EQ(zorle_sat_count(zt::AND(first, Zorle_NOT(zt::OR(last, parity))), 1100), HUGE_VAL);
}

// A random walk: each round combines the previous function with one random literal, so the
// functions counted share nodes with those counted before. The fixed seed makes a failing round
// repeatable.
TEST_F(Count, CountsMatchTruthTables) {
    std::mt19937 random(7);
    Zorle_Edge vars[8];
    for (int i = 0; i < 8; ++i) {
        const std::string name = "x" + std::to_string(i);
        vars[i] = zt::var(name.c_str());
    }
    Zorle_Edge f = zorle_termFalse;
    for (int round = 0; round < 300; ++round) {
        const Zorle_Edge v = vars[random() % 8];
        const Zorle_Edge g = random() % 2 ? Zorle_NOT(v) : v;
        switch (random() % 3) {
        case 0: f = zt::AND(f, g); break;
        case 1: f = zt::OR(f, g); break;
        default: f = zt::XOR(f, g); break;
        }
        // The truth table counts the points over 8 variables independently of the counting
        // functions under test.
        const auto expected = static_cast<uint64_t>(zt::tableOf(f).count());
        uint64_t exact = 0;
        ASSERT_EQ(zorle_sat_count_exact(f, 8, &exact), 1);
        ASSERT_EQ(exact, expected) << "round " << round;
        ASSERT_EQ(zorle_sat_count(f, 8), static_cast<double>(expected));
        // Two more variables, which f cannot depend on, multiply the count by 4: 100 solutions
        // over 8 variables become 400 over 10. Asking right after nvars 8 also checks that a count
        // for one nvars is not returned for another.
        ASSERT_EQ(zorle_sat_count(f, 10), 4.0 * static_cast<double>(expected));
    }
}

// The kept counts outgrow their map and move beside the node blocks; blocks
// of several sizes, allocated between the calls, must all be found again.
TEST_F(Count, KeptCountsAcrossManyBlocksOfSeveralSizes) {
    restart({5, 31, 0});
    std::mt19937 random(11);
    Zorle_Edge vars[8];
    for (int i = 0; i < 8; ++i) vars[i] = zt::var(("y" + std::to_string(i)).c_str());
    // The sizes rise and fall, so the position of a block cannot be worked out from one common
    // size.
    const int32_t blockSizes[] = {3, 17, 6, 1, 40};
    std::vector<Zorle_Edge> kept;
    std::vector<uint64_t> counts;
    Zorle_Edge f = vars[0];
    for (int round = 0; round < 400; ++round) {
        // Set before the functions of the round are built, so that a block allocated while
        // building them takes this size.
        zorleBlockSize = blockSizes[round % 5];
        const Zorle_Edge g = random() % 2 ? Zorle_NOT(vars[random() % 8]) : vars[random() % 8];
        switch (random() % 3) {
        case 0: f = zt::AND(f, g); break;
        case 1: f = zt::OR(f, g); break;
        default: f = zt::XOR(f, Zorle_ITE(g, vars[random() % 8], f)); break;
        }
        // Functions and their expected counts are kept in step, the same index in both vectors,
        // for the second pass.
        kept.push_back(f);
        counts.push_back(static_cast<uint64_t>(zt::tableOf(f).count()));
        ASSERT_EQ(zorle_sat_count(f, 8), static_cast<double>(counts.back())) << "round " << round;
    }
    // Guards the test itself: with few blocks the second pass would succeed without having tried
    // the search among many.
    ASSERT_GT(Zorle_NodeTableBlockNumber(), 20);
    // Asks again for all functions once the last block exists, so counts stored early must still
    // be found among blocks added since. The complement has the remaining points of the 256.
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(zorle_sat_count(kept[i], 8), static_cast<double>(counts[i])) << "function " << i;
        ASSERT_EQ(zorle_sat_count(Zorle_NOT(kept[i]), 8), 256.0 - static_cast<double>(counts[i])) << "function " << i;
    }
}

// Every kind of count of functions large enough for the memos to leave
// their maps for the arrays beside the blocks, with blocks made between the
// calls several at a time: of one record each (so many that the memos stay
// in their maps), of a few records, and one block for everything.
TEST_F(Count, CountsOfEveryKindInTablesOfManyBlocks) {
    // The bounds on the number of blocks pin down the situation each size is meant to produce;
    // without them a change in allocation could turn two cases into the same test unnoticed.
    struct Case {
        int32_t blockSize;
        int32_t minBlocks, maxBlocks;
    } cases[] = {{1, 1025, INT32_MAX}, {9, 20, 1024}, {1 << 16, 1, 1}};
    for (const Case &k : cases) {
        SCOPED_TRACE("blocks of " + std::to_string(k.blockSize));
        // The restart is given a size of at least 2, so blocks of one record start with the
        // assignment after it.
        restart({std::max(k.blockSize, 2), 1031, 0});
        zorleBlockSize = k.blockSize;
        std::mt19937 random(static_cast<unsigned>(k.blockSize));
        Zorle_Edge vars[8];
        for (int i = 0; i < 8; ++i) vars[i] = zt::var(("z" + std::to_string(i)).c_str());
        std::vector<Zorle_Edge> functions;
        Zorle_Edge f = vars[3];
        for (int round = 0; round < 300; ++round) {
            const Zorle_Edge g = random() % 2 ? Zorle_NOT(vars[random() % 8]) : vars[random() % 8];
            switch (random() % 3) {
            case 0: f = zt::AND(f, Zorle_ITE(g, vars[random() % 8], Zorle_NOT(f))); break;
            case 1: f = zt::OR(zt::AND(f, g), zt::AND(Zorle_NOT(f), vars[random() % 8])); break;
            default: f = zt::XOR(f, Zorle_ITE(g, vars[random() % 8], f)); break;
            }
            functions.push_back(f);
            // Counting in one round of seven lets new blocks pile up between two calls, so that a
            // call meets several it has not seen before.
            if (round % 7 == 0) {
                const auto expected = static_cast<uint64_t>(zt::tableOf(f).count());
                ASSERT_EQ(zorle_sat_count(f, 8), static_cast<double>(expected)) << "round " << round;
            }
        }
        ASSERT_GE(Zorle_NodeTableBlockNumber(), k.minBlocks);
        ASSERT_LE(Zorle_NodeTableBlockNumber(), k.maxBlocks);
        mpz_class big;
        for (size_t i = 0; i < functions.size(); ++i) {
            SCOPED_TRACE("function " + std::to_string(i));
            // The complement is counted too, since a function and its negation must give counts
            // that add up to 256.
            for (const Zorle_Edge g : {functions[i], Zorle_NOT(functions[i])}) {
                const auto expected = static_cast<uint64_t>(zt::tableOf(g).count());
                uint64_t exact = 0;
                ASSERT_EQ(zorle_sat_count_exact(g, 8, &exact), 1);
                ASSERT_EQ(exact, expected);
                ASSERT_EQ(zorle_sat_count_mpz(big.get_mpz_t(), g, 100), 1);
                // Over 100 variables 92 are free, so the count is shifted left by 92 bits: 3
                // solutions become 3 * 2^92, far past 64 bits.
                ASSERT_EQ(big, mpz_class(expected) << 92);
                ASSERT_EQ(zorle_sat_count(g, 8), static_cast<double>(expected));
                // A count of zero has no finite logarithm and is left out here. The others are
                // compared within a few units in the last place, because a logarithm is rounded.
                if (expected != 0) {
                    ASSERT_DOUBLE_EQ(zorle_sat_count_log2(g, 8), std::log2(double(expected)));
                }
            }
        }
    }
}

// Sparse functions of many variables reach their counts through complement
// edges to nearly-true functions: 92 of 2^64 placements solve 8-queens.
TEST_F(Count, CountsOfASparseFunction) {
    // Variable x[i * n + j] says that a queen stands on row i, column j. The board asks for at
    // least one queen in each row, and the pairs excluded below allow no second one, so a solution
    // has exactly 8 queens.
    const int n = 8;
    std::vector<Zorle_Edge> x;
    for (int i = 0; i < n * n; ++i) x.push_back(zt::var(("q" + std::to_string(i)).c_str()));
    Zorle_Edge board = zorle_termTrue;
    for (int i = 0; i < n; ++i) {
        Zorle_Edge row = zorle_termFalse;
        for (int j = 0; j < n; ++j) row = zt::OR(row, x[i * n + j]);
        board = zt::AND(board, row);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                for (int l = 0; l < n; ++l) {
                    // The first part holds for two squares sharing a row or a column but not both,
                    // which leaves out a square paired with itself. The second takes diagonals:
                    // (0,0) and (2,2) differ by 2 both ways.
                    const bool attacks = (i == k) != (j == l) || (i != k && std::abs(i - k) == std::abs(j - l));
                    // Attack is symmetric, so taking the lower index first adds each pair once.
                    if (attacks && i * n + j < k * n + l)
                        board = zt::AND(board, Zorle_NOT(zt::AND(x[i * n + j], x[k * n + l])));
                }
    uint64_t exact = 0;
    ASSERT_EQ(zorle_sat_count_exact(board, n * n, &exact), 1);
    EXPECT_EQ(exact, 92u);
    EXPECT_EQ(zorle_sat_count(board, n * n), 92.0);
    // Doubles just below 2^64 lie 2048 apart, so 2^64 - 92 rounds to 2^64 on both sides of this
    // comparison; the exact count below is what tells them apart.
    EXPECT_EQ(zorle_sat_count(Zorle_NOT(board), n * n), std::ldexp(1.0, 64) - 92.0);
    EXPECT_EQ(zorle_sat_count_exact(Zorle_NOT(board), n * n, &exact), 1);
    // 2^64 - 92 written without overflow, as UINT64_MAX is 2^64 - 1. It fits in 64 bits even
    // though nvars is 64.
    EXPECT_EQ(exact, UINT64_MAX - 91);
}

// Exact counts after double counts of the same functions: a double below
// 2^53 is the exact count, one at 2^53 or above may have been rounded
// (2^53 + 1 becomes 2^53), and the exact count must walk past it.
TEST_F(Count, ExactCountsBesideRoundedDoubleCounts) {
    std::vector<Zorle_Edge> v;
    for (int i = 0; i < 70; ++i) v.push_back(zt::var(("w" + std::to_string(i)).c_str()));
    // The conjunction of v[from] to v[to - 1], or true for an empty range. Going from the last
    // variable back puts each new one before those already joined.
    const auto conjunction = [&](int from, int to) {
        Zorle_Edge f = zorle_termTrue;
        for (int i = to - 1; i >= from; --i) f = zt::AND(v[i], f);
        return f;
    };
    // h54 is true on the 2^53 points with v0 set and on one more, where v0 is clear and v1 to v53
    // are all set: 2^53 + 1, the first whole number a double cannot hold. h64 gives 2^63 + 1 in
    // the same way.
    const Zorle_Edge h54 = zt::OR(v[0], conjunction(1, 54)), h64 = zt::OR(v[0], conjunction(1, 64));
    // The outer mpz_class evaluates the shift at once; returned bare, the GMP expression would
    // refer to a temporary that is gone when the lambda returns.
    const auto power = [](unsigned k) { return mpz_class(mpz_class(1) << k); };
    struct Case {
        Zorle_Edge f;
        int32_t nvars;
        mpz_class count;
    } cases[] = {
        {h54, 54, power(53) + 1},
        {Zorle_NOT(h54), 54, power(53) - 1},
        {Zorle_NOT(conjunction(0, 53)), 53, power(53) - 1},
        {conjunction(0, 53), 53, 1},
        {h64, 64, power(63) + 1},
        {Zorle_NOT(h64), 64, power(63) - 1},
        {h54, 70, (power(53) + 1) << 16},
        {zt::XOR(h54, v[60]), 61, power(60)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE("nvars " + std::to_string(k.nvars) + ", count " + k.count.get_str());
        // The double count must come first, so that its possibly rounded value is already kept
        // when the exact counts are asked for. The comparison allows neighbouring doubles because
        // get_d truncates: 2^63 - 1 becomes 2^63 - 1024 there, but rounds to 2^63.
        ASSERT_DOUBLE_EQ(zorle_sat_count(k.f, k.nvars), k.count.get_d());
        mpz_class big;
        ASSERT_EQ(zorle_sat_count_mpz(big.get_mpz_t(), k.f, k.nvars), 1);
        EXPECT_EQ(big, k.count);
        uint64_t exact = 0;
        // The size in base 2 is the exact number of bits: 2^63 + 1 takes 64 and fits, (2^53 + 1) *
        // 2^16 takes 70 and must be refused.
        const bool fits = mpz_sizeinbase(k.count.get_mpz_t(), 2) <= 64;
        ASSERT_EQ(zorle_sat_count_exact(k.f, k.nvars, &exact), fits ? 1 : 0);
        if (fits) {
            EXPECT_EQ(mpz_class(std::to_string(exact)), k.count);
        }
    }
}

// Exact counts after double counts over another nvars, and after
// collections that give the records to other functions: the kept doubles
// stand for the exact counts of their own nvars and nodes only.
TEST_F(Count, ExactCountsTakeOnlyTheKeptCountsOfTheirNvars) {
    restart({.block = 64});
    zt::makeVariables();
    zt::RandomTables tables(29);
    // Read in pairs with the next array: rounds 0 and 5 of six use the same nvars for both kinds
    // of count, the other four differ, with the exact count over more variables in some and over
    // fewer in others.
    const int32_t doubles[] = {8, 9, 8, 12, 8, 10};
    const int32_t exacts[] = {8, 8, 9, 8, 12, 10};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Table t = tables.next();
        const Zorle_Edge f = zt::build(t);
        const int32_t d = doubles[round % 6], e = exacts[round % 6];
        const double count = static_cast<double>(t.count());
        // The table covers 8 variables, so the count is scaled by 2^(d - 8): 100 solutions become
        // 1600 for d = 12.
        ASSERT_EQ(zorle_sat_count(f, d), std::ldexp(count, d - 8));
        ASSERT_EQ(zorle_sat_count(Zorle_NOT(f), d), std::ldexp(256.0 - count, d - 8));
        for (const Zorle_Edge g : {f, Zorle_NOT(f)}) {
            // A function never equals its own complement, so comparing the edges tells which of
            // the two counts applies.
            const double expected = std::ldexp(g == f ? count : 256.0 - count, e - 8);
            uint64_t exact = 0;
            ASSERT_EQ(zorle_sat_count_exact(g, e, &exact), 1);
            ASSERT_EQ(static_cast<double>(exact), expected);
            mpz_class big;
            ASSERT_EQ(zorle_sat_count_mpz(big.get_mpz_t(), g, e), 1);
            ASSERT_EQ(big.get_d(), expected);
        }
        Zorle_IncCounter();
        // No edge of this round is used after this point, so its nodes may go and their records
        // serve the next functions.
        if (round % 3 == 2) Zorle_Garbage();
    }
    EXPECT_GT(zorleNodeTable.garbage, 50);
}

// The kept doubles of one package run say nothing of the next one's nodes,
// which may sit in the same records.
TEST_F(Count, ExactCountsIgnoreTheKeptCountsOfAnEarlierRun) {
    // The generator lives outside the loop, so the runs build different functions and a count left
    // from an earlier run would most likely be wrong for the new one.
    zt::RandomTables tables(31);
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        restart({.block = 4099});
        zt::makeVariables();
        std::vector<Table> made;
        std::vector<Zorle_Edge> functions;
        for (int i = 0; i < 40; ++i) {
            made.push_back(tables.next());
            functions.push_back(zt::build(made.back()));
        }
        for (size_t i = 0; i < functions.size(); ++i) {
            const auto expected = static_cast<uint64_t>(made[i].count());
            uint64_t exact = 0;
            // The exact count goes before the double count of the same function, so this run has
            // not yet asked for a double of it when the exact count is taken.
            ASSERT_EQ(zorle_sat_count_exact(functions[i], 8, &exact), 1);
            ASSERT_EQ(exact, expected) << "function " << i;
            ASSERT_EQ(zorle_sat_count(functions[i], 8), static_cast<double>(expected));
        }
    }
}

} // namespace

// Every kind of count, called again and again, interleaved, with nvars
// that cover the function and nvars that do not: a count that stopped at a
// variable outside the first nvars leaves nothing behind that a later call
// takes for a count.  The C++ member goes through zorle.hpp.
TEST(CountMemo, RepeatedAndInterleavedCallsOfEveryKind) {
    // Declared before the bdd objects and so destroyed after them.
    zorle::package pkg;
    const zorle::bdd a = pkg.var("a"), b = pkg.var("b"), c = pkg.var("c"), d = pkg.var("d");
    const zorle::bdd abc = a & b & c;
    const std::vector<zorle::bdd> functions = {
        abc, ~abc, a | c, b ^ d, ~a, a & ~b, zorle::bdd::one(), zorle::bdd::zero()};
    // These names hide functions such as log2 within the test, so the logarithm has to be written
    // std::log2.
    enum Kind { real, log2, mpz, exact, random, cxx };
    // For a & b & c, which needs 3, this runs refused, counted, refused, counted, refused,
    // refused, counted, counted, refused, refused; the second round goes through it again with
    // everything already asked once.
    const int32_t nvarsSequence[] = {2, 3, 1, 4, 2, 0, 3, 5, 1, 2};
    mpz_class mpzCount;
    for (int round = 0; round < 2; ++round) {
        for (const int32_t nvars : nvarsSequence) {
            for (size_t i = 0; i < functions.size(); ++i) {
                const Zorle_Edge f = functions[i].edge();
                const Table t = zt::tableOf(f);
                int32_t needs = 0; // the variables f depends on all lie before it
                // Going upwards, the last variable whose two restrictions differ wins: 4 for b ^
                // d, 3 for a | c, and 0 for the constants.
                for (int v = 1; v <= 4; ++v)
                    if (zt::restrict(t, v, false) != zt::restrict(t, v, true)) needs = v;
                const bool inside = nvars >= needs;
                // Scales the count over kMaxVars variables down to nvars: a & b & c holds on 32 of
                // 256 points, and 32 * 2^-5 = 1 over 3 variables. Below needs the result can be a
                // fraction, so it is used only when inside holds.
                const double count = std::ldexp(static_cast<double>(t.count()), nvars - zt::kMaxVars);
                for (const Kind kind : {real, log2, mpz, exact, random, cxx}) {
                    SCOPED_TRACE("round " + std::to_string(round) + ", nvars " + std::to_string(nvars) + ", function " +
                                 std::to_string(i) + ", kind " + std::to_string(kind));
                    switch (kind) {
                    case real: EXPECT_EQ(zorle_sat_count(f, nvars), inside ? count : -1.0); break;
                    case cxx: EXPECT_EQ(sat_count(functions[i], nvars), inside ? count : -1.0); break;
                    case log2:
                        if (inside)
                            EXPECT_EQ(zorle_sat_count_log2(f, nvars), std::log2(count));
                        else
                            EXPECT_TRUE(std::isnan(zorle_sat_count_log2(f, nvars)));
                        // NaN compares unequal even to itself, hence the isnan test for a refusal.
                        break;
                    case mpz:
                        // Reset before the call because the variable is shared by all iterations;
                        // no count is negative, so -7 afterwards means nothing was written.
                        mpzCount = -7;
                        EXPECT_EQ(zorle_sat_count_mpz(mpzCount.get_mpz_t(), f, nvars), inside ? 1 : 0);
                        EXPECT_EQ(mpzCount, inside ? mpz_class(count) : mpz_class(-7));
                        break;
                    case exact: {
                        // With at most 5 variables no count exceeds 32, so 99 cannot be mistaken
                        // for one.
                        uint64_t value = 99;
                        EXPECT_EQ(zorle_sat_count_exact(f, nvars, &value), inside ? 1 : 0);
                        EXPECT_EQ(value, inside ? static_cast<uint64_t>(count) : 99u);
                        break;
                    }
                    case random: {
                        std::vector<unsigned char> values(static_cast<size_t>(nvars), 9);
                        const int drawn = zorle_sat_random(f, nvars, 5 + static_cast<uint64_t>(i), values.data());
                        // Three outcomes: -1 when nvars does not cover the function, 0 when it is
                        // covered but has no solution, 1 when an assignment was drawn.
                        EXPECT_EQ(drawn, !inside ? -1 : count == 0.0 ? 0 : 1);
                        if (drawn == 1) {
                            uint32_t bits = 0;
                            // Bits from nvars upwards stay 0, which is harmless because f depends
                            // on no variable there once a draw has succeeded.
                            for (int32_t k = 0; k < nvars; ++k) bits |= static_cast<uint32_t>(values[k]) << k;
                            EXPECT_TRUE(t[bits]) << "the assignment satisfies f";
                        }
                        break;
                    }
                    }
                }
            }
        }
    }
}
