// backend_buddy.hpp -- the workloads' operations on BuDDy, the peer package,
// through its C++ class, whose reference counts keep every function that a
// handle holds.
#pragma once

#include <bdd.h>

#include <string>
#include <vector>

#include "backend.hpp"
#include "workloads.hpp"
#include "zorle_tools.h"

class BuddyBackend {
public:
    using Fn = bdd;
    using Set = bdd;
    using Renaming = bddPair *;
    static constexpr bool reorders = true;

    // BuDDy has no default sizes: bdd_init needs them.  Its own settings
    // here are a table of a million nodes and a cache of ten thousand
    // entries, growth and cache ratio left as they start.
    explicit BuddyBackend(const Sizes &s) {
        const bool own = s.defaults;
        nodes_ = own ? 1000000 : s.nodes > 0 ? int(s.nodes) : 50021;
        cache_ = own ? 10000 : s.cache > 0 ? int(s.cache) : 500057;
        bdd_init(nodes_, cache_);
        bdd_gbc_hook(nullptr); // no message per collection
        maxIncrease_ = own ? 0 : s.maxIncrease;
        cacheRatio_ = own ? 0 : s.cacheRatio;
        if (maxIncrease_ > 0) bdd_setmaxincrease(int(maxIncrease_));
        if (cacheRatio_ > 0) bdd_setcacheratio(int(cacheRatio_));
        bdd_reorder_hook(countReordering);
        reorderings_ = 0;
    }
    ~BuddyBackend() {
        vars_.clear();
        for (bddPair *p : pairs_) bdd_freepair(p);
        bdd_done();
    }
    BuddyBackend(const BuddyBackend &) = delete;
    BuddyBackend &operator=(const BuddyBackend &) = delete;

    const char *name() const { return "BuDDy"; }
    std::string version() const { return bdd_versionstr(); }
    std::string sizes() const {
        return "bdd_init(" + std::to_string(nodes_) + ", " + std::to_string(cache_) + "), bdd_setmaxincrease(" +
               (maxIncrease_ > 0 ? std::to_string(maxIncrease_) : std::string("default")) + "), bdd_setcacheratio(" +
               (cacheRatio_ > 0 ? std::to_string(cacheRatio_) : std::string("unset: fixed caches")) + ")";
    }

    void declare(int n) {
        bdd_setvarnum(n);
        for (int i = 0; i < n; ++i) vars_.push_back(bdd_ithvar(i));
    }
    Fn var(int i) const { return vars_[size_t(i)]; }
    Fn one() const { return bddtrue; }
    Fn zero() const { return bddfalse; }

    Fn conj(const Fn &a, const Fn &b) const { return a & b; }
    Fn disj(const Fn &a, const Fn &b) const { return a | b; }
    Fn neg(const Fn &a) const { return !a; }
    Fn exor(const Fn &a, const Fn &b) const { return a ^ b; }
    Fn ite(const Fn &f, const Fn &g, const Fn &h) const { return bdd_ite(f, g, h); }
    // A variable alone is also the set of that one variable.
    Fn exists(const Fn &f, int i) const { return bdd_exist(f, vars_[size_t(i)]); }

    bool same(const Fn &a, const Fn &b) const { return a == b; }
    Set set(const std::vector<int> &vars) const {
        std::vector<int> v(vars);
        return bdd_makeset(v.data(), int(v.size()));
    }
    Fn existsSet(const Fn &f, const Set &s) const { return bdd_exist(f, s); }
    Fn relprod(const Fn &f, const Fn &g, const Set &s) const { return bdd_relprod(f, g, s); }
    Renaming renaming(const std::vector<std::pair<int, int>> &pairs) {
        bddPair *p = bdd_newpair();
        for (const auto &[from, to] : pairs) bdd_setpair(p, from, to);
        pairs_.push_back(p);
        return p;
    }
    Fn rename(const Fn &f, Renaming r) const { return bdd_replace(f, r); }
    double satcount(const Fn &f) const { return bdd_satcount(f); }

    void keep(const Fn &) const {}
    void checkpoint(const Fn &) const {}

    std::vector<Fn> circuit(const zorle_circuit &c, const CircuitWay &way) { return buildCircuit(*this, c, way); }
    // Sifting of every variable on its own (a block each), whenever the
    // package would otherwise collect.
    bool sift(const CircuitWay &way) {
        if (way.method != "sift") return false;
        bdd_varblockall();
        bdd_autoreorder(BDD_REORDER_SIFT);
        return true;
    }

    int64_t nodes(const Fn &f) const { return bdd_nodecount(f); }
    Count count(const Fn &f) const { return Count{bdd_satcount(f), false, 0}; }
    // The work done, to set beside libzorle's: nodes made, the node table's
    // size and collections.
    std::string grown() const {
        bddStat st;
        bdd_stats(&st);
        return "nodes made " + std::to_string(st.produced) + ", node table " + std::to_string(st.nodenum) +
               ", collections " + std::to_string(st.gbcnum);
    }
    double floorMiB() const { return -1.0; }
    int64_t records() const {
        bddStat s;
        bdd_stats(&s);
        return s.nodenum;
    }
    int64_t peakNodes() const { return -1; } // not kept by BuDDy
    // Active nodes after a collection, which frees the dead ones that
    // bdd_getnodenum still counts.
    int64_t tableNodes() const {
        bdd_disable_reorder();
        bdd_gbc();
        return bdd_getnodenum();
    }
    int64_t reorderings() const { return reorderings_; }

private:
    // Called before and after each reordering (prestate 1, then 0).
    static void countReordering(int prestate) {
        if (prestate == 0) ++reorderings_;
    }
    static inline int64_t reorderings_ = 0;

    int nodes_ = 0, cache_ = 0;
    int64_t maxIncrease_ = 0, cacheRatio_ = 0;
    std::vector<Fn> vars_;
    std::vector<bddPair *> pairs_;
};
