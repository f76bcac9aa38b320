// Restriction by a variable and by a cube of literals, and the composition
// of one variable, against truth tables; results compared by edge with the
// function built directly (canonicity), with collections forced between and
// inside the calls while the tools' computed table holds entries.  Then the
// constant and trivial cases, and the cost on parity, where a walk of every
// path would take exponential time.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/invariants.hpp"
#include "support/package.hpp"
#include "support/random_function.hpp"
#include "support/tools_table.hpp"
#include "support/truth.hpp"
#include "zorle_tools.h"

namespace {

// The suite of this file, on the package fixture.
class Restrict : public zt::Package {};
using zt::Table;

// A random cube of literals: each variable positive, negative or absent.
struct Literals {
    std::vector<int> vars;
    std::vector<bool> values;
    Table table = ~Table{};
    Zorle_Edge edge = zorle_termTrue;
};

Literals randomLiterals(zt::RandomTables &tables) {
    Literals c;
    for (int v = zt::kMaxVars; v >= 1; --v) {
        const size_t kind = tables.pick(3);
        if (kind == 2) continue;
        const bool value = kind == 0;
        c.vars.push_back(v);
        c.values.push_back(value);
        c.table &= value ? zt::variableTable(v) : ~zt::variableTable(v);
        const Zorle_Edge x = zorleVariableTable.table[v].term;
        c.edge = zt::AND(value ? x : Zorle_NOT(x), c.edge);
    }
    return c;
}

Table restrictAll(Table t, const Literals &c) {
    for (size_t i = 0; i < c.vars.size(); ++i) t = zt::restrict(t, c.vars[i], c.values[i]);
    return t;
}

struct Setting {
    const char *name;
    zt::Sizes sizes;
    int32_t cacheSize; // 0: a table of the call's own
    bool collect;
};

void PrintTo(const Setting &s, std::ostream *os) { *os << s.name; }

class RestrictOracle : public ::testing::TestWithParam<Setting> {
protected:
    void SetUp() override { zt::start(GetParam().sizes); }
    void TearDown() override {
        Zorle_Exit();
        zt::restoreDefaults();
    }
};

TEST_P(RestrictOracle, MatchesTruthTablesAndIsCanonical) {
    const Setting &s = GetParam();
    zt::makeVariables();
    zt::RandomTables tables(77);
    zorle_cache *cache = s.cacheSize > 0 ? zorle_cache_new(s.cacheSize) : nullptr;
    int collectingCalls = 0;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Table tf = tables.next(), tg = tables.next();
        const Zorle_Edge f = zt::build(tf), g = zt::build(tg);
        const Literals c = randomLiterals(tables);
        const auto v = static_cast<Zorle_Variable>(tables.pick(zt::kMaxVars) + 1);
        const int value = static_cast<int>(tables.pick(3)); // 2 counts as 1
        ASSERT_EQ(zt::tableOf(c.edge), c.table);
        if (s.collect && round % 2 == 0) {
            // Everything but the operands may go, and the records are used
            // up: the calls below start with a collection that frees nodes
            // that earlier entries of the table name.
            Zorle_Garbage();
            zt::fillTable();
            Zorle_IncCounter();
            for (const Zorle_Edge keep : {f, g, c.edge}) Zorle_Fresh(keep);
        }

        const int32_t collections = zorleNodeTable.garbage;
        const Zorle_Edge rc = zorle_restrict_cube(cache, f, c.edge);
        const Zorle_Edge rn = zorle_restrict_cube(cache, Zorle_NOT(f), c.edge);
        const Zorle_Edge rv = zorle_restrict(cache, f, v, value);
        const Zorle_Edge cv = zorle_compose(cache, f, v, g);
        if (zorleNodeTable.garbage != collections) ++collectingCalls;

        const Table ec = restrictAll(tf, c), ev = zt::restrict(tf, v, value != 0), ecv = zt::compose(tf, v, tg);
        ASSERT_EQ(zt::tableOf(rc), ec);
        ASSERT_EQ(zt::tableOf(rv), ev);
        ASSERT_EQ(zt::tableOf(cv), ecv);
        ASSERT_EQ(rn, Zorle_NOT(rc));
        ASSERT_EQ(rc, zt::build(ec));
        ASSERT_EQ(rv, zt::build(ev));
        ASSERT_EQ(cv, zt::build(ecv));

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
        EXPECT_GT(collectingCalls, 20) << "collections ran inside the calls";
    }
    if (cache != nullptr) {
        EXPECT_GT(zorle_cache_hits(cache), 0u);
        zorle_cache_free(cache);
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, RestrictOracle,
                         ::testing::Values(Setting{"plain", {}, 100003, false}, Setting{"own_tables", {}, 0, false},
                                           Setting{"collecting", {.block = 64, .ite = 61}, 1009, true},
                                           Setting{"collecting_tiny_table", {.block = 32, .ite = 7}, 3, true}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(Restrict, RestrictionOfConstantsLiteralsAndAbsentVariables) {
    const Zorle_Edge a = zt::var("a"), b = zt::var("b"), c = zt::var("c");
    const Zorle_Edge ab = zt::AND(a, b);
    for (const Zorle_Edge k : {zorle_termTrue, zorle_termFalse}) {
        EXPECT_EQ(zorle_restrict(nullptr, k, 1, 0), k);
        EXPECT_EQ(zorle_restrict_cube(nullptr, k, zt::AND(a, Zorle_NOT(b))), k);
        EXPECT_EQ(zorle_compose(nullptr, k, 2, a), k);
    }
    EXPECT_EQ(zorle_restrict(nullptr, a, 1, 1), zorle_termTrue);
    EXPECT_EQ(zorle_restrict(nullptr, a, 1, 0), zorle_termFalse);
    EXPECT_EQ(zorle_restrict(nullptr, Zorle_NOT(a), 1, 1), zorle_termFalse);
    // A variable or literal the function does not contain, above or below it.
    EXPECT_EQ(zorle_restrict(nullptr, b, 1, 1), b);
    EXPECT_EQ(zorle_restrict(nullptr, ab, 3, 0), ab);
    EXPECT_EQ(zorle_restrict_cube(nullptr, zt::XOR(b, c), Zorle_NOT(a)), zt::XOR(b, c));
    EXPECT_EQ(zorle_restrict_cube(nullptr, ab, zorle_termTrue), ab);
    // Literals above the top variable are passed over, the rest applied.
    EXPECT_EQ(zorle_restrict_cube(nullptr, zt::XOR(b, c), zt::AND(a, Zorle_NOT(c))), b);
    EXPECT_EQ(zorle_restrict_cube(nullptr, zt::OR(ab, c), zt::AND(Zorle_NOT(a), b)), c);
    EXPECT_EQ(zorle_compose(nullptr, a, 1, zt::XOR(b, c)), zt::XOR(b, c));
    EXPECT_EQ(zorle_compose(nullptr, b, 1, c), b);
    // A variable above those of f put in place of one of them stays ordered.
    EXPECT_EQ(zorle_compose(nullptr, zt::AND(b, c), 3, a), zt::AND(a, b));
    EXPECT_EQ(zt::checkInvariants(), "");
}

// Parity of n variables has n nodes and 2^(n-1) paths to its last
// variable: a restriction or composition must make a number of nodes
// linear in n, where a walk of every path makes 2^(n-1).
TEST_F(Restrict, ParityCostsLinearFindOrAdds) {
    constexpr int n = 40;
    std::vector<Zorle_Edge> x;
    Zorle_Edge parity = zorle_termFalse, upper = zorle_termFalse;
    for (int i = 0; i < n; ++i) {
        x.push_back(zt::var(("p" + std::to_string(i)).c_str()));
        parity = zt::XOR(parity, x.back());
        if (i < n - 1) upper = parity;
    }
    ASSERT_EQ(Zorle_NodeNumber(parity), n + 1);
    const Zorle_Variable last = Zorle_GetVariable(x.back());
    zorle_cache *cache = zorle_cache_new(4099);
    const int32_t before = zorleNodeTable.foa;
    EXPECT_EQ(zorle_restrict(cache, parity, last, 0), upper);
    EXPECT_EQ(zorle_restrict(cache, parity, last, 1), Zorle_NOT(upper));
    EXPECT_EQ(zorle_restrict_cube(cache, parity, zt::AND(x[0], Zorle_NOT(x.back()))), Zorle_NOT(zt::XOR(upper, x[0])));
    EXPECT_EQ(zorle_compose(cache, parity, last, x[1]), zt::XOR(upper, x[1]));
    EXPECT_LT(zorleNodeTable.foa - before, 40 * n);
    zorle_cache_free(cache);
}

} // namespace
