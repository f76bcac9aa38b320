// operation.hpp -- one operation on the pool's workers, as every parallel
// entry point of the companion library runs it: the collection a
// find-or-add would start at full blocks, made first, at the one safe
// point the operation has; then the shared store's start, the recursion on
// worker 0 (the calling thread) while the others steal, and the store's
// end.  Internal to the companion library.
#pragma once

#include "../../src/store/large_stack.hpp"
#include "pool.hpp"
#include "store.hpp"

namespace zorle::par {

// Whether the operations run on more than one worker.
inline bool parallel() noexcept { return Pool::instance().size() > 1; }

template <class Body> Zorle_Edge run(const char *tool, Body &&body) {
  const deep::Budget budget(tool);
  if (zorleNodeTable.num >= zorleNodeTable.generated &&
      zorleFirstNewNode != zorleFreshNodes)
    Zorle_Garbage();
  start();
  const Zorle_Edge r = body(Pool::instance().worker(0));
  finish();
  return r;
}

} // namespace zorle::par
