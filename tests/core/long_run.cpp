// long_run.cpp -- a client loop of many operations over many generations
// with a fixed set of fortified functions, as a program of its own:
//
//   zorle-long-run [operations [seed]]
//
// It checks, and prints the figures of, what a long-running client relies
// on: the fortified functions keep their truth tables; a collection right
// after a new generation leaves exactly the fortified nodes, the refreshed
// ones and the boundary node; a further block is only allocated when the
// nodes that must live fill the blocks, so that num and blocknumber stay
// bounded however long the loop runs.  Exits with status 1 on the first
// fault.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/invariants.hpp"
#include "support/truth.hpp"
#include "zorle.h"

namespace {

constexpr int kVariables = zt::kMaxVars;
constexpr int kFortified = 16; // the functions that live for the whole run
constexpr size_t kPool = 32;   // intermediate results of one generation
constexpr int32_t kBlock = 2003;

struct Function {
    Zorle_Edge edge;
    zt::Table table;
};

[[noreturn]] void fault(long operation, const std::string &what) {
    std::fprintf(stderr, "long run: fault after %ld operations: %s\n", operation, what.c_str());
    std::exit(1);
}

class LongRun {
public:
    LongRun(long operations, uint64_t seed) : operations_(operations), random_(seed) {}

    void run() {
        zorleBlockSize = kBlock;
        zorleIteCacheSize = 4093;
        zorleEAxCacheSize = 0;
        Zorle_Init();
        for (int v = 1; v <= kVariables; ++v)
            variables_.push_back({Zorle_FoaTerminal(("x" + std::to_string(v)).c_str()), zt::variableTable(v)});

        // The fixed set: functions of some size, made once and fortified.
        pool_ = variables_;
        while (fortified_.size() < kFortified) {
            const Function f = operate();
            pool_.push_back(f);
            if (Zorle_NodeNumber(f.edge) < 8) continue;
            Zorle_Fortify(f.edge);
            fortified_.push_back(f);
        }
        newGeneration(0);

        long generations = 0, collectionsChecked = 0;
        int32_t blocksAtTenth = 0;
        for (done_ = 0; done_ < operations_;) {
            const int32_t blocks = zorleNodeTable.blocknumber;
            const long length = 200 + static_cast<long>(pick(1800));
            for (long i = 0; i < length && done_ < operations_; ++i, ++done_) {
                const Function r = operate();
                if (done_ % 8 == 0 && zt::tableOf(r.edge) != r.table) fault(done_, "wrong result");
                if (pool_.size() < kPool)
                    pool_.push_back(r);
                else
                    pool_[pick(kPool)] = r;
            }
            checkGrowth(blocks);
            if (done_ >= operations_ / 10 && blocksAtTenth == 0) blocksAtTenth = zorleNodeTable.blocknumber;
            ++generations;
            newGeneration(pick(4));
            if (generations % 4 == 0) {
                checkCollection();
                ++collectionsChecked;
            }
            for (const Function &f : fortified_)
                if (!Zorle_isOK(f.edge) || zt::tableOf(f.edge) != f.table) fault(done_, "a fortified function changed");
            if (generations % 64 == 0) {
                const std::string faults = zt::checkInvariants();
                if (!faults.empty()) fault(done_, faults);
            }
        }
        const std::string faults = zt::checkInvariants();
        if (!faults.empty()) fault(done_, faults);

        std::printf("long run: %ld operations, %ld generations, %d collections (%ld checked after a new generation), "
                    "%d fortified functions of %d nodes in all\n",
                    done_, generations, zorleNodeTable.garbage, collectionsChecked, kFortified, zorleNodeTable.numf);
        std::printf("long run: peak num %d, num now %d, blocks of %d records: %d after a tenth of the run, %d at its "
                    "end; the most nodes that had to live at one time %lld\n",
                    zorleNodeTable.max, zorleNodeTable.num, kBlock, blocksAtTenth, zorleNodeTable.blocknumber,
                    static_cast<long long>(mostLive_));
        std::printf("long run: ITE computed table %d hits of %d lookups, %d overwrites\n", zorleIteCache.find,
                    zorleIteCache.search, zorleIteCache.overwrite);
        Zorle_Exit();
    }

private:
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

    Function any() {
        const size_t n = fortified_.size() + pool_.size();
        const size_t i = pick(n);
        Function f = i < fortified_.size() ? fortified_[i] : pool_[i - fortified_.size()];
        if (pick(2) != 0) f = {Zorle_NOT(f.edge), ~f.table};
        return f;
    }
    int variable() { return 1 + static_cast<int>(pick(kVariables)); }

    Function operate() {
        const Function f = any();
        switch (pick(10)) {
        case 0: {
            const int v = variable();
            const bool value = pick(2) != 0;
            return {Zorle_Restrict(f.edge, v, value), zt::restrict(f.table, v, value)};
        }
        case 1: {
            const int v = variable();
            return {Zorle_E(f.edge, v), zt::exists(f.table, v)};
        }
        case 2: {
            const int v = variable();
            return {Zorle_A(f.edge, v), zt::forall(f.table, v)};
        }
        case 3: {
            const int v = variable();
            const Function g = any();
            return {Zorle_Compose(f.edge, v, g.edge), zt::compose(f.table, v, g.table)};
        }
        default: {
            const Function g = any(), h = any();
            return {Zorle_ITE(f.edge, g.edge, h.edge), zt::ite(f.table, g.table, h.table)};
        }
        }
    }

    // Opens a new generation and carries some results over.  The pool
    // starts again from the variables and the carried ones.
    void newGeneration(size_t carry) {
        std::vector<Function> carried;
        for (size_t i = 0; i < carry && !pool_.empty(); ++i) carried.push_back(pool_[pick(pool_.size())]);
        Zorle_IncCounter();
        for (const Function &f : carried) Zorle_Fresh(f.edge);
        pool_ = variables_;
        pool_.insert(pool_.end(), carried.begin(), carried.end());
        carried_ = carried;
    }

    // Right after a new generation, a collection keeps exactly the fortified
    // nodes, the nodes of the carried functions and the boundary node.
    void checkCollection() {
        std::unordered_set<const Zorle_Node *> live;
        for (const Function &f : carried_) {
            std::vector<const Zorle_Node *> stack{f.edge.node};
            while (!stack.empty()) {
                const Zorle_Node *n = stack.back();
                stack.pop_back();
                if (n == nullptr || n->count == 0 || !live.insert(n).second) continue;
                stack.push_back(n->elseEdge.node);
                stack.push_back(n->thenEdge.node);
            }
        }
        const Zorle_Node *boundary = zorleFreshNodes;
        Zorle_Garbage();
        const int64_t expected =
            zorleNodeTable.numf + static_cast<int64_t>(live.size()) + (zt::isLive(boundary) ? 0 : 1);
        if (zorleNodeTable.num != expected)
            fault(done_, "a collection kept " + std::to_string(zorleNodeTable.num) + " nodes, not " +
                             std::to_string(expected));
        const std::string faults = zt::checkInvariants({.afterCollection = true});
        if (!faults.empty()) fault(done_, faults);
    }

    // At the end of a generation: when it allocated a block, the records
    // then in use were all needed, fortified, of this generation or the
    // boundary node; so the blocks hold at most those plus one block.
    void checkGrowth(int32_t blocksBefore) {
        int64_t thisGeneration = 0;
        for (int32_t h = 1; h < zorleNodeTable.size; ++h)
            for (const Zorle_Node *n = zorleNodeTable.table[h]; n != nullptr; n = n->next)
                thisGeneration += n->count == zorleCount;
        mostLive_ = std::max(mostLive_, zorleNodeTable.numf + thisGeneration);
        if (zorleNodeTable.blocknumber == blocksBefore) return;
        const int64_t bound = zorleNodeTable.numf + thisGeneration + kBlock - 1;
        if (zorleNodeTable.generated > bound)
            fault(done_, "a block was added while collectable nodes filled the others: " +
                             std::to_string(zorleNodeTable.generated) + " records for at most " +
                             std::to_string(bound));
    }

    long operations_;
    long done_ = 0;
    std::mt19937_64 random_;
    std::vector<Function> variables_;
    std::vector<Function> fortified_;
    std::vector<Function> pool_;
    std::vector<Function> carried_;
    int64_t mostLive_ = 0;
};

} // namespace

int main(int argc, char **argv) {
    const long operations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    if (operations < 1) {
        std::fprintf(stderr, "usage: zorle-long-run [operations [seed]]\n");
        return 2;
    }
    LongRun(operations, seed).run();
    std::printf("long run: passed\n");
    return 0;
}
