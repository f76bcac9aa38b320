// collect.cpp -- node lifetime by generations: opening a generation,
// fortifying, and the collector that returns obsolete nodes to the free list.
#include "store.hpp"
#include "walk_stack.hpp"

namespace zorle::core {

void incCounter() noexcept {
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
