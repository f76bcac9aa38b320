// apply.hpp -- and and exclusive or that give up once the node table holds
// a number of nodes, or once a deadline has passed: the recursion behind
// zorle_apply_limited and the checking jobs' limited operations.  The
// tools' computed table holds the results (operations conj and exor), and
// nodes come from find-or-add, so a result is the edge Zorle_ITE gives.
// Internal to the companion library.
#pragma once

#include <cstdint>
#include <vector>

#include "cache.hpp"
#include "graph.hpp"
#include "visibility.hpp"

namespace zorle::tools {

class Apply {
public:
    // limit: the table size at which to give up (INT32_MAX: none);
    // partial: where a give-up leaves the parts of the result it had
    // finished, or null; deadline: a time of now() after which to give up
    // (0: none), read once every 1024 nodes made.
    Apply(zorle_cache &cache, int32_t limit, std::vector<Zorle_Edge> *partial = nullptr, double deadline = 0.0)
        : cache_(cache), limit_(limit), partial_(partial), deadline_(deadline) {}

    // f and g; an edge without node when it gave up.
    ZORLE_TOOLS_INTERNAL Zorle_Edge conj(Zorle_Edge f, Zorle_Edge g);
    // f xor g; an edge without node when it gave up.
    ZORLE_TOOLS_INTERNAL Zorle_Edge exor(Zorle_Edge f, Zorle_Edge g);
    // Whether a give-up was for the deadline; it stays so.
    bool timedOut() const { return timedOut_; }

private:
    Zorle_Edge step(zorle_cache::Op op, Zorle_Edge f, Zorle_Edge g);
    Zorle_Edge expand(zorle_cache::Op op, Zorle_Edge f, Zorle_Edge g, uintptr_t kf, uintptr_t kg);
    bool late();

    zorle_cache &cache_;
    int32_t limit_;
    std::vector<Zorle_Edge> *partial_;
    double deadline_;
    uint32_t ticks_ = 0;
    bool timedOut_ = false;
};

} // namespace zorle::tools
