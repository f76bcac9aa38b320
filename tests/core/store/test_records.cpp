// Edge and node accessors, the constant edges and node selection.
#include "support/package.hpp"

namespace {

// The suite of this file, on the package fixture.
class Records : public zt::Package {};

// True and false share one node and differ only in the mark, so comparing node pointers alone
// cannot tell them apart.
TEST_F(Records, ConstantEdges) {
    ASSERT_NE(zorle_termTrue.node, nullptr);
    EXPECT_EQ(zorle_termTrue.node, zorle_termFalse.node);
    EXPECT_EQ(zorle_termTrue.mark, 0);
    EXPECT_EQ(zorle_termFalse.mark, 1);
    EXPECT_EQ(zorle_termNull.node, nullptr);
    EXPECT_EQ(zorle_termNull.mark, 0);
    EXPECT_EQ(zorleNodeTable.table[zorleNodeTable.size], zorle_termTrue.node);
    EXPECT_EQ(Zorle_isOK(zorle_termTrue), 1);
    EXPECT_EQ(Zorle_isOK(zorle_termFalse), 1);
    // The constant has no successors; the accessors answer with the null edge, and its variable
    // index is 0.
    EXPECT_EQ(Zorle_GetThen(zorle_termTrue), zorle_termNull);
    EXPECT_EQ(Zorle_GetElse(zorle_termFalse), zorle_termNull);
    EXPECT_EQ(Zorle_GetVariable(zorle_termTrue), 0);
}

TEST_F(Records, NotAndTransferMark) {
    const Zorle_Edge a = zt::var("a");
    EXPECT_EQ(Zorle_NOT(zorle_termTrue), zorle_termFalse);
    EXPECT_EQ(Zorle_NOT(zorle_termFalse), zorle_termTrue);
    EXPECT_EQ(Zorle_NOT(Zorle_NOT(a)), a);
    EXPECT_NE(Zorle_NOT(a), a);
    for (const Zorle_Edge e : {a, Zorle_NOT(a), zorle_termTrue, zorle_termFalse}) {
        EXPECT_EQ(Zorle_TransferMark(e, 0), e);
        // Marks combine by exclusive or: transferring 1 to zorle_termFalse, whose mark is 1, gives
        // mark 0, which is zorle_termTrue.
        EXPECT_EQ(Zorle_TransferMark(e, 1), Zorle_NOT(e));
    }
}

TEST_F(Records, AccessorsReadTheStoredEdges) {
    const Zorle_Edge a = zt::var("a");
    EXPECT_EQ(Zorle_GetElse(a), zorle_termFalse);
    EXPECT_EQ(Zorle_GetThen(a), zorle_termTrue);
    // The complement's mark is not applied to the stored successors.
    EXPECT_EQ(Zorle_GetElse(Zorle_NOT(a)), zorle_termFalse);
    // The then cofactor of NOT a is false, yet the accessor returns true. A caller that wants the
    // cofactor must transfer the edge's mark to the result itself.
    EXPECT_EQ(Zorle_GetThen(Zorle_NOT(a)), zorle_termTrue);
    EXPECT_EQ(Zorle_GetVariable(Zorle_NOT(a)), 1);
}

// Selection stores the bitwise complement of count, so a negative count means selected. Plain
// negation would not do, because the constant's count of 0 would stay 0.
TEST_F(Records, SelectAndDeselect) {
    const Zorle_Edge one = zorle_termTrue;
    Zorle_SelectNode(one);
    EXPECT_EQ(one.node->count, -1);
    EXPECT_EQ(Zorle_isSelected(one), 1);
    EXPECT_EQ(Zorle_isOK(one), 0) << "a selected node is not OK";
    // The complement must be taken only when count is not yet negative; a second flip would undo
    // the selection.
    Zorle_SelectNode(one);
    EXPECT_EQ(one.node->count, -1) << "selecting twice changes nothing";
    Zorle_DeselectNode(one);
    EXPECT_EQ(one.node->count, 0);
    Zorle_DeselectNode(one);
    EXPECT_EQ(one.node->count, 0) << "deselecting an unselected node changes nothing";
    EXPECT_EQ(Zorle_isSelected(one), 0);

    const Zorle_Edge x = Zorle_FoaNode(5, zorle_termFalse, zorle_termTrue);
    ASSERT_EQ(x.node->count, 1);
    Zorle_SelectNode(x);
    // ~1 is -2, and deselecting complements it back to 1, so the node's age survives the
    // selection.
    EXPECT_EQ(x.node->count, ~1);
    Zorle_DeselectNode(x);
    EXPECT_EQ(x.node->count, 1);
}

TEST_F(Records, ObsoleteNodesStillAnswerAccessors) {
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge x = Zorle_FoaNode(7, zorle_termFalse, a);
    // Moves the counter past the 1 stored in x, which makes x obsolete. No collection follows, so
    // its record is still intact and the accessors can read it.
    Zorle_IncCounter();
    EXPECT_EQ(Zorle_isOK(x), 0);
    EXPECT_EQ(Zorle_GetThen(x), a);
    EXPECT_EQ(Zorle_GetElse(x), zorle_termFalse);
    EXPECT_EQ(Zorle_GetVariable(x), 7);
    EXPECT_EQ(Zorle_isOK(a), 1) << "variables are fortified";
}

} // namespace
