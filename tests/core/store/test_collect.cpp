// Generations, fortifying and the collector.
#include <unordered_set>

#include "support/invariants.hpp"
#include "support/package.hpp"

namespace {

// The suite of this file, on the package fixture.
class Collect : public zt::Package {};

// Copies the free list as it stands, from zorleFreeNodes along list, into a set of addresses for
// membership tests. The set does not follow later changes, so it has to be taken anew after
// another collection. The walk ends only at a null link.
std::unordered_set<Zorle_Node *> freeSet() {
    std::unordered_set<Zorle_Node *> s;
    for (Zorle_Node *n = zorleFreeNodes; n != nullptr; n = n->list) s.insert(n);
    return s;
}

TEST_F(Collect, CollectionBeforeAnyGenerationDoesNothing) {
    zt::var("a");
    (void)Zorle_FoaNode(1, zorle_termTrue, zorle_termFalse);
    const Zorle_NodeTable before = zorleNodeTable;
    static int calls;
    // The callback is a lambda without captures, so its counter has to be static, and a static
    // keeps its value when the test is repeated in one process.
    calls = 0;
    Zorle_AddCache([] { ++calls; });
    // There is an unfortified node, but no Zorle_IncCounter has opened a second generation, so the
    // call does not even count as a collection.
    Zorle_Garbage();
    EXPECT_EQ(zorleNodeTable.garbage, 0);
    EXPECT_EQ(zorleNodeTable.num, before.num);
    EXPECT_EQ(calls, 0);
}

TEST_F(Collect, IncCounterOpensAGeneration) {
    const Zorle_Edge a = zt::var("a");
    Zorle_Node *last = zorleNewNodes;
    Zorle_IncCounter();
    EXPECT_EQ(zorleCount, 2);
    // The boundary is the last node on the list at the moment the generation opens.
    EXPECT_EQ(zorleFreshNodes, last);
    Zorle_IncCounter();
    EXPECT_EQ(zorleCount, 3);
    EXPECT_EQ(zorleFreshNodes, last) << "no node was made in between";
    // A variable's node is fortified from the start, so it stays OK through both steps without
    // being refreshed.
    EXPECT_EQ(Zorle_isOK(a), 1);
}

TEST_F(Collect, CollectionFreesWhatWasNeitherFortifiedNorRefreshed) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    const Zorle_Edge c = zt::var("c");
    const Zorle_Edge kept = zt::AND(a, b);   // refreshed after the change
    const Zorle_Edge dropped = zt::OR(b, c); // neither
    const Zorle_Edge fortified = zt::XOR(a, c);
    Zorle_Fortify(fortified);
    // Whatever node was made last before the step becomes the boundary, which the next collection
    // passes over. This extra node takes that place, so that the three above are really examined.
    // It puts variable 3 over c's own node, which is why the check below does not ask for variable
    // order.
    const Zorle_Edge boundary = Zorle_FoaNode(3, zorle_termFalse, Zorle_NOT(c));
    ASSERT_EQ(zorleNewNodes, boundary.node);
    const int32_t numBefore = Zorle_NodeTableNum();
    Zorle_IncCounter();
    Zorle_Fresh(kept);
    Zorle_Garbage();
    EXPECT_EQ(Zorle_NodeTableGarbage(), 1);
    const auto freed = freeSet();
    EXPECT_TRUE(freed.count(dropped.node));
    EXPECT_FALSE(freed.count(kept.node));
    EXPECT_FALSE(freed.count(fortified.node));
    EXPECT_FALSE(freed.count(boundary.node)) << "the boundary node is not examined";
    EXPECT_EQ(zorleFirstNewNode, boundary.node);
    // dropped is a single node; the other nodes of this run are kept.
    EXPECT_EQ(Zorle_NodeTableNum(), numBefore - 1);
    // The fortified function is still found by find-or-add.
    EXPECT_EQ(zt::XOR(a, c), fortified);
    EXPECT_EQ(zt::checkInvariants({.ordered = false}), "");
    // A second collection in this generation does nothing.
    Zorle_Garbage();
    EXPECT_EQ(Zorle_NodeTableGarbage(), 1);
}

TEST_F(Collect, RefreshedNodeMovesBehindTheNewOnes) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    const Zorle_Edge old = zt::AND(a, b);
    (void)zt::OR(a, b); // the boundary node
    Zorle_IncCounter();
    Zorle_Fresh(old);
    const Zorle_Edge young = zt::XOR(a, b);
    // old was refreshed before young was made and still ends up last, so it is the collection that
    // moves a surviving old node to the end of the list.
    Zorle_Garbage();
    EXPECT_EQ(zorleNewNodes, old.node);
    // Walk the node list: the boundary first, young before old.
    bool seenYoung = false;
    // The loop stops short of the last node, which is old, so young can only be seen if it lies
    // ahead of it.
    for (Zorle_Node *n = zorleFirstNewNode; n != zorleNewNodes; n = n->list) seenYoung |= n == young.node;
    EXPECT_TRUE(seenYoung);
}

TEST_F(Collect, ObsoleteBoundarySurvivesOneCollection) {
    // With five records to a block, a and the two nodes made below fit without filling it, so the
    // only collections are the two asked for.
    restart({.block = 5});
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge boundary = Zorle_FoaNode(1, Zorle_NOT(a), zorle_termTrue);
    Zorle_IncCounter();
    Zorle_Garbage();
    // Being passed over does not make the boundary OK: it is obsolete, but its record is not yet
    // free.
    EXPECT_EQ(Zorle_isOK(boundary), 0);
    EXPECT_FALSE(freeSet().count(boundary.node));
    (void)Zorle_FoaNode(2, a, zorle_termFalse);
    // The node just made is the new boundary, and the former one now lies ahead of it, among the
    // nodes to be examined.
    Zorle_IncCounter();
    Zorle_Garbage();
    EXPECT_TRUE(freeSet().count(boundary.node)) << "examined by the next generation's collection";
}

TEST_F(Collect, CollectionWithNothingToFreeStillRunsCallbacks) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    Zorle_Fortify(zt::AND(a, b));
    Zorle_IncCounter();
    static int calls;
    calls = 0;
    Zorle_AddCache([] { ++calls; });
    const int32_t num = zorleNodeTable.num;
    // A new generation is open, so this counts as a collection and the callback runs, although the
    // only candidate is fortified and num stays as it was.
    Zorle_Garbage();
    EXPECT_EQ(zorleNodeTable.garbage, 1);
    EXPECT_EQ(zorleNodeTable.num, num);
    EXPECT_EQ(calls, 1);
}

TEST_F(Collect, FreedRecordsAreReusedLastFreedFirst) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge x = Zorle_FoaNode(2, a, zorle_termTrue);
    const Zorle_Edge y = Zorle_FoaNode(3, a, zorle_termTrue);
    (void)Zorle_FoaNode(4, a, zorle_termTrue); // boundary
    Zorle_IncCounter();
    // The collection frees x and then y, in the order of the node list, and puts each at the head
    // of the free list, which then reads y, x. The fields have to be checked before the next
    // find-or-add, which takes y's record and overwrites them.
    Zorle_Garbage();
    EXPECT_EQ(zorleFreeNodes, y.node);
    EXPECT_EQ(y.node->list, x.node);
    EXPECT_EQ(y.node->count, 1) << "a freed record keeps its fields";
    EXPECT_EQ(Zorle_FoaNode(5, a, zorle_termTrue).node, y.node);
    EXPECT_EQ(Zorle_FoaNode(6, a, zorle_termTrue).node, x.node);
}

TEST_F(Collect, FindOrAddCollectsWhenTheBlocksAreFull) {
    restart({.block = 4});
    const Zorle_Edge a = zt::var("a");
    (void)Zorle_FoaNode(2, a, zorle_termTrue);
    (void)Zorle_FoaNode(3, a, zorle_termTrue);
    (void)Zorle_FoaNode(4, a, zorle_termTrue);
    // The constant is counted in num but takes no record of the block: a and three nodes fill the
    // four records, and num is 5.
    ASSERT_EQ(zorleNodeTable.num, 5);
    ASSERT_EQ(zorleNodeTable.generated, 4);
    Zorle_IncCounter();
    (void)Zorle_FoaNode(5, a, zorle_termTrue);
    EXPECT_EQ(zorleNodeTable.garbage, 1);
    EXPECT_EQ(zorleNodeTable.blocknumber, 1) << "freed records were reused";
    // The collection frees the nodes of variables 2 and 3 and passes over the boundary, that of
    // variable 4; with the new node, num is 5 - 2 + 1 = 4.
    EXPECT_EQ(zorleNodeTable.num, 4);
    EXPECT_EQ(zt::checkInvariants({.ordered = false}), "");
}

TEST_F(Collect, FortifyCountsEveryNodeMadePermanent) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    const Zorle_Edge c = zt::var("c");
    const Zorle_Edge f = zt::OR(zt::AND(a, b), c);
    // f has four nodes: one for a, one for b or c, c's own and the constant. Fortifying it
    // therefore adds 4 - 2 = 2. The conjunction of a and b was only a step on the way and is not
    // part of f.
    const int32_t nodes = Zorle_NodeNumber(f);
    Zorle_IncCounter();
    const int32_t numf = Zorle_NodeTableNumF();
    Zorle_Fortify(f); // fortifying an obsolete function is allowed
    // Every node of f but the constant and c's terminal was not fortified.
    EXPECT_EQ(Zorle_NodeTableNumF(), numf + nodes - 2);
    EXPECT_EQ(Zorle_isOK(f), 1);
    // An edge and its complement lead to the same node, so nothing is left to fortify.
    Zorle_Fortify(Zorle_NOT(f));
    EXPECT_EQ(Zorle_NodeTableNumF(), numf + nodes - 2) << "fortifying again changes nothing";
}

TEST_F(Collect, SelectedNodesCountAsObsolete) {
    const Zorle_Edge a = zt::var("a");
    (void)Zorle_FoaNode(2, a, zorle_termTrue);
    const Zorle_Edge x = Zorle_FoaNode(3, a, zorle_termTrue);
    (void)Zorle_FoaNode(4, a, zorle_termTrue);
    Zorle_IncCounter();
    Zorle_Fresh(x);
    // x is fresh and is not the boundary, so only the selection can make the collection free it.
    Zorle_SelectNode(x);
    Zorle_Garbage();
    EXPECT_TRUE(freeSet().count(x.node));
}

// 2^31 + 7 generations from start-up take zorleCount past INT32_MAX; the
// stamps are renumbered on the way, and every node keeps its state.
TEST_F(Collect, StatesOutliveTheLargestGeneration) {
    const Zorle_Edge a = zt::var("a"), b = zt::var("b"), c = zt::var("c");
    const Zorle_Edge kept = zt::AND(a, b);
    Zorle_Fortify(kept);
    const Zorle_Edge old = zt::OR(b, c);
    const int64_t generations = (int64_t{1} << 31) + 7;
    int64_t done = 0;
    // Counting from 1 without renumbering, zorleCount would now be 2^31 - 8, seven below
    // INT32_MAX, so the limit would be crossed within the sixteen steps that are left.
    for (; done < generations - 16; ++done) Zorle_IncCounter();

    // Over the last generations live is refreshed each time, and two nodes
    // stay selected: kept, fortified, and held, fresh when it was selected.
    const Zorle_Edge live = zt::XOR(a, c);
    const int32_t liveNodes = Zorle_NodeNumber(live);
    const Zorle_Edge held = zt::AND(b, Zorle_NOT(c));
    (void)zt::AND(a, c); // the boundary of the next collection
    Zorle_SelectNode(held);
    Zorle_SelectNode(kept);
    for (; done < generations; ++done) {
        Zorle_IncCounter();
        // Each step makes live obsolete, and it has to be refreshed before the next one.
        Zorle_Fresh(live);
    }
    Zorle_DeselectNode(held);
    Zorle_DeselectNode(kept);

    // The count must neither wrap below zero nor reach 0, the stamp that marks a fortified node.
    EXPECT_GT(zorleCount, 0);
    EXPECT_EQ(Zorle_isOK(kept), 1);
    EXPECT_EQ(kept.node->count, 0);
    EXPECT_EQ(Zorle_isOK(live), 1);
    EXPECT_EQ(Zorle_isOK(old), 0);
    // The selection kept held's old stamp, but did not refresh it: generations have passed since,
    // so it comes back obsolete.
    EXPECT_EQ(Zorle_isOK(held), 0);
    EXPECT_EQ(Zorle_NodeNumber(live), liveNodes);
    EXPECT_EQ(Zorle_isOK(live), 1) << "still fresh after the count";

    // The counter of nodes made is noted here so that the two lookups below can be shown to find
    // existing nodes.
    const int32_t made = zorleNodeTable.add;
    Zorle_Garbage();
    const std::unordered_set<Zorle_Node *> freed = freeSet();
    EXPECT_TRUE(freed.count(old.node));
    EXPECT_TRUE(freed.count(held.node));
    EXPECT_FALSE(freed.count(live.node));
    EXPECT_FALSE(freed.count(kept.node));
    EXPECT_EQ(zt::XOR(a, c), live);
    EXPECT_EQ(Zorle_FoaNode(1, zorle_termFalse, b), kept);
    EXPECT_EQ(zorleNodeTable.add, made) << "found, not made";
    EXPECT_EQ(zt::checkInvariants({.afterCollection = true}), "");
    // And on into the next generations.
    Zorle_IncCounter();
    // live was not refreshed in this generation, while kept needs no refreshing.
    EXPECT_EQ(Zorle_isOK(live), 0);
    EXPECT_EQ(Zorle_isOK(kept), 1);
}

} // namespace
