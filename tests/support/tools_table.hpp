// tools_table.hpp -- helpers for the tests of the tools that fill the tools'
// computed table: a liveness check of its entries, and a way to use up the
// node records so that the next node made starts a collection.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ops/cache.hpp"
#include "truth.hpp"
#include "zorle.h"

namespace zt {

// No valid entry of the tools' table names a node that is not OK: the
// operands, the result, and the cube of the entries that have one (a vector
// composition's extra word is a serial number).
inline bool cacheNamesOnlyLiveNodes(const zorle_cache &c) {
    auto ok = [](uintptr_t key) {
        const auto *n = reinterpret_cast<const Zorle_Node *>(key & ~uintptr_t{1});
        return n->count == 0 || n->count == zorleCount;
    };
    for (const zorle_cache::Entry &e : c.entries) {
        const zorle_cache::Op op = e.op();
        if (op == zorle_cache::none) continue;
        if (!ok(e.fKey()) || !ok(e.result)) return false;
        if ((op == zorle_cache::relprod || op == zorle_cache::conj || op == zorle_cache::exor) && !ok(e.gKey()))
            return false;
        if ((op == zorle_cache::exists || op == zorle_cache::relprod || op == zorle_cache::restrict) && !ok(e.aux))
            return false;
    }
    return true;
}

// Makes nodes, one per find-or-add, until the records are used up, so that
// the next node made starts a collection (once a generation is opened).
// Call it when no older generation is left, so that it cannot collect.
inline void fillTable() {
    std::vector<Zorle_Edge> pool{zorle_termTrue, zorle_termFalse};
    for (Zorle_Variable v = kMaxVars; v >= 1; --v) {
        std::vector<Zorle_Edge> next = pool;
        for (const Zorle_Edge e : pool)
            for (const Zorle_Edge t : pool) {
                if (zorleNodeTable.num >= zorleNodeTable.generated) return;
                if (e.node != t.node || e.mark != t.mark) next.push_back(Zorle_FoaNode(v, e, t));
            }
        pool = std::move(next);
    }
}

} // namespace zt
