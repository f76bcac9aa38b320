// cxx_package.hpp -- the fixture of the C++ interface's tests: a package
// object with x1 .. x8, random functions with their truth tables, and the
// walks that check what the interface reports.  Core-only: zorle.hpp.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "fatal.hpp"
#include "package.hpp"
#include "random_function.hpp"
#include "truth.hpp"
#include "zorle.hpp"

namespace zt {

// The nodes of f's graph, the constant included, counted by a walk of our
// own.
inline int32_t distinctNodes(Zorle_Edge f) {
    std::unordered_set<const Zorle_Node *> seen;
    std::vector<const Zorle_Node *> stack{f.node};
    while (!stack.empty()) {
        const Zorle_Node *n = stack.back();
        stack.pop_back();
        if (n == nullptr || !seen.insert(n).second) continue;
        stack.push_back(n->elseEdge.node);
        stack.push_back(n->thenEdge.node);
    }
    return static_cast<int32_t>(seen.size());
}

// The bdd objects alive, counted along the runtime's list of roots.
inline size_t rootCount() {
    size_t n = 0;
    const zorle::detail::root_links *sentinel = &zorle::detail::state.roots;
    for (const auto *r = sentinel->next; r != sentinel; r = r->next) ++n;
    return n;
}

// A member called with a variable index outside 1 .. var_count() on a
// package of two variables, and the message that ends the process.
struct BadVariable {
    const char *name;
    void (*body)(zorle::package &);
    const char *message;
};

inline void PrintTo(const BadVariable &c, std::ostream *os) { *os << c.name; }

// c's call ends the process in the package's form: the message on
// standard output, the pause, status 1.
inline void expectBadVariableEnds(const BadVariable &c) {
    zt::expectFatal(
        [&c] {
            zorle::package p;
            (void)p.var("a");
            (void)p.var("b");
            c.body(p);
        },
        zt::Stream::out, c.message, zt::Pause::yes);
}

struct Sample {
    zorle::bdd f;
    Table table;
};

// A package with x1 .. x8 and random functions.
class CxxPackage : public ::testing::Test {
protected:
    void start(zorle::options o = {}) {
        pkg_.emplace(o);
        for (int i = 1; i <= kMaxVars; ++i) x_.push_back(pkg_->var("x" + std::to_string(i)));
    }
    void TearDown() override {
        x_.clear();
        pkg_.reset();
        restoreDefaults();
    }
    Sample random() {
        const Table t = tables_.next();
        return {zorle::bdd(build(t)), t};
    }
    static Table tableOf(const zorle::bdd &f) { return zt::tableOf(f.edge()); }

    // The core's operators and members on a, b, c against their tables:
    // the operators and compound assignments, canonicity and hashes, the
    // constant tests, the top variable and its cofactors, the node count.
    void checkCoreOperations(const Sample &a, const Sample &b, const Sample &c) {
        ASSERT_EQ(tableOf(a.f & b.f), a.table & b.table);
        ASSERT_EQ(tableOf(a.f | b.f), a.table | b.table);
        ASSERT_EQ(tableOf(a.f ^ b.f), a.table ^ b.table);
        ASSERT_EQ(tableOf(~a.f), ~a.table);
        ASSERT_EQ(tableOf(ite(a.f, b.f, c.f)), zt::ite(a.table, b.table, c.table));
        zorle::bdd d = a.f;
        d &= b.f;
        d |= c.f;
        d ^= a.f;
        ASSERT_EQ(tableOf(d), ((a.table & b.table) | c.table) ^ a.table);
        // Canonical: equal tables exactly when equal functions and hashes.
        ASSERT_EQ(a.f == b.f, a.table == b.table);
        ASSERT_EQ(a.f != b.f, a.table != b.table);
        if (a.f == b.f) {
            ASSERT_EQ(std::hash<zorle::bdd>{}(a.f), std::hash<zorle::bdd>{}(b.f));
        }
        ASSERT_EQ(a.f.is_true(), a.table.all());
        ASSERT_EQ(a.f.is_false(), a.table.none());
        if (!a.f.is_constant()) {
            const int top = a.f.top();
            ASSERT_EQ(a.f.top_name(), "x" + std::to_string(top));
            ASSERT_EQ(tableOf(a.f.high()), zt::restrict(a.table, top, true));
            ASSERT_EQ(tableOf(a.f.low()), zt::restrict(a.table, top, false));
            ASSERT_EQ(ite(x_[static_cast<size_t>(top) - 1], a.f.high(), a.f.low()), a.f);
        }
        ASSERT_EQ(a.f.node_count(), distinctNodes(a.f.edge()));
    }

    std::optional<zorle::package> pkg_;
    std::vector<zorle::bdd> x_; // x_[i] is variable i + 1
    RandomTables tables_{11};
};

} // namespace zt
