// workloads.hpp -- the constructions measured, written once for every back
// end (see backend.hpp), so that both packages build the same functions in
// the same variable order with the same sequence of operations.
#pragma once

#include <utility>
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

// The variables of the last two rows of an N-queens board quantified in one
// pass, as a set.
template <class B>
typename B::Fn quantifySetLastRows(B &b, typename B::Fn board, int n) {
    std::vector<int> vars;
    for (int v = (n - 2) * n; v < n * n; ++v) vars.push_back(v);
    const typename B::Set set = b.set(vars);
    return b.existsSet(board, set);
}

// The states reachable from 0 of a w-bit counter that steps from s to
// s + 1 (mod 2^w), by image computation: the relational product of the
// transition relation with the states found so far over the present bits,
// then the next bits renamed to present ones, until nothing new is found:
// 2^w images of small functions (intervals of numbers).  Present and next bits interleave,
// least significant first: s0, t0, s1, t1, ...  steps counts the images
// that found new states.
template <class B>
typename B::Fn reachable(B &b, int w, int &steps) {
    using Fn = typename B::Fn;
    b.declare(2 * w);
    const auto s = [&](int i) { return b.var(2 * i); };
    const auto t = [&](int i) { return b.var(2 * i + 1); };
    Fn relation = b.one(), carry = b.one();
    for (int i = 0; i < w; ++i) {
        relation = b.conj(relation, b.neg(b.exor(t(i), b.exor(s(i), carry))));
        carry = b.conj(s(i), carry);
    }
    b.keep(relation);
    std::vector<int> present;
    std::vector<std::pair<int, int>> nextToPresent;
    for (int i = 0; i < w; ++i) {
        present.push_back(2 * i);
        nextToPresent.emplace_back(2 * i + 1, 2 * i);
    }
    const typename B::Set set = b.set(present);
    const typename B::Renaming renaming = b.renaming(nextToPresent);
    Fn reached = b.one();
    for (int i = 0; i < w; ++i) reached = b.conj(reached, b.neg(s(i)));
    steps = 0;
    for (;;) {
        const Fn image = b.rename(b.relprod(relation, reached, set), renaming);
        const Fn more = b.disj(reached, image);
        if (b.same(more, reached)) break;
        reached = more;
        ++steps;
        b.checkpoint(reached);
    }
    b.keep(reached);
    return reached;
}
