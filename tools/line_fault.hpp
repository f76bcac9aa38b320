// line_fault.hpp -- the fault that the line-oriented readers (.bench, BLIF)
// throw: the line it belongs to and its message, formatted as printf does.
// The reader catches it at its entry point and reports it with the source.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zorle::tools {

struct LineFault {
    int64_t line;
    std::string message;
};

[[noreturn]] inline void failAtLine(int64_t line, const char *format, ...) __attribute__((format(printf, 2, 3)));
inline void failAtLine(int64_t line, const char *format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw LineFault{line, text};
}

} // namespace zorle::tools
