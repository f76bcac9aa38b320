// apply.cpp -- and, or and xor of two functions with a limit on the node
// table (zorle_apply_limited): the operation gives up once the table holds
// that many nodes, so that a caller can reorder and start it again in a
// better order.  The recursion (apply.hpp) also serves the checking jobs,
// with a deadline.
#include <algorithm>
#include <vector>

#include "large_stack.hpp"
#include "apply.hpp"
#include "clock.hpp"
#include "zorle_tools.h"

namespace zorle::tools {

namespace {

const Zorle_Edge kGaveUp{nullptr, 0};

} // namespace

// f and g, with complements: f or g is not (not f and not g).
Zorle_Edge Apply::conj(Zorle_Edge f, Zorle_Edge g) {
    if (sameEdge(f, zorle_termFalse) || sameEdge(g, zorle_termFalse)) return zorle_termFalse;
    if (sameEdge(f, zorle_termTrue)) return g;
    if (sameEdge(g, zorle_termTrue)) return f;
    if (f.node == g.node) return f.mark == g.mark ? f : zorle_termFalse;
    if (zorle_cache::key(f) > zorle_cache::key(g)) std::swap(f, g);
    return step(zorle_cache::conj, f, g);
}

// f xor g, with the marks taken out: xor of regular edges, complemented
// when exactly one of them was.
Zorle_Edge Apply::exor(Zorle_Edge f, Zorle_Edge g) {
    const unsigned char mark = static_cast<unsigned char>(f.mark ^ g.mark);
    f.mark = g.mark = 0;
    if (f.node == g.node) return withMark(zorle_termFalse, mark);
    if (isConstant(f)) return withMark(complement(g), mark); // f is true
    if (isConstant(g)) return withMark(complement(f), mark);
    if (zorle_cache::key(f) > zorle_cache::key(g)) std::swap(f, g);
    const Zorle_Edge r = step(zorle_cache::exor, f, g);
    return r.node == nullptr ? r : withMark(r, mark);
}

Zorle_Edge Apply::step(zorle_cache::Op op, Zorle_Edge f, Zorle_Edge g) {
    const uintptr_t kf = zorle_cache::key(f), kg = zorle_cache::key(g);
    const Zorle_Edge r = cache_.find(op, kf, kg, 0);
    if (r.node != nullptr) return r;
    // Deep functions go on on the large stack.
    if (deep::beyondBudget()) [[unlikely]]
        return deep::continueDeeper([&] { return expand(op, f, g, kf, kg); });
    return expand(op, f, g, kf, kg);
}

Zorle_Edge Apply::expand(zorle_cache::Op op, Zorle_Edge f, Zorle_Edge g, uintptr_t kf, uintptr_t kg) {
    const int32_t lf = levelOf(f), lg = levelOf(g);
    const int32_t top = std::min(lf, lg);
    const Zorle_Variable v = (lf == top ? f : g).node->variable;
    const Zorle_Edge f1 = lf == top ? high(f) : f, f0 = lf == top ? low(f) : f;
    const Zorle_Edge g1 = lg == top ? high(g) : g, g0 = lg == top ? low(g) : g;
    const Zorle_Edge t = op == zorle_cache::conj ? conj(f1, g1) : exor(f1, g1);
    if (t.node == nullptr) return kGaveUp;
    const Zorle_Edge e = op == zorle_cache::conj ? conj(f0, g0) : exor(f0, g0);
    if (e.node == nullptr) {
        // A finished part of the result, for the caller to keep.
        if (partial_ != nullptr) partial_->push_back(t);
        return kGaveUp;
    }
    const Zorle_Edge r = Zorle_FoaNode(v, e, t);
    if (zorleNodeTable.num >= limit_ || late()) {
        // Finished, but a limit is reached: r is a part for the caller.
        if (partial_ != nullptr) partial_->push_back(r);
        return kGaveUp;
    }
    cache_.store(op, kf, kg, 0, r);
    return r;
}

bool Apply::late() {
    if (deadline_ > 0.0 && (++ticks_ & 1023) == 0 && now() > deadline_) timedOut_ = true;
    return timedOut_;
}

} // namespace zorle::tools

using namespace zorle::tools;

extern "C" {

ZORLE_TOOLS_API Zorle_Edge zorle_apply_limited(zorle_cache *cache, zorle_binary_op op, Zorle_Edge f, Zorle_Edge g,
                                               int32_t limit) {
    return zorle_apply_limited_partial(cache, op, f, g, limit, nullptr, 0, nullptr);
}

ZORLE_TOOLS_API Zorle_Edge zorle_apply_limited_partial(zorle_cache *cache, zorle_binary_op op, Zorle_Edge f,
                                                       Zorle_Edge g, int32_t limit, Zorle_Edge *partial,
                                                       int32_t capacity, int32_t *npartial) try {
    static const char tool[] = "zorle_apply_limited";
    checkFunction(f, tool, "f");
    checkFunction(g, tool, "g");
    if (op != ZORLE_OP_AND && op != ZORLE_OP_OR && op != ZORLE_OP_XOR)
        argumentError("ERROR (%s): Bad op = %d\n", tool, static_cast<int>(op));
    if (limit <= 0) limit = INT32_MAX;
    const zorle::deep::Budget budget(tool);
    CallCache c(cache, cache == nullptr ? Zorle_NodeNumber(f) + Zorle_NodeNumber(g) : 0);
    std::vector<Zorle_Edge> parts;
    Apply apply(*c, limit, npartial != nullptr ? &parts : nullptr);
    Zorle_Edge r{nullptr, 0};
    switch (op) {
    case ZORLE_OP_AND: r = apply.conj(f, g); break;
    case ZORLE_OP_OR:
        r = apply.conj(complement(f), complement(g));
        if (r.node != nullptr) r = complement(r);
        break;
    case ZORLE_OP_XOR: r = apply.exor(f, g); break;
    }
    if (npartial != nullptr) {
        const auto n = std::min(parts.size(), static_cast<size_t>(std::max(capacity, 0)));
        std::copy(parts.begin(), parts.begin() + static_cast<long>(n), partial);
        *npartial = static_cast<int32_t>(n);
    }
    return r;
} catch (...) {
    entryFailed("zorle_apply_limited_partial");
}

} // extern "C"
