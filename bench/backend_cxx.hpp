// backend_cxx.hpp -- the workloads' operations on libzorle through its C++
// interface, zorle.hpp, as a C++ client writes them: every function a
// zorle::bdd, generations opened through the package object, automatic
// collection on.  Set against backend_zorle.hpp it measures what the
// wrapper costs.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "backend.hpp"
#include "backend_zorle.hpp"
#include "zorle_tools.hpp"

// Adapts the workloads' operations to the C++ interface of libzorle. The constructor turns the
// run's sizes into options and opens the package; declare or circuit then fills the table of
// variables. Quantifying, renaming and counting all read that table, so one of the two must run
// first. Functions pass in and out as handles, while renamings stay owned here and are lent out as
// pointers.
class CxxBackend {
public:
    using Fn = zorle::bdd;
    using Set = zorle::bdd;
    using Renaming = const zorle::substitution *;
    static constexpr bool reorders = true;

    explicit CxxBackend(const Sizes &s) : pkg_(options(s)) {}
    CxxBackend(const CxxBackend &) = delete;
    CxxBackend &operator=(const CxxBackend &) = delete;

    const char *name() const { return "libzorle C++"; }
    std::string version() const { return zorleVersion(); }
    std::string sizes() const { return zorleSizes() + ", automatic collection"; }

    void declare(int n) {
        for (int i = 0; i < n; ++i) vars_.push_back(pkg_.var("v" + std::to_string(i)));
    }
    const Fn &var(int i) const { return vars_[size_t(i)]; }
    Fn one() const { return Fn::one(); }
    Fn zero() const { return Fn::zero(); }

    Fn conj(const Fn &a, const Fn &b) const { return a & b; }
    Fn disj(const Fn &a, const Fn &b) const { return a | b; }
    Fn neg(const Fn &a) const { return ~a; }
    Fn exor(const Fn &a, const Fn &b) const { return a ^ b; }
    Fn ite(const Fn &f, const Fn &g, const Fn &h) const { return zorle::ite(f, g, h); }
    // The table holds single-variable functions, so the top variable of entry i is the variable to
    // quantify.
    Fn exists(const Fn &f, int i) const { return zorle::exists(f, vars_[size_t(i)].top()); }

    bool same(const Fn &a, const Fn &b) const { return a == b; }
    Set set(const std::vector<int> &vars) const {
        std::vector<zorle::variable> v;
        for (const int i : vars) v.push_back(vars_[size_t(i)].top());
        return zorle::cube(pkg_, v);
    }
    Fn existsSet(const Fn &f, const Set &s) const { return zorle::exists(f, s); }
    Fn relprod(const Fn &f, const Fn &g, const Set &s) const { return zorle::and_exists(f, g, s); }
    Renaming renaming(const std::vector<std::pair<int, int>> &pairs) {
        // A deque keeps its elements in place as it grows at the end, so pointers handed out
        // earlier stay valid; a vector could move them.
        renamings_.emplace_back();
        for (const auto &[a, b] : pairs) renamings_.back().set(vars_[size_t(a)].top(), vars_[size_t(b)]);
        return &renamings_.back();
    }
    Fn rename(const Fn &f, Renaming r) const { return zorle::compose(f, *r); }
    // Counts over every variable in the table, whether or not f depends on it: with 3 declared,
    // the constant one gives 8.
    double satcount(const Fn &f) const { return zorle::sat_count(f, int32_t(vars_.size())); }

    void keep(const Fn &f) const { f.fortify(); }
    // The argument is not passed on; f stays held through its caller's handle.
    void checkpoint(const Fn &) { pkg_.new_generation(); }

    std::vector<Fn> circuit(const zorle_circuit &c, const CircuitWay &way) {
        const std::vector<Zorle_Edge> signals = zorleCircuit(c, way);
        std::vector<Fn> out(signals.begin(), signals.end());
        // Replaces the table with the first ninputs signals, so var(i) is signal i from here on
        // and counts range over ninputs variables.
        vars_.assign(out.begin(), out.begin() + c.ninputs);
        return out;
    }

    int64_t nodes(const Fn &f) const { return f.node_count(); }
    Count count(const Fn &f) const {
        Count c;
        c.value = zorle::sat_count(f, int32_t(vars_.size()));
        // A zero return leaves exact false, and only the double is then meaningful.
        c.exact = zorle_sat_count_exact(f.edge(), int32_t(vars_.size()), &c.exactValue) != 0;
        return c;
    }
    int64_t records() const { return Zorle_NodeTableGenerated(); }
    std::string grown() const { return zorleGrown(zorle::detail::tools_state.table); }
    double floorMiB() const { return zorleFloorMiB(zorle::detail::tools_state.table); }
    int64_t peakNodes() const { return Zorle_NodeTableMax(); }
    int64_t tableNodes() const { return Zorle_NodeTableNum(); }
    int64_t reorderings() const { return zorleReorderings(); }

private:
    static zorle::options options(const Sizes &s) {
        zorle::options o;
        o.expected_nodes = s.expectedNodes;
        if (s.nodes > 0) o.block_size = int32_t(s.nodes);
        if (s.cache > 0) o.ite_cache_size = int32_t(s.cache);
        // Tests for 0 or more, unlike the sizes above, because 0 asks for an empty cache and -1
        // keeps the default.
        if (s.quantCache >= 0) o.eax_cache_size = int32_t(s.quantCache);
        // Must follow the ITE assignment: a cache of 1000 gives 1000 to both, and 0 copies the
        // default.
        o.extension_cache_size = o.ite_cache_size; // as backend_zorle.hpp sizes it
        return o;
    }

    // Declared first so that it is destroyed last, after the handles in the members below.
    zorle::package pkg_;
    std::vector<Fn> vars_;
    std::deque<zorle::substitution> renamings_;
};
