// program.hpp -- a program of package calls read from bytes, checked as it
// runs.  The libFuzzer target and the replay test in the normal suite both
// run inputs through it.
//
// The first four bytes choose the number of variables (up to 8) and the
// sizes: zorleBlockSize, zorleIteCacheSize and zorleEAxCacheSize, all small,
// so that collections, further blocks and cache conflicts happen all the
// time.  Every later byte starts one call (ITE, restriction, both
// quantifiers, composition, find-or-add, fortify, fresh, a new generation, a
// collection, a new variable, a later block size, the graph measures, a
// selection, the chain figures, a quantification cache entry), whose
// operands come from the bytes that follow.  Missing bytes read as 0.
//
// Results are checked against truth tables and for canonicity after every
// call; the store's invariants every few calls and after every collection.
// The program never passes an obsolete function, so no fatal path is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zfuzz {

// The most calls one input runs; bytes beyond them are ignored.
constexpr int kMaxCalls = 2000;

// What one run did, read from the package's counters before shutdown.
struct Figures {
    int calls = 0;
    int32_t collections = 0; // garbage
    int32_t blocks = 0;      // blocknumber
    int32_t peakNodes = 0;   // max
    int32_t iteHits = 0;     // zorleIteCache.find
    int32_t iteOverwrites = 0;
};

// Starts the package, runs the program that data encodes and shuts the
// package down.  Returns a description of the first fault found, or an
// empty string; fills figures when given.  With more than one worker, ITE
// runs on the companion library's workers (zorle_ite), where an operation
// takes a further block rather than collect; the other calls stay the
// package's.
std::string runProgram(const uint8_t *data, size_t size, Figures *figures = nullptr, int32_t workers = 1);

} // namespace zfuzz
