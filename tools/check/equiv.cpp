// equiv.cpp -- equivalence of two netlists: their inputs and outputs
// matched by name or by position; without latches each output pair built
// over shared variables and compared, after random simulation has looked
// for a quick difference; with latches the two side by side as one net
// whose properties are the output pairs that differ, for the reachability
// engine.  Every difference is replayed on both netlists.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <unordered_map>

#include "reach.hpp"

namespace zorle::tools::check {

namespace {

struct Matching {
    std::vector<uint32_t> inputOfB;  // per input of b: its partner in a
    std::vector<uint32_t> outputOfA; // per output of a: its partner in b
};

// Matches the items of one kind by name; false with the reason.
bool matchNames(const std::vector<std::string> &a, const std::vector<std::string> &b, const char *kind,
                std::vector<uint32_t> &partner, std::string &why) {
    if (a.size() != b.size()) {
        why = "the first netlist has " + std::to_string(a.size()) + " " + kind + "s, the second " +
              std::to_string(b.size());
        return false;
    }
    std::unordered_map<std::string, uint32_t> inB;
    for (uint32_t j = 0; j < b.size(); ++j) {
        if (b[j].empty()) {
            why = std::string(kind) + " " + std::to_string(j) + " of the second netlist has no name; match by position";
            return false;
        }
        if (!inB.emplace(b[j], j).second) {
            why = "two " + std::string(kind) + "s of the second netlist are called \"" + b[j] + "\"";
            return false;
        }
    }
    partner.assign(a.size(), 0);
    std::vector<char> taken(b.size(), 0);
    for (uint32_t i = 0; i < a.size(); ++i) {
        if (a[i].empty()) {
            why = std::string(kind) + " " + std::to_string(i) + " of the first netlist has no name; match by position";
            return false;
        }
        const auto it = inB.find(a[i]);
        if (it == inB.end()) {
            why = std::string(kind) + " \"" + a[i] + "\" of the first netlist has no partner in the second";
            return false;
        }
        if (taken[it->second] != 0) {
            why = "two " + std::string(kind) + "s of the first netlist are called \"" + a[i] + "\"";
            return false;
        }
        taken[it->second] = 1;
        partner[i] = it->second;
    }
    return true;
}

bool match(const Net &a, const Net &b, bool byPosition, Matching &m, std::string &why) {
    if (byPosition) {
        if (a.ninputs != b.ninputs) {
            why = "the first netlist has " + std::to_string(a.ninputs) + " inputs, the second " +
                  std::to_string(b.ninputs);
            return false;
        }
        if (a.outputs.size() != b.outputs.size()) {
            why = "the first netlist has " + std::to_string(a.outputs.size()) + " outputs, the second " +
                  std::to_string(b.outputs.size());
            return false;
        }
        m.inputOfB.resize(b.ninputs);
        for (uint32_t j = 0; j < b.ninputs; ++j) m.inputOfB[j] = j;
        m.outputOfA.resize(a.outputs.size());
        for (uint32_t k = 0; k < a.outputs.size(); ++k) m.outputOfA[k] = k;
        return true;
    }
    std::vector<uint32_t> inputOfA;
    if (!matchNames(a.inputNames, b.inputNames, "input", inputOfA, why)) return false;
    m.inputOfB.assign(b.ninputs, 0);
    for (uint32_t i = 0; i < a.ninputs; ++i) m.inputOfB[inputOfA[i]] = i;
    return matchNames(a.outputNames, b.outputNames, "output", m.outputOfA, why);
}

// The values of net's outputs in the last step of a run from initial
// with inputs (length steps).
std::vector<uint8_t> outputsAtEnd(const Net &net, const uint8_t *initial, const std::vector<uint8_t> &inputs,
                                  uint32_t length, const std::vector<uint32_t> *inputOf) {
    Simulator sim(net);
    for (uint32_t i = 0; i < net.nlatches; ++i) sim.latch(i) = initial[i];
    const size_t ni = inputs.size() / length;
    std::vector<uint8_t> out;
    for (uint32_t s = 0; s < length; ++s) {
        for (uint32_t j = 0; j < net.ninputs; ++j)
            sim.input(j) = inputs[s * ni + (inputOf != nullptr ? (*inputOf)[j] : j)];
        sim.evaluate();
        if (s + 1 < length) sim.step();
    }
    for (const Lit o : net.outputs) out.push_back(static_cast<uint8_t>(sim.value(o) & 1));
    return out;
}

class Equivalence {
public:
    Equivalence(const Net &a, const Net &b, const Matching &m, const zorle_check_options &o, double start,
                zorle_equiv_result &r)
        : a_(a), b_(b), m_(m), o_(o), start_(start), r_(r) {}

    void run() {
        r_.sequential = a_.nlatches + b_.nlatches > 0 ? 1 : 0;
        if (r_.sequential != 0)
            sequential();
        else
            combinational();
    }

private:
    // The first output pair a random input tells apart, or none: 64
    // patterns at a time for a while, the inputs of b through the matching.
    bool simulate(uint32_t &output, std::vector<uint8_t> &vector) {
        Simulator sa(a_), sb(b_);
        std::mt19937_64 rng(0x5eed);
        for (int round = 0; round < 64; ++round) {
            for (uint32_t i = 0; i < a_.ninputs; ++i) sa.input(i) = rng();
            for (uint32_t j = 0; j < b_.ninputs; ++j) sb.input(j) = sa.input(m_.inputOfB[j]);
            sa.evaluate();
            sb.evaluate();
            for (uint32_t k = 0; k < a_.outputs.size(); ++k) {
                const uint64_t d = sa.value(a_.outputs[k]) ^ sb.value(b_.outputs[m_.outputOfA[k]]);
                if (d == 0) continue;
                const int bit = __builtin_ctzll(d);
                output = k;
                vector.assign(a_.ninputs, 0);
                for (uint32_t i = 0; i < a_.ninputs; ++i) vector[i] = static_cast<uint8_t>((sa.input(i) >> bit) & 1);
                return true;
            }
        }
        return false;
    }

    void combinational() {
        uint32_t simulated = 0;
        std::vector<uint8_t> simVector;
        const bool found = simulate(simulated, simVector);
        const uint32_t upto = found ? simulated : static_cast<uint32_t>(a_.outputs.size());
        try {
            Session s(o_, start_);
            std::vector<Zorle_Variable> x(a_.ninputs, 0);
            const std::vector<uint32_t> order = o_.static_order != 0 ? weightOrder(a_, a_.outputs) : plainOrder(a_);
            for (const uint32_t n : order)
                if (a_.isInput(n)) x[n - 1] = s.variable("i" + std::to_string(n - 1));
            std::vector<Zorle_Edge> leavesA(a_.firstAnd(), Zorle_Edge{nullptr, 0}),
                leavesB(b_.firstAnd(), Zorle_Edge{nullptr, 0});
            for (uint32_t i = 0; i < a_.ninputs; ++i) leavesA[1 + i] = Session::term(x[i]);
            for (uint32_t j = 0; j < b_.ninputs; ++j) leavesB[1 + j] = Session::term(x[m_.inputOfB[j]]);
            std::vector<Lit> targetsA(a_.outputs.begin(), a_.outputs.begin() + upto), targetsB;
            for (uint32_t k = 0; k < upto; ++k) targetsB.push_back(b_.outputs[m_.outputOfA[k]]);
            NetBuilder ba(s, a_, std::move(leavesA), targetsA), bb(s, b_, std::move(leavesB), targetsB);
            std::vector<Zorle_Edge> pair(2, Zorle_Edge{nullptr, 0});
            const Hold hold(s, &pair);
            for (uint32_t k = 0; k < upto; ++k) {
                pair[0] = ba.build(k);
                pair[1] = bb.build(k);
                if (o_.progress != nullptr)
                    std::fprintf(o_.progress, "output %u: %d and %d nodes, %d live nodes, %.2f s\n", k,
                                 Zorle_NodeNumber(pair[0]), Zorle_NodeNumber(pair[1]), zorleNodeTable.num, s.elapsed());
                if (!sameEdge(pair[0], pair[1])) {
                    const Zorle_Edge d = s.exor(pair[0], pair[1]);
                    const int32_t n = zorleVariableTable.size - 1;
                    std::vector<signed char> values(static_cast<size_t>(n), -1);
                    zorle_sat_one(d, n, values.data());
                    std::vector<uint8_t> v(a_.ninputs, 0);
                    for (uint32_t i = 0; i < a_.ninputs; ++i)
                        v[i] = values[static_cast<size_t>(orderOf(x[i]))] == 1 ? 1 : 0;
                    report(k, v);
                    return;
                }
                pair[0] = pair[1] = Zorle_Edge{nullptr, 0};
                s.safePoint();
            }
        } catch (const Stop &stop) {
            unknown(stop.why);
            return;
        }
        if (found)
            report(simulated, simVector);
        else
            r_.answer = ZORLE_CHECK_SAFE;
    }

    void unknown(const std::string &why) {
        r_.answer = ZORLE_CHECK_UNKNOWN;
        std::snprintf(r_.message, sizeof r_.message, "%s", why.c_str());
    }

    // A difference at output k of a with the inputs of one step, replayed.
    void report(uint32_t k, const std::vector<uint8_t> &inputs) {
        Trace t;
        t.length = 1;
        t.inputs = inputs;
        finish(k, t);
    }

    void finish(uint32_t k, const Trace &t) {
        const std::vector<uint8_t> va = outputsAtEnd(a_, t.initial.data(), t.inputs, t.length, nullptr);
        const std::vector<uint8_t> vb =
            outputsAtEnd(b_, t.initial.data() + a_.nlatches, t.inputs, t.length, &m_.inputOfB);
        if (va[k] == vb[m_.outputOfA[k]]) {
            unknown("internal error: the difference found does not replay");
            return;
        }
        r_.answer = ZORLE_CHECK_UNSAFE;
        r_.output_a = k;
        r_.output_b = m_.outputOfA[k];
        r_.depth = static_cast<int32_t>(t.length) - 1;
        r_.trace.nlatches = static_cast<uint32_t>(t.initial.size());
        r_.trace.ninputs = a_.ninputs;
        r_.trace.length = t.length;
        r_.trace.initial = static_cast<unsigned char *>(std::malloc(std::max<size_t>(t.initial.size(), 1)));
        r_.trace.inputs = static_cast<unsigned char *>(std::malloc(std::max<size_t>(t.inputs.size(), 1)));
        if (r_.trace.initial == nullptr || r_.trace.inputs == nullptr) throw std::bad_alloc();
        if (!t.initial.empty()) std::memcpy(r_.trace.initial, t.initial.data(), t.initial.size());
        if (!t.inputs.empty()) std::memcpy(r_.trace.inputs, t.inputs.data(), t.inputs.size());
    }

    // The two netlists side by side: a's inputs, a's latches then b's, a's
    // gates then b's, and per output pair a property that they differ.
    Net product() const {
        Net p;
        p.ninputs = a_.ninputs;
        p.nlatches = a_.nlatches + b_.nlatches;
        const uint32_t firstAnd = 1 + p.ninputs + p.nlatches;
        const auto fromA = [&](Lit l) -> Lit {
            const uint32_t n = nodeOf(l);
            uint32_t to = n;
            if (a_.isLatch(n))
                to = 1 + p.ninputs + (n - a_.firstLatch());
            else if (a_.isAnd(n))
                to = firstAnd + (n - a_.firstAnd());
            return 2 * to | (l & 1);
        };
        const auto fromB = [&](Lit l) -> Lit {
            const uint32_t n = nodeOf(l);
            uint32_t to = 0;
            if (b_.isInput(n))
                to = 1 + m_.inputOfB[n - 1];
            else if (b_.isLatch(n))
                to = 1 + p.ninputs + a_.nlatches + (n - b_.firstLatch());
            else if (b_.isAnd(n))
                to = firstAnd + a_.gates() + (n - b_.firstAnd());
            return 2 * to | (l & 1);
        };
        for (uint32_t g = 0; g < a_.gates(); ++g) {
            p.and0.push_back(fromA(a_.and0[g]));
            p.and1.push_back(fromA(a_.and1[g]));
        }
        for (uint32_t g = 0; g < b_.gates(); ++g) {
            p.and0.push_back(fromB(b_.and0[g]));
            p.and1.push_back(fromB(b_.and1[g]));
        }
        const auto conj = [&](Lit x, Lit y) {
            p.and0.push_back(x);
            p.and1.push_back(y);
            return 2 * (firstAnd + p.gates() - 1);
        };
        for (uint32_t i = 0; i < a_.nlatches; ++i) p.next.push_back(fromA(a_.next[i])), p.reset.push_back(a_.reset[i]);
        for (uint32_t i = 0; i < b_.nlatches; ++i) p.next.push_back(fromB(b_.next[i])), p.reset.push_back(b_.reset[i]);
        for (const Lit c : a_.constraints) p.constraints.push_back(fromA(c));
        for (const Lit c : b_.constraints) p.constraints.push_back(fromB(c));
        for (uint32_t k = 0; k < a_.outputs.size(); ++k) {
            const Lit x = fromA(a_.outputs[k]), y = fromB(b_.outputs[m_.outputOfA[k]]);
            p.properties.push_back(conj(negated(conj(x, y)), negated(conj(negated(x), negated(y)))));
        }
        p.latchNames = a_.latchNames;
        p.latchNames.insert(p.latchNames.end(), b_.latchNames.begin(), b_.latchNames.end());
        return p;
    }

    void sequential() {
        const Net p = product();
        std::vector<uint32_t> order = o_.static_order != 0 ? reachOrder(p) : plainOrder(p);
        // Latches of the same name next to each other: b's after a's.
        std::unordered_map<std::string, uint32_t> inB;
        for (uint32_t j = 0; j < b_.nlatches; ++j)
            if (!b_.latchNames[j].empty()) inB.emplace(b_.latchNames[j], p.firstLatch() + a_.nlatches + j);
        std::vector<char> placed(p.firstAnd(), 0);
        std::vector<uint32_t> paired;
        for (const uint32_t n : order) {
            if (placed[n] != 0) continue;
            paired.push_back(n);
            placed[n] = 1;
            if (!p.isLatch(n) || n >= p.firstLatch() + a_.nlatches) continue;
            const auto it = inB.find(a_.latchNames[n - p.firstLatch()]);
            if (it != inB.end() && placed[it->second] == 0) {
                paired.push_back(it->second);
                placed[it->second] = 1;
            }
        }
        ReachOutcome out;
        {
            Session s(o_, start_);
            reach(s, p, paired, true, out);
        }
        int32_t best = -1;
        for (uint32_t k = 0; k < out.properties.size(); ++k)
            if (out.properties[k].answer == ZORLE_CHECK_UNSAFE &&
                (best < 0 || out.properties[k].depth < out.properties[static_cast<uint32_t>(best)].depth))
                best = static_cast<int32_t>(k);
        if (best >= 0) {
            finish(static_cast<uint32_t>(best), out.properties[static_cast<uint32_t>(best)].trace);
        } else if (out.complete) {
            r_.answer = ZORLE_CHECK_SAFE;
        } else {
            unknown(out.message);
        }
    }

    const Net &a_, &b_;
    const Matching &m_;
    const zorle_check_options &o_;
    double start_;
    zorle_equiv_result &r_;
};

} // namespace

} // namespace zorle::tools::check

using namespace zorle::tools::check;
using zorle::tools::now;

extern "C" {

ZORLE_CHECK_API int zorle_check_equiv(const zorle_aiger *a, const zorle_aiger *b, int by_position,
                                      const zorle_check_options *options, zorle_equiv_result *result) {
    const double start = now();
    *result = zorle_equiv_result{};
    result->answer = ZORLE_CHECK_UNKNOWN;
    result->depth = -1;
    zorle_check_options o;
    if (options != nullptr)
        o = *options;
    else
        zorle_check_defaults(&o);
    o.stop_at_first = 1;
    int ran = 1;
    try {
        Net na, nb;
        std::string why;
        Matching m;
        if (!netOf(*a, na, why)) {
            why = "the first netlist is refused: " + why;
            ran = 0;
        } else if (!netOf(*b, nb, why)) {
            why = "the second netlist is refused: " + why;
            ran = 0;
        } else if (!match(na, nb, by_position != 0, m, why)) {
            ran = 0;
        } else {
            Equivalence(na, nb, m, o, start, *result).run();
        }
        if (ran == 0) std::snprintf(result->message, sizeof result->message, "%s", why.c_str());
    } catch (const std::bad_alloc &) {
        zorle_trace_free(&result->trace);
        result->answer = ZORLE_CHECK_UNKNOWN;
        std::snprintf(result->message, sizeof result->message, "out of memory");
    }
    result->seconds = now() - start;
    return ran;
}

ZORLE_CHECK_API void zorle_equiv_result_free(zorle_equiv_result *result) { zorle_trace_free(&result->trace); }

} // extern "C"
