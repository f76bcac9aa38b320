// workloads.hpp -- the constructions measured, written once for every back
// end (see backend.hpp), so that both packages build the same functions in
// the same variable order with the same sequence of operations.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "backend.hpp"
#include "zorle_tools.h"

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

// Tic-tac-toe on a 4x4x4 board: one variable per cell, cell x + 4y + 16z,
// true for a cross.  Exactly n cells hold a cross, every other cell a
// nought, and the game is a draw: no line of four cells is all crosses or
// all noughts.  With crossesOnly, the noughts may hold lines (n crosses
// placed on the board, no line of four crosses), which for small n can be
// counted by enumeration.  The count is built first, as one function (a
// variable at a time from the last: exactly k crosses among the cells from
// i on), then the lines are conjoined into it one after the other, the
// function growing as it goes.
constexpr int kTicTacToeCells = 64;

// The 76 lines of the board, as their four cells.
inline std::vector<std::array<int, 4>> ticTacToeLines() {
    std::vector<std::array<int, 4>> lines;
    const auto inside = [](int x, int y, int z) { return x >= 0 && x < 4 && y >= 0 && y < 4 && z >= 0 && z < 4; };
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // One direction of each opposite pair.
                const int key = dx + 3 * dy + 9 * dz;
                if (key <= 0) continue;
                for (int z = 0; z < 4; ++z)
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x) {
                            // (x, y, z) starts a line when the cell before it is off the board
                            // and the fourth from it is on.
                            if (inside(x - dx, y - dy, z - dz) || !inside(x + 3 * dx, y + 3 * dy, z + 3 * dz)) continue;
                            std::array<int, 4> line{};
                            for (int k = 0; k < 4; ++k)
                                line[size_t(k)] = (x + k * dx) + 4 * (y + k * dy) + 16 * (z + k * dz);
                            lines.push_back(line);
                        }
            }
    return lines;
}

template <class B>
typename B::Fn ticTacToe(B &b, int n, bool crossesOnly) {
    using Fn = typename B::Fn;
    b.declare(kTicTacToeCells);
    // exactly[k]: exactly k crosses among the cells from i on.
    std::vector<Fn> exactly(size_t(n + 1), b.zero());
    exactly[0] = b.one();
    for (int i = kTicTacToeCells - 1; i >= 0; --i) {
        for (int k = n; k >= 0; --k)
            exactly[size_t(k)] = b.ite(b.var(i), k > 0 ? exactly[size_t(k - 1)] : b.zero(), exactly[size_t(k)]);
    }
    Fn board = exactly[size_t(n)];
    exactly.clear();
    b.checkpoint(board);
    for (const std::array<int, 4> &line : ticTacToeLines()) {
        const Fn crosses = b.conj(b.conj(b.var(line[0]), b.var(line[1])), b.conj(b.var(line[2]), b.var(line[3])));
        board = b.conj(board, b.neg(crosses));
        if (!crossesOnly) {
            const Fn noughts =
                b.neg(b.disj(b.disj(b.var(line[0]), b.var(line[1])), b.disj(b.var(line[2]), b.var(line[3]))));
            board = b.conj(board, b.neg(noughts));
        }
        b.checkpoint(board);
    }
    b.keep(board);
    return board;
}

// The count with crossesOnly by enumeration: every set of n cells, in
// increasing order, dropped as soon as its last cell completes a line.  For
// small n only (64 choose n sets).
inline uint64_t ticTacToeByEnumeration(int n) {
    // For each cell, the masks of the other three cells of its lines in
    // which it is the highest cell.
    std::vector<std::vector<uint64_t>> closing(kTicTacToeCells);
    for (const std::array<int, 4> &line : ticTacToeLines()) {
        int top = 0;
        uint64_t mask = 0;
        for (const int c : line) top = c > top ? c : top;
        for (const int c : line)
            if (c != top) mask |= uint64_t(1) << c;
        closing[size_t(top)].push_back(mask);
    }
    struct Walk {
        const std::vector<std::vector<uint64_t>> &closing;
        uint64_t count(int left, int from, uint64_t taken) const {
            if (left == 0) return 1;
            uint64_t total = 0;
            for (int c = from; c <= kTicTacToeCells - left; ++c) {
                bool completes = false;
                for (const uint64_t m : closing[size_t(c)]) completes = completes || (taken & m) == m;
                if (!completes) total += count(left - 1, c + 1, taken | (uint64_t(1) << c));
            }
            return total;
        }
    };
    return Walk{closing}.count(n, 0, 0);
}

// Prints a line of JSON on standard output as each output of a circuit is
// complete, with the seconds since the build began, so that a run stopped
// by its bounds still says how many outputs it built.
class OutputProgress {
public:
    OutputProgress(const zorle_circuit &c, bool on) : on_(on), start_(std::chrono::steady_clock::now()) {
        if (!on_) return;
        outputsOf_.resize(size_t(c.ngates));
        for (int32_t o = 0; o < c.noutputs; ++o)
            if (c.outputs[o] >= c.ninputs) ++outputsOf_[size_t(c.outputs[o] - c.ninputs)];
        for (int32_t o = 0; o < c.noutputs; ++o)
            if (c.outputs[o] < c.ninputs) report(1); // an input is an output from the start
    }
    // Gate g is built.
    void gate(int32_t g) {
        if (on_ && outputsOf_[size_t(g)] > 0) report(outputsOf_[size_t(g)]);
    }

private:
    void report(int outputs) {
        built_ += outputs;
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        std::printf("{\"outputs_built\": %d, \"at_s\": %.6f}\n", built_, t);
        std::fflush(stdout);
    }
    bool on_;
    std::chrono::steady_clock::time_point start_;
    std::vector<int> outputsOf_;
    int built_ = 0;
};

// The function of every signal of a circuit, built as zorle_circuit_build
// builds it: the inputs' variables in the way's order, then every gate in
// the circuit's order, its inputs folded from left to right (nand, nor and
// xnor the complements of and, or and xor), every gate kept.  A gate of
// more than kWideGate inputs folds in rounds instead: neighbours in pairs,
// left to right, an odd last one carried to the next round.  For the back
// ends whose handles keep their functions alive (the peers).
constexpr int32_t kWideGate = 16;
template <class B>
std::vector<typename B::Fn> buildCircuit(B &b, const zorle_circuit &c, const CircuitWay &way) {
    using Fn = typename B::Fn;
    b.declare(c.ninputs);
    if (way.sift && !b.sift(way)) {
        std::fprintf(stderr, "%s: no reordering method %s\n", b.name(), way.method.c_str());
        std::exit(2);
    }
    std::vector<Fn> signals(size_t(c.ninputs + c.ngates));
    for (int32_t k = 0; k < c.ninputs; ++k) signals[size_t(way.order[size_t(k)])] = b.var(k);
    OutputProgress progress(c, way.progress);
    std::vector<Fn> round;
    for (int32_t k = 0; k < c.ngates; ++k) {
        const int32_t gi = c.order[k];
        const zorle_gate &g = c.gates[gi];
        const auto combine = [&b, &g](const Fn &x, const Fn &y) {
            switch (g.kind) {
            case ZORLE_GATE_AND:
            case ZORLE_GATE_NAND: return b.conj(x, y);
            case ZORLE_GATE_OR:
            case ZORLE_GATE_NOR: return b.disj(x, y);
            default: return b.exor(x, y);
            }
        };
        const bool folds = g.kind != ZORLE_GATE_NOT && g.kind != ZORLE_GATE_BUF;
        Fn f = signals[size_t(g.fanin[0])];
        if (folds && g.nfanin > kWideGate) {
            round.clear();
            for (int32_t j = 0; j < g.nfanin; ++j) round.push_back(signals[size_t(g.fanin[j])]);
            while (round.size() > 1) {
                size_t made = 0;
                for (size_t i = 0; i + 1 < round.size(); i += 2) round[made++] = combine(round[i], round[i + 1]);
                if (round.size() % 2 != 0) round[made++] = round.back();
                round.resize(made);
            }
            f = round[0];
        } else if (folds) {
            for (int32_t j = 1; j < g.nfanin; ++j) f = combine(f, signals[size_t(g.fanin[j])]);
        }
        const bool complement = g.kind == ZORLE_GATE_NAND || g.kind == ZORLE_GATE_NOR || g.kind == ZORLE_GATE_XNOR ||
                                g.kind == ZORLE_GATE_NOT;
        signals[size_t(c.ninputs + gi)] = complement ? b.neg(f) : f;
        progress.gate(gi);
    }
    return signals;
}
