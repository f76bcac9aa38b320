// circuit_build.cpp -- the functions of a parsed circuit's signals, built
// with the package as a client builds them: variables first, then every
// gate, each fortified once it is made.  With automatic sifting on, every
// two-input step is an operation with a limit: when it gives up, the
// builder sifts and starts the step again in the new order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zorle_tools.h"

namespace {

class Builder {
public:
    Builder(const zorle_circuit &c, Zorle_Edge *signals) : c_(c), signals_(signals) {
        made_.reserve(static_cast<size_t>(c.ninputs + c.ngates));
        zorle_reorder_stats stats;
        zorle_reorder_statistics(&stats);
        if (stats.next_threshold > 0) cache_ = zorle_cache_new(1 << 18);
    }
    ~Builder() {
        if (cache_ != nullptr) zorle_cache_free(cache_);
    }
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;

    void run() {
        for (int32_t i = 0; i < c_.ninputs; ++i) made_.push_back(signals_[i] = Zorle_FoaTerminal(c_.names[i]));
        for (int32_t k = 0; k < c_.ngates; ++k) {
            const int32_t g = c_.order[k];
            const Zorle_Edge f = gateFunction(c_.gates[g]);
            Zorle_Fortify(f);
            Zorle_IncCounter();
            signals_[c_.ninputs + g] = f;
            made_.push_back(f);
            // A safe point: every signal made so far is a root.
            zorle_reorder_checkpoint(made_.data(), static_cast<int32_t>(made_.size()));
        }
    }

private:
    // The gate's function from its inputs, folded left to right.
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
        case ZORLE_GATE_NOT: complement = true; fold = false; break;
        case ZORLE_GATE_BUF: fold = false; break;
        }
        Zorle_Edge f = signals_[gate.fanin[0]];
        for (int32_t i = 1; fold && i < gate.nfanin; ++i) f = combine(op, f, signals_[gate.fanin[i]]);
        return complement ? Zorle_NOT(f) : f;
    }

    // One step of a gate: a the result so far (fresh or fortified), b a
    // signal (fortified).
    Zorle_Edge combine(zorle_binary_op op, Zorle_Edge a, Zorle_Edge b) {
        if (cache_ == nullptr) {
            switch (op) {
            case ZORLE_OP_AND: return Zorle_ITE(a, b, zorle_termFalse);
            case ZORLE_OP_OR: return Zorle_ITE(a, zorle_termTrue, b);
            case ZORLE_OP_XOR: return Zorle_ITE(a, Zorle_NOT(b), b);
            }
        }
        int32_t limit = nextThreshold();
        std::vector<Zorle_Edge> partial(static_cast<size_t>(zorleVariableTable.size) + 1);
        for (;;) {
            int32_t parts = 0;
            const Zorle_Edge r = zorle_apply_limited_partial(cache_, op, a, b, limit, partial.data(),
                                                             static_cast<int32_t>(partial.size()), &parts);
            if (r.node != nullptr) return r;
            // Gave up: what it made goes but a and the parts of the result it
            // had finished, and the table is sifted with them; a step that
            // needs more than the next threshold gets twice as much room on
            // every try.
            if (getenv("ZTRACE")) fprintf(stderr, "give up at limit %d (num %d), %d parts\n", limit, zorleNodeTable.num, parts);
            Zorle_IncCounter();
            const size_t kept = made_.size();
            Zorle_Fresh(a);
            made_.push_back(a);
            for (int32_t i = 0; i < parts; ++i) {
                Zorle_Fresh(partial[static_cast<size_t>(i)]);
                made_.push_back(partial[static_cast<size_t>(i)]);
            }
            zorle_reorder_checkpoint(made_.data(), static_cast<int32_t>(made_.size()));
            made_.resize(kept);
            limit = std::max(nextThreshold(), limit > INT32_MAX / 2 ? INT32_MAX : 2 * limit);
        }
    }

    static int32_t nextThreshold() {
        zorle_reorder_stats stats;
        zorle_reorder_statistics(&stats);
        return static_cast<int32_t>(std::min<int64_t>(stats.next_threshold, INT32_MAX));
    }

    const zorle_circuit &c_;
    Zorle_Edge *signals_;
    std::vector<Zorle_Edge> made_; // the signals made so far
    zorle_cache *cache_ = nullptr; // with automatic sifting only
};

} // namespace

extern "C" {

ZORLE_TOOLS_API void zorle_circuit_build(const zorle_circuit *circuit, Zorle_Edge *signals) {
    Builder(*circuit, signals).run();
}

} // extern "C"
