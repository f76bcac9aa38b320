// Failures that end the process at once: configuration values outside the
// package's range, and every allocation failure, made to happen by failing
// the n-th allocation.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <string>

#ifdef ZORLE_NO_FAILING_ALLOC
namespace zt {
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
    const char *name;
    std::function<void()> body;
    Stream stream;
    const char *text;
};

// Start-up with small caches, failing its n-th allocation.
void startFailing(int n) {
    zorleBlockSize = 11;
    zorleIteCacheSize = 7;
    zorleEAxCacheSize = 5;
    zt::failAllocation(n);
    Zorle_Init();
}

// Parity of n levels made by find-or-add alone: every node has both
// successors on the next node, so a walk keeps a then side waiting at every
// level.
Zorle_Edge parityChain(int32_t n) {
    Zorle_Edge p = Zorle_FoaNode(n, zorle_termFalse, zorle_termTrue);
    for (int32_t v = n - 1; v >= 1; --v) p = Zorle_FoaNode(v, p, Zorle_NOT(p));
    return p;
}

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
         zorleBlockSize = 0;
         zt::var("a");
         zt::var("b");
         zt::var("c");
     },
     Stream::err, "Zorle_FoaNode: zorleBlockSize must be at least 1, not 0!\n"},

    {"InitBuckets", [] { startFailing(1); }, Stream::err, "Zorle_Init (Node table): Out of memoy!\n"},
    {"InitVariableTable", [] { startFailing(2); }, Stream::err, "Zorle_Init (Variable table): Out of memoy!\n"},
    {"InitConstantName", [] { startFailing(3); }, Stream::err, "Zorle_Init (Variable table): Out of memoy!\n"},
    {"InitNameIndex", [] { startFailing(4); }, Stream::err, "Zorle_Init (Name index): Out of memoy!\n"},
    {"InitConstantNode", [] { startFailing(5); }, Stream::err, "Zorle_Init (Constant node): Out of memoy!\n"},
    {"InitFirstBlock", [] { startFailing(6); }, Stream::err, "Zorle_Init (Nodes): Out of memoy!\n"},
    {"InitBlockTable", [] { startFailing(7); }, Stream::err, "Zorle_Init (Block table): Out of memoy!\n"},
    {"InitIteCache", [] { startFailing(8); }, Stream::err, "Zorle_Init (ITE CACHE): Out of memoy!\n"},
    {"InitIteCallback", [] { startFailing(9); }, Stream::out, "Zorle_AddCache: Out of memoy!\n"},
    {"InitEAxCache", [] { startFailing(10); }, Stream::err, "Zorle_Init (EAx CACHE): Out of memoy!\n"},
    {"InitEAxCallback", [] { startFailing(11); }, Stream::out, "Zorle_AddCache: Out of memoy!\n"},
    {"AddCache",
     [] {
         zt::start();
         zt::failAllocation(1);
         Zorle_AddCache([] {});
     },
     Stream::out, "Zorle_AddCache: Out of memoy!\n"},

    {"FoaNodeBlock",
     [] {
         zt::start({.block = 2});
         zt::var("a");
         zt::var("b");
         zt::failAllocation(1);
         (void)Zorle_FoaNode(3, zorle_termFalse, zorle_termTrue);
     },
     Stream::err, "\nZORLE (Zorle_FoaNode): Out of memory error!\nCurrently, there exist 4 nodes.\n"},
    {"FoaNodeBlockTable",
     [] {
         zt::start({.block = 2});
         zt::var("a");
         zt::var("b");
         zt::failAllocation(2);
         (void)Zorle_FoaNode(3, zorle_termFalse, zorle_termTrue);
     },
     Stream::err, "\nZORLE (Zorle_FoaNode): Out of memory error!\nCurrently, there exist 4 nodes.\n"},
    {"FoaTerminalTable",
     [] {
         zt::start();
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
    {"FoaTerminalNameIndex",
     [] {
         // The index grows while the table's entry and the name are made,
         // as the third allocation of the variable that fills it.
         zt::start();
         for (int i = 0; i < 100000; ++i) {
             zt::failAllocation(3);
             zt::var(("v" + std::to_string(i)).c_str());
             zt::failAllocation(0);
         }
     },
     Stream::err, "Zorle_FoaTerminal (name index): Out of memoy!\n"},
    {"WalkStack",
     [] {
         zt::start();
         const Zorle_Edge p = parityChain(10000);
         zt::failAllocation(1);
         Zorle_NodeSelect(p);
     },
     Stream::err, "Zorle_NodeSelect (walk stack): Out of memoy!\n"},
    {"About",
     [] {
         zt::start();
         zt::failAllocation(1);
         (void)Zorle_About();
     },
     Stream::err, "Zorle_About: Out of memoy!\n"},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class ImmediateFailure : public ::testing::TestWithParam<Case> {};

TEST_P(ImmediateFailure, EndsTheProcessAtOnce) {
    const Case &c = GetParam();
#ifdef ZORLE_NO_FAILING_ALLOC
    if (std::string(c.text).find("emo") != std::string::npos)
        GTEST_SKIP() << "allocation failures need the interposed allocator";
#endif
    zt::expectFatal(c.body, c.stream, c.text, Pause::no);
}

INSTANTIATE_TEST_SUITE_P(Fatal, ImmediateFailure, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &test) { return std::string(test.param.name); });

#ifndef ZORLE_NO_FAILING_ALLOC
// The allocations that body makes, counted by arming a failure beyond them.
int allocationsBy(const std::function<void()> &body) {
    constexpr int far = 100000;
    zt::failAllocation(far);
    body();
    const int made = far - zt::allocationsLeft();
    zt::failAllocation(0);
    return made;
}

// The failure cases above are every allocation there is: start-up makes
// eleven (ten without a quantification cache), a variable two (three when
// the name index grows), a further block two, a walk that outgrows the walk
// stack one, and nothing else allocates.
TEST(Allocations, EachHasItsFailureCase) {
    EXPECT_EQ(allocationsBy([] { zt::start({.block = 11, .ite = 7, .eax = 5}); }), 11);
    Zorle_Exit();
    EXPECT_EQ(allocationsBy([] { zt::start({.eax = 0}); }), 10);
    EXPECT_EQ(allocationsBy([] { (void)zt::var("a"); }), 2);
    const Zorle_Edge a = zt::var("a"), b = zt::var("b"), c = zt::var("c");
    EXPECT_EQ(allocationsBy([&] {
                  Zorle_Edge f = zt::OR(zt::AND(a, b), zt::XOR(b, c));
                  f = Zorle_Compose(Zorle_Restrict(f, 2, 1), 1, zt::AND(b, c));
                  Zorle_Fortify(Zorle_A(f, 3));
                  Zorle_IncCounter();
                  Zorle_Fresh(f);
                  f = Zorle_E(f, 2);
                  Zorle_Garbage();
                  (void)Zorle_NodeNumber(f);
                  (void)Zorle_NodeMaxLevel(f);
                  (void)Zorle_NodeAvgLevel(f);
                  (void)Zorle_ListUsed();
                  (void)Zorle_ListAvgLength();
                  (void)Zorle_FindTerminal("b");
              }),
              0)
        << "the operations allocate only node blocks";
    EXPECT_EQ(allocationsBy([] { Zorle_Exit(); }), 0);

    // A walk that keeps 6000 nodes waiting doubles the walk stack once, and
    // the stack stays for the next walks.
    zt::start();
    const Zorle_Edge p = parityChain(6000);
    EXPECT_EQ(allocationsBy([&] { Zorle_NodeSelect(p); }), 1);
    EXPECT_EQ(allocationsBy([&] { Zorle_NodeRepair(p); }), 0);
    EXPECT_EQ(allocationsBy([&] { (void)Zorle_NodeNumber(p); }), 0);
    Zorle_Exit();

    zt::start({.block = 2});
    (void)zt::var("x");
    (void)zt::var("y");
    const int32_t blocks = zorleNodeTable.blocknumber;
    EXPECT_EQ(allocationsBy([] { (void)Zorle_FoaNode(2, zorle_termFalse, zorle_termTrue); }), 0) << "found";
    EXPECT_EQ(allocationsBy([] { (void)Zorle_FoaNode(3, zorle_termFalse, zorle_termTrue); }), 2);
    EXPECT_EQ(zorleNodeTable.blocknumber, blocks + 1);
    Zorle_Exit();
    zt::restoreDefaults();
}
#endif

#ifndef ZORLE_NO_FAILING_ALLOC
// The largest block size asks for 16 GB of buckets, which the system
// grants, and then for 154 GB of node records, which it refuses: start-up
// fails with the interface's message before it has touched the buckets.
TEST(ImmediateFailure, StartUpThatCannotSucceedTouchesLittleMemory) {
    std::ifstream policy("/proc/sys/vm/overcommit_memory");
    int overcommit = 0;
    if (policy >> overcommit && overcommit == 1)
        GTEST_SKIP() << "the system grants every allocation, so the node records would be touched";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        zt::start({.block = INT32_MAX});
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(text, "Zorle_Init (Nodes): Out of memoy!\n");
    EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "peak resident memory in KiB";
    EXPECT_LT(seconds, 5.0);
}
#endif

TEST(ImmediateFailure, AnEmptyQuantificationCacheIsNoFailure) {
    zt::start({.eax = 0});
    EXPECT_EQ(zorleEAxCache.size, 0);
    EXPECT_EQ(zorleEAxCache.table, nullptr);
    Zorle_Exit();
    zt::restoreDefaults();
}

} // namespace
