// random_function.hpp -- random truth tables over the 8 variables of
// truth.hpp and the functions built from them by Shannon expansion through
// ITE, for oracles of operations beyond ITE.  Tables vary in density and in
// the variables they ignore, so constants, literals, sparse and dense
// functions all come up.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "truth.hpp"
#include "zorle.h"

namespace zt {

class RandomTables {
public:
    explicit RandomTables(uint64_t seed) : random_(seed) {}

    Table next() {
        const double density = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
        Table t;
        for (size_t a = 0; a < t.size(); ++a) t[a] = std::bernoulli_distribution(density)(random_);
        // Make it ignore some variables: copy the half where the variable is 0.
        for (int v = 1; v <= kMaxVars; ++v)
            if (pick(3) == 0) t = restrict(t, v, false);
        return t;
    }

    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    std::mt19937_64 &engine() { return random_; }

private:
    std::mt19937_64 random_;
};

// Creates x1 .. x8 (variable i is "x" + i) and returns their functions,
// index 0 unused.
inline std::vector<Zorle_Edge> makeVariables() {
    std::vector<Zorle_Edge> vars{zorle_termNull};
    for (int i = 1; i <= kMaxVars; ++i) vars.push_back(Zorle_FoaTerminal(("x" + std::to_string(i)).c_str()));
    return vars;
}

// The function of table t, over the variables of index v .. 8 (t ignores
// those above v); bit i of an assignment is the variable of index i + 1.
inline Zorle_Edge build(const Table &t, int v = 1) {
    if (t.none()) return zorle_termFalse;
    if (t.all()) return zorle_termTrue;
    const Table hi = restrict(t, v, true), lo = restrict(t, v, false);
    const Zorle_Edge h = build(hi, v + 1), l = build(lo, v + 1);
    return Zorle_ITE(zorleVariableTable.table[v].term, h, l);
}

// The table of the positive cube of variables.
inline Table cubeTable(const std::vector<int> &variables) {
    Table t = ~Table{};
    for (const int v : variables) t &= variableTable(v);
    return t;
}

inline Table existsAll(Table t, const std::vector<int> &variables) {
    for (const int v : variables) t = exists(t, v);
    return t;
}

inline Table forallAll(Table t, const std::vector<int> &variables) {
    for (const int v : variables) t = forall(t, v);
    return t;
}

} // namespace zt
