// ite_rules.hpp -- the rules of ITE that every implementation of it in the
// project shares, so that they give one computed table's entries the same
// meaning: the standard-triple rules, the terminal cases, the complement
// normalisation and the entry of a normalised triple.  Besides the core's
// ITE, the companion library's parallel ITE includes it.
#pragma once

#include <cstdint>

#include "../store/store.hpp"

namespace zorle::core {

inline void exchangeEdges(Zorle_Edge &a, Zorle_Edge &b) noexcept {
    const Zorle_Edge t = a;
    a = b;
    b = t;
}

inline void complExchangeEdges(Zorle_Edge &a, Zorle_Edge &b) noexcept {
    const Zorle_Edge t = a;
    a = complement(b);
    b = complement(t);
}

inline uint64_t address(const Zorle_Node *n) noexcept { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(n)); }

// The entry of a normalised triple, with wrap-around.
inline uint64_t iteCacheIndex(Modulus &index, const Zorle_Node *f, const Zorle_Node *g, const Zorle_Node *h,
                              int32_t size) noexcept {
    return index.reduce((address(f) << 16) + (address(g) << 8) + address(h), static_cast<uint64_t>(size));
}

// The terminal cases that need no rewriting of the triple.  Whenever they
// apply, the standard-triple rules lead to a terminal case with the same
// result, so checking them before a call changes nothing but the call.
inline bool terminal(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h, const Zorle_Node *one, Zorle_Edge &r) noexcept {
    if (f.node == one) {
        r = f.mark == 0 ? g : h;
        return true;
    }
    if (sameEdge(g, h)) {
        r = g;
        return true;
    }
    if (g.node == one && h.node == one) {
        r = edge(f.node, static_cast<unsigned char>(f.mark ^ g.mark));
        return true;
    }
    return false;
}

// Rewrites a triple to its standard form: the standard-triple rules, each
// once and in this order, then the terminal cases (true, with the result in
// r), then the complement normalisation that leaves f and g regular, with c
// set when the result is to be complemented.
inline bool normalise(Zorle_Edge &f, Zorle_Edge &g, Zorle_Edge &h, Zorle_Node *one, Zorle_Edge &r, bool &c) noexcept {
    if (f.node == g.node) g = edge(one, f.mark != g.mark ? 1 : 0);
    if (f.node == h.node) h = edge(one, f.mark == h.mark ? 1 : 0);
    if (g.node == one && address(f.node) > address(h.node)) {
        if (g.mark == 0)
            exchangeEdges(f, h);
        else
            complExchangeEdges(f, h);
    }
    if (h.node == one && address(f.node) > address(g.node)) {
        if (h.mark == 0)
            complExchangeEdges(f, g);
        else
            exchangeEdges(f, g);
    }
    if (g.node == h.node && g.mark != h.mark && address(f.node) > address(g.node)) {
        h = complement(f);
        exchangeEdges(f, g);
    }

    if (terminal(f, g, h, one, r)) return true;

    c = false;
    if (f.mark != 0) {
        f.mark = 0;
        if (h.mark != 0) {
            complExchangeEdges(g, h);
            c = true;
        } else {
            exchangeEdges(g, h);
        }
    } else if (g.mark != 0) {
        g.mark = 0;
        h = complement(h);
        c = true;
    }
    return false;
}

} // namespace zorle::core
