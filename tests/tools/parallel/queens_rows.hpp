// queens_rows.hpp -- rows of an n-queens board built by the parallel
// tests, on the workers or by Zorle_ITE alone.
#pragma once

#include <vector>

#include "zorle_tools.h"

// Rows of an n-queens board, on the workers or by Zorle_ITE: every row's
// constraint and the attacks from its squares, conjoined to board.
inline Zorle_Edge queensRows(Zorle_Edge board, const std::vector<Zorle_Edge> &x, int n, int from, int to,
                             bool onWorkers = true) {
    const auto at = [&](int r, int c) { return x[static_cast<size_t>(r * n + c)]; };
    const auto zorle_apply = [onWorkers](zorle_binary_op op, Zorle_Edge f, Zorle_Edge g) {
        if (onWorkers) return ::zorle_apply(op, f, g);
        return op == ZORLE_OP_AND ? Zorle_ITE(f, g, zorle_termFalse) : Zorle_ITE(f, zorle_termTrue, g);
    };
    for (int r = from; r < to; ++r) {
        Zorle_Edge row = zorle_termFalse;
        for (int c = 0; c < n; ++c) row = zorle_apply(ZORLE_OP_OR, row, at(r, c));
        board = zorle_apply(ZORLE_OP_AND, board, row);
        for (int c = 0; c < n; ++c) {
            Zorle_Edge none = zorle_termTrue;
            for (int r2 = 0; r2 < n; ++r2)
                for (int c2 = 0; c2 < n; ++c2)
                    if ((r2 == r) != (c2 == c) || (r2 != r && (r2 - c2 == r - c || r2 + c2 == r + c)))
                        none = zorle_apply(ZORLE_OP_AND, none, Zorle_NOT(at(r2, c2)));
            board = zorle_apply(ZORLE_OP_AND, board, zorle_apply(ZORLE_OP_OR, Zorle_NOT(at(r, c)), none));
        }
    }
    return board;
}
