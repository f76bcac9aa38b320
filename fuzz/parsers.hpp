// parsers.hpp -- the companion library's two readers run on arbitrary bytes
// and checked: the saved-function loader (zorle_load) and the .bench reader
// (zorle_circuit_parse).  The libFuzzer targets and the replay test in the
// normal suite both run inputs through these.
//
// Checked for every input: a refusal names a line (error_line > 0, and the
// message begins with that line) and leaves nothing behind (the loader made
// no variable and no node); an acceptance is well formed (every function
// alive and ordered, saved and loaded back to the same edges; every signal
// number, fan-in and the gate order consistent, and a circuit of up to 8
// inputs built as its simulation says).  Crashes, leaks and allocations
// beyond reason are the sanitizers' and libFuzzer's to find.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zfuzz {

// Starts a small package with the variables "b" and "a", loads data, checks
// the result and shuts the package down.  Returns a description of the
// first fault found, or an empty string.
std::string checkLoad(const uint8_t *data, size_t size);

// Parses data (up to its first NUL byte) as .bench text and checks the
// result; builds and simulates a small circuit.  Returns a description of
// the first fault found, or an empty string.
std::string checkBench(const uint8_t *data, size_t size);

} // namespace zfuzz
