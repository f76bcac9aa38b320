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

#include "queens_function.hpp"
#include "zorle_tools.hpp"

namespace {

using zorle::bdd;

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
    const bdd board = queens_function(pkg, n);
    const int32_t squares = n * n;
    std::printf("%d-queens, %d variables\n", n, squares);
    std::printf("solutions: %s\n", zorle::sat_count_exact(board, squares)->get_str().c_str());
    std::printf("BDD nodes of the result: %d\n", board.node_count());

    // One solution, drawn as a board.
    if (const auto one = zorle::sat_one(board, squares)) {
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
