// workers.cpp -- zorle_workers: how many workers the companion library's
// parallel operations run on.
#include <thread>

#include "graph.hpp"
#include "operations.hpp"
#include "pool.hpp"
#include "zorle_tools.h"

namespace zorle::par {

int32_t workersSet = 1;

} // namespace zorle::par

extern "C" {

ZORLE_TOOLS_API int32_t zorle_workers(int32_t n) {
    if (n < 0) zorle::tools::argumentError("ERROR (zorle_workers): Bad n = %d\n", static_cast<int>(n));
    if (n == 0) n = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    if (n > 1 || zorle::par::workersSet > 1) {
        zorle::par::Pool::instance().resize(n);
        // Fewer when the threads could not all be started.
        n = zorle::par::Pool::instance().size();
    }
    zorle::par::workersSet = n;
    return n;
}

ZORLE_TOOLS_API int32_t zorle_worker_count(void) { return zorle::par::workersSet; }

} // extern "C"
