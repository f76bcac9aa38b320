// resident.hpp -- the process's resident memory, as the checking jobs'
// memory limits read it.  Internal to the companion library.
#pragma once

#include <cstdint>
#include <cstdio>

#include <unistd.h>

namespace zorle::tools {

// The process's resident memory in bytes (0 when it cannot be read).
inline uint64_t residentBytes() {
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%lu %lu", &pages, &resident);
    std::fclose(f);
    return n == 2 ? uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace zorle::tools
