// Start-up, shutdown, restart, the version string and the cache list.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/package.hpp"

namespace {

// The suite of this file, on the package fixture.
class Lifecycle : public zt::Package {};

// Follows the next links from the head, so the vector keeps the list's order; an empty list gives
// an empty vector.
std::vector<Zorle_CacheCallback> callbacks() {
    std::vector<Zorle_CacheCallback> list;
    for (Zorle_CacheListNode *c = zorleCacheList; c != nullptr; c = c->next) list.push_back(c->gc);
    return list;
}

// The constant node already counts in num, max and numf, but not in generated, which covers only
// the records that come in blocks.
TEST_F(Lifecycle, StateRightAfterStartUp) {
    EXPECT_EQ(zorleNodeTable.size, ZORLE_DEFAULT_BLOCK_SIZE);
    EXPECT_EQ(zorleNodeTable.num, 1);
    EXPECT_EQ(zorleNodeTable.max, 1);
    EXPECT_EQ(zorleNodeTable.numf, 1);
    EXPECT_EQ(zorleNodeTable.foa, 0);
    EXPECT_EQ(zorleNodeTable.compare, 0);
    EXPECT_EQ(zorleNodeTable.add, 0);
    EXPECT_EQ(zorleNodeTable.garbage, 0);
    EXPECT_EQ(zorleNodeTable.generated, ZORLE_DEFAULT_BLOCK_SIZE);
    EXPECT_EQ(zorleNodeTable.blocknumber, 1);
    // No record has been handed out yet, so the free list still starts at the first record of the
    // first block.
    EXPECT_EQ(zorleNodeTable.blocktable[0], zorleFreeNodes);
    EXPECT_EQ(zorleCount, 1);
    ASSERT_EQ(zorleVariableTable.size, 1);
    EXPECT_STREQ(zorleVariableTable.table[0].name, "1");
    EXPECT_EQ(zorleVariableTable.table[0].order, 0);
    EXPECT_EQ(zorleVariableTable.table[0].term, zorle_termNull);
    EXPECT_EQ(zorleVariableTable.table[0].value, 1);
    Zorle_Node *one = zorle_termTrue.node;
    // The constant is the only node so far, so all three list pointers must meet at it.
    EXPECT_EQ(zorleFirstNewNode, one);
    EXPECT_EQ(zorleFreshNodes, one);
    EXPECT_EQ(zorleNewNodes, one);
    EXPECT_EQ(one->count, 0);
    // Stops short of table[size], because that slot holds the constant node and is not a bucket.
    for (int32_t i = 0; i < zorleNodeTable.size; ++i) ASSERT_EQ(zorleNodeTable.table[i], nullptr) << i;

    EXPECT_EQ(zorleIteCache.size, ZORLE_DEFAULT_ITE_CACHE_SIZE);
    EXPECT_EQ(zorleEAxCache.size, ZORLE_DEFAULT_EAX_CACHE_SIZE);
    EXPECT_EQ(zorleIteCache.search + zorleIteCache.find + zorleIteCache.overwrite, 0);
    EXPECT_EQ(zorleEAxCache.search + zorleEAxCache.find + zorleEAxCache.overwrite, 0);
    const auto *ite = static_cast<const Zorle_IteEntry *>(zorleIteCache.table);
    const auto *eax = static_cast<const Zorle_EAxEntry *>(zorleEAxCache.table);
    // Only every 997th entry is sampled, which can step over the last one, so the last entry of
    // each cache is checked by itself below.
    for (int32_t i = 0; i < zorleIteCache.size; i += 997) ASSERT_EQ(ite[i].ok, 0);
    for (int32_t i = 0; i < zorleEAxCache.size; i += 997) ASSERT_EQ(eax[i].ok, 0);
    EXPECT_EQ(ite[zorleIteCache.size - 1].ok, 0);
    EXPECT_EQ(eax[zorleEAxCache.size - 1].ok, 0);
}

TEST_F(Lifecycle, TwoCacheCallbacksAfterStartUp) {
    const auto list = callbacks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(list[0], list[1]);
}

// The lambdas capture nothing and reach the counters because these are static. Statics outlive a
// run of the test, hence the reset first; -1 stands for a callback that has not run.
TEST_F(Lifecycle, AddCacheAppends) {
    static int calls[2];
    static int order;
    order = 0;
    calls[0] = calls[1] = -1;
    Zorle_AddCache([] { calls[0] = order++; });
    Zorle_AddCache([] { calls[1] = order++; });
    const auto list = callbacks();
    ASSERT_EQ(list.size(), 4u);
    // The collector runs them in registration order.
    zt::var("a");
    Zorle_IncCounter();
    (void)Zorle_FoaNode(9, zorle_termFalse, zorle_termTrue);
    // Makes the node just built obsolete, so the collection has something to reclaim; the variable
    // "a" is fortified and stays.
    Zorle_IncCounter();
    Zorle_Garbage();
    // The values 0 and 1 prove the order and also that each callback ran once, since a second run
    // would have stored a number of 2 or more.
    EXPECT_EQ(calls[0], 0);
    EXPECT_EQ(calls[1], 1);
}

// Leaves two variables and a third callback behind before the exit, so anything that outlived it
// would show in the counts below.
TEST_F(Lifecycle, RestartBuildsEverythingAnew) {
    zt::var("a");
    zt::var("b");
    Zorle_AddCache([] {});
    Zorle_Exit();
    zt::start({.block = 101, .ite = 11, .eax = 0});
    EXPECT_EQ(zorleNodeTable.num, 1);
    EXPECT_EQ(zorleNodeTable.size, 101);
    EXPECT_EQ(zorleNodeTable.generated, 101);
    EXPECT_EQ(zorleIteCache.size, 11);
    EXPECT_EQ(zorleEAxCache.size, 0);
    EXPECT_EQ(zorleCount, 1);
    ASSERT_EQ(zorleVariableTable.size, 1);
    EXPECT_STREQ(zorleVariableTable.table[0].name, "1");
    EXPECT_EQ(zorleVariableTable.table[0].order, 0);
    // Both callbacks are registered even though the quantification cache has size 0.
    EXPECT_EQ(callbacks().size(), 2u);
    EXPECT_EQ(Zorle_FindTerminal("a"), zorle_termNull);
    EXPECT_EQ(zorleNodeTable.table[101], zorle_termTrue.node);
    // An empty quantification cache still takes part in collections.
    zt::var("a");
    Zorle_IncCounter();
    Zorle_Garbage();
    // The count of collections starts again from zero with the restart, so this is the first.
    EXPECT_EQ(zorleNodeTable.garbage, 1);
}

// With two buckets the array has three slots: 0 and 1 are empty buckets, and 2 holds the constant
// node.
TEST_F(Lifecycle, BlockSizeTwoLayout) {
    restart({.block = 2});
    EXPECT_EQ(zorleNodeTable.size, 2);
    EXPECT_EQ(zorleNodeTable.table[0], nullptr);
    EXPECT_EQ(zorleNodeTable.table[1], nullptr);
    EXPECT_EQ(zorleNodeTable.table[2], zorle_termTrue.node);
    Zorle_Node *block = zorleNodeTable.blocktable[0];
    EXPECT_EQ(zorleFreeNodes, block);
    // The free records are chained through list in address order, and null ends the chain.
    EXPECT_EQ(block[0].list, &block[1]);
    EXPECT_EQ(block[1].list, nullptr);
    EXPECT_EQ(zorleNodeTable.generated, 2);
}

// The constant node's slot follows the last bucket; where it starts a page
// (bucket counts that are multiples of 512), making the array present at
// start-up must leave it alone.
TEST_F(Lifecycle, ConstantSlotSurvivesStartUpAtEverySize) {
    // With eight-byte pointers, 512 buckets fill 4096 bytes, so in an array that starts on a page,
    // slot 512 opens the next one. 511 and 65537 put the slot inside a page instead.
    for (const int32_t size : {511, 512, 1024, 4096, 65536, 65537}) {
        restart({.block = size});
        ASSERT_EQ(zorleNodeTable.table[size], zorle_termTrue.node) << size << " buckets";
        for (int32_t i = 0; i < size; ++i) ASSERT_EQ(zorleNodeTable.table[i], nullptr) << "bucket " << i;
    }
}

// The block size is read again whenever a further block is made, while the bucket count stays as
// start-up set it.
TEST_F(Lifecycle, BlockSizeAssignedAfterStartUpSizesLaterBlocks) {
    restart({.block = 2});
    // Has no effect until the two records of the first block are taken, which "a" and "b" do.
    zorleBlockSize = 5;
    EXPECT_EQ(zorleNodeTable.size, 2);
    zt::var("a");
    zt::var("b");
    EXPECT_EQ(zorleNodeTable.blocknumber, 1);
    zt::var("c"); // the first block is used up
    EXPECT_EQ(zorleNodeTable.blocknumber, 2);
    EXPECT_EQ(zorleNodeTable.generated, 2 + 5);
    EXPECT_EQ(zorleNodeTable.size, 2);
    Zorle_Node *block = zorleNodeTable.blocktable[1];
    // Entry 0 of the variable table is the constant, so "c" is entry 3. It takes record 0 of the
    // new block and leaves records 1 to 4 on the free list.
    EXPECT_EQ(zorleVariableTable.table[3].term.node, &block[0]);
    EXPECT_EQ(zorleFreeNodes, &block[1]);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(block[i].list, &block[i + 1]);
    EXPECT_EQ(block[4].list, nullptr);

    // Blocks of one record each.
    zorleBlockSize = 1;
    // These four use up the records left from the block of five, so only "h" needs a new block: 2
    // + 5 + 1 = 8 records. That block's single record goes to "h" at once, which leaves the free
    // list empty.
    for (const char *name : {"d", "e", "f", "g"}) zt::var(name);
    EXPECT_EQ(zorleNodeTable.blocknumber, 2);
    zt::var("h");
    EXPECT_EQ(zorleNodeTable.blocknumber, 3);
    EXPECT_EQ(zorleNodeTable.generated, 8);
    EXPECT_EQ(zorleNodeTable.blocktable[2][0].list, nullptr);
    EXPECT_EQ(zorleFreeNodes, nullptr);
}

// Each call allocates a string that the caller owns and must free.
TEST_F(Lifecycle, AboutReturnsSeparateCopies) {
    char *first = Zorle_About();
    char *second = Zorle_About();
    EXPECT_STREQ(first, "1.0");
    EXPECT_STREQ(second, "1.0");
    EXPECT_NE(first, second);
    // Writing into one copy would show up in the third call's text if the calls shared a buffer.
    first[0] = 'x';
    char *third = Zorle_About();
    EXPECT_STREQ(third, "1.0");
    std::free(first);
    std::free(second);
    std::free(third);
}

} // namespace
