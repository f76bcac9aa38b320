// reorder_engine.hpp -- the engine of dynamic variable reordering: the
// store taken apart into one hash table per variable with reference counts,
// in-place swaps of adjacent levels, sifting and set permutations on top of
// them (the other methods are in reorder_methods.cpp), and the store put
// back together.  Internal to the companion library.
//
// While an engine lives, no operation of the package may run: the records'
// chain and list fields serve the engine.  For every node in a level table:
//   next   the next node of its level table's chain
//   prev   its reference count, as an integer: the edges from other nodes
//          plus one for each reason to keep it (a root, a variable's own
//          node, no parent)
//   list   its place in its level's array of nodes (scratch while the
//          engine sets up)
//   count  its stamp, untouched; nodes the engine makes are fresh until the
//          end, when those below a fortified node are fortified
// A node whose count drops to 0 goes at once, and its children lose its
// references.  Every node in a table keeps its function, since a swap
// rewrites only the upper level's nodes and keeps their functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "clock.hpp"
#include "visibility.hpp"
#include "zorle.h"

namespace zorle::tools::reorder {

// The bounds of one sifting.  The defaults bound its work whatever the
// number of variables: the 1000 largest blocks in a pass, 2 000 000 swaps.
struct SiftLimits {
    double maxGrowth = 1.2;      // a move stops once the size passes this times the best size
    int32_t maxVariables = 1000; // blocks sifted per pass, the largest first; 0: all
    int64_t maxSwaps = 2000000;  // swaps per sifting, the way back to the best place included; 0: no limit
    double maxSeconds = 0.0;     // 0: no limit
    bool converge = false;       // passes until one gains nothing
    // Blocks that sifting joins as it finds them: none, symmetric pairs
    // (x and y exchanged leave every kept function as it is), or groups
    // (symmetric, or symmetric with one of the two complemented, node by
    // node).
    enum class Join { none, symmetric, group } join = Join::none;
    // Runs of at least this many adjacent levels (whole blocks, from the
    // top) joined into blocks for a pass and sifted as units; 0 or 1: none.
    int32_t blockLevels = 0;
    // Whether a move gives up an exchange of more than one swap once the
    // table passes maxGrowth times the move's best size between two of its
    // swaps (undoing the swaps made), rather than going through with it.
    bool boundExchanges = false;
};

// Block sifting's runs: whole blocks covering a kBlockShare-th of the used
// levels each, kBlockLevels at most and 2 at least (the last run what is
// left).  The last sifting pass is made only when the block pass gained
// kBlockGain of the nodes or more.
constexpr int32_t kBlockLevels = 24;
constexpr int32_t kBlockShare = 4;
constexpr double kBlockGain = 0.01;

// Sifting's stops for orders of many levels: a move ends after kIdleSwaps
// swaps in a row that rewrote no node, and a pass once the last
// kIdleBlocks blocks sifted gained less than a node per kSwapsPerNode
// swaps, after the first kSteadyBlocks of the pass (every block of an
// order of fewer).
constexpr int64_t kIdleSwaps = 512;
constexpr int32_t kIdleBlocks = 64;
constexpr int32_t kSteadyBlocks = 256;
constexpr int64_t kSwapsPerNode = 100;
// The nodes fewAbove looks at, per node of the margin it tests.
constexpr int64_t kAboveVisits = 8;

// The blocks an exact reordering puts in their best order at once.
constexpr int32_t kExactBlocks = 10;

// The engine's own arrays, in bytes: those by variable, the level tables'
// buckets, and the interaction test's support sets and matrix (the node
// records it takes are the package's blocks).  room, when not 0, lowers
// the interaction test's bound (kInteractionBytes) for a caller with less
// memory to spare; beyond its bound the test is not made and every pair of
// variables counts as interacting.
struct Scratch {
    size_t now = 0;
    size_t peak = 0; // since the last reordering began
    size_t room = 0;
    void add(size_t bytes) {
        now += bytes;
        if (now > peak) peak = now;
    }
    void sub(size_t bytes) { now -= bytes; }
};
Scratch &scratch();

// The interaction test's support sets and matrix together.
constexpr size_t kInteractionBytes = size_t{256} << 20;

// The most an engine allocates beside the node records, for a store of
// nodes nodes over variables variables: the level tables, the functions at
// the top, the supports and the interaction matrix of findInteractions.
// The checking jobs count it within their memory limit before they sift.
ZORLE_TOOLS_INTERNAL size_t workspaceBytes(int64_t nodes, int32_t variables);

class Engine {
public:
    // Takes the store apart.  Obsolete nodes are collected first; every
    // root and every variable's own node is kept, and unless rootsOnly is
    // set every node that no other node refers to as well.
    // groups: by variable, the group it belongs to (0: none), or empty;
    // sifting keeps every group at adjacent levels in its order.  A
    // selection in place is refused before anything is freed, as an
    // argument error of tool.
    Engine(const char *tool, const Zorle_Edge *roots, int32_t nroots, bool rootsOnly, std::vector<int32_t> groups = {});
    // Puts the store back together in the new order (finish() unless it ran).
    ~Engine();
    void finish();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    int32_t variables() const { return nvars_; }
    // Nodes, the constant node not counted.
    int64_t live() const { return keys_; }
    int64_t swaps() const { return swaps_; }
    // Nodes that swaps rewrote.
    int64_t rewritten() const { return rewritten_; }
    // Fortified nodes freed: parts of kept functions that the new order
    // does not need.
    int64_t fortifiedFreed() const { return fortifiedFreed_; }

    // Exchanges the variables at levels level and level + 1.
    void swap(int32_t level);
    // Moves every variable to the level given by order (order[k] at level k).
    void permute(const Zorle_Variable *order);
    // Sifts the variables that some node uses; returns false when a limit
    // stopped it.  The others cost nothing and keep their levels.
    bool sift(const SiftLimits &limits);
    // Block sifting: a sifting pass, a pass that sifts runs of adjacent
    // levels as units (whole blocks, about kBlockLevels levels), which moves
    // what one variable at a time does not, and a last sifting pass when
    // that gained; with converge, again while the three gain.  Returns
    // false when a limit stopped it.
    bool blockSift(const SiftLimits &limits);
    // Window permutation: every size adjacent blocks (2 to 4), from the top,
    // take the best of their orders; returns false when a limit stopped it.
    bool window(int32_t size, const SiftLimits &limits);
    // Exact reordering: the used blocks, kExactBlocks at a time from the
    // top, each run in the order that makes its levels smallest (dynamic
    // programming over the subsets of the run); with at most kExactBlocks
    // used blocks, the smallest table of all orders.  Returns false when a
    // limit stopped it (a run that would not fit in the swap budget is left
    // as it is).
    bool exact(const SiftLimits &limits);

private:
    // A variable's nodes: an array, in which each node's list field holds
    // its place, and hash chains through the next fields.
    struct Level {
        std::vector<Zorle_Node *> buckets; // a power of two
        std::vector<Zorle_Node *> nodes;
        int64_t keys() const { return static_cast<int64_t>(nodes.size()); }
    };

    static uintptr_t refs(const Zorle_Node *n) { return reinterpret_cast<uintptr_t>(n->prev); }
    static void setRefs(Zorle_Node *n, uintptr_t r) { n->prev = reinterpret_cast<Zorle_Node *>(r); }

    template <class F>
    void forEachNode(F f);
    void findUsed();
    void findInteractions(const std::vector<Zorle_Node *> &tops);
    bool interacts(Zorle_Variable x, Zorle_Variable y) const;
    size_t slot(const Level &l, Zorle_Edge e, const Zorle_Node *t) const;
    void insert(Level &l, Zorle_Node *n);
    void remove(Level &l, Zorle_Node *n);
    void reindex();
    void grow(Level &l, bool pending);
    void rehash(Level &l, size_t size, bool pending);
    void shrinkTables();
    Zorle_Edge find(Zorle_Variable v, Zorle_Edge e, Zorle_Edge t);
    Zorle_Node *takeRecord();
    void release(Zorle_Node *n);

    static void ref(Zorle_Node *n) {
        if (n->variable != 0) setRefs(n, refs(n) + 1);
    }
    void deref(Zorle_Node *n);
    int32_t groupOf(Zorle_Variable v) const {
        return static_cast<size_t>(v) < groups_.size() ? groups_[static_cast<size_t>(v)] : 0;
    }
    std::pair<int32_t, int32_t> blockOf(Zorle_Variable v) const;
    void exchange(int32_t first, int32_t k, int32_t m);
    bool exchangeWithin(int32_t first, int32_t k, int32_t m, int64_t limit);
    bool siftBlock(Zorle_Variable v, const SiftLimits &limits);
    bool siftPasses(const SiftLimits &limits);
    bool fewBelow(int32_t first, int32_t k, int64_t budget);
    bool fewAbove(int32_t first, int32_t k, int64_t budget, int64_t visits);
    void counted(size_t bytes);
    bool symmetric(int32_t level, bool complemented) const;
    bool joinAt(int32_t level, SiftLimits::Join join);
    void joinAll(SiftLimits::Join join);
    void joinRuns(int32_t levels);
    std::vector<int32_t> blockStarts(int32_t from, int32_t to) const;
    int64_t keysOf(int32_t first, int32_t k) const;
    void arrange(int32_t first, std::vector<int32_t> &units, const std::vector<int32_t> &sizes,
                 const std::vector<int32_t> &target);
    // The sizes of the m blocks from level first, their units numbered 0
    // to m - 1; returns the levels they take.
    int32_t runBlocks(int32_t first, int32_t m, std::vector<int32_t> &sizes, std::vector<int32_t> &units) const;
    bool windowAt(int32_t first, int32_t m, const SiftLimits &limits);
    bool exactRun(int32_t first, int32_t m, const SiftLimits &limits);
    bool afford(const SiftLimits &limits, int64_t swaps) const;
    bool outOfTime(const SiftLimits &limits) const;
    void setLevel(int32_t level, Zorle_Variable v);
    void setAside();
    void putBack();

    int32_t nvars_ = 0;
    std::vector<Level> levels_;         // by variable index
    std::vector<Zorle_Variable> at_;    // the variable at each level
    std::vector<int32_t> groups_;       // by variable, its group or 0
    int32_t nextGroup_ = 0;             // the first group number no variable has
    std::vector<Zorle_Node *> stack_;   // for the reference cascades
    std::vector<Zorle_Node *> rewrite_; // the nodes a swap rewrites
    std::vector<int32_t> undoSwaps_;    // the swaps of an exchange, to undo it
    struct Quad {
        Zorle_Edge f11, f10, f01, f00;
    };
    std::vector<Quad> quads_;             // and their cofactors
    std::vector<uintptr_t> held_;         // by variable: its own node's references that are no edges
    std::vector<char> used_;              // by variable: some node other than its own uses it
    std::vector<int32_t> index_;          // by variable, its place among the used ones; -1: unused
    std::vector<Zorle_Variable> touched_; // variables whose tables swaps changed, for shrinkTables
    std::vector<char> partner_;           // by variable: the sifted block interacts with it
    std::vector<size_t> offsets_;         // by partner above the block: where its nodes' marks start
    std::vector<unsigned char> marks_;    // by node above the block: it depends on the block
    std::vector<Zorle_Node *> undo_;      // the references fewBelow drops and puts back
    std::vector<uint64_t> interact_;      // by used variable, a bit set of used variables; empty: all
    size_t words_ = 1;
    int32_t end_ = 0;                   // the levels that swaps and sifting range over
    std::vector<Zorle_Variable> aside_; // the unused variables while sifting, in their order
    std::vector<int32_t> asideLevels_;  // and the levels they had
    size_t scratchBytes_ = 0;           // what this engine counts in scratch() now
    int64_t keys_ = 0;                  // nodes in the tables
    int64_t peak_ = 0;
    int64_t made_ = 0;
    int64_t swaps_ = 0;
    int64_t rewritten_ = 0;
    int64_t fortifiedFreed_ = 0;
    double started_ = 0.0;
    bool finished_ = false;
};

} // namespace zorle::tools::reorder
