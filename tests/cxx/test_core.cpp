// The C++ interface of the core alone, built with zorle.hpp and libzorle
// and nothing of the companion library: the operators against truth
// tables, with and without collections between them; the list of roots
// through copies, moves and containers; generations that keep every live
// object; the package object's lifetime rules and its fatal errors.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "support/cxx_package.hpp"
#include "support/fatal.hpp"
#include "support/invariants.hpp"

namespace {

using zorle::bdd;
using zt::rootCount;
using zt::Sample;

using CxxCore = zt::CxxPackage;

// The operators and the core's members against truth tables: with the
// package's sizes, and with blocks so small that automatic collection runs
// between nearly every two operations.
class CxxCoreOracle : public CxxCore, public ::testing::WithParamInterface<int32_t> {};

TEST_P(CxxCoreOracle, OperatorsMatchTruthTables) {
    start({.block_size = GetParam()});
    for (int round = 0; round < 400; ++round) {
        const Sample a = random(), b = random(), c = random();
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(checkCoreOperations(a, b, c));
    }
    if (GetParam() < 100) {
        EXPECT_GT(zorleNodeTable.garbage, 10) << "collections ran between the operations";
    }
    EXPECT_EQ(zt::checkInvariants(), "");
}

INSTANTIATE_TEST_SUITE_P(Blocks, CxxCoreOracle, ::testing::Values(ZORLE_DEFAULT_BLOCK_SIZE, 31),
                         [](const auto &test) { return test.param < 100 ? "Tiny" : "Default"; });

TEST_F(CxxCore, ConstantsAndNull) {
    start();
    const bdd none;
    EXPECT_TRUE(none.is_null());
    EXPECT_FALSE(none.is_constant());
    EXPECT_EQ(none.node_count(), 0);
    EXPECT_TRUE(bdd::one().is_true());
    EXPECT_TRUE(bdd::zero().is_false());
    EXPECT_EQ(~bdd::one(), bdd::zero());
    EXPECT_EQ(bdd::one().top(), 0);
    EXPECT_EQ(bdd::one().high(), bdd::one());
    EXPECT_EQ(x_[0] & ~x_[0], bdd::zero());
    EXPECT_EQ(pkg_->find_var("nope").is_null(), true);
    EXPECT_EQ(pkg_->find_var("x3"), x_[2]);
    EXPECT_EQ(pkg_->var(3), x_[2]);
    EXPECT_EQ(pkg_->var_count(), 8);
    EXPECT_EQ(pkg_->var_name(5), "x5");
}

// The list holds exactly the live objects, whatever copies, moves and
// containers did to them.
TEST_F(CxxCore, EveryLiveObjectIsOneRoot) {
    start();
    const size_t base = rootCount();
    {
        std::vector<bdd> many;
        for (int i = 0; i < 1000; ++i)
            many.push_back(x_[static_cast<size_t>(i % 8)] & x_[static_cast<size_t>((i + 3) % 8)]);
        EXPECT_EQ(rootCount(), base + 1000);
        std::vector<bdd> moved = std::move(many);
        many = moved;
        EXPECT_EQ(rootCount(), base + 2000);
        moved.erase(moved.begin() + 10, moved.begin() + 500);
        EXPECT_EQ(rootCount(), base + 1510);
        bdd a = moved[3];
        bdd b = std::move(a);
        a = b;
        b = a;
        std::swap(a, b);
        EXPECT_EQ(rootCount(), base + 1512);
        EXPECT_EQ(a, x_[3] & x_[6]);
    }
    EXPECT_EQ(rootCount(), base);
}

// Every function still held survives generations and collections; what no
// object holds is freed.
TEST_F(CxxCore, GenerationsKeepLiveObjects) {
    start({.block_size = 97, .automatic_collection = false});
    std::vector<Sample> kept;
    for (int i = 0; i < 30; ++i) kept.push_back(random());
    const int32_t before = pkg_->nodes();
    for (int i = 0; i < 30; ++i) (void)random();
    pkg_->collect();
    EXPECT_EQ(zt::checkInvariants(), "");
    // The generation boundary outlives one collection.
    EXPECT_LE(pkg_->nodes(), before + 1) << "the dropped functions' nodes are freed";
    for (int round = 0; round < 200; ++round) {
        Sample &a = kept[tables_.pick(kept.size())];
        const Sample &b = kept[tables_.pick(kept.size())];
        a = {a.f ^ b.f, a.table ^ b.table};
        pkg_->new_generation();
        if (round % 7 == 0) Zorle_Garbage();
    }
    EXPECT_GT(zorleNodeTable.garbage, 1);
    for (const Sample &s : kept) ASSERT_EQ(tableOf(s.f), s.table);
    EXPECT_EQ(zt::checkInvariants(), "");
}

TEST_F(CxxCore, GenerationScopeEndsTheGenerationItOpensOver) {
    start({.automatic_collection = false});
    bdd kept;
    {
        zorle::generation_scope scope;
        kept = x_[0] & x_[1];
        for (int i = 0; i < 50; ++i) (void)random();
    }
    const int32_t before = pkg_->nodes();
    Zorle_Garbage();
    EXPECT_LT(pkg_->nodes(), before);
    EXPECT_EQ(tableOf(kept), zt::variableTable(1) & zt::variableTable(2));
    EXPECT_EQ(kept & x_[2], x_[2] & kept) << "kept is alive: an operation accepts it";
}

TEST_F(CxxCore, FortifiedFunctionsOutliveTheirObjects) {
    start({.automatic_collection = false});
    Zorle_Edge raw;
    {
        const bdd f = x_[0] ^ x_[5];
        f.fortify();
        raw = f.edge();
    }
    pkg_->collect();
    EXPECT_TRUE(Zorle_isOK(raw));
    EXPECT_EQ(bdd(raw), x_[5] ^ x_[0]);
}

TEST_F(CxxCore, ThePackageDestructorNullsLiveObjects) {
    start();
    bdd f = x_[0] | x_[1];
    x_.clear();
    pkg_.reset();
    EXPECT_TRUE(f.is_null());
    zorle::package again;
    EXPECT_TRUE(f.is_null());
    f = again.var("y");
    EXPECT_EQ(f.top_name(), "y");
}

// Constants made while no package object is alive hold no node: not the
// freed constant of the last package, which a later package would reach.
TEST_F(CxxCore, ConstantsWithoutAPackageAreNull) {
    EXPECT_TRUE(bdd::one().is_null());
    start();
    x_.clear();
    pkg_.reset();
    const bdd t = bdd::one(), f = bdd::zero();
    EXPECT_TRUE(t.is_null());
    EXPECT_TRUE(f.is_null());
    start();
    EXPECT_TRUE(t.is_null()) << "a bdd made without a package stays null";
    EXPECT_TRUE(bdd::one().is_true());
    EXPECT_TRUE(bdd::zero().is_false());
}

// A variable index outside 1 .. var_count() ends the process in the
// package's form, naming the member, before anything reads the table.
const zt::BadVariable badVariables[] = {
    {"var_past_table", [](zorle::package &p) { (void)p.var(zorle::variable(1000)); },
     "ERROR (zorle::package::var): Bad v = 1000\n"},
    {"var_zero", [](zorle::package &p) { (void)p.var(zorle::variable(0)); },
     "ERROR (zorle::package::var): Bad v = 0\n"},
    {"var_name_past_table", [](zorle::package &p) { (void)p.var_name(3); },
     "ERROR (zorle::package::var_name): Bad v = 3\n"},
};

class CxxCoreBadVariable : public ::testing::TestWithParam<zt::BadVariable> {};

TEST_P(CxxCoreBadVariable, EndsTheProcess) { zt::expectBadVariableEnds(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Members, CxxCoreBadVariable, ::testing::ValuesIn(badVariables),
                         [](const auto &test) { return std::string(test.param.name); });

// A constant made between two packages is null, which the second package's
// operations refuse.
TEST(CxxCoreDeath, AConstantFromBetweenPackagesIsRefused) {
    zt::expectFatal(
        [] {
            { zorle::package first; }
            const bdd t = bdd::one();
            zorle::package second;
            const bdd x = second.var("x");
            (void)(x & t);
        },
        zt::Stream::out, "ERROR (Zorle_ITE): g = NULL!\n", zt::Pause::yes);
}

// The sizing policy: with nothing known, small starts for the growth (or
// the fixed sizes without it); sizes left at 0 follow from the expected
// node count (or from a block size given alone), sizes given are kept, and
// the package starts with what it picked.
TEST(CxxCoreSizes, SizesLeftOutFollowFromTheExpectedNodes) {
    struct Case {
        zorle::options given;
        int32_t block, ite, tools, eax;
    } cases[] = {
        {{}, 10007, 3001, 4096, 0},
        {{.growth = false}, 200003, 500057, 500057, 0},
        {{.expected_nodes = 17}, 10007, 10007, 10007, 0},
        {{.expected_nodes = 10008}, 50021, 50021, 50021, 0},
        {{.expected_nodes = 1000000}, 1000003, 500057, 500057, 0},
        {{.expected_nodes = 2500000}, 5000011, 1000003, 1000003, 0},
        {{.expected_nodes = 20000000}, 20000003, 5000011, 5000011, 0},
        {{.expected_nodes = int64_t{1} << 40}, 2000000011, 5000011, 5000011, 0},
        {{.block_size = 17}, 17, 10007, 10007, 0},
        {{.block_size = 300000}, 300000, 100043, 100043, 0},
        {{.expected_nodes = 5000,
          .block_size = 97,
          .ite_cache_size = 3,
          .eax_cache_size = 5,
          .extension_cache_size = 7},
         97,
         3,
         7,
         5},
        {{.block_size = -4, .ite_cache_size = -1}, -4, -1, 4096, 0},
    };
    for (const Case &k : cases) {
        const zorle::options o = zorle::sizes_for(k.given);
        SCOPED_TRACE("expected " + std::to_string(k.given.expected_nodes) + ", block " +
                     std::to_string(k.given.block_size));
        EXPECT_EQ(o.block_size, k.block);
        EXPECT_EQ(o.ite_cache_size, k.ite);
        EXPECT_EQ(o.extension_cache_size, k.tools);
        EXPECT_EQ(o.eax_cache_size, k.eax);
    }
    {
        zorle::package pkg;
        EXPECT_EQ(zorleNodeTable.size, 10007);
        EXPECT_EQ(zorleNodeTable.generated, 10007);
        EXPECT_EQ(zorleIteCache.size, 3001);
        EXPECT_EQ(zorleEAxCache.size, 0);
        EXPECT_EQ(zorle_growth.on, 1);
    }
    EXPECT_EQ(zorle_growth.on, 0) << "a package that is gone leaves growth off";
    zorle::package pkg({.expected_nodes = 60000, .ite_cache_size = 1031});
    EXPECT_EQ(zorleNodeTable.size, 100043);
    EXPECT_EQ(zorleIteCache.size, 1031);
}

// The bytes the package's tables take, as the memory limit counts them.
int64_t tableBytes() {
    return (int64_t{zorleNodeTable.generated} + 1) * int64_t{sizeof(Zorle_Node)} +
           int64_t{zorleNodeTable.blocknumber} * int64_t{sizeof(Zorle_Node *)} +
           (int64_t{zorleNodeTable.size} + 1) * int64_t{sizeof(Zorle_Node *)} +
           int64_t{zorleIteCache.size} * int64_t{sizeof(Zorle_IteEntry)} +
           int64_t{zorleEAxCache.size} * int64_t{sizeof(Zorle_EAxEntry)} + zorle_growth.extension_bytes;
}

// Within a memory limit the tables stop growing where it is reached, and
// a problem whose live functions fit runs on by collecting: many times
// the records that fit are made, and every function keeps its table.
TEST_F(CxxCore, AtTheMemoryLimitTheTablesStopAndCollectionsKeepUp) {
    constexpr int64_t limit = int64_t{5} << 18; // 1.25 MiB
    start({.memory_limit = limit});
    std::vector<Sample> kept(48);
    for (Sample &k : kept) k = random();
    for (int round = 0; round < 12000; ++round) {
        Sample &a = kept[static_cast<size_t>(round) % kept.size()];
        const Sample b = random(), &c = kept[static_cast<size_t>(round * 7 + 3) % kept.size()];
        a = {ite(b.f, a.f, c.f), zt::ite(b.table, a.table, c.table)};
        ASSERT_LE(tableBytes(), limit) << "round " << round;
    }
    EXPECT_EQ(zorle_growth.at_limit, 1) << "the limit was never reached";
    EXPECT_GT(zorleNodeTable.add, 3 * zorleNodeTable.generated) << "the records were not reused";
    EXPECT_GT(zorleNodeTable.garbage, 3);
    for (const Sample &k : kept) ASSERT_EQ(tableOf(k.f), k.table);
    EXPECT_EQ(zt::checkInvariants(), "");
}

// Past the limit, when what is alive does not fit, the package ends with
// its out-of-memory message.
TEST(CxxCoreDeath, PastTheMemoryLimitThePackageEndsWithItsOutOfMemoryMessage) {
    EXPECT_EXIT(
        {
            zorle::package pkg({.memory_limit = int64_t{2} << 20});
            // Two 14-bit words equal, the first above the second: 2^15 nodes
            // and more, about 2.4 MiB of records.
            std::vector<bdd> x;
            std::vector<bdd> y;
            for (int i = 0; i < 14; ++i) x.push_back(pkg.var("x" + std::to_string(i)));
            for (int i = 0; i < 14; ++i) y.push_back(pkg.var("y" + std::to_string(i)));
            bdd equal = bdd::one();
            for (int i = 0; i < 14; ++i) equal &= ~(x[size_t(i)] ^ y[size_t(i)]);
        },
        ::testing::ExitedWithCode(1), "Out of memory error!\nCurrently, there exist [0-9]+ nodes.\n$");
}

TEST(CxxCoreDeath, ANegativeExpectedNodeCountEndsTheProcess) {
    EXPECT_EXIT(zorle::package pkg({.expected_nodes = -1}), ::testing::ExitedWithCode(1),
                "zorle::package: options::expected_nodes must be at least 0");
}

TEST(CxxCoreDeath, ASecondPackageEndsTheProcess) {
    EXPECT_EXIT(
        {
            zorle::package first;
            zorle::package second;
        },
        ::testing::ExitedWithCode(1), "zorle::package: a package is already running in this process");
}

// Without a package object no operation reaches the package, and no
// generation is opened: each ends the process with the runtime's message,
// also where the package was started through the C interface.
TEST(CxxCoreDeath, OperationsWithoutAPackageEndTheProcess) {
    const char *message = "zorle: an operation with no zorle::package alive in this module's C\\+\\+ runtime";
    EXPECT_EXIT(
        {
            bdd kept;
            {
                zorle::package p;
                kept = p.var("a");
            }
            (void)(kept & kept);
        },
        ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT(
        {
            Zorle_Init();
            const bdd a(Zorle_FoaTerminal("a"));
            (void)(a | a);
        },
        ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT(
        {
            Zorle_Init();
            zorle::new_generation();
        },
        ::testing::ExitedWithCode(1), message);
}

} // namespace
