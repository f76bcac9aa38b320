// workers.cpp -- zorle_workers: how many workers the companion library's
// parallel operations run on.
#include <thread>

#include "../graph.hpp"
#include "pool.hpp"
#include "zorle_tools.h"

extern "C" {

ZORLE_TOOLS_API int32_t zorle_workers(int32_t n) {
  if (n < 0)
    zorle::tools::argumentError("ERROR (zorle_workers): Bad n = %d\n",
                                static_cast<int>(n));
  if (n == 0)
    n = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  zorle::par::Pool::instance().resize(n);
  return n;
}

ZORLE_TOOLS_API int32_t zorle_worker_count(void) {
  return zorle::par::Pool::instance().size();
}

} // extern "C"
