// The store checkers of tests/support find what they are for: each case
// builds a small store, which must check clean, damages it in one way, and
// expects the checker to name that damage.
#include <cstddef>
#include <functional>
#include <string>

#include <gmock/gmock.h>

#include "support/creation_order.hpp"
#include "support/entries.hpp"
#include "support/invariants.hpp"
#include "support/package.hpp"

namespace {

using ::testing::HasSubstr;

// One bucket (size 2), blocks of two records, small caches: every node
// shares bucket 1 and records are spread over many blocks.
struct Scene {
    // Variables 1, 2 and 3, created in this order, so c is the lowest level.
    Zorle_Edge a, b, c;
    Zorle_Edge kept;     // fortified
    Zorle_Edge boundary; // the last node made before the new generation
    Zorle_Edge young;    // made in the new generation
};

// Starts the package anew and fills the store in a fixed order. The boundary has to be read before
// the counter steps, while it is still the last node made. young comes after the optional
// collection, so it belongs to the new generation either way, and after a collection it takes one
// of the freed records.
Scene build(bool collect) {
    Zorle_Exit();
    zt::start({.block = 2, .ite = 31, .eax = 7});
    Scene s;
    s.a = zt::var("a");
    s.b = zt::var("b");
    s.c = zt::var("c");
    s.kept = zt::AND(s.a, zt::OR(s.b, s.c));
    Zorle_Fortify(s.kept);
    (void)zt::XOR(s.a, zt::XOR(s.b, s.c)); // collectable
    (void)zt::AND(s.a, s.c);
    (void)zt::AND(s.b, s.c);
    s.boundary = {zorleNewNodes, 0};
    Zorle_IncCounter();
    if (collect) Zorle_Garbage();
    // Its else edge leads to b and its then edge to the constant; several cases below rely on this
    // shape.
    s.young = zt::OR(s.a, s.b);
    return s;
}

// Finds the link by its byte offset, so what n points to need only hold a pointer at that place.
Zorle_Node **nextSlot(Zorle_Node *n) {
    return reinterpret_cast<Zorle_Node **>(reinterpret_cast<char *>(n) + offsetof(Zorle_Node, next));
}

// Exchanges two neighbours p, q (q after p) of one chain.
void exchangeNeighbours(Zorle_Node *p, Zorle_Node *q) {
    // Both outer links are read before any is changed: before, p, q, after becomes before, q, p,
    // after. p->prev is written through unchecked, so it must not be null, while after is null at
    // the end of a chain.
    Zorle_Node *before = p->prev, *after = q->next;
    *nextSlot(before) = q;
    q->prev = before;
    q->next = p;
    p->prev = q;
    p->next = after;
    if (after != nullptr) after->prev = p;
}

// Gives null for an empty free list. The cases that write through the result therefore collect
// first, and call it before they bend the list, as a cycle would keep it from ending.
Zorle_Node *lastFree() {
    Zorle_Node *n = zorleFreeNodes;
    while (n != nullptr && n->list != nullptr) n = n->list;
    return n;
}

// Returns a reference, so that a case can overwrite an entry in place; i must be below the cache
// size, 31 in this scene.
Zorle_IteEntry &iteEntry(int i) { return static_cast<Zorle_IteEntry *>(zorleIteCache.table)[i]; }

// damage also runs the check, because the cases differ in the checker they call and in its
// options.
struct Case {
    const char *name;
    bool collect;                                     // collect right after the new generation
    std::function<std::string(const Scene &)> damage; // damages the store, returns the check
    const char *expected;                             // a part of the report; "" for none
};

std::string check(zt::CheckOptions options = {}) { return zt::checkInvariants(options); }

// Each case gets a scene of its own, so no damage has to be undone.
const Case cases[] = {
    {"SharedTriple", false,
     [](const Scene &s) {
         // The two nodes already share a variable and the single bucket, so the chain order stays
         // right and the repeated triple is what shows.
         s.young.node->variable = s.a.node->variable;
         s.young.node->elseEdge = s.a.node->elseEdge;
         s.young.node->thenEdge = s.a.node->thenEdge;
         return check();
     },
     "two nodes share a triple"},
    {"EqualSuccessors", false,
     [](const Scene &s) {
         s.young.node->elseEdge = s.young.node->thenEdge;
         return check();
     },
     "node with equal successors"},
    {"ComplementedThenEdge", false,
     [](const Scene &s) {
         s.young.node->thenEdge.mark = 1;
         return check();
     },
     "complemented then edge"},
    {"SuccessorAboveItsNode", false,
     [](const Scene &s) {
         s.kept.node->variable = s.c.node->variable; // its then edge leads to b's level
         return check();
     },
     "a successor not below its node"},
    {"ChainOutOfVariableOrder", false,
     [](const Scene &s) {
         // The chain runs from the highest variable to the lowest, and within one variable in the
         // order of making. c's node is the only one of variable 3 and b's the first of variable
         // 2, so they are neighbours, as the exchange requires.
         exchangeNeighbours(s.c.node, s.b.node);
         return check();
     },
     "chain out of variable order"},
    {"NumDoesNotCount", false,
     [](const Scene &) {
         // Only the counter is changed; the chains it is compared with stay intact.
         ++zorleNodeTable.num;
         return check();
     },
     "num is not the chain nodes plus the constant"},
    {"NumfDoesNotCount", false,
     [](const Scene &) {
         --zorleNodeTable.numf;
         return check();
     },
     "numf is not the number of fortified nodes"},
    {"FreeListCycle", true,
     [](const Scene &) {
         lastFree()->list = zorleFreeNodes;
         return check();
     },
     "the free list runs in a cycle"},
    {"LostRecord", true,
     [](const Scene &) {
         // The former head is now neither in a chain nor on the free list.
         zorleFreeNodes = zorleFreeNodes->list;
         return check();
     },
     "chains and free list do not account for every record"},
    {"FreeRecordInAChain", true,
     [](const Scene &s) {
         // A variable's node has left the node list, so its list field is free.
         lastFree()->list = s.a.node;
         // The null link ends the free list at a's node, so the checker meets a record that is in
         // both places and not a cycle.
         s.a.node->list = nullptr;
         return check();
     },
     "a free record is still in the table"},
    {"ObsoleteBehindTheBoundary", false,
     [](const Scene &s) {
         // young was made after the boundary, where nodes of an earlier generation have no place.
         s.young.node->count = zorleCount - 1;
         return check();
     },
     "an obsolete node behind zorleFreshNodes"},
    {"OffTheListNotFortified", true,
     [](const Scene &s) {
         // c's node is off the node list and fortified; the current stamp makes it look merely
         // fresh.
         s.c.node->count = zorleCount;
         return check();
     },
     "a node off the node list is not fortified"},
    {"NodeListCycle", false,
     [](const Scene &) {
         // A walk from the first node can now never reach the last.
         zorleFirstNewNode->list = zorleFirstNewNode;
         return check();
     },
     "the node list"},
    {"LiveNodeAboveAnObsoleteOne", false,
     [](const Scene &s) {
         s.young.node->elseEdge.node->count = zorleCount - 1; // b's node
         return check();
     },
     "a live node with a successor that is not OK"},
    {"NodeLeftSelected", false,
     [](const Scene &s) {
         Zorle_SelectNode(s.b);
         return check();
     },
     "a node left selected"},
    {"VariableNodeReplaced", false,
     [](const Scene &s) {
         // Entry 2 is b's; young depends on two variables and is not fortified.
         zorleVariableTable.table[2].term = s.young;
         return check();
     },
     "a variable's node is not the fortified node of the variable alone"},
    {"IteEntryNamesAFreeRecord", true,
     [](const Scene &s) {
         iteEntry(0) = {zorleFreeNodes, s.a.node, s.b.node, s.young, 0, 1};
         return check();
     },
     "a valid ITE entry names a free record"},
    {"QuantificationEntryNamesAFreeRecord", true,
     [](const Scene &s) {
         static_cast<Zorle_EAxEntry *>(zorleEAxCache.table)[3] = {s.a.node, 1, {zorleFreeNodes, 0}, 0, 1};
         return check();
     },
     "a valid quantification entry names a free record"},
    {"IteEntryNamesTheObsoleteBoundary", true,
     [](const Scene &s) {
         // The collection passed over the boundary, so its record is not free, yet the node is not
         // OK. Only the stricter rule, asked for by afterCollection, reports that; the next case
         // leaves the option out and the same entry passes.
         iteEntry(0) = {s.a.node, s.b.node, s.boundary.node, s.young, 0, 1};
         return check({.afterCollection = true});
     },
     "a valid ITE entry names a node that is not OK after a collection"},
    {"ObsoleteEntriesAreFineBeforeACollection", false,
     [](const Scene &s) {
         iteEntry(0) = {s.a.node, s.b.node, s.boundary.node, s.young, 0, 1};
         return check();
     },
     ""},
    {"IteEntryWithAWrongResult", false,
     [](const Scene &s) {
         // Whether a stored result is right is the business of zt::checkIteEntries, so this case
         // calls it in place of check.
         iteEntry(0) = {s.a.node, s.b.node, zorle_termTrue.node, s.young, 1, 1};
         return zt::checkIteEntries();
     },
     "an ITE entry holds a wrong result"},
    {"RunOutOfTheOrderOfMaking", false,
     [](const Scene &s) {
         zt::CreationOrder order;
         // The first call records the runs as they are, and the second must accept two nodes added
         // at the end of variable 2's run. Only then are the two exchanged, so the last call sees
         // a known order reversed. They must be direct neighbours for the exchange, hence the test
         // of next.
         std::string faults = order.observe();
         const Zorle_Edge first = Zorle_FoaNode(2, zorle_termTrue, s.c);
         const Zorle_Edge second = Zorle_FoaNode(2, Zorle_NOT(s.c), zorle_termTrue);
         faults += order.observe();
         if (!faults.empty() || first.node->next != second.node) return "a clean run? " + faults;
         exchangeNeighbours(first.node, second.node);
         return order.observe();
     },
     "a run of one variable out of the order of making"},
};

// GoogleTest finds this overload by argument type and prints the case's name as the parameter.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class Damage : public zt::Package, public ::testing::WithParamInterface<Case> {};

TEST_P(Damage, IsReported) {
    const Case &c = GetParam();
    const Scene s = build(c.collect);
    // Both checkers must be silent first, so that a later report can only come from the damage.
    ASSERT_EQ(check(), "") << "the store is not clean before the damage";
    ASSERT_EQ(zt::checkIteEntries(), "");
    if (c.collect) {
        // With two free records or more, the head and the last one are different records, and
        // taking one away does not empty the list.
        ASSERT_GE(zt::freeCount(), 2);
    }
    const std::string report = c.damage(s);
    // Every string contains the empty string, so HasSubstr would accept any report here; a case
    // that expects none needs an exact comparison.
    if (*c.expected == '\0')
        EXPECT_EQ(report, "");
    else
        EXPECT_THAT(report, HasSubstr(c.expected));
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Checker, Damage, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &test) { return std::string(test.param.name); });

} // namespace
