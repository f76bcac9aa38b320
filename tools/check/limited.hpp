// limited.hpp -- the operations of the checking jobs, each of which gives up
// once the node table reaches a size or a deadline passes: and, exclusive
// or, the relational product, quantification of a set, and the renaming of
// variables whose order agrees with their partners'.  A give-up returns an
// edge without node and leaves what was made as fresh nodes that nothing
// refers to, so the caller can reorder, collect or stop.  Results share the
// tools' computed table with zorle_apply_limited and zorle_relprod (the
// same operations under the same keys).  Internal to the companion library.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "ops/cache.hpp"
#include "clock.hpp"
#include "graph.hpp"

namespace zorle::tools::check {

class Limited {
public:
    explicit Limited(zorle_cache *cache) : cache_(cache) {}
    void setCache(zorle_cache *cache) { cache_ = cache; }

    // The limits of the operations to come: they give up once the table
    // holds nodes nodes (0: no limit) or once now() passes deadline (0: none).
    void setLimits(int32_t nodes, double deadline) {
        limit_ = nodes > 0 ? nodes : INT32_MAX;
        deadline_ = deadline;
    }
    // A flag another thread may set to end the operations to come and the
    // one under way (read with the deadline); NULL: none.
    void setStop(const std::atomic<bool> *stop) { stop_ = stop; }
    // Seconds a quantification must take for the next to go to the
    // workers too (0: all of them do).
    void setGrain(double seconds) { grain_ = std::max(seconds, 0.0); }
    // Whether the last give-up was for the deadline or the flag.
    bool timedOut() const { return timedOut_; }

    Zorle_Edge conj(Zorle_Edge f, Zorle_Edge g);
    Zorle_Edge exor(Zorle_Edge f, Zorle_Edge g);
    // There exist the variables of cube (a positive cube): f and g.
    Zorle_Edge andExists(Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube);
    Zorle_Edge exists(Zorle_Edge f, Zorle_Edge cube);
    // f with every variable v replaced by to[v]; the replacement must keep
    // the relative order of the variables f depends on, as the present-
    // and next-state variables of a latch at adjacent levels do.
    Zorle_Edge rename(Zorle_Edge f, const std::vector<Zorle_Variable> &to);

private:
    class Run;
    // A quantification on the workers, or on this thread after one that
    // took less than grain_ seconds.
    template <class OnWorkers, class Here>
    Zorle_Edge dispatch(OnWorkers onWorkers, Here here);
    zorle_cache *cache_;
    int32_t limit_ = INT32_MAX;
    double deadline_ = 0.0;
    const std::atomic<bool> *stop_ = nullptr;
    bool timedOut_ = false;
    double grain_ = 0.0;
    bool lastSmall_ = false;
};

} // namespace zorle::tools::check
