// circuit_build.cpp -- the functions of a parsed circuit's signals, built
// with the package as a client builds them: variables first, then every
// gate, each fortified once it is made.
#include <vector>

#include "zorle_tools.h"

namespace {

Zorle_Edge and2(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, b, zorle_termFalse); }
Zorle_Edge or2(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, zorle_termTrue, b); }
Zorle_Edge xor2(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, Zorle_NOT(b), b); }

// The gate's function from its inputs, folded left to right.
Zorle_Edge gateFunction(const zorle_gate &gate, const Zorle_Edge *signals) {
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
    for (int32_t i = 1; combine != nullptr && i < gate.nfanin; ++i) f = combine(f, signals[gate.fanin[i]]);
    return complement ? Zorle_NOT(f) : f;
}

} // namespace

extern "C" {

ZORLE_TOOLS_API void zorle_circuit_build(const zorle_circuit *circuit, Zorle_Edge *signals) {
    // The functions made so far, for the safe points between gates.
    std::vector<Zorle_Edge> made;
    made.reserve(static_cast<size_t>(circuit->ninputs + circuit->ngates));
    for (int32_t i = 0; i < circuit->ninputs; ++i) made.push_back(signals[i] = Zorle_FoaTerminal(circuit->names[i]));
    for (int32_t k = 0; k < circuit->ngates; ++k) {
        const int32_t g = circuit->order[k];
        const Zorle_Edge f = gateFunction(circuit->gates[g], signals);
        Zorle_Fortify(f);
        Zorle_IncCounter();
        signals[circuit->ninputs + g] = f;
        made.push_back(f);
        zorle_reorder_checkpoint(made.data(), static_cast<int32_t>(made.size()));
    }
}

} // extern "C"
