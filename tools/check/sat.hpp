// sat.hpp -- the SAT solver of the model checker: CaDiCaL behind a small
// interface, with and-gate clauses, solving under assumptions within a
// conflict budget, and a stop at a deadline or when another engine asks
// for it.  Internal to the model checker.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zorle::tools::check {

class Sat {
public:
    Sat();
    ~Sat();
    Sat(const Sat &) = delete;
    Sat &operator=(const Sat &) = delete;

    // A fresh variable (from 1); its negation is -v.
    int var() { return ++vars_; }
    void clause(std::initializer_list<int> lits);
    void clause(const std::vector<int> &lits);
    // o <-> a and b.
    void andGate(int o, int a, int b) {
        clause({-o, a});
        clause({-o, b});
        clause({o, -a, -b});
    }
    // 10: satisfiable, 20: not, 0: the budget (conflicts; negative: none),
    // the deadline (0: none) or the stop flag ended it first.
    int solve(const std::vector<int> &assumptions, int64_t conflicts, double deadline,
              const std::atomic<bool> *stop = nullptr);
    // After a satisfiable solve: the value of v.
    bool value(int v);
    int vars() const { return vars_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int vars_ = 0;
};

} // namespace zorle::tools::check
