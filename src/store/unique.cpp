// unique.cpp -- find-or-add over the unique table: the bucket chains, the
// node blocks and the free list, the node list, and refreshing.
//
// The canonical form is made here and nowhere else: no two nodes share a
// (variable, else edge, then edge) triple, no node has equal successors, and
// no then edge is complemented.
#include <cstdint>
#include <cstdlib>

#include "store.hpp"

namespace zorle::core {

namespace {

// Allocates a further block of zorleBlockSize records, read at this moment,
// and makes it the free list.
ZORLE_COLD void growBlocks() {
    const int32_t records = zorleBlockSize;
    if (records < 1) configurationError("Zorle_FoaNode", "zorleBlockSize", 1, records);
    static const char outOfMemory[] = "\nZORLE (Zorle_FoaNode): Out of memory error!\n";

    auto *block = static_cast<Zorle_Node *>(allocateArray(static_cast<size_t>(records), sizeof(Zorle_Node), false));
    if (block == nullptr) nodeMemoryError(outOfMemory);
    zorleFreeNodes = block;
    bump(zorleNodeTable.blocknumber);
    auto *blocks = static_cast<Zorle_Node **>(std::realloc(
        zorleNodeTable.blocktable, static_cast<size_t>(zorleNodeTable.blocknumber) * sizeof(Zorle_Node *)));
    if (blocks == nullptr) nodeMemoryError(outOfMemory);
    zorleNodeTable.blocktable = blocks;
    blocks[zorleNodeTable.blocknumber - 1] = block;
    linkRecords(block, records);
    bump(zorleNodeTable.generated, records);
}

Modulus bucketIndex;

// The bucket of a triple: the sum of both node addresses and the variable
// modulo the bucket count, with wrap-around; bucket 0 is never used.
inline uint64_t bucketOf(Zorle_Variable v, const Zorle_Node *e, const Zorle_Node *t, int32_t size) noexcept {
    const uint64_t sum = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e)) +
                         static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t)) +
                         static_cast<uint64_t>(static_cast<int64_t>(v));
    const uint64_t h = bucketIndex.reduce(sum, static_cast<uint64_t>(size));
    return h == 0 ? 1 : h;
}

} // namespace

Zorle_Edge foaNode(Zorle_Variable v, Zorle_Edge pf, Zorle_Edge pt) {
    const int32_t generation = zorleCount;
    if (ZORLE_UNLIKELY(!isOK(pf.node, generation))) argumentError("ERROR (Zorle_FoaNode): Bad pf\n");
    if (ZORLE_UNLIKELY(!isOK(pt.node, generation))) argumentError("ERROR (Zorle_FoaNode): Bad pt\n");
    return findOrAdd(v, pf, pt);
}

Zorle_Edge findOrAdd(Zorle_Variable v, Zorle_Edge pf, Zorle_Edge pt) {
    const int32_t generation = zorleCount;
    Zorle_NodeTable &nodes = zorleNodeTable;
    bump(nodes.foa);
    if (sameEdge(pf, pt)) return pf;

    // A complemented then edge moves to the result: the node stores the
    // complement of both successors and the result is complemented.
    const unsigned char resultMark = pt.mark != 0 ? 1 : 0;
    const unsigned char elseMark = static_cast<unsigned char>(resultMark ? (pf.mark == 0 ? 1 : 0) : pf.mark);

    if (nodes.num >= nodes.generated && zorleFirstNewNode != zorleFreshNodes) garbage();

    // Search the chain: larger variables first, then the run of v in the
    // order of creation.  The new node goes behind the last node passed.
    // The record a new node would take is fetched while the chain is read.
    Zorle_Node **head = &nodes.table[bucketOf(v, pf.node, pt.node, nodes.size)];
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
        if (n->elseEdge.node == pf.node && n->thenEdge.node == pt.node && n->elseEdge.mark == elseMark &&
            n->thenEdge.mark == 0) {
            bump(nodes.compare, passed);
            const Zorle_Edge found = edge(n, resultMark);
            if (!isOK(n, generation)) fresh(found);
            return found;
        }
        ++passed;
        pred = n;
        n = n->next;
    }
    bump(nodes.compare, passed);

    bump(nodes.num);
    bump(nodes.add);
    if (nodes.num > nodes.max) nodes.max = nodes.num;
    if (zorleFreeNodes == nullptr) growBlocks();
    Zorle_Node *made = zorleFreeNodes;
    zorleFreeNodes = made->list;

    Zorle_Node **predNext = nextSlot(pred);
    made->prev = pred;
    made->next = *predNext;
    *predNext = made;
    if (made->next != nullptr) made->next->prev = made;

    zorleNewNodes->list = made;
    zorleNewNodes = made;

    made->elseEdge = edge(pf.node, elseMark);
    made->thenEdge = edge(pt.node, 0);
    made->variable = v;
    made->count = generation;
    return edge(made, resultMark);
}

void fresh(Zorle_Edge f) noexcept {
    const int32_t generation = zorleCount;
    Zorle_Node *n = f.node;
    while (!isOK(n, generation)) {
        n->count = generation;
        fresh(n->elseEdge);
        n = n->thenEdge.node;
    }
}

} // namespace zorle::core

extern "C" {

ZORLE_API Zorle_Edge Zorle_FoaNode(Zorle_Variable v, Zorle_Edge pf, Zorle_Edge pt) {
    return zorle::core::foaNode(v, pf, pt);
}

ZORLE_API void Zorle_Fresh(Zorle_Edge f) { zorle::core::fresh(f); }

} // extern "C"
