// check.hpp -- the BLIF reader's fuzz check, shared by the libFuzzer target
// and the replay in the normal suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zfuzz {

enum class BlifOutcome { Refused, Combinational, Sequential };

// Reads the bytes as a model file and checks what came of it: a refusal
// names its line (when it has one) in a message that says something; an
// accepted model has a valid AND order, and the BLIF that the writer makes
// of it (unless its outputs' names cannot stand in BLIF, which the writer
// must say) reads back to a model of the same inputs, latches, outputs and
// names that simulates alike from the same initial values and inputs.
// Returns "" or the first fault; stores the outcome in *outcome.
std::string checkBlif(const uint8_t *data, size_t size, BlifOutcome *outcome = nullptr);

} // namespace zfuzz
