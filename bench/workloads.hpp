// workloads.hpp -- the constructions measured, written once for every back
// end (see backend.hpp), so that both packages build the same functions in
// the same variable order with the same sequence of operations.
#pragma once

#include <vector>

// N-queens: one variable per square, row-major; every row holds a queen and
// no queen attacks another along its row, column or diagonals.  After each
// row of constraints only the board lives on.
template <class B>
typename B::Fn queens(B &b, int n) {
    using Fn = typename B::Fn;
    b.declare(n * n);
    const auto x = [&](int i, int j) { return b.var(i * n + j); };
    Fn board = b.one();
    for (int i = 0; i < n; ++i) {
        Fn row = b.zero();
        for (int j = 0; j < n; ++j) row = b.disj(row, x(i, j));
        board = b.conj(board, row);
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // A queen on (i, j) leaves every square it attacks empty.
            Fn free = b.one();
            for (int k = 0; k < n; ++k) {
                const int d = k - i;
                if (k != j) free = b.conj(free, b.neg(x(i, k)));
                if (k != i) free = b.conj(free, b.neg(x(k, j)));
                if (d != 0 && j + d >= 0 && j + d < n) free = b.conj(free, b.neg(x(k, j + d)));
                if (d != 0 && j - d >= 0 && j - d < n) free = b.conj(free, b.neg(x(k, j - d)));
            }
            board = b.conj(board, b.ite(x(i, j), free, b.one()));
        }
        b.checkpoint(board);
    }
    b.keep(board);
    return board;
}

// Existential quantification of every variable of the last two rows of an
// N-queens board, one variable at a time, in the variable order.
template <class B>
typename B::Fn quantifyLastRows(B &b, typename B::Fn board, int n) {
    typename B::Fn f = board;
    for (int v = (n - 2) * n; v < n * n; ++v) {
        f = b.exists(f, v);
        b.checkpoint(f);
    }
    return f;
}
