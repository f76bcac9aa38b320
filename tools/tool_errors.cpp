// tool_errors.cpp -- the fatal funnels of the companion library: argument
// errors in the form of the package's own (the message on standard output,
// a pause of 5 seconds, exit status 1), and the failures of the C entry
// points, allocation above all (the message on standard error, exit status
// 1 at once), so that no exception ever reaches a C caller.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

#include <unistd.h>

#include "graph.hpp"

namespace zorle::tools {

void argumentError(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
    sleep(5);
    std::exit(1);
}

void outOfMemory(const char *tool) noexcept {
    std::fprintf(stderr, "%s: Out of memory!\n", tool);
    std::exit(1);
}

void entryFailed(const char *tool) noexcept {
    try {
        throw;
    } catch (const std::bad_alloc &) {
        outOfMemory(tool);
    } catch (const std::length_error &) {
        outOfMemory(tool);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: exception: %s!\n", tool, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: exception!\n", tool);
    }
    std::exit(1);
}

} // namespace zorle::tools
