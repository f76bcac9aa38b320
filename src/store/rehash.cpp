// rehash.cpp -- the unique table moved into more buckets: no node moves,
// and every chain keeps its order.  Find-or-add's growth calls it at full
// blocks; the companion library's parallel operations, which compile this
// file in, call it between operations, when no worker holds a chain.
#include <cstdint>

#include "store.hpp"

namespace zorle::core {

namespace {

// Links n behind every node of its bucket whose variable is at least n's:
// after the larger variables and at the end of its own variable's run, as
// find-or-add places a node it makes.
inline void append(Zorle_Node **head, Zorle_Node *n) noexcept {
    Zorle_Node *pred = headAsNode(head);
    Zorle_Node *next = *head;
    while (next != nullptr && next->variable >= n->variable) {
        pred = next;
        next = next->next;
    }
    n->prev = pred;
    n->next = next;
    *nextSlot(pred) = n;
    if (next != nullptr) next->prev = n;
}

} // namespace

void rehashUniqueTable(int32_t newSize) {
    Zorle_NodeTable &nodes = zorleNodeTable;
    const int32_t oldSize = nodes.size;
    Zorle_Node **const old = nodes.table;
    auto **grown =
        static_cast<Zorle_Node **>(allocateGrownArray(static_cast<size_t>(newSize) + 1, sizeof(Zorle_Node *), true));
    if (grown == nullptr) return; // the chains stay as they are, only longer
    // The rehash writes all over the array: its pages are made present first.
    prefaultArray(grown, (static_cast<size_t>(newSize) + 1) * sizeof(Zorle_Node *));
    grown[newSize] = old[oldSize];

    // Old chains one after the other, each in its order: nodes of one
    // variable that meet in a new chain keep the order they stood in.  The
    // heads a few buckets ahead are fetched while this chain is moved.
    constexpr int32_t ahead = 8;
    Modulus index;
    for (int32_t h = 1; h < oldSize; ++h) {
        if (h + ahead < oldSize && old[h + ahead] != nullptr) __builtin_prefetch(old[h + ahead]);
        for (Zorle_Node *n = old[h], *next; n != nullptr; n = next) {
            next = n->next;
            append(&grown[bucketFor(index, n->variable, n->elseEdge.node, n->thenEdge.node, newSize)], n);
        }
    }
    nodes.table = grown;
    nodes.size = newSize;
    releaseArray(old);
}

} // namespace zorle::core
