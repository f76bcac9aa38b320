// queens_function.hpp -- the N-queens function with libzorle's C++ interface,
// shared by the C++ examples.
//
// One variable per square in row-major order; the function is true for
// exactly the placements of N queens on an N x N board where every row holds
// a queen and no two queens share a row, a column or a diagonal.  Every
// zorle::bdd object is a root: after each row a new generation keeps what the
// objects hold and lets the collector reclaim the intermediate functions.
#pragma once

#include <string>
#include <vector>

#include "zorle.hpp"

// The queen on square (i, j) excludes every other square it attacks.
inline zorle::bdd queen_attacks(const std::vector<zorle::bdd> &x, int n, int i, int j) {
    zorle::bdd free = zorle::bdd::one();
    for (int k = 0; k < n; ++k) {
        const int d = k - i;
        if (k != j) free &= ~x[i * n + k];
        if (k != i) free &= ~x[k * n + j];
        if (d != 0 && j + d >= 0 && j + d < n) free &= ~x[k * n + j + d];
        if (d != 0 && j - d >= 0 && j - d < n) free &= ~x[k * n + j - d];
    }
    return ~x[i * n + j] | free;
}

// The N-queens function over n * n new variables, fortified.
inline zorle::bdd queens_function(zorle::package &pkg, int n) {
    std::vector<zorle::bdd> x;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) x.push_back(pkg.var("x" + std::to_string(i) + "." + std::to_string(j)));

    zorle::bdd board = zorle::bdd::one();
    for (int i = 0; i < n; ++i) {
        zorle::bdd row = zorle::bdd::zero();
        for (int j = 0; j < n; ++j) row |= x[i * n + j];
        board &= row;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) board &= queen_attacks(x, n, i, j);
        pkg.new_generation(); // board and x live on; the rest may go
    }
    board.fortify();
    return board;
}
