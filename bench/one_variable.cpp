// one_variable.cpp -- the time of the one-variable operations on the last
// variable of parity, a function of one node per variable whose paths to
// that variable double with every variable above it: through the C++
// interface (the companion library's cached paths), and optionally through
// the package's own calls, which walk every path.
//
//   zorle-bench-one-variable [N] [--walk M]
//
// N variables for the C++ members (default 40); --walk M also times
// Zorle_Restrict, Zorle_E, Zorle_A and Zorle_Compose on parity of M
// variables.  Each operation runs on a package of its own, so that no
// computed table holds a result of another.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zorle_tools.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Parity {
    std::vector<zorle::bdd> vars;
    zorle::bdd f;
};

Parity parity(zorle::package &pkg, int n) {
    Parity p;
    p.f = zorle::bdd::zero();
    for (int i = 0; i < n; ++i) {
        p.vars.push_back(pkg.var("p" + std::to_string(i)));
        p.f ^= p.vars.back();
    }
    return p;
}

using CxxOperation = std::function<zorle::bdd(const Parity &, zorle::variable)>;
using COperation = std::function<Zorle_Edge(Zorle_Edge, Zorle_Variable, Zorle_Edge)>;

void timeCxx(const char *name, int n, const CxxOperation &op) {
    zorle::package pkg;
    const Parity p = parity(pkg, n);
    const auto start = Clock::now();
    const zorle::bdd r = op(p, p.vars.back().top());
    const double seconds = secondsSince(start);
    std::printf("C++ %-10s parity of %d variables: %.6f s, %d result nodes\n", name, n, seconds, r.node_count());
}

void timeWalk(const char *name, int n, const COperation &op) {
    zorle::package pkg;
    const Parity p = parity(pkg, n);
    const auto start = Clock::now();
    const Zorle_Edge r = op(p.f.edge(), p.vars.back().top(), p.vars.front().edge());
    const double seconds = secondsSince(start);
    std::printf("C   %-13s parity of %d variables: %.6f s, %d result nodes\n", name, n, seconds, Zorle_NodeNumber(r));
}

// A whole decimal number in [low, high], or -1.
long number(const char *text, long low, long high) {
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return -1;
    return v;
}

} // namespace

int main(int argc, char **argv) {
    int n = 40, walk = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--walk") == 0 && i + 1 < argc) {
            walk = static_cast<int>(number(argv[++i], 2, 40));
            if (walk < 0) return std::fprintf(stderr, "--walk takes 2 .. 40\n"), 2;
        } else if ((n = static_cast<int>(number(argv[i], 2, 100000))) < 0) {
            return std::fprintf(stderr, "usage: %s [N] [--walk M]  (N in 2 .. 100000)\n", argv[0]), 2;
        }
    }
    timeCxx("restrict", n, [](const Parity &p, zorle::variable v) { return zorle::restrict(p.f, v, false); });
    timeCxx("exists", n, [](const Parity &p, zorle::variable v) { return zorle::exists(p.f, v); });
    timeCxx("forall", n, [](const Parity &p, zorle::variable v) { return zorle::forall(p.f, v); });
    timeCxx("compose", n, [](const Parity &p, zorle::variable v) { return zorle::compose(p.f, v, p.vars.front()); });
    if (walk > 0) {
        timeWalk("Zorle_Restrict", walk,
                 [](Zorle_Edge f, Zorle_Variable v, Zorle_Edge) { return Zorle_Restrict(f, v, 0); });
        timeWalk("Zorle_E", walk, [](Zorle_Edge f, Zorle_Variable v, Zorle_Edge) { return Zorle_E(f, v); });
        timeWalk("Zorle_A", walk, [](Zorle_Edge f, Zorle_Variable v, Zorle_Edge) { return Zorle_A(f, v); });
        timeWalk("Zorle_Compose", walk,
                 [](Zorle_Edge f, Zorle_Variable v, Zorle_Edge g) { return Zorle_Compose(f, v, g); });
    }
    return 0;
}
