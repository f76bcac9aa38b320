// unique.cpp -- find-or-add over the unique table: the bucket chains, the
// node blocks and the free list, the node list, and refreshing.
//
// The canonical form is made here and nowhere else: no two nodes share a
// (variable, else edge, then edge) triple, no node has equal successors, and
// no then edge is complemented.
#include <cstdint>
#include <cstdlib>

#include "store.hpp"
#include "walk_stack.hpp"

namespace zorle::core {

namespace {

Modulus bucketIndex;

inline uint64_t bucketOf(Zorle_Variable v, const Zorle_Node *e, const Zorle_Node *t, int32_t size) noexcept {
    return bucketFor(bucketIndex, v, e, t, size);
}

} // namespace

Zorle_Edge foaNode(Zorle_Variable v, Zorle_Edge pf, Zorle_Edge pt) {
    const int32_t generation = zorleCount;
    if (ZORLE_UNLIKELY(!isOK(pf.node, generation))) argumentError("ERROR (Zorle_FoaNode): Bad pf\n");
    if (ZORLE_UNLIKELY(!isOK(pt.node, generation))) argumentError("ERROR (Zorle_FoaNode): Bad pt\n");
    return findOrAdd(v, pf, pt);
}

namespace {

// The slow paths of find-or-add live out of line and are reached by tail
// calls, so that the search itself saves no registers.

// The found node is not OK: it comes back fresh.
ZORLE_COLD Zorle_Edge refreshFound(Zorle_Node *n, unsigned char mark) noexcept {
    freshWalk(n);
    return edge(n, mark);
}

Zorle_Edge makeNode(Zorle_Variable v, Zorle_Node *pred, Zorle_Edge elseEdge, Zorle_Node *thenNode,
                    unsigned char resultMark);

// The free list is empty: a further block first.
ZORLE_COLD Zorle_Edge growThenMake(Zorle_Variable v, Zorle_Node *pred, Zorle_Edge elseEdge, Zorle_Node *thenNode,
                                   unsigned char resultMark) {
    growBlocks();
    return makeNode(v, pred, elseEdge, thenNode, resultMark);
}

// Takes the first free record for (v, elseEdge, thenNode), links it into the
// chain behind pred and at the end of the node list.
inline Zorle_Edge makeNode(Zorle_Variable v, Zorle_Node *pred, Zorle_Edge elseEdge, Zorle_Node *thenNode,
                           unsigned char resultMark) {
    Zorle_Node *made = zorleFreeNodes;
    if (ZORLE_UNLIKELY(made == nullptr)) return growThenMake(v, pred, elseEdge, thenNode, resultMark);
    zorleFreeNodes = made->list;

    Zorle_Node **predNext = nextSlot(pred);
    made->prev = pred;
    made->next = *predNext;
    *predNext = made;
    if (made->next != nullptr) made->next->prev = made;

    zorleNewNodes->list = made;
    zorleNewNodes = made;

    made->elseEdge = elseEdge;
    made->thenEdge = edge(thenNode, 0);
    made->variable = v;
    made->count = zorleCount;
    return edge(made, resultMark);
}

// Search the chain: larger variables first, then the run of v in the order
// of creation.  The new node goes behind the last node passed.  The record a
// new node would take is fetched while the chain is read.
inline Zorle_Edge search(Zorle_Variable v, Zorle_Edge elseEdge, Zorle_Node *thenNode, unsigned char resultMark) {
    Zorle_NodeTable &nodes = zorleNodeTable;
    Zorle_Node **head = &nodes.table[bucketOf(v, elseEdge.node, thenNode, nodes.size)];
    if (zorleFreeNodes != nullptr) __builtin_prefetch(zorleFreeNodes, 1);
    Zorle_Node *pred = headAsNode(head);
    Zorle_Node *n = *head;
    int32_t passed = 0;
    while (n != nullptr && n->variable > v) {
        ++passed;
        pred = n;
        n = n->next;
    }
    while (n != nullptr && n->variable == v) {
        if (n->elseEdge.node == elseEdge.node && n->thenEdge.node == thenNode && n->elseEdge.mark == elseEdge.mark &&
            n->thenEdge.mark == 0) {
            bump(nodes.compare, passed);
            if (ZORLE_UNLIKELY(!isOK(n))) return refreshFound(n, resultMark);
            return edge(n, resultMark);
        }
        ++passed;
        pred = n;
        n = n->next;
    }
    bump(nodes.compare, passed);

    bump(nodes.num);
    bump(nodes.add);
    if (nodes.num > nodes.max) nodes.max = nodes.num;
    return makeNode(v, pred, elseEdge, thenNode, resultMark);
}

// The blocks are full: collect when an older generation waits (with
// growth on, when that pays), let the tables grow when growth is on, then
// search.  No chain position is held yet, so the buckets may change here.
ZORLE_COLD Zorle_Edge fullThenSearch(Zorle_Variable v, Zorle_Edge elseEdge, Zorle_Node *thenNode,
                                     unsigned char resultMark) {
    if (!growthOn()) {
        if (zorleFirstNewNode != zorleFreshNodes) garbage();
    } else {
        if (zorleFirstNewNode != zorleFreshNodes && collectAtFullBlocks()) collectAtFullBlocksNow();
        growAtFullBlocks();
    }
    return search(v, elseEdge, thenNode, resultMark);
}

} // namespace

Zorle_Edge findOrAdd(Zorle_Variable v, Zorle_Edge pf, Zorle_Edge pt) {
    Zorle_NodeTable &nodes = zorleNodeTable;
    bump(nodes.foa);
    if (sameEdge(pf, pt)) return pf;

    // A complemented then edge moves to the result: the node stores the
    // complement of both successors and the result is complemented.
    const unsigned char resultMark = pt.mark != 0 ? 1 : 0;
    const unsigned char elseMark = static_cast<unsigned char>(resultMark ? (pf.mark == 0 ? 1 : 0) : pf.mark);
    const Zorle_Edge elseEdge = edge(pf.node, elseMark);

    if (ZORLE_UNLIKELY(nodes.num >= nodes.generated)) return fullThenSearch(v, elseEdge, pt.node, resultMark);
    return search(v, elseEdge, pt.node, resultMark);
}

// Every node reachable from n through nodes that are not OK becomes fresh,
// in the order of a walk that takes the else side first.  The then side of
// a node waits on the walk stack only when it is not OK itself; it is
// looked at again when its turn comes.
void freshWalk(Zorle_Node *n) noexcept {
    static const char outOfMemory[] = "Zorle_Fresh (walk stack): Out of memoy!\n";
    const int32_t generation = zorleCount;
    WalkStack &pending = walkStack;
    const size_t base = pending.size();
    for (;;) {
        while (!isOK(n, generation)) {
            n->count = generation;
            Zorle_Node *const t = n->thenEdge.node;
            if (!isOK(t, generation)) pending.push(t, outOfMemory);
            n = n->elseEdge.node;
        }
        if (pending.size() == base) return;
        n = pending.pop().node;
    }
}

} // namespace zorle::core

extern "C" {

ZORLE_API Zorle_Edge Zorle_FoaNode(Zorle_Variable v, Zorle_Edge pf, Zorle_Edge pt) {
    return zorle::core::foaNode(v, pf, pt);
}

ZORLE_API void Zorle_Fresh(Zorle_Edge f) { zorle::core::fresh(f); }

} // extern "C"
