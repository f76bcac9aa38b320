// measures.cpp -- measures of one function's graph: distinct nodes (with a
// selection pass and a repair pass over the stamps' signs), depth and
// average level (walks of every path).  Every walk handles a node, recurses
// on its else edge and loops on its then edge; marks play no part.
#include <cstdint>

#include "../store/store.hpp"

namespace zorle::core {

namespace {

void nodeSelect(Zorle_Node *n) noexcept {
    while (n != nullptr) {
        select(n);
        Zorle_Node *e = n->elseEdge.node;
        if (e != nullptr && !isSelected(e)) nodeSelect(e);
        Zorle_Node *t = n->thenEdge.node;
        if (t == nullptr || isSelected(t)) return;
        n = t;
    }
}

void nodeRepair(Zorle_Node *n) noexcept {
    while (n != nullptr) {
        deselect(n);
        Zorle_Node *e = n->elseEdge.node;
        if (e != nullptr && isSelected(e)) nodeRepair(e);
        Zorle_Node *t = n->thenEdge.node;
        if (t == nullptr || !isSelected(t)) return;
        n = t;
    }
}

// nodeSelect, counting every node it enters.
void NodeNumber(Zorle_Node *n, uint32_t &count) noexcept {
    while (n != nullptr) {
        select(n);
        ++count;
        Zorle_Node *e = n->elseEdge.node;
        if (e != nullptr && !isSelected(e)) NodeNumber(e, count);
        Zorle_Node *t = n->thenEdge.node;
        if (t == nullptr || isSelected(t)) return;
        n = t;
    }
}

void MaxLevel(const Zorle_Node *n, int32_t level, int32_t &deepest) noexcept {
    while (n != nullptr) {
        ++level;
        if (level > deepest) deepest = level;
        MaxLevel(n->elseEdge.node, level, deepest);
        n = n->thenEdge.node;
    }
}

// Sums in the order of the walk: a node, everything below its else edge,
// then everything below its then edge.
void AvgLevel(const Zorle_Node *n, int32_t level, uint32_t &visits, float &sum) noexcept {
    while (n != nullptr) {
        ++level;
        ++visits;
        sum += static_cast<float>(level);
        AvgLevel(n->elseEdge.node, level, visits, sum);
        n = n->thenEdge.node;
    }
}

} // namespace

} // namespace zorle::core

extern "C" {

ZORLE_API void Zorle_NodeSelect(Zorle_Edge f) { zorle::core::nodeSelect(f.node); }

ZORLE_API void Zorle_NodeRepair(Zorle_Edge f) { zorle::core::nodeRepair(f.node); }

ZORLE_API int32_t Zorle_NodeNumber(Zorle_Edge f) {
    uint32_t count = 0;
    zorle::core::NodeNumber(f.node, count);
    zorle::core::nodeRepair(f.node);
    return static_cast<int32_t>(count);
}

ZORLE_API int32_t Zorle_NodeMaxLevel(Zorle_Edge f) {
    int32_t deepest = 0;
    zorle::core::MaxLevel(f.node, 0, deepest);
    return deepest;
}

ZORLE_API float Zorle_NodeAvgLevel(Zorle_Edge f) {
    uint32_t visits = 0;
    float sum = 0.0f;
    zorle::core::AvgLevel(f.node, 0, visits, sum);
    return sum / static_cast<float>(static_cast<int32_t>(visits));
}

} // extern "C"
