// bmc.hpp -- bounded model checking on the SAT solver: the net unrolled
// one step at a time from its initial states, each open property asked
// for at each depth in turn, so that a violation found is one of the
// smallest depth.  It proves no property safe, but for a net without
// latches, where the first depth is the whole question.  Internal to the model
// checker.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "model.hpp"
#include "reach.hpp"

namespace zorle::tools::check {

struct BmcOutcome {
    std::vector<PropertyOutcome> properties; // UNSAFE with a replayed witness, SAFE (no latches), or UNKNOWN
    int32_t depth = -1;                      // every depth up to this one has no violation of an open property
};

// Unrolls net until every property is violated, the deadline (0: none)
// passes, stop is set, or the unrolling holds maxGates gates; with
// stopAtFirst, until the first violation.  Calls found(p) as property p is
// found violated (from this thread).
template <class Found>
void bmc(const Net &net, double deadline, const std::atomic<bool> *stop, bool stopAtFirst, uint64_t maxGates,
         BmcOutcome &out, Found found);

void bmcRun(const Net &net, double deadline, const std::atomic<bool> *stop, bool stopAtFirst, uint64_t maxGates,
            BmcOutcome &out, void (*found)(void *, uint32_t), void *context);

template <class Found>
void bmc(const Net &net, double deadline, const std::atomic<bool> *stop, bool stopAtFirst, uint64_t maxGates,
         BmcOutcome &out, Found found) {
    bmcRun(
        net, deadline, stop, stopAtFirst, maxGates, out, [](void *c, uint32_t p) { (*static_cast<Found *>(c))(p); },
        &found);
}

} // namespace zorle::tools::check
