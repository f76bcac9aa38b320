// queens.cpp -- the N-queens problem with libzorle's C++ interface.
//
// One variable per square in row-major order; the function is true for
// exactly the placements of N queens on an N x N board where every row holds
// a queen and no two queens share a row, a column or a diagonal.  Every
// zorle::bdd object is a root: after each row the program opens a new
// generation, which keeps what its objects hold and lets the collector
// reclaim the intermediate functions.
//
//   zorle-queens-cxx [N] [--dot FILE] [--save FILE]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zorle.hpp"

namespace {

using zorle::bdd;

// The queen on square (i, j) excludes every other square it attacks.
bdd attacks(const std::vector<bdd> &x, int n, int i, int j) {
    bdd free = bdd::one();
    for (int k = 0; k < n; ++k) {
        const int d = k - i;
        if (k != j) free &= ~x[i * n + k];
        if (k != i) free &= ~x[k * n + j];
        if (d != 0 && j + d >= 0 && j + d < n) free &= ~x[k * n + j + d];
        if (d != 0 && j - d >= 0 && j - d < n) free &= ~x[k * n + j - d];
    }
    return ~x[i * n + j] | free;
}

bdd queens(zorle::package &pkg, int n) {
    std::vector<bdd> x;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) x.push_back(pkg.var("x" + std::to_string(i) + "." + std::to_string(j)));

    bdd board = bdd::one();
    for (int i = 0; i < n; ++i) {
        bdd row = bdd::zero();
        for (int j = 0; j < n; ++j) row |= x[i * n + j];
        board &= row;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) board &= attacks(x, n, i, j);
        pkg.new_generation(); // board and x live on; the rest may go
    }
    board.fortify();
    return board;
}

bool writeTo(const char *path, bool (*write)(std::FILE *, const bdd &, const std::string &), const bdd &f) {
    std::FILE *out = std::fopen(path, "w");
    const bool ok = out != nullptr && write(out, f, "queens");
    if (out != nullptr && std::fclose(out) != 0) return false;
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    int n = 8;
    const char *dot = nullptr, *saved = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dot") == 0 && i + 1 < argc)
            dot = argv[++i];
        else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            saved = argv[++i];
        else if (argv[i][0] != '-' && std::atoi(argv[i]) > 0)
            n = std::atoi(argv[i]);
        else {
            std::fprintf(stderr, "usage: %s [N] [--dot FILE] [--save FILE]\n", argv[0]);
            return 2;
        }
    }

    zorle::package pkg;
    const bdd board = queens(pkg, n);
    const int32_t squares = n * n;
    std::printf("%d-queens, %d variables\n", n, squares);
    std::printf("solutions: %s\n", board.sat_count_exact(squares)->get_str().c_str());
    std::printf("BDD nodes of the result: %d\n", board.node_count());

    // One solution, drawn as a board.
    if (const auto one = board.sat_one(squares)) {
        std::printf("one solution:\n");
        for (int i = 0; i < n; ++i) {
            std::printf("  ");
            for (int j = 0; j < n; ++j) std::printf("%c", (*one)[static_cast<size_t>(i * n + j)] == 1 ? 'Q' : '.');
            std::printf("\n");
        }
    }
    if (dot != nullptr && !writeTo(dot, zorle::write_dot, board)) {
        std::fprintf(stderr, "zorle-queens-cxx: cannot write %s\n", dot);
        return 1;
    }
    if (saved != nullptr && !writeTo(saved, zorle::save, board)) {
        std::fprintf(stderr, "zorle-queens-cxx: cannot write %s\n", saved);
        return 1;
    }
    return 0;
}
