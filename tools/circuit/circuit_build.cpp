// circuit_build.cpp -- the functions of a parsed circuit's signals, built
// with the package as a client builds them: variables first, then every
// gate, each fortified once it is made.  A gate's inputs are folded from
// left to right; a wide gate's in a balanced tree instead, with a new
// generation between the rounds, so that an n-input and over n variables
// costs work of the order of n log n rather than n^2 and each round's
// intermediate results may be collected.  With automatic sifting on, every
// two-input step is an operation with a limit: when it gives up, the
// builder sifts and starts the step again in the new order.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "graph.hpp"
#include "zorle_tools.h"

namespace {

// Gates with more inputs than this are folded in rounds.
constexpr int32_t kWideGate = 16;

// The name of input i's variable: the input's own, but for an input named
// "1", the name of the package's constant, which gets "1'" (or "1''", ...:
// the first that names no signal of the circuit).
std::string variableName(const zorle_circuit &circuit, int32_t i) {
    std::string name = circuit.names[i];
    if (name != "1") return name;
    do name += '\'';
    while (zorle_circuit_find(&circuit, name.c_str()) >= 0);
    return name;
}

class Builder {
public:
    Builder(const zorle_circuit &c, Zorle_Edge *signals, void (*built)(int32_t, void *), void *data)
        : c_(c), signals_(signals), built_(built), data_(data) {
        made_.reserve(static_cast<size_t>(c.ninputs + c.ngates));
        zorle_reorder_stats stats;
        zorle_reorder_statistics(&stats);
        if (stats.next_threshold > 0) {
            cache_ = zorle_cache_new(1 << 16);
            partial_.resize(static_cast<size_t>(zorleVariableTable.size) + static_cast<size_t>(c.ninputs) + 1);
        }
    }
    ~Builder() {
        if (cache_ != nullptr) zorle_cache_free(cache_);
    }
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;

    void run() {
        for (int32_t i = 0; i < c_.ninputs; ++i)
            made_.push_back(signals_[i] = Zorle_FoaTerminal(variableName(c_, i).c_str()));
        for (int32_t k = 0; k < c_.ngates; ++k) {
            const int32_t g = c_.order[k];
            const Zorle_Edge f = gateFunction(c_.gates[g]);
            Zorle_Fortify(f);
            Zorle_IncCounter();
            signals_[c_.ninputs + g] = f;
            made_.push_back(f);
            // A safe point: every signal made so far is a root.
            zorle_reorder_checkpoint(made_.data(), static_cast<int32_t>(made_.size()));
            if (built_ != nullptr) built_(g, data_);
        }
    }

private:
    // The gate's function from its inputs.  A wide gate's fold goes in
    // rounds: each combines neighbours in pairs, left to right, and carries
    // an odd last one to the next; between rounds a new generation is opened
    // and the round's results are refreshed.  live_ holds what the gate
    // still needs of its own results.
    Zorle_Edge gateFunction(const zorle_gate &gate) {
        zorle_binary_op op = ZORLE_OP_AND;
        bool fold = true, complement = false;
        switch (gate.kind) {
        case ZORLE_GATE_NAND: complement = true; [[fallthrough]];
        case ZORLE_GATE_AND: op = ZORLE_OP_AND; break;
        case ZORLE_GATE_NOR: complement = true; [[fallthrough]];
        case ZORLE_GATE_OR: op = ZORLE_OP_OR; break;
        case ZORLE_GATE_XNOR: complement = true; [[fallthrough]];
        case ZORLE_GATE_XOR: op = ZORLE_OP_XOR; break;
        case ZORLE_GATE_NOT:
            complement = true;
            fold = false;
            break;
        case ZORLE_GATE_BUF: fold = false; break;
        }
        live_.assign(1, signals_[gate.fanin[0]]);
        if (fold && gate.nfanin > kWideGate) {
            live_.clear();
            for (int32_t i = 0; i < gate.nfanin; ++i) live_.push_back(signals_[gate.fanin[i]]);
            while (live_.size() > 1) {
                size_t made = 0;
                for (size_t i = 0; i + 1 < live_.size(); i += 2) live_[made++] = combine(op, live_[i], live_[i + 1]);
                if (live_.size() % 2 != 0) live_[made++] = live_.back();
                live_.resize(made);
                if (made > 1) {
                    Zorle_IncCounter();
                    for (const Zorle_Edge r : live_) Zorle_Fresh(r);
                }
            }
        } else {
            for (int32_t i = 1; fold && i < gate.nfanin; ++i) live_[0] = combine(op, live_[0], signals_[gate.fanin[i]]);
        }
        return complement ? Zorle_NOT(live_[0]) : live_[0];
    }

    // One step of a gate, a and b its own results or signals: on the
    // workers (zorle_workers) unless sifting watches the operation.
    Zorle_Edge combine(zorle_binary_op op, Zorle_Edge a, Zorle_Edge b) {
        if (cache_ == nullptr) return zorle_apply(op, a, b);
        int32_t limit = nextThreshold();
        bool collectedOnly = false;
        for (;;) {
            int32_t parts = 0;
            const Zorle_Edge r = zorle_apply_limited_partial(cache_, op, a, b, limit, partial_.data(),
                                                             static_cast<int32_t>(partial_.size()), &parts);
            if (r.node != nullptr) return r;
            // Gave up: what it made goes but the gate's own results and the
            // parts of this step's result that it had finished, and the
            // table is sifted with them when they still fill it to the
            // threshold.  Everything the step made is in those parts, so a try
            // after a collection alone gets further; a second such try in a
            // row gets twice the room.
            Zorle_IncCounter();
            const size_t kept = made_.size();
            for (const Zorle_Edge e : live_) keep(e);
            keep(a);
            keep(b);
            for (int32_t i = 0; i < parts; ++i) keep(partial_[static_cast<size_t>(i)]);
            const bool sifted = zorle_reorder_checkpoint(made_.data(), static_cast<int32_t>(made_.size())) != 0;
            made_.resize(kept);
            if (!sifted) zorle_garbage();
            limit = !sifted && collectedOnly ? std::max(nextThreshold(), limit > INT32_MAX / 2 ? INT32_MAX : 2 * limit)
                                             : nextThreshold();
            collectedOnly = !sifted;
        }
    }

    // e lives on through the sifting that follows a give-up.
    void keep(Zorle_Edge e) {
        Zorle_Fresh(e);
        made_.push_back(e);
    }

    static int32_t nextThreshold() {
        zorle_reorder_stats stats;
        zorle_reorder_statistics(&stats);
        return static_cast<int32_t>(std::min<int64_t>(stats.next_threshold, INT32_MAX));
    }

    const zorle_circuit &c_;
    Zorle_Edge *signals_;
    void (*built_)(int32_t, void *); // told of each gate once it is built, or null
    void *data_;
    std::vector<Zorle_Edge> made_;    // the signals made so far
    std::vector<Zorle_Edge> live_;    // the current gate's own results
    std::vector<Zorle_Edge> partial_; // parts of a step's result, after a give-up
    zorle_cache *cache_ = nullptr;    // with automatic sifting only
};

} // namespace

extern "C" {

ZORLE_TOOLS_API void zorle_circuit_build(const zorle_circuit *circuit, Zorle_Edge *signals) try {
    Builder(*circuit, signals, nullptr, nullptr).run();
} catch (...) {
    zorle::tools::entryFailed("zorle_circuit_build");
}

ZORLE_TOOLS_API void zorle_circuit_build_watched(const zorle_circuit *circuit, Zorle_Edge *signals,
                                                 void (*built)(int32_t gate, void *data), void *data) try {
    Builder(*circuit, signals, built, data).run();
} catch (...) {
    zorle::tools::entryFailed("zorle_circuit_build_watched");
}

} // extern "C"
