// measures.cpp -- measures of one function's graph: distinct nodes (with a
// selection pass and a repair pass over the stamps' signs), depth and
// average level (walks of every path).  Every walk handles a node, then
// everything below its else edge, then everything below its then edge, as
// a loop over the package's walk stack; marks play no part.
#include <cstdint>

#include "../store/store.hpp"
#include "../store/walk_stack.hpp"

namespace zorle::core {

namespace {

// The selection walks: enter n, then the else side when admit() lets it in,
// then the then side likewise.  A then side that waits while the else side
// is walked is judged again when its turn comes; what the walk changes only
// ever shuts nodes out, so one that was shut out at first stays out.
template <class Enter, class Admit>
inline void selectionWalk(Zorle_Node *n, Enter enter, Admit admit, const char *outOfMemory) noexcept {
    if (n == nullptr) return;
    WalkStack &pending = walkStack;
    const size_t base = pending.size();
    for (;;) {
        enter(n);
        Zorle_Node *const e = n->elseEdge.node;
        Zorle_Node *const t = n->thenEdge.node;
        const bool thenAdmitted = t != nullptr && admit(t);
        if (e != nullptr && admit(e)) {
            if (thenAdmitted) pending.push(t, outOfMemory);
            n = e;
            continue;
        }
        if (thenAdmitted) {
            n = t;
            continue;
        }
        do {
            if (pending.size() == base) return;
            n = pending.pop().node;
        } while (!admit(n));
    }
}

void nodeSelect(Zorle_Node *n) noexcept {
    selectionWalk(
        n, [](Zorle_Node *m) { select(m); }, [](const Zorle_Node *m) { return !isSelected(m); },
        "Zorle_NodeSelect (walk stack): Out of memoy!\n");
}

void nodeRepair(Zorle_Node *n) noexcept {
    selectionWalk(
        n, [](Zorle_Node *m) { deselect(m); }, [](const Zorle_Node *m) { return isSelected(m); },
        "Zorle_NodeRepair (walk stack): Out of memoy!\n");
}

// nodeSelect, counting every node it enters.
uint32_t NodeNumber(Zorle_Node *n) noexcept {
    uint32_t count = 0;
    selectionWalk(
        n,
        [&count](Zorle_Node *m) {
            select(m);
            ++count;
        },
        [](const Zorle_Node *m) { return !isSelected(m); }, "Zorle_NodeNumber (walk stack): Out of memoy!\n");
    return count;
}

// The walk of every path: visit(level) for every visit of a node, f's node
// at level 1.  A then side waits on the walk stack with its parent's level,
// unless it is a node without successors (the constant), whose one visit is
// made at once.
template <class Visit>
inline void pathWalk(const Zorle_Node *n, Visit visit, const char *outOfMemory) noexcept {
    WalkStack &pending = walkStack;
    const size_t base = pending.size();
    int32_t level = 0;
    for (;;) {
        while (n != nullptr) {
            ++level;
            visit(level);
            const Zorle_Node *const t = n->thenEdge.node;
            if (t != nullptr) {
                if (t->elseEdge.node == nullptr && t->thenEdge.node == nullptr)
                    visit(level + 1);
                else
                    pending.push(const_cast<Zorle_Node *>(t), level, outOfMemory);
            }
            n = n->elseEdge.node;
        }
        if (pending.size() == base) return;
        const WalkFrame next = pending.pop();
        n = next.node;
        level = next.level;
    }
}

int32_t MaxLevel(const Zorle_Node *n) noexcept {
    int32_t deepest = 0;
    pathWalk(
        n,
        [&deepest](int32_t level) {
            if (level > deepest) deepest = level;
        },
        "Zorle_NodeMaxLevel (walk stack): Out of memoy!\n");
    return deepest;
}

// The sum of levels and the number of visits are exact integers and the
// division is made once: (float)(sum / visits) in double precision is the
// correctly rounded quotient whenever both are below 2^24, since double
// rounding through a format of more than twice the precision plus two bits
// is harmless for division.  So the result equals the single-precision sum
// divided by the visits in single precision wherever that sum is exact.
float AvgLevel(const Zorle_Node *n) noexcept {
    uint64_t visits = 0;
    uint64_t sum = 0;
    pathWalk(
        n,
        [&](int32_t level) {
            ++visits;
            sum += static_cast<uint64_t>(level);
        },
        "Zorle_NodeAvgLevel (walk stack): Out of memoy!\n");
    // With no visit at all this is 0 / 0, a NaN.
    return static_cast<float>(static_cast<double>(sum) / static_cast<double>(visits));
}

} // namespace

} // namespace zorle::core

extern "C" {

ZORLE_API void Zorle_NodeSelect(Zorle_Edge f) { zorle::core::nodeSelect(f.node); }

ZORLE_API void Zorle_NodeRepair(Zorle_Edge f) { zorle::core::nodeRepair(f.node); }

ZORLE_API int32_t Zorle_NodeNumber(Zorle_Edge f) {
    const uint32_t count = zorle::core::NodeNumber(f.node);
    zorle::core::nodeRepair(f.node);
    return static_cast<int32_t>(count);
}

ZORLE_API int32_t Zorle_NodeMaxLevel(Zorle_Edge f) { return zorle::core::MaxLevel(f.node); }

ZORLE_API float Zorle_NodeAvgLevel(Zorle_Edge f) { return zorle::core::AvgLevel(f.node); }

} // extern "C"
