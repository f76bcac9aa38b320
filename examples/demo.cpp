// demo.cpp -- what libzorle does for a circuit: reads a combinational netlist
// in the .bench format, builds the BDD of every signal, and prints for each
// output its node count and its number of satisfying input assignments,
// then the table statistics.  --queens N solves N-queens instead.
//
//   zorle-demo [FILE.bench] [--queens N] [--block-size S] [--cache-size S]
//
// Without a file it reads the c432 circuit shipped in bench/circuits.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board.h"
#include "queens_function.hpp"
#include "zorle.hpp"
#include "zorle_tools.h"

namespace {

using zorle::bdd;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The exact count of f over the first nvars variables.
std::string count(const bdd &f, int32_t nvars) {
    const auto exact = f.sat_count_exact(nvars);
    return exact ? exact->get_str() : "?";
}

int runCircuit(const char *path) {
    zorle_circuit_error error;
    const std::unique_ptr<zorle_circuit, void (*)(zorle_circuit *)> c(zorle_circuit_read(path, &error),
                                                                       zorle_circuit_free);
    if (!c) {
        std::fprintf(stderr, "zorle-demo: %s\n", error.message);
        return 1;
    }
    std::printf("%s: %d inputs, %d gates, %d outputs\n", path, c->ninputs, c->ngates, c->noutputs);

    // The builder fortifies the function of every signal as it goes.
    const auto start = std::chrono::steady_clock::now();
    std::vector<Zorle_Edge> signals(static_cast<size_t>(c->ninputs + c->ngates));
    zorle_circuit_build(c.get(), signals.data());
    std::printf("BDDs of all %d signals built in %.3f s (variables in the order of the INPUT lines)\n\n",
                c->ninputs + c->ngates, secondsSince(start));

    int width = 6;
    for (int32_t o = 0; o < c->noutputs; ++o)
        width = std::max(width, static_cast<int>(std::strlen(c->names[c->outputs[o]])));
    std::printf("%-*s  %10s  %22s\n", width, "output", "BDD nodes", "satisfying assignments");
    for (int32_t o = 0; o < c->noutputs; ++o) {
        const bdd f(signals[static_cast<size_t>(c->outputs[o])]);
        std::printf("%-*s  %10d  %22s\n", width, c->names[c->outputs[o]], f.node_count(),
                    count(f, c->ninputs).c_str());
    }
    std::printf("(counts over the 2^%d assignments of the inputs)\n", c->ninputs);
    return 0;
}

int runQueens(zorle::package &pkg, int n) {
    const auto start = std::chrono::steady_clock::now();
    const bdd board = queens_function(pkg, n);
    std::printf("%d-queens: %d variables, built in %.3f s\n", n, n * n, secondsSince(start));
    std::printf("solutions: %s\n", count(board, n * n).c_str());
    std::printf("BDD nodes of the result: %d\n", board.node_count());
    return 0;
}

int usage(const char *program) {
    std::fprintf(stderr, "usage: %s [FILE.bench] [--queens N] [--block-size S] [--cache-size S]\n", program);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    const char *path = ZORLE_DEMO_CIRCUIT;
    int queens = 0;
    zorle::options sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--queens") == 0 && i + 1 < argc) {
            queens = std::atoi(argv[++i]);
            if (queens < 1 || queens > 16) return usage(argv[0]);
        } else if (std::strcmp(argv[i], "--block-size") == 0 && i + 1 < argc) {
            sizes.block_size = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--cache-size") == 0 && i + 1 < argc) {
            sizes.ite_cache_size = std::atoi(argv[++i]);
        } else if (argv[i][0] != '-') {
            path = argv[i];
        } else {
            return usage(argv[0]);
        }
    }

    zorle::package pkg(sizes);
    char *version = Zorle_About();
    std::printf("libzorle %s\n", version);
    std::free(version);
    const int status = queens > 0 ? runQueens(pkg, queens) : runCircuit(path);
    if (status == 0) print_table_statistics();
    return status;
}
