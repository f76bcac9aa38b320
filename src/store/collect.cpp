// collect.cpp -- node lifetime by generations: opening a generation (and
// renumbering the stamps before the counter would wrap), fortifying, and the
// collector that returns obsolete nodes to the free list.
#include "store.hpp"
#include "walk_stack.hpp"

namespace zorle::core {

namespace {

// The stamps begin again from small numbers before zorleCount would pass
// INT32_MAX, where it would turn negative and read as a selection.  Every
// node of the table lies in a bucket chain, the constant node in its own
// slot; each keeps its state: fortified stays 0, fresh becomes 2, every
// obsolete stamp becomes 1, and a selected node's stamp holds the complement
// of its renumbered one.  The node list and its boundaries stay as they are,
// so the collector and find-or-add go on as before.
//
// Free records keep stale stamps, which may equal a later generation.  That
// is safe: a free record lies in no chain and on no node list, so no search,
// collection or walk reaches it; the computed tables' entries that name it
// were made invalid before it was freed and are not read until they are
// overwritten; and find-or-add stamps a record afresh when it takes it.
ZORLE_COLD void renumberGenerations() noexcept {
    constexpr int32_t obsolete = 1, fresh = 2;
    const int32_t generation = zorleCount;
    const auto renumbered = [generation](int32_t stamp) {
        return stamp == 0 ? 0 : stamp == generation ? fresh : obsolete;
    };
    const auto renumber = [&renumbered](Zorle_Node *n) {
        n->count = n->count < 0 ? ~renumbered(~n->count) : renumbered(n->count);
    };
    for (int32_t i = 0; i < zorleNodeTable.size; ++i)
        for (Zorle_Node *n = zorleNodeTable.table[i]; n != nullptr; n = n->next) renumber(n);
    renumber(constantNode());
    zorleCount = fresh;
}

} // namespace

void incCounter() noexcept {
    if (ZORLE_UNLIKELY(zorleCount == INT32_MAX)) renumberGenerations();
    bump(zorleCount);
    zorleFreshNodes = zorleNewNodes;
}

// Every node reachable from f through nodes that are not fortified becomes
// fortified, in the order of a walk that takes the else side first; the
// then side waits on the walk stack only when it is not fortified itself.
void fortify(Zorle_Edge f) noexcept {
    static const char outOfMemory[] = "Zorle_Fortify (walk stack): Out of memoy!\n";
    WalkStack &pending = walkStack;
    const size_t base = pending.size();
    Zorle_Node *n = f.node;
    for (;;) {
        while (n->count != 0) {
            n->count = 0;
            bump(zorleNodeTable.numf);
            Zorle_Node *const t = n->thenEdge.node;
            if (t->count != 0) pending.push(t, outOfMemory);
            n = n->elseEdge.node;
        }
        if (pending.size() == base) return;
        n = pending.pop().node;
    }
}

// Examines the node list from its head up to the generation boundary:
// fortified nodes leave the list for good, fresh ones move to its end, and
// all others are unlinked from their chains and pushed on the free list.
// The computed tables drop their stale entries first.
void garbage() {
    if (zorleFirstNewNode == zorleFreshNodes) return;
    bump(zorleNodeTable.garbage);
    for (Zorle_CacheListNode *c = zorleCacheList; c != nullptr; c = c->next) c->gc();

    const int32_t generation = zorleCount;
    Zorle_Node *const boundary = zorleFreshNodes;
    Zorle_Node *tail = zorleNewNodes;
    Zorle_Node *freeList = zorleFreeNodes;
    int32_t freed = 0;
    Zorle_Node *n = zorleFirstNewNode;
    while (n != boundary) {
        Zorle_Node *const successor = n->list;
        if (n->count == 0) {
            // leaves the node list; stays in its chain for good
        } else if (n->count == generation) {
            tail->list = n;
            tail = n;
        } else {
            unlinkFromChain(n);
            n->list = freeList;
            freeList = n;
            ++freed;
        }
        n = successor;
    }
    zorleFirstNewNode = boundary;
    zorleNewNodes = tail;
    zorleFreeNodes = freeList;
    bump(zorleNodeTable.num, -freed);
}

} // namespace zorle::core

extern "C" {

ZORLE_API void Zorle_IncCounter(void) { zorle::core::incCounter(); }

ZORLE_API void Zorle_Fortify(Zorle_Edge f) { zorle::core::fortify(f); }

ZORLE_API void Zorle_Garbage(void) { zorle::core::garbage(); }

} // extern "C"
