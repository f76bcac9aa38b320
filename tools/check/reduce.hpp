// reduce.hpp -- a model made smaller before it is checked: latches that
// ternary simulation shows constant replaced by their value, latches with
// the same reset and, after structural hashing, the same next state merged
// (again until none are left), and then only the cone of influence of the
// properties kept (with every invariant constraint's).  The witnesses of
// the smaller model are carried back to the original one.  Internal to the
// model checker.
#pragma once

#include <cstdint>
#include <vector>

#include "model.hpp"
#include "reach.hpp"

namespace zorle::tools::check {

struct Reduced {
    Net net;                       // the smaller model: its properties are the ones asked for, in order
    std::vector<uint32_t> inputOf; // per input of net: the original input
    std::vector<uint32_t> latchOf; // per latch of net: the original latch
    // Per original latch: kKept (its place in latchOf says where), a
    // constant (kConstant0, kConstant1), a duplicate of another original
    // latch (its index), or kOutside (not in the cone).
    std::vector<uint32_t> fate;
    uint32_t constants = 0, duplicates = 0, outside = 0;
};
inline constexpr uint32_t kKept = UINT32_MAX, kConstant0 = UINT32_MAX - 1, kConstant1 = UINT32_MAX - 2,
                          kOutside = UINT32_MAX - 3;

// The smaller model of net for the given properties (indices into
// net.properties).
Reduced reduce(const Net &net, const std::vector<uint32_t> &properties);

// The latches of the original net in the cone of each property, as sorted
// lists, for grouping the properties by cone.
std::vector<std::vector<uint32_t>> latchCones(const Net &net);

// A trace of the smaller model as a trace of the original one: every
// latch's initial value and every input's value from the smaller trace,
// the others at their resets (0 where free, or with the latch they start
// with) and 0.
Trace expand(const Net &original, const Reduced &r, const Trace &t);

} // namespace zorle::tools::check
