// Table and cache statistics, and the graph measures.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/package.hpp"
#include "support/random_function.hpp"

namespace {

// The suite of this file, on the package fixture.
class Stats : public zt::Package {};

// The nodes below f, found without the package's marks.
std::set<Zorle_Node *> reachable(Zorle_Edge f) {
    // The set serves as the visited mark, so the stamps in count stay untouched and the tests can
    // compare them before and after a package walk.
    std::set<Zorle_Node *> seen;
    std::vector<Zorle_Node *> stack{f.node};
    while (!stack.empty()) {
        Zorle_Node *n = stack.back();
        stack.pop_back();
        // The constant's edges have null nodes, which end the walk. A node reached a second time
        // is skipped, so shared subgraphs are expanded once.
        if (n == nullptr || !seen.insert(n).second) continue;
        stack.push_back(n->elseEdge.node);
        stack.push_back(n->thenEdge.node);
    }
    return seen;
}

TEST_F(Stats, FiguresRightAfterStartUp) {
    EXPECT_EQ(Zorle_ListUsed(), 0);
    EXPECT_EQ(Zorle_ListMaxLength(), 0);
    // No bucket is in use, so the average is 0 / 0.
    EXPECT_TRUE(std::isnan(Zorle_ListAvgLength()));
    // The one node is the constant. It is fortified, stands in no chain and does not come from a
    // block, which is why other tests subtract 1 from the node count.
    EXPECT_EQ(Zorle_NodeTableNum(), 1);
    EXPECT_EQ(Zorle_NodeTableMax(), 1);
    EXPECT_EQ(Zorle_NodeTableNumF(), 1);
    EXPECT_EQ(Zorle_NodeTableBlockNumber(), 1);
    EXPECT_EQ(Zorle_NodeTableSize(), ZORLE_DEFAULT_BLOCK_SIZE);
    EXPECT_EQ(Zorle_NodeTableGenerated(), ZORLE_DEFAULT_BLOCK_SIZE);
    EXPECT_EQ(Zorle_NodeTableFOA() + Zorle_NodeTableCompare() + Zorle_NodeTableAdd() + Zorle_NodeTableGarbage(), 0);
    EXPECT_EQ(Zorle_IteCacheFind() + Zorle_IteCacheOverwrite(), 0);
}

TEST_F(Stats, OneVariableMakesOneChain) {
    zt::var("a");
    EXPECT_EQ(Zorle_ListUsed(), 1);
    EXPECT_EQ(Zorle_ListMaxLength(), 1);
    EXPECT_EQ(Zorle_ListAvgLength(), 1.0f);
}

TEST_F(Stats, ChainFiguresWithTwoBuckets) {
    restart({.block = 2});
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    const Zorle_Edge c = zt::var("c");
    (void)zt::XOR(zt::AND(a, b), c);
    zorleBlockSize = 11; // later blocks only; the buckets stay
    (void)zt::OR(zt::AND(b, c), a);
    EXPECT_EQ(Zorle_NodeTableSize(), 2);
    const int32_t inChains = Zorle_NodeTableNum() - 1;
    ASSERT_GT(inChains, 3);
    EXPECT_EQ(Zorle_ListUsed(), 1);
    EXPECT_EQ(Zorle_ListMaxLength(), inChains);
    EXPECT_EQ(Zorle_ListAvgLength(), static_cast<float>(inChains));
}

TEST_F(Stats, AverageOverUsedBucketsOnly) {
    // With 3 buckets, chains 1 and 2 share the nodes.
    restart({.block = 3});
    const Zorle_Edge a = zt::var("a");
    // Each v gives a different node over the same two children, which fills the chains without
    // building real functions.
    for (int v = 2; v < 40; ++v) (void)Zorle_FoaNode(v, zorle_termFalse, a);
    const int32_t used = Zorle_ListUsed();
    EXPECT_GE(used, 1);
    EXPECT_LE(used, 2);
    EXPECT_FLOAT_EQ(Zorle_ListAvgLength(), static_cast<float>(Zorle_NodeTableNum() - 1) / static_cast<float>(used));
    // The longest chain is at least the average rounded up: 39 nodes in 2 chains would need one of
    // (39 + 2 - 1) / 2 = 20 or more.
    EXPECT_GE(Zorle_ListMaxLength(), (Zorle_NodeTableNum() - 1 + used - 1) / used);
}

TEST_F(Stats, MaxNeverDecreasesAndNumDropsOnlyByCollection) {
    restart({.block = 5, .ite = 3});
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    const Zorle_Edge c = zt::var("c");
    int32_t max = Zorle_NodeTableMax();
    int32_t num = Zorle_NodeTableNum();
    Zorle_Edge f = a;
    for (int i = 0; i < 60; ++i) {
        const int32_t collections = Zorle_NodeTableGarbage();
        f = zt::XOR(zt::AND(f, (i & 1) ? b : c), (i & 2) ? a : Zorle_NOT(b));
        // Every seventh step opens a new generation and renews only f, so the other intermediate
        // results become obsolete and a collection has something to free. The variables need no
        // renewal, as their nodes are fortified.
        if (i % 7 == 6) {
            Zorle_IncCounter();
            Zorle_Fresh(f);
        }
        ASSERT_GE(Zorle_NodeTableMax(), max);
        if (Zorle_NodeTableNum() < num) {
            ASSERT_GT(Zorle_NodeTableGarbage(), collections);
        }
        max = Zorle_NodeTableMax();
        num = Zorle_NodeTableNum();
    }
    // Without a single collection the check on a falling node count would never have been put to
    // use.
    EXPECT_GT(Zorle_NodeTableGarbage(), 0);
}

// ---- graph measures -------------------------------------------------------

TEST_F(Stats, MeasuresOfSmallGraphs) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    const Zorle_Edge ab = zt::AND(a, b);
    struct Case {
        Zorle_Edge f;
        int32_t number, maxLevel;
        // Levels are averaged over visits, not over distinct nodes. For a alone, the node is at 1
        // and the constant is reached by both edges at 2: (1 + 2 + 2) / 3.
        float avgLevel;
    } cases[] = {
        {zorle_termTrue, 1, 1, 1.0f},
        {a, 2, 2, 5.0f / 3.0f},
        // a & b: a at 1, its else edge to the constant at 2, b at 2, then
        // the constant twice at 3: (1 + 2 + 2 + 3 + 3) / 5.
        {ab, 3, 3, 11.0f / 5.0f},
    };
    for (const Case &k : cases) {
        // A complement shares the node of its function and differs only in the edge, so every
        // measure must be the same for both.
        for (const Zorle_Edge f : {k.f, Zorle_NOT(k.f)}) {
            EXPECT_EQ(Zorle_NodeNumber(f), k.number);
            EXPECT_EQ(Zorle_NodeMaxLevel(f), k.maxLevel);
            EXPECT_FLOAT_EQ(Zorle_NodeAvgLevel(f), k.avgLevel);
        }
    }
}

TEST_F(Stats, MeasuresOfTheNullEdge) {
    EXPECT_EQ(Zorle_NodeNumber(zorle_termNull), 0);
    EXPECT_EQ(Zorle_NodeMaxLevel(zorle_termNull), 0);
    EXPECT_TRUE(std::isnan(Zorle_NodeAvgLevel(zorle_termNull)));
}

TEST_F(Stats, MeasuresWalkPathsAndCountDistinctNodes) {
    // A chain of XORs shares its nodes across exponentially many paths.
    Zorle_Edge f = zorle_termFalse;
    const char *names[] = {"a", "b", "c", "d", "e", "f"};
    for (const char *n : names) f = zt::XOR(f, zt::var(n));
    // Complement edges let a parity function use one node per variable, so six variables and the
    // constant make 7.
    EXPECT_EQ(Zorle_NodeNumber(f), 7);
    EXPECT_EQ(Zorle_NodeMaxLevel(f), 7);
    // Level k is visited 2^(k-1) times for k = 1..6, the constant 64 times
    // at level 7.
    float sum = 0.0f;
    int32_t visits = 0;
    for (int k = 1; k <= 6; ++k) {
        sum += static_cast<float>(k * (1 << (k - 1)));
        visits += 1 << (k - 1);
    }
    sum += 7.0f * 64.0f;
    visits += 64;
    // The figures here are 321 + 448 = 769 for the sum and 63 + 64 = 127 for the visits.
    EXPECT_FLOAT_EQ(Zorle_NodeAvgLevel(f), sum / static_cast<float>(visits));
}

TEST_F(Stats, NodeNumberRepairsEveryStamp) {
    restart({.block = 7});
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    const Zorle_Edge c = zt::var("c");
    const Zorle_Edge f = zt::OR(zt::AND(a, b), zt::XOR(b, c));
    (void)zt::AND(a, c); // not kept: the boundary of the next generation
    Zorle_IncCounter();
    Zorle_Fresh(f);
    const std::set<Zorle_Node *> nodes = reachable(f);
    // Both stamp lists are read by iterating the same set, so equal positions belong to the same
    // node.
    std::vector<int32_t> stamps;
    for (Zorle_Node *n : nodes) stamps.push_back(n->count);
    EXPECT_EQ(Zorle_NodeNumber(f), static_cast<int32_t>(nodes.size()));
    std::vector<int32_t> after;
    for (Zorle_Node *n : nodes) after.push_back(n->count);
    EXPECT_EQ(after, stamps);
    // The counted nodes survive the next collection.
    Zorle_Garbage();
    // Exactly one collection shows that none ran earlier, while f was being built and counted. A
    // stamp left complemented would match neither 0 nor the current count, and its node would be
    // lost here.
    EXPECT_EQ(Zorle_NodeTableGarbage(), 1);
    // Every generated node is either on the free list or in the table; the 1 taken off is the
    // constant, which no block supplied.
    EXPECT_EQ(zt::freeCount() + Zorle_NodeTableNum() - 1, Zorle_NodeTableGenerated());
    for (Zorle_Node *n : nodes) {
        bool isFree = false;
        for (Zorle_Node *p = zorleFreeNodes; p != nullptr; p = p->list) isFree |= p == n;
        EXPECT_FALSE(isFree);
    }
    EXPECT_EQ(Zorle_NodeNumber(f), static_cast<int32_t>(nodes.size()));
}

TEST_F(Stats, SelectionMarksReachableNodesOnce) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    const Zorle_Edge f = zt::OR(a, b);
    Zorle_NodeSelect(f);
    EXPECT_EQ(Zorle_isSelected(f), 1);
    EXPECT_EQ(Zorle_isSelected(b), 1);
    EXPECT_EQ(Zorle_isSelected(zorle_termTrue), 1);
    EXPECT_EQ(Zorle_isSelected(a), 0) << "a's node is not below a | b";
    // Counting from an already selected root enters only the root, then
    // repairs the whole selection.
    EXPECT_EQ(Zorle_NodeNumber(f), 1);
    EXPECT_EQ(Zorle_isSelected(b), 0);
    EXPECT_EQ(zorle_termTrue.node->count, 0);
    EXPECT_EQ(b.node->count, 0);
    EXPECT_EQ(f.node->count, 1);
}

// ---- the walks against their recursive definitions --------------------

// The walks as the interface defines them: a node, a recursive call for its
// else edge, a loop for its then edge.
namespace literal {

// Marks by complementing the stamp, which keeps the stamp recoverable and works for 0 too, since
// ~0 is -1. The root is entered even when marked; below it a marked node ends the branch, and
// unmarked nodes under it are not found.
void select(Zorle_Node *n) {
    while (n != nullptr) {
        if (n->count >= 0) n->count = ~n->count;
        if (n->elseEdge.node != nullptr && n->elseEdge.node->count >= 0) select(n->elseEdge.node);
        n = n->thenEdge.node;
        if (n == nullptr || n->count < 0) return;
    }
}

// The mirror of select: it follows marked nodes only, so marks that lie solely below an unmarked
// node stay.
void repair(Zorle_Node *n) {
    while (n != nullptr) {
        if (n->count < 0) n->count = ~n->count;
        if (n->elseEdge.node != nullptr && n->elseEdge.node->count < 0) repair(n->elseEdge.node);
        n = n->thenEdge.node;
        if (n == nullptr || n->count >= 0) return;
    }
}

// Counts the root unconditionally and every other node when it is first marked. The marks remain,
// so the caller has to run repair afterwards.
void number(Zorle_Node *n, int32_t &count) {
    while (n != nullptr) {
        if (n->count >= 0) n->count = ~n->count;
        ++count;
        if (n->elseEdge.node != nullptr && n->elseEdge.node->count >= 0) number(n->elseEdge.node, count);
        n = n->thenEdge.node;
        if (n == nullptr || n->count < 0) return;
    }
}

// There is no null test because the constant, stamped 0, ends every path first. A node that is
// fortified or current stops the walk, on the rule that everything below it is then in order as
// well.
void fresh(Zorle_Node *n) {
    while (n->count != 0 && n->count != zorleCount) {
        n->count = zorleCount;
        fresh(n->elseEdge.node);
        n = n->thenEdge.node;
    }
}

// Relies on the same rule as fresh: below a node stamped 0 everything is stamped 0. made counts
// only the nodes that were not fortified before, to match the rise of numf.
void fortify(Zorle_Node *n, int32_t &made) {
    while (n->count != 0) {
        n->count = 0;
        ++made;
        fortify(n->elseEdge.node, made);
        n = n->thenEdge.node;
    }
}

// Follows every path instead of marking nodes, so a shared node is visited once per path and the
// cost grows with the number of paths. level is passed by value, so the else branch cannot disturb
// the loop's own depth.
void maxLevel(const Zorle_Node *n, int32_t level, int32_t &deepest) {
    while (n != nullptr) {
        deepest = std::max(deepest, ++level);
        maxLevel(n->elseEdge.node, level, deepest);
        n = n->thenEdge.node;
    }
}

// A single-precision sum in the order of the walk, a 32-bit count.
void avgLevel(const Zorle_Node *n, int32_t level, int32_t &visits, float &sum) {
    while (n != nullptr) {
        ++level;
        ++visits;
        sum += static_cast<float>(level);
        avgLevel(n->elseEdge.node, level, visits, sum);
        n = n->thenEdge.node;
    }
}

float average(Zorle_Edge f) {
    int32_t visits = 0;
    float sum = 0.0f;
    // A null edge makes no visit, and the result is 0 / 0, not a number.
    avgLevel(f.node, 0, visits, sum);
    return sum / static_cast<float>(visits);
}

} // namespace literal

// Every node of the table and its stamp.
std::vector<std::pair<Zorle_Node *, int32_t>> stamps() {
    // The constant is in no chain and has to be added by hand. The order of the list follows
    // buckets and chains, so comparing two lists also notices a walk that moves nodes.
    std::vector<std::pair<Zorle_Node *, int32_t>> all{{zorle_termTrue.node, zorle_termTrue.node->count}};
    for (int32_t i = 0; i < zorleNodeTable.size; ++i)
        for (Zorle_Node *n = zorleNodeTable.table[i]; n != nullptr; n = n->next) all.emplace_back(n, n->count);
    return all;
}

// The saved pointers must still be valid, so no collection may run between stamps and restore.
// Only count is put back; numf, for one, is not.
void restore(const std::vector<std::pair<Zorle_Node *, int32_t>> &saved) {
    for (const auto &[n, count] : saved) n->count = count;
}

// From one state of the stamps, with some nodes selected, the package's walks
// leave exactly the stamps and give exactly the results of the recursive
// definitions.
TEST_F(Stats, WalksLeaveWhatTheRecursionLeaves) {
    // Room for every node made, so that no collection frees a function that
    // is still to be walked.
    restart({.block = 100003});
    std::mt19937_64 random(7);
    zt::RandomTables tables(11);
    const std::vector<Zorle_Edge> vars = zt::makeVariables();
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Zorle_Edge> functions;
        for (int i = 0; i < 6; ++i) functions.push_back(zt::build(tables.next()));
        Zorle_Fortify(functions[0]);
        Zorle_IncCounter();
        // The round now holds a mix of stamps: 0 for the first function, the current count for the
        // second and for the nodes built next, and older ones elsewhere, so that each branch of
        // the walks is taken.
        Zorle_Fresh(functions[1]);
        (void)zt::build(tables.next());

        const auto before = stamps();
        // The nodes to select first: about one in five.
        std::vector<Zorle_Node *> preselected;
        for (const auto &[n, count] : before)
            if (random() % 5 == 0) preselected.push_back(n);
        const auto preselect = [&] {
            for (Zorle_Node *n : preselected) Zorle_SelectNode(Zorle_Edge{n, 0});
        };
        // Runs the recursive definition first and keeps its result and stamps, then puts the same
        // starting state back for the package's walk. The lambdas may change stamps freely, since
        // each run begins with a restore.
        const auto compare = [&](const char *what, const std::function<int64_t()> &ours,
                                 const std::function<int64_t()> &theirs, bool selected) {
            SCOPED_TRACE(what);
            restore(before);
            if (selected) preselect();
            const int64_t expected = theirs();
            const auto expectedStamps = stamps();
            restore(before);
            if (selected) preselect();
            EXPECT_EQ(ours(), expected);
            EXPECT_EQ(stamps(), expectedStamps);
        };
        for (const Zorle_Edge f : functions) {
            Zorle_Node *n = f.node;
            compare(
                "select",
                [&] {
                    Zorle_NodeSelect(f);
                    return 0;
                },
                [&] {
                    literal::select(n);
                    return 0;
                },
                true);
            compare(
                "repair",
                [&] {
                    Zorle_NodeRepair(f);
                    return 0;
                },
                [&] {
                    literal::repair(n);
                    return 0;
                },
                true);
            compare(
                "number", [&] { return Zorle_NodeNumber(f); },
                [&] {
                    int32_t count = 0;
                    literal::number(n, count);
                    literal::repair(n);
                    return count;
                },
                true);
            compare(
                "fresh",
                [&] {
                    Zorle_Fresh(f);
                    return 0;
                },
                [&] {
                    literal::fresh(n);
                    return 0;
                },
                false);
            compare(
                "fortify",
                [&] {
                    // Only the rise of numf is compared, since restore resets the stamps but not
                    // this counter.
                    const int32_t numf = zorleNodeTable.numf;
                    Zorle_Fortify(f);
                    return zorleNodeTable.numf - numf;
                },
                [&] {
                    int32_t made = 0;
                    literal::fortify(n, made);
                    return made;
                },
                false);
            // The fortify run has just changed stamps, so the level measures start again from the
            // saved state.
            restore(before);
            int32_t deepest = 0;
            literal::maxLevel(n, 0, deepest);
            EXPECT_EQ(Zorle_NodeMaxLevel(f), deepest);
            // Sums this small are exact in single precision.
            EXPECT_EQ(Zorle_NodeAvgLevel(f), literal::average(f));
        }
        restore(before);
        Zorle_IncCounter();
    }
    // Confirms what the saved node pointers depend on: no node was freed in any round.
    EXPECT_EQ(zorleNodeTable.garbage, 0);
}

// Parity of n variables: level k is visited 2^(k-1) times and the constant
// 2^n times at level n + 1, so the visits are 2^(n+1) - 1 and the sum of
// levels n 2^(n+1) + 1, which single precision holds exactly up to n = 18.
TEST_F(Stats, AverageLevelOnBothSidesOfTwoToThe24) {
    Zorle_Edge f = zorle_termFalse;
    for (int n = 1; n <= 24; ++n) {
        f = zt::XOR(f, zt::var(("p" + std::to_string(n)).c_str()));
        if (n <= 18 || n == 20 || n == 24) {
            SCOPED_TRACE("parity of " + std::to_string(n));
            // int64_t{2} << n is 2^(n+1). For n = 18 the sum is 18 * 524288 + 1 = 9437185, below
            // 2^24 = 16777216; for n = 20 it is 41943041, above it.
            const int64_t visits = (int64_t{2} << n) - 1, sum = n * (int64_t{2} << n) + 1;
            // The quotient is formed in long double and rounded to single precision at the end, so
            // it does not carry the rounding of a running float sum.
            const float exact = static_cast<float>(static_cast<long double>(sum) / static_cast<long double>(visits));
            EXPECT_EQ(Zorle_NodeAvgLevel(f), exact);
            // Up to here every partial sum is a whole number below 2^24 and exact in a float, so
            // the order of additions cannot matter. Beyond it the literal sum may round, and only
            // the exact value is compared.
            if (n <= 18) {
                EXPECT_LT(sum, int64_t{1} << 24);
                EXPECT_EQ(Zorle_NodeAvgLevel(f), literal::average(f)) << "bit-identical to the single-precision sum";
            }
        }
    }
}

} // namespace
