// collect.hpp -- the collector on the pool's workers: what Zorle_Garbage
// does, with its per-node passes shared out among the workers, and the
// same store at the end.  Internal to the companion library.
#pragma once

#include <cstdint>

#include "zorle.h"

namespace zorle::par {

// Zorle_Garbage, run where no operation runs: the same nodes freed, the
// free list and the node list in the same order, the chains as the
// serial unlinking leaves them, the same counters.  On one worker it is
// Zorle_Garbage itself.
void collect();

// The places from which the collector's walk of the node list is shared
// out.  notePlacesFromHere(): before places of this package run are
// noted (a run that has not registered the callback that forgets them
// registers it now, and no place of an earlier run is kept).
// notePlace(n, nodes): n is on the list, behind every place noted, and
// nodes follow it up to the next place noted; where the nodes since the
// last place noted are few, n is not noted.
void notePlacesFromHere();
void notePlace(Zorle_Node *n, int64_t nodes);

} // namespace zorle::par
