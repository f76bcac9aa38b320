// substitute.cpp -- restriction by a cube of literals and vector
// composition on the pool's workers, after the one-worker walks of
// ../restrict.cpp and ../substitute.cpp: the same cases and the same
// entries of the tools' table, with the two successors' calls of a step
// forked.
#include "ops/cubes.hpp"
#include "operations.hpp"
#include "recursion.hpp"
#include "table.hpp"

namespace zorle::par {

namespace {

using tools::isConstant;
using tools::levelOf;

// A Task carries plain words, so the table travels as its address in d; edgeOf and word convert
// the edges likewise.
inline zorle_cache &cacheOf(const Task &t) noexcept { return *reinterpret_cast<zorle_cache *>(t.d); }
inline uintptr_t wordOf(const void *p) noexcept { return reinterpret_cast<uintptr_t>(p); }

Zorle_Edge restrictRec(Worker &w, zorle_cache &cache, Zorle_Edge f, Zorle_Edge cube);

uintptr_t restrictTask(Worker &w, const Task &t) { return word(restrictRec(w, cacheOf(t), edgeOf(t.a), edgeOf(t.b))); }

Zorle_Edge restrictExpand(Worker &w, zorle_cache &cache, const Zorle_Node *n, Zorle_Edge cube, int32_t top) {
    // The cube fixes this variable, so one successor is followed, no node is made and there is
    // nothing to fork.
    if (levelOf(cube) == top) {
        // A false low successor means a positive literal: for the cube x AND y, x selects the then
        // successor and the walk goes on with y.
        const bool positive = tools::isFalse(tools::low(cube));
        return restrictRec(w, cache, positive ? n->thenEdge : n->elseEdge, tools::afterLiteral(cube));
    }
    Task *task = spawn(w, restrictTask, word(n->thenEdge), word(cube), 0, wordOf(&cache));
    const Zorle_Edge e = restrictRec(w, cache, n->elseEdge, cube);
    // With no task from spawn, the then successor is computed here instead, after the else one.
    const Zorle_Edge t = task != nullptr ? edgeOf(sync(w, *task)) : restrictRec(w, cache, n->thenEdge, cube);
    // Restriction brings in no new variables, so e and t stay below n's level and a node lookup
    // suffices, without ITE. The else edge comes first here, whereas join takes the then edge
    // first.
    return findOrAdd(w, n->variable, e, t);
}

Zorle_Edge restrictRec(Worker &w, zorle_cache &cache, Zorle_Edge f, Zorle_Edge cube) {
    if (isConstant(f)) return f;
    const int32_t top = levelOf(f);
    // Literals above f's top cannot affect it. Dropping them lets cubes that differ only there
    // share an entry: with f at level 5, literals at levels 2 and 7 count as the one at 7.
    cube = tools::literalsFrom(cube, top);
    if (isConstant(cube)) return f;
    // The key leaves out f's mark, since restricting a complement gives the complement of the
    // restriction; the return puts the mark back.
    const uintptr_t kf = zorle_cache::key(Zorle_Edge{f.node, 0}), kc = zorle_cache::key(cube);
    Zorle_Edge r = tableFind(*w.store, cache, zorle_cache::restrict, kf, 0, kc);
    if (r.node == nullptr) {
        if (beyondBudget(w)) [[unlikely]]
            r = deep::continueDeeper([&] { return restrictExpand(w, cache, f.node, cube, top); });
        else
            r = restrictExpand(w, cache, f.node, cube, top);
        tableStore(cache, zorle_cache::restrict, kf, 0, kc, r);
    }
    return tools::withMark(r, f.mark);
}

// ---- vector composition ------------------------------------------------------

struct Composition {
    zorle_cache &cache;
    const zorle_substitution &s;
    // Nodes at levels beyond this are returned unchanged, so it must reach the deepest replaced
    // variable.
    int32_t last;
};

Zorle_Edge composeRec(Worker &w, const Composition &c, Zorle_Edge f);

uintptr_t composeTask(Worker &w, const Task &t) {
    return word(composeRec(w, *reinterpret_cast<const Composition *>(t.d), edgeOf(t.a)));
}

// ITE(g, t, e) for a replacement g; a literal joins under its variable.
inline Zorle_Edge replaceBy(Worker &w, Zorle_Edge g, Zorle_Edge t, Zorle_Edge e) {
    const Zorle_Node *n = g.node;
    const Zorle_Node *one = shared.one;
    // A marked literal is the negated variable, so the branches swap: ITE(NOT x, t, e) is ITE(x,
    // e, t).
    if (!isConstant(g) && n->thenEdge.node == one && n->elseEdge.node == one)
        return g.mark == 0 ? join(w, n->variable, t, e) : join(w, n->variable, e, t);
    return ite(w, g, t, e);
}

Zorle_Edge composeExpand(Worker &w, const Composition &c, const Zorle_Node *n) {
    Task *task = spawn(w, composeTask, word(n->thenEdge), 0, 0, wordOf(&c));
    const Zorle_Edge e = composeRec(w, c, n->elseEdge);
    const Zorle_Edge t = task != nullptr ? edgeOf(sync(w, *task)) : composeRec(w, c, n->thenEdge);
    const Zorle_Variable v = n->variable;
    // The replacement is used as it stands, not composed again, so all replacements act at once:
    // with x to y and y to x, x AND NOT y becomes y AND NOT x. A variable past the vector's end or
    // with a null edge stays itself.
    const Zorle_Edge g = static_cast<size_t>(v) < c.s.replacement.size() ? c.s.replacement[static_cast<size_t>(v)]
                                                                         : zorle_termNull;
    return g.node != nullptr ? replaceBy(w, g, t, e) : join(w, v, t, e);
}

Zorle_Edge composeRec(Worker &w, const Composition &c, Zorle_Edge f) {
    if (isConstant(f) || levelOf(f) > c.last) return f;
    const uintptr_t kf = zorle_cache::key(Zorle_Edge{f.node, 0});
    // The serial keeps different substitutions' entries apart.
    Zorle_Edge r = tableFind(*w.store, c.cache, zorle_cache::compose, kf, 0, c.s.serial);
    if (r.node == nullptr) {
        if (beyondBudget(w)) [[unlikely]]
            r = deep::continueDeeper([&] { return composeExpand(w, c, f.node); });
        else
            r = composeExpand(w, c, f.node);
        tableStore(c.cache, zorle_cache::compose, kf, 0, c.s.serial, r);
    }
    return tools::withMark(r, f.mark);
}

} // namespace

Zorle_Edge restrictCube(zorle_cache &cache, Zorle_Edge f, Zorle_Edge cube) {
    const Zorle_Edge r = run("zorle_restrict_cube", [&](Worker &w) { return restrictRec(w, cache, f, cube); });
    addTableCounts(cache);
    return r;
}

Zorle_Edge composeVector(zorle_cache &cache, const zorle_substitution &s, int32_t last, Zorle_Edge f) {
    // Tasks hold the address of c, so it must outlive the whole run.
    const Composition c{cache, s, last};
    const Zorle_Edge r = run("zorle_compose_vector", [&](Worker &w) { return composeRec(w, c, f); });
    addTableCounts(cache);
    return r;
}

} // namespace zorle::par
