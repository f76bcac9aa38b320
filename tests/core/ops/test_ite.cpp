// ITE: terminal cases, standard triples, complement normalisation and the
// computed table.
#include "support/invariants.hpp"
#include "support/package.hpp"
#include "support/truth.hpp"

namespace {

using zt::Package;

// The fixture makes a, b and c in that order, so they are variables 1, 2 and 3, as the tests using
// zt::variableTable(1) to (3) need. A test that calls restart has to make its variables again
// before using them.
class Ite : public Package {
protected:
    void SetUp() override {
        Package::SetUp();
        T = zorle_termTrue;
        F = zorle_termFalse;
        a = zt::var("a");
        b = zt::var("b");
        c = zt::var("c");
    }
    Zorle_Edge a{}, b{}, c{};
    Zorle_Edge T{}, F{};
};

TEST_F(Ite, TerminalCasesLeaveTheCacheAlone) {
    const Zorle_Edge ab = zt::AND(a, b);
    // Taken after ab is built, since building it may itself search the cache. An unchanged count
    // at the end shows that each triple was settled before any lookup.
    const int32_t search = zorleIteCache.search;
    struct Case {
        Zorle_Edge f, g, h, expected;
    } cases[] = {
        {a, T, F, a},
        {a, F, T, Zorle_NOT(a)},
        {T, b, c, b},
        {F, b, c, c},
        {a, b, b, b},
        {ab, c, c, c},
        {a, a, F, a},
        {a, Zorle_NOT(a), T, Zorle_NOT(a)},
        {a, T, a, a},
        {a, F, a, F},
        {Zorle_NOT(ab), F, T, ab},
    };
    for (const Case &k : cases) EXPECT_EQ(Zorle_ITE(k.f, k.g, k.h), k.expected);
    EXPECT_EQ(zorleIteCache.search, search);
}

TEST_F(Ite, SwappedConjunctionHitsTheSameEntry) {
    const Zorle_Edge ab = Zorle_ITE(a, b, F);
    // Equal edges alone would not prove a hit, since equal functions share a node anyway. One more
    // find shows that both argument orders are brought to the same triple.
    const int32_t find = Zorle_IteCacheFind();
    EXPECT_EQ(Zorle_ITE(b, a, F), ab);
    EXPECT_EQ(Zorle_IteCacheFind(), find + 1);
}

TEST_F(Ite, ComplementedArgumentsGiveComplementedResults) {
    const Zorle_Edge h = zt::XOR(b, c);
    // For a = 1 the two calls give !b and b, for a = 0 they give h and !h, so the results are
    // complements everywhere.
    const Zorle_Edge r1 = Zorle_ITE(a, Zorle_NOT(b), h);
    const Zorle_Edge r2 = Zorle_ITE(a, b, Zorle_NOT(h));
    EXPECT_EQ(r1, Zorle_NOT(r2));
}

TEST_F(Ite, NegatedConditionHitsTheSameEntry) {
    const Zorle_Edge g = zt::AND(b, c);
    const Zorle_Edge h = zt::OR(b, c);
    ASSERT_NE(g.node, h.node);
    const Zorle_Edge r = Zorle_ITE(a, g, h);
    const int32_t find = Zorle_IteCacheFind();
    EXPECT_EQ(Zorle_ITE(Zorle_NOT(a), h, g), r);
    EXPECT_EQ(Zorle_IteCacheFind(), find + 1);
}

TEST_F(Ite, CacheCounters) {
    restart({.ite = 1}); // one entry: every store after the first overwrites
    a = zt::var("a");
    b = zt::var("b");
    c = zt::var("c");
    (void)zt::AND(a, b);
    EXPECT_EQ(Zorle_IteCacheOverwrite(), 0);
    EXPECT_GT(zorleIteCache.search, 0);
    const int32_t search = zorleIteCache.search;
    (void)zt::AND(b, c);
    // The cofactors of b & c are terminal, so the call makes a single lookup. It misses, and its
    // store replaces the entry of a & b.
    EXPECT_EQ(zorleIteCache.search, search + 1);
    EXPECT_EQ(Zorle_IteCacheOverwrite(), 1);
    EXPECT_EQ(Zorle_IteCacheFind(), 0) << "two different triples";
    const auto *entry = static_cast<const Zorle_IteEntry *>(zorleIteCache.table);
    EXPECT_EQ(entry->ok, 1);
    // This AND asks for the stored triple again and may count a hit, so it has to come after the
    // check that find is 0.
    EXPECT_EQ(entry->result, zt::AND(b, c));
}

TEST_F(Ite, HitRefreshesAnObsoleteResult) {
    const Zorle_Edge g = zt::OR(b, c);
    const Zorle_Edge r = Zorle_ITE(a, g, c);
    Zorle_IncCounter();
    // This renews g and the nodes below it but not r, whose root tests a. Only the cache hit can
    // then renew r.
    Zorle_Fresh(g);
    ASSERT_EQ(Zorle_isOK(r), 0);
    const int32_t find = Zorle_IteCacheFind();
    EXPECT_EQ(Zorle_ITE(a, g, c), r);
    EXPECT_EQ(Zorle_IteCacheFind(), find + 1);
    EXPECT_EQ(Zorle_isOK(r), 1);
}

TEST_F(Ite, CollectionInvalidatesEntriesOfFreedNodes) {
    restart({.block = 3, .ite = 101});
    a = zt::var("a");
    b = zt::var("b");
    c = zt::var("c");
    const Zorle_Edge kept = zt::AND(a, zt::OR(b, c));
    Zorle_Fortify(kept);
    for (int i = 0; i < 4; ++i) {
        (void)zt::XOR(zt::AND(a, b), zt::OR(a, c));
        Zorle_IncCounter();
        Zorle_Garbage();
        EXPECT_EQ(zt::checkInvariants(), "");
        const auto *entries = static_cast<const Zorle_IteEntry *>(zorleIteCache.table);
        for (int32_t k = 0; k < zorleIteCache.size; ++k) {
            const Zorle_IteEntry &e = entries[k];
            // Only entries with ok set promise live nodes. Right after IncCounter a survivor is
            // stamped 0 or zorleCount, so an older stamp would mean an entry that outlived its
            // node.
            if (e.ok != 1) continue;
            for (const Zorle_Node *n : {e.f, e.g, e.h, e.result.node})
                EXPECT_TRUE(n->count == 0 || n->count == zorleCount) << "entry " << k;
        }
    }
    EXPECT_EQ(zt::tableOf(kept), zt::variableTable(1) & (zt::variableTable(2) | zt::variableTable(3)));
}

TEST_F(Ite, OrderedCanonicalResults) {
    // Every Boolean function of three variables, built two ways.
    const zt::Table va = zt::variableTable(1), vb = zt::variableTable(2), vc = zt::variableTable(3);
    // Bit m of bits is the value at minterm m, whose bits 0, 1 and 2 stand for a, b and c. bits =
    // 6 selects m = 1 and m = 2: a & !b & !c or !a & b & !c.
    for (unsigned bits = 0; bits < 256; ++bits) {
        // The minterm expansion, and the Shannon expansion on c, b, a.
        Zorle_Edge sum = F;
        zt::Table expected;
        for (unsigned m = 0; m < 8; ++m) {
            if (!((bits >> m) & 1u)) continue;
            const Zorle_Edge term =
                zt::AND(zt::AND((m & 1) ? a : Zorle_NOT(a), (m & 2) ? b : Zorle_NOT(b)), (m & 4) ? c : Zorle_NOT(c));
            sum = zt::OR(sum, term);
            expected |= ((m & 1) ? va : ~va) & ((m & 2) ? vb : ~vb) & ((m & 4) ? vc : ~vc);
        }
        // ITE(term, T, shannon) ors one minterm in. Going down from m = 7 and conjoining c, b, a
        // takes other intermediate functions than the first loop.
        Zorle_Edge shannon = F;
        for (int m = 7; m >= 0; --m)
            if ((bits >> m) & 1u)
                shannon = Zorle_ITE(zt::AND(zt::AND((m & 4) ? c : Zorle_NOT(c), (m & 2) ? b : Zorle_NOT(b)),
                                            (m & 1) ? a : Zorle_NOT(a)),
                                    T, shannon);
        ASSERT_EQ(zt::tableOf(sum), expected) << bits;
        ASSERT_EQ(sum, shannon) << bits;
    }
    EXPECT_EQ(zt::checkInvariants(), "");
    // Each node stands for one function and its complement: the 254
    // non-constant functions of three variables need at most 127 nodes.
    EXPECT_LE(zorleNodeTable.num, 1 + 127);
}

} // namespace
