// backend_buddy.hpp -- the workloads' operations on BuDDy, the peer package,
// through its C++ class, whose reference counts keep every function that a
// handle holds.
#pragma once

#include <bdd.h>

#include <string>
#include <vector>

#include "backend.hpp"
#include "zorle_tools.h"

class BuddyBackend {
public:
    using Fn = bdd;
    using Set = bdd;
    using Renaming = bddPair *;

    explicit BuddyBackend(const Sizes &s) {
        nodes_ = s.nodes > 0 ? int(s.nodes) : 50021;
        cache_ = s.cache > 0 ? int(s.cache) : 500057;
        bdd_init(nodes_, cache_);
        bdd_gbc_hook(nullptr); // no message per collection
        if (s.maxIncrease > 0) bdd_setmaxincrease(int(s.maxIncrease));
        if (s.cacheRatio > 0) bdd_setcacheratio(int(s.cacheRatio));
        maxIncrease_ = s.maxIncrease;
        cacheRatio_ = s.cacheRatio;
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

    // Mirrors zorle_circuit_build: inputs in INPUT order, gates in the
    // circuit's order, inputs folded left to right, and those of a gate of
    // more than 16 inputs in the same rounds (neighbours in pairs, left to
    // right, an odd last one carried to the next round).  The handles'
    // reference counts take the place of the generations between rounds.
    std::vector<Fn> circuit(const zorle_circuit &c) {
        declare(c.ninputs);
        std::vector<Fn> signals(size_t(c.ninputs + c.ngates));
        for (int32_t i = 0; i < c.ninputs; ++i) signals[size_t(i)] = vars_[size_t(i)];
        std::vector<Fn> round;
        for (int32_t k = 0; k < c.ngates; ++k) {
            const zorle_gate &g = c.gates[c.order[k]];
            const auto combine = [&g](const Fn &a, const Fn &b) {
                switch (g.kind) {
                case ZORLE_GATE_AND:
                case ZORLE_GATE_NAND: return a & b;
                case ZORLE_GATE_OR:
                case ZORLE_GATE_NOR: return a | b;
                default: return a ^ b;
                }
            };
            const bool folds = g.kind != ZORLE_GATE_NOT && g.kind != ZORLE_GATE_BUF;
            Fn f = signals[size_t(g.fanin[0])];
            if (folds && g.nfanin > kWideGate) {
                round.clear();
                for (int32_t j = 0; j < g.nfanin; ++j) round.push_back(signals[size_t(g.fanin[j])]);
                while (round.size() > 1) {
                    size_t made = 0;
                    for (size_t i = 0; i + 1 < round.size(); i += 2) round[made++] = combine(round[i], round[i + 1]);
                    if (round.size() % 2 != 0) round[made++] = round.back();
                    round.resize(made);
                }
                f = round[0];
            } else if (folds) {
                for (int32_t j = 1; j < g.nfanin; ++j) f = combine(f, signals[size_t(g.fanin[j])]);
            }
            const bool complement = g.kind == ZORLE_GATE_NAND || g.kind == ZORLE_GATE_NOR ||
                                    g.kind == ZORLE_GATE_XNOR || g.kind == ZORLE_GATE_NOT;
            signals[size_t(c.ninputs + c.order[k])] = complement ? !f : f;
        }
        return signals;
    }

    int64_t nodes(const Fn &f) const { return bdd_nodecount(f); }
    Count count(const Fn &f) const { return Count{bdd_satcount(f), false, 0}; }
    int64_t records() const {
        bddStat s;
        bdd_stats(&s);
        return s.nodenum;
    }
    int64_t peakNodes() const { return -1; } // not kept by BuDDy

private:
    static constexpr int32_t kWideGate = 16; // as in zorle_circuit_build

    int nodes_ = 0, cache_ = 0;
    int64_t maxIncrease_ = 0, cacheRatio_ = 0;
    std::vector<Fn> vars_;
    std::vector<bddPair *> pairs_;
};
