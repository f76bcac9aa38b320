// bmc.cpp -- bounded model checking: one frame of the net per step, its
// gates as and-gate clauses over the frame's input variables and the
// previous frame's next states (the first frame's latches at their
// resets, the uninitialised ones free, pairs that start together equal),
// each step's invariant constraints as units, and at each depth one solve
// per open property under the assumption that it holds there.  A
// satisfying assignment is the witness, replayed before it is handed out.
// A net without latches is answered at the first depth, safe included.
#include "bmc.hpp"

#include "clock.hpp"
#include "sat.hpp"

namespace zorle::tools::check {

void bmcRun(const Net &net, double deadline, const std::atomic<bool> *stop, bool stopAtFirst, uint64_t maxGates,
            BmcOutcome &out, void (*found)(void *, uint32_t), void *context) {
    const size_t np = net.properties.size();
    out.properties.assign(np, PropertyOutcome{});
    out.depth = -1;
    Sat sat;
    const int yes = sat.var();
    sat.clause({yes});
    // Per frame: the SAT literal of every node.
    std::vector<std::vector<int>> frames;
    const auto lit = [&](const std::vector<int> &f, Lit l) { return (l & 1) != 0 ? -f[nodeOf(l)] : f[nodeOf(l)]; };
    size_t open = np;
    for (int32_t k = 0;; ++k) {
        if (uint64_t(k + 1) * (uint64_t(net.gates()) + net.ninputs + 1) > maxGates && k > 0) return;
        std::vector<int> f(net.size(), 0);
        f[0] = -yes;
        for (uint32_t i = 0; i < net.ninputs; ++i) f[1 + i] = sat.var();
        for (uint32_t i = 0; i < net.nlatches; ++i) {
            const uint32_t n = net.firstLatch() + i;
            if (k > 0) {
                f[n] = lit(frames.back(), net.next[i]);
                continue;
            }
            f[n] = sat.var();
            if (net.reset[i] != kResetFree) sat.clause({net.reset[i] == kResetOne ? f[n] : -f[n]});
        }
        if (k == 0)
            for (const auto &[i, j] : net.sameStart) {
                const int a = f[net.firstLatch() + i], b = f[net.firstLatch() + j];
                sat.clause({-a, b});
                sat.clause({a, -b});
            }
        for (uint32_t g = 0; g < net.gates(); ++g) {
            const int v = sat.var();
            f[net.firstAnd() + g] = v;
            sat.andGate(v, lit(f, net.and0[g]), lit(f, net.and1[g]));
        }
        for (const Lit c : net.constraints) sat.clause({lit(f, c)});
        frames.push_back(std::move(f));
        const std::vector<int> &cur = frames.back();
        for (size_t p = 0; p < np; ++p) {
            if (out.properties[p].answer != ZORLE_CHECK_UNKNOWN) continue;
            const int r = sat.solve({lit(cur, net.properties[p])}, -1, deadline, stop);
            if (r == 0) return;
            if (r == 20) continue;
            Trace t;
            t.length = static_cast<uint32_t>(k) + 1;
            for (uint32_t i = 0; i < net.nlatches; ++i)
                t.initial.push_back(sat.value(frames[0][net.firstLatch() + i]) ? 1 : 0);
            for (const std::vector<int> &fr : frames)
                for (uint32_t i = 0; i < net.ninputs; ++i) t.inputs.push_back(sat.value(fr[1 + i]) ? 1 : 0);
            if (!replay(net, static_cast<uint32_t>(p), t).empty()) return; // never handed out
            out.properties[p].answer = ZORLE_CHECK_UNSAFE;
            out.properties[p].depth = k;
            out.properties[p].trace = std::move(t);
            --open;
            found(context, static_cast<uint32_t>(p));
            if (stopAtFirst || open == 0) return;
        }
        out.depth = k;
        // Without latches every step is the first one again: a property
        // that no input makes true in a valid step is safe.
        if (net.nlatches == 0) {
            for (size_t p = 0; p < np; ++p)
                if (out.properties[p].answer == ZORLE_CHECK_UNKNOWN) {
                    out.properties[p].answer = ZORLE_CHECK_SAFE;
                    found(context, static_cast<uint32_t>(p));
                }
            return;
        }
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
        if (deadline > 0 && zorle::tools::now() > deadline) return;
    }
}

} // namespace zorle::tools::check
