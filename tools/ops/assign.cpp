// assign.cpp -- satisfying assignments: one, a uniformly random one, and
// every disjoint cube of a function (its paths to true).  Assignments are
// arrays indexed by the position in the order: 0, 1, or -1 for a variable
// whose value does not matter.  Every walk is a loop, at any depth.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "callback_walk.hpp"
#include "counter.hpp"
#include "graph.hpp"
#include "zorle_tools.h"

namespace zorle::tools {

namespace {

// The largest order in f's graph, -1 for a constant.
int32_t lastOrder(Zorle_Edge f) {
    int32_t last = -1;
    NodeMap<char> visited;
    std::vector<Zorle_Node *> stack{f.node};
    while (!stack.empty()) {
        Zorle_Node *n = stack.back();
        stack.pop_back();
        if (n->variable == 0 || visited.find(n) != nullptr) continue;
        visited.insert(n, 1);
        last = std::max(last, orderOf(n->variable));
        stack.push_back(n->elseEdge.node);
        stack.push_back(n->thenEdge.node);
    }
    return last;
}

// A reproducible stream of 64-bit numbers from a seed (SplitMix64).
class Stream {
public:
    explicit Stream(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    uint64_t state_;
};

// The paths from f to true, else side first, with a loop over the path
// itself: the value of a node's variable in the cube says which side of it
// the walk is on (0 else, 1 then).
class CubeWalk {
public:
    CubeWalk(int32_t nvars, zorle_cube_visitor visit, void *data)
        : cube_(static_cast<size_t>(nvars), -1), visit_(visit), data_(data) {}

    // False once the visitor asked to stop.
    bool walk(Zorle_Edge f) {
        std::vector<Zorle_Edge> path;
        for (;;) {
            for (; !isConstant(f); f = low(f)) {
                cube_[static_cast<size_t>(levelOf(f))] = 0;
                path.push_back(f);
            }
            if (f.mark == 0) {
                ++cubes_;
                if (visit_(cube_.data(), static_cast<int32_t>(cube_.size()), data_) != 0) return false;
            }
            // Up to the nearest node whose then side is still to be walked.
            for (;;) {
                if (path.empty()) return true;
                const Zorle_Edge p = path.back();
                signed char &value = cube_[static_cast<size_t>(levelOf(p))];
                if (value == 0) {
                    value = 1;
                    f = high(p);
                    break;
                }
                value = -1;
                path.pop_back();
            }
        }
    }

    int64_t cubes() const { return cubes_; }

private:
    std::vector<signed char> cube_;
    zorle_cube_visitor visit_;
    void *data_;
    int64_t cubes_ = 0;
};

} // namespace

} // namespace zorle::tools

using namespace zorle::tools;

extern "C" {

ZORLE_TOOLS_API int zorle_sat_one(Zorle_Edge f, int32_t nvars, signed char *values) try {
    if (sameEdge(f, zorle_termFalse)) return 0;
    if (nvars < 0) return -1;
    std::vector<signed char> found(static_cast<size_t>(nvars), -1);
    // A node other than the constant has both a true and a false point, so
    // the else side is taken whenever it is not false.
    while (!isConstant(f)) {
        const int32_t level = levelOf(f);
        if (level >= nvars) return -1;
        const Zorle_Edge e = low(f);
        const bool takeElse = !sameEdge(e, zorle_termFalse);
        found[static_cast<size_t>(level)] = takeElse ? 0 : 1;
        f = takeElse ? e : high(f);
    }
    std::copy(found.begin(), found.end(), values);
    return 1;
} catch (...) {
    entryFailed("zorle_sat_one");
}

ZORLE_TOOLS_API int zorle_sat_random(Zorle_Edge f, int32_t nvars, uint64_t seed, unsigned char *values) try {
    Counter<Dual<Scaled>> counter(nvars);
    Scaled total;
    if (!counter.count(f, total)) return -1;
    if (total.mantissa == 0.0) return 0;
    Stream random(seed);
    std::vector<unsigned char> found(static_cast<size_t>(nvars), 0);
    int32_t level = 0;
    while (level < nvars) {
        const int32_t top = counter.level(f);
        for (; level < top; ++level) found[static_cast<size_t>(level)] = (random.next() >> 63) != 0;
        if (top == nvars) break;
        const Zorle_Edge e = low(f), t = high(f);
        const double pHigh = counter.countOf(t, top + 1).share(counter.countOf(e, top + 1));
        const bool one = random.unit() < pHigh;
        found[static_cast<size_t>(top)] = one ? 1 : 0;
        f = one ? t : e;
        level = top + 1;
    }
    std::copy(found.begin(), found.end(), values);
    return 1;
} catch (...) {
    entryFailed("zorle_sat_random");
}

ZORLE_TOOLS_API int64_t zorle_for_each_cube(Zorle_Edge f, int32_t nvars, zorle_cube_visitor visit, void *data) try {
    if (nvars < 0 || lastOrder(f) >= nvars) return -1;
    // The path's nodes and levels hold whatever the visitor does.
    const CallbackWalk held("zorle_for_each_cube", &f, 1);
    CubeWalk walk(nvars, visit, data);
    walk.walk(f);
    return walk.cubes();
} catch (...) {
    entryFailed("zorle_for_each_cube");
}

} // extern "C"
