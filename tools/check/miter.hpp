// miter.hpp -- two combinational nets in one structurally hashed graph
// over shared inputs: identical cones are one, and each output pair is a
// pair of literals of the graph.  Internal to the model checker.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model.hpp"
#include "strash.hpp"

namespace zorle::tools::check {

struct Miter {
    Strash graph; // its nodes 1 .. ninputs are a's inputs, in a's order
    uint32_t ninputs = 0;
    std::vector<std::pair<Strash::Lit, Strash::Lit>> outputs; // per output of a: it and its partner in b
    Strash::Lit care = 1;                                     // every invariant constraint of both
};

// The miter of a and b (neither with latches): b's input j is a's input
// inputOfB[j], a's output k is paired with b's output outputOfA[k].
Miter buildMiter(const Net &a, const Net &b, const std::vector<uint32_t> &inputOfB,
                 const std::vector<uint32_t> &outputOfA);

// The literals of a net's nodes in g, given those of its inputs: its
// gates, in their order, hashed into g.
std::vector<Strash::Lit> hashNet(Strash &g, const Net &net, const std::vector<Strash::Lit> &inputs);

} // namespace zorle::tools::check
