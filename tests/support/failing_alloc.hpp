// failing_alloc.hpp -- makes the n-th heap allocation from now on fail once.
// The allocator itself is interposed by failing_alloc.cpp, linked only into
// the test programs that need it.
#pragma once

namespace zt {

// The n-th call of malloc, calloc, realloc, aligned_alloc or posix_memalign
// from now on fails; every other call succeeds.  n = 0 disarms.
void failAllocation(int n);

// The place from now of the allocation that is to fail (1: the next one);
// 0 when disarmed or once it has failed.
int allocationsLeft();

} // namespace zt
