// reorder_methods.cpp -- the reorderings beside plain sifting, over the
// engine's swaps (reorder_engine.hpp): the joining of symmetric pairs and
// of groups that sifting finds, block sifting of runs of adjacent levels,
// window permutation, and exact reordering by dynamic programming over
// subsets.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "graph.hpp"
#include "reorder_engine.hpp"

namespace zorle::tools::reorder {

// Whether the variables at level and level + 1, x above y, may be exchanged
// without changing a kept function: every node of x (its own node aside)
// has f10 = f01, its cofactors x = 1, y = 0 and x = 0, y = 1 (or, with
// complemented, f11 = f00 instead, node by node), and no node of y is
// reached but through x, nor x's own node at all.  A node of x without a
// child of y fails the test, as its function does not depend on y.  The
// variables' own functions are left out: every order keeps them, whether
// a caller holds them as roots or not.
bool Engine::symmetric(int32_t level, bool complemented) const {
    const Zorle_Variable x = at_[static_cast<size_t>(level)], y = at_[static_cast<size_t>(level) + 1];
    if (!interacts(x, y)) return false;
    const Level &upper = levels_[static_cast<size_t>(x)], &lower = levels_[static_cast<size_t>(y)];
    const Zorle_Node *ownX = zorleVariableTable.table[x].term.node, *ownY = zorleVariableTable.table[y].term.node;
    // A node above that reaches x's own node holds x without y.
    if (refs(ownX) > held_[static_cast<size_t>(x)]) return false;
    int64_t arcs = 0, nodes = 0;
    for (const Zorle_Node *n : upper.nodes) {
        if (n == ownX) continue;
        ++nodes;
        const Zorle_Edge t = n->thenEdge, e = n->elseEdge;
        Zorle_Edge f11 = t, f10 = t, f01 = e, f00 = e;
        if (t.node->variable == y) {
            f11 = t.node->thenEdge;
            f10 = t.node->elseEdge;
            ++arcs;
        }
        if (e.node->variable == y) {
            f01 = withMark(e.node->thenEdge, e.mark);
            f00 = withMark(e.node->elseEdge, e.mark);
            ++arcs;
        }
        const auto same = [](Zorle_Edge a, Zorle_Edge b) { return a.node == b.node && a.mark == b.mark; };
        if (!same(f10, f01) && !(complemented && same(f11, f00))) return false;
    }
    if (nodes == 0) return false;
    // Every reference to a node of y but those that keep y's own node (its
    // own, as a root, as a node without parent): every order keeps the
    // variable's own function, whether a caller holds it or not.
    int64_t refsY = 0;
    for (const Zorle_Node *n : lower.nodes)
        refsY += static_cast<int64_t>(refs(n) - (n == ownY ? held_[static_cast<size_t>(y)] : 0));
    return arcs == refsY;
}

// Joins the blocks on both sides of the boundary below level when they pass
// the test; returns whether it did.
bool Engine::joinAt(int32_t level, SiftLimits::Join join) {
    if (level < 0 || level + 1 >= end_ || !symmetric(level, join == SiftLimits::Join::group)) return false;
    const auto [first, k] = blockOf(at_[static_cast<size_t>(level)]);
    const auto [first2, k2] = blockOf(at_[static_cast<size_t>(level) + 1]);
    if (first == first2) return false;
    if (groups_.size() < static_cast<size_t>(nvars_) + 1) groups_.resize(static_cast<size_t>(nvars_) + 1, 0);
    const int32_t g = nextGroup_++;
    for (int32_t l = first; l < first2 + k2; ++l) groups_[static_cast<size_t>(at_[static_cast<size_t>(l)])] = g;
    (void)k;
    return true;
}

void Engine::joinAll(SiftLimits::Join join) {
    for (int32_t level = 0; level + 1 < end_; ++level) {
        const auto [first, k] = blockOf(at_[static_cast<size_t>(level)]);
        if (level == first + k - 1) joinAt(level, join);
    }
}

// Every run of whole blocks from the top that covers at least levels levels
// (the last run whatever it covers) joined into one block.
void Engine::joinRuns(int32_t levels) {
    if (groups_.size() < static_cast<size_t>(nvars_) + 1) groups_.resize(static_cast<size_t>(nvars_) + 1, 0);
    for (int32_t first = 0; first < end_;) {
        int32_t last = first;
        while (last < end_ && last - first < levels) last += blockOf(at_[static_cast<size_t>(last)]).second;
        const int32_t g = nextGroup_++;
        for (int32_t l = first; l < last; ++l) groups_[static_cast<size_t>(at_[static_cast<size_t>(l)])] = g;
        first = last;
    }
}

// The first levels of the blocks that begin in [from, to).
std::vector<int32_t> Engine::blockStarts(int32_t from, int32_t to) const {
    std::vector<int32_t> starts;
    for (int32_t l = from; l < to; l += blockOf(at_[static_cast<size_t>(l)]).second) starts.push_back(l);
    return starts;
}

int64_t Engine::keysOf(int32_t first, int32_t k) const {
    int64_t sum = 0;
    for (int32_t l = first; l < first + k; ++l) sum += levels_[static_cast<size_t>(at_[static_cast<size_t>(l)])].keys();
    return sum;
}

// The blocks units (numbered, sizes[u] levels each, in their order from
// level first) put in the order target, by exchanges of neighbours.
void Engine::arrange(int32_t first, std::vector<int32_t> &units, const std::vector<int32_t> &sizes,
                     const std::vector<int32_t> &target) {
    std::vector<int32_t> place(sizes.size());
    for (size_t i = 0; i < target.size(); ++i) place[static_cast<size_t>(target[i])] = static_cast<int32_t>(i);
    for (bool moved = true; moved;) {
        moved = false;
        int32_t level = first;
        for (size_t i = 0; i + 1 < units.size(); ++i) {
            const int32_t a = units[i], b = units[i + 1];
            if (place[static_cast<size_t>(a)] > place[static_cast<size_t>(b)]) {
                exchange(level, sizes[static_cast<size_t>(a)], sizes[static_cast<size_t>(b)]);
                std::swap(units[i], units[i + 1]);
                level += sizes[static_cast<size_t>(b)];
                moved = true;
            } else {
                level += sizes[static_cast<size_t>(a)];
            }
        }
    }
}

namespace {

// The exchanges of neighbours that go through every order of m items once
// (each exchange names the first of its two places), m! - 1 of them.
std::vector<int32_t> everyOrder(int32_t m) {
    std::vector<int32_t> steps;
    if (m < 2) return steps;
    // Places m - 1 .. 0 for the largest item, then the rest inside each.
    const std::vector<int32_t> inner = everyOrder(m - 1);
    bool down = true;
    for (size_t block = 0; block <= inner.size(); ++block) {
        for (int32_t i = 0; i < m - 1; ++i) steps.push_back(down ? m - 2 - i : i);
        if (block < inner.size()) steps.push_back(inner[block] + (down ? 1 : 0));
        down = !down;
    }
    return steps;
}

} // namespace

int32_t Engine::runBlocks(int32_t first, int32_t m, std::vector<int32_t> &sizes, std::vector<int32_t> &units) const {
    int32_t levels = 0;
    for (int32_t l = first, u = 0; u < m; ++u) {
        const int32_t k = blockOf(at_[static_cast<size_t>(l)]).second;
        sizes.push_back(k);
        units.push_back(u);
        levels += k;
        l += k;
    }
    return levels;
}

// The m blocks from level first in the best of their orders.
bool Engine::windowAt(int32_t first, int32_t m, const SiftLimits &limits) {
    std::vector<int32_t> sizes, units;
    const int32_t levels = runBlocks(first, m, sizes, units);
    const int64_t back = static_cast<int64_t>(levels) * (levels - 1) / 2;
    int64_t best = keys_;
    std::vector<int32_t> bestUnits = units;
    bool complete = true;
    for (const int32_t p : everyOrder(m)) {
        const int32_t a = units[static_cast<size_t>(p)], b = units[static_cast<size_t>(p) + 1];
        if (outOfTime(limits) ||
            !afford(limits,
                    static_cast<int64_t>(sizes[static_cast<size_t>(a)]) * sizes[static_cast<size_t>(b)] + back)) {
            complete = false;
            break;
        }
        int32_t level = first;
        for (int32_t i = 0; i < p; ++i) level += sizes[static_cast<size_t>(units[static_cast<size_t>(i)])];
        exchange(level, sizes[static_cast<size_t>(a)], sizes[static_cast<size_t>(b)]);
        std::swap(units[static_cast<size_t>(p)], units[static_cast<size_t>(p) + 1]);
        if (keys_ < best) {
            best = keys_;
            bestUnits = units;
        }
    }
    arrange(first, units, sizes, bestUnits);
    return complete;
}

bool Engine::blockSift(const SiftLimits &limits) {
    started_ = now();
    setAside();
    SiftLimits plain = limits;
    plain.converge = false;
    bool complete = true;
    for (bool again = true; again && complete;) {
        const int64_t before = keys_;
        complete = siftPasses(plain);
        if (!complete) break;
        const int64_t sifted = keys_;
        SiftLimits blocks = plain;
        blocks.blockLevels = std::clamp(end_ / kBlockShare, 2, kBlockLevels);
        blocks.boundExchanges = true;
        complete = siftPasses(blocks);
        if (complete && static_cast<double>(keys_) <= (1.0 - kBlockGain) * static_cast<double>(sifted))
            complete = siftPasses(plain);
        again = limits.converge && keys_ < before;
    }
    putBack();
    return complete;
}

bool Engine::window(int32_t size, const SiftLimits &limits) {
    started_ = now();
    setAside();
    bool complete = true;
    for (bool again = true; again && complete;) {
        const int64_t before = keys_;
        for (int32_t first = 0; first < end_ && complete;) {
            int32_t m = 0;
            for (int32_t l = first; l < end_ && m < size; l += blockOf(at_[static_cast<size_t>(l)]).second) ++m;
            if (m < 2) break;
            complete = windowAt(first, m, limits);
            shrinkTables();
            // The next window starts one block further down.
            first += blockOf(at_[static_cast<size_t>(first)]).second;
        }
        again = limits.converge && keys_ < before;
    }
    putBack();
    return complete;
}

// The m blocks from level first in their best order.  cost[S] is the
// fewest nodes the blocks of the set S can have when they take the top
// levels of the run: the nodes of a level depend on which variables lie
// above it, not on their order, so the best order of S ends with the block
// last[S], below the best order of S without it.
bool Engine::exactRun(int32_t first, int32_t m, const SiftLimits &limits) {
    std::vector<int32_t> sizes, units;
    const int32_t levels = runBlocks(first, m, sizes, units);
    const std::vector<int32_t> start = units;
    const size_t subsets = size_t{1} << m;
    // At most levels^2 swaps to reach each subset's order and to try each
    // block below it, and as many for the way to the best order.
    const int64_t square = static_cast<int64_t>(levels) * levels;
    if (!afford(limits, static_cast<int64_t>(subsets + 1) * 2 * square)) return false;
    constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> cost(subsets, kNone);
    std::vector<int8_t> last(subsets, -1);
    cost[0] = 0;
    const auto orderOfSet = [&](size_t set) {
        std::vector<int32_t> order;
        for (size_t s = set; s != 0; s &= ~(size_t{1} << last[s])) order.push_back(last[s]);
        std::reverse(order.begin(), order.end());
        return order;
    };
    std::vector<int32_t> target;
    for (size_t set = 0; set + 1 < subsets; ++set) {
        if (cost[set] == kNone) continue;
        if (outOfTime(limits)) {
            arrange(first, units, sizes, start);
            return false;
        }
        // The best order of set on top, the others below in their order.
        target = orderOfSet(set);
        const size_t placed = target.size();
        for (const int32_t u : units)
            if ((set >> u & 1) == 0) target.push_back(u);
        arrange(first, units, sizes, target);
        int32_t top = first;
        for (size_t i = 0; i < placed; ++i) top += sizes[static_cast<size_t>(units[i])];
        // Each other block in turn right below them.
        for (size_t i = placed; i < units.size(); ++i) {
            int32_t level = top;
            for (size_t j = placed; j < i; ++j) level += sizes[static_cast<size_t>(units[j])];
            for (size_t j = i; j > placed; --j) {
                const int32_t above = units[j - 1];
                level -= sizes[static_cast<size_t>(above)];
                exchange(level, sizes[static_cast<size_t>(above)], sizes[static_cast<size_t>(units[j])]);
                std::swap(units[j - 1], units[j]);
            }
            const int32_t u = units[placed];
            const size_t with = set | size_t{1} << u;
            const int64_t c = cost[set] + keysOf(top, sizes[static_cast<size_t>(u)]);
            if (c < cost[with]) {
                cost[with] = c;
                last[with] = static_cast<int8_t>(u);
            }
        }
    }
    arrange(first, units, sizes, orderOfSet(subsets - 1));
    return true;
}

bool Engine::exact(const SiftLimits &limits) {
    started_ = now();
    setAside();
    bool complete = true;
    const std::vector<int32_t> starts = blockStarts(0, end_);
    // Runs of kExactBlocks blocks from the top; a block keeps its size
    // whatever the order, so the runs' first levels stay where they are.
    for (size_t i = 0; i < starts.size(); i += kExactBlocks) {
        const int32_t m = static_cast<int32_t>(std::min<size_t>(kExactBlocks, starts.size() - i));
        if (m < 2) break;
        if (!exactRun(starts[i], m, limits)) complete = false;
        shrinkTables();
    }
    putBack();
    return complete;
}

} // namespace zorle::tools::reorder
