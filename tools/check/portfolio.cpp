// portfolio.cpp -- the engines of a job side by side.  The properties of
// one cone are checked together; groups go smallest cone first, each with
// an equal share of the time left (what one leaves unused goes to the
// next).  Within a group, the bounded engine runs in a thread of its own on
// its own solver, the BDD engine in the caller's thread with the package;
// the first to answer every property of the group (or, with stopAtFirst,
// one) sets the other's stop flag, which it reads between and within its
// operations.
#include "portfolio.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "bmc.hpp"
#include "clock.hpp"
#include "miter.hpp"
#include "sweep.hpp"

namespace zorle::tools::check {

namespace {

using zorle::tools::now;

// The properties of a net without latches, each decided by the sweep as
// the pair of it and the constant 0 under the constraints (its BDDs in
// session, or the solver alone without one); a violation is a trace of
// one step.  found(p) as property p is answered.
template <class Found>
void sweepProperties(Session *session, double deadline, const Net &net, bool stopAtFirst, const std::atomic<bool> *stop,
                     ReachOutcome &ro, Found found) {
    Strash g;
    std::vector<Strash::Lit> in(net.ninputs);
    for (uint32_t i = 0; i < net.ninputs; ++i) in[i] = g.leaf();
    const std::vector<Strash::Lit> lit = hashNet(g, net, in);
    const auto of = [&](Lit l) { return lit[nodeOf(l)] ^ (l & 1); };
    Strash::Lit care = 1;
    for (const Lit c : net.constraints) care = g.conj(care, of(c));
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < net.ninputs; ++i) order.push_back(1 + i);
    for (size_t p = 0; p < net.properties.size(); ++p) {
        const SweepOutcome r =
            sweepEquivalence(g, net.ninputs, {{of(net.properties[p]), 0}}, care, order, session, deadline, stop);
        PropertyOutcome &o = ro.properties[p];
        if (r.answer == ZORLE_CHECK_SAFE) {
            o.answer = ZORLE_CHECK_SAFE;
        } else if (r.answer == ZORLE_CHECK_UNSAFE) {
            o.trace.length = 1;
            o.trace.inputs = r.inputs;
            if (!replay(net, static_cast<uint32_t>(p), o.trace).empty()) {
                o = PropertyOutcome{}; // never handed out
                continue;
            }
            o.answer = ZORLE_CHECK_UNSAFE;
            o.depth = 0;
        } else {
            if (ro.message.empty()) ro.message = r.message;
            if (r.message == kStopped || r.message == "time limit") return;
            continue;
        }
        found(static_cast<uint32_t>(p));
        if (stopAtFirst && o.answer == ZORLE_CHECK_UNSAFE) return;
    }
}

// What the other engine of a group works on and answers, shared with its
// thread: the job may end before the thread does.
struct OtherEngine {
    Net net;
    std::atomic<bool> stopBdd{false}, stopOther{false}, done{false};
    std::mutex m;
    std::vector<PropertyOutcome> answers; // under m
    size_t answered = 0;                  // under m
    // Property p answered: its outcome kept; the BDD engine stops once
    // every property is answered, or with stopAtFirst at the first.
    void found(uint32_t p, const PropertyOutcome &o, bool stopAtFirst) {
        const std::lock_guard<std::mutex> lock(m);
        answers[p] = o;
        if (++answered == answers.size() || stopAtFirst) stopBdd.store(true);
    }
};
// How long the job waits for the other engine's thread to end once the BDD
// engine has stopped it (or after the deadline).
constexpr double kGrace = 0.05;

// The net itself for the given properties, with nothing removed.
Reduced unreduced(const Net &net, const std::vector<uint32_t> &properties) {
    Reduced r;
    r.net = net;
    r.net.properties.clear();
    for (const uint32_t p : properties) r.net.properties.push_back(net.properties[p]);
    for (uint32_t i = 0; i < net.ninputs; ++i) r.inputOf.push_back(i);
    for (uint32_t i = 0; i < net.nlatches; ++i) r.latchOf.push_back(i);
    r.fate.assign(net.nlatches, kKept);
    return r;
}

} // namespace

void checkNet(const Net &net, const zorle_check_options &o, double start, bool stopAtFirst, const OrderOf &orderOf,
              CheckOutcome &out) {
    const size_t np = net.properties.size();
    out = CheckOutcome{};
    out.properties.assign(np, PropertyOutcome{});
    out.engines.assign(np, "");
    const int engines = (o.engines & (ZORLE_ENGINE_BDD | ZORLE_ENGINE_BMC)) != 0 ? o.engines
                                                                                 : ZORLE_ENGINE_BDD | ZORLE_ENGINE_BMC;
    // The groups: properties of one cone, smallest cone first.
    std::vector<std::vector<uint32_t>> groups;
    if (o.preprocess != 0 && np > 1 && double(np) * double(net.size()) < 2e8) {
        std::map<std::vector<uint32_t>, std::vector<uint32_t>> byCone;
        const auto cones = latchCones(net);
        for (uint32_t p = 0; p < np; ++p) byCone[cones[p]].push_back(p);
        std::vector<std::pair<size_t, std::vector<uint32_t>>> sized;
        for (auto &[cone, props] : byCone) sized.emplace_back(cone.size(), std::move(props));
        std::stable_sort(sized.begin(), sized.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &s : sized) groups.push_back(std::move(s.second));
    } else {
        groups.emplace_back();
        for (uint32_t p = 0; p < np; ++p) groups.back().push_back(p);
    }
    out.groups = static_cast<uint32_t>(groups.size());
    out.complete = true;
    bool anyUnsafe = false;
    double largest = -1.0;
    const double end = o.timeout > 0 ? start + o.timeout : 0.0;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const std::vector<uint32_t> &props = groups[gi];
        if (stopAtFirst && anyUnsafe) {
            out.complete = false;
            break;
        }
        const double groupStart = now();
        if (end > 0 && groupStart >= end) {
            out.complete = false;
            if (out.message.empty()) out.message = "time limit";
            break;
        }
        const double share = end > 0 ? (end - groupStart) / double(groups.size() - gi) : 0.0;
        const double deadline = end > 0 ? groupStart + share : 0.0;
        const Reduced red = o.preprocess != 0 ? reduce(net, props) : unreduced(net, props);
        out.constants += red.constants;
        out.duplicates += red.duplicates;
        out.outside += red.outside;
        if (o.progress != nullptr && o.preprocess != 0)
            std::fprintf(o.progress,
                         "cone of %zu propert%s: %u of %u latches and %u of %u inputs (%u constant, %u duplicate, %u "
                         "outside the cone), %u gates, %.2f s\n",
                         props.size(), props.size() == 1 ? "y" : "ies", red.net.nlatches, net.nlatches, red.net.ninputs,
                         net.ninputs, red.constants, red.duplicates, red.outside, red.net.gates(), now() - start);

        // The other engine's thread owns what it reads and writes, so that
        // the job need not wait for it: a solver inside one of its
        // simplifications asks whether to stop only once that is done,
        // seconds later on a long unrolling, and a thread that has not
        // ended soon after its stop is left to end alone.
        const auto other = std::make_shared<OtherEngine>();
        other->answers.assign(props.size(), PropertyOutcome{});
        BmcOutcome bmcOut;
        std::thread bmcThread;
        // Without latches the other engine is the sweep on the solver
        // alone, which separates a miter's halves where the BDDs of the
        // whole cannot be built.
        const bool combinational = red.net.nlatches == 0;
        const char *otherEngine = combinational ? "sweep" : "bmc";
        if ((engines & ZORLE_ENGINE_BMC) != 0) {
            // The unrolling's size, within a memory limit a part of it.
            uint64_t maxGates = 20000000;
            if (o.memory_mb > 0) maxGates = std::min<uint64_t>(maxGates, uint64_t(o.memory_mb * 1048576.0 / 400.0));
            other->net = red.net;
            bmcThread = std::thread([other, deadline, combinational, stopAtFirst, maxGates] {
                OtherEngine &e = *other;
                const size_t n = e.answers.size();
                try {
                    if (combinational) {
                        ReachOutcome sw;
                        sw.properties.assign(n, PropertyOutcome{});
                        sweepProperties(nullptr, deadline, e.net, stopAtFirst, &e.stopOther, sw,
                                        [&](uint32_t p) { e.found(p, sw.properties[p], stopAtFirst); });
                    } else {
                        BmcOutcome bo;
                        bmc(e.net, deadline, &e.stopOther, stopAtFirst, maxGates, bo,
                            [&](uint32_t p) { e.found(p, bo.properties[p], stopAtFirst); });
                    }
                } catch (const std::bad_alloc &) {
                }
                e.done.store(true);
            });
        }
        ReachOutcome ro;
        ro.properties.assign(props.size(), PropertyOutcome{});
        if ((engines & ZORLE_ENGINE_BDD) != 0) {
            zorle_check_options og = o;
            og.timeout = end > 0 ? std::max(share, 1e-3) : 0.0;
            try {
                Session s(og, groupStart);
                s.setStop(&other->stopBdd);
                reach(s, red.net, orderOf(red), stopAtFirst, ro);
                out.peakNodes = std::max<int64_t>(out.peakNodes, zorleNodeTable.max);
            } catch (const std::bad_alloc &) {
                ro.message = "out of memory";
            }
            other->stopOther.store(true);
        } else {
            ro.message = "the bounded engine proves no property safe";
        }
        if (bmcThread.joinable()) {
            // Without the BDD engine the other one ends by its deadline.
            const double waitUntil = (engines & ZORLE_ENGINE_BDD) != 0 ? now() + kGrace : 0.0;
            while (!other->done.load() && (waitUntil == 0.0 || now() < waitUntil) &&
                   (deadline == 0.0 || now() < deadline + kGrace))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (other->done.load())
                bmcThread.join();
            else
                bmcThread.detach();
        }
        {
            const std::lock_guard<std::mutex> lock(other->m);
            bmcOut.properties = other->answers;
        }

        bool groupOpen = false;
        for (size_t q = 0; q < props.size(); ++q) {
            const uint32_t p = props[q];
            const PropertyOutcome *from = nullptr;
            const char *engine = "";
            if (ro.properties[q].answer != ZORLE_CHECK_UNKNOWN)
                from = &ro.properties[q], engine = "bdd";
            else if (q < bmcOut.properties.size() && bmcOut.properties[q].answer != ZORLE_CHECK_UNKNOWN)
                from = &bmcOut.properties[q], engine = otherEngine;
            if (from == nullptr) {
                groupOpen = true;
                continue;
            }
            PropertyOutcome &to = out.properties[p];
            to.answer = from->answer;
            to.depth = from->depth;
            if (from->answer == ZORLE_CHECK_UNSAFE) {
                to.trace = expand(net, red, from->trace);
                const std::string fault = replay(net, p, to.trace);
                if (!fault.empty()) {
                    to = PropertyOutcome{};
                    out.message = "internal error: the witness of property " + std::to_string(p) +
                                  " does not replay on the model (" + fault + ")";
                    groupOpen = true;
                    continue;
                }
                anyUnsafe = true;
            }
            out.engines[p] = engine;
        }
        if (groupOpen && out.message.empty()) {
            out.message = ro.message == kStopped ? "stopped" : ro.message;
            if (out.message.empty() && (engines & ZORLE_ENGINE_BDD) == 0)
                out.message = "the bounded engine proves no property safe";
        }
        out.steps = std::max(out.steps, ro.steps);
        // A group without latches that is answered has one state, found.
        const bool answeredAlone = red.net.nlatches == 0 && !groupOpen;
        out.complete = out.complete && (ro.complete || answeredAlone);
        if (answeredAlone && !ro.complete) ro.states = 1.0, ro.statesLog2 = 0.0;
        if (double(red.net.nlatches) > largest) {
            largest = red.net.nlatches;
            out.states = ro.states;
            out.statesLog2 = ro.statesLog2;
        }
    }
}

} // namespace zorle::tools::check
