// counted.hpp -- a count with its noun in the number it takes ("1 input",
// "2 inputs"), for the companion library's messages.  Internal to the
// companion library.
#pragma once

#include <cstdint>
#include <string>

namespace zorle::tools {

// noun is singular; its plural is plural, or noun with an s.
inline std::string counted(uint64_t n, const char *noun, const char *plural = nullptr) {
    if (n == 1) return "1 " + std::string(noun);
    return std::to_string(n) + " " + (plural != nullptr ? std::string(plural) : std::string(noun) + "s");
}

} // namespace zorle::tools
