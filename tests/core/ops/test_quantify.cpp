// Restriction, quantification and composition, and the quantification
// cache's invalidation.
#include "support/invariants.hpp"
#include "support/package.hpp"
#include "support/truth.hpp"

namespace {

using zt::Package;

class OneVariable : public Package {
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
    static Zorle_Variable v(Zorle_Edge x) { return Zorle_GetVariable(x); }
};

TEST_F(OneVariable, ConstantsComeBackUnchanged) {
    for (const Zorle_Edge k : {T, F}) {
        EXPECT_EQ(Zorle_Restrict(k, 1, 1), k);
        EXPECT_EQ(Zorle_A(k, 1), k);
        EXPECT_EQ(Zorle_E(k, 1), k);
        EXPECT_EQ(Zorle_Compose(k, 1, b), k);
        // Any v is accepted for a constant, since it is never read.
        EXPECT_EQ(Zorle_Restrict(k, -7, 0), k);
        EXPECT_EQ(Zorle_E(k, 1000), k);
    }
}

TEST_F(OneVariable, RestrictAVariable) {
    EXPECT_EQ(Zorle_Restrict(a, v(a), 1), T);
    EXPECT_EQ(Zorle_Restrict(a, v(a), 0), F);
    EXPECT_EQ(Zorle_Restrict(Zorle_NOT(a), v(a), 1), F);
    EXPECT_EQ(Zorle_Restrict(Zorle_NOT(a), v(a), 0), T);
    EXPECT_EQ(Zorle_Restrict(a, v(a), 2), T) << "any non-zero value counts as 1";
    const Zorle_Edge f = zt::XOR(a, zt::AND(b, c));
    EXPECT_EQ(Zorle_Restrict(f, v(b), 1), zt::XOR(a, c));
    EXPECT_EQ(Zorle_Restrict(Zorle_NOT(f), v(c), 0), Zorle_NOT(a));
}

TEST_F(OneVariable, QuantifyTwoVariables) {
    EXPECT_EQ(Zorle_A(zt::OR(a, b), v(a)), b);
    EXPECT_EQ(Zorle_E(zt::AND(a, b), v(a)), b);
    EXPECT_EQ(Zorle_E(zt::AND(a, b), v(b)), a);
    EXPECT_EQ(Zorle_A(zt::AND(a, b), v(b)), F);
    EXPECT_EQ(Zorle_E(zt::XOR(b, c), v(c)), T);
    EXPECT_EQ(Zorle_A(Zorle_NOT(zt::AND(b, c)), v(c)), Zorle_NOT(b));
}

TEST_F(OneVariable, IndependentVariablesLeaveTheFunction) {
    const Zorle_Edge f = zt::AND(a, b);
    // c lies below every node of f; a above none of them but is absent from
    // g = b & c.
    EXPECT_EQ(Zorle_Restrict(f, v(c), 1), f);
    EXPECT_EQ(Zorle_A(f, v(c)), f);
    EXPECT_EQ(Zorle_E(Zorle_NOT(f), v(c)), Zorle_NOT(f));
    EXPECT_EQ(Zorle_Compose(f, v(c), a), f);
    const Zorle_Edge g = zt::AND(b, c);
    EXPECT_EQ(Zorle_Restrict(g, v(a), 0), g);
    EXPECT_EQ(Zorle_E(g, v(a)), g);
    const Zorle_Edge h = zt::OR(a, c);
    EXPECT_EQ(Zorle_Restrict(h, v(b), 1), h) << "walks past a, rebuilds the same node";
    EXPECT_EQ(Zorle_A(Zorle_NOT(h), v(b)), Zorle_NOT(h));
    // Entry 0 lies below every variable.
    EXPECT_EQ(Zorle_Restrict(h, 0, 1), h);
}

TEST_F(OneVariable, ComposeVariables) {
    const Zorle_Edge g = zt::XOR(b, c);
    EXPECT_EQ(Zorle_Compose(a, v(a), g), g);
    EXPECT_EQ(Zorle_Compose(Zorle_NOT(a), v(a), g), Zorle_NOT(g));
    EXPECT_EQ(Zorle_Compose(b, v(a), g), b);
    EXPECT_EQ(Zorle_Compose(zt::AND(a, b), v(b), c), zt::AND(a, c));
}

TEST_F(OneVariable, ComposeWithVariablesAboveStaysCanonical) {
    // g contains a, which lies above b: composing b := a in (b & c) | !a ...
    const Zorle_Edge f = zt::OR(zt::AND(b, c), Zorle_NOT(a));
    const Zorle_Edge r1 = Zorle_Compose(f, v(b), a);
    EXPECT_EQ(r1, zt::OR(zt::AND(a, c), Zorle_NOT(a)));
    EXPECT_EQ(r1, zt::OR(c, Zorle_NOT(a)));
    // ... and a := c inside a function of a and b, where c lies below.
    const Zorle_Edge r2 = Zorle_Compose(zt::XOR(b, c), v(c), a);
    EXPECT_EQ(r2, zt::XOR(a, b));
    // g with the current node's own variable: b := (a & c) in (a | b).
    const Zorle_Edge r3 = Zorle_Compose(zt::XOR(c, zt::AND(a, b)), v(c), zt::OR(a, b));
    EXPECT_EQ(zt::tableOf(r3), zt::compose(zt::tableOf(zt::XOR(c, zt::AND(a, b))), 3, zt::tableOf(zt::OR(a, b))));
    EXPECT_EQ(zt::checkInvariants(), "");
}

TEST_F(OneVariable, ComposeExaminesGOnlyWhereFDependsOnV) {
    const Zorle_Edge g = zt::AND(b, c);
    Zorle_IncCounter(); // g is obsolete now
    ASSERT_EQ(Zorle_isOK(g), 0);
    EXPECT_EQ(Zorle_Compose(zt::AND(a, b), v(c), g), zt::AND(a, b));
    EXPECT_EQ(Zorle_Compose(a, v(b), zorle_termNull), a);
}

TEST_F(OneVariable, QuantificationCacheIsKeptClean) {
    auto *entries = static_cast<Zorle_EAxEntry *>(zorleEAxCache.table);
    const Zorle_Edge kept = zt::AND(a, b);
    Zorle_Fortify(kept);
    const Zorle_Edge lost = zt::OR(b, c);
    (void)zt::XOR(a, c); // the boundary node
    // A client fills two entries: one that names only fortified nodes, one
    // that names a node about to go.
    entries[3] = Zorle_EAxEntry{kept.node, 2, a, 0, 1};
    entries[4] = Zorle_EAxEntry{a.node, 3, lost, 1, 1};
    entries[5] = Zorle_EAxEntry{lost.node, 3, a, 1, 1};
    Zorle_IncCounter();
    Zorle_Garbage();
    EXPECT_EQ(entries[3].ok, 1);
    EXPECT_EQ(entries[4].ok, 0);
    EXPECT_EQ(entries[5].ok, 0);
    EXPECT_EQ(entries[4].variable, 3) << "other fields are left alone";
    EXPECT_EQ(zorleEAxCache.search + zorleEAxCache.find + zorleEAxCache.overwrite, 0);
}

} // namespace
