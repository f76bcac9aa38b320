// model.hpp -- a model as the checking jobs walk it: an and-inverter graph
// numbered densely (the constant, the inputs, the latches, then the AND
// gates in an order where each follows the gates it reads), with the gates
// that form an exclusive or told apart, simulation of 64 patterns at once,
// and static variable orders from the graph's structure.  Internal to the
// companion library.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zorle_aiger.h"

namespace zorle::tools::check {

// A literal: 2 * node, plus 1 for the complement.  Node 0 is the constant
// false, so literal 0 is false and 1 is true, as in AIGER.
using Lit = uint32_t;
inline Lit negated(Lit l) { return l ^ 1u; }
inline uint32_t nodeOf(Lit l) { return l >> 1; }

enum : uint8_t { kResetZero = 0, kResetOne = 1, kResetFree = 2 };

struct Net {
    uint32_t ninputs = 0;
    uint32_t nlatches = 0;
    std::vector<Lit> and0, and1;  // per gate: its inputs
    std::vector<Lit> next;        // per latch: its next state
    std::vector<uint8_t> reset;   // per latch: kResetZero, kResetOne or kResetFree
    std::vector<Lit> properties;  // the bad-state properties, else the outputs
    std::vector<Lit> constraints; // invariant constraints
    // Pairs of uninitialised latches that start with one value, either.
    std::vector<std::pair<uint32_t, uint32_t>> sameStart;
    std::vector<Lit> outputs;
    std::vector<std::string> inputNames, latchNames, outputNames; // "" where there is none

    uint32_t firstLatch() const { return 1 + ninputs; }
    uint32_t firstAnd() const { return 1 + ninputs + nlatches; }
    uint32_t gates() const { return static_cast<uint32_t>(and0.size()); }
    uint32_t size() const { return firstAnd() + gates(); }
    bool isInput(uint32_t node) const { return node >= 1 && node < firstLatch(); }
    bool isLatch(uint32_t node) const { return node >= firstLatch() && node < firstAnd(); }
    bool isAnd(uint32_t node) const { return node >= firstAnd(); }
    Lit inputLit(uint32_t i) const { return 2 * (1 + i); }
    Lit latchLit(uint32_t i) const { return 2 * (firstLatch() + i); }
};

// The net of model, or false with the reason for a model that its reader
// would refuse.
bool netOf(const zorle_aiger &model, Net &net, std::string &why);

// Whether model has nothing to check: no inputs, latches, outputs or
// bad-state properties.
inline bool emptyModel(const zorle_aiger &m) {
    return m.ninputs == 0 && m.nlatches == 0 && m.noutputs == 0 && m.nbad == 0;
}
inline constexpr const char *kEmptyModel = "it has no inputs, latches, outputs or bad-state properties";

// How a gate is built: an AND of two literals, or the exclusive or of two
// literals where the gate is not(x and y) and not(not x and not y).
struct GateForm {
    bool exor;
    Lit a, b;
};
std::vector<GateForm> gateForms(const Net &net);

// 64 patterns at once: a word of values per node.
class Simulator {
public:
    explicit Simulator(const Net &net) : net_(net), values_(net.size(), 0) {}
    uint64_t &input(uint32_t i) { return values_[1 + i]; }
    uint64_t &latch(uint32_t i) { return values_[net_.firstLatch() + i]; }
    // Evaluates every gate from the inputs and latches.
    void evaluate();
    uint64_t value(Lit l) const { return values_[nodeOf(l)] ^ (l & 1 ? ~uint64_t{0} : 0); }
    // Every latch takes its next state (after evaluate).
    void step();

private:
    const Net &net_;
    std::vector<uint64_t> values_;
};

// An order of the variables for reachability: the inputs and latches (as
// nodes) in the order a depth-first walk reaches them from the properties
// and constraints, each latch's next state walked once the latch is met,
// deeper inputs of a gate first; the rest after them.
std::vector<uint32_t> reachOrder(const Net &net);

// An order of the inputs for building the functions of roots: dynamic
// weight assignment (each root hands down weight 1, each gate splits what
// it gets evenly among its inputs still present, the heaviest input comes
// next and is taken out).  Large nets, where that costs too much, get the
// depth-first order instead.
std::vector<uint32_t> weightOrder(const Net &net, const std::vector<Lit> &roots);

} // namespace zorle::tools::check
