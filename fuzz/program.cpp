// program.cpp -- the call interpreter behind the fuzz target and its replay
// test: decoding bytes into calls, the pool of live functions with their
// truth tables, the functions that a new generation left obsolete, and the
// checks made after every call.
#include "program.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/creation_order.hpp"
#include "support/entries.hpp"
#include "support/invariants.hpp"
#include "support/truth.hpp"
#include "zorle.h"
#include "zorle_tools.h"

namespace zfuzz {

namespace {

constexpr size_t kPool = 12;   // live functions kept as operands
constexpr size_t kLimbo = 8;   // obsolete functions that may still be refreshed
constexpr int kCheckEvery = 4; // calls between two full store checks

// An edge from the package beside the truth table computed without it. The table is the reference:
// a call's result is right when the graph of its edge yields the table that the same operation
// gives on the operands' tables.
struct Function {
    Zorle_Edge edge;
    zt::Table table;
};

bool same(Zorle_Edge a, Zorle_Edge b) { return a.node == b.node && a.mark == b.mark; }

// Both halves are complemented together, so the pair still describes one function.
Function complementOf(Function f) { return {Zorle_NOT(f.edge), ~f.table}; }

// Past the end each byte reads as 0, so a call whose operands are cut off still completes, and the
// same input always decodes to the same program.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    bool done() const { return p_ >= end_; }
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

// Collections run every callback once; a client callback counts them.
int callbackRuns = 0;
// The callback takes no argument, so the count lives in a global; step() compares its growth with
// the number of collections and reorderings.
void countCallback() { ++callbackRuns; }

// Every node reachable from f's node through stored edges, the constant
// node included.
std::vector<Zorle_Node *> nodesBelow(Zorle_Edge f) {
    std::vector<Zorle_Node *> order;
    std::unordered_set<Zorle_Node *> seen;
    std::vector<Zorle_Node *> stack{f.node};
    while (!stack.empty()) {
        Zorle_Node *n = stack.back();
        stack.pop_back();
        // A node without successors holds null edges, which end the walk here.
        if (n == nullptr || !seen.insert(n).second) continue;
        order.push_back(n);
        stack.push_back(n->thenEdge.node);
        stack.push_back(n->elseEdge.node);
    }
    return order;
}

// Taken twice over one node list, the stamps line up by position, so comparing two such vectors
// shows whether a call changed a stamp.
std::vector<int32_t> stampsOf(const std::vector<Zorle_Node *> &nodes) {
    std::vector<int32_t> s;
    for (const Zorle_Node *n : nodes) s.push_back(n->count);
    return s;
}

// The walk of every path, counted without walking it: visits and the sum of
// the levels below a node, per node.
struct Walk {
    // Visits are held as double because the number of paths can grow exponentially with the number
    // of nodes.
    double visits;
    double levelsBelow;
    int32_t depth;
};

// The memo gives each shared node one computation, while its figures are still added once for each
// edge that reaches it.
Walk walkOf(const Zorle_Node *n, std::unordered_map<const Zorle_Node *, Walk> &memo) {
    if (n == nullptr) return {0, 0, 0};
    auto it = memo.find(n);
    if (it != memo.end()) return it->second;
    const Walk e = walkOf(n->elseEdge.node, memo), t = walkOf(n->thenEdge.node, memo);
    // Everything visited below a child lies one level deeper seen from n, hence the extra e.visits
    // and t.visits. A node without successors gives {1, 0, 1}; a node with both edges to it gives
    // 3 visits, 2 levels below and depth 2.
    const Walk w{1 + e.visits + t.visits, e.visits + e.levelsBelow + t.visits + t.levelsBelow,
                 1 + std::max(e.depth, t.depth)};
    memo[n] = w;
    return w;
}

// Runs one program: run() decodes the package's sizes, step() decodes and makes one call at a
// time, and keep() checks each result and puts it in the pool that later calls draw operands from.
// The first fault stops the run. The package's state is global, so two programs must not run at
// once.
class Program {
public:
    Program(const uint8_t *data, size_t size) : in_(data, size) {}

    std::string run(Figures *figures) {
        const uint8_t shape = in_.byte();
        // With kMaxVars at 8, a shape byte of 19 allows 1 + 19 % 8 = 4 variables and starts with 1
        // + (19 / 8) % 4 = 3, so the initial number lies between 1 and the limit.
        maxVars_ = 1 + shape % zt::kMaxVars;
        const int initial = 1 + (shape / zt::kMaxVars) % maxVars_;
        // Small sizes make short programs fill blocks and overwrite cache entries. They are set
        // before Zorle_Init(), and the quantification cache may have size 0.
        zorleBlockSize = 2 + in_.byte() % 40;
        zorleIteCacheSize = 1 + in_.byte() % 40;
        zorleEAxCacheSize = in_.byte() % 8;
        Zorle_Init();
        Zorle_AddCache(countCallback);
        // The counter outlives a program, so it starts again for each one.
        callbackRuns = 0;
        note(order_.observe());
        for (int i = 0; i < initial; ++i) newVariable();
        note(order_.observe());

        for (calls_ = 0; calls_ < kMaxCalls && !in_.done() && fault_.empty(); ++calls_) step();
        // The last few calls may have fallen between two periodic checks.
        if (fault_.empty()) fullCheck();
        // The figures are read from the package's own tables, so they must be copied before
        // Zorle_Exit().
        if (figures != nullptr)
            *figures = {calls_,
                        zorleNodeTable.garbage,
                        zorleNodeTable.blocknumber,
                        zorleNodeTable.max,
                        zorleIteCache.find,
                        zorleIteCache.overwrite};

        Zorle_Exit();
        // The sizes are globals that this program has changed; the defaults are put back for
        // whatever starts a package next in this process.
        zorleBlockSize = ZORLE_DEFAULT_BLOCK_SIZE;
        zorleIteCacheSize = ZORLE_DEFAULT_ITE_CACHE_SIZE;
        zorleEAxCacheSize = ZORLE_DEFAULT_EAX_CACHE_SIZE;
        return fault_;
    }

private:
    // ---- faults ---------------------------------------------------------------

    void fail(const std::string &what) {
        // The first fault is kept, since later ones may merely follow from it.
        if (fault_.empty()) fault_ = "call " + std::to_string(calls_) + " (" + call_ + "): " + what;
    }
    void note(const std::string &faults) {
        if (!faults.empty()) fail(faults);
    }

    // ---- operands -------------------------------------------------------------

    // The constant, a variable or a pool function, complemented when the
    // byte's low bit is set.
    Function operand() {
        // With 2 variables and 3 pool functions, byte 9 gives i = 4 % 6 = 4, so pool_[1],
        // complemented because the low bit is set. Index 0 is the constant, which means there is
        // an operand even when the pool is empty.
        const uint8_t b = in_.byte();
        const size_t i = (b >> 1) % (1 + variables_.size() + pool_.size());
        Function f;
        if (i == 0)
            f = {zorle_termTrue, ~zt::Table{}};
        else if (i <= variables_.size())
            f = {variables_[i - 1], zt::variableTable(static_cast<int>(i))};
        else
            f = pool_[i - 1 - variables_.size()];
        return (b & 1) != 0 ? complementOf(f) : f;
    }

    // Variables are numbered from 1. The modulus needs at least one variable, which run() creates
    // before the first call.
    int variable() { return 1 + in_.byte() % static_cast<int>(variables_.size()); }

    // The level of a node's variable, the constant below every variable.
    static int levelOf(Zorle_Edge f) { return Zorle_GetVariableOrder(f); }

    // ---- results --------------------------------------------------------------

    // A result must be live, have its truth table, and be the one edge of
    // that function: equal tables give equal edges, complementary tables
    // complementary edges.  It then joins the pool.
    void keep(const Function &r) {
        // The liveness and table tests return at once, as comparing a wrong result with the pool
        // would say nothing about canonicity.
        if (r.edge.node == nullptr || !Zorle_isOK(r.edge)) return fail("result not OK");
        if (zt::NodeTables().of(r.edge) != r.table) return fail("wrong function");
        auto compare = [&](const Function &p) {
            // Comparing the two truth values catches both directions: equal tables on different
            // edges, and one edge standing for different tables.
            if ((p.table == r.table) != same(p.edge, r.edge)) fail("not canonical: equal functions, other edges");
            if ((p.table == ~r.table) != same(p.edge, Zorle_NOT(r.edge)))
                fail("not canonical: complementary functions, edges that are not");
        };
        compare({zorle_termTrue, ~zt::Table{}});
        for (size_t i = 0; i < variables_.size(); ++i)
            compare({variables_[i], zt::variableTable(static_cast<int>(i) + 1)});
        for (const Function &p : pool_) compare(p);
        // A byte is consumed here only when the pool is full, and it chooses the function that
        // makes room.
        if (pool_.size() < kPool)
            pool_.push_back(r);
        else
            pool_[in_.byte() % kPool] = r;
    }

    // ---- checks ---------------------------------------------------------------

    void fullCheck() {
        // Tells the checks whether a collection has run since the generation opened. reorder()
        // moves generationGarbage_ up to the current count, so a reordering in this call is asked
        // for separately.
        zt::CheckOptions options;
        options.afterCollection = zorleNodeTable.garbage != generationGarbage_ || reordered_ != 0;
        options.fortifiedFreed = fortifiedFreed_;
        note(zt::checkInvariants(options));
        // The remaining checks walk the same structures, so they run only if the invariants held.
        if (!fault_.empty()) return;
        if (options.afterCollection && !onlyTheBoundaryIsObsolete())
            fail("an obsolete node other than the boundary survived a collection");
        note(zt::checkIteEntries());
        zt::NodeTables tables;
        for (const Function &p : pool_) {
            if (!Zorle_isOK(p.edge))
                fail("a kept function is not OK");
            else if (tables.of(p.edge) != p.table)
                fail("a kept function changed");
        }
        sinceCheck_ = 0;
    }

    // Once a collection has run in this generation, the boundary node is the
    // only one that may be obsolete.
    static bool onlyTheBoundaryIsObsolete() {
        // The boundary node zorleFreshNodes is exempt whatever its stamp; any other node in these
        // chains must be live.
        for (int32_t h = 1; h < zorleNodeTable.size; ++h)
            for (const Zorle_Node *n = zorleNodeTable.table[h]; n != nullptr; n = n->next)
                if (n != zorleFreshNodes && !zt::isLive(n)) return false;
        return true;
    }

    // ---- calls ----------------------------------------------------------------

    void step() {
        // These are taken before the call, so that the checks after the switch see what this one
        // call did.
        const int32_t garbage = zorleNodeTable.garbage;
        const int32_t blocks = zorleNodeTable.blocknumber;
        const int runs = callbackRuns;
        reordered_ = 0;
        // One byte picks the call by its remainder: 0 and 1 both mean a plain ITE, and 19 falls to
        // the standard forms. Adding a case or changing the modulus gives saved inputs another
        // meaning.
        switch (in_.byte() % 20) {
        case 0:
        case 1: ite(); break;
        case 2: restrictCall(); break;
        case 3: quantify(false); break;
        case 4: quantify(true); break;
        case 5: compose(); break;
        case 6: findOrAdd(); break;
        case 7: fortify(); break;
        case 8: newGeneration(); break;
        case 9: refresh(); break;
        case 10: collect(); break;
        case 11: newVariable(); break;
        case 12: laterBlockSize(); break;
        case 13: measures(); break;
        case 14: selection(); break;
        case 15: chainFigures(); break;
        case 16: quantificationEntry(); break;
        case 17: reorder(false); break;
        case 18: reorder(true); break;
        default: iteStandardForms(); break;
        }
        // A reordering runs every callback once more, besides its collection.
        if (callbackRuns - runs != zorleNodeTable.garbage - garbage + reordered_)
            fail("a collection did not run every callback once");
        // A further block only once nothing is left to collect.
        if (zorleNodeTable.blocknumber != blocks && !onlyTheBoundaryIsObsolete())
            fail("a block was added while obsolete nodes could have been collected");
        note(order_.observe());
        // A collection brings the full check forward; otherwise it comes after kCheckEvery calls.
        // fullCheck() resets the counter, so it does not matter that the increment is skipped
        // after a collection.
        if (zorleNodeTable.garbage != garbage || ++sinceCheck_ >= kCheckEvery) fullCheck();
    }

    void ite() {
        call_ = "Zorle_ITE";
        // The initialisers of one declaration run from left to right, so the operands take their
        // bytes in a fixed order; as arguments of a single call they would have no such order.
        const Function f = operand(), g = operand(), h = operand();
        keep({Zorle_ITE(f.edge, g.edge, h.edge), zt::ite(f.table, g.table, h.table)});
    }

    // ITE with arguments that share nodes or are constants, for every rule
    // of the standard triples.
    void iteStandardForms() {
        call_ = "Zorle_ITE (standard forms)";
        const uint8_t shape = in_.byte();
        // Three operands are read even though one may be replaced below, so the form chosen does
        // not shift the bytes of the next call.
        Function f = operand(), g = operand(), h = operand();
        const auto flip = [&](Function x, int bit) { return (shape >> bit) & 1 ? complementOf(x) : x; };
        switch ((shape >> 4) % 5) {
        case 0: g = flip(f, 0); break;
        case 1: h = flip(f, 0); break;
        case 2: h = complementOf(g); break;
        case 3: g = flip({zorle_termTrue, ~zt::Table{}}, 1); break;
        default: h = flip({zorle_termTrue, ~zt::Table{}}, 1); break;
        }
        // f is complemented after g or h was derived from it. Shape 0x15 selects case 1 with bits
        // 0 and 2 set: h becomes the complement of f, then f is complemented too, and the call is
        // ITE(f', g, f') for f' = NOT f.
        f = flip(f, 2);
        keep({Zorle_ITE(f.edge, g.edge, h.edge), zt::ite(f.table, g.table, h.table)});
    }

    void restrictCall() {
        call_ = "Zorle_Restrict";
        const Function f = operand();
        const int v = variable();
        const uint8_t value = in_.byte(); // any value other than 0 counts as 1
        keep({Zorle_Restrict(f.edge, v, value), zt::restrict(f.table, v, value != 0)});
    }

    void quantify(bool existential) {
        call_ = existential ? "Zorle_E" : "Zorle_A";
        const Function f = operand();
        const int v = variable();
        if (existential)
            keep({Zorle_E(f.edge, v), zt::exists(f.table, v)});
        else
            keep({Zorle_A(f.edge, v), zt::forall(f.table, v)});
    }

    void compose() {
        call_ = "Zorle_Compose";
        const Function f = operand();
        const int v = variable();
        const Function g = operand();
        keep({Zorle_Compose(f.edge, v, g.edge), zt::compose(f.table, v, g.table)});
    }

    // Find-or-add directly, with a variable above both successors.
    void findOrAdd() {
        call_ = "Zorle_FoaNode";
        const Function e = operand(), t = operand();
        // A new node must lie above both successors, so its level has to be below the smaller of
        // theirs. Successors at levels 2 and 5 leave levels 0 and 1, and b = 7 picks 7 % 2 = 1.
        const int above = std::min(levelOf(e.edge), levelOf(t.edge));
        const uint8_t b = in_.byte();
        // A successor at level 0 leaves no room above it, so no call is made.
        if (above < 1) return;
        const int v = zorle_variable_at(b % above);
        // foa counts calls and add counts nodes made: the first must grow by one, while the second
        // must stand still when both successors are the same edge.
        const int32_t foa = zorleNodeTable.foa, add = zorleNodeTable.add;
        const Zorle_Edge r = Zorle_FoaNode(v, e.edge, t.edge);
        if (zorleNodeTable.foa != foa + 1) fail("foa did not count the call");
        if (same(e.edge, t.edge) && (!same(r, e.edge) || zorleNodeTable.add != add))
            fail("equal successors did not give the successor itself");
        // The first edge is followed where the variable is 0 and the second where it is 1, hence t
        // before e in the table's ITE.
        keep({r, zt::ite(zt::variableTable(v), t.table, e.table)});
    }

    void fortify() {
        call_ = "Zorle_Fortify";
        const Function f = operand();
        Zorle_Fortify(f.edge);
        // The walk includes the constant, so its stamp must be 0 as well.
        for (const Zorle_Node *n : nodesBelow(f.edge))
            if (n->count != 0) return fail("a node below a fortified function is not fortified");
    }

    // A new generation: the fortified functions stay, those that the next
    // bytes choose are refreshed, the rest become obsolete and wait for a
    // refresh that only comes before the next collection.
    void newGeneration() {
        call_ = "Zorle_IncCounter";
        const unsigned refreshMask = in_.byte() | (in_.byte() << 8);
        Zorle_IncCounter();
        generationGarbage_ = zorleNodeTable.garbage;
        // Functions already in limbo stay revivable across several generations, but only while no
        // collection has run; after one their nodes may be gone and the edges must not be
        // followed.
        if (zorleNodeTable.garbage != limboGarbage_) limbo_.clear();
        limboGarbage_ = zorleNodeTable.garbage;
        std::vector<Function> kept;
        for (size_t i = 0; i < pool_.size(); ++i) {
            // A function that appears twice in the pool also passes here once its first copy was
            // refreshed.
            if (Zorle_isOK(pool_[i].edge)) {
                kept.push_back(pool_[i]); // fortified
            } else if ((refreshMask >> i) & 1) {
                Zorle_Fresh(pool_[i].edge);
                kept.push_back(pool_[i]);
            } else {
                // A full limbo gives up its oldest entry, which is the first.
                if (limbo_.size() == kLimbo) limbo_.erase(limbo_.begin());
                limbo_.push_back(pool_[i]);
            }
        }
        pool_ = kept;
        for (const Function &p : pool_)
            if (!Zorle_isOK(p.edge)) return fail("a fortified or refreshed function is not OK");
    }

    // Brings an obsolete function back, refreshed or fortified, while no
    // collection has run since it became obsolete; otherwise refreshes a
    // live one, which changes nothing.
    void refresh() {
        call_ = "Zorle_Fresh";
        const uint8_t b = in_.byte();
        // The edges in limbo may be followed only while the collection count is the one recorded
        // when it was filled.
        if (!limbo_.empty() && zorleNodeTable.garbage == limboGarbage_) {
            // The low seven bits choose the function and the top bit chooses fortifying over
            // refreshing. With 3 functions waiting, 0x85 fortifies entry 5 % 3 = 2.
            const size_t i = (b & 0x7f) % limbo_.size();
            const Function f = limbo_[i];
            limbo_.erase(limbo_.begin() + static_cast<long>(i));
            const std::vector<Zorle_Node *> nodes = nodesBelow(f.edge);
            if ((b & 0x80) != 0) {
                call_ = "Zorle_Fortify (obsolete)";
                int32_t notFortified = 0;
                // Fortifying counts a node once, when its stamp becomes 0, so numf must rise by
                // the number of nodes below f that were not yet fortified.
                for (const Zorle_Node *n : nodes) notFortified += n->count != 0;
                const int32_t numf = zorleNodeTable.numf;
                Zorle_Fortify(f.edge);
                if (zorleNodeTable.numf != numf + notFortified) fail("numf did not count the fortified nodes");
            } else {
                Zorle_Fresh(f.edge);
            }
            for (const Zorle_Node *n : nodes)
                if (!zt::isLive(n)) return fail("a node below a revived function is not OK");
            // Back in the pool, the function is held to its old table and compared with functions
            // made while it was obsolete.
            return keep(f);
        }
        // Reached with an empty limbo or after a collection, which made its edges unusable.
        limbo_.clear();
        const Function f = operand();
        const std::vector<Zorle_Node *> nodes = nodesBelow(f.edge);
        const std::vector<int32_t> before = stampsOf(nodes);
        Zorle_Fresh(f.edge);
        if (stampsOf(nodes) != before) fail("refreshing a live function changed a stamp");
    }

    // A new order, from the next bytes or by sifting, with the pool as the
    // roots: every function keeps its edge and its table, and obsolete ones
    // may be gone.
    void reorder(bool sift) {
        call_ = sift ? "zorle_sift" : "zorle_order_set";
        const uint8_t b = in_.byte();
        std::vector<Zorle_Edge> roots;
        // Only the pool is handed over as roots; functions in limbo are not protected.
        for (const Function &p : pool_) roots.push_back(p.edge);
        zorle_reorder_options options;
        zorle_reorder_defaults(&options);
        // Bit 0 sets roots_only and bits 1 to 3 the budget: b = 0x0B gives roots_only 1 and 5
        // swaps. A budget of 0 keeps the default.
        options.roots_only = b & 1;
        // Sifting within a budget of 1 to 7 swaps, or the default one.
        const int64_t budget = (b >> 1) & 7;
        if (sift && budget != 0) options.max_swaps = budget;
        std::vector<Zorle_Variable> order(variables_.size());
        zorle_order_get(order.data(), static_cast<int32_t>(order.size()));
        // The statistics run on from call to call, so this call's swaps and reorderings are
        // differences.
        zorle_reorder_stats before;
        zorle_reorder_statistics(&before);
        if (sift) {
            (void)zorle_sift(roots.data(), static_cast<int32_t>(roots.size()), &options);
        } else {
            // A shuffle from the last place down: each swap partner has an index below i, so the
            // order stays a permutation whatever the bytes are, even when the input has run out.
            for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[in_.byte() % i]);
            zorle_order_set(order.data(), static_cast<int32_t>(order.size()), roots.data(),
                            static_cast<int32_t>(roots.size()), &options);
            std::vector<Zorle_Variable> now(order.size());
            zorle_order_get(now.data(), static_cast<int32_t>(now.size()));
            if (now != order) return fail("the order is not the one set");
        }
        zorle_reorder_stats after;
        zorle_reorder_statistics(&after);
        if (sift && after.swaps - before.swaps > options.max_swaps)
            return fail("sifting made more swaps than max_swaps");
        // This may be 0, in which case limbo, the creation order and the generation's mark are
        // left as they were.
        reordered_ = static_cast<int>(after.reorderings - before.reorderings);
        fortifiedFreed_ = after.fortified_freed;
        if (reordered_ == 0) return;
        // Obsolete nodes may have been freed, so limbo must be emptied before anything follows its
        // edges.
        limbo_.clear();
        // The creation order seen so far no longer applies; it is dropped before step() observes
        // the nodes again.
        order_.reset();
        generationGarbage_ = zorleNodeTable.garbage;
        // The pool is emptied and filled again through keep(), which checks each edge and table
        // anew against the earlier ones. It held at most kPool functions, so no slot is replaced
        // and no input byte is used.
        const std::vector<Function> pool = pool_;
        pool_.clear();
        for (const Function &p : pool) keep(p);
        fullCheck();
    }

    void collect() {
        call_ = "Zorle_Garbage";
        Zorle_Garbage();
        // Equal pointers mean that no node is waiting between the two marks.
        if (zorleFirstNewNode != zorleFreshNodes) fail("a collection left nodes to examine");
    }

    void newVariable() {
        call_ = "Zorle_FoaTerminal";
        // At the limit the call tests lookups instead: a known name must give the stored edge, and
        // an unknown one a null node.
        if (static_cast<int>(variables_.size()) == maxVars_) {
            const int v = variable();
            const std::string name = "x" + std::to_string(v);
            if (!same(Zorle_FindTerminal(name.c_str()), variables_[v - 1])) fail("a variable was not found by name");
            if (Zorle_FindTerminal("no such variable").node != nullptr) fail("an unknown name was found");
            return;
        }
        const int v = static_cast<int>(variables_.size()) + 1;
        const std::string name = "x" + std::to_string(v);
        const Zorle_Edge e = Zorle_FoaTerminal(name.c_str());
        // Read after the first creation, so that asking for the same name again must leave it
        // unchanged.
        const int32_t add = zorleNodeTable.add;
        if (e.node == nullptr || e.mark != 0 || Zorle_GetVariable(e) != v) return fail("a new variable's edge");
        if (!same(Zorle_FoaTerminal(name.c_str()), e) || zorleNodeTable.add != add)
            fail("a second creation made something");
        if (!same(Zorle_FindTerminal(name.c_str()), e) || name != Zorle_GetVariableName(e))
            fail("a new variable is not found by its name");
        if (v > 1 && Zorle_GetVariableOrder(e) <= Zorle_GetVariableOrder(variables_.back()))
            fail("a new variable is not last in the order");
        // Variable v sits at index v - 1, which operand(), variable() and keep() rely on.
        variables_.push_back(e);
        keep({e, zt::variableTable(v)});
    }

    void laterBlockSize() {
        call_ = "zorleBlockSize";
        // Unlike in run(), the size changes here while the package is running, to between 1 and
        // 16.
        zorleBlockSize = 1 + in_.byte() % 16;
    }

    // The three graph measures against a count of the graph made here.
    void measures() {
        call_ = "measures";
        const Function f = operand();
        const std::vector<Zorle_Node *> nodes = nodesBelow(f.edge);
        // Counting must leave the stamps as they were, because they decide whether a node is live.
        const std::vector<int32_t> before = stampsOf(nodes);
        if (Zorle_NodeNumber(f.edge) != static_cast<int32_t>(nodes.size())) fail("Zorle_NodeNumber");
        if (stampsOf(nodes) != before) fail("Zorle_NodeNumber changed a stamp");
        std::unordered_map<const Zorle_Node *, Walk> memo;
        const Walk w = walkOf(f.edge.node, memo);
        if (Zorle_NodeMaxLevel(f.edge) != w.depth) fail("Zorle_NodeMaxLevel");
        // The top node counts as level 1, so each visit adds one to its levels below. For 3 visits
        // with 2 levels below, the average is (3 + 2) / 3, about 1.67. The comparison allows a
        // relative error for rounding.
        const double average = (w.visits + w.levelsBelow) / w.visits;
        if (std::fabs(Zorle_NodeAvgLevel(f.edge) - average) > 1e-5 * average) fail("Zorle_NodeAvgLevel");
    }

    // A selection marks exactly the nodes below f; the repair undoes it.
    void selection() {
        call_ = "Zorle_NodeSelect";
        const Function f = operand();
        const std::vector<Zorle_Node *> nodes = nodesBelow(f.edge);
        const std::vector<int32_t> before = stampsOf(nodes);
        Zorle_NodeSelect(f.edge);
        for (Zorle_Node *n : nodes)
            if (!Zorle_isSelected({n, 0})) fail("a node below f was not selected");
        // A selected node has a negative stamp. The loop above showed that the nodes below f are
        // selected; an equal total over the table and the constant then shows that no others are.
        int64_t selected = 0;
        for (int32_t h = 1; h < zorleNodeTable.size; ++h)
            for (const Zorle_Node *n = zorleNodeTable.table[h]; n != nullptr; n = n->next) selected += n->count < 0;
        selected += zorle_termTrue.node->count < 0;
        if (selected != static_cast<int64_t>(nodes.size())) fail("a node not below f was selected");
        call_ = "Zorle_NodeRepair";
        // The repair takes the same edge as the selection and must run before the next call, since
        // a negative stamp is neither fortified nor current.
        Zorle_NodeRepair(f.edge);
        if (stampsOf(nodes) != before) fail("the repair did not restore every stamp");
    }

    void chainFigures() {
        call_ = "chain figures";
        int32_t used = 0, longest = 0;
        float total = 0.0f;
        for (int32_t h = 1; h < zorleNodeTable.size; ++h) {
            int32_t length = 0;
            for (const Zorle_Node *n = zorleNodeTable.table[h]; n != nullptr; n = n->next) ++length;
            used += length > 0;
            longest = std::max(longest, length);
            // Lengths are whole numbers, which a float holds exactly up to 2^24, so the average
            // can be compared without a tolerance.
            total += static_cast<float>(length);
        }
        if (Zorle_ListUsed() != used) fail("Zorle_ListUsed");
        if (Zorle_ListMaxLength() != longest) fail("Zorle_ListMaxLength");
        const float average = Zorle_ListAvgLength();
        // With no chain in use the average is 0 divided by 0, so a NaN is expected.
        if (used == 0 ? !std::isnan(average) : average != total / static_cast<float>(used)) fail("Zorle_ListAvgLength");
    }

    // A client's entry in the quantification cache, naming live nodes; the
    // collector must drop it once one of them is obsolete.
    void quantificationEntry() {
        call_ = "quantification entry";
        const uint8_t b = in_.byte();
        const Function f = operand(), r = operand();
        if (zorleEAxCache.size == 0) return;
        auto *entries = static_cast<Zorle_EAxEntry *>(zorleEAxCache.table);
        // b chooses both the slot and the kind: with 5 entries, b = 7 writes slot 2 with kind 1.
        // The slot's former content is overwritten.
        Zorle_EAxEntry &e = entries[b % zorleEAxCache.size];
        e.f = f.edge.node;
        e.variable = variable();
        e.result = r.edge;
        e.kind = b & 1;
        e.ok = 1;
    }

    Reader in_;
    int maxVars_ = 1;
    int calls_ = 0;
    // Names the call in a fault message; this value serves until the first call sets its own.
    std::string call_ = "Zorle_Init";
    std::string fault_;
    // These edges are used in each generation without a refresh, so the package itself must keep
    // the variables live.
    std::vector<Zorle_Edge> variables_;
    std::vector<Function> pool_;
    // Valid only while the collection count equals limboGarbage_; the tables are kept so that a
    // revived function can be checked.
    std::vector<Function> limbo_;
    int32_t limboGarbage_ = 0;      // collections when the limbo was last filled
    int32_t generationGarbage_ = 0; // collections when the generation opened
    int sinceCheck_ = 0;
    int reordered_ = 0;          // reorderings in this call
    int64_t fortifiedFreed_ = 0; // fortified nodes that reorderings freed
    zt::CreationOrder order_;
};

} // namespace

// A fresh Program for each input, so nothing held in its fields passes from one run to the next;
// figures may be null.
std::string runProgram(const uint8_t *data, size_t size, Figures *figures) { return Program(data, size).run(figures); }

} // namespace zfuzz
