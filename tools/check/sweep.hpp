// sweep.hpp -- combinational equivalence on one structurally hashed miter:
// random simulation first, then BDD sweeping of the candidate pairs that
// the signatures propose (bottom up, each under a node budget, over cut
// points), the SAT solver for what the budgets leave open, the budgets
// growing in rounds, and the output pairs decided last by the same means.
// Internal to the model checker.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "session.hpp"
#include "strash.hpp"

namespace zorle::tools::check {

struct SweepOutcome {
    zorle_check_answer answer = ZORLE_CHECK_UNKNOWN;
    uint32_t output = 0;         // UNSAFE: the pair told apart (the first one the inputs show)
    std::vector<uint8_t> inputs; // UNSAFE: one value per input of the miter
    std::string engine;          // what decided: "structure", "simulation", "bdd sweep", "sat"
    std::string message;         // UNKNOWN: the limit
    // What the sweep did.
    uint64_t candidates = 0, byBdd = 0, bySat = 0, refuted = 0, cuts = 0, satCalls = 0;
    int rounds = 0;
};

// Whether every pair of outputs agrees wherever care holds; the graph's
// inputs are its nodes 1 .. ninputs, order lists them (as nodes) in the
// order of their BDD variables.  Its BDDs live in session (its
// reordering off); without one (NULL) the solver alone decides, and the
// sweep may run in a thread beside a package run.  It ends as unknown at
// the deadline (a time of now(), 0: none) or when another thread sets
// stop.
SweepOutcome sweepEquivalence(const Strash &g, uint32_t ninputs,
                              const std::vector<std::pair<Strash::Lit, Strash::Lit>> &outputs, Strash::Lit care,
                              const std::vector<uint32_t> &order, Session *session, double deadline,
                              const std::atomic<bool> *stop = nullptr);

} // namespace zorle::tools::check
