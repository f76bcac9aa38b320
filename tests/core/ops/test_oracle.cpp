// The semantic oracle: random functions over up to 8 variables built with
// ITE, restriction, both quantifiers and composition, each compared with a
// truth table computed independently with bit masks; equal tables must give
// identical edges and different tables different edges.  The collecting runs
// add small blocks and caches, generations between operations, fortified,
// refreshed and dropped functions, and check the store after every
// collection.
//
// ZORLE_ORACLE_SEED=n runs one more round with seed n.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/invariants.hpp"
#include "support/package.hpp"
#include "support/truth.hpp"

namespace {

struct Function {
    Zorle_Edge edge;
    zt::Table table;
};

struct Config {
    uint64_t seed;
    int variables;
    int operations;
    bool collect;
    int32_t block;
    int32_t ite;
};

class Oracle {
public:
    explicit Oracle(const Config &config) : config_(config), random_(config.seed) {}

    void run() {
        zt::start({.block = config_.block, .ite = config_.ite});
        pool_.push_back({zorle_termTrue, ~zt::Table{}});
        pool_.push_back({zorle_termFalse, zt::Table{}});
        for (int i = 1; i <= config_.variables; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "x%d", i);
            pool_.push_back({Zorle_FoaTerminal(name), zt::variableTable(i)});
            fixed_ = pool_.size();
        }
        int untilGeneration = nextGeneration();
        for (int step = 0; step < config_.operations && !::testing::Test::HasFatalFailure(); ++step) {
            const int32_t collections = zorleNodeTable.garbage;
            operate();
            if (config_.collect) {
                if (--untilGeneration == 0) {
                    newGeneration();
                    untilGeneration = nextGeneration();
                }
                if (pick(50) == 0) Zorle_Garbage();
                if (zorleNodeTable.garbage != collections) checkAfterCollection();
            }
        }
        if (config_.collect) {
            EXPECT_GT(zorleNodeTable.garbage, 0) << "the run never collected";
        }
        checkAfterCollection();
        Zorle_Exit();
        zt::restoreDefaults();
    }

private:
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    const Function &any() { return pool_[pick(pool_.size())]; }
    int variable() { return static_cast<int>(pick(static_cast<size_t>(config_.variables))) + 1; }
    int nextGeneration() { return 3 + static_cast<int>(pick(12)); }

    void operate() {
        Function r;
        const Function f = any();
        const int kind = static_cast<int>(pick(8));
        if (kind < 4) {
            const Function g = any(), h = any();
            // Mix in complements so that every normalisation path is taken.
            const Zorle_Edge fe = kind == 1 ? Zorle_NOT(f.edge) : f.edge;
            const zt::Table ft = kind == 1 ? ~f.table : f.table;
            const Zorle_Edge he = kind == 2 ? Zorle_NOT(h.edge) : h.edge;
            const zt::Table ht = kind == 2 ? ~h.table : h.table;
            r = {Zorle_ITE(fe, g.edge, he), zt::ite(ft, g.table, ht)};
        } else if (kind == 4) {
            const int v = variable();
            const bool value = pick(2) != 0;
            r = {Zorle_Restrict(f.edge, v, value ? 1 : 0), zt::restrict(f.table, v, value)};
        } else if (kind == 5) {
            const int v = variable();
            r = {Zorle_E(f.edge, v), zt::exists(f.table, v)};
        } else if (kind == 6) {
            const int v = variable();
            r = {Zorle_A(f.edge, v), zt::forall(f.table, v)};
        } else {
            const int v = variable();
            const Function g = any();
            r = {Zorle_Compose(f.edge, v, g.edge), zt::compose(f.table, v, g.table)};
        }
        ASSERT_EQ(zt::tableOf(r.edge), r.table) << "operation kind " << kind;
        for (const Function &p : pool_) {
            ASSERT_EQ(p.table == r.table, p.edge == r.edge) << "canonicity, operation kind " << kind;
        }
        if (pool_.size() < 48)
            pool_.push_back(r);
        else
            pool_[fixed_ + pick(pool_.size() - fixed_)] = r;
    }

    // A new generation: some functions are fortified, some refreshed, the
    // rest dropped.
    void newGeneration() {
        std::vector<Function> kept(pool_.begin(), pool_.begin() + static_cast<long>(fixed_));
        std::vector<Function> refresh;
        for (size_t i = fixed_; i < pool_.size(); ++i) {
            const size_t fate = pick(20);
            if (fate == 0) {
                Zorle_Fortify(pool_[i].edge);
                kept.push_back(pool_[i]);
            } else if (fate < 10) {
                refresh.push_back(pool_[i]);
            }
        }
        Zorle_IncCounter();
        for (const Function &f : refresh) {
            Zorle_Fresh(f.edge);
            kept.push_back(f);
        }
        pool_ = kept;
    }

    void checkAfterCollection() {
        for (const Function &p : pool_) ASSERT_EQ(zt::tableOf(p.edge), p.table) << "a kept function changed";
        ASSERT_EQ(zt::checkInvariants(), "");
    }

    Config config_;
    std::mt19937_64 random_;
    std::vector<Function> pool_;
    size_t fixed_ = 0;
};

void runOracle(Config config) {
    SCOPED_TRACE("oracle seed " + std::to_string(config.seed));
    Oracle(config).run();
}

TEST(Oracle, WithoutCollection) {
    for (const Config c : {Config{1, 3, 2000, false, 50021, 500057}, Config{2, 5, 3000, false, 1009, 97},
                           Config{3, 8, 3000, false, 50021, 500057}, Config{4, 8, 3000, false, 2, 1}})
        runOracle(c);
}

TEST(Oracle, WithCollectionForced) {
    for (const Config c : {Config{11, 4, 3000, true, 3, 7}, Config{12, 6, 4000, true, 5, 31},
                           Config{13, 8, 4000, true, 17, 61}, Config{14, 8, 4000, true, 64, 1}})
        runOracle(c);
}

TEST(Oracle, SeedFromEnvironment) {
    const char *seed = std::getenv("ZORLE_ORACLE_SEED");
    if (seed == nullptr) GTEST_SKIP() << "set ZORLE_ORACLE_SEED to run one more seed";
    const uint64_t s = std::strtoull(seed, nullptr, 10);
    runOracle({s, 8, 4000, false, 50021, 500057});
    runOracle({s, 8, 4000, true, 7, 13});
}

} // namespace
