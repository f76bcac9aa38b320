// clock.hpp -- seconds on the monotonic clock, for the companion library's
// time limits and timings.  Internal to the companion library.
#pragma once

#include <ctime>

namespace zorle::tools {

inline double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace zorle::tools
