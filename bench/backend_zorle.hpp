// backend_zorle.hpp -- the workloads' operations on libzorle, through its C
// interface and the companion library, as a client uses them.
#pragma once

#include <string>
#include <vector>

#include "backend.hpp"
#include "zorle.h"
#include "zorle_tools.h"

class ZorleBackend {
public:
    using Fn = Zorle_Edge;

    explicit ZorleBackend(const Sizes &s) {
        if (s.nodes > 0) zorleBlockSize = int32_t(s.nodes);
        if (s.cache > 0) zorleIteCacheSize = int32_t(s.cache);
        if (s.quantCache > 0) zorleEAxCacheSize = int32_t(s.quantCache);
        Zorle_Init();
    }
    ~ZorleBackend() { Zorle_Exit(); }
    ZorleBackend(const ZorleBackend &) = delete;
    ZorleBackend &operator=(const ZorleBackend &) = delete;

    const char *name() const { return "libzorle"; }
    std::string version() const {
        char *v = Zorle_About();
        std::string s(v);
        free(v);
        return s;
    }
    std::string sizes() const {
        return "zorleBlockSize " + std::to_string(zorleBlockSize) + ", zorleIteCacheSize " +
               std::to_string(zorleIteCacheSize) + ", zorleEAxCacheSize " + std::to_string(zorleEAxCacheSize);
    }

    void declare(int n) {
        for (int i = 0; i < n; ++i) vars_.push_back(Zorle_FoaTerminal(("v" + std::to_string(i)).c_str()));
    }
    Fn var(int i) const { return vars_[size_t(i)]; }
    Fn one() const { return zorle_termTrue; }
    Fn zero() const { return zorle_termFalse; }

    Fn conj(Fn a, Fn b) const { return Zorle_ITE(a, b, zorle_termFalse); }
    Fn disj(Fn a, Fn b) const { return Zorle_ITE(a, zorle_termTrue, b); }
    Fn neg(Fn a) const { return Zorle_NOT(a); }
    Fn exor(Fn a, Fn b) const { return Zorle_ITE(a, Zorle_NOT(b), b); }
    Fn ite(Fn f, Fn g, Fn h) const { return Zorle_ITE(f, g, h); }
    Fn exists(Fn f, int i) const { return Zorle_E(f, Zorle_GetVariable(vars_[size_t(i)])); }

    void keep(Fn f) const { Zorle_Fortify(f); }
    void checkpoint(Fn f) const {
        Zorle_IncCounter();
        Zorle_Fresh(f);
    }

    std::vector<Fn> circuit(const zorle_circuit &c) {
        std::vector<Fn> signals(size_t(c.ninputs + c.ngates));
        zorle_circuit_build(&c, signals.data());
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
    int64_t peakNodes() const { return Zorle_NodeTableMax(); }

private:
    std::vector<Fn> vars_;
};
