// truth.hpp -- truth tables over up to 8 variables, computed independently
// of the package with bit masks, and the table of an edge read off its graph,
// by evaluation or bottom-up.  Assignment bit i is the value of variable i + 1.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <unordered_map>

#include "zorle.h"

namespace zt {

constexpr int kMaxVars = 8;
using Table = std::bitset<1u << kMaxVars>;

// The table of variable index v (1-based) over kMaxVars variables.
inline const Table &variableTable(int v) {
    static const std::array<Table, kMaxVars + 1> tables = [] {
        std::array<Table, kMaxVars + 1> t{};
        for (int i = 1; i <= kMaxVars; ++i)
            for (uint32_t a = 0; a < t[i].size(); ++a) t[i][a] = ((a >> (i - 1)) & 1u) != 0;
        return t;
    }();
    return tables[v];
}

inline Table ite(const Table &f, const Table &g, const Table &h) { return (f & g) | (~f & h); }

// f with variable v fixed to value.
inline Table restrict(const Table &f, int v, bool value) {
    Table r;
    const uint32_t bit = 1u << (v - 1);
    for (uint32_t a = 0; a < r.size(); ++a) r[a] = f[value ? (a | bit) : (a & ~bit)];
    return r;
}

inline Table exists(const Table &f, int v) { return restrict(f, v, false) | restrict(f, v, true); }
inline Table forall(const Table &f, int v) { return restrict(f, v, false) &restrict(f, v, true); }

// f with g put in place of variable v.
inline Table compose(const Table &f, int v, const Table &g) {
    return (g &restrict(f, v, true)) | (~g &restrict(f, v, false));
}

// The value of f under an assignment, by walking its graph.
inline bool evaluate(Zorle_Edge f, uint32_t assignment) {
    unsigned mark = f.mark;
    const Zorle_Node *n = f.node;
    while (n->variable != 0) {
        const Zorle_Edge next = ((assignment >> (n->variable - 1)) & 1u) ? n->thenEdge : n->elseEdge;
        mark ^= next.mark;
        n = next.node;
    }
    return mark == 0;
}

inline Table tableOf(Zorle_Edge f) {
    Table t;
    for (uint32_t a = 0; a < t.size(); ++a) t[a] = evaluate(f, a);
    return t;
}

// Truth tables built bottom-up over a graph, one per node, kept for the
// lifetime of the object: quicker than tableOf for many functions that
// share nodes.  Only for graphs of live nodes, which no collection changes
// meanwhile.
class NodeTables {
public:
    Table of(Zorle_Edge f) { return f.mark != 0 ? ~regular(f.node) : regular(f.node); }

private:
    const Table &regular(const Zorle_Node *n) {
        auto it = tables_.find(n);
        if (it != tables_.end()) return it->second;
        Table t = ~Table{};
        if (n->variable != 0) {
            const Table v = variableTable(n->variable);
            t = (v & of(n->thenEdge)) | (~v & of(n->elseEdge));
        }
        return tables_.emplace(n, t).first->second;
    }
    std::unordered_map<const Zorle_Node *, Table> tables_;
};

} // namespace zt
