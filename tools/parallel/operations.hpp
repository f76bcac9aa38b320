// operations.hpp -- the companion library's operations on several workers,
// as its C entry points call them once they have checked their arguments
// and found more than one worker set (zorle_workers).  Internal to the
// companion library.
#pragma once

#include <cstdint>

#include "../cache.hpp"
#include "../substitution.hpp"
#include "pool.hpp"

namespace zorle::par {

// Whether the operations run on more than one worker: the pool exists only
// once zorle_workers has asked for more than one.
extern int32_t workersSet;
inline bool parallel() noexcept { return workersSet > 1; }

// zorle_ite, zorle_exists (vars a positive cube), zorle_relprod,
// zorle_restrict_cube (cube of literals), zorle_compose_vector (last: the
// largest level of a replaced variable).
Zorle_Edge iteOnWorkers(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h);
Zorle_Edge exists(zorle_cache &cache, Zorle_Edge f, Zorle_Edge vars);
Zorle_Edge relprod(zorle_cache &cache, Zorle_Edge f, Zorle_Edge g, Zorle_Edge vars);
Zorle_Edge restrictCube(zorle_cache &cache, Zorle_Edge f, Zorle_Edge cube);
Zorle_Edge composeVector(zorle_cache &cache, const zorle_substitution &s, int32_t last, Zorle_Edge f);

} // namespace zorle::par
