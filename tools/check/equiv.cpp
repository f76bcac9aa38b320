// equiv.cpp -- equivalence of two netlists: their inputs and outputs (or,
// when neither has outputs, their bad-state properties) matched by name or
// by position, their latches by name; without latches each output pair
// built over shared variables and compared on the inputs that keep every
// invariant constraint, after random simulation has looked for a quick
// difference; with latches the two side by side as one net whose
// properties are the output pairs that differ, latches of the same name
// starting together, for the reachability engine.  Every difference is
// replayed on both netlists.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <unordered_map>

#include "miter.hpp"
#include "portfolio.hpp"
#include "sweep.hpp"
#include "clock.hpp"
#include "counted.hpp"
#include "reach.hpp"

namespace zorle::tools::check {

namespace {

using zorle::tools::counted;
using zorle::tools::now;

struct Matching {
    std::vector<uint32_t> inputOfB;  // per input of b: its partner in a
    std::vector<uint32_t> outputOfA; // per output of a: its partner in b
};

// What the outputs' place holds: outputs, or bad-state properties.
struct Kind {
    const char *one, *many;
};
constexpr Kind kInputs{"input", "inputs"}, kOutputs{"output", "outputs"},
    kProperties{"bad-state property", "bad-state properties"};

// Matches the items of one kind by name; false with the reason.
bool matchNames(const std::vector<std::string> &a, const std::vector<std::string> &b, const Kind &kind,
                std::vector<uint32_t> &partner, std::string &why) {
    if (a.size() != b.size()) {
        why = "the first netlist has " + counted(a.size(), kind.one, kind.many) + ", the second " +
              std::to_string(b.size());
        return false;
    }
    std::unordered_map<std::string, uint32_t> inB;
    for (uint32_t j = 0; j < b.size(); ++j) {
        if (b[j].empty()) {
            why = std::string(kind.one) + " " + std::to_string(j) +
                  " of the second netlist has no name; match by position";
            return false;
        }
        if (!inB.emplace(b[j], j).second) {
            why = "two " + std::string(kind.many) + " of the second netlist are called \"" + b[j] + "\"";
            return false;
        }
    }
    partner.assign(a.size(), 0);
    std::vector<char> taken(b.size(), 0);
    for (uint32_t i = 0; i < a.size(); ++i) {
        if (a[i].empty()) {
            why = std::string(kind.one) + " " + std::to_string(i) +
                  " of the first netlist has no name; match by position";
            return false;
        }
        const auto it = inB.find(a[i]);
        if (it == inB.end()) {
            why = std::string(kind.one) + " \"" + a[i] + "\" of the first netlist has no partner in the second";
            return false;
        }
        if (taken[it->second] != 0) {
            why = "two " + std::string(kind.many) + " of the first netlist are called \"" + a[i] + "\"";
            return false;
        }
        taken[it->second] = 1;
        partner[i] = it->second;
    }
    return true;
}

bool match(const Net &a, const Net &b, bool byPosition, const Kind &kind, Matching &m, std::string &why) {
    if (byPosition) {
        if (a.ninputs != b.ninputs) {
            why = "the first netlist has " + counted(a.ninputs, "input") + ", the second " + std::to_string(b.ninputs);
            return false;
        }
        if (a.outputs.size() != b.outputs.size()) {
            why = "the first netlist has " + counted(a.outputs.size(), kind.one, kind.many) + ", the second " +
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
    if (!matchNames(a.inputNames, b.inputNames, kInputs, inputOfA, why)) return false;
    m.inputOfB.assign(b.ninputs, 0);
    for (uint32_t i = 0; i < a.ninputs; ++i) m.inputOfB[inputOfA[i]] = i;
    return matchNames(a.outputNames, b.outputNames, kind, m.outputOfA, why);
}

// Where neither netlist has outputs, their bad-state properties take the
// outputs' place, with their names; false when there are none either.
bool compareProperties(Net &a, Net &b, const zorle_aiger &ma, const zorle_aiger &mb, std::string &why) {
    if (a.properties.empty() && b.properties.empty()) {
        why = "nothing to compare: neither netlist has outputs or bad-state properties";
        return false;
    }
    const auto take = [](Net &n, const zorle_aiger &m) {
        n.outputs = n.properties;
        n.outputNames.assign(n.outputs.size(), std::string());
        if (m.bad_names != nullptr)
            for (uint32_t i = 0; i < m.nbad; ++i)
                if (m.bad_names[i] != nullptr) n.outputNames[i] = m.bad_names[i];
    };
    take(a, ma);
    take(b, mb);
    return true;
}

// Per latch of a, its partner of the same name in b, or kNoPartner: a name
// that stands once in each netlist pairs its two latches.
constexpr uint32_t kNoPartner = UINT32_MAX;
std::vector<uint32_t> latchPartners(const Net &a, const Net &b) {
    const auto once = [](const std::vector<std::string> &names) {
        std::unordered_map<std::string, uint32_t> at;
        for (uint32_t i = 0; i < names.size(); ++i) {
            if (names[i].empty()) continue;
            const auto [it, fresh] = at.emplace(names[i], i);
            if (!fresh) it->second = kNoPartner;
        }
        return at;
    };
    const auto inA = once(a.latchNames), inB = once(b.latchNames);
    std::vector<uint32_t> partner(a.nlatches, kNoPartner);
    for (uint32_t i = 0; i < a.nlatches; ++i) {
        if (a.latchNames[i].empty() || inA.at(a.latchNames[i]) != i) continue;
        const auto it = inB.find(a.latchNames[i]);
        if (it != inB.end()) partner[i] = it->second;
    }
    return partner;
}

// A run of net from initial with inputs (length steps): its outputs in the
// last step, and whether every step kept the invariant constraints.
struct Run {
    std::vector<uint8_t> outputs;
    bool valid = true;
};
Run runToEnd(const Net &net, const uint8_t *initial, const std::vector<uint8_t> &inputs, uint32_t length,
             const std::vector<uint32_t> *inputOf) {
    Simulator sim(net);
    for (uint32_t i = 0; i < net.nlatches; ++i) sim.latch(i) = initial[i];
    const size_t ni = inputs.size() / length;
    Run run;
    for (uint32_t s = 0; s < length; ++s) {
        for (uint32_t j = 0; j < net.ninputs; ++j)
            sim.input(j) = inputs[s * ni + (inputOf != nullptr ? (*inputOf)[j] : j)];
        sim.evaluate();
        for (const Lit c : net.constraints) run.valid = run.valid && (sim.value(c) & 1) != 0;
        if (s + 1 < length) sim.step();
    }
    for (const Lit o : net.outputs) run.outputs.push_back(static_cast<uint8_t>(sim.value(o) & 1));
    return run;
}

class Equivalence {
public:
    Equivalence(const Net &a, const Net &b, const Matching &m, const zorle_check_options &o, double start,
                zorle_equiv_result &r)
        : a_(a), b_(b), m_(m), o_(o), start_(start), r_(r), partnerOfA_(latchPartners(a, b)) {}

    void run() {
        r_.sequential = a_.nlatches + b_.nlatches > 0 ? 1 : 0;
        if (r_.sequential != 0)
            sequential();
        else
            combinational();
    }

    // The uninitialised latches without a partner, each of which starts at
    // either value on its own: "" when there are none.
    std::string unpairedNote() const {
        std::vector<char> pairedB(b_.nlatches, 0);
        for (const uint32_t j : partnerOfA_)
            if (j != kNoPartner) pairedB[j] = 1;
        std::vector<std::string> items;
        const auto list = [&](const Net &n, const char *which, const auto &paired) {
            for (uint32_t i = 0; i < n.nlatches; ++i)
                if (n.reset[i] == kResetFree && !paired(i))
                    items.push_back(
                        (n.latchNames[i].empty() ? "latch " + std::to_string(i) : "\"" + n.latchNames[i] + "\"") +
                        " of " + which);
        };
        list(a_, "the first netlist", [&](uint32_t i) { return partnerOfA_[i] != kNoPartner; });
        list(b_, "the second", [&](uint32_t j) { return pairedB[j] != 0; });
        if (items.empty()) return "";
        std::string note = "uninitialised latches without a partner of the same name start at either value each, "
                           "every choice compared: ";
        constexpr size_t kShown = 4;
        for (size_t k = 0; k < std::min(items.size(), kShown); ++k) note += (k > 0 ? ", " : "") + items[k];
        if (items.size() > kShown) note += " and " + std::to_string(items.size() - kShown) + " more";
        return note;
    }

private:
    // Whether every constraint of both netlists holds, 64 patterns at once.
    uint64_t valid(const Simulator &sa, const Simulator &sb) const {
        uint64_t v = ~uint64_t{0};
        for (const Lit c : a_.constraints) v &= sa.value(c);
        for (const Lit c : b_.constraints) v &= sb.value(c);
        return v;
    }

    // The first output pair a random input that keeps the constraints
    // tells apart, or none: 64 patterns at a time for a while, the inputs
    // of b through the matching.
    bool simulate(uint32_t &output, std::vector<uint8_t> &vector) {
        Simulator sa(a_), sb(b_);
        std::mt19937_64 rng(0x5eed);
        for (int round = 0; round < 64; ++round) {
            for (uint32_t i = 0; i < a_.ninputs; ++i) sa.input(i) = rng();
            for (uint32_t j = 0; j < b_.ninputs; ++j) sb.input(j) = sa.input(m_.inputOfB[j]);
            sa.evaluate();
            sb.evaluate();
            const uint64_t kept = valid(sa, sb);
            for (uint32_t k = 0; k < a_.outputs.size(); ++k) {
                const uint64_t d = (sa.value(a_.outputs[k]) ^ sb.value(b_.outputs[m_.outputOfA[k]])) & kept;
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

    // Both netlists in one structurally hashed miter, simulated, swept
    // and decided (sweep.cpp); a difference is replayed on both.
    void combinational() {
        const Miter miter = buildMiter(a_, b_, m_.inputOfB, m_.outputOfA);
        // The sweep's BDDs stay within their budgets, and a collection
        // reclaims them: a small first block and table serve.  Without a
        // memory limit the table grows from its small start; within one
        // (where it keeps its size) it starts at 65521 at most.
        zorle_check_options o = o_;
        o.reorder_threshold = 0;
        if (o.table_size > 0 || o.memory_mb > 0)
            o.table_size = o.table_size > 0 ? std::min<int32_t>(o.table_size, 65521) : 65521;
        SweepOutcome out;
        try {
            Session s(o, start_);
            std::vector<uint32_t> order;
            for (const uint32_t n : o_.static_order != 0 ? weightOrder(a_, a_.outputs) : plainOrder(a_))
                if (a_.isInput(n)) order.push_back(n);
            out = sweepEquivalence(miter.graph, miter.ninputs, miter.outputs, miter.care, order, &s,
                                   s.remaining() > 0 ? now() + s.remaining() : 0.0);
        } catch (const Stop &stop) {
            unknown(stop.why);
            return;
        }
        if (o_.progress != nullptr)
            std::fprintf(o_.progress,
                         "sweep: %s of %s, %llu candidate pairs, %llu proved by BDDs, %llu by SAT, %llu refuted, "
                         "%llu cut points, %llu SAT calls, %d round%s, %.2f s\n",
                         counted(miter.graph.gates(), "gate").c_str(),
                         counted(miter.graph.size() - miter.graph.gates() - 1, "input").c_str(),
                         static_cast<unsigned long long>(out.candidates), static_cast<unsigned long long>(out.byBdd),
                         static_cast<unsigned long long>(out.bySat), static_cast<unsigned long long>(out.refuted),
                         static_cast<unsigned long long>(out.cuts), static_cast<unsigned long long>(out.satCalls),
                         out.rounds, out.rounds == 1 ? "" : "s", now() - start_);
        setEngine(out.engine);
        if (out.answer == ZORLE_CHECK_SAFE)
            r_.answer = ZORLE_CHECK_SAFE;
        else if (out.answer == ZORLE_CHECK_UNSAFE)
            report(out.output, out.inputs);
        else
            unknown(out.message);
    }

    void setEngine(const std::string &e) { std::snprintf(r_.engine, sizeof r_.engine, "%s", e.c_str()); }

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
        const Run ra = runToEnd(a_, t.initial.data(), t.inputs, t.length, nullptr);
        const Run rb = runToEnd(b_, t.initial.data() + a_.nlatches, t.inputs, t.length, &m_.inputOfB);
        if (!ra.valid || !rb.valid || ra.outputs[k] == rb.outputs[m_.outputOfA[k]]) {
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
    // gates then b's, and per output pair a property that they differ.  A
    // pair of latches of the same name starts with one value: either one
    // when both are uninitialised, the reset of the one that has it
    // otherwise (two different resets each keep their own).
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
        for (uint32_t i = 0; i < a_.nlatches; ++i) {
            const uint32_t j = partnerOfA_[i];
            if (j == kNoPartner) continue;
            uint8_t &ra = p.reset[i], &rb = p.reset[a_.nlatches + j];
            if (ra == kResetFree && rb == kResetFree)
                p.sameStart.push_back({i, a_.nlatches + j});
            else if (ra == kResetFree)
                ra = rb;
            else if (rb == kResetFree)
                rb = ra;
        }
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
        // Latches of the same name next to each other in the order: b's
        // after a's, among those the preprocessing keeps.
        const auto orderOf = [&](const Reduced &red) {
            const Net &n = red.net;
            std::vector<uint32_t> order = o_.static_order != 0 ? reachOrder(n) : plainOrder(n);
            std::vector<uint32_t> placeOf(p.nlatches, UINT32_MAX);
            for (uint32_t k = 0; k < red.latchOf.size(); ++k) placeOf[red.latchOf[k]] = k;
            std::vector<char> placed(n.firstAnd(), 0);
            std::vector<uint32_t> paired;
            for (const uint32_t x : order) {
                if (placed[x] != 0) continue;
                paired.push_back(x);
                placed[x] = 1;
                if (!n.isLatch(x)) continue;
                const uint32_t orig = red.latchOf[x - n.firstLatch()];
                if (orig >= a_.nlatches) continue;
                const uint32_t j = partnerOfA_[orig];
                if (j == kNoPartner || placeOf[a_.nlatches + j] == UINT32_MAX) continue;
                const uint32_t partner = n.firstLatch() + placeOf[a_.nlatches + j];
                if (placed[partner] == 0) {
                    paired.push_back(partner);
                    placed[partner] = 1;
                }
            }
            return paired;
        };
        CheckOutcome out;
        checkNet(p, o_, start_, true, orderOf, out);
        int32_t best = -1;
        for (uint32_t k = 0; k < out.properties.size(); ++k)
            if (out.properties[k].answer == ZORLE_CHECK_UNSAFE &&
                (best < 0 || out.properties[k].depth < out.properties[static_cast<uint32_t>(best)].depth))
                best = static_cast<int32_t>(k);
        bool allSafe = !out.properties.empty();
        for (const PropertyOutcome &q : out.properties) allSafe = allSafe && q.answer == ZORLE_CHECK_SAFE;
        if (best >= 0) {
            setEngine(out.engines[static_cast<uint32_t>(best)]);
            finish(static_cast<uint32_t>(best), out.properties[static_cast<uint32_t>(best)].trace);
        } else if (allSafe) {
            // Every pair proved, each by its group's engine: their names,
            // each once, in the order of the pairs.
            std::string engines;
            for (const std::string &e : out.engines)
                if (!e.empty() && ("," + engines + ",").find("," + e + ",") == std::string::npos)
                    engines += (engines.empty() ? "" : ",") + e;
            setEngine(engines);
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
    std::vector<uint32_t> partnerOfA_;
};

void setText(char (&to)[256], const std::string &text) { std::snprintf(to, sizeof to, "%s", text.c_str()); }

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
        const bool properties = a->noutputs == 0 && b->noutputs == 0;
        if (!netOf(*a, na, why)) {
            why = "the first netlist is refused: " + why;
            ran = 0;
        } else if (!netOf(*b, nb, why)) {
            why = "the second netlist is refused: " + why;
            ran = 0;
        } else if (emptyModel(*a) || emptyModel(*b)) {
            why = std::string(emptyModel(*a) ? "the first" : "the second") + " netlist is empty: " + kEmptyModel;
            ran = 0;
        } else if (properties && !compareProperties(na, nb, *a, *b, why)) {
            ran = 0;
        } else if (!match(na, nb, by_position != 0, properties ? kProperties : kOutputs, m, why)) {
            ran = 0;
        } else {
            result->compared_properties = properties ? 1 : 0;
            Equivalence job(na, nb, m, o, start, *result);
            std::string note =
                properties ? "neither netlist has outputs: their bad-state properties are compared in their place" : "";
            const std::string unpaired = job.unpairedNote();
            if (!unpaired.empty()) note += (note.empty() ? "" : "; ") + unpaired;
            setText(result->note, note);
            job.run();
        }
        if (ran == 0) setText(result->message, why);
    } catch (const std::bad_alloc &) {
        zorle_trace_free(&result->trace);
        result->answer = ZORLE_CHECK_UNKNOWN;
        setText(result->message, "out of memory");
    }
    result->seconds = now() - start;
    return ran;
}

ZORLE_CHECK_API void zorle_equiv_result_free(zorle_equiv_result *result) { zorle_trace_free(&result->trace); }

} // extern "C"
