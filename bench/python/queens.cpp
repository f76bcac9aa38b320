// queens.cpp -- the C++ side of the Python comparison: the N-queens
// function built with zorle.hpp exactly as bench/python/compare.py builds it
// from Python (the same variables, the same operations in the same order,
// collection left to the interface), and a loop of one small operation.
//
//   zorle-bench-python-cxx queens N RUNS    one line per run: seconds nodes
//   zorle-bench-python-cxx and CALLS        nanoseconds per x & y
//   zorle-bench-python-cxx ite CALLS        nanoseconds per ite(x, y, z)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zorle.hpp"

namespace {

using zorle::bdd;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

bdd queens(zorle::package &pkg, int n) {
    std::vector<std::vector<bdd>> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            x[static_cast<size_t>(i)].push_back(pkg.var("x" + std::to_string(i) + "." + std::to_string(j)));
    auto at = [&](int i, int j) -> const bdd & { return x[static_cast<size_t>(i)][static_cast<size_t>(j)]; };

    bdd board = bdd::one();
    for (int i = 0; i < n; ++i) {
        bdd row = bdd::zero();
        for (int j = 0; j < n; ++j) row |= at(i, j);
        board &= row;
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            bdd free = bdd::one();
            for (int k = 0; k < n; ++k) {
                const int d = k - i;
                if (k != j) free &= ~at(i, k);
                if (k != i) free &= ~at(k, j);
                if (d != 0 && j + d >= 0 && j + d < n) free &= ~at(k, j + d);
                if (d != 0 && j - d >= 0 && j - d < n) free &= ~at(k, j - d);
            }
            board &= ~at(i, j) | free;
        }
    return board;
}

// Keeps the compiler from dropping a result it can see is unused.
void keep(const bdd &f) { asm volatile("" : : "r"(f.edge()) : "memory"); }

int usage(const char *program) {
    std::fprintf(stderr, "usage: %s queens N RUNS | and CALLS | ite CALLS\n", program);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) return usage(argv[0]);
    const long count = std::atol(argv[2]);
    if (count <= 0) return usage(argv[0]);
    if (std::strcmp(argv[1], "queens") == 0 && argc == 4) {
        const int runs = std::atoi(argv[3]);
        if (runs <= 0) return usage(argv[0]);
        for (int r = 0; r < runs; ++r) {
            zorle::package pkg;
            const auto start = clock_type::now();
            const bdd board = queens(pkg, static_cast<int>(count));
            const double elapsed = seconds_since(start);
            std::printf("%.6f %d\n", elapsed, board.node_count());
        }
        return 0;
    }
    if ((std::strcmp(argv[1], "and") == 0 || std::strcmp(argv[1], "ite") == 0) && argc == 3) {
        const bool with_ite = argv[1][0] == 'i';
        zorle::package pkg;
        const bdd x = pkg.var("x"), y = pkg.var("y"), z = pkg.var("z");
        const auto start = clock_type::now();
        for (long i = 0; i < count; ++i) {
            if (with_ite)
                keep(ite(x, y, z));
            else
                keep(x & y);
        }
        std::printf("%.2f\n", seconds_since(start) * 1e9 / static_cast<double>(count));
        return 0;
    }
    return usage(argv[0]);
}
