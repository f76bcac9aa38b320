// quantify.cpp -- operations on one variable of a function: restriction,
// universal and existential quantification, composition; and the
// quantification cache that start-up allocates and collections keep clean.
//
// All four walk from the root down to the variable, else side first, with
// no cache of their own; they stop at the constant node, at nodes of the
// variable and at nodes whose variable lies below it.  A walk that runs deep
// goes on on the large stack.
#include <cstdlib>

#include "../store/large_stack.hpp"
#include "../store/store.hpp"
#include "../variables/variables.hpp"
#include "ops.hpp"

namespace zorle::core {

namespace {

// The four operations' argument messages.
struct Messages {
    const char *name;
    const char *nullF;
    const char *badF;
};
constexpr Messages restrictMessages{"Zorle_Restrict", "ERROR (Zorle_Restrict): f = NULL!\n",
                                    "ERROR (Zorle_Restrict): Bad f\n"};
constexpr Messages forAllMessages{"Zorle_A", "ERROR (Zorle_A): f = NULL!\n", "ERROR (Zorle_A): Bad f\n"};
constexpr Messages existsMessages{"Zorle_E", "ERROR (Zorle_E): f = NULL!\n", "ERROR (Zorle_E): Bad f\n"};
constexpr Messages composeMessages{"Zorle_Compose", "ERROR (Zorle_Compose): f = NULL!\n",
                                   "ERROR (Zorle_Compose): Bad f\n"};

inline void checkFunction(Zorle_Edge f, const Messages &m) {
    if (ZORLE_UNLIKELY(f.node == nullptr)) argumentError("%s", m.nullF);
    if (ZORLE_UNLIKELY(!isOK(f.node))) argumentError("%s", m.badF);
}

inline void checkVariable(Zorle_Variable v, const Messages &m) {
    if (ZORLE_UNLIKELY(!isVariableIndex(v))) argumentError("ERROR (%s): Bad v = %d\n", m.name, v);
}

// Checks on entry: f first; v only when f is no constant, since only then
// is v read.  True when f is a constant and comes back unchanged.
inline bool constantAfterChecks(Zorle_Edge f, Zorle_Variable v, const Messages &m) {
    checkFunction(f, m);
    if (f.node == constantNode()) return true;
    checkVariable(v, m);
    return false;
}

// The walks below take OK functions only (the caller's f, checked on entry,
// and the successors of OK nodes), so they check nothing themselves.  Each
// call returns f unchanged when f does not depend on v: a constant, or v
// lies above f's top variable.
inline bool independent(Zorle_Edge f, Zorle_Variable v) noexcept {
    return f.node == constantNode() || orderOf(f.node->variable) > orderOf(v);
}

Zorle_Edge restrictWalk(Zorle_Edge f, Zorle_Variable v, unsigned char value);
Zorle_Edge quantifyWalk(Zorle_Edge f, Zorle_Variable v, bool existential);
Zorle_Edge composeWalk(Zorle_Edge f, Zorle_Variable v, Zorle_Edge g);

// Each walk below has the same shape: f returned when it does not depend on
// v, the node of v itself, and the expensive path, the recursion on both
// successors of a node above v, which goes on on the large stack once the
// walk runs deep.

__attribute__((always_inline)) inline Zorle_Edge restrictBoth(Zorle_Edge f, Zorle_Variable v, unsigned char value) {
    const Zorle_Edge e = restrictWalk(f.node->elseEdge, v, value);
    const Zorle_Edge t = restrictWalk(f.node->thenEdge, v, value);
    return transferMark(findOrAdd(f.node->variable, e, t), f.mark);
}

ZORLE_COLD Zorle_Edge restrictDeeper(Zorle_Edge f, Zorle_Variable v, unsigned char value) {
    return deep::continueDeeper([&] { return restrictBoth(f, v, value); });
}

Zorle_Edge restrictWalk(Zorle_Edge f, Zorle_Variable v, unsigned char value) {
    if (independent(f, v)) return f;
    if (f.node->variable == v) return transferMark(value != 0 ? f.node->thenEdge : f.node->elseEdge, f.mark);
    if (ZORLE_UNLIKELY(deep::beyondBudget())) return restrictDeeper(f, v, value);
    return restrictBoth(f, v, value);
}

__attribute__((always_inline)) inline Zorle_Edge quantifyBoth(Zorle_Edge f, Zorle_Variable v, bool existential) {
    const Zorle_Edge e = quantifyWalk(transferMark(f.node->elseEdge, f.mark), v, existential);
    const Zorle_Edge t = quantifyWalk(transferMark(f.node->thenEdge, f.mark), v, existential);
    return iteRecur(termOf(f.node->variable), t, e);
}

ZORLE_COLD Zorle_Edge quantifyDeeper(Zorle_Edge f, Zorle_Variable v, bool existential) {
    return deep::continueDeeper([&] { return quantifyBoth(f, v, existential); });
}

// There exists v: f when existential, for all v: f otherwise.
Zorle_Edge quantifyWalk(Zorle_Edge f, Zorle_Variable v, bool existential) {
    if (independent(f, v)) return f;
    if (f.node->variable == v) {
        const Zorle_Edge f1 = transferMark(f.node->thenEdge, f.mark);
        const Zorle_Edge f0 = transferMark(f.node->elseEdge, f.mark);
        return existential ? iteRecur(f1, zorle_termTrue, f0) : iteRecur(f1, f0, zorle_termFalse);
    }
    if (ZORLE_UNLIKELY(deep::beyondBudget())) return quantifyDeeper(f, v, existential);
    return quantifyBoth(f, v, existential);
}

// Where g contains the variable of the current node or one above it, the
// composed successors can have such a variable at their root; they are then
// joined by ITE on the variable, which keeps the result ordered.
__attribute__((always_inline)) inline Zorle_Edge composeBoth(Zorle_Edge f, Zorle_Variable v, Zorle_Edge g) {
    const Zorle_Variable top = f.node->variable;
    const Zorle_Edge e = composeWalk(f.node->elseEdge, v, g);
    const Zorle_Edge t = composeWalk(f.node->thenEdge, v, g);
    const int32_t topOrder = orderOf(top);
    const bool below = orderOf(e.node->variable) > topOrder && orderOf(t.node->variable) > topOrder;
    return transferMark(below ? findOrAdd(top, e, t) : iteRecur(termOf(top), t, e), f.mark);
}

ZORLE_COLD Zorle_Edge composeDeeper(Zorle_Edge f, Zorle_Variable v, Zorle_Edge g) {
    return deep::continueDeeper([&] { return composeBoth(f, v, g); });
}

// g reaches ITE with ITE's own checks, where the walk meets a node of v.
Zorle_Edge composeWalk(Zorle_Edge f, Zorle_Variable v, Zorle_Edge g) {
    if (independent(f, v)) return f;
    if (f.node->variable == v) return transferMark(ite(g, f.node->thenEdge, f.node->elseEdge), f.mark);
    if (ZORLE_UNLIKELY(deep::beyondBudget())) return composeDeeper(f, v, g);
    return composeBoth(f, v, g);
}

// Cache entries whose operand or result is no longer alive become invalid.
void EAxGarbage() {
    auto *entries = static_cast<Zorle_EAxEntry *>(zorleEAxCache.table);
    const int32_t generation = zorleCount;
    for (int32_t i = 0, n = zorleEAxCache.size; i < n; ++i) {
        Zorle_EAxEntry &e = entries[i];
        if (e.ok == 1 && (!isOK(e.f, generation) || !isOK(e.result.node, generation))) e.ok = 0;
    }
}

} // namespace

Zorle_Edge restrictVariable(Zorle_Edge f, Zorle_Variable v, unsigned char value) {
    if (constantAfterChecks(f, v, restrictMessages)) return f;
    const deep::Budget budget(restrictMessages.name);
    return restrictWalk(f, v, value);
}

Zorle_Edge forAll(Zorle_Edge f, Zorle_Variable v) {
    if (constantAfterChecks(f, v, forAllMessages)) return f;
    const deep::Budget budget(forAllMessages.name);
    return quantifyWalk(f, v, false);
}

Zorle_Edge exists(Zorle_Edge f, Zorle_Variable v) {
    if (constantAfterChecks(f, v, existsMessages)) return f;
    const deep::Budget budget(existsMessages.name);
    return quantifyWalk(f, v, true);
}

Zorle_Edge compose(Zorle_Edge f, Zorle_Variable v, Zorle_Edge g) {
    if (constantAfterChecks(f, v, composeMessages)) return f;
    const deep::Budget budget(composeMessages.name);
    return composeWalk(f, v, g);
}

void eaxCacheSetUp() {
    const int32_t size = zorleEAxCacheSize;
    zorleEAxCache.size = size;
    zorleEAxCache.search = 0;
    zorleEAxCache.find = 0;
    zorleEAxCache.overwrite = 0;
    zorleEAxCache.table = nullptr;
    if (size > 0) {
        // Cleared: every entry's ok is 0.
        zorleEAxCache.table = allocateArray(static_cast<size_t>(size), sizeof(Zorle_EAxEntry), true);
        if (zorleEAxCache.table == nullptr) memoryError("Zorle_Init (EAx CACHE): Out of memoy!\n");
    }
    addCache(EAxGarbage);
}

void eaxCacheRelease() noexcept { releaseArray(zorleEAxCache.table); }

} // namespace zorle::core

extern "C" {

ZORLE_API Zorle_Edge Zorle_Restrict(Zorle_Edge f, Zorle_Variable v, unsigned char value) {
    return zorle::core::restrictVariable(f, v, value);
}

ZORLE_API Zorle_Edge Zorle_A(Zorle_Edge f, Zorle_Variable v) { return zorle::core::forAll(f, v); }

ZORLE_API Zorle_Edge Zorle_E(Zorle_Edge f, Zorle_Variable v) { return zorle::core::exists(f, v); }

ZORLE_API Zorle_Edge Zorle_Compose(Zorle_Edge f, Zorle_Variable v, Zorle_Edge g) {
    return zorle::core::compose(f, v, g);
}

} // extern "C"
