// invariants.hpp -- a checker of the whole node store for tests: the unique
// table's chains and canonical form, the counts, the node records of every
// block and where each of them is (a chain or the free list), the node list,
// the variables' nodes and the entries of both computed tables.  Returns a
// description of the faults found (each kind once, with its first place), or
// an empty string.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zorle.h"

namespace zt {

struct CheckOptions {
    // Nodes were made through the operations only: every node's variable
    // names an entry of the variable table, successors lie below their node
    // in the variable order, and numf counts the fortified nodes.  Tests that
    // make nodes directly with arbitrary variables turn this off.
    bool ordered = true;
    // A collection has run since the last Zorle_IncCounter: no valid entry of
    // either computed table names a node that is not OK.
    bool afterCollection = false;
    // Fortified nodes that a reordering freed: numf counted them.
    int64_t fortifiedFreed = 0;
};

// Collects fault descriptions, each kind once with the detail of its first
// occurrence.
class Faults {
public:
    void add(const std::string &kind, const std::string &detail = "") {
        if (!seen_.insert(kind).second) return;
        text_ += kind;
        if (!detail.empty()) text_ += " (" + detail + ")";
        text_ += "; ";
    }
    const std::string &str() const { return text_; }
    bool any() const { return !seen_.empty(); }

private:
    std::set<std::string> seen_;
    std::string text_;
};

inline bool isLive(const Zorle_Node *n) { return n->count == 0 || n->count == zorleCount; }

inline std::string describe(const void *p) {
    std::ostringstream s;
    s << p;
    return s.str();
}

inline std::string checkInvariants(CheckOptions options = {}) {
    Faults fault;
    const Zorle_NodeTable &nt = zorleNodeTable;
    if (nt.table == nullptr || nt.size < 2 || nt.blocktable == nullptr) return "the package is not started; ";
    Zorle_Node *const one = nt.table[nt.size];
    const Zorle_VariableEntry *const vt = zorleVariableTable.table;
    const int32_t variables = zorleVariableTable.size;
    auto orderOf = [&](Zorle_Variable v) { return vt[v].order; };

    // ---- the constant node --------------------------------------------------
    if (one == nullptr || one != zorle_termTrue.node || zorle_termTrue.mark != 0 || zorle_termFalse.node != one ||
        zorle_termFalse.mark != 1)
        return "the constant edges do not name the constant node; ";
    if (one->variable != 0 || one->count != 0 || one->elseEdge.node != nullptr || one->thenEdge.node != nullptr)
        fault.add("the constant node changed");

    // ---- chains ---------------------------------------------------------------
    std::unordered_set<const Zorle_Node *> inTable{one};
    std::set<std::tuple<int32_t, const void *, int, const void *>> triples;
    int64_t chainNodes = 0;
    int64_t fortified = 1; // the constant node
    if (nt.table[0] != nullptr) fault.add("bucket 0 is not empty");
    for (int32_t h = 1; h < nt.size; ++h) {
        Zorle_Node *expectedPrev =
            reinterpret_cast<Zorle_Node *>(reinterpret_cast<char *>(&nt.table[h]) - offsetof(Zorle_Node, next));
        int32_t lastVariable = INT32_MAX;
        for (Zorle_Node *n = nt.table[h]; n != nullptr; n = n->next) {
            if (++chainNodes > nt.generated) {
                fault.add("more chain nodes than records (a cycle?)", "bucket " + std::to_string(h));
                return fault.str();
            }
            if (!inTable.insert(n).second) fault.add("a node in two chains or twice in one");
            if (n->prev != expectedPrev) fault.add("bad prev", "bucket " + std::to_string(h));
            expectedPrev = n;
            if (n->variable > lastVariable) fault.add("chain out of variable order", "bucket " + std::to_string(h));
            lastVariable = n->variable;
            if (n->count == 0) ++fortified;
            if (n->count < 0) fault.add("a node left selected");
            if (n->thenEdge.mark != 0) fault.add("complemented then edge");
            if (n->thenEdge.node == n->elseEdge.node && n->thenEdge.mark == n->elseEdge.mark)
                fault.add("node with equal successors");
            if (options.ordered && (n->variable < 1 || n->variable >= variables))
                fault.add("a node's variable is not a variable", std::to_string(n->variable));
            const uint64_t sum = reinterpret_cast<uintptr_t>(n->elseEdge.node) +
                                 reinterpret_cast<uintptr_t>(n->thenEdge.node) +
                                 static_cast<uint64_t>(static_cast<int64_t>(n->variable));
            uint64_t bucket = sum % static_cast<uint64_t>(nt.size);
            if (bucket == 0) bucket = 1;
            if (bucket != static_cast<uint64_t>(h)) fault.add("node in the wrong bucket");
            if (!triples.insert({n->variable, n->elseEdge.node, n->elseEdge.mark, n->thenEdge.node}).second)
                fault.add("two nodes share a triple", "bucket " + std::to_string(h));
        }
    }
    if (chainNodes + 1 != nt.num)
        fault.add("num is not the chain nodes plus the constant",
                  std::to_string(nt.num) + " for " + std::to_string(chainNodes) + " chain nodes");
    if (nt.max < nt.num) fault.add("max below num");
    if (options.ordered && fortified + options.fortifiedFreed != nt.numf)
        fault.add("numf is not the number of fortified nodes",
                  std::to_string(nt.numf) + " for " + std::to_string(fortified));

    // ---- successors -----------------------------------------------------------
    // The successors of a live node are live table nodes below it.  An
    // obsolete node may point at records that a collection freed: the
    // boundary node outlives its successors by one collection, and is found
    // again only through the addresses of its triple.
    for (const Zorle_Node *n : inTable) {
        if (n == one || !isLive(n)) continue;
        for (const Zorle_Edge *s : {&n->elseEdge, &n->thenEdge}) {
            if (inTable.count(s->node) == 0) {
                fault.add("a live node's successor is not in the table");
                continue;
            }
            if (!isLive(s->node)) fault.add("a live node with a successor that is not OK");
            if (n->count == 0 && s->node->count != 0) fault.add("a fortified node with a successor that is not");
            if (options.ordered && orderOf(s->node->variable) <= orderOf(n->variable))
                fault.add("a successor not below its node");
        }
    }

    // ---- variables ------------------------------------------------------------
    if (vt == nullptr || variables < 1 || vt[0].term.node != nullptr) fault.add("bad variable table entry 0");
    for (Zorle_Variable v = 1; v < variables; ++v) {
        const Zorle_Edge t = vt[v].term;
        if (inTable.count(t.node) == 0) {
            fault.add("a variable's node is not in the table", std::to_string(v));
            continue;
        }
        if (t.mark != 0 || t.node->variable != v || t.node->count != 0 || t.node->thenEdge.node != one ||
            t.node->thenEdge.mark != 0 || t.node->elseEdge.node != one || t.node->elseEdge.mark != 1)
            fault.add("a variable's node is not the fortified node of the variable alone", std::to_string(v));
    }
    // The orders are a permutation of 0 .. variables - 2, and the constant's
    // lies below all of them (a reordering may have changed the order of
    // creation).
    if (vt != nullptr && variables >= 1) {
        std::vector<char> level(static_cast<size_t>(variables), 0);
        if (orderOf(0) != variables - 1) fault.add("the constant's order is not the number of variables");
        for (Zorle_Variable v = 1; v < variables; ++v) {
            const int32_t o = orderOf(v);
            if (o < 0 || o >= variables - 1 || level[static_cast<size_t>(o)]++ != 0)
                fault.add("the variable orders are not a permutation", std::to_string(v));
        }
    }

    // ---- free list ------------------------------------------------------------
    std::unordered_set<const Zorle_Node *> freeSet;
    for (Zorle_Node *n = zorleFreeNodes; n != nullptr; n = n->list) {
        if (!freeSet.insert(n).second || static_cast<int64_t>(freeSet.size()) > nt.generated) {
            fault.add("the free list runs in a cycle");
            break;
        }
        if (inTable.count(n) != 0) fault.add("a free record is still in the table");
    }

    // ---- records --------------------------------------------------------------
    // Every record of the blocks is a chain node or free, exactly once.  Block
    // sizes are not recorded; a block's records, counted by their place
    // behind its start, must be its first k records with no gap, and the
    // counts must add up to generated.
    if (nt.blocknumber < 1) fault.add("no node block");
    std::vector<const char *> starts;
    for (int32_t i = 0; i < nt.blocknumber && i < 1 << 20; ++i)
        starts.push_back(reinterpret_cast<const char *>(nt.blocktable[i]));
    std::sort(starts.begin(), starts.end());
    if (std::adjacent_find(starts.begin(), starts.end()) != starts.end()) fault.add("a block listed twice");
    std::unordered_map<const char *, std::pair<int64_t, int64_t>> perBlock; // records, highest index
    auto place = [&](const Zorle_Node *n, const char *where) {
        const char *p = reinterpret_cast<const char *>(n);
        auto it = std::upper_bound(starts.begin(), starts.end(), p);
        if (n == one || it == starts.begin()) {
            fault.add(std::string(where) + " record outside the blocks", describe(n));
            return;
        }
        --it;
        const auto offset = static_cast<size_t>(p - *it);
        if (offset % sizeof(Zorle_Node) != 0) {
            fault.add(std::string(where) + " record not on a record boundary", describe(n));
            return;
        }
        auto &b = perBlock[*it];
        b.first += 1;
        b.second = std::max(b.second, static_cast<int64_t>(offset / sizeof(Zorle_Node)));
    };
    for (const Zorle_Node *n : inTable)
        if (n != one) place(n, "a chain");
    for (const Zorle_Node *n : freeSet) place(n, "a free");
    int64_t records = 0;
    for (const auto &[start, b] : perBlock) {
        if (b.first != b.second + 1) fault.add("a block has records that are neither in a chain nor free");
        records += b.first;
    }
    if (chainNodes + static_cast<int64_t>(freeSet.size()) != nt.generated || records != nt.generated)
        fault.add("chains and free list do not account for every record", std::to_string(chainNodes) + " + " +
                                                                              std::to_string(freeSet.size()) +
                                                                              " != " + std::to_string(nt.generated));

    // ---- node list -------------------------------------------------------------
    // From zorleFirstNewNode through list to zorleNewNodes, each table node
    // once; behind zorleFreshNodes only nodes of the current generation or
    // fortified ones; a table node off the list is fortified.
    std::unordered_set<const Zorle_Node *> onList;
    bool passedFresh = false;
    for (Zorle_Node *n = zorleFirstNewNode;; n = n->list) {
        if (n == nullptr) {
            fault.add("the node list does not reach zorleNewNodes");
            break;
        }
        if (!onList.insert(n).second) {
            fault.add("the node list runs in a cycle");
            break;
        }
        if (inTable.count(n) == 0) fault.add("the node list holds a record outside the table", describe(n));
        if (passedFresh && !isLive(n)) fault.add("an obsolete node behind zorleFreshNodes");
        if (n == zorleFreshNodes) passedFresh = true;
        if (n == zorleNewNodes) break;
    }
    if (!passedFresh) fault.add("zorleFreshNodes is not on the node list");
    for (const Zorle_Node *n : inTable)
        if (onList.count(n) == 0 && n->count != 0) fault.add("a node off the node list is not fortified");

    // ---- computed tables ------------------------------------------------------
    // A valid entry names table nodes only: the collector drops entries before
    // it frees their nodes.  After a collection in this generation every
    // valid entry names OK nodes.
    auto checkEntryNode = [&](const Zorle_Node *n, const std::string &what) {
        if (freeSet.count(n) != 0)
            fault.add(what + " names a free record");
        else if (inTable.count(n) == 0)
            fault.add(what + " names a record outside the table", describe(n));
        else if (options.afterCollection && !isLive(n))
            fault.add(what + " names a node that is not OK after a collection");
    };
    const auto *ite = static_cast<const Zorle_IteEntry *>(zorleIteCache.table);
    for (int32_t i = 0; i < zorleIteCache.size; ++i) {
        const Zorle_IteEntry &e = ite[i];
        if (e.ok > 1) fault.add("an ITE entry's ok is neither 0 nor 1");
        if (e.ok != 1) continue;
        for (const Zorle_Node *n : {e.f, e.g, e.h, e.result.node}) checkEntryNode(n, "a valid ITE entry");
    }
    const auto *eax = static_cast<const Zorle_EAxEntry *>(zorleEAxCache.table);
    for (int32_t i = 0; i < zorleEAxCache.size; ++i) {
        const Zorle_EAxEntry &e = eax[i];
        if (e.ok != 1) continue;
        for (const Zorle_Node *n : {e.f, e.result.node}) checkEntryNode(n, "a valid quantification entry");
    }
    return fault.str();
}

} // namespace zt
