// failure.cpp -- the fatal-error funnels of the package.  Every error is
// fatal; these are the places that end the process, on the caller's own
// stack also when the error is met deep in a recursion.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "large_stack.hpp"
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
    deep::exitProcess(1);
}

void memoryError(const char *message) {
    std::fputs(message, stderr);
    deep::exitProcess(1);
}

void nodeMemoryError(const char *message) {
    std::fputs(message, stderr);
    std::fprintf(stderr, "Currently, there exist %d nodes.\n", zorleNodeTable.num);
    deep::exitProcess(1);
}

void configurationError(const char *where, const char *global, int32_t minimum, int32_t value) {
    std::fprintf(stderr, "%s: %s must be at least %d, not %d!\n", where, global, minimum, value);
    deep::exitProcess(1);
}

} // namespace zorle::core
