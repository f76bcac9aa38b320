// lifecycle.cpp -- start-up and shutdown of the package, the version string
// and the cache list of invalidation callbacks.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../ops/ops.hpp"
#include "../variables/variables.hpp"
#include "large_stack.hpp"
#include "store.hpp"
#include "walk_stack.hpp"

namespace zorle::core {

namespace {

// The configuration is taken as it is, but values outside the package's
// range are refused before anything changes.
void checkConfiguration() {
    if (zorleBlockSize < 2) configurationError("Zorle_Init", "zorleBlockSize", 2, zorleBlockSize);
    if (zorleIteCacheSize < 1) configurationError("Zorle_Init", "zorleIteCacheSize", 1, zorleIteCacheSize);
    if (zorleEAxCacheSize < 0) configurationError("Zorle_Init", "zorleEAxCacheSize", 0, zorleEAxCacheSize);
}

void startUp() {
    checkConfiguration();
    releaseVariableTable();

    // Buckets 0 .. size-1 and the constant node's slot, all empty.
    const int32_t size = zorleBlockSize;
    zorleNodeTable.size = size;
    zorleNodeTable.table =
        static_cast<Zorle_Node **>(allocateArray(static_cast<size_t>(size) + 1, sizeof(Zorle_Node *), true));
    if (zorleNodeTable.table == nullptr) memoryError("Zorle_Init (Node table): Out of memoy!\n");

    createVariableTable();

    auto *one = static_cast<Zorle_Node *>(std::malloc(sizeof(Zorle_Node)));
    if (one == nullptr) memoryError("Zorle_Init (Constant node): Out of memoy!\n");
    one->prev = one->next = one->list = nullptr;
    one->variable = 0;
    one->elseEdge = zorle_termNull;
    one->thenEdge = zorle_termNull;
    one->count = 0;
    zorleNodeTable.table[size] = one;
    zorle_termTrue = edge(one, 0);
    zorle_termFalse = edge(one, 1);

    zorleNodeTable.max = 1;
    zorleNodeTable.num = 1;
    zorleNodeTable.numf = 1;
    zorleNodeTable.foa = 0;
    zorleNodeTable.compare = 0;
    zorleNodeTable.add = 0;
    zorleNodeTable.garbage = 0;

    const int32_t records = zorleBlockSize;
    auto *block = static_cast<Zorle_Node *>(allocateArray(static_cast<size_t>(records), sizeof(Zorle_Node), false));
    if (block == nullptr) memoryError("Zorle_Init (Nodes): Out of memoy!\n");
    zorleFreeNodes = block;
    zorleNodeTable.blocktable = static_cast<Zorle_Node **>(std::malloc(sizeof(Zorle_Node *)));
    if (zorleNodeTable.blocktable == nullptr) memoryError("Zorle_Init (Block table): Out of memoy!\n");
    zorleNodeTable.blocktable[0] = block;

    zorleFirstNewNode = zorleFreshNodes = zorleNewNodes = one;
    zorleCount = 1;
    zorleNodeTable.generated = records;
    zorleNodeTable.blocknumber = 1;
    zorleCacheList = nullptr;

    iteCacheSetUp();
    eaxCacheSetUp();
    growthStartUp();

    // Everything is allocated; only now is the memory touched, so that a
    // start-up that cannot have it fails before it takes any.  The cleared
    // arrays are made present here rather than page by page inside the
    // first operations.
    linkRecords(block, records);
    prefaultArray(zorleNodeTable.table, (static_cast<size_t>(size) + 1) * sizeof(Zorle_Node *));
    prefaultArray(zorleIteCache.table, static_cast<size_t>(zorleIteCache.size) * sizeof(Zorle_IteEntry));
    prefaultArray(zorleEAxCache.table, static_cast<size_t>(zorleEAxCache.size) * sizeof(Zorle_EAxEntry));
}

void shutDown() noexcept {
    std::free(zorleNodeTable.table[zorleNodeTable.size]);
    for (int32_t i = 0; i < zorleNodeTable.blocknumber; ++i) releaseArray(zorleNodeTable.blocktable[i]);
    std::free(zorleNodeTable.blocktable);
    releaseArray(zorleNodeTable.table);
    for (Zorle_CacheListNode *c = zorleCacheList; c != nullptr;) {
        Zorle_CacheListNode *next = c->next;
        std::free(c);
        c = next;
    }
    iteCacheRelease();
    eaxCacheRelease();
    walkStack.release();
}

} // namespace

void addCache(Zorle_CacheCallback gc) {
    auto *node = static_cast<Zorle_CacheListNode *>(std::malloc(sizeof(Zorle_CacheListNode)));
    if (node == nullptr) {
        std::fputs("Zorle_AddCache: Out of memoy!\n", stdout);
        deep::exitProcess(1);
    }
    node->next = nullptr;
    node->gc = gc;
    Zorle_CacheListNode **link = &zorleCacheList;
    while (*link != nullptr) link = &(*link)->next;
    *link = node;
}

} // namespace zorle::core

extern "C" {

ZORLE_API void Zorle_Init(void) { zorle::core::startUp(); }

ZORLE_API void Zorle_Exit(void) { zorle::core::shutDown(); }

ZORLE_API char *Zorle_About(void) {
    char *copy = strdup(ZORLE_VERSION_STRING);
    if (copy == nullptr) zorle::core::memoryError("Zorle_About: Out of memoy!\n");
    return copy;
}

ZORLE_API void Zorle_AddCache(Zorle_CacheCallback gc) { zorle::core::addCache(gc); }

} // extern "C"
