// quantify_set.cpp -- quantification of a set of variables in one pass, and the
// relational product (exists over a set of (f and g)), both with the tools'
// computed table.  A set of variables is a positive cube: the conjunction
// of the variables, a function made by zorle_cube.
//
// Both walk f (and g) from the root; variables of the cube that lie above
// the current top are passed over, and the walk ends where the cube does.
// Their results depend only on variables below the current top, so the
// cofactors are joined with find-or-add directly.
#include "large_stack.hpp"
#include "cache.hpp"
#include "graph.hpp"
#include "zorle_tools.h"

namespace zorle::tools {

namespace {

// Refuses vars unless it is a positive cube: else edges to false, then
// edges regular, down to true.
void checkCube(Zorle_Edge vars, const char *tool) {
    checkFunction(vars, tool, "vars");
    Zorle_Edge c = vars;
    if (c.mark != 0) argumentError("ERROR (%s): Bad vars\n", tool);
    while (!isConstant(c)) {
        const Zorle_Edge e = c.node->elseEdge;
        if (!isConstant(e) || e.mark == 0) argumentError("ERROR (%s): Bad vars\n", tool);
        c = c.node->thenEdge;
    }
}

// The cube from the first of its variables at or below level on.
inline Zorle_Edge cubeFrom(Zorle_Edge cube, int32_t level) {
    while (!isConstant(cube) && levelOf(cube) < level) cube = cube.node->thenEdge;
    return cube;
}

Zorle_Edge existsRec(zorle_cache &cache, Zorle_Edge f, Zorle_Edge cube) {
    // Deep functions go on on the large stack.
    if (deep::beyondBudget()) [[unlikely]]
        return deep::continueDeeper([&] { return existsRec(cache, f, cube); });
    if (isConstant(f)) return f;
    const int32_t top = levelOf(f);
    cube = cubeFrom(cube, top);
    if (isConstant(cube)) return f;
    const uintptr_t kf = zorle_cache::key(f), kc = zorle_cache::key(cube);
    Zorle_Edge r = cache.find(zorle_cache::exists, kf, 0, kc);
    if (r.node != nullptr) return r;
    const Zorle_Edge f0 = low(f), f1 = high(f);
    if (levelOf(cube) == top) {
        const Zorle_Edge rest = cube.node->thenEdge;
        r = existsRec(cache, f0, rest);
        if (!sameEdge(r, zorle_termTrue)) r = orEdges(r, existsRec(cache, f1, rest));
    } else {
        const Zorle_Edge e = existsRec(cache, f0, cube);
        const Zorle_Edge t = existsRec(cache, f1, cube);
        r = Zorle_FoaNode(f.node->variable, e, t);
    }
    cache.store(zorle_cache::exists, kf, 0, kc, r);
    return r;
}

Zorle_Edge relprodRec(zorle_cache &cache, Zorle_Edge f, Zorle_Edge g, Zorle_Edge cube) {
    // Deep functions go on on the large stack.
    if (deep::beyondBudget()) [[unlikely]]
        return deep::continueDeeper([&] { return relprodRec(cache, f, g, cube); });
    if (sameEdge(f, zorle_termFalse) || sameEdge(g, zorle_termFalse)) return zorle_termFalse;
    if (f.node == g.node) return f.mark == g.mark ? existsRec(cache, f, cube) : zorle_termFalse;
    if (sameEdge(f, zorle_termTrue)) return existsRec(cache, g, cube);
    if (sameEdge(g, zorle_termTrue)) return existsRec(cache, f, cube);
    const int32_t lf = levelOf(f), lg = levelOf(g);
    const int32_t top = lf < lg ? lf : lg;
    cube = cubeFrom(cube, top);
    if (isConstant(cube)) return Zorle_ITE(f, g, zorle_termFalse);
    // The product is symmetric: one entry serves both argument orders.
    if (zorle_cache::key(f) > zorle_cache::key(g)) std::swap(f, g);
    const uintptr_t kf = zorle_cache::key(f), kg = zorle_cache::key(g), kc = zorle_cache::key(cube);
    Zorle_Edge r = cache.find(zorle_cache::relprod, kf, kg, kc);
    if (r.node != nullptr) return r;
    const Zorle_Variable v = (levelOf(f) == top ? f : g).node->variable;
    const Zorle_Edge f0 = levelOf(f) == top ? low(f) : f, f1 = levelOf(f) == top ? high(f) : f;
    const Zorle_Edge g0 = levelOf(g) == top ? low(g) : g, g1 = levelOf(g) == top ? high(g) : g;
    if (levelOf(cube) == top) {
        const Zorle_Edge rest = cube.node->thenEdge;
        r = relprodRec(cache, f0, g0, rest);
        if (!sameEdge(r, zorle_termTrue)) r = orEdges(r, relprodRec(cache, f1, g1, rest));
    } else {
        const Zorle_Edge e = relprodRec(cache, f0, g0, cube);
        const Zorle_Edge t = relprodRec(cache, f1, g1, cube);
        r = Zorle_FoaNode(v, e, t);
    }
    cache.store(zorle_cache::relprod, kf, kg, kc, r);
    return r;
}

} // namespace

} // namespace zorle::tools

using namespace zorle::tools;

extern "C" {

ZORLE_TOOLS_API Zorle_Edge zorle_exists(zorle_cache *cache, Zorle_Edge f, Zorle_Edge vars) try {
    const zorle::deep::Budget budget("zorle_exists");
    checkFunction(f, "zorle_exists", "f");
    checkCube(vars, "zorle_exists");
    if (isConstant(f) || isConstant(vars)) return f;
    CallCache c(cache, cache == nullptr ? Zorle_NodeNumber(f) : 0);
    return existsRec(*c, f, vars);
} catch (...) {
    entryFailed("zorle_exists");
}

ZORLE_TOOLS_API Zorle_Edge zorle_forall(zorle_cache *cache, Zorle_Edge f, Zorle_Edge vars) try {
    const zorle::deep::Budget budget("zorle_forall");
    checkFunction(f, "zorle_forall", "f");
    checkCube(vars, "zorle_forall");
    if (isConstant(f) || isConstant(vars)) return f;
    CallCache c(cache, cache == nullptr ? Zorle_NodeNumber(f) : 0);
    return complement(existsRec(*c, complement(f), vars));
} catch (...) {
    entryFailed("zorle_forall");
}

ZORLE_TOOLS_API Zorle_Edge zorle_relprod(zorle_cache *cache, Zorle_Edge f, Zorle_Edge g, Zorle_Edge vars) try {
    const zorle::deep::Budget budget("zorle_relprod");
    checkFunction(f, "zorle_relprod", "f");
    checkFunction(g, "zorle_relprod", "g");
    checkCube(vars, "zorle_relprod");
    CallCache c(cache, cache == nullptr ? Zorle_NodeNumber(f) + Zorle_NodeNumber(g) : 0);
    return relprodRec(*c, f, g, vars);
} catch (...) {
    entryFailed("zorle_relprod");
}

} // extern "C"
