// Growth of the tables (zorle_growth.h): edges a client holds stay valid
// and keep their functions across rehashes, the statistics follow the new
// bucket count, the node blocks grow with the records there are, and
// nothing grows without the switch.  The oracle runs with growth are in
// test_oracle.cpp.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/invariants.hpp"
#include "support/package.hpp"
#include "support/random_function.hpp"
#include "support/truth.hpp"
#include "zorle.hpp" // the growth settings

namespace {

struct Held {
    Zorle_Edge edge;
    zt::Table table;
    Zorle_Variable variable;
    Zorle_Edge elseEdge, thenEdge;
};

class Growth : public ::testing::Test {
protected:
    void TearDown() override {
        Zorle_Exit();
        zorle_growth = {};
        zt::restoreDefaults();
    }

    // Functions from random tables until the unique table has grown times
    // times since start-up, or limit functions were made.
    std::vector<Held> growTo(int times, int limit = 20000) {
        std::vector<Held> made;
        int grown = 0;
        for (int i = 0; i < limit && grown < times; ++i) {
            const int32_t before = zorleNodeTable.size;
            const zt::Table t = tables_.next();
            const Zorle_Edge e = zt::build(t);
            made.push_back({e, t, e.node->variable, e.node->elseEdge, e.node->thenEdge});
            grown += zorleNodeTable.size != before;
        }
        EXPECT_EQ(grown, times) << "the table did not grow often enough";
        return made;
    }

    zt::RandomTables tables_{5};
};

// Every edge taken before a growth is the same edge afterwards: its node
// record has not moved or changed, it has its function, and find-or-add
// of its triple finds that very node.
TEST_F(Growth, EdgesHeldAcrossAGrowthStayValid) {
    zorle_growth.on = 1;
    zt::start({.block = 11, .ite = 11});
    zt::makeVariables();
    const std::vector<Held> before = growTo(1);
    const int32_t size = zorleNodeTable.size;
    growTo(3);
    ASSERT_GT(zorleNodeTable.size, size);
    for (const Held &h : before) {
        ASSERT_EQ(zt::tableOf(h.edge), h.table);
        if (h.edge.node == zorle_termTrue.node) continue;
        EXPECT_EQ(h.edge.node->variable, h.variable);
        EXPECT_EQ(h.edge.node->elseEdge, h.elseEdge);
        EXPECT_EQ(h.edge.node->thenEdge, h.thenEdge);
        EXPECT_EQ(Zorle_FoaNode(h.variable, h.elseEdge, h.thenEdge), (Zorle_Edge{h.edge.node, 0}));
    }
    EXPECT_EQ(zt::checkInvariants(), "");
}

// The steps of the bucket count: single ones (the next size of the series)
// in a table set small, and from the C++ package's starting size one for
// four times the records about to be in use (10007 records and a block of
// as many, which fills its huge page of 2 MiB with 29127: 156536, the next
// size 200003).
TEST_F(Growth, BucketStepsFollowTheTableSize) {
    zorle_growth.on = 1;
    zt::start({.block = 1009, .ite = 11});
    zt::makeVariables();
    growTo(1);
    EXPECT_EQ(zorleNodeTable.size, 3001) << "1009 records and a block of as many: the next size past 2018";
    Zorle_Exit();

    zt::start({.block = 10007, .ite = 11});
    zt::makeVariables();
    ASSERT_EQ(zorleNodeTable.size, 10007);
    growTo(1);
    EXPECT_EQ(zorleNodeTable.generated, 10007 + 29127);
    EXPECT_EQ(zorleNodeTable.size, 200003);
    EXPECT_EQ(zt::checkInvariants(), "");
}

// The figures walk the buckets there are now: more non-empty buckets than
// there were buckets at start-up, chain lengths that add up to the nodes,
// and the counters as the nodes made them.
TEST_F(Growth, StatisticsFollowTheGrownTable) {
    zorle_growth.on = 1;
    zt::start({.block = 11, .ite = 11});
    zt::makeVariables();
    growTo(4);
    const int32_t size = Zorle_NodeTableSize();
    EXPECT_EQ(size, zorleNodeTable.size);
    EXPECT_GT(size, 11);
    EXPECT_GT(Zorle_ListUsed(), 11) << "the figures walked only the first buckets";
    EXPECT_LE(Zorle_ListUsed(), size - 1);
    const double nodes = double(Zorle_NodeTableNum() - 1);
    EXPECT_NEAR(double(Zorle_ListAvgLength()) * Zorle_ListUsed(), nodes, nodes * 1e-5);
    EXPECT_GE(Zorle_ListMaxLength(), 1);
    EXPECT_EQ(Zorle_NodeTableNum() - 1, Zorle_NodeTableAdd()) << "nothing was collected";
    EXPECT_EQ(Zorle_NodeTableMax(), Zorle_NodeTableNum());
    EXPECT_GT(zorleIteCache.size, 11) << "the ITE table never grew";
    EXPECT_EQ(zt::checkInvariants(), "");
}

// With growth on, every further block holds at least half the records
// there were, and zorleBlockSize stays the least a block holds; a block of
// 256 KiB or more fills the huge pages it takes (2 MiB each) with records.
TEST_F(Growth, BlocksGrowWithTheRecords) {
    const auto expected = [](int32_t generated) {
        const int64_t want = std::max(97, generated / 2), bytes = want * int64_t{sizeof(Zorle_Node)};
        constexpr int64_t huge = int64_t{2} << 20;
        return bytes < huge / 8 ? want : (bytes + huge - 1) / huge * huge / int64_t{sizeof(Zorle_Node)};
    };
    bool filled = false;
    zorle_growth.on = 1;
    zt::start({.block = 97, .ite = 11});
    zt::makeVariables();
    int32_t blocks = zorleNodeTable.blocknumber, generated = zorleNodeTable.generated;
    for (int i = 0; i < 3000; ++i) {
        zt::build(tables_.next());
        if (zorleNodeTable.blocknumber == blocks) continue;
        ASSERT_EQ(zorleNodeTable.blocknumber, blocks + 1);
        const int32_t added = zorleNodeTable.generated - generated;
        EXPECT_EQ(added, expected(generated));
        filled = filled || added > std::max(97, generated / 2);
        blocks = zorleNodeTable.blocknumber;
        generated = zorleNodeTable.generated;
    }
    EXPECT_GE(blocks, 5);
    EXPECT_TRUE(filled) << "no block reached 256 KiB";
}

// The ITE table follows its lookups, not only the records: with blocks
// that never fill and no collection, the same few conjunctions asked for
// again and again hit often, and the table takes its entry per record by
// the start of a later call.  The results keep their functions throughout.
TEST_F(Growth, IteTableGrowsFromItsLookupsBeforeTheBlocksFill) {
    zorle_growth.on = 1;
    zt::start({.block = 20011, .ite = 11});
    zt::makeVariables();
    std::vector<Zorle_Edge> operands;
    std::vector<zt::Table> tables;
    for (int i = 0; i < 6; ++i) {
        tables.push_back(tables_.next());
        operands.push_back(zt::build(tables.back()));
    }
    for (int round = 0; round < 4; ++round)
        for (size_t i = 0; i < operands.size(); ++i)
            for (size_t j = 0; j < operands.size(); ++j) {
                const Zorle_Edge r = zt::XOR(operands[i], zt::AND(operands[j], operands[(i + j) % operands.size()]));
                ASSERT_EQ(zt::tableOf(r), tables[i] ^ (tables[j] & tables[(i + j) % tables.size()]));
            }
    ASSERT_EQ(zorleNodeTable.blocknumber, 1) << "the blocks filled: the test no longer shows the lookups' part";
    ASSERT_EQ(zorleNodeTable.garbage, 0);
    EXPECT_GE(zorleIteCache.find, zorleIteCache.search / 4);
    EXPECT_EQ(zorleIteCache.size, 20011) << "an entry per record, the size of the series at or below 20011";
    EXPECT_EQ(zt::checkInvariants(), "");
}

// A collection at full blocks pays when it frees a quarter of the nodes
// and at least as many bytes of records as it reads in the computed
// tables.  Everything made in one generation, with the blocks all but
// full, is left behind, and the blocks fill twice: the first time they
// always collect; the second time only when that collection paid, and
// otherwise a further block is taken (the records have not doubled
// since).  What decides is the ITE table's size beside the records that
// the first collection freed.
TEST_F(Growth, CollectsAtFullBlocksOnlyWhenThatPays) {
    struct Case {
        int32_t ite;
        bool collectsAgain;
    };
    for (const Case c : {Case{11, true}, Case{200003, false}}) {
        SCOPED_TRACE(c.ite);
        zorle_growth.on = 1;
        zt::start({.block = 1009, .ite = c.ite, .eax = 0});
        zt::makeVariables();
        while (zorleNodeTable.generated < 8000 || zorleNodeTable.num < zorleNodeTable.generated - 64)
            zt::build(tables_.next());
        ASSERT_EQ(zorleNodeTable.garbage, 0) << "one generation: nothing to collect";

        Zorle_IncCounter();
        const int32_t before = zorleNodeTable.num;
        while (zorleNodeTable.garbage == 0) zt::build(tables_.next());
        const int64_t freed = int64_t{before} - zorleNodeTable.num;
        const int64_t swept = int64_t{zorleIteCache.size} * int64_t{sizeof(Zorle_IteEntry)};
        ASSERT_GE(freed, before / 4);
        ASSERT_EQ(freed * int64_t{sizeof(Zorle_Node)} >= swept, c.collectsAgain) << freed << " freed, " << swept;

        Zorle_IncCounter();
        const int32_t records = zorleNodeTable.generated;
        while (zorleNodeTable.garbage == 1 && zorleNodeTable.generated == records) zt::build(tables_.next());
        if (c.collectsAgain) {
            EXPECT_EQ(zorleNodeTable.garbage, 2);
            EXPECT_EQ(zorleNodeTable.generated, records);
        } else {
            EXPECT_EQ(zorleNodeTable.garbage, 1);
            EXPECT_GT(zorleNodeTable.generated, records);
        }
        EXPECT_EQ(zt::checkInvariants(), "");
        Zorle_Exit();
        zorle_growth = {};
    }
    zt::start();
}

// The record defined and off, as in a program that links the companion
// library and never switches growth on: the sizes of the configuration
// globals for the whole run.
TEST_F(Growth, OffKeepsTheConfiguredSizes) {
    zt::start({.block = 11, .ite = 11});
    zt::makeVariables();
    for (int i = 0; i < 2000; ++i) zt::build(tables_.next());
    EXPECT_EQ(zorleNodeTable.size, 11);
    EXPECT_EQ(zorleIteCache.size, 11);
    EXPECT_EQ(zorleNodeTable.generated, 11 * zorleNodeTable.blocknumber);
    EXPECT_GT(zorleNodeTable.blocknumber, 100);
}

} // namespace
