// invariants.hpp -- a checker of the whole node store for tests: the unique
// table's chains, canonical form, counts, the free list, the node list and
// the computed table.  Returns a description of the first faults found, or
// an empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_set>

#include "zorle.h"

namespace zt {

struct CheckOptions {
    // Successors lie below their node in the variable order; tests that make
    // nodes directly with arbitrary variables turn this off.
    bool ordered = true;
};

inline std::string checkInvariants(CheckOptions options = {}) {
    std::ostringstream fault;
    const Zorle_NodeTable &nt = zorleNodeTable;
    Zorle_Node *const one = nt.table[nt.size];
    std::unordered_set<const Zorle_Node *> inTable{one};
    std::set<std::tuple<int32_t, const void *, int, const void *>> triples;
    int64_t chainNodes = 0;

    if (nt.table[0] != nullptr) fault << "bucket 0 is not empty; ";
    for (int32_t h = 1; h < nt.size; ++h) {
        Zorle_Node *expectedPrev =
            reinterpret_cast<Zorle_Node *>(reinterpret_cast<char *>(&nt.table[h]) - offsetof(Zorle_Node, next));
        int32_t lastVariable = INT32_MAX;
        for (Zorle_Node *n = nt.table[h]; n != nullptr; n = n->next) {
            if (++chainNodes > nt.generated) {
                fault << "more chain nodes than records; ";
                return fault.str();
            }
            if (n->prev != expectedPrev) fault << "bad prev in bucket " << h << "; ";
            expectedPrev = n;
            if (n->variable > lastVariable) fault << "chain " << h << " out of variable order; ";
            lastVariable = n->variable;
            if (n->thenEdge.mark != 0) fault << "complemented then edge; ";
            if (n->thenEdge.node == n->elseEdge.node && n->thenEdge.mark == n->elseEdge.mark)
                fault << "node with equal successors; ";
            const uint64_t sum = reinterpret_cast<uintptr_t>(n->elseEdge.node) +
                                 reinterpret_cast<uintptr_t>(n->thenEdge.node) +
                                 static_cast<uint64_t>(static_cast<int64_t>(n->variable));
            uint64_t bucket = sum % static_cast<uint64_t>(nt.size);
            if (bucket == 0) bucket = 1;
            if (bucket != static_cast<uint64_t>(h)) fault << "node in the wrong bucket; ";
            if (!triples.insert({n->variable, n->elseEdge.node, n->elseEdge.mark, n->thenEdge.node}).second)
                fault << "duplicate triple; ";
            inTable.insert(n);
        }
    }
    if (chainNodes + 1 != nt.num) fault << "num " << nt.num << " but " << chainNodes << " chain nodes + 1; ";
    if (nt.max < nt.num) fault << "max below num; ";

    // The successors of a live node are live table nodes below it.  An
    // obsolete node may point at records that a collection freed: the
    // boundary node outlives its successors by one collection, and is found
    // again only through the addresses of its triple.
    for (const Zorle_Node *n : inTable) {
        const bool ok = n->count == 0 || n->count == zorleCount;
        if (n == one || !ok) continue;
        for (const Zorle_Edge *s : {&n->elseEdge, &n->thenEdge}) {
            if (inTable.count(s->node) == 0) {
                fault << "successor outside the table; ";
                continue;
            }
            const bool succOk = s->node->count == 0 || s->node->count == zorleCount;
            if (!succOk) fault << "OK node with a successor that is not OK; ";
            if (n->count == 0 && s->node->count != 0) fault << "fortified node with a successor that is not; ";
            if (options.ordered) {
                const Zorle_VariableEntry *vt = zorleVariableTable.table;
                if (vt[s->node->variable].order <= vt[n->variable].order) fault << "successor not below its node; ";
            }
        }
    }

    // Free list: records outside the table; with the table they make up every
    // record of the blocks.
    int64_t freeRecords = 0;
    std::unordered_set<const Zorle_Node *> freeSet;
    for (Zorle_Node *n = zorleFreeNodes; n != nullptr; n = n->list) {
        if (++freeRecords > nt.generated) {
            fault << "free list longer than the records (a cycle?); ";
            return fault.str();
        }
        if (inTable.count(n) != 0) fault << "free record still in the table; ";
        freeSet.insert(n);
    }
    if (chainNodes + freeRecords != nt.generated)
        fault << "chains " << chainNodes << " + free " << freeRecords << " != generated " << nt.generated << "; ";

    // Node list: from its first node to zorleNewNodes through zorleFreshNodes,
    // table nodes only.
    bool passedFresh = false;
    int64_t steps = 0;
    for (Zorle_Node *n = zorleFirstNewNode;; n = n->list) {
        if (n == nullptr || ++steps > nt.generated + 1) {
            fault << "node list does not reach zorleNewNodes; ";
            break;
        }
        if (inTable.count(n) == 0) fault << "node list holds a record outside the table; ";
        if (n == zorleFreshNodes) passedFresh = true;
        if (n == zorleNewNodes) break;
    }
    if (!passedFresh) fault << "zorleFreshNodes is not on the node list; ";

    // No valid computed-table entry names a free record.
    const auto *entries = static_cast<const Zorle_IteEntry *>(zorleIteCache.table);
    for (int32_t i = 0; i < zorleIteCache.size; ++i) {
        const Zorle_IteEntry &e = entries[i];
        if (e.ok != 1) continue;
        if (freeSet.count(e.f) || freeSet.count(e.g) || freeSet.count(e.h) || freeSet.count(e.result.node)) {
            fault << "valid ITE entry " << i << " names a free record; ";
            break;
        }
    }
    return fault.str();
}

} // namespace zt
