// Find-or-add: canonical nodes, counters, chain order and placement, block
// growth and refreshing.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/invariants.hpp"
#include "support/package.hpp"

namespace {

// The suite of this file, on the package fixture.
class Unique : public zt::Package {};

const Zorle_Edge &T() { return zorle_termTrue; }
const Zorle_Edge &F() { return zorle_termFalse; }

// The nodes of bucket h in chain order.
std::vector<Zorle_Node *> chain(int32_t h) {
    std::vector<Zorle_Node *> nodes;
    for (Zorle_Node *n = zorleNodeTable.table[h]; n != nullptr; n = n->next) nodes.push_back(n);
    return nodes;
}

TEST_F(Unique, EqualSuccessorsReturnTheEdgeItself) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_NodeTable before = zorleNodeTable;
    EXPECT_EQ(Zorle_FoaNode(3, a, a), a);
    EXPECT_EQ(Zorle_FoaNode(3, Zorle_NOT(a), Zorle_NOT(a)), Zorle_NOT(a));
    EXPECT_EQ(zorleNodeTable.foa, before.foa + 2);
    EXPECT_EQ(zorleNodeTable.add, before.add);
    EXPECT_EQ(zorleNodeTable.num, before.num);
    EXPECT_EQ(zorleNodeTable.compare, before.compare);
}

TEST_F(Unique, EqualSuccessorsSkipTheCollectionCheck) {
    restart({.block = 2});
    const Zorle_Edge a = zt::var("a");
    (void)Zorle_FoaNode(2, F(), a);
    Zorle_IncCounter();
    ASSERT_GE(zorleNodeTable.num, zorleNodeTable.generated);
    ASSERT_NE(zorleFirstNewNode, zorleFreshNodes);
    EXPECT_EQ(Zorle_FoaNode(5, a, a), a);
    EXPECT_EQ(zorleNodeTable.garbage, 0);
}

TEST_F(Unique, SameTripleGivesSameNode) {
    const Zorle_Edge x = Zorle_FoaNode(1, F(), T());
    EXPECT_EQ(x.mark, 0);
    EXPECT_EQ(Zorle_NodeTableAdd(), 1);
    EXPECT_EQ(Zorle_FoaNode(1, F(), T()), x);
    EXPECT_EQ(Zorle_NodeTableAdd(), 1);
    EXPECT_EQ(Zorle_NodeTableFOA(), 2);
    EXPECT_EQ(Zorle_NodeTableNum(), 2);
    EXPECT_EQ(Zorle_NodeTableMax(), 2);
    // Swapped constants give the complement on the same node.
    EXPECT_EQ(Zorle_FoaNode(1, T(), F()), Zorle_NOT(x));
    EXPECT_EQ(Zorle_NodeTableAdd(), 1);
}

TEST_F(Unique, ThenEdgeIsNeverComplemented) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    const Zorle_Edge x = Zorle_FoaNode(1, b, Zorle_NOT(b));
    EXPECT_EQ(x.mark, 1);
    EXPECT_EQ(x.node->thenEdge, b);
    EXPECT_EQ(x.node->elseEdge, Zorle_NOT(b));
    const Zorle_Edge y = Zorle_FoaNode(1, Zorle_NOT(b), b);
    EXPECT_EQ(y, Zorle_NOT(x)) << "same node, opposite mark";
    EXPECT_EQ(y.node->elseEdge.node, y.node->thenEdge.node);
    EXPECT_NE(y.node->elseEdge.mark, y.node->thenEdge.mark);
    const Zorle_Edge z = Zorle_FoaNode(1, Zorle_NOT(a), Zorle_NOT(b));
    EXPECT_EQ(z.mark, 1);
    EXPECT_EQ(z.node->elseEdge, a);
    EXPECT_EQ(z.node->thenEdge, b);
    EXPECT_EQ(zt::checkInvariants({.ordered = false}), "");
}

TEST_F(Unique, HashValueZeroGoesToBucketOne) {
    // Choose v so that the sum of the addresses and v is a multiple of size.
    const Zorle_Edge a = zt::var("a");
    const uint64_t size = static_cast<uint64_t>(zorleNodeTable.size);
    const uint64_t sum = reinterpret_cast<uintptr_t>(F().node) + reinterpret_cast<uintptr_t>(a.node);
    const auto v = static_cast<Zorle_Variable>((size - sum % size) % size);
    const Zorle_Edge x = Zorle_FoaNode(v, F(), a);
    EXPECT_EQ(zorleNodeTable.table[0], nullptr);
    const auto one = chain(1);
    EXPECT_NE(std::find(one.begin(), one.end(), x.node), one.end());
}

TEST_F(Unique, ChainOrderAndCompareCount) {
    // With two buckets every node lies in bucket 1.
    restart({.block = 2});
    const Zorle_Edge a = zt::var("a"); // variable 1
    const Zorle_Edge b = zt::var("b"); // variable 2
    auto expectChain = [](std::vector<Zorle_Node *> expected) { EXPECT_EQ(chain(1), expected); };
    expectChain({b.node, a.node});

    const Zorle_Edge x = Zorle_FoaNode(1, F(), b); // a second node of variable 1
    expectChain({b.node, a.node, x.node});
    const Zorle_Edge y = Zorle_FoaNode(3, F(), a); // larger variables first
    expectChain({y.node, b.node, a.node, x.node});
    const Zorle_Edge z = Zorle_FoaNode(2, F(), a); // at the end of variable 2's run
    expectChain({y.node, b.node, z.node, a.node, x.node});

    // The prev of the first node designates the head slot.
    EXPECT_EQ(reinterpret_cast<char *>(y.node->prev) + offsetof(Zorle_Node, next),
              reinterpret_cast<char *>(&zorleNodeTable.table[1]));
    EXPECT_EQ(b.node->prev, y.node);

    // Found first in its bucket: nothing counted.
    int32_t before = Zorle_NodeTableCompare();
    EXPECT_EQ(Zorle_FoaNode(3, F(), a), y);
    EXPECT_EQ(Zorle_NodeTableCompare(), before);
    // Behind two nodes of larger variable and one mismatch of the same one.
    before = Zorle_NodeTableCompare();
    EXPECT_EQ(Zorle_FoaNode(2, F(), a), z);
    EXPECT_EQ(Zorle_NodeTableCompare(), before + 2);
    before = Zorle_NodeTableCompare();
    EXPECT_EQ(Zorle_FoaNode(1, F(), b), x);
    EXPECT_EQ(Zorle_NodeTableCompare(), before + 4);
    // A miss at the end of the chain passes every node.
    before = Zorle_NodeTableCompare();
    const Zorle_Edge w = Zorle_FoaNode(1, F(), z);
    EXPECT_EQ(Zorle_NodeTableCompare(), before + 5);
    expectChain({y.node, b.node, z.node, a.node, x.node, w.node});
    // A miss that stops at a node of smaller variable does not count it.
    before = Zorle_NodeTableCompare();
    const Zorle_Edge u = Zorle_FoaNode(2, F(), x);
    EXPECT_EQ(Zorle_NodeTableCompare(), before + 3);
    expectChain({y.node, b.node, z.node, u.node, a.node, x.node, w.node});
    EXPECT_EQ(zt::checkInvariants({.ordered = false}), "");
}

TEST_F(Unique, CompareCountsThreeBehindTwoLargerAndOneMismatch) {
    restart({.block = 2});
    const Zorle_Edge a = zt::var("a");
    (void)Zorle_FoaNode(4, F(), a);
    (void)Zorle_FoaNode(3, F(), a);
    (void)Zorle_FoaNode(2, F(), a);
    const Zorle_Edge target = Zorle_FoaNode(2, a, T());
    const int32_t before = Zorle_NodeTableCompare();
    EXPECT_EQ(Zorle_FoaNode(2, a, T()), target);
    EXPECT_EQ(Zorle_NodeTableCompare(), before + 3);
}

TEST_F(Unique, NodeListAppendsEveryNewNode) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge x = Zorle_FoaNode(1, a, T());
    EXPECT_EQ(zorleFirstNewNode, zorle_termTrue.node);
    EXPECT_EQ(zorle_termTrue.node->list, a.node);
    EXPECT_EQ(a.node->list, x.node);
    EXPECT_EQ(zorleNewNodes, x.node);
}

TEST_F(Unique, FreeListGrowsByBlocks) {
    restart({.block = 3});
    EXPECT_EQ(Zorle_NodeTableGenerated(), 3);
    zt::var("a");
    zt::var("b");
    zt::var("c");
    EXPECT_EQ(zorleFreeNodes, nullptr);
    EXPECT_EQ(Zorle_NodeTableBlockNumber(), 1);
    zt::var("d");
    EXPECT_EQ(Zorle_NodeTableBlockNumber(), 2);
    EXPECT_EQ(Zorle_NodeTableGenerated(), 6);
    EXPECT_EQ(Zorle_NodeTableNum(), 5);
    EXPECT_EQ(Zorle_NodeTableMax(), 5);
    EXPECT_EQ(zt::freeCount(), 2);
    EXPECT_EQ(Zorle_NodeTableGarbage(), 0) << "no generation was ever opened";
    EXPECT_EQ(zt::checkInvariants(), "");
}

TEST_F(Unique, ManyNodesWithoutGenerationsNeverCollect) {
    restart({.block = 7});
    const Zorle_Edge a = zt::var("a");
    Zorle_Edge f = a;
    for (int v = 2; v < 400; ++v) f = Zorle_FoaNode(v, f, zorle_termTrue);
    EXPECT_EQ(zorleNodeTable.garbage, 0);
    EXPECT_EQ(zorleNodeTable.num, 400);
    EXPECT_GE(zorleNodeTable.generated, 399);
}

TEST_F(Unique, FoundObsoleteNodeComesBackFresh) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    const Zorle_Edge x = Zorle_FoaNode(1, b, T());
    const Zorle_Edge y = Zorle_FoaNode(1, F(), x); // an unordered node is fine for find-or-add
    Zorle_IncCounter();
    ASSERT_EQ(Zorle_isOK(x), 0);
    Zorle_Fresh(x);
    ASSERT_EQ(Zorle_isOK(y), 0);
    EXPECT_EQ(Zorle_FoaNode(1, F(), x), y);
    EXPECT_EQ(y.node->count, zorleCount);
    EXPECT_EQ(zorleNodeTable.add, 4);
    (void)a;
}

TEST_F(Unique, FreshWalksOnlyNodesThatAreNotOK) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge x = Zorle_FoaNode(2, a, T());
    const Zorle_Edge y = Zorle_FoaNode(3, x, a);
    const Zorle_Edge z = Zorle_FoaNode(4, F(), x);
    Zorle_IncCounter();
    Zorle_IncCounter();
    EXPECT_EQ(zorleCount, 3);
    Zorle_Fresh(Zorle_NOT(y)); // marks play no part
    EXPECT_EQ(y.node->count, 3);
    EXPECT_EQ(x.node->count, 3);
    EXPECT_EQ(a.node->count, 0);
    EXPECT_EQ(z.node->count, 1) << "not below y";
    // The chains and the node list stay as they were.
    EXPECT_EQ(zorleNewNodes, z.node);
    EXPECT_EQ(zt::checkInvariants({.ordered = false}), "");
}

TEST_F(Unique, CountersWrapAround) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    zorleNodeTable.foa = INT32_MAX;
    zorleNodeTable.add = INT32_MAX;
    zorleIteCache.search = INT32_MAX;
    const Zorle_Edge ab = Zorle_ITE(a, b, zorle_termFalse); // one search, one find-or-add, one node
    EXPECT_EQ(zorleNodeTable.foa, INT32_MIN);
    EXPECT_EQ(zorleNodeTable.add, INT32_MIN);
    EXPECT_EQ(zorleIteCache.search, INT32_MIN);
    zorleNodeTable.numf = INT32_MAX;
    Zorle_Fortify(ab);
    EXPECT_EQ(zorleNodeTable.numf, INT32_MIN);
}

} // namespace
