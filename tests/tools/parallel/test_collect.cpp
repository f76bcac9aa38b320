// test_collect.cpp -- zorle_garbage, the collector on the workers, against
// Zorle_Garbage on the very same store: the store is saved, collected on
// the workers, put back as it was and collected by Zorle_Garbage, and both
// collections must leave the same chains (nodes, order, links), node list,
// free list, counters and computed-table entries.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "queens_rows.hpp"
#include "support/invariants.hpp"
#include "support/package.hpp"
#include "zorle_tools.h"

namespace {

int32_t allCores() { return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency())); }

// What a collection may change, saved so that it can be put back: every
// record in a chain (the collection writes the chains' links and the list
// fields of the nodes it walks), the bucket array, the computed tables and
// the globals.
class SavedStore {
public:
    SavedStore() {
        const Zorle_NodeTable &t = zorleNodeTable;
        buckets_.assign(t.table, t.table + t.size);
        for (int32_t i = 0; i < t.size; ++i)
            for (Zorle_Node *n = t.table[i]; n != nullptr; n = n->next) records_.push_back({n, *n});
        const auto *ite = static_cast<const Zorle_IteEntry *>(zorleIteCache.table);
        ite_.assign(ite, ite + zorleIteCache.size);
        const auto *eax = static_cast<const Zorle_EAxEntry *>(zorleEAxCache.table);
        if (eax != nullptr) eax_.assign(eax, eax + zorleEAxCache.size);
        table_ = t;
        first_ = zorleFirstNewNode;
        fresh_ = zorleFreshNodes;
        newest_ = zorleNewNodes;
        free_ = zorleFreeNodes;
    }
    void restore() const {
        std::copy(buckets_.begin(), buckets_.end(), zorleNodeTable.table);
        for (const auto &[at, record] : records_) *at = record;
        std::copy(ite_.begin(), ite_.end(), static_cast<Zorle_IteEntry *>(zorleIteCache.table));
        std::copy(eax_.begin(), eax_.end(), static_cast<Zorle_EAxEntry *>(zorleEAxCache.table));
        zorleNodeTable = table_;
        zorleFirstNewNode = first_;
        zorleFreshNodes = fresh_;
        zorleNewNodes = newest_;
        zorleFreeNodes = free_;
    }

private:
    std::vector<Zorle_Node *> buckets_;
    std::vector<std::pair<Zorle_Node *, Zorle_Node>> records_;
    std::vector<Zorle_IteEntry> ite_;
    std::vector<Zorle_EAxEntry> eax_;
    Zorle_NodeTable table_{};
    Zorle_Node *first_ = nullptr, *fresh_ = nullptr, *newest_ = nullptr, *free_ = nullptr;
};

// The store as words: each chain (its nodes with their links, stamps and
// contents), the node list from its head to its end, the free list, the
// counters and which computed entries are valid.
std::vector<uintptr_t> image() {
    std::vector<uintptr_t> w;
    const auto word = [&w](const void *p) { w.push_back(reinterpret_cast<uintptr_t>(p)); };
    const Zorle_NodeTable &t = zorleNodeTable;
    for (int32_t i = 0; i < t.size; ++i) {
        w.push_back(static_cast<uintptr_t>(i));
        for (const Zorle_Node *n = t.table[i]; n != nullptr; n = n->next) {
            word(n);
            word(n->prev);
            word(n->elseEdge.node);
            word(n->thenEdge.node);
            w.push_back(n->elseEdge.mark);
            w.push_back(static_cast<uintptr_t>(static_cast<uint32_t>(n->variable)));
            w.push_back(static_cast<uintptr_t>(static_cast<uint32_t>(n->count)));
        }
    }
    w.push_back(0);
    for (const Zorle_Node *n = zorleFirstNewNode; n != zorleNewNodes; n = n->list) word(n);
    word(zorleFreshNodes);
    word(zorleNewNodes);
    w.push_back(0);
    for (const Zorle_Node *n = zorleFreeNodes; n != nullptr; n = n->list) word(n);
    for (const int32_t c : {t.num, t.numf, t.max, t.garbage, t.generated, t.foa, t.add})
        w.push_back(static_cast<uintptr_t>(static_cast<uint32_t>(c)));
    const auto *ite = static_cast<const Zorle_IteEntry *>(zorleIteCache.table);
    for (int32_t i = 0; i < zorleIteCache.size; ++i) w.push_back(ite[i].ok);
    const auto *eax = static_cast<const Zorle_EAxEntry *>(zorleEAxCache.table);
    for (int32_t i = 0; eax != nullptr && i < zorleEAxCache.size; ++i) w.push_back(eax[i].ok);
    return w;
}

// The first place where two images differ, for the message.
std::string firstDifference(const std::vector<uintptr_t> &a, const std::vector<uintptr_t> &b) {
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (at.first == a.end() && at.second == b.end()) return "";
    return "words differ from " + std::to_string(at.first - a.begin()) + " of " + std::to_string(a.size()) + " and " +
           std::to_string(b.size());
}

class ParallelCollect : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        zorle_workers(GetParam());
        // Small blocks and tables: many blocks, chains of several nodes.
        zt::start({20011, 1009, 101});
    }
    void TearDown() override {
        Zorle_Exit();
        zt::restoreDefaults();
        zorle_workers(1);
    }
    // Collects on the workers, puts the store back, collects with
    // Zorle_Garbage, and compares; returns the nodes freed.
    static int32_t expectSameCollections() {
        const int32_t before = zorleNodeTable.num;
        const SavedStore saved;
        zorle_garbage();
        const std::vector<uintptr_t> workers = image();
        const int32_t freed = before - zorleNodeTable.num;
        saved.restore();
        Zorle_Garbage();
        EXPECT_EQ(firstDifference(image(), workers), "");
        return freed;
    }
    static void expectSoundStore() {
        zt::CheckOptions after;
        after.afterCollection = true;
        EXPECT_EQ(zt::checkInvariants(after), "");
    }
};

// An 8-queens board built row by row over several generations, on the
// workers and by Zorle_ITE in turn, with nodes fortified, refreshed and
// selected (a selection survives a collection only where the walk does
// not reach it) between them: tens of thousands of nodes in each
// collection, most of them dead, in runs of dead nodes inside chains.
TEST_P(ParallelCollect, FreesWhatZorleGarbageFreesInItsOrder) {
    const int n = 8;
    std::vector<Zorle_Edge> x;
    for (int i = 0; i < n * n; ++i) x.push_back(Zorle_FoaTerminal(("q" + std::to_string(i)).c_str()));
    const auto at = [&](int r, int c) { return x[static_cast<size_t>(r * n + c)]; };
    zorle_cache *cache = zorle_cache_new(4093);
    Zorle_Edge board = zorle_termTrue;
    for (int r = 0; r < n; ++r) {
        Zorle_Edge row = zorle_termFalse;
        for (int c = 0; c < n; ++c) row = zorle_apply(ZORLE_OP_OR, row, at(r, c));
        board = zorle_apply(ZORLE_OP_AND, board, row);
        for (int c = 0; c < n; ++c) {
            Zorle_Edge none = zorle_termTrue;
            for (int r2 = 0; r2 < n; ++r2)
                for (int c2 = 0; c2 < n; ++c2)
                    if ((r2 == r) != (c2 == c) || (r2 != r && (r2 - c2 == r - c || r2 + c2 == r + c)))
                        none = r % 2 == 0 ? zorle_apply(ZORLE_OP_AND, none, Zorle_NOT(at(r2, c2)))
                                          : Zorle_ITE(none, Zorle_NOT(at(r2, c2)), zorle_termFalse);
            board = zorle_apply(ZORLE_OP_AND, board, zorle_apply(ZORLE_OP_OR, Zorle_NOT(at(r, c)), none));
            if (c == 3) Zorle_Fortify(none);
        }
        // The tools' table holds entries of this generation too.
        zorle_exists(cache, board, at(r, 0));
        if (r == 2) {
            // A node selected where the walk reaches it (dead, freed), and
            // one behind the generation's boundary, which stays.
            Zorle_SelectNode(Zorle_ITE(at(0, 0), Zorle_NOT(at(7, 7)), at(7, 7)));
            // The node made last stands at the boundary, which the walk
            // stops at: one more after the selected one.
            static_cast<void>(Zorle_ITE(at(1, 1), at(6, 6), zorle_termFalse));
            Zorle_IncCounter();
            zorle_fresh(board);
            const Zorle_Edge selected = Zorle_ITE(board, at(0, 1), zorle_termFalse);
            Zorle_SelectNode(selected);
            EXPECT_GT(expectSameCollections(), 1000);
            Zorle_DeselectNode(selected);
            expectSoundStore();
            continue;
        }
        Zorle_IncCounter();
        zorle_fresh(board);
        if (r % 3 == 1) {
            EXPECT_GT(expectSameCollections(), 1000);
            expectSoundStore();
        }
    }
    // Nothing left to collect: both leave the store as it is.
    EXPECT_EQ(expectSameCollections(), 0);
    EXPECT_EQ(zorle_sat_count(board, n * n), 92.0);
    zorle_cache_free(cache);
}

// Between collections on the workers, a sifting (which rebuilds the node
// list), the package's own collection, and a new package run, each after
// operations on the workers that left places on the list: a walk shared
// out from places noted before any of them would walk records that are no
// longer where they were on the list.
TEST_P(ParallelCollect, SharesItsWalkOnlyFromPlacesOnTheList) {
    const int n = 8;
    for (int run = 0; run < 2; ++run) {
        std::vector<Zorle_Edge> x;
        for (int i = 0; i < n * n; ++i) x.push_back(Zorle_FoaTerminal(("q" + std::to_string(i)).c_str()));
        Zorle_Edge board = queensRows(zorle_termTrue, x, n, 0, 2);
        Zorle_IncCounter();
        zorle_fresh(board);
        // Sifted in the first run only: the second's first collection on
        // the workers follows the places of the first run's end.
        if (run == 0) zorle_sift(&board, 1, nullptr);
        board = queensRows(board, x, n, 2, 4);
        Zorle_IncCounter();
        zorle_fresh(board);
        EXPECT_GT(expectSameCollections(), 1000);
        expectSoundStore();
        board = queensRows(board, x, n, 4, 6);
        Zorle_IncCounter();
        zorle_fresh(board);
        Zorle_Garbage();
        board = queensRows(board, x, n, 6, 7);
        Zorle_IncCounter();
        zorle_fresh(board);
        EXPECT_GT(expectSameCollections(), 1000);
        expectSoundStore();
        // The next run begins with places of this one noted.
        board = queensRows(board, x, n, 7, 8);
        Zorle_IncCounter();
        zorle_fresh(board);
        EXPECT_EQ(zorle_sat_count(board, n * n), 92.0);
        Zorle_Exit();
        zt::start({20011, 1009, 101});
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, ParallelCollect, ::testing::Values(1, 2, 4, allCores()),
                         [](const ::testing::TestParamInfo<int32_t> &p) {
                             return std::to_string(p.param) + "workers";
                         });

} // namespace
