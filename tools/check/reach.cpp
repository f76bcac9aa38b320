// reach.cpp -- symbolic forward reachability: the variables (present and
// next state of each latch at adjacent levels, grouped for sifting), the
// transition relation as partitions ordered and clustered for early
// quantification, images by relational product, the frontiers kept for
// the witnesses, the bad states checked at every step, and zorle_check_reach.
//
// The schedule follows the published IWLS'95 scheme: partitions are taken
// greedily, each time the one whose support has the largest share of
// variables that no other remaining partition holds (they can be
// quantified right after it), then conjoined in that order into clusters
// up to a size, and each present-state or input variable is quantified
// after the last cluster that holds it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "portfolio.hpp"
#include "counted.hpp"
#include "reach.hpp"

namespace zorle::tools::check {

namespace {

using zorle::tools::counted;

const Zorle_Edge kNone{nullptr, 0};

class Reach {
public:
    Reach(Session &s, const Net &net, ReachOutcome &out) : s_(s), net_(net), out_(out) {}

    void run(const std::vector<uint32_t> &order, bool stopAtFirst) {
        try {
            makeVariables(order);
            buildRelation();
            schedule();
            findBadStates();
            explore(stopAtFirst);
        } catch (const Stop &) {
            if (reached_.node != nullptr) countStates();
            throw;
        }
        countStates();
    }

private:
    // ---- variables ------------------------------------------------------------
    void makeVariables(const std::vector<uint32_t> &order) {
        x_.assign(net_.ninputs, 0);
        sv_.assign(net_.nlatches, 0);
        tv_.assign(net_.nlatches, 0);
        for (const uint32_t n : order) {
            if (net_.isInput(n)) {
                x_[n - 1] = s_.variable("i" + std::to_string(n - 1));
            } else {
                const uint32_t i = n - net_.firstLatch();
                sv_[i] = s_.variable("l" + std::to_string(i));
                tv_[i] = s_.variable("l" + std::to_string(i) + "'");
                const Zorle_Variable pair[2] = {sv_[i], tv_[i]};
                zorle_reorder_group(pair, 2);
            }
        }
        present_.resize(static_cast<size_t>(zorleVariableTable.size));
        for (size_t v = 0; v < present_.size(); ++v) present_[v] = static_cast<Zorle_Variable>(v);
        for (uint32_t i = 0; i < net_.nlatches; ++i) present_[static_cast<size_t>(tv_[i])] = sv_[i];
        quantifiable_.assign(present_.size(), 0);
        for (const Zorle_Variable v : x_) quantifiable_[static_cast<size_t>(v)] = 1;
        for (const Zorle_Variable v : sv_) quantifiable_[static_cast<size_t>(v)] = 1;
    }

    int32_t nvars() const { return zorleVariableTable.size - 1; }

    // ---- the transition relation ------------------------------------------------
    void buildRelation() {
        std::vector<Zorle_Edge> leaves(net_.firstAnd(), kNone);
        for (uint32_t i = 0; i < net_.ninputs; ++i) leaves[1 + i] = Session::term(x_[i]);
        for (uint32_t i = 0; i < net_.nlatches; ++i) leaves[net_.firstLatch() + i] = Session::term(sv_[i]);
        std::vector<Lit> targets(net_.next);
        targets.insert(targets.end(), net_.constraints.begin(), net_.constraints.end());
        targets.insert(targets.end(), net_.properties.begin(), net_.properties.end());
        std::vector<Zorle_Edge> built;
        const Hold holdBuilt(s_, &built);
        {
            NetBuilder builder(s_, net_, std::move(leaves), targets);
            for (size_t k = 0; k < targets.size(); ++k) {
                built.push_back(kNone);
                built.back() = builder.build(k);
            }
        }
        // Partitions: each latch's next state equals its function, and the
        // constraints.
        size_t k = 0;
        parts_.clear();
        s_.hold(&parts_); // until the clusters are made
        for (uint32_t i = 0; i < net_.nlatches; ++i, ++k) {
            parts_.push_back(kNone);
            parts_.back() = s_.exor(Session::term(tv_[i]), complement(built[k]));
        }
        constraintAll_ = zorle_termTrue;
        {
            const Hold hold(s_, &constraintAll_);
            for (size_t c = 0; c < net_.constraints.size(); ++c, ++k) {
                parts_.push_back(built[k]);
                constraintAll_ = s_.conj(constraintAll_, built[k]);
            }
        }
        s_.keep(constraintAll_);
        for (size_t p = 0; p < net_.properties.size(); ++p, ++k) {
            bad_.push_back(built[k]);
            s_.keep(built[k]);
        }
        s_.safePoint();
    }

    // The quantifiable variables f depends on.
    std::vector<Zorle_Variable> quantifiableSupport(Zorle_Edge f) const {
        std::vector<Zorle_Variable> all(static_cast<size_t>(zorle_support(f, nullptr, 0)));
        zorle_support(f, all.data(), static_cast<int32_t>(all.size()));
        std::vector<Zorle_Variable> q;
        for (const Zorle_Variable v : all)
            if (quantifiable_[static_cast<size_t>(v)] != 0) q.push_back(v);
        return q;
    }

    void schedule() {
        const size_t n = parts_.size();
        std::vector<std::vector<Zorle_Variable>> supports(n);
        for (size_t p = 0; p < n; ++p) supports[p] = quantifiableSupport(parts_[p]);
        // The greedy order.
        std::vector<size_t> order;
        if (n <= 3000) {
            std::vector<int32_t> count(present_.size(), 0);
            for (const auto &sup : supports)
                for (const Zorle_Variable v : sup) ++count[static_cast<size_t>(v)];
            std::vector<char> taken(n, 0);
            for (size_t round = 0; round < n; ++round) {
                size_t best = n;
                double bestScore = -1.0;
                size_t bestAlone = 0;
                for (size_t p = 0; p < n; ++p) {
                    if (taken[p] != 0) continue;
                    size_t alone = 0;
                    for (const Zorle_Variable v : supports[p]) alone += count[static_cast<size_t>(v)] == 1;
                    const double score = supports[p].empty() ? 1.0 : double(alone) / double(supports[p].size());
                    if (score > bestScore || (score == bestScore && alone > bestAlone)) {
                        best = p;
                        bestScore = score;
                        bestAlone = alone;
                    }
                }
                taken[best] = 1;
                order.push_back(best);
                for (const Zorle_Variable v : supports[best]) --count[static_cast<size_t>(v)];
            }
        } else {
            for (size_t p = 0; p < n; ++p) order.push_back(p);
        }
        // Clusters up to the size limit, in that order.
        std::vector<Zorle_Edge> clusters;
        const Hold holdClusters(s_, &clusters);
        Zorle_Edge current = kNone;
        const Hold holdCurrent(s_, &current);
        const int32_t limit = std::max(s_.options().cluster_limit, 1);
        for (const size_t p : order) {
            if (current.node == nullptr) {
                current = parts_[p];
                continue;
            }
            const Zorle_Edge both = s_.conj(current, parts_[p]);
            if (Zorle_NodeNumber(both) <= limit) {
                current = both;
            } else {
                clusters.push_back(current);
                current = parts_[p];
            }
        }
        if (current.node != nullptr) clusters.push_back(current);
        // Each quantifiable variable goes after the last cluster that
        // holds it; those that none holds go with the first.
        std::vector<int32_t> last(present_.size(), -1);
        std::vector<std::vector<Zorle_Variable>> clusterSupport(clusters.size());
        for (size_t c = 0; c < clusters.size(); ++c) {
            clusterSupport[c] = quantifiableSupport(clusters[c]);
            for (const Zorle_Variable v : clusterSupport[c]) last[static_cast<size_t>(v)] = static_cast<int32_t>(c);
        }
        std::vector<std::vector<Zorle_Variable>> quantify(std::max<size_t>(clusters.size(), 1));
        for (size_t v = 1; v < present_.size(); ++v) {
            if (quantifiable_[v] == 0) continue;
            quantify[static_cast<size_t>(std::max(last[v], 0))].push_back(static_cast<Zorle_Variable>(v));
        }
        for (const Zorle_Edge c : clusters) {
            clusters_.push_back(c);
            s_.keepPassive(c);
        }
        for (const auto &q : quantify) {
            const Zorle_Edge cube = zorle_cube(q.data(), static_cast<int32_t>(q.size()));
            cubes_.push_back(cube);
            s_.keep(cube);
        }
        inputCube_ = zorle_cube(x_.data(), static_cast<int32_t>(x_.size()));
        s_.keep(inputCube_);
        s_.release(&parts_);
        parts_.clear();
        if (s_.options().progress != nullptr) {
            int64_t nodes = 0;
            for (const Zorle_Edge c : clusters_) nodes += Zorle_NodeNumber(c);
            std::fprintf(s_.options().progress, "relation: %s, %s, %s in %s of %s, %.2f s\n",
                         counted(net_.nlatches, "latch", "latches").c_str(), counted(net_.ninputs, "input").c_str(),
                         counted(n, "partition").c_str(), counted(clusters_.size(), "cluster").c_str(),
                         counted(uint64_t(nodes), "node").c_str(), s_.elapsed());
        }
        s_.safePoint();
    }

    // The states where a property can be made true by some input in a
    // valid step.
    void findBadStates() {
        for (const Zorle_Edge b : bad_) {
            const Zorle_Edge f = s_.andExists(b, constraintAll_, inputCube_);
            badStates_.push_back(f);
            s_.keep(f);
        }
    }

    // ---- images ---------------------------------------------------------------------
    Zorle_Edge image(Zorle_Edge from) {
        Zorle_Edge r = from;
        const Hold hold(s_, &r);
        if (clusters_.empty()) {
            r = s_.exists(r, cubes_[0]);
        } else {
            for (size_t c = 0; c < clusters_.size(); ++c) {
                r = s_.andExists(r, clusters_[c], cubes_[c]);
                s_.safePointIfGrown();
            }
        }
        r = toPresent(r);
        return r;
    }

    // The next-state variables of f renamed to present-state ones.
    Zorle_Edge toPresent(Zorle_Edge f) {
        bool adjacent = true;
        for (uint32_t i = 0; i < net_.nlatches && adjacent; ++i)
            adjacent = std::abs(orderOf(sv_[i]) - orderOf(tv_[i])) == 1;
        if (adjacent) return s_.rename(f, present_);
        std::vector<Zorle_Edge> terms;
        for (uint32_t i = 0; i < net_.nlatches; ++i) terms.push_back(Session::term(sv_[i]));
        zorle_substitution *sub = zorle_substitution_new(tv_.data(), terms.data(), static_cast<int32_t>(net_.nlatches));
        const Zorle_Edge r = zorle_compose_vector(s_.cache(), f, sub);
        zorle_substitution_free(sub);
        return r;
    }

    // ---- the search --------------------------------------------------------------------
    void explore(bool stopAtFirst) {
        const size_t np = net_.properties.size();
        out_.properties.assign(np, PropertyOutcome{});
        size_t open = np;
        // The initial states.
        std::vector<uint8_t> resets(net_.reset.begin(), net_.reset.end());
        Zorle_Edge init = cubeOf(sv_, resets);
        {
            const Hold hold(s_, &init);
            for (const auto &[i, j] : net_.sameStart)
                init = s_.conj(init, complement(s_.exor(Session::term(sv_[i]), Session::term(sv_[j]))));
        }
        s_.keepPassive(init);
        frontiers_.push_back(init);
        reached_ = init;
        s_.hold(&reached_); // for the rest of the run
        Zorle_Edge hit = kNone, next = kNone;
        const Hold holdHit(s_, &hit), holdNext(s_, &next);
        for (int32_t step = 0;; ++step) {
            const Zorle_Edge frontier = frontiers_.back();
            for (size_t p = 0; p < np; ++p) {
                if (out_.properties[p].answer != ZORLE_CHECK_UNKNOWN) continue;
                hit = s_.conj(frontier, badStates_[p]);
                if (sameEdge(hit, zorle_termFalse)) continue;
                witness(p, step, hit);
                --open;
            }
            hit = kNone;
            progress(step, frontier);
            if (open == 0) break;
            if (stopAtFirst && open < np) break;
            // The image of the smaller of the frontier and everything
            // reached: both give the same new states.
            const int32_t reachedNodes = Zorle_NodeNumber(reached_);
            const Zorle_Edge from = Zorle_NodeNumber(frontier) <= reachedNodes ? frontier : reached_;
            const Session::Order before = s_.order();
            next = image(from);
            // A sifting that made the reached states much larger in return
            // for a smaller relation is undone: the images work on those.
            if (s_.order().sifts != before.sifts && Zorle_NodeNumber(reached_) > 2 * reachedNodes + 1000)
                s_.restore(before);
            next = s_.conj(next, complement(reached_));
            ++out_.steps;
            if (sameEdge(next, zorle_termFalse)) {
                out_.complete = true;
                for (PropertyOutcome &p : out_.properties)
                    if (p.answer == ZORLE_CHECK_UNKNOWN) p.answer = ZORLE_CHECK_SAFE;
                break;
            }
            reached_ = s_.disj(reached_, next);
            s_.keepPassive(next);
            frontiers_.push_back(next);
            next = kNone;
            s_.safePoint();
        }
    }

    void countStates() {
        mpz_t count;
        mpz_init(count);
        if (zorle_sat_count_mpz(count, reached_, nvars()) == 1) {
            mpz_fdiv_q_2exp(count, count, static_cast<mp_bitcnt_t>(nvars() - static_cast<int32_t>(net_.nlatches)));
            out_.states = mpz_get_d(count);
        }
        mpz_clear(count);
        out_.statesLog2 = zorle_sat_count_log2(reached_, nvars()) - double(nvars() - int32_t(net_.nlatches));
    }

    void progress(int32_t step, Zorle_Edge frontier) {
        std::FILE *out = s_.options().progress;
        if (out == nullptr) return;
        const double log2 = zorle_sat_count_log2(reached_, nvars()) - double(nvars() - int32_t(net_.nlatches));
        std::fprintf(out, "step %d: frontier %s, reached 2^%.2f states in %s, %s, %.2f s\n", step,
                     counted(Zorle_NodeNumber(frontier), "node").c_str(), log2,
                     counted(Zorle_NodeNumber(reached_), "node").c_str(),
                     counted(zorleNodeTable.num, "live node").c_str(), s_.elapsed());
        std::fflush(out);
    }

    // ---- witnesses ------------------------------------------------------------------------
    // The values of vars in one assignment of f (0 where any value does).
    std::vector<uint8_t> pick(Zorle_Edge f, const std::vector<Zorle_Variable> &vars) const {
        std::vector<signed char> values(static_cast<size_t>(nvars()), -1);
        zorle_sat_one(f, nvars(), values.data());
        std::vector<uint8_t> out;
        for (const Zorle_Variable v : vars) out.push_back(values[static_cast<size_t>(orderOf(v))] == 1 ? 1 : 0);
        return out;
    }

    // The cube of the literals that give vars their values (value 2: any),
    // made from the bottom level up, a node per literal.
    static Zorle_Edge cubeOf(const std::vector<Zorle_Variable> &vars, const std::vector<uint8_t> &values) {
        std::vector<size_t> byLevel;
        for (size_t i = 0; i < vars.size(); ++i)
            if (values[i] <= 1) byLevel.push_back(i);
        std::sort(byLevel.begin(), byLevel.end(),
                  [&](size_t a, size_t b) { return orderOf(vars[a]) > orderOf(vars[b]); });
        Zorle_Edge c = zorle_termTrue;
        for (const size_t i : byLevel)
            c = values[i] != 0 ? Zorle_FoaNode(vars[i], zorle_termFalse, c)
                               : Zorle_FoaNode(vars[i], c, zorle_termFalse);
        return c;
    }

    void witness(size_t p, int32_t depth, Zorle_Edge hit) {
        PropertyOutcome &o = out_.properties[p];
        std::vector<std::vector<uint8_t>> inputs(static_cast<size_t>(depth) + 1);
        std::vector<Zorle_Edge> work(3, kNone);
        const Hold hold(s_, &work);
        // The last step: a bad state of the frontier and an input that
        // makes the property true in a valid step.
        std::vector<uint8_t> state = pick(hit, sv_);
        work[0] = cubeOf(sv_, state);
        work[1] = s_.conj(bad_[p], constraintAll_);
        work[1] = zorle_restrict_cube(s_.cache(), work[1], work[0]);
        inputs[static_cast<size_t>(depth)] = pick(work[1], x_);
        // Back through the frontiers: a state of the one before with an
        // input that leads to the state found.
        for (int32_t j = depth - 1; j >= 0; --j) {
            work[0] = cubeOf(tv_, state);
            work[1] = frontiers_[static_cast<size_t>(j)];
            for (const Zorle_Edge c : clusters_) {
                work[2] = zorle_restrict_cube(s_.cache(), c, work[0]);
                work[1] = s_.conj(work[1], work[2]);
            }
            state = pick(work[1], sv_);
            inputs[static_cast<size_t>(j)] = pick(work[1], x_);
            s_.safePointIfGrown();
        }
        o.trace.initial = state;
        o.trace.length = static_cast<uint32_t>(depth) + 1;
        o.trace.inputs.clear();
        for (const auto &step : inputs) o.trace.inputs.insert(o.trace.inputs.end(), step.begin(), step.end());
        const std::string fault = replay(net_, static_cast<uint32_t>(p), o.trace);
        if (!fault.empty()) {
            // Never handed out: a witness that does not replay is a fault
            // of the engine, and the property stays unknown.
            o.trace = Trace{};
            out_.message =
                "internal error: the witness of property " + std::to_string(p) + " does not replay (" + fault + ")";
            o.answer = ZORLE_CHECK_UNKNOWN;
            o.depth = -1;
            return;
        }
        o.answer = ZORLE_CHECK_UNSAFE;
        o.depth = depth;
    }

    Session &s_;
    const Net &net_;
    ReachOutcome &out_;
    std::vector<Zorle_Variable> x_, sv_, tv_;
    std::vector<Zorle_Variable> present_; // by variable: itself, or a next-state variable's partner
    std::vector<char> quantifiable_;      // by variable: input or present state
    std::vector<Zorle_Edge> parts_;
    std::vector<Zorle_Edge> clusters_, cubes_;
    std::vector<Zorle_Edge> bad_, badStates_;
    std::vector<Zorle_Edge> frontiers_;
    Zorle_Edge constraintAll_ = kNone, inputCube_ = kNone, reached_ = kNone;
};

} // namespace

void reach(Session &session, const Net &net, const std::vector<uint32_t> &order, bool stopAtFirst, ReachOutcome &out) {
    out = ReachOutcome{};
    out.properties.assign(net.properties.size(), PropertyOutcome{});
    try {
        Reach(session, net, out).run(order, stopAtFirst);
    } catch (const Stop &stop) {
        out.message = stop.why;
    } catch (const std::bad_alloc &) {
        out.message = "out of memory";
    }
}

std::vector<uint32_t> plainOrder(const Net &net) {
    std::vector<uint32_t> order;
    for (uint32_t n = 1; n < net.firstAnd(); ++n) order.push_back(n);
    return order;
}

} // namespace zorle::tools::check

using namespace zorle::tools::check;
using zorle::tools::now;

namespace {

void fillTrace(const Trace &from, uint32_t ninputs, zorle_trace &to) {
    to = zorle_trace{};
    to.nlatches = static_cast<uint32_t>(from.initial.size());
    to.ninputs = ninputs;
    to.length = from.length;
    to.initial = static_cast<unsigned char *>(std::malloc(std::max<size_t>(from.initial.size(), 1)));
    to.inputs = static_cast<unsigned char *>(std::malloc(std::max<size_t>(from.inputs.size(), 1)));
    if (to.initial == nullptr || to.inputs == nullptr) {
        zorle_trace_free(&to);
        throw std::bad_alloc();
    }
    if (!from.initial.empty()) std::memcpy(to.initial, from.initial.data(), from.initial.size());
    if (!from.inputs.empty()) std::memcpy(to.inputs, from.inputs.data(), from.inputs.size());
}

void setMessage(char (&message)[256], const std::string &text) {
    std::snprintf(message, sizeof message, "%s", text.c_str());
}

} // namespace

extern "C" {

ZORLE_CHECK_API void zorle_check_defaults(zorle_check_options *options) {
    *options = zorle_check_options{};
    options->timeout = 0.0;
    options->memory_mb = 0.0;
    options->progress = nullptr;
    options->cluster_limit = 5000;
    options->reorder_threshold = 30000;
    options->static_order = 1;
    options->table_size = 0;
    options->stop_at_first = 0;
    options->engines = ZORLE_ENGINE_BDD | ZORLE_ENGINE_BMC;
    options->preprocess = 1;
    options->worker_grain = 0.0002;
}

ZORLE_CHECK_API int zorle_check_reach(const zorle_aiger *model, const zorle_check_options *options,
                                      zorle_reach_result *result) {
    const double start = now();
    *result = zorle_reach_result{};
    zorle_check_options o;
    if (options != nullptr)
        o = *options;
    else
        zorle_check_defaults(&o);
    Net net;
    std::string why;
    try {
        if (!netOf(*model, net, why)) {
            setMessage(result->message, "the model is refused: " + why);
            return 0;
        }
        if (emptyModel(*model)) {
            setMessage(result->message, std::string("the model is empty: ") + kEmptyModel);
            return 0;
        }
        const uint32_t np = static_cast<uint32_t>(net.properties.size());
        result->properties =
            static_cast<zorle_property_result *>(std::calloc(std::max<uint32_t>(np, 1), sizeof(zorle_property_result)));
        if (result->properties == nullptr) throw std::bad_alloc();
        result->nproperties = np;
        for (uint32_t p = 0; p < np; ++p)
            result->properties[p].answer = ZORLE_CHECK_UNKNOWN, result->properties[p].depth = -1;
        CheckOutcome out;
        checkNet(
            net, o, start, o.stop_at_first != 0,
            [&](const Reduced &r) { return o.static_order != 0 ? reachOrder(r.net) : plainOrder(r.net); }, out);
        result->peak_nodes = out.peakNodes;
        for (uint32_t p = 0; p < np; ++p) {
            zorle_property_result &r = result->properties[p];
            r.answer = out.properties[p].answer;
            r.depth = out.properties[p].depth;
            std::snprintf(r.engine, sizeof r.engine, "%s", out.engines[p].c_str());
            if (r.answer == ZORLE_CHECK_UNSAFE) fillTrace(out.properties[p].trace, net.ninputs, r.witness);
        }
        result->steps = out.steps;
        result->complete = out.complete ? 1 : 0;
        result->states = out.states;
        result->states_log2 = out.statesLog2;
        setMessage(result->message, out.message);
    } catch (const std::bad_alloc &) {
        setMessage(result->message, "out of memory");
    }
    result->seconds = now() - start;
    return 1;
}

ZORLE_CHECK_API void zorle_reach_result_free(zorle_reach_result *result) {
    if (result->properties != nullptr)
        for (uint32_t p = 0; p < result->nproperties; ++p) zorle_trace_free(&result->properties[p].witness);
    std::free(result->properties);
    result->properties = nullptr;
    result->nproperties = 0;
}

} // extern "C"
