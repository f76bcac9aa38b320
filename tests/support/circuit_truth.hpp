// circuit_truth.hpp -- the truth table of every signal of a .bench circuit,
// computed from its description alone, for the tests and the fuzz target
// that check the circuit builder.
#pragma once

#include <cstdint>
#include <vector>

#include "truth.hpp"
#include "zorle_tools.h"

namespace zt {

// Signal s's table at index s: input i is variable i + 1, and the gates
// follow in the circuit's order.
inline std::vector<Table> simulateCircuit(const zorle_circuit &c) {
    std::vector<Table> value(size_t(c.ninputs + c.ngates));
    for (int32_t i = 0; i < c.ninputs; ++i) value[size_t(i)] = variableTable(i + 1);
    for (int32_t k = 0; k < c.ngates; ++k) {
        const zorle_gate &g = c.gates[c.order[k]];
        Table all, any, parity;
        all.set();
        for (int32_t j = 0; j < g.nfanin; ++j) {
            const Table &in = value[size_t(g.fanin[j])];
            all &= in;
            any |= in;
            parity ^= in;
        }
        const Table first = value[size_t(g.fanin[0])];
        Table out;
        switch (g.kind) {
        case ZORLE_GATE_AND: out = all; break;
        case ZORLE_GATE_NAND: out = ~all; break;
        case ZORLE_GATE_OR: out = any; break;
        case ZORLE_GATE_NOR: out = ~any; break;
        case ZORLE_GATE_XOR: out = parity; break;
        case ZORLE_GATE_XNOR: out = ~parity; break;
        case ZORLE_GATE_NOT: out = ~first; break;
        case ZORLE_GATE_BUF: out = first; break;
        }
        value[size_t(c.ninputs + c.order[k])] = out;
    }
    return value;
}

} // namespace zt
