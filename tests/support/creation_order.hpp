// creation_order.hpp -- a watcher of the order in which nodes are made, for
// the one chain property that a look at the store alone cannot check: the
// nodes of one variable in a chain stand in the order of their making.
//
// Find-or-add appends every node it makes to the node list, and nothing but
// a collection moves a node on that list.  So the nodes made since the last
// observation are those behind the list's old end, in the order of their
// making; when a collection ran in between, a node there that was known
// before with the same triple was either moved or freed and made again, and
// is no longer tracked.  observe() must follow every call that can make
// nodes, and must come at least once between two Zorle_IncCounter calls that
// have such calls between them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "invariants.hpp"
#include "zorle.h"

namespace zt {

class CreationOrder {
public:
    // Records what was made since the last call and checks every chain's runs.
    // Returns the faults found, or an empty string.
    std::string observe() {
        Faults fault;
        const Zorle_NodeTable &nt = zorleNodeTable;
        for (Zorle_Node *n = zorleFreeNodes; n != nullptr; n = n->list) known_.erase(n);

        if (tail_ == nullptr) {
            // The first observation: what exists already is not tracked.
            forEachChainNode([&](Zorle_Node *n) { known_[n] = made(n, 0); });
        } else {
            const bool collected = nt.garbage != garbage_;
            bool behind = false;
            int64_t steps = 0;
            for (Zorle_Node *n = zorleFirstNewNode; n != nullptr && ++steps <= nt.generated + 1; n = n->list) {
                if (behind) {
                    auto it = known_.find(n);
                    if (it == known_.end() || !sameTriple(it->second, n))
                        known_[n] = made(n, next_++);
                    else if (collected)
                        it->second.sequence = 0;
                    else
                        fault.add("a node moved on the node list without a collection");
                }
                if (n == tail_) behind = true;
                if (n == zorleNewNodes) break;
            }
            if (!behind) fault.add("the node list lost its former last node");
        }
        tail_ = zorleNewNodes;
        garbage_ = nt.garbage;

        // Runs of one variable: tracked nodes in increasing order of making.
        Zorle_Variable run = -1;
        uint64_t last = 0;
        Zorle_Node *previous = nullptr;
        forEachChainNode([&](Zorle_Node *n) {
            if (previous == nullptr || n->prev != previous || n->variable != run) {
                run = n->variable;
                last = 0;
            }
            previous = n;
            auto it = known_.find(n);
            if (it == known_.end() || !sameTriple(it->second, n)) {
                fault.add("a chain node that never came onto the node list");
                return;
            }
            const uint64_t s = it->second.sequence;
            if (s == 0) return;
            if (s < last) fault.add("a run of one variable out of the order of making");
            last = s;
        });
        return fault.str();
    }

    // Forgets every node: the next observation starts afresh.  For after a
    // reordering, which rebuilds the chains and the node list.
    void reset() {
        known_.clear();
        tail_ = nullptr;
    }

    // Nodes whose place in the order of making is known.
    size_t tracked() const {
        size_t n = 0;
        for (const auto &[node, m] : known_) n += m.sequence != 0;
        return n;
    }

private:
    struct Made {
        uint64_t sequence; // 0: not tracked
        Zorle_Variable variable;
        const Zorle_Node *elseNode;
        unsigned char elseMark;
        const Zorle_Node *thenNode;
    };

    static Made made(const Zorle_Node *n, uint64_t sequence) {
        return {sequence, n->variable, n->elseEdge.node, n->elseEdge.mark, n->thenEdge.node};
    }
    static bool sameTriple(const Made &m, const Zorle_Node *n) {
        return m.variable == n->variable && m.elseNode == n->elseEdge.node && m.elseMark == n->elseEdge.mark &&
               m.thenNode == n->thenEdge.node;
    }
    // Bounded by the record count, so that a chain in a cycle ends the walk.
    template <class F>
    static void forEachChainNode(F f) {
        int64_t budget = static_cast<int64_t>(zorleNodeTable.generated);
        for (int32_t h = 1; h < zorleNodeTable.size; ++h)
            for (Zorle_Node *n = zorleNodeTable.table[h]; n != nullptr && budget-- > 0; n = n->next) f(n);
    }

    std::unordered_map<const Zorle_Node *, Made> known_;
    uint64_t next_ = 1;
    Zorle_Node *tail_ = nullptr;
    int32_t garbage_ = 0;
};

} // namespace zt
