// failure.cpp -- the fatal-error funnels of the package.  Every error is
// fatal; these are the only places that end the process.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "store.hpp"

namespace zorle::core {

void argumentError(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    // Show the message before the pause; exit() flushes again anyway.
    std::fflush(stdout);
    sleep(5);
    std::exit(1);
}

void memoryError(const char *message) {
    std::fputs(message, stderr);
    std::exit(1);
}

void nodeMemoryError(const char *message) {
    std::fputs(message, stderr);
    std::fprintf(stderr, "Currently, there exist %d nodes.\n", zorleNodeTable.num);
    std::exit(1);
}

void configurationError(const char *where, const char *global, int32_t minimum, int32_t value) {
    std::fprintf(stderr, "%s: %s must be at least %d, not %d!\n", where, global, minimum, value);
    std::exit(1);
}

} // namespace zorle::core
