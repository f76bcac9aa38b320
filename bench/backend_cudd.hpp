// backend_cudd.hpp -- the workloads' operations on CUDD, a peer package,
// through its C interface: every function the workloads hold is a handle
// that keeps one reference (Cudd_Ref) for as long as it lives.
#pragma once

#include <cudd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "backend.hpp"
#include "workloads.hpp"
#include "zorle_tools.h"

// A referenced BDD of the one manager of the process.
class CuddFn {
public:
    CuddFn() = default;
    // Takes a result that CUDD has just returned, unreferenced.
    static CuddFn adopt(DdNode *n) {
        if (n == nullptr) {
            std::fprintf(stderr, "CUDD: an operation failed (memory or its limits)\n");
            std::exit(1);
        }
        return CuddFn(n);
    }
    CuddFn(const CuddFn &o) : node_(o.node_) {
        if (node_ != nullptr) Cudd_Ref(node_);
    }
    CuddFn(CuddFn &&o) noexcept : node_(o.node_) { o.node_ = nullptr; }
    CuddFn &operator=(CuddFn o) noexcept {
        std::swap(node_, o.node_);
        return *this;
    }
    ~CuddFn() {
        if (node_ != nullptr) Cudd_RecursiveDeref(manager, node_);
    }
    DdNode *get() const { return node_; }

    static inline DdManager *manager = nullptr;

private:
    explicit CuddFn(DdNode *n) : node_(n) { Cudd_Ref(node_); }
    DdNode *node_ = nullptr;
};

class CuddBackend {
public:
    using Fn = CuddFn;
    using Set = CuddFn;
    using Renaming = const std::vector<int> *;
    static constexpr bool reorders = true;

    // Equal sizes: the unique table's slots spread over the variables'
    // subtables, the cache of the given entries and kept at that size.  Own
    // sizes: the manual's call, Cudd_Init(0, 0, CUDD_UNIQUE_SLOTS,
    // CUDD_CACHE_SLOTS, 0), tables that grow as CUDD sees fit.
    explicit CuddBackend(const Sizes &s) {
        own_ = s.defaults || (s.nodes <= 0 && s.cache <= 0);
        const int64_t vars = s.variables > 0 ? s.variables : 1;
        slots_ = CUDD_UNIQUE_SLOTS;
        cache_ = CUDD_CACHE_SLOTS;
        if (!own_) {
            if (s.nodes > 0) slots_ = unsigned(std::max<int64_t>(CUDD_UNIQUE_SLOTS, s.nodes / vars));
            if (s.cache > 0) cache_ = unsigned(s.cache);
        }
        dd_ = Cudd_Init(own_ ? 0 : unsigned(vars), 0, slots_, cache_, 0);
        if (dd_ == nullptr) {
            std::fprintf(stderr, "CUDD: Cudd_Init failed\n");
            std::exit(1);
        }
        if (!own_) Cudd_SetMaxCacheHard(dd_, cache_);
        CuddFn::manager = dd_;
    }
    ~CuddBackend() {
        vars_.clear();
        Cudd_Quit(dd_);
        CuddFn::manager = nullptr;
    }
    CuddBackend(const CuddBackend &) = delete;
    CuddBackend &operator=(const CuddBackend &) = delete;

    const char *name() const { return "CUDD"; }
    std::string version() const {
        char *text = nullptr;
        size_t length = 0;
        FILE *out = open_memstream(&text, &length);
        Cudd_PrintVersion(out);
        std::fclose(out);
        std::string v(text, length);
        std::free(text);
        while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
        return v;
    }
    std::string sizes() const {
        return "Cudd_Init(" + std::string(own_ ? "0" : std::to_string(Cudd_ReadSize(dd_))) + ", 0, " +
               std::to_string(slots_) + ", " + std::to_string(cache_) + ", 0)" +
               (own_ ? std::string(", growth as CUDD decides")
                     : ", Cudd_SetMaxCacheHard(" + std::to_string(cache_) + ")");
    }

    void declare(int n) {
        for (int i = 0; i < n; ++i) vars_.push_back(CuddFn::adopt(Cudd_bddIthVar(dd_, i)));
    }
    const Fn &var(int i) const { return vars_[size_t(i)]; }
    Fn one() const { return CuddFn::adopt(Cudd_ReadOne(dd_)); }
    Fn zero() const { return CuddFn::adopt(Cudd_ReadLogicZero(dd_)); }

    Fn conj(const Fn &a, const Fn &b) const { return CuddFn::adopt(Cudd_bddAnd(dd_, a.get(), b.get())); }
    Fn disj(const Fn &a, const Fn &b) const { return CuddFn::adopt(Cudd_bddOr(dd_, a.get(), b.get())); }
    Fn neg(const Fn &a) const { return CuddFn::adopt(Cudd_Not(a.get())); }
    Fn exor(const Fn &a, const Fn &b) const { return CuddFn::adopt(Cudd_bddXor(dd_, a.get(), b.get())); }
    Fn ite(const Fn &f, const Fn &g, const Fn &h) const {
        return CuddFn::adopt(Cudd_bddIte(dd_, f.get(), g.get(), h.get()));
    }
    // A variable alone is also the cube of that one variable.
    Fn exists(const Fn &f, int i) const {
        return CuddFn::adopt(Cudd_bddExistAbstract(dd_, f.get(), vars_[size_t(i)].get()));
    }

    bool same(const Fn &a, const Fn &b) const { return a.get() == b.get(); }
    Set set(const std::vector<int> &vars) const {
        std::vector<int> v(vars);
        return CuddFn::adopt(Cudd_IndicesToCube(dd_, v.data(), int(v.size())));
    }
    Fn existsSet(const Fn &f, const Set &s) const {
        return CuddFn::adopt(Cudd_bddExistAbstract(dd_, f.get(), s.get()));
    }
    Fn relprod(const Fn &f, const Fn &g, const Set &s) const {
        return CuddFn::adopt(Cudd_bddAndAbstract(dd_, f.get(), g.get(), s.get()));
    }
    // A permutation that sends each first variable to its second and the
    // second back: for the functions renamed here, which do not depend on
    // the second ones, the same as putting the second in place of the first.
    Renaming renaming(const std::vector<std::pair<int, int>> &pairs) {
        std::vector<int> permutation(size_t(Cudd_ReadSize(dd_)));
        for (size_t i = 0; i < permutation.size(); ++i) permutation[i] = int(i);
        for (const auto &[from, to] : pairs) {
            permutation[size_t(from)] = to;
            permutation[size_t(to)] = from;
        }
        permutations_.push_back(std::move(permutation));
        return &permutations_.back();
    }
    Fn rename(const Fn &f, Renaming r) const {
        return CuddFn::adopt(Cudd_bddPermute(dd_, f.get(), const_cast<int *>(r->data())));
    }
    double satcount(const Fn &f) const { return Cudd_CountMinterm(dd_, f.get(), int(vars_.size())); }

    void keep(const Fn &) const {}
    void checkpoint(const Fn &) const {}

    std::vector<Fn> circuit(const zorle_circuit &c, const CircuitWay &way) { return buildCircuit(*this, c, way); }
    // The methods by libzorle's names; CUDD's exact reordering is over
    // every variable, not runs of 10, and is left out.
    bool sift(const CircuitWay &way) {
        static const std::pair<const char *, Cudd_ReorderingType> methods[] = {
            {"sift", CUDD_REORDER_SIFT},
            {"sift-converge", CUDD_REORDER_SIFT_CONVERGE},
            {"symmetric", CUDD_REORDER_SYMM_SIFT},
            {"symmetric-converge", CUDD_REORDER_SYMM_SIFT_CONV},
            {"group", CUDD_REORDER_GROUP_SIFT},
            {"group-converge", CUDD_REORDER_GROUP_SIFT_CONV},
            {"window2", CUDD_REORDER_WINDOW2},
            {"window3", CUDD_REORDER_WINDOW3},
            {"window4", CUDD_REORDER_WINDOW4},
            {"window2-converge", CUDD_REORDER_WINDOW2_CONV},
            {"window3-converge", CUDD_REORDER_WINDOW3_CONV},
            {"window4-converge", CUDD_REORDER_WINDOW4_CONV},
        };
        for (const auto &[name, type] : methods) {
            if (way.method != name) continue;
            Cudd_AutodynEnable(dd_, type);
            if (way.peerThreshold) Cudd_SetNextReordering(dd_, unsigned(way.threshold));
            return true;
        }
        return false;
    }

    int64_t nodes(const Fn &f) const { return Cudd_DagSize(f.get()); }
    Count count(const Fn &f) const { return Count{satcount(f), false, 0}; }
    // The work done, to set beside libzorle's: computed-table lookups and
    // hits, the peak of nodes in the table (dead ones included), the nodes
    // collections dropped (only in a build with DD_STATS), collections and
    // the sizes the tables reached.
    std::string grown() const {
        const double dropped = Cudd_ReadNodesDropped(dd_);
        return "cache lookups " + std::to_string(int64_t(Cudd_ReadCacheLookUps(dd_))) + ", hits " +
               std::to_string(int64_t(Cudd_ReadCacheHits(dd_))) + ", peak nodes " +
               std::to_string(Cudd_ReadPeakNodeCount(dd_)) +
               (dropped >= 0 ? ", nodes dropped " + std::to_string(int64_t(dropped)) : std::string()) +
               ", collections " + std::to_string(Cudd_ReadGarbageCollections(dd_)) + ", unique slots " +
               std::to_string(Cudd_ReadSlots(dd_)) + ", cache slots " + std::to_string(Cudd_ReadCacheSlots(dd_));
    }
    double floorMiB() const { return -1.0; }
    int64_t records() const { return Cudd_ReadKeys(dd_); }
    int64_t peakNodes() const { return Cudd_ReadPeakLiveNodeCount(dd_); }
    // Live nodes of the BDDs, the variables' own nodes and constants not
    // counted.
    int64_t tableNodes() const { return Cudd_ReadNodeCount(dd_); }
    int64_t reorderings() const { return Cudd_ReadReorderings(dd_); }
    // Swaps are not counted by CUDD; its swap steps only in a build with
    // DD_COUNT (-1 otherwise).
    int64_t reorderSwaps() const { return -1; }
    double swapSteps() const { return Cudd_ReadSwapSteps(dd_); }
    double reorderSeconds() const { return double(Cudd_ReadReorderingTime(dd_)) / 1000.0; }

private:
    DdManager *dd_ = nullptr;
    bool own_ = false;
    unsigned slots_ = 0, cache_ = 0;
    std::vector<Fn> vars_;
    std::deque<std::vector<int>> permutations_;
};
