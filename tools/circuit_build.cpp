// circuit_build.cpp -- the functions of a parsed circuit's signals, built
// with the package as a client builds them: variables first, then every
// gate, each fortified once it is made.  A gate's inputs are folded from
// left to right; a wide gate's in a balanced tree instead, with a new
// generation between the rounds, so that an n-input and over n variables
// costs work of the order of n log n rather than n^2 and each round's
// intermediate results may be collected.
#include <cstdint>
#include <string>
#include <vector>

#include "graph.hpp"
#include "zorle_tools.h"

namespace {

// Gates with more inputs than this are folded in rounds.
constexpr int32_t kWideGate = 16;

Zorle_Edge and2(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, b, zorle_termFalse); }
Zorle_Edge or2(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, zorle_termTrue, b); }
Zorle_Edge xor2(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, Zorle_NOT(b), b); }

// The gate's function from its inputs.  A wide gate's fold goes in rounds:
// each combines neighbours in pairs, left to right, and carries an odd last
// one to the next; between rounds a new generation is opened and the
// round's results are refreshed.  round is the caller's, reused from gate
// to gate.
Zorle_Edge gateFunction(const zorle_gate &gate, const Zorle_Edge *signals, std::vector<Zorle_Edge> &round) {
    Zorle_Edge (*combine)(Zorle_Edge, Zorle_Edge) = nullptr;
    bool complement = false;
    switch (gate.kind) {
    case ZORLE_GATE_NAND: complement = true; [[fallthrough]];
    case ZORLE_GATE_AND: combine = and2; break;
    case ZORLE_GATE_NOR: complement = true; [[fallthrough]];
    case ZORLE_GATE_OR: combine = or2; break;
    case ZORLE_GATE_XNOR: complement = true; [[fallthrough]];
    case ZORLE_GATE_XOR: combine = xor2; break;
    case ZORLE_GATE_NOT: complement = true; break;
    case ZORLE_GATE_BUF: break;
    }
    Zorle_Edge f = signals[gate.fanin[0]];
    if (combine != nullptr && gate.nfanin > kWideGate) {
        round.clear();
        for (int32_t i = 0; i < gate.nfanin; ++i) round.push_back(signals[gate.fanin[i]]);
        while (round.size() > 1) {
            size_t made = 0;
            for (size_t i = 0; i + 1 < round.size(); i += 2) round[made++] = combine(round[i], round[i + 1]);
            if (round.size() % 2 != 0) round[made++] = round.back();
            round.resize(made);
            if (made > 1) {
                Zorle_IncCounter();
                for (const Zorle_Edge r : round) Zorle_Fresh(r);
            }
        }
        f = round[0];
    } else {
        for (int32_t i = 1; combine != nullptr && i < gate.nfanin; ++i) f = combine(f, signals[gate.fanin[i]]);
    }
    return complement ? Zorle_NOT(f) : f;
}

// The name of input i's variable: the input's own, but for an input named
// "1", the name of the package's constant, which gets "1'" (or "1''", ...:
// the first that names no signal of the circuit).
std::string variableName(const zorle_circuit &circuit, int32_t i) {
    std::string name = circuit.names[i];
    if (name != "1") return name;
    do
        name += '\'';
    while (zorle_circuit_find(&circuit, name.c_str()) >= 0);
    return name;
}

} // namespace

extern "C" {

ZORLE_TOOLS_API void zorle_circuit_build(const zorle_circuit *circuit, Zorle_Edge *signals) try {
    for (int32_t i = 0; i < circuit->ninputs; ++i) signals[i] = Zorle_FoaTerminal(variableName(*circuit, i).c_str());
    std::vector<Zorle_Edge> round;
    for (int32_t k = 0; k < circuit->ngates; ++k) {
        const int32_t g = circuit->order[k];
        const Zorle_Edge f = gateFunction(circuit->gates[g], signals, round);
        Zorle_Fortify(f);
        Zorle_IncCounter();
        signals[circuit->ninputs + g] = f;
    }
} catch (...) {
    zorle::tools::entryFailed("zorle_circuit_build");
}

} // extern "C"
