// circuit_order.cpp -- static variable orders for a circuit's inputs, from
// its structure alone: the order of the INPUT lines, a depth-first order
// from the outputs, and dynamic weight assignment (inputs taken one at a
// time by the weight that the outputs hand down to them through the gates).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graph.hpp"
#include "zorle_tools.h"

namespace {

// The inputs in the order a depth-first walk from the outputs, in the order
// of the OUTPUT lines, first reaches them, each gate's inputs left to right;
// inputs that no output reaches come last, in the order of their lines.
void depthFirst(const zorle_circuit &c, int32_t *order) {
    const int32_t signals = c.ninputs + c.ngates;
    std::vector<char> seen(static_cast<size_t>(signals), 0);
    std::vector<std::pair<int32_t, int32_t>> stack; // signal, next fan-in
    int32_t k = 0;
    for (int32_t o = 0; o < c.noutputs; ++o) {
        stack.push_back({c.outputs[o], 0});
        while (!stack.empty()) {
            auto &[s, next] = stack.back();
            if (next == 0) {
                if (seen[static_cast<size_t>(s)] != 0) {
                    stack.pop_back();
                    continue;
                }
                seen[static_cast<size_t>(s)] = 1;
                if (s < c.ninputs) {
                    order[k++] = s;
                    stack.pop_back();
                    continue;
                }
            }
            const zorle_gate &g = c.gates[s - c.ninputs];
            if (next == g.nfanin) {
                stack.pop_back();
                continue;
            }
            const int32_t input = g.fanin[next++];
            if (seen[static_cast<size_t>(input)] == 0) stack.push_back({input, 0});
        }
    }
    for (int32_t i = 0; i < c.ninputs; ++i)
        if (seen[static_cast<size_t>(i)] == 0) order[k++] = i;
}

// Dynamic weight assignment: every output gets weight 1, every gate splits
// what it gets evenly among the fan-ins still present, and the input with
// the largest weight comes next and is taken out; gates whose fan-ins are
// all gone pass nothing on.  Ties go to the input of the earlier line.
void weights(const zorle_circuit &c, int32_t *order) {
    const int32_t signals = c.ninputs + c.ngates;
    std::vector<char> gone(static_cast<size_t>(signals), 0);
    std::vector<double> weight(static_cast<size_t>(signals));
    // Gates from the outputs towards the inputs: the reverse of an order in
    // which every gate follows its fan-ins.
    std::vector<int32_t> down(c.order, c.order + c.ngates);
    // Gates are taken out in the order of their fan-ins, so one pass in
    // that order finds all of them.
    std::reverse(down.begin(), down.end());
    for (int32_t k = 0; k < c.ninputs; ++k) {
        std::fill(weight.begin(), weight.end(), 0.0);
        for (int32_t o = 0; o < c.noutputs; ++o) weight[static_cast<size_t>(c.outputs[o])] += 1.0;
        for (const int32_t g : down) {
            const int32_t s = c.ninputs + g;
            const zorle_gate &gate = c.gates[g];
            if (gone[static_cast<size_t>(s)] != 0 || weight[static_cast<size_t>(s)] == 0.0) continue;
            int32_t present = 0;
            for (int32_t i = 0; i < gate.nfanin; ++i) present += gone[static_cast<size_t>(gate.fanin[i])] == 0;
            if (present == 0) continue;
            const double share = weight[static_cast<size_t>(s)] / present;
            for (int32_t i = 0; i < gate.nfanin; ++i)
                if (gone[static_cast<size_t>(gate.fanin[i])] == 0) weight[static_cast<size_t>(gate.fanin[i])] += share;
        }
        int32_t best = -1;
        for (int32_t i = 0; i < c.ninputs; ++i)
            if (gone[static_cast<size_t>(i)] == 0 &&
                (best < 0 || weight[static_cast<size_t>(i)] > weight[static_cast<size_t>(best)]))
                best = i;
        order[k] = best;
        gone[static_cast<size_t>(best)] = 1;
        // Gates whose fan-ins are all gone go too.
        for (int32_t k2 = 0; k2 < c.ngates; ++k2) {
            const int32_t g = c.order[k2];
            const zorle_gate &gate = c.gates[g];
            bool all = true;
            for (int32_t i = 0; i < gate.nfanin && all; ++i) all = gone[static_cast<size_t>(gate.fanin[i])] != 0;
            if (all) gone[static_cast<size_t>(c.ninputs + g)] = 1;
        }
    }
}

} // namespace

extern "C" {

ZORLE_TOOLS_API int zorle_circuit_order(const zorle_circuit *circuit, zorle_order_method method, int32_t *order) try {
    switch (method) {
    case ZORLE_ORDER_INPUT:
        for (int32_t i = 0; i < circuit->ninputs; ++i) order[i] = i;
        return 1;
    case ZORLE_ORDER_DFS: depthFirst(*circuit, order); return 1;
    case ZORLE_ORDER_WEIGHT: weights(*circuit, order); return 1;
    }
    return 0;
} catch (...) {
    zorle::tools::entryFailed("zorle_circuit_order");
}

ZORLE_TOOLS_API const char *zorle_order_method_name(zorle_order_method method) {
    switch (method) {
    case ZORLE_ORDER_INPUT: return "input";
    case ZORLE_ORDER_DFS: return "dfs";
    case ZORLE_ORDER_WEIGHT: return "weight";
    }
    return "?";
}

} // extern "C"
