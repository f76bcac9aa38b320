// backend_sylvan.hpp -- the workloads' operations on Sylvan, a peer package,
// through its C interface, on Lace workers (one for the one-thread
// configuration, every core for the parallel one): every function the
// workloads hold is a handle whose value Sylvan protects (sylvan_protect)
// for as long as it lives.
#pragma once

#include <sylvan.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "backend.hpp"
#include "workloads.hpp"
#include "zorle_tools.h"

// Sylvan's C++ declarations live in its namespace, and its macros name
// them unqualified.
namespace sylvan_backend {
using namespace sylvan;

// A BDD whose place Sylvan's collector knows.
class SylvanFn {
public:
    SylvanFn() : bdd_(sylvan_false) { sylvan_protect(&bdd_); }
    explicit SylvanFn(BDD b) : bdd_(b) { sylvan_protect(&bdd_); }
    SylvanFn(const SylvanFn &o) : bdd_(o.bdd_) { sylvan_protect(&bdd_); }
    SylvanFn &operator=(const SylvanFn &o) {
        bdd_ = o.bdd_;
        return *this;
    }
    ~SylvanFn() { sylvan_unprotect(&bdd_); }
    BDD get() const { return bdd_; }

private:
    BDD bdd_;
};

class SylvanBackend {
public:
    using Fn = SylvanFn;
    using Set = SylvanFn;
    using Renaming = const SylvanFn *;
    static constexpr bool reorders = false;

    // Equal sizes: a node table of at least as many entries as the others'
    // buckets and a cache of at least their entries (powers of two, as
    // Sylvan requires); the node table may double up to sixteen times that
    // (it is open addressing and cannot hold more than it has), the cache
    // stays.  Own sizes: Sylvan has no defaults and is told how much memory
    // it may take; sylvan_set_limits with the ratios of its manual's example
    // (a node table twice the cache, starting at a 32nd of the most) and
    // 4 GiB, room for the largest workload here.
    explicit SylvanBackend(const Sizes &s) {
        workers_ = s.workers > 0 ? unsigned(s.workers) : 0;
        lace_start(workers_, 0);
        workers_ = lace_workers();
        own_ = s.defaults || (s.nodes <= 0 && s.cache <= 0);
        if (own_) {
            sylvan_set_limits(size_t(4) << 30, 1, 5);
        } else {
            table_ = powerOfTwo(s.nodes > 0 ? s.nodes : 1 << 20);
            cache_ = powerOfTwo(s.cache > 0 ? s.cache : 1 << 18);
            // At most 2^28 entries (6 GiB of address space, within the bounds of
            // a run), at least what is asked.
            maxTable_ = std::max(table_, std::min<size_t>(table_ * 16, size_t(1) << 28));
            sylvan_set_sizes(table_, maxTable_, cache_, cache_);
        }
        sylvan_init_package();
        sylvan_init_bdd();
        if (own_) {
            size_t filled = 0;
            sylvan_table_usage(&filled, &table_);
        }
    }
    ~SylvanBackend() {
        vars_.clear();
        maps_.clear();
        sylvan_quit();
        lace_stop();
    }
    SylvanBackend(const SylvanBackend &) = delete;
    SylvanBackend &operator=(const SylvanBackend &) = delete;

    const char *name() const { return workers_ == 1 ? "Sylvan" : "Sylvan parallel"; }
    std::string version() const { return "Sylvan 1.8.1, Lace 1.4.2"; }
    std::string sizes() const {
        const std::string w = std::to_string(workers_) + (workers_ == 1 ? " worker" : " workers");
        if (own_) return w + ", sylvan_set_limits(4 GiB, 1, 5) (node table " + std::to_string(table_) + " at start)";
        return w + ", sylvan_set_sizes(" + std::to_string(table_) + ", " + std::to_string(maxTable_) + ", " +
               std::to_string(cache_) + ", " + std::to_string(cache_) + ")";
    }

    void declare(int n) {
        for (int i = 0; i < n; ++i) vars_.emplace_back(sylvan_ithvar(uint32_t(i)));
    }
    const Fn &var(int i) const { return vars_[size_t(i)]; }
    Fn one() const { return Fn(sylvan_true); }
    Fn zero() const { return Fn(sylvan_false); }

    Fn conj(const Fn &a, const Fn &b) const { return Fn(sylvan_and(a.get(), b.get())); }
    Fn disj(const Fn &a, const Fn &b) const { return Fn(sylvan_or(a.get(), b.get())); }
    Fn neg(const Fn &a) const { return Fn(sylvan_not(a.get())); }
    Fn exor(const Fn &a, const Fn &b) const { return Fn(sylvan_xor(a.get(), b.get())); }
    Fn ite(const Fn &f, const Fn &g, const Fn &h) const { return Fn(sylvan_ite(f.get(), g.get(), h.get())); }
    // A variable alone is also the set of that one variable.
    Fn exists(const Fn &f, int i) const { return Fn(sylvan_exists(f.get(), vars_[size_t(i)].get())); }

    bool same(const Fn &a, const Fn &b) const { return a.get() == b.get(); }
    Set set(const std::vector<int> &vars) const {
        std::vector<uint32_t> v(vars.begin(), vars.end());
        return Fn(mtbdd_set_from_array(v.data(), v.size()));
    }
    Fn existsSet(const Fn &f, const Set &s) const { return Fn(sylvan_exists(f.get(), s.get())); }
    Fn relprod(const Fn &f, const Fn &g, const Set &s) const {
        return Fn(sylvan_and_exists(f.get(), g.get(), s.get()));
    }
    // A map from each first variable to the second one's function.
    Renaming renaming(const std::vector<std::pair<int, int>> &pairs) {
        maps_.emplace_back(sylvan_map_empty());
        for (const auto &[from, to] : pairs) {
            const BDD map = sylvan_map_add(maps_.back().get(), uint32_t(from), vars_[size_t(to)].get());
            maps_.back() = Fn(map);
        }
        return &maps_.back();
    }
    Fn rename(const Fn &f, Renaming r) const { return Fn(sylvan_compose(f.get(), r->get())); }
    double satcount(const Fn &f) const { return mtbdd_satcount(f.get(), vars_.size()); }

    void keep(const Fn &) const {}
    void checkpoint(const Fn &) const {}

    std::vector<Fn> circuit(const zorle_circuit &c, const CircuitWay &way) { return buildCircuit(*this, c, way); }
    bool sift(const CircuitWay &) { return false; } // Sylvan 1.8 does not reorder; the driver refuses to ask it

    int64_t nodes(const Fn &f) const { return int64_t(mtbdd_nodecount(f.get())); }
    Count count(const Fn &f) const { return Count{satcount(f), false, 0}; }
    std::string grown() const { return ""; }
    double floorMiB() const { return -1.0; }
    int64_t records() const {
        size_t filled = 0, total = 0;
        sylvan_table_usage(&filled, &total);
        return int64_t(total);
    }
    int64_t peakNodes() const { return -1; }
    // Nodes in the table after a collection.
    int64_t tableNodes() const {
        sylvan_gc();
        size_t filled = 0, total = 0;
        sylvan_table_usage(&filled, &total);
        return int64_t(filled);
    }
    int64_t reorderings() const { return 0; }

private:
    static size_t powerOfTwo(int64_t n) {
        size_t p = 1;
        while (p < size_t(n)) p <<= 1;
        return p;
    }

    unsigned workers_ = 1;
    bool own_ = false;
    size_t table_ = 0, maxTable_ = 0, cache_ = 0;
    std::vector<Fn> vars_;
    std::deque<Fn> maps_;
};

} // namespace sylvan_backend

using sylvan_backend::SylvanBackend;
