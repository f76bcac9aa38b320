// Functions of a million levels and more, each test run on a thread whose
// stack is exactly 8 MiB, so that the outcome does not depend on ulimit -s:
// ITE, the one-variable operations, refreshing and fortifying, the graph
// measures; and the name lookups and chain figures at the same scale.
#include <pthread.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/package.hpp"
#include "support/threads.hpp"

namespace {

constexpr int32_t kLevels = 1000000;

// The variable table grows by one entry per variable, which the
// sanitizers' allocator does by copying it whole; so under the sanitizers
// the tests that make variables make fewer of them, still far more levels
// than an 8 MiB stack holds with instrumented frames.
#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t kVariableLevels = 10000;
#else
constexpr int32_t kVariableLevels = kLevels;
#endif

class Deep : public ::testing::Test {
protected:
    void SetUp() override { zt::start({.block = 1048573, .ite = 1048573}); }
    void TearDown() override {
        Zorle_Exit();
        zt::restoreDefaults();
    }
};

std::string nameOf(int32_t i) { return "x" + std::to_string(i); }

// Variables 1 .. n, called x1 .. xn.
void makeVariables(int32_t n) {
    for (int32_t i = 1; i <= n; ++i) (void)Zorle_FoaTerminal(nameOf(i).c_str());
}

// Where a chain goes on below each of its nodes: on the then side (the node
// is a conjunction), on the else side (a disjunction), or alternately.
enum class Side { then, otherwise, alternate };

bool goesOnThen(Side side, size_t i) { return side == Side::then || (side == Side::alternate && i % 2 == 0); }

// The chain through vars, top first, ending in bottom: node i is vars[i]
// joined with the rest on its side, the constant that leaves the rest alone
// on its other side.  Made by find-or-add alone, so a constant bottom makes
// the chain collapse wherever the connective allows.
Zorle_Edge chain(const std::vector<Zorle_Variable> &vars, Side side, Zorle_Edge bottom) {
    Zorle_Edge f = bottom;
    for (size_t i = vars.size(); i-- > 0;)
        f = goesOnThen(side, i) ? Zorle_FoaNode(vars[i], zorle_termFalse, f)
                                : Zorle_FoaNode(vars[i], f, zorle_termTrue);
    return f;
}

// The chain through vars, ending in the last variable alone.
Zorle_Edge chain(std::vector<Zorle_Variable> vars, Side side) {
    const Zorle_Variable last = vars.back();
    vars.pop_back();
    return chain(vars, side, Zorle_FoaNode(last, zorle_termFalse, zorle_termTrue));
}

std::vector<Zorle_Variable> range(Zorle_Variable first, int32_t step, int32_t count) {
    std::vector<Zorle_Variable> vars;
    for (int32_t i = 0; i < count; ++i) vars.push_back(first + i * step);
    return vars;
}

// The nodes of a chain, top first: each node's successor that is not the
// constant.
std::vector<Zorle_Node *> nodesOf(Zorle_Edge f) {
    std::vector<Zorle_Node *> nodes;
    for (Zorle_Node *n = f.node; n != zorle_termTrue.node;) {
        nodes.push_back(n);
        n = n->thenEdge.node != zorle_termTrue.node ? n->thenEdge.node : n->elseEdge.node;
    }
    return nodes;
}

const char *sideName(Side side) {
    switch (side) {
    case Side::then: return "then";
    case Side::otherwise: return "else";
    case Side::alternate: return "alternate";
    }
    return "?";
}

TEST_F(Deep, IteOfTwoInterleavedChains) {
    zt::onEightMiBStack([] {
        makeVariables(2 * kVariableLevels);
        // Both ways down: the recursion goes deep on its then side for
        // conjunctions and on its else side for disjunctions.
        for (const Side side : {Side::then, Side::otherwise}) {
            SCOPED_TRACE(sideName(side));
            const Zorle_Edge odd = chain(range(1, 2, kVariableLevels), side);
            const Zorle_Edge even = chain(range(2, 2, kVariableLevels), side);
            const Zorle_Edge both = chain(range(1, 1, 2 * kVariableLevels), side);
            const Zorle_Edge r = side == Side::then ? zt::AND(odd, even) : zt::OR(odd, even);
            EXPECT_EQ(r, both);
            EXPECT_EQ(zt::AND(Zorle_NOT(r), both), zorle_termFalse);
            EXPECT_EQ(Zorle_NodeNumber(r), 2 * kVariableLevels + 1);
            Zorle_IncCounter();
        }
    });
}

TEST_F(Deep, OneVariableOperationsOnAChain) {
    zt::onEightMiBStack([] {
        makeVariables(kVariableLevels + 1);
        const Zorle_Variable last = kVariableLevels, below = kVariableLevels + 1;
        const Zorle_Edge y = zorleVariableTable.table[below].term;
        for (const Side side : {Side::then, Side::otherwise, Side::alternate}) {
            SCOPED_TRACE(sideName(side));
            const std::vector<Zorle_Variable> vars = range(1, 1, kVariableLevels);
            const std::vector<Zorle_Variable> above(vars.begin(), vars.end() - 1);
            const Zorle_Edge f = chain(vars, side);
            // Every chain is monotone in its last variable.
            const Zorle_Edge one = chain(above, side, zorle_termTrue);
            const Zorle_Edge zero = chain(above, side, zorle_termFalse);
            EXPECT_EQ(Zorle_Restrict(f, last, 1), one);
            EXPECT_EQ(Zorle_Restrict(Zorle_NOT(f), last, 0), Zorle_NOT(zero));
            EXPECT_EQ(Zorle_E(f, last), one);
            EXPECT_EQ(Zorle_A(f, last), zero);
            EXPECT_EQ(Zorle_Compose(f, last, y), chain(above, side, y));
            Zorle_IncCounter();
        }
    });
}

TEST_F(Deep, FreshAndFortifyAfterANewGeneration) {
    zt::onEightMiBStack([] {
        Zorle_Variable first = 1;
        for (const Side side : {Side::then, Side::otherwise, Side::alternate}) {
            SCOPED_TRACE(sideName(side));
            // Find-or-add checks no variable, so the chain needs none; each
            // has variables of its own, so that no node is fortified before.
            const Zorle_Edge f = chain(range(first, 1, kLevels), side);
            first += kLevels;
            const std::vector<Zorle_Node *> nodes = nodesOf(f);
            ASSERT_EQ(nodes.size(), static_cast<size_t>(kLevels));
            Zorle_IncCounter();
            EXPECT_EQ(Zorle_isOK(f), 0);
            Zorle_Fresh(f);
            int32_t fresh = 0;
            for (const Zorle_Node *n : nodes) fresh += n->count == zorleCount;
            EXPECT_EQ(fresh, kLevels);

            Zorle_IncCounter();
            const int32_t numf = zorleNodeTable.numf;
            Zorle_Fortify(f);
            EXPECT_EQ(zorleNodeTable.numf - numf, kLevels);
            int32_t fortified = 0;
            for (const Zorle_Node *n : nodes) fortified += n->count == 0;
            EXPECT_EQ(fortified, kLevels);
            Zorle_Garbage();
            EXPECT_EQ(Zorle_isOK(f), 1);
        }
    });
}

TEST_F(Deep, MeasuresOfAChain) {
    zt::onEightMiBStack([] {
        const int64_t n = kLevels;
        for (const Side side : {Side::then, Side::otherwise, Side::alternate}) {
            SCOPED_TRACE(sideName(side));
            const Zorle_Edge f = chain(range(1, 1, kLevels), side);
            EXPECT_EQ(Zorle_NodeNumber(f), kLevels + 1);
            EXPECT_EQ(Zorle_isOK(f), 1) << "the count repairs its selection";
            EXPECT_EQ(Zorle_NodeMaxLevel(f), kLevels + 1);
            // Node i at level i, the constant once below each node but the
            // last and twice below the last.
            const int64_t visits = n + (n - 1) + 2;
            const int64_t sum = n * (n + 1) / 2 + (n * (n + 1) / 2 - 1) + 2 * (n + 1);
            EXPECT_EQ(Zorle_NodeAvgLevel(f),
                      static_cast<float>(static_cast<double>(sum) / static_cast<double>(visits)));

            Zorle_NodeSelect(f);
            int32_t selected = 0;
            for (const Zorle_Node *m : nodesOf(f)) selected += m->count < 0;
            EXPECT_EQ(selected, kLevels);
            EXPECT_EQ(Zorle_isSelected(zorle_termTrue), 1);
            Zorle_NodeRepair(f);
            int32_t repaired = 0;
            for (const Zorle_Node *m : nodesOf(f)) repaired += m->count == zorleCount;
            EXPECT_EQ(repaired, kLevels);
            EXPECT_EQ(zorle_termTrue.node->count, 0);
        }
    });
}

TEST_F(Deep, EveryNameFoundByItsIndex) {
    makeVariables(kVariableLevels);
    ASSERT_EQ(zorleVariableTable.size, kVariableLevels + 1);
    int32_t found = 0, again = 0;
    for (int32_t i = 1; i <= kVariableLevels; ++i) {
        const std::string name = nameOf(i);
        found += Zorle_FindTerminal(name.c_str()) == zorleVariableTable.table[i].term;
        again += Zorle_FoaTerminal(name.c_str()) == zorleVariableTable.table[i].term;
    }
    EXPECT_EQ(found, kVariableLevels);
    EXPECT_EQ(again, kVariableLevels);
    EXPECT_EQ(zorleVariableTable.size, kVariableLevels + 1) << "no name was made twice";
    for (const std::string &absent : {std::string("x0"), nameOf(kVariableLevels + 1), std::string("X1"),
                                      std::string("x01"), std::string(), std::string("x")})
        EXPECT_EQ(Zorle_FindTerminal(absent.c_str()), zorle_termNull) << absent;
    EXPECT_EQ(Zorle_FindTerminal("1"), zorle_termNull) << "the constant's entry";
}

// More than 2^24 nodes in chains: a single-precision sum of them would stop
// growing at 2^24.
TEST(DeepTable, AverageChainLengthPastTwoToThe24) {
    const int32_t made = (1 << 24) + (1 << 20);
    zt::start({.block = 4194301, .ite = 1, .eax = 0});
    zorleBlockSize = made - 4194301; // one more block holds the rest
    for (int32_t v = 1; v <= made; ++v) (void)Zorle_FoaNode(v, zorle_termFalse, zorle_termTrue);
    ASSERT_EQ(Zorle_NodeTableNum() - 1, made);
    const int32_t used = Zorle_ListUsed();
    EXPECT_EQ(Zorle_ListAvgLength(), static_cast<float>(static_cast<double>(made) / static_cast<double>(used)));
    Zorle_Exit();
    zt::restoreDefaults();
}

} // namespace
