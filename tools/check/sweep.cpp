// sweep.cpp -- BDD sweeping on a structurally hashed miter, after the
// published scheme of Kuehlmann and Krohm: random simulation groups the
// signals by signature; the graph is walked bottom up, each gate's BDD
// built from its inputs' under a node budget (a gate whose BDD outgrows it
// becomes a cut point, a fresh variable); a gate whose signature matches
// an earlier signal's is compared with it: the same BDD proves the pair
// (over cut points, equal functions of free variables are equal
// functions); two different BDDs without cut points refute it with a
// counterexample; otherwise the SAT solver decides within a conflict
// budget on the reduced graph, where every pair proved is merged.  A
// counterexample goes into the simulation, which splits the classes it
// tells apart and may show an output pair apart at once.  Pairs that the
// budgets leave open stay candidates, and the budgets grow in rounds; the
// output pairs are decided at the end of each round, the last round
// without a budget.  The BDDs are small, so the sweep does not sift (on
// the benchmark's pairs sifting took up to ten times as long for the same
// pairs proved); a safe point every 256 gates lets the BDDs that no later
// gate reads go.
#include "sweep.hpp"

#include <algorithm>
#include <optional>
#include <random>
#include <cstdio>
#include <unordered_map>

#include "limited.hpp"
#include "sat.hpp"
#include "simulation.hpp"

namespace zorle::tools::check {

namespace {

using L = Strash::Lit;
const Zorle_Edge kNone{nullptr, 0};

struct Budget {
    int32_t bddNodes;  // 0: no BDDs this round
    int64_t conflicts; // per candidate pair; negative: none
    int64_t outputConflicts;
};
// The first round's BDDs are tiny: on the benchmark's restructured
// arithmetic a budget of 100 nodes proved as much as 1000 in a seventh of
// the time, the solver taking the rest.  Then 1000 nodes, then 10000: of
// two architectures, a 16-bit divider or a 32-bit square root is decided
// at 1000 (5.8 s and 7.3 s; at 10000 without the round before, 15.5 s and
// 18.7 s), an 8-bit multiplier or a 16-bit squarer at 10000 (0.4 s and
// 1.1 s; at 1000 without the round after, 6.5 s and 7.3 s).  The fourth
// round's BDDs may be large: where the solver cannot separate the halves
// of a miter (arithmetic), a BDD of a few inputs still can.
constexpr Budget kRounds[] = {
    {100, 100, 1000}, {1000, 1000, 5000}, {10000, 2000, 50000}, {500000, 20000, 200000}, {0, 50000, -1}};

class Sweep {
public:
    Sweep(const Strash &g, uint32_t ninputs, const std::vector<std::pair<L, L>> &outputs, L care,
          const std::vector<uint32_t> &order, Session *s, double deadline, const std::atomic<bool> *stop)
        : g_(g), ni_(ninputs), outputs_(outputs), care_(care), order_(order), s_(s), stop_(stop), deadline_(deadline),
          sim_(g, ninputs, randomWords(g.size()), 4), proved_(g.size(), kUnproved) {
        ops_.setStop(stop);
    }

    SweepOutcome run() {
        if (structurallyEqual()) {
            out_.answer = ZORLE_CHECK_SAFE;
            out_.engine = "structure";
            return out_;
        }
        limit_ = static_cast<uint32_t>(outputs_.size());
        for (uint32_t w = 0; w < sim_.words(); ++w)
            if (outputsApart(w, "simulation")) {
                settled();
                return out_;
            }
        try {
            if (moreRandom()) {
                settled();
                return out_;
            }
            makeClasses();
            for (const Budget &b : kRounds) {
                // A difference known after the first round is the answer:
                // the pairs before it, which that round left open, may be
                // hard to prove (a multiplier's), and are not waited for.
                if (out_.rounds >= 1 && limit_ < outputs_.size()) {
                    settled();
                    return out_;
                }
                ++out_.rounds;
                if (round(b)) {
                    settled();
                    return out_;
                }
            }
            out_.message = "the budgets ran out";
        } catch (const Stop &stop) {
            out_.message = stop.why;
        }
        // A difference known is an answer, though an earlier pair may be
        // left undecided.
        out_.answer = limit_ < outputs_.size() ? ZORLE_CHECK_UNSAFE : ZORLE_CHECK_UNKNOWN;
        return out_;
    }

private:
    static constexpr uint32_t kUnproved = UINT32_MAX;

    // Fewer words for large graphs: at most 32 MiB of values.
    static uint32_t randomWords(uint32_t size) {
        const uint64_t fit = (uint64_t(32) << 20) / (8 * uint64_t(std::max(size, 1u)));
        return static_cast<uint32_t>(std::clamp<uint64_t>(fit > 4 ? fit - 4 : 1, 2, 32));
    }

    bool structurallyEqual() const {
        for (const auto &[a, b] : outputs_)
            if (a != b) return false;
        return true;
    }

    void checkStop() {
        if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) throw Stop{kStopped};
        if (deadline_ > 0 && zorle::tools::now() > deadline_) throw Stop{"time limit"};
    }

    // Whether word w shows an output pair before the first one known to
    // differ apart where care holds; if so that pair becomes the first
    // known, with its pattern.  True when no pair before it is left.
    bool outputsApart(uint32_t w, const char *engine) {
        const uint64_t care = sim_.value(care_, w);
        for (uint32_t k = 0; k < limit_; ++k) {
            const auto &[a, b] = outputs_[k];
            const uint64_t d = (sim_.value(a, w) ^ sim_.value(b, w)) & care;
            if (d == 0) continue;
            limit_ = k;
            out_.output = k;
            out_.inputs = sim_.pattern(w, __builtin_ctzll(d));
            out_.engine = engine;
            break;
        }
        return answered();
    }

    // The first batch's patterns, as far as they fit: every input 0, every
    // input 1, then each input alone 1 and each alone 0 -- the corners
    // where a carry chain or a comparison runs its whole length, which
    // random patterns practically never meet past a few dozen inputs.
    void corners(std::vector<uint64_t> &v, uint32_t batch) const {
        const uint64_t slots = uint64_t(batch) * 64;
        const auto set = [&](uint64_t p, uint32_t input, bool one) {
            uint64_t &x = v[size_t(1 + input) * batch + p / 64];
            x = (x & ~(uint64_t{1} << (p % 64))) | (uint64_t(one) << (p % 64));
        };
        for (uint32_t i = 0; i < ni_; ++i) set(0, i, false), set(1, i, true);
        for (uint64_t p = 2; p < slots && p < 2 + 2 * uint64_t(ni_); ++p) {
            const uint32_t alone = static_cast<uint32_t>((p - 2) % ni_);
            const bool one = p - 2 < ni_;
            for (uint32_t i = 0; i < ni_; ++i) set(p, i, (i == alone) == one);
        }
    }

    // Whether the answer is known: every pair before the first one known
    // to differ is equal, or, past the first round, a pair differs.
    bool answered() const { return limit_ == 0 || (out_.rounds >= 2 && limit_ < outputs_.size()); }

    // Further random patterns for the outputs alone, kBatch words at a
    // time through one scratch array, up to kRandomWork node-words (tens
    // of milliseconds): a difference that one pattern in tens of
    // thousands shows is found here before any BDD is built.  A pattern
    // that shows a pair apart goes into the simulation; true when no pair
    // before the first known to differ is left.
    bool moreRandom() {
        constexpr uint32_t kBatch = 8;
        constexpr uint64_t kRandomWork = uint64_t(1) << 26, kMostWords = 16384;
        const uint64_t words = std::min<uint64_t>(kMostWords, kRandomWork / std::max<uint32_t>(g_.size(), 1));
        std::vector<uint64_t> v(size_t(g_.size()) * kBatch, 0);
        const auto value = [&](L l, uint32_t w) {
            return v[size_t(l >> 1) * kBatch + w] ^ ((l & 1) != 0 ? ~uint64_t{0} : 0);
        };
        std::mt19937_64 rng(0xa11ce5eedull);
        for (uint64_t done = 0; done < words && limit_ > 0; done += kBatch) {
            if ((done & 1023) == 0) checkStop();
            for (uint32_t i = 1; i <= ni_; ++i)
                for (uint32_t w = 0; w < kBatch; ++w) v[size_t(i) * kBatch + w] = rng();
            if (done == 0) corners(v, kBatch);
            for (uint32_t n = ni_ + 1; n < g_.size(); ++n) {
                if (!g_.isAnd(n)) continue;
                const L a = g_.fanin0(n), b = g_.fanin1(n);
                for (uint32_t w = 0; w < kBatch; ++w) v[size_t(n) * kBatch + w] = value(a, w) & value(b, w);
            }
            for (uint32_t w = 0; w < kBatch; ++w) {
                const uint64_t care = value(care_, w);
                for (uint32_t k = 0; k < limit_; ++k) {
                    const uint64_t d = (value(outputs_[k].first, w) ^ value(outputs_[k].second, w)) & care;
                    if (d == 0) continue;
                    const int bit = __builtin_ctzll(d);
                    std::vector<uint8_t> pattern(ni_);
                    for (uint32_t i = 0; i < ni_; ++i)
                        pattern[i] = static_cast<uint8_t>((v[size_t(1 + i) * kBatch + w] >> bit) & 1);
                    learn(pattern, "simulation");
                    --out_.refuted; // not a candidate refuted
                    break;
                }
            }
        }
        return limit_ == 0;
    }

    // The answer once every pair before limit_ is known equal.
    void settled() {
        out_.answer = limit_ < outputs_.size() ? ZORLE_CHECK_UNSAFE : ZORLE_CHECK_SAFE;
        if (out_.answer == ZORLE_CHECK_SAFE)
            out_.engine = out_.bySat > 0 ? "sat" : out_.byBdd > 0 ? "bdd sweep" : "structure";
    }

    // A counterexample into the simulation: true when it shows an output
    // pair apart.
    bool learn(const std::vector<uint8_t> &inputs, const char *engine) {
        ++out_.refuted;
        const uint32_t w = sim_.add(inputs);
        return outputsApart(w, engine);
    }

    void makeClasses() {
        // Members of one class in node order: the first is met first.
        std::unordered_map<uint64_t, uint32_t> first;
        classNext_.assign(g_.size(), 0);
        std::vector<uint32_t> last(g_.size(), 0);
        phase_.assign(g_.size(), 0);
        classHead_.assign(g_.size(), UINT32_MAX);
        for (uint32_t n = 0; n < g_.size(); ++n) {
            bool ph = false;
            const uint64_t sig = sim_.signature(n, ph);
            phase_[n] = ph;
            const auto [it, fresh] = first.emplace(sig, n);
            if (fresh) {
                last[n] = n;
                classHead_[n] = n;
                continue;
            }
            const uint32_t head = it->second;
            classHead_[n] = head;
            classNext_[last[head]] = n;
            last[head] = n;
        }
        // The last gate that reads each node's BDD: its fanouts, and the
        // later members of its class, which it is compared with; the
        // outputs' are kept.  By that gate, the nodes whose BDDs can go.
        std::vector<uint32_t> lastUse(g_.size(), 0);
        for (uint32_t n = 1; n < g_.size(); ++n) {
            if (g_.isAnd(n)) {
                lastUse[g_.fanin0(n) >> 1] = std::max(lastUse[g_.fanin0(n) >> 1], n);
                lastUse[g_.fanin1(n) >> 1] = std::max(lastUse[g_.fanin1(n) >> 1], n);
            }
            if (classHead_[n] != n) lastUse[classHead_[n]] = std::max(lastUse[classHead_[n]], last[classHead_[n]]);
        }
        for (uint32_t n = 1; n < g_.size(); ++n)
            if (classHead_[n] != n) lastUse[n] = std::max(lastUse[n], last[classHead_[n]]);
        for (const auto &[a, b] : outputs_) lastUse[a >> 1] = lastUse[b >> 1] = UINT32_MAX;
        releaseStart_.assign(g_.size() + 1, 0);
        for (uint32_t n = 1; n < g_.size(); ++n)
            if (lastUse[n] < g_.size()) ++releaseStart_[lastUse[n] + 1];
        for (uint32_t k = 0; k < g_.size(); ++k) releaseStart_[k + 1] += releaseStart_[k];
        release_.assign(releaseStart_[g_.size()], 0);
        std::vector<uint32_t> at(releaseStart_.begin(), releaseStart_.end() - 1);
        for (uint32_t n = 1; n < g_.size(); ++n)
            if (lastUse[n] < g_.size()) release_[at[lastUse[n]]++] = n;
    }

    // The literal of the graph's literal l in the reduced graph.
    L reduced(L l) const { return map_[l >> 1] ^ (l & 1); }

    // ---- SAT on the reduced graph --------------------------------------------------
    int satLit(L l) {
        const uint32_t root = l >> 1;
        if (root == 0) {
            if (satTrue_ == 0) {
                satTrue_ = sat_->var();
                sat_->clause({satTrue_});
            }
            return (l & 1) != 0 ? satTrue_ : -satTrue_;
        }
        if (satVar_[root] == 0) {
            std::vector<uint32_t> stack{root};
            while (!stack.empty()) {
                const uint32_t n = stack.back();
                if (satVar_[n] != 0) {
                    stack.pop_back();
                    continue;
                }
                if (!h_->isAnd(n)) {
                    satVar_[n] = sat_->var();
                    stack.pop_back();
                    continue;
                }
                const uint32_t a = h_->fanin0(n) >> 1, b = h_->fanin1(n) >> 1;
                if (a != 0 && satVar_[a] == 0) {
                    stack.push_back(a);
                    continue;
                }
                if (b != 0 && satVar_[b] == 0) {
                    stack.push_back(b);
                    continue;
                }
                satVar_[n] = sat_->var();
                sat_->andGate(satVar_[n], satLit(h_->fanin0(n)), satLit(h_->fanin1(n)));
                stack.pop_back();
            }
        }
        return (l & 1) != 0 ? -satVar_[root] : satVar_[root];
    }
    void growSat() {
        if (satVar_.size() < h_->size()) satVar_.resize(h_->size() + 1024, 0);
    }
    std::vector<uint8_t> satInputs() {
        std::vector<uint8_t> v(ni_, 0);
        for (uint32_t i = 0; i < ni_; ++i) v[i] = satVar_[1 + i] != 0 && sat_->value(satVar_[1 + i]) ? 1 : 0;
        return v;
    }
    // 20: x and y are equal (wherever care holds, with care); 10: not, the
    // inputs in satInputs(); 0: the budget ran out.
    int satEqual(L x, L y, int64_t conflicts, bool withCare) {
        growSat();
        const int a = satLit(x), b = satLit(y);
        const int t = sat_->var();
        sat_->clause({-t, a, b});
        sat_->clause({-t, -a, -b});
        std::vector<int> assume{t};
        if (withCare && care_ != 1) assume.push_back(satLit(reduced(care_)));
        ++out_.satCalls;
        const int r = sat_->solve(assume, conflicts, deadline_, stop_);
        if (r == 20) {
            sat_->clause({-t});
            if (!withCare) {
                sat_->clause({-a, b});
                sat_->clause({a, -b});
            }
        }
        if (r == 0) checkStop();
        return r;
    }

    // ---- BDDs -------------------------------------------------------------------------
    std::vector<uint8_t> bddInputs(Zorle_Edge d) {
        const int32_t n = zorleVariableTable.size - 1;
        std::vector<signed char> values(static_cast<size_t>(n), -1);
        zorle_sat_one(d, n, values.data());
        std::vector<uint8_t> v(ni_, 0);
        for (uint32_t i = 0; i < ni_; ++i) v[i] = values[static_cast<size_t>(orderOf(inputVar_[i]))] == 1 ? 1 : 0;
        return v;
    }
    // f and g, or f xor g, on this thread (the operands are small: the
    // workers' start and end would cost more than they share), giving up
    // once the table holds nodes nodes (0: never): a null edge.  At the
    // deadline, or when stopped, the sweep stops.
    Zorle_Edge bddOp(bool exclusive, Zorle_Edge f, Zorle_Edge g, int64_t nodes) {
        ops_.setCache(s_->cache());
        ops_.setLimits(static_cast<int32_t>(std::min<int64_t>(nodes, INT32_MAX)), deadline_);
        const Zorle_Edge r = exclusive ? ops_.exor(f, g) : ops_.conj(f, g);
        if (r.node == nullptr && ops_.timedOut()) {
            checkStop();
            throw Stop{"time limit"};
        }
        return r;
    }
    Zorle_Edge bddOf(L l) const {
        const Zorle_Edge e = bdd_[l >> 1];
        return (l & 1) != 0 ? complement(e) : e;
    }
    // The BDD of gate n from its inputs', or a cut point.
    void buildBdd(uint32_t n, int32_t budget) {
        const Zorle_Edge a = bddOf(g_.fanin0(n)), b = bddOf(g_.fanin1(n));
        cut_[n] = cut_[g_.fanin0(n) >> 1] | cut_[g_.fanin1(n) >> 1];
        Zorle_Edge r = kNone;
        if (a.node != nullptr && b.node != nullptr) r = bddOp(false, a, b, zorleNodeTable.num + 4 * budget + 64);
        if (r.node == nullptr || Zorle_NodeNumber(r) > budget) {
            r = Session::term(s_->variable("c" + std::to_string(n)));
            cut_[n] = 1;
            ++out_.cuts;
        }
        bdd_[n] = r;
    }

    // ---- one round --------------------------------------------------------------------
    // Returns true when the answer is known.
    bool round(const Budget &b) {
        Strash h;
        h_ = &h;
        map_.assign(g_.size(), 0);
        for (uint32_t i = 1; i <= ni_; ++i) map_[i] = h.leaf();
        Sat sat;
        sat_ = &sat;
        satVar_.assign(h.size() + 1024, 0);
        satTrue_ = 0;
        const bool bdds = b.bddNodes > 0 && s_ != nullptr;
        bdds_ = bdds;
        bdd_.assign(g_.size(), kNone);
        cut_.assign(g_.size(), 0);
        std::optional<Hold> hold;
        if (s_ != nullptr) hold.emplace(*s_, &bdd_);
        if (bdds) {
            inputVar_.assign(ni_, 0);
            if (inputVarsMade_.empty()) {
                for (const uint32_t n : order_)
                    inputVarsMade_.push_back({n, s_->variable("x" + std::to_string(n - 1))});
            }
            for (const auto &[n, v] : inputVarsMade_) inputVar_[n - 1] = v;
            bdd_[0] = zorle_termFalse;
            for (uint32_t i = 0; i < ni_; ++i) bdd_[1 + i] = Session::term(inputVar_[i]);
        }
        for (uint32_t n = ni_ + 1; n < g_.size(); ++n) {
            // The BDDs that no gate from here on reads.
            for (uint32_t k = releaseStart_[n - 1]; k < releaseStart_[n]; ++k)
                if (release_[k] > ni_) bdd_[release_[k]] = kNone;
            if ((n & 255) == 0) {
                checkStop();
                if (bdds) s_->safePoint();
            }
            map_[n] = h.conj(reduced(g_.fanin0(n)), reduced(g_.fanin1(n)));
            if (bdds) buildBdd(n, b.bddNodes);
            if (proved_[n] != kUnproved) {
                merge(n, proved_[n] >> 1, (proved_[n] & 1) != 0);
                continue;
            }
            // The earlier members of its class that still agree with it.
            int tries = 0;
            for (uint32_t r = classHead_[n]; r != n && r != 0 && tries < 3; r = classNext_[r]) {
                const bool ph = phase_[n] != phase_[r];
                const L rl = 2 * r | (ph ? 1u : 0u);
                if (!sim_.agree(2 * n, rl)) continue;
                ++tries;
                ++out_.candidates;
                const int settled = prove(n, r, ph, b);
                if (settled == 1) break;
                if (settled == 2) return true; // an output pair shown apart
            }
            // The class of the constant starts at node 0.
            if (classHead_[n] == 0 && proved_[n] == kUnproved && tries < 3 && sim_.agree(2 * n, phase_[n] ? 1u : 0u)) {
                ++out_.candidates;
                if (prove(n, 0, phase_[n] != 0, b) == 2) return true;
            }
        }
        return decideOutputs(b);
    }

    // 1: proved and merged; 0: refuted or open; 2: an output pair apart.
    int prove(uint32_t n, uint32_t r, bool ph, const Budget &b) {
        const L rl = 2 * r | (ph ? 1u : 0u);
        if (map_[n] == reduced(rl)) {
            merge(n, r, ph);
            return 1;
        }
        if (bdds_) {
            const Zorle_Edge x = bdd_[n], y = bddOf(rl);
            if (sameEdge(x, y)) {
                ++out_.byBdd;
                merge(n, r, ph);
                return 1;
            }
            if (cut_[n] == 0 && cut_[r] == 0) {
                const Zorle_Edge d = bddOp(true, x, y, 0);
                return learn(bddInputs(d), "bdd sweep") ? 2 : 0;
            }
        }
        const int res = satEqual(map_[n], reduced(rl), b.conflicts, false);
        if (res == 20) {
            ++out_.bySat;
            merge(n, r, ph);
            return 1;
        }
        if (res == 10) return learn(satInputs(), "sat") ? 2 : 0;
        return 0;
    }

    void merge(uint32_t n, uint32_t r, bool ph) {
        proved_[n] = 2 * r | (ph ? 1u : 0u);
        map_[n] = map_[r] ^ (ph ? 1u : 0u);
        if (bdd_[r].node != nullptr) {
            bdd_[n] = ph ? complement(bdd_[r]) : bdd_[r];
            cut_[n] = cut_[r];
        }
    }

    // Decides the pairs before limit_ in order; true when all are known.
    bool decideOutputs(const Budget &b) {
        for (uint32_t k = 0; k < limit_; ++k) {
            const auto &[a, bb] = outputs_[k];
            const L x = reduced(a), y = reduced(bb);
            if (x == y) continue;
            if (bdds_ && care_ == 1) {
                const Zorle_Edge ex = bddOf(a), ey = bddOf(bb);
                if (sameEdge(ex, ey)) continue;
                if (cut_[a >> 1] == 0 && cut_[bb >> 1] == 0) {
                    const Zorle_Edge d = bddOp(true, ex, ey, 0);
                    learn(bddInputs(d), "bdd sweep");
                    // The pattern shows pair k apart, and those before it are equal.
                    return limit_ == k || answered();
                }
            }
            const int r = satEqual(x, y, b.outputConflicts, true);
            if (r == 10) {
                learn(satInputs(), "sat");
                return limit_ == k || answered();
            }
            if (r == 0) return false;
        }
        return true;
    }

    const Strash &g_;
    uint32_t ni_;
    const std::vector<std::pair<L, L>> &outputs_;
    L care_;
    const std::vector<uint32_t> &order_;
    Session *s_; // NULL: no BDDs, the solver alone
    Limited ops_{nullptr};
    bool bdds_ = false;
    const std::atomic<bool> *stop_;
    double deadline_ = 0.0;
    PatternSimulation sim_;
    SweepOutcome out_;
    uint32_t limit_ = 0; // the pairs before it are still to decide; the one at it differs
    std::vector<uint32_t> classHead_, classNext_, proved_;
    std::vector<uint8_t> phase_;
    // This round's reduced graph, its SAT encoding and the BDDs.
    Strash *h_ = nullptr;
    std::vector<L> map_;
    Sat *sat_ = nullptr;
    std::vector<int> satVar_;
    int satTrue_ = 0;
    std::vector<Zorle_Edge> bdd_;
    std::vector<uint8_t> cut_;
    std::vector<uint32_t> releaseStart_, release_; // by gate: the nodes whose BDDs go before it
    std::vector<Zorle_Variable> inputVar_;
    std::vector<std::pair<uint32_t, Zorle_Variable>> inputVarsMade_;
};

} // namespace

SweepOutcome sweepEquivalence(const Strash &g, uint32_t ninputs, const std::vector<std::pair<L, L>> &outputs, L care,
                              const std::vector<uint32_t> &order, Session *session, double deadline,
                              const std::atomic<bool> *stop) {
    return Sweep(g, ninputs, outputs, care, order, session, deadline, stop).run();
}

} // namespace zorle::tools::check
