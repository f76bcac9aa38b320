// substitute.cpp -- vector composition: every variable of a substitution
// replaced by its function at once, with the tools' computed table.
//
// The walk composes both successors first and joins them under the node's
// variable: with ITE on the variable's replacement when it has one (with
// find-or-add alone when the replacement is a literal above both), and
// otherwise with find-or-add when both lie below the variable, or ITE on
// the variable's term when a replacement brought a variable at or above it
// to their roots.  So the result is ordered and canonical.
#include <algorithm>
#include <new>
#include <vector>

#include "large_stack.hpp"
#include "cache.hpp"
#include "graph.hpp"
#include "zorle_tools.h"

struct zorle_substitution {
    uintptr_t serial;                      // never reused: the computed table's key
    std::vector<Zorle_Edge> replacement;   // by variable; no node where none
    std::vector<Zorle_Variable> variables; // those with a replacement
};

namespace zorle::tools {

namespace {

uint64_t serials = 0;

// ITE(g, t, e) for a replacement g.  When g is a literal (a variable's node
// with constant successors), the join under its variable: find-or-add alone
// when that variable lies above both t and e, the common case of a renaming.
inline Zorle_Edge replaceBy(Zorle_Edge g, Zorle_Edge t, Zorle_Edge e) {
    const Zorle_Node *n = g.node;
    const Zorle_Node *one = zorle_termTrue.node;
    if (!isConstant(g) && n->thenEdge.node == one && n->elseEdge.node == one)
        return g.mark == 0 ? join(n->variable, t, e) : join(n->variable, e, t);
    return Zorle_ITE(g, t, e);
}

// last: the largest level of a replaced variable, in the order of the call.
Zorle_Edge composeRec(zorle_cache &cache, const zorle_substitution &s, int32_t last, Zorle_Edge f) {
    // Deep functions go on on the large stack.
    if (deep::beyondBudget()) [[unlikely]]
        return deep::continueDeeper([&] { return composeRec(cache, s, last, f); });
    if (isConstant(f) || levelOf(f) > last) return f;
    const Zorle_Edge regular{f.node, 0};
    const uintptr_t kf = zorle_cache::key(regular);
    Zorle_Edge r = cache.find(zorle_cache::compose, kf, 0, s.serial);
    if (r.node == nullptr) {
        const Zorle_Variable v = f.node->variable;
        const Zorle_Edge e = composeRec(cache, s, last, f.node->elseEdge);
        const Zorle_Edge t = composeRec(cache, s, last, f.node->thenEdge);
        const Zorle_Edge g = static_cast<size_t>(v) < s.replacement.size() ? s.replacement[v] : zorle_termNull;
        r = g.node != nullptr ? replaceBy(g, t, e) : join(v, t, e);
        cache.store(zorle_cache::compose, kf, 0, s.serial, r);
    }
    return withMark(r, f.mark);
}

} // namespace

} // namespace zorle::tools

using namespace zorle::tools;

extern "C" {

ZORLE_TOOLS_API zorle_substitution *zorle_substitution_new(const Zorle_Variable *vars, const Zorle_Edge *functions,
                                                           int32_t n) try {
    auto *s = new (std::nothrow) zorle_substitution{};
    if (s == nullptr) {
        std::fputs("zorle_substitution_new: Out of memory!\n", stderr);
        std::exit(1);
    }
    s->serial = ++serials;
    for (int32_t i = 0; i < n; ++i) {
        checkVariable(vars[i], "zorle_substitution_new");
        if (functions[i].node == nullptr) argumentError("ERROR (zorle_substitution_new): g = NULL!\n");
        const auto v = static_cast<size_t>(vars[i]);
        if (s->replacement.size() <= v) s->replacement.resize(v + 1, zorle_termNull);
        if (s->replacement[v].node == nullptr) s->variables.push_back(vars[i]);
        s->replacement[v] = functions[i];
    }
    return s;
} catch (...) {
    entryFailed("zorle_substitution_new");
}

ZORLE_TOOLS_API void zorle_substitution_free(zorle_substitution *s) { delete s; }

ZORLE_TOOLS_API Zorle_Edge zorle_compose_vector(zorle_cache *cache, Zorle_Edge f, const zorle_substitution *s) try {
    const zorle::deep::Budget budget("zorle_compose_vector");
    checkFunction(f, "zorle_compose_vector", "f");
    // The levels of the replaced variables as they are now: the order may
    // have changed since the substitution was made.
    int32_t last = -1;
    for (const Zorle_Variable v : s->variables) {
        if (v >= zorleVariableTable.size) argumentError("ERROR (zorle_compose_vector): Bad v = %d\n", v);
        checkFunction(s->replacement[static_cast<size_t>(v)], "zorle_compose_vector", "g");
        last = std::max(last, orderOf(v));
    }
    if (isConstant(f) || levelOf(f) > last) return f;
    CallCache c(cache, cache == nullptr ? Zorle_NodeNumber(f) : 0);
    return composeRec(*c, *s, last, f);
} catch (...) {
    entryFailed("zorle_compose_vector");
}

} // extern "C"
