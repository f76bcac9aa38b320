// reorder_engine.cpp -- level swaps, sifting and permutations over one hash
// table per variable with reference counts (reorder_engine.hpp).
#include "reorder_engine.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <tuple>

#include "store.hpp"
#include "graph.hpp"

namespace zorle::tools::reorder {

namespace {

inline Zorle_Edge edgeOf(Zorle_Node *n, unsigned char mark) { return Zorle_Edge{n, mark}; }

} // namespace

Scratch &scratch() {
    static Scratch s;
    return s;
}

Engine::Engine(const char *tool, const Zorle_Edge *roots, int32_t nroots, bool rootsOnly, std::vector<int32_t> groups)
    : groups_(std::move(groups)) {
    nextGroup_ = groups_.empty() ? 1 : *std::max_element(groups_.begin(), groups_.end()) + 1;
    Zorle_NodeTable &table = zorleNodeTable;
    // Obsolete nodes go first, as a collection would free them, but without
    // a sweep of the computed tables of its own: the one below drops every
    // entry.  No OK node refers to an obsolete one, and an obsolete node's
    // successors may be freed records (the boundary of the last
    // collection), so it goes without a look at them.
    const int32_t generation = zorleCount;

    nvars_ = zorleVariableTable.size - 1;
    end_ = nvars_;
    // The arrays by variable, counted at once: the level tables, the order,
    // the used variables and their places, the variables set aside, the
    // references the own nodes hold.
    scratchBytes_ = (static_cast<size_t>(nvars_) + 1) * (sizeof(Level) + 2 * sizeof(Zorle_Variable) + sizeof(char) +
                                                         2 * sizeof(int32_t) + sizeof(uintptr_t));
    scratch().add(scratchBytes_);
    levels_.resize(static_cast<size_t>(nvars_) + 1);
    at_.assign(static_cast<size_t>(nvars_), 0);
    for (Zorle_Variable v = 1; v <= nvars_; ++v) at_[static_cast<size_t>(orderOf(v))] = v;

    // Every chain node into the table of its variable; the buckets empty.
    for (int32_t h = 1; h < table.size; ++h) {
        Zorle_Node *n = table.table[h];
        table.table[h] = nullptr;
        while (n != nullptr) {
            Zorle_Node *const next = n->next;
            if (n->count != 0 && n->count != generation) {
                // A selected node (its stamp complemented) would read as
                // obsolete, and go from under the selection: the call is
                // refused before it is freed.
                if (n->count < 0) [[unlikely]]
                    argumentError("ERROR (%s): Bad state: a selection is in place\n", tool);
                release(n);
            } else {
                setRefs(n, 0);
                insert(levels_[static_cast<size_t>(n->variable)], n);
                ++keys_;
            }
            n = next;
        }
    }
    // References: one per edge from a node, one per root and per variable
    // (its own node), and without rootsOnly one for every node that no
    // other node refers to.
    forEachNode([](Zorle_Node *n) {
        for (Zorle_Node *c : {n->elseEdge.node, n->thenEdge.node})
            if (c->variable != 0) setRefs(c, refs(c) + 1);
    });
    std::vector<uintptr_t> edgesToTerm(static_cast<size_t>(nvars_) + 1, 0);
    for (Zorle_Variable v = 1; v <= nvars_; ++v)
        edgesToTerm[static_cast<size_t>(v)] = refs(zorleVariableTable.table[v].term.node);
    // The nodes without parent and the roots: the functions whose supports
    // hold those of all the others.
    std::vector<Zorle_Node *> tops;
    forEachNode([&](Zorle_Node *n) {
        if (refs(n) == 0) tops.push_back(n);
    });
    for (int32_t i = 0; i < nroots; ++i)
        if (roots[i].node->variable != 0) tops.push_back(roots[i].node);
    if (!rootsOnly)
        for (Zorle_Node *n : tops)
            if (refs(n) == 0) setRefs(n, 1);
    for (Zorle_Variable v = 1; v <= nvars_; ++v) {
        Zorle_Node *term = zorleVariableTable.table[v].term.node;
        setRefs(term, refs(term) + 1);
    }
    for (int32_t i = 0; i < nroots; ++i)
        if (roots[i].node->variable != 0) setRefs(roots[i].node, refs(roots[i].node) + 1);
    // A variable's own node keeps these references to its end: it is
    // never freed, and its roots do not change.
    held_.assign(static_cast<size_t>(nvars_) + 1, 0);
    for (Zorle_Variable v = 1; v <= nvars_; ++v) {
        const Zorle_Node *term = zorleVariableTable.table[v].term.node;
        held_[static_cast<size_t>(v)] = refs(term) - edgesToTerm[static_cast<size_t>(v)];
    }

    // Records freed from here on are reused at once, fortified ones too, so
    // no computed table may keep an entry: every callback runs while no node
    // is OK.  The stamps come back afterwards.
    forEachNode([](Zorle_Node *n) {
        n->list = reinterpret_cast<Zorle_Node *>(static_cast<uintptr_t>(n->count == 0 ? 1 : 0));
        n->count = 1;
    });
    zorleCount = -1;
    for (const Zorle_CacheListNode *c = zorleCacheList; c != nullptr; c = c->next) c->gc();
    zorleCount = generation;
    forEachNode([generation](Zorle_Node *n) { n->count = n->list != nullptr ? 0 : generation; });
    reindex();

    peak_ = keys_;
    if (rootsOnly) {
        // What nothing kept reaches goes: the nodes without parent that are
        // neither roots nor variables' own nodes, and what only they held.
        std::vector<Zorle_Node *> unreferenced;
        size_t kept = 0;
        for (Zorle_Node *n : tops) {
            if (refs(n) == 0)
                unreferenced.push_back(n);
            else
                tops[kept++] = n;
        }
        tops.resize(kept);
        for (Zorle_Node *n : unreferenced) {
            setRefs(n, 1);
            deref(n);
        }
    }
    findUsed();
    const size_t topBytes = tops.capacity() * sizeof(Zorle_Node *);
    scratch().add(topBytes);
    findInteractions(tops);
    reindex();
    scratch().sub(topBytes);
}

Engine::~Engine() {
    finish();
    scratch().sub(scratchBytes_);
}

void Engine::finish() {
    if (finished_) return;
    finished_ = true;
    Zorle_NodeTable &table = zorleNodeTable;

    // Nodes below a fortified node are fortified.
    forEachNode([&](Zorle_Node *n) {
        if (n->count != 0) return;
        stack_.push_back(n);
        while (!stack_.empty()) {
            Zorle_Node *m = stack_.back();
            stack_.pop_back();
            for (Zorle_Node *c : {m->elseEdge.node, m->thenEdge.node}) {
                if (c->count == 0) continue;
                c->count = 0;
                core::bump(table.numf);
                stack_.push_back(c);
            }
        }
    });

    // The chains anew, variables in increasing index, each node at the head
    // of its bucket, so that larger indices come first; the node list holds
    // the constant node, then every node that is not fortified.
    Zorle_Node *const one = zorle_termTrue.node;
    Zorle_Node *tail = one;
    core::Modulus modulus;
    for (Zorle_Variable v = 1; v <= nvars_; ++v) {
        for (Zorle_Node *n : levels_[static_cast<size_t>(v)].nodes) {
            Zorle_Node **head =
                &table.table[core::bucketFor(modulus, v, n->elseEdge.node, n->thenEdge.node, table.size)];
            n->next = *head;
            n->prev = core::headAsNode(head);
            if (n->next != nullptr) n->next->prev = n;
            *head = n;
            if (n->count != 0) {
                tail->list = n;
                tail = n;
            }
        }
    }
    zorleFirstNewNode = zorleFreshNodes = one;
    zorleNewNodes = tail;
    table.num = static_cast<int32_t>(keys_ + 1);
    table.max = std::max(table.max, static_cast<int32_t>(std::min<int64_t>(peak_ + 1, INT32_MAX)));
    core::bump(table.add, static_cast<int32_t>(made_));
}

// A variable is used when a node other than its own has it, or refers to
// its own node; a group is used when one of its variables is.  An unused
// variable interacts with none, and nothing the engine does makes it used:
// a swap makes nodes of the two variables it exchanges only, with children
// that were below them already.
void Engine::findUsed() {
    used_.assign(static_cast<size_t>(nvars_) + 1, 0);
    for (Zorle_Variable v = 1; v <= nvars_; ++v)
        used_[static_cast<size_t>(v)] = levels_[static_cast<size_t>(v)].keys() > 1;
    forEachNode([&](const Zorle_Node *n) {
        for (const Zorle_Node *c : {n->elseEdge.node, n->thenEdge.node}) used_[static_cast<size_t>(c->variable)] = 1;
    });
    used_[0] = 0;
    if (!groups_.empty()) {
        std::vector<char> usedGroup(static_cast<size_t>(*std::max_element(groups_.begin(), groups_.end())) + 1, 0);
        for (Zorle_Variable v = 1; v <= nvars_; ++v)
            if (used_[static_cast<size_t>(v)] != 0) usedGroup[static_cast<size_t>(groupOf(v))] = 1;
        for (Zorle_Variable v = 1; v <= nvars_; ++v)
            if (groupOf(v) != 0 && usedGroup[static_cast<size_t>(groupOf(v))] != 0) used_[static_cast<size_t>(v)] = 1;
    }
    index_.assign(static_cast<size_t>(nvars_) + 1, -1);
    int32_t next = 0;
    for (Zorle_Variable v = 1; v <= nvars_; ++v)
        if (used_[static_cast<size_t>(v)] != 0) index_[static_cast<size_t>(v)] = next++;
}

// Two variables interact when some kept function depends on both; only then
// can a node of one have a child of the other, in any order.  The supports
// are bit sets over the used variables, made bottom-up for every node of a
// used variable; they and the matrix together take at most
// kInteractionBytes (or the room the caller gave, when less).  Beyond that
// every pair of used variables counts as interacting.
void Engine::findInteractions(const std::vector<Zorle_Node *> &tops) {
    size_t used = 0, nodes = 0;
    for (Zorle_Variable v = 1; v <= nvars_; ++v) {
        if (index_[static_cast<size_t>(v)] < 0) continue;
        ++used;
        nodes += static_cast<size_t>(levels_[static_cast<size_t>(v)].keys());
    }
    if (used == 0) return;
    words_ = used / 64 + 1;
    const size_t room = scratch().room;
    const size_t bound = room != 0 && room < kInteractionBytes ? room : kInteractionBytes;
    if (nodes + used > bound / (words_ * sizeof(uint64_t))) return;
    const size_t supportBytes = nodes * words_ * sizeof(uint64_t), matrixBytes = used * words_ * sizeof(uint64_t);
    scratch().add(supportBytes + matrixBytes);
    std::vector<uint64_t> support(nodes * words_, 0);
    size_t next = 0;
    const auto row = [&](const Zorle_Node *n) { return &support[reinterpret_cast<uintptr_t>(n->list) * words_]; };
    for (int32_t level = nvars_ - 1; level >= 0; --level) {
        const Zorle_Variable v = at_[static_cast<size_t>(level)];
        const int32_t bit = index_[static_cast<size_t>(v)];
        if (bit < 0) continue;
        for (Zorle_Node *n : levels_[static_cast<size_t>(v)].nodes) {
            n->list = reinterpret_cast<Zorle_Node *>(next++);
            uint64_t *r = row(n);
            r[static_cast<size_t>(bit) / 64] |= uint64_t{1} << (bit % 64);
            for (const Zorle_Node *c : {n->elseEdge.node, n->thenEdge.node}) {
                if (c->variable == 0) continue;
                const uint64_t *rc = row(c);
                for (size_t w = 0; w < words_; ++w) r[w] |= rc[w];
            }
        }
    }
    interact_.assign(used * words_, 0);
    for (const Zorle_Node *t : tops) {
        if (index_[static_cast<size_t>(t->variable)] < 0) continue;
        const uint64_t *r = row(t);
        for (size_t w = 0; w < words_; ++w) {
            for (uint64_t bits = r[w]; bits != 0; bits &= bits - 1) {
                const size_t v = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
                uint64_t *into = &interact_[v * words_];
                for (size_t u = 0; u < words_; ++u) into[u] |= r[u];
            }
        }
    }
    scratch().sub(supportBytes);
    scratchBytes_ += matrixBytes;
}

size_t workspaceBytes(int64_t nodes, int32_t variables) {
    const size_t n = static_cast<size_t>(std::max<int64_t>(nodes, 0)), v = static_cast<size_t>(std::max(variables, 0));
    const size_t words = v / 64 + 1;
    // While the store is taken apart: the level tables' buckets (8 bytes a
    // node, 16 while a table grows), the levels' arrays of their nodes (as
    // much), the functions at the top (8 a node at most), the supports (none
    // beyond their budget) and the matrix.  While sifting, the tables kept
    // small between moves (shrinkTables) and the nodes a swap rewrites take
    // about as much as the first two; the references fewBelow drops take
    // 16 bytes a node at most and the marks of fewAbove 1 byte a node.
    const size_t supports = n * words * sizeof(uint64_t) <= kInteractionBytes ? n * words * sizeof(uint64_t) : 0;
    const size_t matrix = supports != 0 ? (v + 1) * words * sizeof(uint64_t) : 0;
    return n * (16 + 16 + 8 + 16 + 1) +
           (v + 1) * (sizeof(std::vector<Zorle_Node *>) + 2 * sizeof(int64_t) + 8 * sizeof(Zorle_Node *)) + supports +
           matrix;
}

bool Engine::interacts(Zorle_Variable x, Zorle_Variable y) const {
    const int32_t i = index_[static_cast<size_t>(x)], j = index_[static_cast<size_t>(y)];
    if (i < 0 || j < 0) return false;
    if (interact_.empty()) return true;
    return (interact_[static_cast<size_t>(i) * words_ + static_cast<size_t>(j) / 64] >> (j % 64) & 1) != 0;
}

template <class F>
void Engine::forEachNode(F f) {
    for (Level &l : levels_)
        for (Zorle_Node *n : l.nodes) f(n);
}

// Each node's place in its level's array, in its list field, after a pass
// that used that field for something else.
void Engine::reindex() {
    for (Level &l : levels_)
        for (size_t i = 0; i < l.nodes.size(); ++i) l.nodes[i]->list = reinterpret_cast<Zorle_Node *>(i);
}

// Bytes the engine's arrays took beyond what it counted.
void Engine::counted(size_t bytes) {
    if (bytes == 0) return;
    scratch().add(bytes);
    scratchBytes_ += bytes;
}

size_t Engine::slot(const Level &l, Zorle_Edge e, const Zorle_Node *t) const {
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e.node)) * 0x9e3779b97f4a7c15ULL;
    h ^= (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t)) + e.mark) * 0xc2b2ae3d27d4eb4fULL;
    h ^= h >> 29;
    return static_cast<size_t>(h) & (l.buckets.size() - 1);
}

void Engine::insert(Level &l, Zorle_Node *n) {
    if (l.nodes.size() == l.nodes.capacity()) {
        const size_t before = l.nodes.capacity();
        l.nodes.reserve(std::max<size_t>(8, 2 * before));
        const size_t added = (l.nodes.capacity() - before) * sizeof(Zorle_Node *);
        scratch().add(added);
        scratchBytes_ += added;
    }
    n->list = reinterpret_cast<Zorle_Node *>(l.nodes.size());
    l.nodes.push_back(n);
    if (l.nodes.size() > l.buckets.size()) grow(l, true);
    Zorle_Node *&b = l.buckets[slot(l, n->elseEdge, n->thenEdge.node)];
    n->next = b;
    b = n;
}

// Takes n out of its level: its chain and the array.
void Engine::remove(Level &l, Zorle_Node *n) {
    Zorle_Node **link = &l.buckets[slot(l, n->elseEdge, n->thenEdge.node)];
    while (*link != n) link = &(*link)->next;
    *link = n->next;
    const size_t at = reinterpret_cast<uintptr_t>(n->list);
    Zorle_Node *last = l.nodes.back();
    l.nodes[at] = last;
    last->list = reinterpret_cast<Zorle_Node *>(at);
    l.nodes.pop_back();
}

// Tables that the swaps since the last call left far larger than their
// nodes are made small again, so that the buckets take at most 32 bytes a
// node between moves, not the sum of each level's largest size.
void Engine::shrinkTables() {
    for (const Zorle_Variable v : touched_) {
        Level &l = levels_[static_cast<size_t>(v)];
        if (l.buckets.size() <= 8 || static_cast<int64_t>(l.buckets.size()) <= 4 * l.keys()) continue;
        size_t size = 8;
        while (static_cast<int64_t>(size) < l.keys()) size *= 2;
        rehash(l, size, false);
    }
    touched_.clear();
}

// Doubles the buckets; pending: the last node of the array is not in a
// chain yet.
void Engine::grow(Level &l, bool pending) { rehash(l, std::max<size_t>(8, 2 * l.buckets.size()), pending); }

void Engine::rehash(Level &l, size_t size, bool pending) {
    std::vector<Zorle_Node *> old(size, nullptr);
    if (size >= l.buckets.size()) {
        const size_t added = (size - l.buckets.size()) * sizeof(Zorle_Node *);
        scratch().add(added);
        scratchBytes_ += added;
    } else {
        const size_t freed = (l.buckets.size() - size) * sizeof(Zorle_Node *);
        scratch().sub(freed);
        scratchBytes_ -= freed;
    }
    old.swap(l.buckets);
    for (size_t i = 0; i + (pending ? 1 : 0) < l.nodes.size(); ++i) {
        Zorle_Node *n = l.nodes[i];
        Zorle_Node *&b = l.buckets[slot(l, n->elseEdge, n->thenEdge.node)];
        n->next = b;
        b = n;
    }
}

Zorle_Node *Engine::takeRecord() {
    if (zorleFreeNodes == nullptr) core::growBlocks();
    Zorle_Node *n = zorleFreeNodes;
    zorleFreeNodes = n->list;
    // The next record is fetched while this one is filled in.
    if (zorleFreeNodes != nullptr) {
        __builtin_prefetch(&zorleFreeNodes->list, 1);
        __builtin_prefetch(&zorleFreeNodes->count, 1);
    }
    return n;
}

void Engine::release(Zorle_Node *n) {
    if (n->count == 0) ++fortifiedFreed_;
    // An edge that a client kept to it by mistake is refused, not followed,
    // until the record is used again.
    n->count = zorleCount > 1 ? zorleCount - 1 : 2;
    n->list = zorleFreeNodes;
    zorleFreeNodes = n;
}

Zorle_Edge Engine::find(Zorle_Variable v, Zorle_Edge e, Zorle_Edge t) {
    if (e.node == t.node && e.mark == t.mark) return e;
    unsigned char mark = 0;
    if (t.mark != 0) {
        e = complement(e);
        t = complement(t);
        mark = 1;
    }
    Level &l = levels_[static_cast<size_t>(v)];
    if (!l.buckets.empty()) {
        for (Zorle_Node *n = l.buckets[slot(l, e, t.node)]; n != nullptr; n = n->next) {
            if (n->thenEdge.node == t.node && n->elseEdge.node == e.node && n->elseEdge.mark == e.mark)
                return edgeOf(n, mark);
        }
    }
    Zorle_Node *n = takeRecord();
    n->variable = v;
    n->elseEdge = e;
    n->thenEdge = edgeOf(t.node, 0);
    n->count = zorleCount;
    setRefs(n, 0);
    ref(e.node);
    ref(t.node);
    insert(l, n);
    ++made_;
    if (++keys_ > peak_) peak_ = keys_;
    return edgeOf(n, mark);
}

// Drops one reference to n; a node without references goes at once, and
// so do those below it that it held last.
void Engine::deref(Zorle_Node *n) {
    if (n->variable == 0) return;
    stack_.push_back(n);
    while (!stack_.empty()) {
        Zorle_Node *m = stack_.back();
        stack_.pop_back();
        const uintptr_t r = refs(m) - 1;
        setRefs(m, r);
        if (r != 0) continue;
        remove(levels_[static_cast<size_t>(m->variable)], m);
        --keys_;
        for (Zorle_Node *c : {m->elseEdge.node, m->thenEdge.node})
            if (c->variable != 0) stack_.push_back(c);
        release(m);
    }
}

void Engine::swap(int32_t level) {
    const Zorle_Variable x = at_[static_cast<size_t>(level)], y = at_[static_cast<size_t>(level) + 1];
    Level &upper = levels_[static_cast<size_t>(x)], &lower = levels_[static_cast<size_t>(y)];
    ++swaps_;
    if (!upper.nodes.empty() && !lower.nodes.empty() && interacts(x, y)) {
        // The nodes of x that depend on y are rewritten; the others stay as
        // they are, now one level lower.  The look at each node's children
        // is what a swap costs: the nodes and then their children are
        // fetched a few steps ahead of the test.
        touched_.push_back(x);
        touched_.push_back(y);
        rewrite_.clear();
        Zorle_Node *const *nodes = upper.nodes.data();
        const size_t count = upper.nodes.size();
        constexpr size_t kAhead = 6;
        for (size_t i = 0; i < count; ++i) {
            if (i + 2 * kAhead < count) {
                const char *m = reinterpret_cast<const char *>(nodes[i + 2 * kAhead]);
                __builtin_prefetch(m + offsetof(Zorle_Node, elseEdge));
                __builtin_prefetch(m + offsetof(Zorle_Node, thenEdge) + sizeof(Zorle_Node *) - 1);
            }
            if (i + kAhead < count) {
                const Zorle_Node *m = nodes[i + kAhead];
                __builtin_prefetch(&m->elseEdge.node->variable);
                __builtin_prefetch(&m->thenEdge.node->variable);
            }
            Zorle_Node *n = nodes[i];
            if (n->elseEdge.node->variable == y || n->thenEdge.node->variable == y) rewrite_.push_back(n);
        }
        // n = x ? (y ? f11 : f10) : (y ? f01 : f00) becomes
        // y ? (x ? f11 : f01) : (x ? f10 : f00), in place.  The four
        // cofactors of every such node first, each node out of the upper
        // table: nothing below y changes before its node is rewritten.
        quads_.resize(rewrite_.size());
        rewritten_ += static_cast<int64_t>(rewrite_.size());
        for (size_t i = 0; i < rewrite_.size(); ++i) {
            if (i + kAhead < rewrite_.size()) {
                const Zorle_Node *m = rewrite_[i + kAhead];
                __builtin_prefetch(&upper.buckets[slot(upper, m->elseEdge, m->thenEdge.node)]);
            }
            Zorle_Node *n = rewrite_[i];
            const Zorle_Edge t = n->thenEdge, e = n->elseEdge;
            Quad &q = quads_[i];
            q.f11 = q.f10 = t;
            q.f01 = q.f00 = e;
            if (t.node->variable == y) {
                q.f11 = t.node->thenEdge;
                q.f10 = t.node->elseEdge;
            }
            if (e.node->variable == y) {
                q.f01 = withMark(e.node->thenEdge, e.mark);
                q.f00 = withMark(e.node->elseEdge, e.mark);
            }
            remove(upper, n);
        }
        // Ahead of each rewrite: the buckets of its two look-ups, then the
        // first nodes of their chains and the cofactors that a new node
        // refers to.
        for (size_t i = 0; i < rewrite_.size(); ++i) {
            if (!upper.buckets.empty()) {
                if (i + 2 * kAhead < rewrite_.size()) {
                    const Quad &a = quads_[i + 2 * kAhead];
                    __builtin_prefetch(&upper.buckets[slot(upper, a.f01, a.f11.node)]);
                    __builtin_prefetch(&upper.buckets[slot(upper, a.f00, a.f10.node)]);
                }
                if (i + kAhead < rewrite_.size()) {
                    const Quad &a = quads_[i + kAhead];
                    if (const Zorle_Node *h = upper.buckets[slot(upper, a.f01, a.f11.node)])
                        __builtin_prefetch(&h->elseEdge);
                    if (const Zorle_Node *h = upper.buckets[slot(upper, a.f00, a.f10.node)])
                        __builtin_prefetch(&h->elseEdge);
                    for (const Zorle_Node *c : {a.f11.node, a.f10.node, a.f01.node, a.f00.node}) {
                        __builtin_prefetch(&c->prev);
                        __builtin_prefetch(&c->variable);
                    }
                }
            }
            // A child that this rewrite may free: the bucket it leaves.
            if (i + kAhead < rewrite_.size()) {
                const Zorle_Node *m = rewrite_[i + kAhead];
                for (const Zorle_Node *c : {m->thenEdge.node, m->elseEdge.node})
                    if (c->variable == y && refs(c) <= 2)
                        __builtin_prefetch(&lower.buckets[slot(lower, c->elseEdge, c->thenEdge.node)]);
            }
            Zorle_Node *n = rewrite_[i];
            const Quad &q = quads_[i];
            const Zorle_Edge high = find(x, q.f01, q.f11); // regular, as f11 is
            const Zorle_Edge low = find(x, q.f00, q.f10);
            ref(high.node);
            ref(low.node);
            deref(n->thenEdge.node);
            deref(n->elseEdge.node);
            n->variable = y;
            n->thenEdge = high;
            n->elseEdge = low;
        }
        // Into the lower table together, its buckets grown first so that
        // each one can be fetched ahead.
        while (lower.nodes.size() + rewrite_.size() > lower.buckets.size()) grow(lower, false);
        for (size_t i = 0; i < rewrite_.size(); ++i) {
            if (i + kAhead < rewrite_.size()) {
                const Zorle_Node *m = rewrite_[i + kAhead];
                __builtin_prefetch(&lower.buckets[slot(lower, m->elseEdge, m->thenEdge.node)]);
            }
            insert(lower, rewrite_[i]);
        }
    }
    at_[static_cast<size_t>(level)] = y;
    at_[static_cast<size_t>(level) + 1] = x;
    zorleVariableTable.table[y].order = level;
    zorleVariableTable.table[x].order = level + 1;
}

void Engine::permute(const Zorle_Variable *order) {
    for (int32_t k = 0; k < nvars_; ++k) {
        const Zorle_Variable v = order[k];
        for (int32_t at = orderOf(v); at > k; --at) swap(at - 1);
    }
}

// Within the swap budget once swaps more are made.
bool Engine::afford(const SiftLimits &limits, int64_t swaps) const {
    return limits.maxSwaps <= 0 || swaps_ + swaps <= limits.maxSwaps;
}

bool Engine::outOfTime(const SiftLimits &limits) const {
    return limits.maxSeconds > 0.0 && now() - started_ >= limits.maxSeconds;
}

void Engine::setLevel(int32_t level, Zorle_Variable v) {
    at_[static_cast<size_t>(level)] = v;
    zorleVariableTable.table[v].order = level;
}

// The unused variables go below the used ones, which keep their order, so
// that sifting ranges over the used ones alone.  No node changes: no node
// refers to an unused variable, and its own node has constant children.
void Engine::setAside() {
    aside_.clear();
    asideLevels_.clear();
    int32_t kept = 0;
    for (int32_t level = 0; level < nvars_; ++level) {
        const Zorle_Variable v = at_[static_cast<size_t>(level)];
        if (index_[static_cast<size_t>(v)] >= 0) {
            at_[static_cast<size_t>(kept++)] = v;
        } else {
            aside_.push_back(v);
            asideLevels_.push_back(level);
        }
    }
    end_ = kept;
    for (int32_t level = 0; level < kept; ++level) setLevel(level, at_[static_cast<size_t>(level)]);
    for (size_t i = 0; i < aside_.size(); ++i) setLevel(kept + static_cast<int32_t>(i), aside_[i]);
}

// The unused variables back at their levels, the used ones in their new
// order at the others; a group is not split: an unused variable whose level
// it covers comes right after it.
void Engine::putBack() {
    if (!aside_.empty()) {
        std::vector<Zorle_Variable> order;
        order.reserve(static_cast<size_t>(nvars_));
        size_t next = 0;
        int32_t used = 0;
        while (static_cast<int32_t>(order.size()) < nvars_) {
            if (next < aside_.size() && (asideLevels_[next] <= static_cast<int32_t>(order.size()) || used == end_)) {
                order.push_back(aside_[next++]);
                continue;
            }
            const int32_t k = blockOf(at_[static_cast<size_t>(used)]).second;
            order.insert(order.end(), at_.begin() + used, at_.begin() + used + k);
            used += k;
        }
        for (int32_t level = 0; level < nvars_; ++level) setLevel(level, order[static_cast<size_t>(level)]);
    }
    aside_.clear();
    end_ = nvars_;
}

// The levels of v's block: the run of levels whose variables share v's
// group, or v's level alone; the first level and the length.
std::pair<int32_t, int32_t> Engine::blockOf(Zorle_Variable v) const {
    const int32_t g = groupOf(v);
    int32_t first = orderOf(v), end = first + 1;
    if (g == 0) return {first, 1};
    while (first > 0 && groupOf(at_[static_cast<size_t>(first) - 1]) == g) --first;
    while (end < end_ && groupOf(at_[static_cast<size_t>(end)]) == g) ++end;
    return {first, end - first};
}

// Exchanges the block of k levels at first with the m levels below it:
// each of the lower variables moves up past the upper block, in turn.
void Engine::exchange(int32_t first, int32_t k, int32_t m) {
    for (int32_t j = 0; j < m; ++j)
        for (int32_t level = first + k + j; level > first + j; --level) swap(level - 1);
}

// As exchange, given up once the table passes limit nodes between two of its
// swaps (0: no limit): the swaps made are undone, last first, and the
// levels are as before.  Between the first swap and the last the two blocks
// lie interleaved, in orders that may need far more nodes than either end;
// returns whether the exchange was made.
bool Engine::exchangeWithin(int32_t first, int32_t k, int32_t m, int64_t limit) {
    if (limit <= 0) {
        exchange(first, k, m);
        return true;
    }
    undoSwaps_.clear();
    for (int32_t j = 0; j < m; ++j) {
        for (int32_t level = first + k + j; level > first + j; --level) {
            swap(level - 1);
            undoSwaps_.push_back(level - 1);
            if (keys_ > limit && undoSwaps_.size() < static_cast<size_t>(k) * static_cast<size_t>(m)) {
                for (size_t i = undoSwaps_.size(); i-- > 0;) swap(undoSwaps_[i]);
                return false;
            }
        }
    }
    return true;
}

// Whether fewer than budget nodes below the block of k levels at first
// hang on it alone, for a move down: the nodes that no reason to keep
// reaches on a path through no node of the block.  A move down rewrites
// only the block's nodes, so every other node keeps its children, and the
// nodes that such a path reaches live at their levels until the block has
// passed them, and after.  The others are found as a collection would find
// them once the block's nodes lost their edges: those edges are dropped
// from the reference counts, what falls to 0 is counted and drops its own
// (until budget of them), and the counts are put back.  Every such node is
// of a variable that interacts with the block.
bool Engine::fewBelow(int32_t first, int32_t k, int64_t budget) {
    undo_.clear();
    const size_t capacity = undo_.capacity();
    const auto drop = [&](Zorle_Node *c) {
        if (c->variable == 0) return;
        const uintptr_t r = refs(c) - 1;
        setRefs(c, r);
        undo_.push_back(c);
        if (r == 0) stack_.push_back(c);
    };
    for (int32_t l = first; l < first + k; ++l) {
        for (Zorle_Node *n : levels_[static_cast<size_t>(at_[static_cast<size_t>(l)])].nodes) {
            for (Zorle_Node *c : {n->elseEdge.node, n->thenEdge.node})
                if (c->variable != 0 && orderOf(c->variable) >= first + k) drop(c);
        }
    }
    int64_t lost = 0;
    while (!stack_.empty() && lost < budget) {
        Zorle_Node *m = stack_.back();
        stack_.pop_back();
        ++lost;
        drop(m->elseEdge.node);
        drop(m->thenEdge.node);
    }
    lost += static_cast<int64_t>(stack_.size());
    stack_.clear();
    for (Zorle_Node *c : undo_) setRefs(c, refs(c) + 1);
    counted((undo_.capacity() - capacity) * sizeof(Zorle_Node *));
    return lost < budget;
}

// Whether fewer than budget nodes above the block of k levels at first
// depend on its variables, for a move up; false too once the count has
// looked at visits nodes.  A level above keeps its nodes until the block
// reaches it, and those that do not depend on the block when the block
// passes it, since they have no child in the block.  Found bottom-up over
// the levels that interact with the block (no node of another level
// depends on it): a node depends on the block when a child is the block's
// or depends on it.
bool Engine::fewAbove(int32_t first, int32_t k, int64_t budget, int64_t visits) {
    size_t total = 0;
    for (int32_t l = 0; l < first; ++l) {
        const Zorle_Variable w = at_[static_cast<size_t>(l)];
        if (partner_[static_cast<size_t>(w)] == 0) continue;
        offsets_[static_cast<size_t>(w)] = total;
        total += levels_[static_cast<size_t>(w)].nodes.size();
    }
    if (marks_.size() < total) {
        const size_t before = marks_.capacity();
        marks_.resize(total);
        counted(marks_.capacity() - before);
    }
    const auto depends = [&](const Zorle_Node *c) {
        if (c->variable == 0) return false;
        const int32_t level = orderOf(c->variable);
        if (level >= first) return level < first + k;
        return partner_[static_cast<size_t>(c->variable)] != 0 &&
               marks_[offsets_[static_cast<size_t>(c->variable)] + reinterpret_cast<uintptr_t>(c->list)] != 0;
    };
    int64_t dependent = 0, seen = 0;
    for (int32_t l = first - 1; l >= 0; --l) {
        const Zorle_Variable w = at_[static_cast<size_t>(l)];
        if (partner_[static_cast<size_t>(w)] == 0) continue;
        const Level &level = levels_[static_cast<size_t>(w)];
        unsigned char *mark = &marks_[offsets_[static_cast<size_t>(w)]];
        for (size_t i = 0; i < level.nodes.size(); ++i) {
            const Zorle_Node *n = level.nodes[i];
            mark[i] = depends(n->elseEdge.node) || depends(n->thenEdge.node) ? 1 : 0;
            dependent += mark[i];
        }
        seen += level.keys();
        if (dependent >= budget || seen > visits) return false;
    }
    return true;
}

// Sifting with two bounds: a move in one direction stops once the table
// has grown past maxGrowth times its best size, or once no place further on
// can beat the best.  That lower bound holds the levels the move has left
// behind as they are, and so those ahead whose variables interact with
// none of the block's, which the move does not change; every other level
// keeps at least one node, its variable's own: the move stops once nothing
// further on can be as small as the best.  A second bound counts the nodes
// that the levels ahead keep until the block passes them (fewBelow,
// fewAbove): the move stops once nothing further on can be smaller, so
// that a place of the best size is still weighed by its distance, as
// without it.  A group moves as one block
// past whole blocks.  A move is made only when it and the way back to the
// best place fit in the swap budget; returns false when a limit stopped it.
//
// Places of the same size are told apart by the block's distance to the
// variables it interacts with, the sum over them of the levels between: the
// nearest wins, the first seen among equals.  A block passing variables it
// does not interact with changes no size, so a smallest size often holds
// over a run of places; the functions built later from the kept ones join
// the variables that already interact, and those grow least when such
// variables are close.
bool Engine::siftBlock(Zorle_Variable v, const SiftLimits &limits) {
    const std::pair<int32_t, int32_t> block = blockOf(v);
    int32_t at = block.first;
    const int32_t k = block.second;
    std::vector<Zorle_Variable> members(at_.begin() + at, at_.begin() + at + k);
    int64_t best = keys_;
    int32_t bestAt = at;
    bool stopped = false;
    const auto keysAt = [&](int32_t level) {
        return levels_[static_cast<size_t>(at_[static_cast<size_t>(level)])].keys();
    };
    // By variable: whether the block interacts with it, taken once.
    partner_.assign(static_cast<size_t>(nvars_) + 1, 0);
    if (offsets_.empty()) {
        offsets_.resize(static_cast<size_t>(nvars_) + 1);
        counted(offsets_.capacity() * sizeof(size_t));
    }
    for (int32_t l = 0; l < end_; ++l) {
        const Zorle_Variable w = at_[static_cast<size_t>(l)];
        for (const Zorle_Variable x : members)
            if (interacts(x, w)) {
                partner_[static_cast<size_t>(w)] = 1;
                break;
            }
    }
    const auto touched = [&](int32_t level) {
        return partner_[static_cast<size_t>(at_[static_cast<size_t>(level)])] != 0;
    };
    // What the levels [from, to) contribute to the bound while the block
    // may still pass them.
    const auto ahead = [&](int32_t from, int32_t to) {
        int64_t sum = 0;
        for (int32_t l = from; l < to; ++l) sum += touched(l) ? 1 : keysAt(l);
        return sum;
    };
    const auto behind = [&](int32_t from, int32_t to) {
        int64_t sum = 0;
        for (int32_t l = from; l < to; ++l) sum += keysAt(l);
        return sum;
    };
    // The distance to the partners, the variables outside the block that
    // it interacts with: their count and the sum of their levels on each
    // side, kept as the block passes them.
    int64_t above = 0, below = 0, sumAbove = 0, sumBelow = 0;
    for (int32_t l = 0; l < end_; ++l) {
        if (l >= at && l < at + k) continue;
        if (!touched(l)) continue;
        if (l < at) {
            ++above;
            sumAbove += l;
        } else {
            ++below;
            sumBelow += l;
        }
    }
    // The m levels from first now hold variables that were on the other
    // side of the block, up (below the block before) or down.
    const auto passed = [&](int32_t first, int32_t m, bool nowAbove) {
        for (int32_t l = first; l < first + m; ++l) {
            if (!touched(l)) continue;
            if (nowAbove) {
                --below;
                sumBelow -= l + k;
                ++above;
                sumAbove += l;
            } else {
                --above;
                sumAbove -= l - k;
                ++below;
                sumBelow += l;
            }
        }
    };
    const auto distance = [&] { return above * at - sumAbove + sumBelow - below * (at + k - 1); };
    int64_t bestDistance = distance();
    const auto note = [&] {
        if (keys_ > best) return;
        const int64_t d = distance();
        if (keys_ < best || d < bestDistance) {
            best = keys_;
            bestAt = at;
            bestDistance = d;
        }
    };
    const auto grown = [&] { return static_cast<double>(keys_) > limits.maxGrowth * static_cast<double>(best); };
    // With boundExchanges, an exchange of more than one swap is given up
    // once the table passes maxGrowth times the best size between two swaps.
    const auto bound = [&](int32_t m) -> int64_t {
        if (!limits.boundExchanges || k * m < 2) return 0;
        return static_cast<int64_t>(limits.maxGrowth * static_cast<double>(best)) + 1;
    };
    // A move, the way back to the best place, and an exchange given up and
    // undone (which leaves the block m levels further from where the move
    // would have taken it) fit in the swap budget.
    const auto allowed = [&](int32_t m, int32_t to) {
        const int64_t undo = limits.boundExchanges ? 2 * m : 0;
        if (outOfTime(limits) || !afford(limits, static_cast<int64_t>(k) * (m + undo + std::abs(to - bestAt)))) {
            stopped = true;
            return false;
        }
        return true;
    };
    // Swaps in a row that rewrote no node: the block passes variables that
    // none of its nodes depends on, which changes no size.  A move stops
    // after kIdleSwaps of them, which only orders of more levels than that
    // can reach.
    int64_t still = 0;
    const auto idle = [&](int64_t rewrote, int64_t swaps) {
        still = rewritten_ == rewrote ? still + swaps : 0;
        return still >= kIdleSwaps;
    };
    // The second bound, tried only when the table is far enough above the
    // best that it may hold, and again only once that margin has doubled:
    // the nodes of the block's levels and the levels ahead as they are,
    // less the nodes ahead that may go (fewBelow, fewAbove), left no
    // smaller than the best.  Moving down the block's first level counts
    // whole, one node for each other level: a swap rewrites each of its
    // nodes into a node of the level that passes it or leaves it where it
    // is, and the nodes that fewBelow keeps do not depend on the block.
    // Moving up the block counts one node a level.
    int64_t blockKeys = 0;
    const auto settled = [&](bool down, int64_t &tried) {
        const int64_t top = down ? keysAt(at) + k - 1 : k;
        const int64_t margin = keys_ - blockKeys + top - best;
        if (margin <= tried) return false;
        tried = 2 * margin;
        return down ? fewBelow(at, k, margin) : fewAbove(at, k, margin, kAboveVisits * margin);
    };
    const auto down = [&] {
        still = 0;
        int64_t left = behind(0, at), rest = ahead(at + k, end_), tried = blockKeys = behind(at, at + k);
        while (at + k < end_) {
            const int32_t m = blockOf(at_[static_cast<size_t>(at + k)]).second;
            if (!allowed(m, at + m)) break;
            const int64_t passing = ahead(at + k, at + k + m);
            const int64_t rewrote = rewritten_;
            if (!exchangeWithin(at, k, m, bound(m))) break;
            rest -= passing;
            passed(at, m, true);
            left += behind(at, at + m);
            at += m;
            note();
            if (grown() || left + rest + k >= best || idle(rewrote, k * m)) break;
            blockKeys = behind(at, at + k);
            if (settled(true, tried)) break;
        }
    };
    const auto up = [&] {
        still = 0;
        int64_t left = behind(at + k, end_), rest = ahead(0, at), tried = blockKeys = behind(at, at + k);
        while (at > 0) {
            const int32_t first = blockOf(at_[static_cast<size_t>(at) - 1]).first;
            const int32_t m = at - first;
            if (!allowed(m, first)) break;
            const int64_t passing = ahead(first, at);
            const int64_t rewrote = rewritten_;
            if (!exchangeWithin(first, m, k, bound(m))) break;
            rest -= passing;
            passed(first + k, m, false);
            at = first;
            left += behind(at + k, at + k + m);
            note();
            if (grown() || left + rest + k >= best || idle(rewrote, k * m)) break;
            blockKeys = behind(at, at + k);
            if (settled(false, tried)) break;
        }
    };
    // The nearer end first.
    if (at > end_ - k - at) {
        down();
        up();
    } else {
        up();
        down();
    }
    while (at < bestAt) {
        const int32_t m = blockOf(at_[static_cast<size_t>(at + k)]).second;
        exchange(at, k, m);
        at += m;
    }
    while (at > bestAt) {
        const int32_t first = blockOf(at_[static_cast<size_t>(at) - 1]).first;
        exchange(first, at - first, k);
        at = first;
    }
    return !stopped;
}

bool Engine::sift(const SiftLimits &limits) {
    started_ = now();
    setAside();
    const bool complete = siftPasses(limits);
    putBack();
    return complete;
}

// Sifting over the used variables, set aside: a pass, or passes while one
// gains with converge.
bool Engine::siftPasses(const SiftLimits &limits) {
    // Joined blocks last for these passes: the unused variables come back
    // among the caller's groups only.
    const std::vector<int32_t> callerGroups = groups_;
    if (limits.join != SiftLimits::Join::none) joinAll(limits.join);
    if (limits.blockLevels > 1) joinRuns(limits.blockLevels);
    bool complete = true;
    for (bool again = true; again && complete;) {
        const int64_t before = keys_;
        // Blocks of used variables, the largest first: a group by the keys
        // of all its levels.
        std::vector<std::pair<int64_t, Zorle_Variable>> blocks;
        std::vector<char> seen(
            groups_.empty() ? 0 : static_cast<size_t>(*std::max_element(groups_.begin(), groups_.end())) + 1, 0);
        for (Zorle_Variable v = 1; v <= nvars_; ++v) {
            if (index_[static_cast<size_t>(v)] < 0) continue;
            const int32_t g = groupOf(v);
            if (g != 0 && seen[static_cast<size_t>(g)]++ != 0) continue;
            const auto [first, k] = blockOf(v);
            int64_t keys = 0;
            for (int32_t l = first; l < first + k; ++l)
                keys += levels_[static_cast<size_t>(at_[static_cast<size_t>(l)])].keys();
            blocks.push_back({keys, v});
        }
        std::stable_sort(blocks.begin(), blocks.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        if (limits.maxVariables > 0 && blocks.size() > static_cast<size_t>(limits.maxVariables))
            blocks.resize(static_cast<size_t>(limits.maxVariables));
        // A block sifted once in the pass, though it was joined to another
        // since the list was made.
        std::vector<char> done(static_cast<size_t>(nvars_) + 1, 0);
        // The gain and the swaps of the last kIdleBlocks blocks: past the
        // first kSteadyBlocks, once they gained less than a node per
        // kSwapsPerNode swaps, the smaller blocks that are left are not
        // sifted in this pass.
        std::vector<std::pair<int64_t, int64_t>> recent;
        int64_t recentGain = 0, recentSwaps = 0;
        for (const auto &[keys, v] : blocks) {
            if (done[static_cast<size_t>(v)] != 0) continue;
            const int64_t size = keys_, swapsBefore = swaps_;
            if (!siftBlock(v, limits)) {
                complete = false;
                break;
            }
            recent.push_back({size - keys_, swaps_ - swapsBefore});
            recentGain += recent.back().first;
            recentSwaps += recent.back().second;
            if (recent.size() > static_cast<size_t>(kIdleBlocks)) {
                const auto [gain, swaps] = recent[recent.size() - static_cast<size_t>(kIdleBlocks) - 1];
                recentGain -= gain;
                recentSwaps -= swaps;
            }
            auto [first, k] = blockOf(v);
            if (limits.join != SiftLimits::Join::none) {
                // Joined with a neighbour it lands beside.
                if (first > 0 && joinAt(first - 1, limits.join)) std::tie(first, k) = blockOf(v);
                if (first + k < end_ && joinAt(first + k - 1, limits.join)) std::tie(first, k) = blockOf(v);
            }
            for (int32_t l = first; l < first + k; ++l) done[static_cast<size_t>(at_[static_cast<size_t>(l)])] = 1;
            shrinkTables();
            if (recent.size() >= static_cast<size_t>(kSteadyBlocks) && recentGain * kSwapsPerNode < recentSwaps) break;
        }
        again = limits.converge && keys_ < before;
    }
    groups_ = callerGroups;
    return complete;
}

} // namespace zorle::tools::reorder
