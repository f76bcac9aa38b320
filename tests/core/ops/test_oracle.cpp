// The semantic oracle: random functions over up to 8 variables built with
// ITE, restriction, both quantifiers and composition, each compared with a
// truth table computed independently with bit masks; equal tables must give
// identical edges and different tables different edges.  The collecting runs
// add small blocks and caches, generations between operations, fortified,
// refreshed and dropped functions, and check the store after every
// collection.
//
// The growing runs switch the tables' growth on from the smallest sizes,
// so that the unique table is rehashed and the ITE table resized many
// times between the operations' steps; after every operation that grew
// the buckets the store is checked, and, where no collection ran in it,
// the order of every chain: nodes that stood in one chain and meet in a
// new one keep their order.
//
// ZORLE_ORACLE_SEED=n runs one more round with seed n.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/invariants.hpp"
#include "support/package.hpp"
#include "support/truth.hpp"
#include "zorle.hpp" // the growth settings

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
    bool growth = false;
};

class Oracle {
public:
    explicit Oracle(const Config &config) : config_(config), random_(config.seed) {}

    void run() {
        zorle_growth.on = config_.growth ? 1 : 0;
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
            const int32_t collections = zorleNodeTable.garbage, buckets = zorleNodeTable.size;
            if (config_.growth) rememberChains();
            operate();
            if (zorleNodeTable.size != buckets) {
                ++growths_;
                // A collection in the same operation may free a node and
                // give its record to a new one, which then is no node of
                // the old chains: the order is compared without one.
                if (zorleNodeTable.garbage == collections) {
                    ++orderChecked_;
                    checkChainsKeptTheirOrder();
                }
                ASSERT_EQ(zt::checkInvariants(), "") << "after growing to " << zorleNodeTable.size << " buckets";
            }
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
        if (config_.growth) {
            EXPECT_GE(growths_, 3) << "the unique table grew too seldom to test its growth";
            if (!config_.collect) {
                EXPECT_GE(orderChecked_, 3) << "too few growths had their chains compared";
            }
            EXPECT_GT(zorleIteCache.size, config_.ite) << "the ITE table never grew";
        } else {
            EXPECT_EQ(zorleNodeTable.size, config_.block);
            EXPECT_EQ(zorleIteCache.size, config_.ite);
        }
        checkAfterCollection();
        Zorle_Exit();
        zorle_growth.on = 0;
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

    // Every chain node with its bucket and its place there.
    void rememberChains() {
        chains_.clear();
        for (int32_t h = 1; h < zorleNodeTable.size; ++h) {
            int32_t place = 0;
            for (const Zorle_Node *n = zorleNodeTable.table[h]; n != nullptr; n = n->next)
                chains_.push_back({n, h, place++});
        }
    }

    // Nodes that shared a chain before the operation and share one now
    // stand in the order they stood in; the collection may have freed some
    // of them and the operation added others, which changes no order.
    void checkChainsKeptTheirOrder() {
        std::unordered_map<const Zorle_Node *, std::pair<int32_t, int32_t>> before;
        for (const Place &p : chains_) before[p.node] = {p.bucket, p.place};
        for (int32_t h = 1; h < zorleNodeTable.size; ++h) {
            std::unordered_map<int32_t, int32_t> lastPlace; // by old bucket
            for (const Zorle_Node *n = zorleNodeTable.table[h]; n != nullptr; n = n->next) {
                const auto it = before.find(n);
                if (it == before.end()) continue;
                const auto [bucket, place] = it->second;
                const auto last = lastPlace.find(bucket);
                ASSERT_TRUE(last == lastPlace.end() || last->second < place)
                    << "bucket " << h << ": nodes of old bucket " << bucket << " out of their order";
                lastPlace[bucket] = place;
            }
        }
    }

    struct Place {
        const Zorle_Node *node;
        int32_t bucket, place;
    };

    Config config_;
    std::mt19937_64 random_;
    std::vector<Function> pool_;
    size_t fixed_ = 0;
    std::vector<Place> chains_;
    int growths_ = 0;
    int orderChecked_ = 0;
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

// From two buckets and a one-entry ITE table up, with and without
// generations and collections between the steps.
TEST(Oracle, WithGrowthFromTheSmallestSizes) {
    for (const Config c : {Config{21, 8, 4000, false, 2, 1, true}, Config{22, 8, 6000, true, 3, 1, true},
                           Config{23, 6, 6000, true, 2, 7, true}})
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
