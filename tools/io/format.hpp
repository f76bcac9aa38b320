// format.hpp -- the saved-function text format, version 1, shared by the
// writer (save.cpp) and the reader (load.cpp).  Internal to the companion
// library; the README documents the format for users.
//
//   zorle-bdd 1                 first line: the format and its version
//   var 1 "a"                   variable 1 of the file and its name
//   node 1 1 ~0 0               node 1: variable 1, else edge, then edge
//   root "f" 1                  a saved function: its name and its edge
//   end                         last line
//
// An edge is 0 (the constant true), K (node K of the file), or either with
// a leading ~ (the complement).  Variables and nodes are numbered 1, 2, ...
// in the order of their lines, and a line refers only to lines above it.
// Names are double-quoted with \" \\ \n \t \r and \xHH escapes.  Lines that
// are empty or whose first non-blank character is # are skipped.
#pragma once

#include <cstdint>
#include <string>

namespace zorle::tools::format {

inline constexpr const char *magic = "zorle-bdd";
inline constexpr int version = 1;

// name as a quoted string of the format.
inline std::string quoted(const char *name) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char *p = name; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

} // namespace zorle::tools::format
