// restrict.cpp -- restriction by one variable and by a cube of literals,
// and the composition of one variable built on it, with the tools' computed
// table: every node above the last literal is visited once, however many
// paths reach it.
//
// A cube of literals is a conjunction such as x and not y: below every node
// one successor is false and the other goes on, down to true.  The walk
// takes f's stored edges and applies f's mark to the result, so f and its
// complement share their entries; a literal above f's top variable is
// passed over, and at a literal's variable the walk follows the successor
// the literal selects.  Results depend only on variables below the current
// top, so the cofactors are joined with find-or-add directly.
//
// Its entries in the table are keyed by f and the remaining cube.
#include "large_stack.hpp"
#include "cache.hpp"
#include "graph.hpp"
#include "zorle_tools.h"

namespace zorle::tools {

namespace {

inline bool isFalse(Zorle_Edge e) { return sameEdge(e, zorle_termFalse); }

// The cube after its first literal.
inline Zorle_Edge afterLiteral(Zorle_Edge cube) {
    const Zorle_Edge t = high(cube);
    return isFalse(t) ? low(cube) : t;
}

// The literals of cube from the first at or below level on.
inline Zorle_Edge literalsFrom(Zorle_Edge cube, int32_t level) {
    while (!isConstant(cube) && levelOf(cube) < level) cube = afterLiteral(cube);
    return cube;
}

// Refuses cube unless it is a conjunction of literals.
void checkLiterals(Zorle_Edge cube, const char *tool) {
    checkFunction(cube, tool, "cube");
    Zorle_Edge c = cube;
    while (!isConstant(c)) {
        if (!isFalse(high(c)) && !isFalse(low(c))) argumentError("ERROR (%s): Bad cube\n", tool);
        c = afterLiteral(c);
    }
    if (c.mark != 0) argumentError("ERROR (%s): Bad cube\n", tool);
}

Zorle_Edge restrictRec(zorle_cache &cache, Zorle_Edge f, Zorle_Edge cube) {
    // Deep functions go on on the large stack.
    if (deep::beyondBudget()) [[unlikely]]
        return deep::continueDeeper([&] { return restrictRec(cache, f, cube); });
    if (isConstant(f)) return f;
    const int32_t top = levelOf(f);
    cube = literalsFrom(cube, top);
    if (isConstant(cube)) return f;
    const uintptr_t kf = zorle_cache::key(Zorle_Edge{f.node, 0}), kc = zorle_cache::key(cube);
    Zorle_Edge r = cache.find(zorle_cache::restrict, kf, 0, kc);
    if (r.node == nullptr) {
        const Zorle_Node *n = f.node;
        if (levelOf(cube) == top) {
            const bool positive = isFalse(low(cube));
            r = restrictRec(cache, positive ? n->thenEdge : n->elseEdge, afterLiteral(cube));
        } else {
            const Zorle_Edge e = restrictRec(cache, n->elseEdge, cube);
            const Zorle_Edge t = restrictRec(cache, n->thenEdge, cube);
            r = Zorle_FoaNode(n->variable, e, t);
        }
        cache.store(zorle_cache::restrict, kf, 0, kc, r);
    }
    return withMark(r, f.mark);
}

// The literal of v: v itself when value is not 0, not v otherwise.
inline Zorle_Edge literal(Zorle_Variable v, int value) {
    return withMark(zorleVariableTable.table[v].term, value != 0 ? 0 : 1);
}

} // namespace

} // namespace zorle::tools

using namespace zorle::tools;

extern "C" {

ZORLE_TOOLS_API Zorle_Edge zorle_restrict(zorle_cache *cache, Zorle_Edge f, Zorle_Variable v, int value) {
    const zorle::deep::Budget budget("zorle_restrict");
    checkFunction(f, "zorle_restrict", "f");
    checkVariable(v, "zorle_restrict");
    if (isConstant(f) || levelOf(f) > orderOf(v)) return f;
    CallCache c(cache, cache == nullptr ? Zorle_NodeNumber(f) : 0);
    return restrictRec(*c, f, literal(v, value));
}

ZORLE_TOOLS_API Zorle_Edge zorle_restrict_cube(zorle_cache *cache, Zorle_Edge f, Zorle_Edge cube) {
    const zorle::deep::Budget budget("zorle_restrict_cube");
    checkFunction(f, "zorle_restrict_cube", "f");
    checkLiterals(cube, "zorle_restrict_cube");
    if (isConstant(f) || isConstant(cube)) return f;
    CallCache c(cache, cache == nullptr ? Zorle_NodeNumber(f) : 0);
    return restrictRec(*c, f, cube);
}

ZORLE_TOOLS_API Zorle_Edge zorle_compose(zorle_cache *cache, Zorle_Edge f, Zorle_Variable v, Zorle_Edge g) {
    const zorle::deep::Budget budget("zorle_compose");
    checkFunction(f, "zorle_compose", "f");
    checkVariable(v, "zorle_compose");
    checkFunction(g, "zorle_compose", "g");
    if (isConstant(f) || levelOf(f) > orderOf(v)) return f;
    CallCache c(cache, cache == nullptr ? Zorle_NodeNumber(f) : 0);
    // Both cofactors are fresh, so a collection inside ITE keeps them.
    const Zorle_Edge f1 = restrictRec(*c, f, literal(v, 1));
    const Zorle_Edge f0 = restrictRec(*c, f, literal(v, 0));
    return Zorle_ITE(g, f1, f0);
}

} // extern "C"
