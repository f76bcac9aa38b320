// check.hpp -- the AIGER reader's fuzz check, shared by the libFuzzer target
// and the replay in the normal suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zfuzz {

// What the reader showed on one input.
enum class AigerOutcome { RefusedAscii, RefusedBinary, RefusedOther, Ascii, Binary };

// Reads the bytes as an AIGER file and checks what came of it: a refusal
// names its place (a line for ASCII, a byte offset for binary) in the
// message; an accepted model has a valid AND order, and each form the
// writer makes of it reads back to the same model (renumbered, for binary),
// the binary one a fixed point.  Returns "" or the first fault; stores the
// outcome in *outcome when it is not NULL.
std::string checkAiger(const uint8_t *data, size_t size, AigerOutcome *outcome = nullptr);

} // namespace zfuzz
