// Failures that end the process at once: configuration values outside the
// package's range, and every allocation failure, made to happen by failing
// the n-th allocation.
#include <functional>
#include <string>

#ifdef ZORLE_NO_FAILING_ALLOC
namespace zt {
// Does nothing, so that the table below still compiles without the interposed allocator; the cases
// that depend on a failing allocation are then skipped in the test body.
inline void failAllocation(int) {}
} // namespace zt
#else
#include "support/failing_alloc.hpp"
#endif
#include "support/fatal.hpp"
#include "support/package.hpp"

namespace {

using zt::Pause;
using zt::Stream;

struct Case {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char *name;
    std::function<void()> body;
    // Differs from case to case: the Zorle_AddCache message is expected on out, the others on err.
    Stream stream;
    const char *text;
};

// Start-up with small caches, failing its n-th allocation.
void startFailing(int n) {
    zorleBlockSize = 11;
    zorleIteCacheSize = 7;
    zorleEAxCacheSize = 5;
    // Armed after the settings and directly before Zorle_Init, so that n counts from the first
    // allocation of Zorle_Init.
    zt::failAllocation(n);
    Zorle_Init();
}

// The Init rows from 1 to 10 follow the order in which Zorle_Init allocates. An allocation added,
// removed or moved there shifts n for the rows after it. Rows 2 and 3 expect the same text, so a
// swap of those two would go unnoticed.
const Case cases[] = {
    {"BlockSizeOne", [] { zt::start({.block = 1}); }, Stream::err,
     "Zorle_Init: zorleBlockSize must be at least 2, not 1!\n"},
    {"BlockSizeNegative", [] { zt::start({.block = -50021}); }, Stream::err,
     "Zorle_Init: zorleBlockSize must be at least 2, not -50021!\n"},
    {"IteCacheEmpty", [] { zt::start({.ite = 0}); }, Stream::err,
     "Zorle_Init: zorleIteCacheSize must be at least 1, not 0!\n"},
    {"EAxCacheNegative", [] { zt::start({.eax = -1}); }, Stream::err,
     "Zorle_Init: zorleEAxCacheSize must be at least 0, not -1!\n"},
    {"LaterBlockSizeZero",
     [] {
         zt::start({.block = 2});
         // Set after start-up, which accepted 2, so that the later check in Zorle_FoaNode is
         // reached: a and b use up the first block of 2, and c needs another.
         zorleBlockSize = 0;
         zt::var("a");
         zt::var("b");
         zt::var("c");
     },
     Stream::err, "Zorle_FoaNode: zorleBlockSize must be at least 1, not 0!\n"},

    {"InitBuckets", [] { startFailing(1); }, Stream::err, "Zorle_Init (Node table): Out of memoy!\n"},
    {"InitVariableTable", [] { startFailing(2); }, Stream::err, "Zorle_Init (Variable table): Out of memoy!\n"},
    {"InitConstantName", [] { startFailing(3); }, Stream::err, "Zorle_Init (Variable table): Out of memoy!\n"},
    {"InitConstantNode", [] { startFailing(4); }, Stream::err, "Zorle_Init (Constant node): Out of memoy!\n"},
    {"InitFirstBlock", [] { startFailing(5); }, Stream::err, "Zorle_Init (Nodes): Out of memoy!\n"},
    {"InitBlockTable", [] { startFailing(6); }, Stream::err, "Zorle_Init (Block table): Out of memoy!\n"},
    {"InitIteCache", [] { startFailing(7); }, Stream::err, "Zorle_Init (ITE CACHE): Out of memoy!\n"},
    {"InitIteCallback", [] { startFailing(8); }, Stream::out, "Zorle_AddCache: Out of memoy!\n"},
    {"InitEAxCache", [] { startFailing(9); }, Stream::err, "Zorle_Init (EAx CACHE): Out of memoy!\n"},
    {"InitEAxCallback", [] { startFailing(10); }, Stream::out, "Zorle_AddCache: Out of memoy!\n"},
    {"AddCache",
     [] {
         zt::start();
         zt::failAllocation(1);
         // Start-up is over before the failure is armed, so this registration's own allocation is
         // the one that fails.
         Zorle_AddCache([] {});
     },
     Stream::out, "Zorle_AddCache: Out of memoy!\n"},

    {"FoaNodeBlock",
     [] {
         zt::start({.block = 2});
         zt::var("a");
         zt::var("b");
         // Armed once a and b have filled the block of 2, so their allocations don't count and the
         // next node has to ask for a new block.
         zt::failAllocation(1);
         (void)Zorle_FoaNode(3, zorle_termFalse, zorle_termTrue);
     },
     Stream::err, "\nZORLE (Zorle_FoaNode): Out of memory error!\nCurrently, there exist 4 nodes.\n"},
    {"FoaNodeBlockTable",
     [] {
         zt::start({.block = 2});
         zt::var("a");
         zt::var("b");
         // Lets the first allocation for the new node pass and fails the second; the message is
         // the same as in the case above.
         zt::failAllocation(2);
         (void)Zorle_FoaNode(3, zorle_termFalse, zorle_termTrue);
     },
     Stream::err, "\nZORLE (Zorle_FoaNode): Out of memory error!\nCurrently, there exist 4 nodes.\n"},
    {"FoaTerminalTable",
     [] {
         zt::start();
         // Made before the failure is armed, which gives the 2 nodes in the message: the constant
         // and a.
         zt::var("a");
         zt::failAllocation(1);
         zt::var("b");
     },
     Stream::err, "\nZORLE (Zorle_FoaTerminal): Out of memory error!\nCurrently, there exist 2 nodes.\n"},
    {"FoaTerminalName",
     [] {
         zt::start();
         zt::failAllocation(2);
         zt::var("a");
     },
     Stream::err, "Zorle_FoaTerminal (name): Out of memoy!\n"},
    {"About",
     [] {
         zt::start();
         zt::failAllocation(1);
         (void)Zorle_About();
     },
     Stream::err, "Zorle_About: Out of memoy!\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class ImmediateFailure : public ::testing::TestWithParam<Case> {};

TEST_P(ImmediateFailure, EndsTheProcessAtOnce) {
    const Case &c = GetParam();
#ifdef ZORLE_NO_FAILING_ALLOC
    // The fragment is common to "memory" and "memoy", the two spellings in the table, and absent
    // from the texts about sizes, so the range cases still run.
    if (std::string(c.text).find("emo") != std::string::npos)
        GTEST_SKIP() << "allocation failures need the interposed allocator";
#endif
    zt::expectFatal(c.body, c.stream, c.text, Pause::no);
}

INSTANTIATE_TEST_SUITE_P(Fatal, ImmediateFailure, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(ImmediateFailure, AnEmptyQuantificationCacheIsNoFailure) {
    // Zero is the lowest size accepted here, where -1 ends the process; the ITE cache needs at
    // least 1.
    zt::start({.eax = 0});
    EXPECT_EQ(zorleEAxCache.size, 0);
    EXPECT_EQ(zorleEAxCache.table, nullptr);
    Zorle_Exit();
    // This test runs in the test process itself, so the changed size would otherwise carry over to
    // later tests.
    zt::restoreDefaults();
}

} // namespace
