// reorder.cpp -- the variable order as a value and its changes: reading it,
// setting a whole permutation, sifting, and automatic sifting at the
// caller's safe points, over the engine of reorder_engine.hpp.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ops/cache.hpp"
#include "callback_walk.hpp"
#include "graph.hpp"
#include "reorder_engine.hpp"
#include "zorle_tools.h"

namespace zorle::tools::reorder {

namespace {

SiftLimits limitsOf(const zorle_reorder_options *o) {
    SiftLimits l;
    if (o == nullptr) return l;
    l.maxGrowth = o->max_growth;
    l.maxVariables = o->max_variables;
    l.maxSwaps = o->max_swaps;
    l.maxSeconds = o->max_seconds;
    l.converge = o->converge != 0;
    return l;
}

void checkRoots(const Zorle_Edge *roots, int32_t n, const char *tool) {
    if (n < 0 || (n > 0 && roots == nullptr)) argumentError("ERROR (%s): Bad roots\n", tool);
    for (int32_t i = 0; i < n; ++i) checkFunction(roots[i], tool, "root");
}

void checkOptions(const zorle_reorder_options *o, const char *tool) {
    if (o == nullptr) return;
    if (!(o->max_growth >= 1.0) || o->max_variables < 0 || o->max_swaps < 0 || !(o->max_seconds >= 0.0))
        argumentError("ERROR (%s): Bad options\n", tool);
}

struct Statistics {
    uint64_t run = 0;
    std::vector<int32_t> groups; // by variable: its group, 0 for none
    int32_t lastGroup = 0;
    int64_t reorderings = 0;
    int64_t swaps = 0;
    int64_t rewritten = 0;
    double seconds = 0.0;
    int64_t fortifiedFreed = 0;
};
Statistics statistics_;

// The figures of this package run.
Statistics &statistics() {
    const uint64_t run = packageRun();
    if (statistics_.run != run) {
        statistics_ = Statistics{};
        statistics_.run = run;
    }
    return statistics_;
}

// One reordering: the engine takes the store apart, act works on it, and
// the engine puts it back.  Refused while a walk calls back into the
// caller: it holds nodes and levels that a reordering would change.
template <class Act>
void run(const char *tool, const Zorle_Edge *roots, int32_t nroots, const zorle_reorder_options *options, Act act) {
    if (const char *walk = walkInProgress())
        argumentError("ERROR (%s): Bad call while %s walks the graph\n", tool, walk);
    Statistics &figures = statistics();
    const double start = now();
    scratch().peak = scratch().now;
    {
        Engine engine(tool, roots, nroots, options != nullptr && options->roots_only != 0, figures.groups);
        act(engine);
        engine.finish();
        figures.swaps += engine.swaps();
        figures.rewritten += engine.rewritten();
        figures.fortifiedFreed += engine.fortifiedFreed();
    }
    ++figures.reorderings;
    figures.seconds += now() - start;
}

constexpr const char *kMethodNames[ZORLE_REORDER_METHODS] = {"sift",
                                                             "sift-converge",
                                                             "symmetric",
                                                             "symmetric-converge",
                                                             "group",
                                                             "group-converge",
                                                             "window2",
                                                             "window3",
                                                             "window4",
                                                             "window2-converge",
                                                             "window3-converge",
                                                             "window4-converge",
                                                             "exact",
                                                             "block",
                                                             "block-converge"};

bool converging(zorle_reorder_method m) {
    switch (m) {
    case ZORLE_REORDER_SIFT_CONVERGE:
    case ZORLE_REORDER_SYMMETRIC_CONVERGE:
    case ZORLE_REORDER_GROUP_CONVERGE:
    case ZORLE_REORDER_WINDOW2_CONVERGE:
    case ZORLE_REORDER_WINDOW3_CONVERGE:
    case ZORLE_REORDER_WINDOW4_CONVERGE:
    case ZORLE_REORDER_BLOCK_CONVERGE: return true;
    default: return false;
    }
}

// The method's work on an engine.  Automatic sifting sifts in blocks too:
// a table that grows between reorderings takes on functions that the last
// order did not suit, and sifting one variable at a time from there stops
// in orders that whole runs of variables moved elsewhere make far smaller.
void apply(Engine &engine, zorle_reorder_method method, SiftLimits limits, bool automatic) {
    limits.converge = limits.converge || converging(method);
    switch (method) {
    case ZORLE_REORDER_SIFT:
        if (automatic)
            engine.blockSift(limits);
        else
            engine.sift(limits);
        break;
    case ZORLE_REORDER_SIFT_CONVERGE: engine.sift(limits); break;
    case ZORLE_REORDER_BLOCK:
    case ZORLE_REORDER_BLOCK_CONVERGE: engine.blockSift(limits); break;
    case ZORLE_REORDER_SYMMETRIC:
    case ZORLE_REORDER_SYMMETRIC_CONVERGE:
        limits.join = SiftLimits::Join::symmetric;
        engine.sift(limits);
        break;
    case ZORLE_REORDER_GROUP:
    case ZORLE_REORDER_GROUP_CONVERGE:
        limits.join = SiftLimits::Join::group;
        engine.sift(limits);
        break;
    case ZORLE_REORDER_WINDOW2:
    case ZORLE_REORDER_WINDOW2_CONVERGE: engine.window(2, limits); break;
    case ZORLE_REORDER_WINDOW3:
    case ZORLE_REORDER_WINDOW3_CONVERGE: engine.window(3, limits); break;
    case ZORLE_REORDER_WINDOW4:
    case ZORLE_REORDER_WINDOW4_CONVERGE: engine.window(4, limits); break;
    case ZORLE_REORDER_EXACT: engine.exact(limits); break;
    }
}

// The value a caller passed as a method, read as an int: a value that is
// no method (C passes any int) may not be read as the enum.
int methodValue(const zorle_reorder_method *method) {
    int m = 0;
    static_assert(sizeof m == sizeof *method);
    std::memcpy(&m, method, sizeof m);
    return m;
}

void checkMethod(const zorle_reorder_method *method, const char *tool) {
    const int m = methodValue(method);
    if (m < 0 || m >= ZORLE_REORDER_METHODS) argumentError("ERROR (%s): Bad method = %d\n", tool, m);
}

int64_t reorderWith(const char *tool, zorle_reorder_method method, const Zorle_Edge *roots, int32_t nroots,
                    const zorle_reorder_options *options, bool automatic = false) {
    checkRoots(roots, nroots, tool);
    checkOptions(options, tool);
    int64_t live = zorleNodeTable.num - 1;
    if (zorleVariableTable.size <= 2) return live;
    run(tool, roots, nroots, options, [&](Engine &engine) {
        apply(engine, method, limitsOf(options), automatic);
        live = engine.live();
    });
    return live;
}

int64_t sift(const char *tool, const Zorle_Edge *roots, int32_t nroots, const zorle_reorder_options *options) {
    return reorderWith(tool, ZORLE_REORDER_SIFT, roots, nroots, options);
}

// Automatic sifting, for the package run in which it was turned on.  A
// later reordering is due at no fewer live nodes than this, or than the
// threshold when it is lower.
constexpr int64_t kLeastNext = 1000;
struct Automatic {
    int32_t threshold = 0; // 0: off
    zorle_reorder_method method = ZORLE_REORDER_SIFT;
    zorle_reorder_options options{};
    uint64_t run = 0; // the package run it belongs to
    int64_t next = 0;
};
Automatic automatic;

} // namespace

} // namespace zorle::tools::reorder

using namespace zorle::tools;
using namespace zorle::tools::reorder;

extern "C" {

ZORLE_TOOLS_API void zorle_reorder_defaults(zorle_reorder_options *options) {
    const SiftLimits l;
    *options = zorle_reorder_options{l.maxGrowth, l.maxVariables, l.maxSwaps, l.maxSeconds, l.converge ? 1 : 0, 0};
}

ZORLE_TOOLS_API int32_t zorle_order_get(Zorle_Variable *vars, int32_t capacity) {
    const int32_t n = zorleVariableTable.size - 1;
    for (Zorle_Variable v = 1; v <= n; ++v) {
        const int32_t level = orderOf(v);
        if (level < capacity) vars[level] = v;
    }
    return n;
}

ZORLE_TOOLS_API Zorle_Variable zorle_variable_at(int32_t level) {
    const int32_t n = zorleVariableTable.size - 1;
    if (level < 0 || level >= n) argumentError("ERROR (zorle_variable_at): Bad level = %d\n", level);
    for (Zorle_Variable v = 1; v <= n; ++v)
        if (orderOf(v) == level) return v;
    return 0;
}

ZORLE_TOOLS_API void zorle_order_set(const Zorle_Variable *order, int32_t n, const Zorle_Edge *roots, int32_t nroots,
                                     const zorle_reorder_options *options) try {
    static const char tool[] = "zorle_order_set";
    const int32_t nvars = zorleVariableTable.size - 1;
    if (n != nvars || (n > 0 && order == nullptr))
        argumentError("ERROR (%s): Bad order: %d variables for a package of %d\n", tool, n, nvars);
    std::vector<char> seen(static_cast<size_t>(nvars) + 1, 0);
    bool same = true;
    for (int32_t k = 0; k < n; ++k) {
        const Zorle_Variable v = order[k];
        if (v < 1 || v > nvars) argumentError("ERROR (%s): Bad v = %d\n", tool, v);
        if (seen[static_cast<size_t>(v)] != 0) argumentError("ERROR (%s): Bad order: variable %d twice\n", tool, v);
        seen[static_cast<size_t>(v)] = 1;
        same = same && orderOf(v) == k;
    }
    // A group must stay at adjacent levels.
    const std::vector<int32_t> &groups = statistics().groups;
    std::vector<int32_t> lastLevel(static_cast<size_t>(nvars) + 1, -1);
    for (int32_t k = 0; k < n; ++k) {
        const size_t v = static_cast<size_t>(order[k]);
        const int32_t g = v < groups.size() ? groups[v] : 0;
        if (g == 0) continue;
        const int32_t previous = lastLevel[static_cast<size_t>(g)];
        if (previous >= 0 && previous != k - 1)
            argumentError("ERROR (%s): Bad order: the group of variable %d is split\n", tool, order[k]);
        lastLevel[static_cast<size_t>(g)] = k;
    }
    checkRoots(roots, nroots, tool);
    checkOptions(options, tool);
    if (same) return;
    run(tool, roots, nroots, options, [&](Engine &engine) { engine.permute(order); });
} catch (...) {
    entryFailed("zorle_order_set");
}

ZORLE_TOOLS_API int64_t zorle_sift(const Zorle_Edge *roots, int32_t nroots, const zorle_reorder_options *options) try {
    return sift("zorle_sift", roots, nroots, options);
} catch (...) {
    entryFailed("zorle_sift");
}

ZORLE_TOOLS_API void zorle_reorder_group(const Zorle_Variable *vars, int32_t n) try {
    static const char tool[] = "zorle_reorder_group";
    const int32_t nvars = zorleVariableTable.size - 1;
    if (n < 1 || vars == nullptr) argumentError("ERROR (%s): Bad group: %d variables\n", tool, n);
    Statistics &figures = statistics();
    figures.groups.resize(static_cast<size_t>(nvars) + 1, 0);
    std::vector<int32_t> levels;
    for (int32_t i = 0; i < n; ++i) {
        const Zorle_Variable v = vars[i];
        if (v < 1 || v > nvars) argumentError("ERROR (%s): Bad v = %d\n", tool, v);
        if (figures.groups[static_cast<size_t>(v)] != 0)
            argumentError("ERROR (%s): Bad group: variable %d is in a group already\n", tool, v);
        levels.push_back(orderOf(v));
    }
    std::sort(levels.begin(), levels.end());
    for (size_t i = 1; i < levels.size(); ++i)
        if (levels[i] != levels[i - 1] + 1)
            argumentError("ERROR (%s): Bad group: the variables are not at adjacent levels, each once\n", tool);
    ++figures.lastGroup;
    for (int32_t i = 0; i < n; ++i) figures.groups[static_cast<size_t>(vars[i])] = figures.lastGroup;
} catch (...) {
    entryFailed("zorle_reorder_group");
}

ZORLE_TOOLS_API void zorle_reorder_ungroup(void) {
    Statistics &figures = statistics();
    figures.groups.clear();
    figures.lastGroup = 0;
}

ZORLE_TOOLS_API const char *zorle_reorder_method_name(zorle_reorder_method method) {
    const int m = methodValue(&method);
    return m >= 0 && m < ZORLE_REORDER_METHODS ? kMethodNames[m] : nullptr;
}

ZORLE_TOOLS_API int zorle_reorder_method_parse(const char *name, zorle_reorder_method *method) {
    if (name == nullptr) return 0;
    for (int m = 0; m < ZORLE_REORDER_METHODS; ++m) {
        if (std::strcmp(name, kMethodNames[m]) == 0) {
            *method = static_cast<zorle_reorder_method>(m);
            return 1;
        }
    }
    return 0;
}

ZORLE_TOOLS_API int64_t zorle_reorder(zorle_reorder_method method, const Zorle_Edge *roots, int32_t nroots,
                                      const zorle_reorder_options *options) try {
    checkMethod(&method, "zorle_reorder");
    return reorderWith("zorle_reorder", method, roots, nroots, options);
} catch (...) {
    entryFailed("zorle_reorder");
}

ZORLE_TOOLS_API void zorle_reorder_automatic(int32_t threshold, const zorle_reorder_options *options) {
    zorle_reorder_automatic_method(ZORLE_REORDER_SIFT, threshold, options);
}

ZORLE_TOOLS_API void zorle_reorder_automatic_method(zorle_reorder_method method, int32_t threshold,
                                                    const zorle_reorder_options *options) {
    checkMethod(&method, "zorle_reorder_automatic");
    checkOptions(options, "zorle_reorder_automatic");
    if (threshold < 0) argumentError("ERROR (zorle_reorder_automatic): Bad threshold = %d\n", threshold);
    automatic.method = method;
    automatic.threshold = threshold;
    if (options != nullptr)
        automatic.options = *options;
    else
        zorle_reorder_defaults(&automatic.options);
    automatic.next = threshold;
    automatic.run = threshold != 0 ? packageRun() : 0;
}

ZORLE_TOOLS_API int zorle_reorder_checkpoint(const Zorle_Edge *roots, int32_t nroots) try {
    if (automatic.threshold == 0) return 0;
    // Turned on in an earlier package run: off since its Zorle_Exit.
    if (automatic.run != packageRun()) {
        automatic = Automatic{};
        return 0;
    }
    // Put off while a walk calls back into the caller, to its end.
    if (walkInProgress() != nullptr) return 0;
    // Due when the live nodes have reached the threshold (the constant
    // counts, as zorle_apply_limited counts it): the table's nodes but the
    // obsolete ones, which are all on the node list up to the generation
    // boundary.
    if (zorleNodeTable.num < automatic.next) return 0;
    int64_t obsolete = 0;
    for (const Zorle_Node *n = zorleFirstNewNode;; n = n->list) {
        obsolete += isOK(n) ? 0 : 1;
        if (n == zorleFreshNodes) break;
    }
    if (zorleNodeTable.num - obsolete < automatic.next) return 0;
    const int64_t live =
        reorderWith("zorle_reorder_checkpoint", automatic.method, roots, nroots, &automatic.options, true);
    // Due again when the live nodes have doubled since: the threshold sets
    // the first reordering only, so that a high one does not hold back
    // the reorderings of a table that the first made small.
    automatic.next = std::max<int64_t>(std::min<int64_t>(automatic.threshold, kLeastNext), 2 * live);
    return 1;
} catch (...) {
    entryFailed("zorle_reorder_checkpoint");
}

ZORLE_TOOLS_API void zorle_reorder_statistics(zorle_reorder_stats *stats) {
    const Statistics &figures = statistics();
    stats->reorderings = figures.reorderings;
    stats->swaps = figures.swaps;
    stats->seconds = figures.seconds;
    stats->next_threshold = automatic.threshold != 0 && automatic.run == figures.run ? automatic.next : 0;
    stats->fortified_freed = figures.fortifiedFreed;
    stats->nodes_rewritten = figures.rewritten;
}

} // extern "C"
