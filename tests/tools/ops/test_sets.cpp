// Set quantification, relational product and vector composition against
// truth tables, results compared by edge with the function built directly
// (canonicity), with collections forced between and inside the calls while
// the tools' computed table holds entries, and a table carried across
// package runs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ops/cache.hpp"
#include "support/invariants.hpp"
#include "support/package.hpp"
#include "support/random_function.hpp"
#include "support/tools_table.hpp"
#include "support/truth.hpp"
#include "zorle_tools.h"

namespace {

// The suite of this file, on the package fixture.
class Sets : public zt::Package {};
using zt::Table;

// f with every mapped variable v replaced by the table of its function.
Table composeTables(const Table &f, const std::vector<int> &vars, const std::vector<Table> &functions) {
    Table r;
    for (uint32_t a = 0; a < r.size(); ++a) {
        uint32_t b = a;
        for (size_t i = 0; i < vars.size(); ++i) {
            const uint32_t bit = 1u << (vars[i] - 1);
            b = functions[i][a] ? (b | bit) : (b & ~bit);
        }
        r[a] = f[b];
    }
    return r;
}

struct Setting {
    const char *name;
    zt::Sizes sizes;
    int32_t cacheSize; // 0: a table of the call's own
    bool collect;
};

void PrintTo(const Setting &s, std::ostream *os) { *os << s.name; }

class SetOracle : public ::testing::TestWithParam<Setting> {
protected:
    void SetUp() override { zt::start(GetParam().sizes); }
    void TearDown() override {
        Zorle_Exit();
        zt::restoreDefaults();
    }
};

TEST_P(SetOracle, MatchesTruthTablesAndIsCanonical) {
    const Setting &s = GetParam();
    const std::vector<Zorle_Edge> x = zt::makeVariables();
    zt::RandomTables tables(2024);
    zorle_cache *cache = s.cacheSize > 0 ? zorle_cache_new(s.cacheSize) : nullptr;
    int collectingCalls = 0;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Table tf = tables.next(), tg = tables.next();
        std::vector<int> vars;
        for (int v = 1; v <= zt::kMaxVars; ++v)
            if (tables.pick(2) == 0) vars.push_back(v);
        std::vector<Zorle_Variable> indices(vars.begin(), vars.end());
        const Zorle_Edge f = zt::build(tf), g = zt::build(tg);
        const Zorle_Edge cube = zorle_cube(indices.data(), static_cast<int32_t>(indices.size()));
        ASSERT_EQ(cube, zt::build(zt::cubeTable(vars)));
        if (s.collect && round % 2 == 0) {
            // Everything but the operands may go, and the records are used
            // up: the calls below start with a collection that frees nodes
            // that earlier entries of the table name.
            Zorle_Garbage();
            zt::fillTable();
            Zorle_IncCounter();
            for (const Zorle_Edge keep : {f, g, cube}) Zorle_Fresh(keep);
        }

        const int32_t collections = zorleNodeTable.garbage;
        const Zorle_Edge e = zorle_exists(cache, f, cube);
        const Zorle_Edge a = zorle_forall(cache, f, cube);
        const Zorle_Edge r = zorle_relprod(cache, f, g, cube);
        if (zorleNodeTable.garbage != collections) ++collectingCalls;
        ASSERT_EQ(zt::tableOf(e), zt::existsAll(tf, vars));
        ASSERT_EQ(zt::tableOf(a), zt::forallAll(tf, vars));
        ASSERT_EQ(zt::tableOf(r), zt::existsAll(tf & tg, vars));
        ASSERT_EQ(e, zt::build(zt::existsAll(tf, vars)));
        ASSERT_EQ(a, zt::build(zt::forallAll(tf, vars)));
        ASSERT_EQ(r, zt::build(zt::existsAll(tf & tg, vars)));
        ASSERT_EQ(zorle_relprod(cache, g, f, cube), r);

        // Substitute for a few variables random functions, or variables and
        // their complements (a renaming), above and below the others.
        std::vector<int> mapped;
        std::vector<Zorle_Variable> mappedIndices;
        std::vector<Table> functionTables;
        std::vector<Zorle_Edge> functions;
        for (int v = 1; v <= zt::kMaxVars; ++v)
            if (tables.pick(3) == 0) {
                mapped.push_back(v);
                mappedIndices.push_back(v);
                const size_t kind = tables.pick(3);
                if (kind == 0) {
                    functionTables.push_back(tables.next());
                    functions.push_back(zt::build(functionTables.back()));
                } else {
                    const size_t w = 1 + tables.pick(zt::kMaxVars);
                    const bool negated = kind == 2;
                    functionTables.push_back(negated ? ~zt::variableTable(int(w)) : zt::variableTable(int(w)));
                    functions.push_back(negated ? Zorle_NOT(x[w]) : x[w]);
                }
            }
        zorle_substitution *sub =
            zorle_substitution_new(mappedIndices.data(), functions.data(), static_cast<int32_t>(functions.size()));
        const Zorle_Edge c = zorle_compose_vector(cache, f, sub);
        const Table expected = composeTables(tf, mapped, functionTables);
        ASSERT_EQ(zt::tableOf(c), expected);
        ASSERT_EQ(c, zt::build(expected));
        ASSERT_EQ(zorle_compose_vector(cache, Zorle_NOT(f), sub), Zorle_NOT(c));
        zorle_substitution_free(sub);

        if (s.collect) {
            // A new generation that keeps nothing but the variables: the next
            // calls reuse the freed records while the table holds entries.
            Zorle_IncCounter();
            if (round % 3 == 0) {
                Zorle_Garbage();
                if (cache != nullptr) {
                    ASSERT_TRUE(zt::cacheNamesOnlyLiveNodes(*cache));
                }
                ASSERT_EQ(zt::checkInvariants(), "");
            }
        }
    }
    if (s.collect) {
        EXPECT_GT(collectingCalls, 20) << "collections ran inside the tools' calls";
    }
    if (cache != nullptr) {
        EXPECT_GT(zorle_cache_hits(cache), 0u);
        EXPECT_GE(zorle_cache_lookups(cache), zorle_cache_hits(cache));
        zorle_cache_free(cache);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, SetOracle,
                         ::testing::Values(Setting{"plain", {}, 100003, false}, Setting{"own_tables", {}, 0, false},
                                           Setting{"collecting", {.block = 64, .ite = 61}, 1009, true},
                                           Setting{"collecting_tiny_table", {.block = 32, .ite = 7}, 3, true}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(Sets, SetsOfNoVariableAndConstants) {
    const Zorle_Edge a = zt::var("a"), b = zt::var("b");
    const Zorle_Edge none = zorle_cube(nullptr, 0);
    EXPECT_EQ(none, zorle_termTrue);
    const Zorle_Edge f = zt::XOR(a, b);
    EXPECT_EQ(zorle_exists(nullptr, f, none), f);
    EXPECT_EQ(zorle_forall(nullptr, f, none), f);
    EXPECT_EQ(zorle_relprod(nullptr, f, a, none), zt::AND(f, a));
    const Zorle_Variable both[] = {2, 1, 2};
    const Zorle_Edge ab = zorle_cube(both, 3);
    EXPECT_EQ(ab, zt::AND(a, b));
    EXPECT_EQ(zorle_exists(nullptr, zorle_termFalse, ab), zorle_termFalse);
    EXPECT_EQ(zorle_forall(nullptr, zorle_termTrue, ab), zorle_termTrue);
    EXPECT_EQ(zorle_exists(nullptr, f, ab), zorle_termTrue);
    EXPECT_EQ(zorle_forall(nullptr, f, ab), zorle_termFalse);
    EXPECT_EQ(zorle_relprod(nullptr, f, Zorle_NOT(f), ab), zorle_termFalse);
}

// A table used in one run and again after Zorle_Exit and Zorle_Init (with
// nodes at the same addresses) must not hand out the earlier run's results.
TEST(ToolsCache, ServesOneRunAtATime) {
    zorle_cache *cache = zorle_cache_new(4099);
    zt::RandomTables tables(5);
    for (int run = 0; run < 4; ++run) {
        zt::start({.block = 257});
        zt::makeVariables();
        if (run % 2 == 1) Zorle_AddCache([] {}); // the cache list need not be the package's alone
        for (int round = 0; round < 60; ++round) {
            const Table tf = tables.next();
            const std::vector<int> vars{1, 3, 4, 8};
            const Zorle_Variable idx[] = {1, 3, 4, 8};
            const Zorle_Edge e = zorle_exists(cache, zt::build(tf), zorle_cube(idx, 4));
            ASSERT_EQ(zt::tableOf(e), zt::existsAll(tf, vars)) << "run " << run << " round " << round;
        }
        Zorle_IncCounter();
        Zorle_Garbage();
        EXPECT_TRUE(zt::cacheNamesOnlyLiveNodes(*cache));
        Zorle_Exit();
    }
    zt::restoreDefaults();
    zorle_cache_free(cache);
}

// With growth on, a table that finds its results again doubles at the
// start of a call, but to no more than about one entry per node record;
// without growth it keeps the size it was made with.  Repeated
// quantifications of a few functions, with collections between them, in
// one node block of 3001 records: doubling from 64 stops at 2048.
TEST(ToolsCache, GrowsWithItsHitsUpToTheRecordsOnlyWithGrowth) {
    for (const bool growth : {false, true}) {
        SCOPED_TRACE(growth ? "growth on" : "growth off");
        zorle_table_growth(growth ? 1 : 0);
        zt::start({.block = 3001});
        zt::makeVariables();
        zt::RandomTables tables(23);
        std::vector<Table> made;
        std::vector<Zorle_Edge> functions;
        for (int i = 0; i < 40; ++i) {
            made.push_back(tables.next());
            functions.push_back(zt::build(made.back()));
        }
        const std::vector<int> vars{1, 4, 6};
        const Zorle_Variable idx[] = {1, 4, 6};
        Zorle_Edge cube = zorle_cube(idx, 3);
        zorle_cache *cache = zorle_cache_new(64);
        for (int round = 0; round < 200; ++round) {
            for (size_t i = 0; i < functions.size(); ++i)
                ASSERT_EQ(zt::tableOf(zorle_exists(cache, functions[i], cube)), zt::existsAll(made[i], vars))
                    << "round " << round << " function " << i;
            if (round % 50 == 49) {
                Zorle_IncCounter();
                Zorle_Garbage();
                ASSERT_TRUE(zt::cacheNamesOnlyLiveNodes(*cache));
                // The collection took what this generation had not made again.
                for (size_t i = 0; i < functions.size(); ++i) functions[i] = zt::build(made[i]);
                cube = zorle_cube(idx, 3);
            }
        }
        ASSERT_EQ(zorleNodeTable.blocknumber, 1) << "the blocks filled: the bound is no longer the first block's";
        ASSERT_EQ(zorleNodeTable.generated, 3001);
        if (growth) {
            EXPECT_GE(zorle_cache_hits(cache), zorle_cache_lookups(cache) / 2) << "the grown table holds the work";
        }
        EXPECT_EQ(zorle_cache_size(cache), growth ? 2048 : 64);
        EXPECT_EQ(zt::checkInvariants(), "");
        zorle_cache_free(cache);
        Zorle_Exit();
        zorle_table_growth(0);
        zt::restoreDefaults();
    }
}

// Clearing empties a table of any size, from the heap or mapped: every
// entry reads as empty afterwards, and the same calls then look up and
// find exactly what they did in the new table.
TEST_F(Sets, ClearingEmptiesTablesOfEverySize) {
    zt::makeVariables();
    zt::RandomTables tables(17);
    std::vector<Table> made;
    std::vector<Zorle_Edge> functions;
    for (int i = 0; i < 40; ++i) {
        made.push_back(tables.next());
        functions.push_back(zt::build(made.back()));
    }
    const std::vector<int> vars{2, 3, 5, 7};
    const Zorle_Variable idx[] = {2, 3, 5, 7};
    const Zorle_Edge cube = zorle_cube(idx, 4);
    for (const int32_t size : {3, 1009, 4099, 100003}) {
        SCOPED_TRACE("size " + std::to_string(size));
        zorle_cache *cache = zorle_cache_new(size);
        const auto pass = [&] {
            const uint64_t lookups = zorle_cache_lookups(cache), hits = zorle_cache_hits(cache);
            for (size_t i = 0; i < functions.size(); ++i) {
                EXPECT_EQ(zt::tableOf(zorle_exists(cache, functions[i], cube)), zt::existsAll(made[i], vars));
            }
            return std::pair{zorle_cache_lookups(cache) - lookups, zorle_cache_hits(cache) - hits};
        };
        const auto first = pass();
        const auto again = pass();
        if (size > 3) {
            EXPECT_LT(again.first, first.first) << "the second pass finds the first one's results";
        }
        zorle_cache_clear(cache);
        size_t used = 0;
        for (const zorle_cache::Entry &e : cache->entries) used += e.f != 0 || e.g != 0 || e.aux != 0 || e.result != 0;
        EXPECT_EQ(used, 0u);
        EXPECT_EQ(pass(), first);
        zorle_cache_free(cache);
    }
}

} // namespace
