// support.cpp -- the variables a function depends on, and positive cubes:
// the conjunctions of variables that stand for sets of variables.
#include <algorithm>
#include <vector>

#include "graph.hpp"
#include "zorle_tools.h"

namespace zorle::tools {

namespace {

// Marks in seen[v] every variable v of f's graph.
void collect(Zorle_Edge f, std::vector<char> &seen) {
    NodeMap<char> visited;
    std::vector<const Zorle_Node *> stack{f.node};
    while (!stack.empty()) {
        const Zorle_Node *n = stack.back();
        stack.pop_back();
        if (n->variable == 0 || visited.find(n) != nullptr) continue;
        visited.insert(n, 1);
        seen[static_cast<size_t>(n->variable)] = 1;
        stack.push_back(n->thenEdge.node);
        stack.push_back(n->elseEdge.node);
    }
}

// f's variables in the order.
std::vector<Zorle_Variable> supportOf(Zorle_Edge f) {
    std::vector<char> seen(static_cast<size_t>(zorleVariableTable.size), 0);
    collect(f, seen);
    std::vector<Zorle_Variable> vars;
    for (Zorle_Variable v = 1; v < zorleVariableTable.size; ++v)
        if (seen[static_cast<size_t>(v)] != 0) vars.push_back(v);
    std::sort(vars.begin(), vars.end(), [](Zorle_Variable a, Zorle_Variable b) { return orderOf(a) < orderOf(b); });
    return vars;
}

// The conjunction of vars, built from the bottom of the order up.
Zorle_Edge cubeOf(std::vector<Zorle_Variable> vars) {
    std::sort(vars.begin(), vars.end(), [](Zorle_Variable a, Zorle_Variable b) { return orderOf(a) > orderOf(b); });
    Zorle_Edge cube = zorle_termTrue;
    for (const Zorle_Variable v : vars) cube = Zorle_FoaNode(v, zorle_termFalse, cube);
    return cube;
}

} // namespace

} // namespace zorle::tools

using namespace zorle::tools;

extern "C" {

ZORLE_TOOLS_API int32_t zorle_support(Zorle_Edge f, Zorle_Variable *vars, int32_t capacity) try {
    const std::vector<Zorle_Variable> support = supportOf(f);
    const auto n = static_cast<int32_t>(support.size());
    for (int32_t i = 0; i < n && i < capacity; ++i) vars[i] = support[static_cast<size_t>(i)];
    return n;
} catch (...) {
    entryFailed("zorle_support");
}

ZORLE_TOOLS_API Zorle_Edge zorle_support_cube(Zorle_Edge f) try {
    checkFunction(f, "zorle_support_cube", "f");
    return cubeOf(supportOf(f));
} catch (...) {
    entryFailed("zorle_support_cube");
}

ZORLE_TOOLS_API Zorle_Edge zorle_cube(const Zorle_Variable *vars, int32_t n) try {
    std::vector<Zorle_Variable> list;
    std::vector<char> listed(static_cast<size_t>(zorleVariableTable.size), 0);
    for (int32_t i = 0; i < n; ++i) {
        checkVariable(vars[i], "zorle_cube");
        char &seen = listed[static_cast<size_t>(vars[i])];
        if (seen == 0) list.push_back(vars[i]);
        seen = 1;
    }
    return cubeOf(std::move(list));
} catch (...) {
    entryFailed("zorle_cube");
}

} // extern "C"
