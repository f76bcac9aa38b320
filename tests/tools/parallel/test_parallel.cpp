// test_parallel.cpp -- the operations on several workers
// (tools/parallel/): with 1, 2, 4 and one worker per core, results against
// truth tables, the very edge one worker gives within the same package, the
// store checker after operations that share chains, take blocks and stop
// every worker for the unique table's growth, and collections and growth
// between operations.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <gmp.h>
#include <gtest/gtest.h>

#include "queens_rows.hpp"
#include "support/invariants.hpp"
#include "support/package.hpp"
#include "support/random_function.hpp"
#include "support/truth.hpp"
#include "zorle_growth.h"
#include "zorle_tools.h"
#include "zorle_tools.hpp"

namespace {

int32_t allCores() { return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency())); }

// The N-queens constraint over n*n variables, every conjunction on the
// workers: large enough that every worker gets subproblems.
Zorle_Edge queens(int n, const std::vector<Zorle_Edge> &x) {
    const auto at = [&](int r, int c) { return x[static_cast<size_t>(r * n + c)]; };
    Zorle_Edge all = zorle_termTrue;
    for (int r = 0; r < n; ++r) {
        Zorle_Edge row = zorle_termFalse;
        for (int c = 0; c < n; ++c) row = zorle_apply(ZORLE_OP_OR, row, at(r, c));
        all = zorle_apply(ZORLE_OP_AND, all, row);
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            Zorle_Edge none = zorle_termTrue;
            for (int r2 = 0; r2 < n; ++r2)
                for (int c2 = 0; c2 < n; ++c2) {
                    if (r2 == r && c2 == c) continue;
                    if (r2 == r || c2 == c || r2 - c2 == r - c || r2 + c2 == r + c)
                        none = zorle_apply(ZORLE_OP_AND, none, Zorle_NOT(at(r2, c2)));
                }
            all = zorle_apply(ZORLE_OP_AND, all, zorle_apply(ZORLE_OP_OR, Zorle_NOT(at(r, c)), none));
        }
    return all;
}

std::vector<Zorle_Edge> boardVariables(int n) {
    std::vector<Zorle_Edge> x;
    for (int i = 0; i < n * n; ++i) x.push_back(Zorle_FoaTerminal(("q" + std::to_string(i)).c_str()));
    return x;
}

class Parallel : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        zorle_workers(GetParam());
        zt::start();
    }
    void TearDown() override {
        Zorle_Exit();
        zt::restoreDefaults();
        zorle_table_growth(0);
        zorle_workers(1);
    }
};

// Random formulas over eight variables: each operation's result has the
// truth table of its operands' and is the edge Zorle_ITE gives.
TEST_P(Parallel, OperationsMatchTruthTablesAndOneThreadsEdges) {
    const std::vector<Zorle_Edge> vars = zt::makeVariables();
    zt::RandomTables random(20261231 + static_cast<uint64_t>(GetParam()));
    std::vector<Zorle_Edge> pool;
    std::vector<zt::Table> tables;
    for (int v = 1; v <= zt::kMaxVars; ++v) {
        pool.push_back(vars[static_cast<size_t>(v)]);
        tables.push_back(zt::variableTable(v));
    }
    for (int step = 0; step < 400; ++step) {
        const size_t a = random.pick(pool.size()), b = random.pick(pool.size()), c = random.pick(pool.size());
        const auto kind = random.pick(4);
        Zorle_Edge r;
        zt::Table t;
        if (kind == 3) {
            r = zorle_ite(pool[a], pool[b], pool[c]);
            t = zt::ite(tables[a], tables[b], tables[c]);
            EXPECT_EQ(r, Zorle_ITE(pool[a], pool[b], pool[c]));
        } else {
            const auto op = static_cast<zorle_binary_op>(kind);
            r = zorle_apply(op, pool[a], pool[b]);
            t = op == ZORLE_OP_AND  ? (tables[a] & tables[b])
                : op == ZORLE_OP_OR ? (tables[a] | tables[b])
                                    : (tables[a] ^ tables[b]);
        }
        ASSERT_EQ(zt::tableOf(r), t) << "step " << step;
        pool.push_back(random.pick(2) == 0 ? r : Zorle_NOT(r));
        tables.push_back(pool.back() == r ? t : ~t);
    }
    EXPECT_EQ(zt::checkInvariants(), "");
}

// The tools' operations on random functions: each result has the truth
// table its operands give, and is the edge the same call gives on one
// worker afterwards, with a table of its own.
TEST_P(Parallel, ToolsMatchTruthTablesAndOneWorkersEdges) {
    const std::vector<Zorle_Edge> vars = zt::makeVariables();
    zt::RandomTables random(777 + static_cast<uint64_t>(GetParam()));
    zorle_cache *table = zorle_cache_new(4096);
    struct Call {
        const char *what;
        Zorle_Edge many;
        std::function<Zorle_Edge(zorle_cache *)> again;
    };
    std::vector<Call> calls;
    std::vector<zorle_substitution *> substitutions;
    for (int round = 0; round < 60; ++round) {
        const zt::Table ft = random.next(), gt = random.next(), ht = random.next();
        const Zorle_Edge f = zt::build(ft), g = zt::build(gt), h = zt::build(ht);
        std::vector<int> picked;
        for (int v = 1; v <= zt::kMaxVars; ++v)
            if (random.pick(2) == 0) picked.push_back(v);
        std::vector<Zorle_Variable> set(picked.begin(), picked.end());
        const Zorle_Edge cube = zorle_cube(set.data(), static_cast<int32_t>(set.size()));

        const Zorle_Edge e = zorle_exists(table, f, cube);
        ASSERT_EQ(zt::tableOf(e), zt::existsAll(ft, picked)) << "exists, round " << round;
        const Zorle_Edge a = zorle_forall(table, f, cube);
        ASSERT_EQ(zt::tableOf(a), zt::forallAll(ft, picked)) << "forall, round " << round;
        const Zorle_Edge p = zorle_relprod(table, f, g, cube);
        ASSERT_EQ(zt::tableOf(p), zt::existsAll(ft & gt, picked)) << "relprod, round " << round;

        // A cube of literals: the picked variables, every other one negated.
        Zorle_Edge literals = zorle_termTrue;
        zt::Table restricted = ft;
        for (size_t i = 0; i < picked.size(); ++i) {
            const bool positive = i % 2 == 0;
            const Zorle_Edge x = vars[static_cast<size_t>(picked[i])];
            literals = Zorle_ITE(positive ? x : Zorle_NOT(x), literals, zorle_termFalse);
            restricted = zt::restrict(restricted, picked[i], positive);
        }
        const Zorle_Edge r = zorle_restrict_cube(table, f, literals);
        ASSERT_EQ(zt::tableOf(r), restricted) << "restrict, round " << round;

        // g for the first picked variable, h for the second, at once.
        std::vector<Zorle_Edge> by;
        zt::Table composed = ft;
        if (picked.size() >= 2) {
            set.resize(2);
            by = {g, h};
            zt::Table out;
            for (uint32_t bits = 0; bits < out.size(); ++bits) {
                uint32_t at = bits;
                at = gt[bits] ? at | (1u << (picked[0] - 1)) : at & ~(1u << (picked[0] - 1));
                at = ht[bits] ? at | (1u << (picked[1] - 1)) : at & ~(1u << (picked[1] - 1));
                out[bits] = ft[at];
            }
            composed = out;
        } else {
            set.clear();
        }
        substitutions.push_back(zorle_substitution_new(set.data(), by.data(), static_cast<int32_t>(set.size())));
        zorle_substitution *sub = substitutions.back();
        const Zorle_Edge c = zorle_compose_vector(table, f, sub);
        ASSERT_EQ(zt::tableOf(c), composed) << "compose, round " << round;
        Zorle_Fortify(f);
        Zorle_Fortify(g);
        Zorle_Fortify(cube);
        Zorle_Fortify(literals);
        for (const Zorle_Edge x : {e, a, p, r, c}) Zorle_Fortify(x);
        calls.push_back({"exists", e, [=](zorle_cache *t) { return zorle_exists(t, f, cube); }});
        calls.push_back({"forall", a, [=](zorle_cache *t) { return zorle_forall(t, f, cube); }});
        calls.push_back({"relprod", p, [=](zorle_cache *t) { return zorle_relprod(t, f, g, cube); }});
        calls.push_back({"restrict", r, [=](zorle_cache *t) { return zorle_restrict_cube(t, f, literals); }});
        calls.push_back({"compose", c, [=](zorle_cache *t) { return zorle_compose_vector(t, f, sub); }});
    }
    EXPECT_EQ(zt::checkInvariants(), "");
    zorle_workers(1);
    zorle_cache *fresh = zorle_cache_new(4096);
    for (const Call &call : calls) EXPECT_EQ(call.again(fresh), call.many) << call.what;
    zorle_cache_free(fresh);
    zorle_cache_free(table);
    for (zorle_substitution *sub : substitutions) zorle_substitution_free(sub);
}

// A large function, built on the workers, then on one worker in the same
// package: the same edge, and a store the checker finds whole.
TEST_P(Parallel, LargeFunctionIsTheOneWorkersEdge) {
    const std::vector<Zorle_Edge> x = boardVariables(7);
    const Zorle_Edge many = queens(7, x);
    EXPECT_EQ(zt::checkInvariants(), "");
    zorle_workers(1);
    Zorle_IncCounter();
    Zorle_Fresh(many);
    Zorle_Garbage();
    const Zorle_Edge one = queens(7, x);
    EXPECT_EQ(many, one);
    EXPECT_EQ(zorle_sat_count(one, 49), 40.0); // the 7-queens solutions
    EXPECT_EQ(zt::checkInvariants(), "");
}

// The function whose truth table is bits (bit a: the assignment a of the
// variables x, x[0] its most significant bit), by Shannon expansion.
Zorle_Edge fromBits(const std::vector<bool> &bits, const std::vector<Zorle_Edge> &x, size_t level = 0, size_t at = 0) {
    if (level == x.size()) return bits[at] ? zorle_termTrue : zorle_termFalse;
    const size_t half = size_t{1} << (x.size() - level - 1);
    const Zorle_Edge lo = fromBits(bits, x, level + 1, at), hi = fromBits(bits, x, level + 1, at + half);
    return Zorle_ITE(x[level], hi, lo);
}

uint64_t bitsOf(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// The counts on the workers: the truth tables' counts where a double is
// exact, and otherwise the very bits one worker gives, for functions large
// enough that the count goes to the workers (random functions of 18
// variables below a chain of 100), for functions that share nodes counted
// one after the other, and for a function whose else side is counted
// before the walk meets a variable outside the count in its then side.
TEST_P(Parallel, SatCountsAreTheOneWorkersDoubles) {
    {
        const std::vector<Zorle_Edge> vars = zt::makeVariables();
        zt::RandomTables random(24);
        for (int i = 0; i < 40; ++i) {
            const zt::Table t = random.next();
            const Zorle_Edge f = zt::build(t);
            EXPECT_EQ(zorle_sat_count(f, zt::kMaxVars), static_cast<double>(t.count()));
            EXPECT_EQ(zorle_sat_count(Zorle_NOT(f), zt::kMaxVars), static_cast<double>(t.size() - t.count()));
        }
    }
    constexpr int kChain = 100, kLow = 18, kAll = zt::kMaxVars + kChain + kLow; // x1 .. x8 come first
    std::vector<Zorle_Edge> chain, low;
    for (int i = 0; i < kChain; ++i) chain.push_back(Zorle_FoaTerminal(("c" + std::to_string(i)).c_str()));
    for (int i = 0; i < kLow; ++i) low.push_back(Zorle_FoaTerminal(("r" + std::to_string(i)).c_str()));
    const Zorle_Edge outside = Zorle_FoaTerminal("z");
    std::mt19937_64 random(2027);
    std::vector<Zorle_Edge> randoms;
    std::vector<uint64_t> ones;
    for (const double density : {0.5, 0.2}) {
        std::vector<bool> bits(size_t{1} << kLow);
        std::bernoulli_distribution bit(density);
        uint64_t n = 0;
        for (size_t a = 0; a < bits.size(); ++a) n += (bits[a] = bit(random)) ? 1 : 0;
        randoms.push_back(fromBits(bits, low));
        ones.push_back(n);
    }
    // The chain's assignments below a random 100-bit constant, or else the
    // first random function: a count of some 118 significant bits.
    Zorle_Edge below = randoms[0];
    for (int i = kChain - 1; i >= 0; --i)
        below = random() % 2 != 0 ? Zorle_ITE(chain[static_cast<size_t>(i)], below, zorle_termTrue)
                                  : Zorle_ITE(chain[static_cast<size_t>(i)], randoms[0], below);
    const std::vector<Zorle_Edge> fs = {
        Zorle_ITE(chain[0], zorle_apply(ZORLE_OP_AND, randoms[1], outside), randoms[0]),
        randoms[0],
        Zorle_NOT(randoms[1]),
        zorle_apply(ZORLE_OP_XOR, randoms[0], randoms[1]),
        below,
    };
    EXPECT_EQ(zorle_sat_count(fs[0], kAll), -1.0);
    EXPECT_TRUE(std::isnan(zorle_sat_count_log2(fs[0], kAll)));
    std::vector<double> counts, logs;
    for (const Zorle_Edge f : fs) {
        counts.push_back(zorle_sat_count(f, kAll + 1));
        logs.push_back(zorle_sat_count_log2(f, kAll + 1));
    }
    EXPECT_EQ(counts[1], std::ldexp(static_cast<double>(ones[0]), kAll + 1 - kLow));
    EXPECT_EQ(counts[2], std::ldexp(static_cast<double>((uint64_t{1} << kLow) - ones[1]), kAll + 1 - kLow));
    mpz_t exact;
    mpz_init(exact);
    ASSERT_EQ(zorle_sat_count_mpz(exact, below, kAll + 1), 1);
    EXPECT_GT(mpz_sizeinbase(exact, 2), 100u);
    EXPECT_NE(mpz_cmp_d(exact, counts[4]), 0) << "the fixture's count is exact as a double";
    mpz_clear(exact);

    // The same counts on one worker, the kept counts forgotten first.
    Zorle_IncCounter();
    for (const Zorle_Edge f : fs) Zorle_Fresh(f);
    Zorle_Garbage();
    zorle_workers(1);
    EXPECT_EQ(zorle_sat_count(fs[0], kAll), -1.0);
    for (size_t i = 0; i < fs.size(); ++i) {
        EXPECT_EQ(bitsOf(zorle_sat_count(fs[i], kAll + 1)), bitsOf(counts[i])) << "function " << i;
        EXPECT_EQ(bitsOf(zorle_sat_count_log2(fs[i], kAll + 1)), bitsOf(logs[i])) << "function " << i;
    }
    EXPECT_EQ(zt::checkInvariants(), "");
}

// zorle_fresh stamps the nodes Zorle_Fresh would: those below f that are
// neither fortified nor fresh, the walk stopping at both; every other node
// keeps its stamp, and a collection afterwards keeps f whole.
TEST_P(Parallel, FreshStampsWhatZorleFreshStamps) {
    const std::vector<Zorle_Edge> x = boardVariables(8);
    const Zorle_Edge all = queens(8, x);
    // Part of the graph fortified, and, in the new generation, part fresh:
    // functions some levels down.
    const auto down = [&](Zorle_Edge f, bool then) {
        for (int level = 0; level < 24 && f.node->variable != 0; ++level)
            f = then == (level % 3 == 0) ? f.node->thenEdge : f.node->elseEdge;
        return f;
    };
    Zorle_Fortify(down(all, true));
    Zorle_IncCounter();
    Zorle_Fresh(down(all, false));
    std::unordered_map<const Zorle_Node *, int32_t> before;
    for (int32_t i = 0; i < zorleNodeTable.size; ++i)
        for (const Zorle_Node *n = zorleNodeTable.table[i]; n != nullptr; n = n->next) before[n] = n->count;
    // What Zorle_Fresh would stamp.
    std::unordered_set<const Zorle_Node *> stale;
    std::vector<const Zorle_Node *> pending{all.node};
    while (!pending.empty()) {
        const Zorle_Node *n = pending.back();
        pending.pop_back();
        if (n->count == 0 || n->count == zorleCount || !stale.insert(n).second) continue;
        pending.push_back(n->thenEdge.node);
        pending.push_back(n->elseEdge.node);
    }
    ASSERT_GT(stale.size(), 1000u);
    zorle_fresh(all);
    size_t wrong = 0;
    for (const auto &[n, stamp] : before) wrong += n->count != (stale.count(n) != 0 ? zorleCount : stamp);
    EXPECT_EQ(wrong, 0u);
    Zorle_Garbage();
    zt::CheckOptions after;
    after.afterCollection = true;
    EXPECT_EQ(zt::checkInvariants(after), "");
    EXPECT_EQ(zorle_sat_count(all, 64), 92.0);
}

// With growth on from small tables, the operations take blocks and stop
// every worker for the unique table's growth; between them, a generation
// ends and a collection frees what is not fortified, and the function
// built again on the workers is the fortified edge.
TEST_P(Parallel, GrowthInsideAndCollectionsBetweenOperations) {
    Zorle_Exit();
    zorle_table_growth(1);
    zt::start({1009, 1009, 101});
    const std::vector<Zorle_Edge> x = boardVariables(7);
    const Zorle_Edge kept = queens(7, x);
    EXPECT_GT(zorleNodeTable.size, 1009);
    EXPECT_GT(zorleNodeTable.blocknumber, 1);
    EXPECT_EQ(zt::checkInvariants(), "");
    Zorle_Fortify(kept);
    for (int round = 0; round < 2; ++round) {
        Zorle_IncCounter();
        Zorle_Garbage();
        zt::CheckOptions after;
        after.afterCollection = true;
        EXPECT_EQ(zt::checkInvariants(after), "") << "round " << round;
        EXPECT_EQ(queens(7, x), kept) << "round " << round;
        EXPECT_EQ(zt::checkInvariants(), "") << "round " << round;
    }
}

// Blocks taken inside operations, with growth off: the rest of each block
// goes on the free list in runs that the workers link, and every record is
// a chain's or free once the operation ends.
TEST_P(Parallel, BlocksTakenInsideOperationsEndOnTheFreeList) {
    Zorle_Exit();
    zt::start({20011, 1009, 101});
    const std::vector<Zorle_Edge> x = boardVariables(8);
    const Zorle_Edge all = queens(8, x);
    EXPECT_GT(zorleNodeTable.blocknumber, 2);
    EXPECT_EQ(zt::checkInvariants(), "");
    EXPECT_EQ(zorle_sat_count(all, 64), 92.0);
}

// A board built row by row, each row's end opening a generation in which
// only the board lives on (as a client checkpoints): once the free records
// run short of what the operations made of late, the next operation
// collects first, so the records stay below those that taking blocks
// alone needs, and the board is the same.
TEST_P(Parallel, CollectsBeforeAnOperationOnceTheFreeRecordsRunShort) {
    Zorle_Exit();
    zt::start({20011, 1009, 101});
    const int n = 8;
    const std::vector<Zorle_Edge> x = boardVariables(n);
    Zorle_Edge board = zorle_termTrue;
    for (int r = 0; r < n; ++r) {
        board = queensRows(board, x, n, r, r + 1);
        Zorle_IncCounter();
        zorle_fresh(board);
    }
    EXPECT_GT(zorleNodeTable.garbage, 0);
    EXPECT_LE(zorleNodeTable.generated, 4 * 20011);
    EXPECT_EQ(zorle_sat_count(board, n * n), 92.0);
    EXPECT_EQ(zt::checkInvariants(), "");
}

// zorle_apply_limited on the workers gives up at its limit and otherwise
// gives the edge of the unlimited operation.
TEST_P(Parallel, LimitedApplyGivesUpAtItsLimit) {
    const std::vector<Zorle_Edge> x = boardVariables(6);
    Zorle_Edge rows = zorle_termTrue, columns = zorle_termTrue;
    for (int i = 0; i < 6; ++i) {
        Zorle_Edge row = zorle_termFalse, column = zorle_termFalse;
        for (int j = 0; j < 6; ++j) {
            row = zorle_apply(ZORLE_OP_OR, row, x[static_cast<size_t>(6 * i + j)]);
            column = zorle_apply(ZORLE_OP_XOR, column, x[static_cast<size_t>(6 * j + i)]);
        }
        rows = zorle_apply(ZORLE_OP_AND, rows, row);
        columns = zorle_apply(ZORLE_OP_AND, columns, column);
    }
    const int32_t before = zorleNodeTable.num;
    EXPECT_EQ(zorle_apply_limited(nullptr, ZORLE_OP_AND, rows, columns, before + 10).node, nullptr);
    const Zorle_Edge whole = zorle_apply_limited(nullptr, ZORLE_OP_AND, rows, columns, 0);
    EXPECT_EQ(whole, Zorle_ITE(rows, columns, zorle_termFalse));
    EXPECT_EQ(zt::checkInvariants(), "");
}

INSTANTIATE_TEST_SUITE_P(Workers, Parallel, ::testing::Values(1, 2, 4, allCores()),
                         [](const ::testing::TestParamInfo<int32_t> &p) {
                             return std::to_string(p.param) + "workers";
                         });

// The C++ package on several workers, with automatic sifting: its &, |
// and ^ give up at the sifting's threshold on the workers, the package
// sifts between operations, and the function is the one one worker builds.
TEST(ParallelCxx, OptionsWorkersWithAutomaticSifting) {
    const auto build = [](int32_t workers) {
        zorle::options o;
        o.workers = workers;
        zorle::package p(o);
        zorle::reorder_automatically(p, 2000);
        EXPECT_EQ(zorle_worker_count(), workers);
        std::vector<zorle::bdd> x;
        for (int i = 0; i < 49; ++i) x.push_back(p.var("q" + std::to_string(i)));
        zorle::bdd all = zorle::bdd::one();
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) {
                zorle::bdd none = zorle::bdd::one();
                for (int r2 = 0; r2 < 7; ++r2)
                    for (int c2 = 0; c2 < 7; ++c2)
                        if ((r2 == r) != (c2 == c) || (r2 != r && (r2 - c2 == r - c || r2 + c2 == r + c)))
                            none &= ~x[static_cast<size_t>(7 * r2 + c2)];
                all &= ~x[static_cast<size_t>(7 * r + c)] | none;
            }
        for (int r = 0; r < 7; ++r) {
            zorle::bdd row = zorle::bdd::zero();
            for (int c = 0; c < 7; ++c) row |= x[static_cast<size_t>(7 * r + c)];
            all &= row;
        }
        zorle_reorder_stats stats;
        zorle_reorder_statistics(&stats);
        EXPECT_GT(stats.reorderings, 0);
        return sat_count(all, 49);
    };
    EXPECT_EQ(build(4), 40.0);
    EXPECT_EQ(zorle_worker_count(), 1); // the package's end set one worker again
    EXPECT_EQ(build(1), 40.0);
}

// The C++ package on several workers ends a generation with every root
// refreshed on them: each node below a root is OK, and a collection keeps
// the functions the bdd objects hold.
TEST(ParallelCxx, NewGenerationRefreshesTheRootsOnTheWorkers) {
    zorle::options o;
    o.workers = 4;
    zorle::package p(o);
    std::vector<zorle::bdd> x;
    for (int i = 0; i < 36; ++i) x.push_back(p.var("q" + std::to_string(i)));
    zorle::bdd all = zorle::bdd::one();
    for (int r = 0; r < 6; ++r) {
        zorle::bdd row = zorle::bdd::zero();
        for (int c = 0; c < 6; ++c) row |= x[static_cast<size_t>(6 * r + c)];
        all &= row;
        for (int c = 0; c < 6; ++c) {
            zorle::bdd none = zorle::bdd::one();
            for (int r2 = 0; r2 < 6; ++r2)
                for (int c2 = 0; c2 < 6; ++c2)
                    if ((r2 == r) != (c2 == c) || (r2 != r && (r2 - c2 == r - c || r2 + c2 == r + c)))
                        none &= ~x[static_cast<size_t>(6 * r2 + c2)];
            all &= ~x[static_cast<size_t>(6 * r + c)] | none;
        }
    }
    zorle::new_generation();
    std::vector<const Zorle_Node *> pending{all.edge().node};
    size_t stale = 0, walked = 0;
    for (std::unordered_set<const Zorle_Node *> seen; !pending.empty();) {
        const Zorle_Node *n = pending.back();
        pending.pop_back();
        if (n->variable == 0 || !seen.insert(n).second) continue;
        ++walked;
        stale += n->count != 0 && n->count != zorleCount;
        pending.push_back(n->thenEdge.node);
        pending.push_back(n->elseEdge.node);
    }
    EXPECT_GT(walked, 20u);
    EXPECT_EQ(stale, 0u);
    Zorle_Garbage();
    zt::CheckOptions after;
    after.afterCollection = true;
    EXPECT_EQ(zt::checkInvariants(after), "");
    EXPECT_EQ(sat_count(all, 36), 4.0); // the 6-queens solutions
}

} // namespace
