// backend_zorle.hpp -- the workloads' operations on libzorle, through its C
// interface and the companion library, as a client uses them.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "backend.hpp"
#include "workloads.hpp"
#include "zorle.h"
#include "zorle_tools.h"

// The package's version and its three sizes, as both libzorle back ends
// report them.
inline std::string zorleVersion() {
    char *v = Zorle_About();
    std::string s(v);
    std::free(v);
    return s;
}
inline std::string zorleSizes() {
    return "zorleBlockSize " + std::to_string(zorleBlockSize) + ", zorleIteCacheSize " +
           std::to_string(zorleIteCacheSize) + ", zorleEAxCacheSize " + std::to_string(zorleEAxCacheSize);
}

// The sizes the tables have at the end of a run (grown there when growth
// is on), and their floor: the bytes the records, the buckets, the ITE
// table and the tools' table take at those sizes.
inline std::string zorleGrown(const zorle_cache *tools) {
    return "buckets " + std::to_string(zorleNodeTable.size) + ", records " + std::to_string(zorleNodeTable.generated) +
           ", ITE entries " + std::to_string(zorleIteCache.size) + ", tools' entries " +
           std::to_string(tools != nullptr ? zorle_cache_size(tools) : 0) + ", chain nodes passed per find-or-add " +
           std::to_string(double(uint32_t(zorleNodeTable.compare)) /
                          std::max(1.0, double(uint32_t(zorleNodeTable.foa)))) +
           ", ITE hits per lookup " +
           std::to_string(double(uint32_t(zorleIteCache.find)) /
                          std::max(1.0, double(uint32_t(zorleIteCache.search)))) +
           ", collections " + std::to_string(zorleNodeTable.garbage) + ", ITE lookups " +
           std::to_string(uint32_t(zorleIteCache.search)) + ", find-or-adds " +
           std::to_string(uint32_t(zorleNodeTable.foa)) + ", nodes made " +
           std::to_string(uint32_t(zorleNodeTable.add));
}
inline double zorleFloorMiB(const zorle_cache *tools) {
    const double bytes =
        double(zorleNodeTable.generated) * sizeof(Zorle_Node) + double(zorleNodeTable.size + 1) * sizeof(Zorle_Node *) +
        double(zorleIteCache.size) * sizeof(Zorle_IteEntry) + double(zorleEAxCache.size) * sizeof(Zorle_EAxEntry) +
        (tools != nullptr ? double(zorle_cache_size(tools)) * 32.0 : 0.0);
    return bytes / 1048576.0;
}

// The name zorle_circuit_build gives input i's variable: the input's own,
// but "1'" (or "1''", ...: the first that names no signal) for an input
// named "1", the name of the package's constant.
inline std::string zorleInputName(const zorle_circuit &c, int32_t i) {
    std::string name = c.names[i];
    if (name != "1") return name;
    do name += '\'';
    while (zorle_circuit_find(&c, name.c_str()) >= 0);
    return name;
}

// A circuit for both libzorle back ends: the inputs' variables made in the
// way's order, then zorle_circuit_build, which finds them by name, with
// automatic sifting turned on before it when the way asks; with progress
// asked for, each finished output reported as the builder finishes its gate.
inline std::vector<Zorle_Edge> zorleCircuit(const zorle_circuit &c, const CircuitWay &way) {
    for (const int32_t input : way.order) Zorle_FoaTerminal(zorleInputName(c, input).c_str());
    if (way.sift) {
        zorle_reorder_method method;
        if (zorle_reorder_method_parse(way.method.c_str(), &method) == 0) {
            std::fprintf(stderr, "libzorle: no reordering method %s\n", way.method.c_str());
            std::exit(2);
        }
        zorle_reorder_automatic_method(method, way.threshold, nullptr);
    }
    std::vector<Zorle_Edge> signals(size_t(c.ninputs + c.ngates));
    if (way.progress) {
        OutputProgress progress(c, true);
        zorle_circuit_build_watched(
            &c, signals.data(), [](int32_t gate, void *p) { static_cast<OutputProgress *>(p)->gate(gate); }, &progress);
    } else {
        zorle_circuit_build(&c, signals.data());
    }
    return signals;
}

inline zorle_reorder_stats zorleReorderStatistics() {
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    return stats;
}
inline int64_t zorleReorderings() { return zorleReorderStatistics().reorderings; }

class ZorleBackend {
public:
    using Fn = Zorle_Edge;
    using Set = Zorle_Edge;
    using Renaming = zorle_substitution *;
    static constexpr bool reorders = true;

    explicit ZorleBackend(const Sizes &s) : parallel_(s.workers != 1) {
        // The companion library's operations on the workers; one worker
        // keeps the package's own calls.
        if (parallel_) zorle_workers(int32_t(s.workers));
        zorle_table_growth(s.growth ? 1 : 0);
        if (s.nodes > 0) zorleBlockSize = int32_t(s.nodes);
        if (s.cache > 0) zorleIteCacheSize = int32_t(s.cache);
        if (s.quantCache >= 0) zorleEAxCacheSize = int32_t(s.quantCache);
        Zorle_Init();
        // The tools' computed table, as large as the ITE table.
        tools_ = zorle_cache_new(zorleIteCacheSize);
    }
    ~ZorleBackend() {
        for (zorle_substitution *s : substitutions_) zorle_substitution_free(s);
        zorle_cache_free(tools_);
        Zorle_Exit();
    }
    ZorleBackend(const ZorleBackend &) = delete;
    ZorleBackend &operator=(const ZorleBackend &) = delete;

    const char *name() const { return parallel_ ? "libzorle parallel" : "libzorle"; }
    std::string version() const { return zorleVersion(); }
    std::string sizes() const {
        return zorleSizes() + (parallel_ ? ", " + std::to_string(zorle_worker_count()) + " workers" : "");
    }

    void declare(int n) {
        for (int i = 0; i < n; ++i) vars_.push_back(Zorle_FoaTerminal(("v" + std::to_string(i)).c_str()));
    }
    Fn var(int i) const { return vars_[size_t(i)]; }
    Fn one() const { return zorle_termTrue; }
    Fn zero() const { return zorle_termFalse; }

    Fn conj(Fn a, Fn b) const { return parallel_ ? zorle_apply(ZORLE_OP_AND, a, b) : Zorle_ITE(a, b, zorle_termFalse); }
    Fn disj(Fn a, Fn b) const { return parallel_ ? zorle_apply(ZORLE_OP_OR, a, b) : Zorle_ITE(a, zorle_termTrue, b); }
    Fn neg(Fn a) const { return Zorle_NOT(a); }
    Fn exor(Fn a, Fn b) const { return parallel_ ? zorle_apply(ZORLE_OP_XOR, a, b) : Zorle_ITE(a, Zorle_NOT(b), b); }
    Fn ite(Fn f, Fn g, Fn h) const { return parallel_ ? zorle_ite(f, g, h) : Zorle_ITE(f, g, h); }
    Fn exists(Fn f, int i) const {
        if (parallel_) return zorle_exists(tools_, f, vars_[size_t(i)]);
        return Zorle_E(f, Zorle_GetVariable(vars_[size_t(i)]));
    }

    bool same(Fn a, Fn b) const { return a.node == b.node && a.mark == b.mark; }
    Set set(const std::vector<int> &vars) const {
        std::vector<Zorle_Variable> v;
        for (const int i : vars) v.push_back(Zorle_GetVariable(vars_[size_t(i)]));
        const Zorle_Edge cube = zorle_cube(v.data(), int32_t(v.size()));
        Zorle_Fortify(cube);
        return cube;
    }
    Fn existsSet(Fn f, Set s) const { return zorle_exists(tools_, f, s); }
    Fn relprod(Fn f, Fn g, Set s) const { return zorle_relprod(tools_, f, g, s); }
    Renaming renaming(const std::vector<std::pair<int, int>> &pairs) {
        std::vector<Zorle_Variable> from;
        std::vector<Zorle_Edge> to;
        for (const auto &[a, b] : pairs) {
            from.push_back(Zorle_GetVariable(vars_[size_t(a)]));
            to.push_back(vars_[size_t(b)]);
        }
        substitutions_.push_back(zorle_substitution_new(from.data(), to.data(), int32_t(from.size())));
        return substitutions_.back();
    }
    Fn rename(Fn f, Renaming r) const { return zorle_compose_vector(tools_, f, r); }
    double satcount(Fn f) const { return zorle_sat_count(f, int32_t(vars_.size())); }

    void keep(Fn f) const { Zorle_Fortify(f); }
    void checkpoint(Fn f) const {
        Zorle_IncCounter();
        if (parallel_)
            zorle_fresh(f);
        else
            Zorle_Fresh(f);
    }

    std::vector<Fn> circuit(const zorle_circuit &c, const CircuitWay &way) {
        std::vector<Fn> signals = zorleCircuit(c, way);
        vars_.assign(signals.begin(), signals.begin() + c.ninputs);
        return signals;
    }

    int64_t nodes(Fn f) const { return Zorle_NodeNumber(f); }
    Count count(Fn f) const {
        Count c;
        c.value = zorle_sat_count(f, int32_t(vars_.size()));
        c.exact = zorle_sat_count_exact(f, int32_t(vars_.size()), &c.exactValue) != 0;
        return c;
    }
    int64_t records() const { return Zorle_NodeTableGenerated(); }
    std::string grown() const { return zorleGrown(tools_); }
    double floorMiB() const { return zorleFloorMiB(tools_); }
    int64_t peakNodes() const { return Zorle_NodeTableMax(); }
    int64_t tableNodes() const { return Zorle_NodeTableNum(); }
    int64_t reorderings() const { return zorleReorderings(); }
    int64_t reorderSwaps() const { return zorleReorderStatistics().swaps; }
    double swapSteps() const { return double(zorleReorderStatistics().nodes_rewritten); }
    double reorderSeconds() const { return zorleReorderStatistics().seconds; }

private:
    bool parallel_;
    std::vector<Fn> vars_;
    zorle_cache *tools_ = nullptr;
    std::vector<zorle_substitution *> substitutions_;
};
