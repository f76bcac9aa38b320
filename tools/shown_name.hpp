// shown_name.hpp -- a name from a file as a message may show it: its first
// 40 characters, the unprintable ones as \xNN, and "..." when cut.  Shared
// by the readers and writers of the companion libraries.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zorle::tools {

inline std::string shownName(std::string_view s) {
    std::string out;
    for (const char c : s.substr(0, 40)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", u);
            out += code;
        } else {
            out += c;
        }
    }
    if (s.size() > 40) out += "...";
    return out;
}

} // namespace zorle::tools
