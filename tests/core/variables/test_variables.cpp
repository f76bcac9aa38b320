// Variables: creation in order, lookup by name, names and orders.
#include <string>

#include "support/package.hpp"

namespace {

// The suite of this file, on the package fixture.
class Variables : public zt::Package {};

// The constant holds entry 0 of the table, so the first variable gets index 1 and the table size
// becomes 2. Orders start at 0, and the constant's order moves up to 1 to stay last.
TEST_F(Variables, FirstVariable) {
    const Zorle_Edge a = zt::var("a");
    EXPECT_EQ(a.mark, 0);
    EXPECT_EQ(Zorle_GetVariable(a), 1);
    EXPECT_EQ(Zorle_GetElse(a), zorle_termFalse);
    EXPECT_EQ(Zorle_GetThen(a), zorle_termTrue);
    EXPECT_EQ(Zorle_GetVariableOrder(a), 0);
    EXPECT_EQ(zorleVariableTable.table[0].order, 1);
    EXPECT_EQ(zorleNodeTable.numf, 2);
    // Count 0 marks a node kept for good; ordinary nodes carry the number of their generation,
    // which starts at 1.
    EXPECT_EQ(a.node->count, 0);
    // An assertion, because the next lines index entry 1.
    ASSERT_EQ(zorleVariableTable.size, 2);
    EXPECT_EQ(zorleVariableTable.table[1].term, a);
    EXPECT_EQ(zorleVariableTable.table[1].value, 0);
}

TEST_F(Variables, OrderIsCreationOrder) {
    const char *names[] = {"x", "y", "z", "w"};
    for (int i = 0; i < 4; ++i) {
        const Zorle_Edge e = zt::var(names[i]);
        // Index and order differ by one: "z" has i = 2, hence variable 3 and order 2.
        EXPECT_EQ(Zorle_GetVariable(e), i + 1);
        EXPECT_EQ(Zorle_GetVariableOrder(e), i);
        EXPECT_STREQ(Zorle_GetVariableName(e), names[i]);
        EXPECT_STREQ(Zorle_GetIthVariableName(i + 1), names[i]);
    }
    EXPECT_EQ(zorleVariableTable.table[0].order, 4);
    EXPECT_EQ(Zorle_GetVariableOrder(zorle_termTrue), 4) << "the constant lies below every variable";
    // False is the complement of true on the same node, so both constants share one name.
    EXPECT_STREQ(Zorle_GetVariableName(zorle_termFalse), "1");
    EXPECT_EQ(Zorle_GetVariableChar(zorle_termTrue), '1');
    EXPECT_STREQ(Zorle_GetIthVariableName(0), "1");
}

TEST_F(Variables, SameNameFindsTheSameVariable) {
    const Zorle_Edge a = zt::var("alpha");
    // A copy of the counters: a lookup that finds the name must reach neither find-or-add nor
    // fortifying.
    const Zorle_NodeTable before = zorleNodeTable;
    EXPECT_EQ(zt::var("alpha"), a);
    EXPECT_EQ(zorleVariableTable.size, 2);
    EXPECT_EQ(zorleNodeTable.foa, before.foa);
    EXPECT_EQ(zorleNodeTable.numf, before.numf);
    EXPECT_EQ(Zorle_FindTerminal("alpha"), a);
    EXPECT_EQ(Zorle_GetVariableChar(a), 'a');
}

TEST_F(Variables, FindDoesNotCreate) {
    zt::var("a");
    EXPECT_EQ(Zorle_FindTerminal("b"), zorle_termNull);
    EXPECT_EQ(zorleVariableTable.size, 2);
    // The constant's entry is found by its name and has no function.
    EXPECT_EQ(Zorle_FindTerminal("1"), zorle_termNull);
    // The name is already in the table, so its null function is returned and no variable is added.
    EXPECT_EQ(zt::var("1"), zorle_termNull);
    EXPECT_EQ(zorleVariableTable.size, 2);
}

TEST_F(Variables, NamesAreCaseSensitiveCopies) {
    std::string name = "Node";
    const Zorle_Edge upper = zt::var(name.c_str());
    // Changes the caller's buffer in place; a table that kept the pointer would now show "node"
    // for the first variable too.
    name[0] = 'n';
    const Zorle_Edge lower = zt::var(name.c_str());
    EXPECT_NE(upper, lower);
    EXPECT_STREQ(Zorle_GetVariableName(upper), "Node") << "the table keeps its own copy";
    EXPECT_STREQ(Zorle_GetVariableName(lower), "node");
}

TEST_F(Variables, TerminalsSurviveGenerationsAndCollections) {
    restart({.block = 3});
    const Zorle_Edge a = zt::var("a");
    const Zorle_Edge b = zt::var("b");
    for (int round = 0; round < 5; ++round) {
        (void)zt::AND(a, b);
        (void)zt::OR(a, b);
        // The generation must be opened before collecting, since the results just dropped still
        // belong to the current one and would not be freed.
        Zorle_IncCounter();
        Zorle_Garbage();
    }
    // Without a collection having run, the checks below would prove nothing.
    EXPECT_GT(zorleNodeTable.garbage, 0);
    EXPECT_EQ(Zorle_isOK(a), 1);
    EXPECT_EQ(Zorle_isOK(b), 1);
    EXPECT_EQ(zt::var("a"), a);
    EXPECT_EQ(Zorle_GetVariable(b), 2);
}

TEST_F(Variables, TerminalCreatedUnderCollection) {
    // The node for a new variable may be made while the collector is due.
    restart({.block = 2});
    // With blocks of two records, this variable and the next node use up the free list; the
    // constant takes no record from it.
    const Zorle_Edge a = zt::var("a");
    (void)Zorle_FoaNode(1, zorle_termFalse, Zorle_NOT(a));
    // Makes the unfortified node obsolete, so that creating b finds no free record but something
    // to reclaim, and collects once.
    Zorle_IncCounter();
    const Zorle_Edge b = zt::var("b");
    EXPECT_EQ(zorleNodeTable.garbage, 1);
    EXPECT_EQ(Zorle_isOK(b), 1);
    // The table must hold the node made after the collection.
    EXPECT_EQ(zorleVariableTable.table[2].term, b);
    EXPECT_EQ(zt::AND(a, b).node->variable, 1);
}

} // namespace
