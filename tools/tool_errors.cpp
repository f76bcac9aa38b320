// tool_errors.cpp -- the fatal funnel of the tools' argument errors, in the
// form of the package's own: the message on standard output, a pause of 5
// seconds, exit status 1.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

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

} // namespace zorle::tools
