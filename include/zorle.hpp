/// @file zorle.hpp
/// @brief The C++ interface of libzorle: functions as values, a package
/// object, generations that keep what is alive, and the companion tools.
///
/// Header-only, C++20, over zorle.h and zorle_tools.h.  Link zorle::zorle;
/// link zorle::tools as well to use the members documented as tools
/// (the one-variable operations, counts, assignments, sets of variables,
/// drawings, saving and loading).
///
/// Lifetime.  Every live zorle::bdd object is a root: the objects form an
/// intrusive list (two pointers inside each object, no allocation), and
/// opening a generation through this interface refreshes every root, so a
/// function held by a bdd object is never obsolete when it reaches an
/// operation.  By default collection is automatic: before an operation that
/// makes nodes, once the table holds as many nodes as there were records at
/// the last such collection (at first: the first block), or twice what that
/// collection kept if that is more, a generation is opened, the roots are
/// refreshed and the package collects everything else.  So the cost stays a
/// constant per node made, and the table grows only as far as the live
/// functions need.  Raw
/// Zorle_Edge values taken out with bdd::edge() are therefore valid only
/// until the next operation of this interface, unless a bdd object still
/// holds the same function or it is fortified.
///
/// Errors.  The package's errors stay fatal, as in C: a bad argument ends the
/// process with the package's message.  A variable index outside
/// 1 .. package::var_count() ends it in the same form, naming the member
/// ("ERROR (zorle::package::var): Bad v = 1000" on standard output, a pause
/// of 5 seconds, status 1).  This interface throws no exception of its own
/// (only the standard library's std::bad_alloc can arise), and a second
/// live zorle::package ends the process with a message on standard error,
/// like the package's other start-up errors.
///
/// One-variable operations.  bdd::restrict, exists(v), forall(v) and
/// compose(v, g) use the companion library's cached paths (zorle_restrict,
/// zorle_exists, zorle_forall, zorle_compose), in time linear in the nodes
/// above the variable, not the package's Zorle_Restrict, Zorle_E, Zorle_A
/// and Zorle_Compose, which walk every path; so they need zorle::tools.
///
/// Threads: one package per process, used from one thread at a time.
#pragma once

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "zorle.h"
#include "zorle_tools.h"

namespace zorle {

/// A variable: its index in the package's variable table (1, 2, ... in
/// the order of creation, which is the variable order).
using variable = Zorle_Variable;

/// An assignment or cube over the first nvars variables of the order:
/// entry k is the value of the variable of order k, 1, 0, or -1 where the
/// value does not matter.
using assignment = std::vector<signed char>;

class bdd;
class package;

namespace detail {

struct root_links {
    root_links *prev;
    root_links *next;
};

// The list of roots: every live bdd object, behind a sentinel.
inline root_links roots{&roots, &roots};

struct runtime {
    package *current = nullptr;        // the live package object, if any
    zorle_cache *tool_cache = nullptr; // its tools' computed table
    int32_t threshold = INT32_MAX;     // collect automatically from this node count on
    int32_t reorder_at = INT32_MAX;    // sift automatically from this node count on
};
inline runtime state;

[[noreturn]] inline void fatal(const char *message) {
    std::fputs(message, stderr);
    std::exit(1);
}

// An argument error, in the form of the package's own: one line on
// standard output, a pause of 5 seconds, status 1.
[[noreturn, gnu::cold, gnu::noinline]] inline void bad_variable(const char *member, variable v) {
    std::printf("ERROR (%s): Bad v = %d\n", member, v);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::exit(1);
}

// Refuses a variable that is not one of the package's (1 .. var_count()).
inline void check_variable(variable v, const char *member) noexcept {
    if (v < 1 || v >= zorleVariableTable.size) [[unlikely]]
        bad_variable(member, v);
}

inline void collect_automatically();
inline void sift_automatically();

// Run before every operation that makes nodes.
inline void before_operation() noexcept {
    if (zorleNodeTable.num >= state.reorder_at) [[unlikely]]
        sift_automatically();
    if (zorleNodeTable.num >= state.threshold) [[unlikely]]
        collect_automatically();
}

} // namespace detail

/// Opens a new generation and refreshes every root: what no bdd object
/// holds and nothing fortified, and no raw edge, becomes collectable.
inline void new_generation() noexcept;

/// A computed table for the tools that make nodes (set quantification,
/// relational product, vector composition), of a size the caller chooses;
/// sound across collections (see zorle_tools.h).  The package object owns
/// one that the members use by default.
class cache {
public:
    /// A table of size entries (at least 1).
    explicit cache(int32_t size) : table_(zorle_cache_new(size)) {}
    ~cache() {
        if (table_ != nullptr) zorle_cache_free(table_);
    }
    cache(const cache &) = delete;
    cache &operator=(const cache &) = delete;
    cache(cache &&other) noexcept : table_(std::exchange(other.table_, nullptr)) {}
    cache &operator=(cache &&other) noexcept {
        std::swap(table_, other.table_);
        return *this;
    }

    /// The C table.
    zorle_cache *get() const noexcept { return table_; }
    /// Drops every entry.
    void clear() noexcept { zorle_cache_clear(table_); }
    int32_t size() const noexcept { return zorle_cache_size(table_); }
    uint64_t lookups() const noexcept { return zorle_cache_lookups(table_); }
    uint64_t hits() const noexcept { return zorle_cache_hits(table_); }

private:
    zorle_cache *table_;
};

class substitution;

/// A Boolean function: a value that holds one edge of the package.  Equal
/// functions have equal edges (the package is canonical), so == is function
/// equality.  A default-constructed bdd holds no function ("null"); the
/// operations refuse it with the package's fatal "= NULL!" messages.
class bdd : private detail::root_links {
public:
    /// No function.
    bdd() noexcept : bdd(Zorle_Edge{nullptr, 0}) {}
    /// The function of an edge of the package.
    explicit bdd(Zorle_Edge e) noexcept : root_links{}, edge_(e) { link(); }
    bdd(const bdd &other) noexcept : root_links{}, edge_(other.edge_) { link(); }
    bdd(bdd &&other) noexcept : root_links{}, edge_(other.edge_) { link(); }
    bdd &operator=(const bdd &other) noexcept {
        edge_ = other.edge_;
        return *this;
    }
    bdd &operator=(bdd &&other) noexcept {
        edge_ = other.edge_;
        return *this;
    }
    ~bdd() { unlink(); }

    /// The constant true; null when no package object is alive, as every
    /// bdd becomes when its package goes.
    static bdd one() noexcept { return detail::state.current != nullptr ? bdd(zorle_termTrue) : bdd(); }
    /// The constant false; null when no package object is alive.
    static bdd zero() noexcept { return detail::state.current != nullptr ? bdd(zorle_termFalse) : bdd(); }

    /// The edge, valid until the next operation of this interface unless
    /// a bdd holds it or it is fortified.
    Zorle_Edge edge() const noexcept { return edge_; }
    bool is_null() const noexcept { return edge_.node == nullptr; }
    bool is_true() const noexcept { return edge_.node == zorle_termTrue.node && edge_.mark == 0; }
    bool is_false() const noexcept { return edge_.node == zorle_termTrue.node && edge_.mark != 0; }
    bool is_constant() const noexcept { return edge_.node != nullptr && edge_.node->variable == 0; }

    /// The top variable, 0 for a constant.  Not for a null bdd.
    variable top() const noexcept { return edge_.node->variable; }
    /// The top variable's name, "1" for a constant.  Not for a null bdd.
    std::string_view top_name() const noexcept { return Zorle_GetVariableName(edge_); }
    /// The cofactor where the top variable is 1; a constant itself.
    bdd high() const noexcept { return is_constant() ? *this : bdd(Zorle_TransferMark(Zorle_GetThen(edge_), edge_.mark)); }
    /// The cofactor where the top variable is 0; a constant itself.
    bdd low() const noexcept { return is_constant() ? *this : bdd(Zorle_TransferMark(Zorle_GetElse(edge_), edge_.mark)); }
    /// Distinct nodes of the graph, the constant included; 0 when null.
    int32_t node_count() const noexcept { return Zorle_NodeNumber(edge_); }

    /// Makes the function permanent: no generation ends it.
    void fortify() const noexcept { Zorle_Fortify(edge_); }

    friend bdd operator~(const bdd &f) noexcept { return bdd(Zorle_NOT(f.edge_)); }
    friend bdd operator&(const bdd &f, const bdd &g) noexcept { return binary(ZORLE_OP_AND, f.edge_, g.edge_); }
    friend bdd operator|(const bdd &f, const bdd &g) noexcept { return binary(ZORLE_OP_OR, f.edge_, g.edge_); }
    friend bdd operator^(const bdd &f, const bdd &g) noexcept { return binary(ZORLE_OP_XOR, f.edge_, g.edge_); }
    bdd &operator&=(const bdd &g) noexcept { return *this = *this & g; }
    bdd &operator|=(const bdd &g) noexcept { return *this = *this | g; }
    bdd &operator^=(const bdd &g) noexcept { return *this = *this ^ g; }
    friend bool operator==(const bdd &f, const bdd &g) noexcept {
        return f.edge_.node == g.edge_.node && f.edge_.mark == g.edge_.mark;
    }

    /// if f then g else h.
    friend bdd ite(const bdd &f, const bdd &g, const bdd &h) noexcept { return ite_edges(f.edge_, g.edge_, h.edge_); }

    /// The function with v fixed to value (tools: zorle_restrict, with the
    /// package's tools table).
    bdd restrict(variable v, bool value) const noexcept {
        detail::check_variable(v, "zorle::bdd::restrict");
        detail::before_operation();
        return bdd(zorle_restrict(detail::state.tool_cache, edge_, v, value ? 1 : 0));
    }
    /// There exists v: f (tools: zorle_exists over v alone).
    bdd exists(variable v) const noexcept {
        detail::check_variable(v, "zorle::bdd::exists");
        detail::before_operation();
        return bdd(zorle_exists(detail::state.tool_cache, edge_, zorleVariableTable.table[v].term));
    }
    /// For all v: f (tools: zorle_forall over v alone).
    bdd forall(variable v) const noexcept {
        detail::check_variable(v, "zorle::bdd::forall");
        detail::before_operation();
        return bdd(zorle_forall(detail::state.tool_cache, edge_, zorleVariableTable.table[v].term));
    }
    /// The function with g put in place of v (tools: zorle_compose).
    bdd compose(variable v, const bdd &g) const noexcept {
        detail::check_variable(v, "zorle::bdd::compose");
        detail::before_operation();
        return bdd(zorle_compose(detail::state.tool_cache, edge_, v, g.edge_));
    }

    /// @name Tools (link zorle::tools)
    /// @{

    /// There exist the variables of vars (a positive cube, see
    /// package::cube): f, in one pass, with the package's tools table.
    bdd exists(const bdd &vars) const noexcept { return exists(vars, detail::state.tool_cache); }
    bdd exists(const bdd &vars, const cache &table) const noexcept { return exists(vars, table.get()); }
    /// For all the variables of vars: f, in one pass.
    bdd forall(const bdd &vars) const noexcept { return forall(vars, detail::state.tool_cache); }
    bdd forall(const bdd &vars, const cache &table) const noexcept { return forall(vars, table.get()); }
    /// There exist the variables of vars: f and g (the relational product).
    bdd and_exists(const bdd &g, const bdd &vars) const noexcept { return and_exists(g, vars, detail::state.tool_cache); }
    bdd and_exists(const bdd &g, const bdd &vars, const cache &table) const noexcept {
        return and_exists(g, vars, table.get());
    }
    /// Every variable of s replaced by its function at once.
    bdd compose(const substitution &s) const noexcept;
    bdd compose(const substitution &s, const cache &table) const noexcept;

    /// Satisfying assignments of the first nvars variables of the order, as
    /// a double (rounded beyond 2^53); -1.0 when the function depends on a
    /// later variable.
    double sat_count(int32_t nvars) const noexcept { return zorle_sat_count(edge_, nvars); }
    /// Their base-2 logarithm, without overflow; -infinity for false, NaN
    /// when the function depends on a later variable.
    double sat_count_log2(int32_t nvars) const noexcept { return zorle_sat_count_log2(edge_, nvars); }
    /// Their exact number; none when the function depends on a later
    /// variable.
    std::optional<mpz_class> sat_count_exact(int32_t nvars) const {
        mpz_class count;
        if (zorle_sat_count_mpz(count.get_mpz_t(), edge_, nvars) == 0) return std::nullopt;
        return count;
    }
    /// One satisfying assignment (-1 off its path); none for false or when
    /// the path meets a variable beyond the first nvars.
    std::optional<assignment> sat_one(int32_t nvars) const {
        assignment values(static_cast<size_t>(nvars > 0 ? nvars : 0));
        if (zorle_sat_one(edge_, nvars, values.data()) != 1) return std::nullopt;
        return values;
    }
    /// A satisfying assignment drawn uniformly from the caller's seed, every
    /// value 0 or 1; none when there is none or the function depends on a
    /// later variable.
    std::optional<assignment> sat_random(int32_t nvars, uint64_t seed) const {
        std::vector<unsigned char> values(static_cast<size_t>(nvars > 0 ? nvars : 0));
        if (zorle_sat_random(edge_, nvars, seed, values.data()) != 1) return std::nullopt;
        return assignment(values.begin(), values.end());
    }
    /// Calls visit(std::span<const signed char>) for every path to true
    /// (disjoint cubes whose union is the function); a visitor that returns
    /// a bool stops the walk by returning false.  Returns the number of
    /// cubes visited, or -1 when the function depends on a later variable.
    /// The visitor must not throw.
    template <class Visitor>
    int64_t for_each_cube(int32_t nvars, Visitor &&visit) const {
        using V = std::remove_reference_t<Visitor>;
        auto call = [](const signed char *values, int32_t n, void *data) -> int {
            V &v = *static_cast<V *>(data);
            const std::span<const signed char> c(values, static_cast<size_t>(n));
            if constexpr (std::is_void_v<std::invoke_result_t<V &, std::span<const signed char>>>) {
                v(c);
                return 0;
            } else {
                return v(c) ? 0 : 1;
            }
        };
        return zorle_for_each_cube(edge_, nvars, call, static_cast<void *>(&visit));
    }
    /// The variables the function depends on, in the order.
    std::vector<variable> support() const {
        std::vector<variable> vars(static_cast<size_t>(zorle_support(edge_, nullptr, 0)));
        zorle_support(edge_, vars.data(), static_cast<int32_t>(vars.size()));
        return vars;
    }
    /// The positive cube of those variables.
    bdd support_cube() const noexcept {
        detail::before_operation();
        return bdd(zorle_support_cube(edge_));
    }
    /// @}

private:
    friend class package;
    friend void new_generation() noexcept;
    friend void detail::sift_automatically();

    // With automatic sifting, an operation that outgrows the next sifting's
    // threshold gives up, the package sifts, and the operation starts
    // again, with twice the room on every try.
    static bdd binary(zorle_binary_op op, Zorle_Edge f, Zorle_Edge g) noexcept {
        if (detail::state.reorder_at == INT32_MAX) {
            switch (op) {
            case ZORLE_OP_AND: return ite_edges(f, g, zorle_termFalse);
            case ZORLE_OP_OR: return ite_edges(f, zorle_termTrue, g);
            case ZORLE_OP_XOR: return ite_edges(f, Zorle_NOT(g), g);
            }
        }
        detail::before_operation();
        int32_t limit = detail::state.reorder_at;
        for (;;) {
            const Zorle_Edge r = zorle_apply_limited(detail::state.tool_cache, op, f, g, limit);
            if (r.node != nullptr) return bdd(r);
            detail::sift_automatically();
            limit = std::max(detail::state.reorder_at, limit > INT32_MAX / 2 ? INT32_MAX : 2 * limit);
        }
    }
    static bdd ite_edges(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h) noexcept {
        detail::before_operation();
        return bdd(Zorle_ITE(f, g, h));
    }
    bdd exists(const bdd &vars, zorle_cache *table) const noexcept {
        detail::before_operation();
        return bdd(zorle_exists(table, edge_, vars.edge_));
    }
    bdd forall(const bdd &vars, zorle_cache *table) const noexcept {
        detail::before_operation();
        return bdd(zorle_forall(table, edge_, vars.edge_));
    }
    bdd and_exists(const bdd &g, const bdd &vars, zorle_cache *table) const noexcept {
        detail::before_operation();
        return bdd(zorle_relprod(table, edge_, g.edge_, vars.edge_));
    }

    void link() noexcept {
        prev = &detail::roots;
        next = detail::roots.next;
        next->prev = this;
        detail::roots.next = this;
    }
    void unlink() noexcept {
        prev->next = next;
        next->prev = prev;
    }

    // Applies act to the edge of every root.
    template <class Act>
    static void each_root(Act act) noexcept {
        for (root_links *r = detail::roots.next; r != &detail::roots; r = r->next) act(static_cast<bdd *>(r)->edge_);
    }

    Zorle_Edge edge_;
};

/// if f then g else h.
bdd ite(const bdd &f, const bdd &g, const bdd &h) noexcept;

/// There exist the variables of vars: f and g (the relational product).
inline bdd and_exists(const bdd &f, const bdd &g, const bdd &vars) noexcept { return f.and_exists(g, vars); }

/// A set of functions to put in place of variables, all at once, for
/// bdd::compose.  It holds its functions as bdd objects, so they live as
/// long as it does; it belongs to one package run.
class substitution {
public:
    substitution() = default;
    substitution(std::initializer_list<std::pair<variable, bdd>> pairs) {
        for (const auto &[v, g] : pairs) set(v, g);
    }
    substitution(const substitution &other) : vars_(other.vars_), functions_(other.functions_) {}
    substitution &operator=(const substitution &other) {
        if (this != &other) {
            vars_ = other.vars_;
            functions_ = other.functions_;
            reset();
        }
        return *this;
    }
    ~substitution() { reset(); }

    /// Puts g in place of v (replacing an earlier function for v).
    void set(variable v, const bdd &g) {
        vars_.push_back(v);
        functions_.push_back(g);
        reset();
    }

    /// The C substitution, made on first use after a change.
    const zorle_substitution *handle() const {
        if (handle_ == nullptr) {
            std::vector<Zorle_Edge> edges;
            for (const bdd &g : functions_) edges.push_back(g.edge());
            handle_ = zorle_substitution_new(vars_.data(), edges.data(), static_cast<int32_t>(vars_.size()));
        }
        return handle_;
    }

private:
    void reset() noexcept {
        if (handle_ != nullptr) zorle_substitution_free(handle_);
        handle_ = nullptr;
    }

    std::vector<variable> vars_;
    std::vector<bdd> functions_;
    mutable zorle_substitution *handle_ = nullptr;
};

inline bdd bdd::compose(const substitution &s) const noexcept {
    detail::before_operation();
    return bdd(zorle_compose_vector(detail::state.tool_cache, edge_, s.handle()));
}

inline bdd bdd::compose(const substitution &s, const cache &table) const noexcept {
    detail::before_operation();
    return bdd(zorle_compose_vector(table.get(), edge_, s.handle()));
}

inline void new_generation() noexcept {
    Zorle_IncCounter();
    bdd::each_root([](Zorle_Edge e) {
        if (e.node != nullptr) Zorle_Fresh(e);
    });
}

inline void detail::collect_automatically() {
    new_generation();
    Zorle_Garbage();
    // Use the records there are, and let the table grow to twice what
    // survived, before collecting again: the refreshing then costs a
    // constant per node made.
    const int32_t kept = zorleNodeTable.num;
    state.threshold = std::max(zorleNodeTable.generated, kept > INT32_MAX / 2 ? INT32_MAX : 2 * kept);
}

// The companion library's automatic sifting, at this safe point, with
// every bdd object as a root: due once the live nodes have reached the
// threshold, and then at twice what the sifting left; a collection when
// only the obsolete ones fill the table.
inline void detail::sift_automatically() {
    new_generation();
    std::vector<Zorle_Edge> roots;
    bdd::each_root([&](Zorle_Edge e) {
        if (e.node != nullptr) roots.push_back(e);
    });
    // Sifted when the live nodes fill the table to the threshold, else
    // collected.
    if (zorle_reorder_checkpoint(roots.data(), static_cast<int32_t>(roots.size())) == 0) Zorle_Garbage();
    // The threshold after this safe point, or after the builder's.
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    state.reorder_at =
        stats.next_threshold > 0 ? static_cast<int32_t>(std::min<int64_t>(stats.next_threshold, INT32_MAX)) : INT32_MAX;
    if (state.threshold != INT32_MAX) {
        const int32_t kept = zorleNodeTable.num;
        state.threshold = std::max(zorleNodeTable.generated, kept > INT32_MAX / 2 ? INT32_MAX : 2 * kept);
    }
}

/// Ends the current generation when it goes out of scope: what was made
/// inside and is no longer held by a bdd object becomes collectable.
class generation_scope {
public:
    generation_scope() = default;
    generation_scope(const generation_scope &) = delete;
    generation_scope &operator=(const generation_scope &) = delete;
    ~generation_scope() { new_generation(); }
};

/// Start-up sizes and behaviour of a package object.
struct options {
    int32_t block_size = ZORLE_DEFAULT_BLOCK_SIZE;         ///< zorleBlockSize
    int32_t ite_cache_size = ZORLE_DEFAULT_ITE_CACHE_SIZE; ///< zorleIteCacheSize
    int32_t eax_cache_size = ZORLE_DEFAULT_EAX_CACHE_SIZE; ///< zorleEAxCacheSize
    int32_t tool_cache_size = 262139;                     ///< entries of the tools' table
    bool automatic_collection = true;                      ///< collect when the nodes run out
    /// Sift automatically (off by default): before an operation once the
    /// table holds reorder_threshold nodes, then at twice what the sifting
    /// left; and inside &, | and ^, which give up and start again when they
    /// outgrow that size.  The companion library's zorle_circuit_build sifts
    /// between gates meanwhile.
    bool automatic_reordering = false;
    int32_t reorder_threshold = 4004; ///< the table size of the first sifting
    double reorder_max_growth = 1.2;  ///< see zorle_reorder_options
};

/// The package: started by the constructor, shut down by the destructor.
/// At most one is alive in a process; constructing a second one ends the
/// process with a message on standard error.  The destructor turns every
/// bdd object still alive into a null bdd.
class package {
public:
    package() : package(options{}) {}
    explicit package(const options &o) {
        if (detail::state.current != nullptr)
            detail::fatal("zorle::package: a package is already running in this process; only one may be alive\n");
        zorleBlockSize = o.block_size;
        zorleIteCacheSize = o.ite_cache_size;
        zorleEAxCacheSize = o.eax_cache_size;
        Zorle_Init();
        tools_ = zorle_cache_new(o.tool_cache_size);
        detail::state = {this, tools_, o.automatic_collection ? zorleNodeTable.generated : INT32_MAX, INT32_MAX};
        if (o.automatic_reordering) {
            zorle_reorder_options r;
            zorle_reorder_defaults(&r);
            r.max_growth = o.reorder_max_growth;
            zorle_reorder_automatic(std::max(o.reorder_threshold, 1), &r);
            detail::state.reorder_at = std::max(o.reorder_threshold, 1);
        }
    }
    ~package() {
        if (detail::state.reorder_at != INT32_MAX) zorle_reorder_automatic(0, nullptr);
        bdd::each_root([](Zorle_Edge &e) { e = Zorle_Edge{nullptr, 0}; });
        zorle_cache_free(tools_);
        detail::state = {};
        Zorle_Exit();
    }
    package(const package &) = delete;
    package &operator=(const package &) = delete;

    /// The variable called name, created (last in the order) when new.
    bdd var(const char *name) const noexcept {
        detail::before_operation();
        return bdd(Zorle_FoaTerminal(name));
    }
    bdd var(const std::string &name) const noexcept { return var(name.c_str()); }
    /// The function of variable v, 1 .. var_count().
    bdd var(variable v) const noexcept {
        detail::check_variable(v, "zorle::package::var");
        return bdd(zorleVariableTable.table[v].term);
    }
    /// The variable called name, or a null bdd when there is none.
    bdd find_var(const std::string &name) const noexcept { return bdd(Zorle_FindTerminal(name.c_str())); }
    /// The number of variables.
    int32_t var_count() const noexcept { return zorleVariableTable.size - 1; }
    /// The name of variable v, 1 .. var_count().
    std::string_view var_name(variable v) const noexcept {
        detail::check_variable(v, "zorle::package::var_name");
        return Zorle_GetIthVariableName(v);
    }

    /// The positive cube of vars: the set of variables for exists, forall
    /// and and_exists (tools).
    bdd cube(std::span<const variable> vars) const noexcept {
        detail::before_operation();
        return bdd(zorle_cube(vars.data(), static_cast<int32_t>(vars.size())));
    }
    bdd cube(std::initializer_list<variable> vars) const noexcept {
        return cube(std::span<const variable>(vars.begin(), vars.size()));
    }
    /// The positive cube of the top variables of vars (variables' functions).
    bdd cube(std::span<const bdd> vars) const {
        std::vector<variable> list;
        for (const bdd &v : vars) list.push_back(v.top());
        return cube(std::span<const variable>(list));
    }

    /// Opens a new generation and refreshes every bdd object.
    void new_generation() noexcept { zorle::new_generation(); }
    /// Opens a new generation and collects everything that no bdd object
    /// holds and nothing fortified.
    void collect() noexcept {
        zorle::new_generation();
        Zorle_Garbage();
    }
    /// The variable order: the variable at each level, level 0 first.
    std::vector<variable> order() const {
        std::vector<variable> vars(static_cast<size_t>(var_count()));
        zorle_order_get(vars.data(), static_cast<int32_t>(vars.size()));
        return vars;
    }
    /// The level of variable v, 1 .. var_count().
    int32_t level_of(variable v) const noexcept {
        detail::check_variable(v, "zorle::package::level_of");
        return zorleVariableTable.table[v].order;
    }
    /// Sets the order: vars[k] at level k, a permutation of all variables
    /// (anything else ends the process with the companion library's
    /// message).  Every bdd object keeps its function and its edge.
    void set_order(std::span<const variable> vars) noexcept {
        zorle::new_generation();
        const std::vector<Zorle_Edge> held = roots();
        zorle_order_set(vars.data(), static_cast<int32_t>(vars.size()), held.data(), static_cast<int32_t>(held.size()),
                        nullptr);
    }
    void set_order(std::initializer_list<variable> vars) noexcept {
        set_order(std::span<const variable>(vars.begin(), vars.size()));
    }
    /// Makes the variables a group that sifting keeps together, in their
    /// order; they must lie at adjacent levels now (see zorle_reorder_group).
    void group(std::span<const variable> vars) noexcept {
        zorle_reorder_group(vars.data(), static_cast<int32_t>(vars.size()));
    }
    void group(std::initializer_list<variable> vars) noexcept {
        group(std::span<const variable>(vars.begin(), vars.size()));
    }
    /// Sifts now; returns the nodes in the table afterwards, the constant
    /// not counted.  Every bdd object keeps its function and its edge.
    int64_t reorder(double max_growth = 1.2) noexcept {
        zorle::new_generation();
        const std::vector<Zorle_Edge> held = roots();
        zorle_reorder_options o;
        zorle_reorder_defaults(&o);
        o.max_growth = max_growth;
        return zorle_sift(held.data(), static_cast<int32_t>(held.size()), &o);
    }

    /// The tools' computed table that the members use by default.
    zorle_cache *tool_cache() const noexcept { return tools_; }
    /// Nodes in the table now, the constant included.
    int32_t nodes() const noexcept { return Zorle_NodeTableNum(); }

private:
    static std::vector<Zorle_Edge> roots() {
        std::vector<Zorle_Edge> held;
        bdd::each_root([&](Zorle_Edge e) {
            if (e.node != nullptr) held.push_back(e);
        });
        return held;
    }

    zorle_cache *tools_ = nullptr;
};

/// @name Drawing, saving and loading (tools)
/// @{

namespace detail {
inline std::vector<const char *> names_of(std::span<const std::string> names, size_t n) {
    std::vector<const char *> out(n, nullptr);
    for (size_t i = 0; i < n && i < names.size(); ++i) out[i] = names[i].c_str();
    return out;
}
inline std::vector<Zorle_Edge> edges_of(std::span<const bdd> functions) {
    std::vector<Zorle_Edge> out;
    for (const bdd &f : functions) out.push_back(f.edge());
    return out;
}
} // namespace detail

/// Writes the functions to out as one Graphviz DOT graph (see zorle_dot),
/// named by names ("f0", "f1", ... beyond them); false when writing failed.
inline bool write_dot(std::FILE *out, std::span<const bdd> functions, std::span<const std::string> names = {}) {
    const auto edges = detail::edges_of(functions);
    const auto labels = detail::names_of(names, edges.size());
    return zorle_dot(out, edges.data(), labels.data(), static_cast<int32_t>(edges.size())) == 1;
}
inline bool write_dot(std::FILE *out, const bdd &f, const std::string &name = "f") {
    return write_dot(out, std::span<const bdd>(&f, 1), std::span<const std::string>(&name, 1));
}

/// Writes the functions to out in the saved-function format (README.md),
/// named by names ("" beyond them); false when writing failed.
inline bool save(std::FILE *out, std::span<const bdd> functions, std::span<const std::string> names = {}) {
    const auto edges = detail::edges_of(functions);
    const auto labels = detail::names_of(names, edges.size());
    return zorle_save(out, edges.data(), labels.data(), static_cast<int32_t>(edges.size())) == 1;
}
inline bool save(std::FILE *out, const bdd &f, const std::string &name = "") {
    return save(out, std::span<const bdd>(&f, 1), std::span<const std::string>(&name, 1));
}

/// What load read: the functions and their names, or the first error.
struct loaded {
    std::vector<bdd> functions;
    std::vector<std::string> names;
    int32_t line = 0;  ///< 0, or the line of the error
    std::string error; ///< "", or "line N: what is wrong"
    explicit operator bool() const noexcept { return error.empty(); }
};

/// Reads saved functions from in (see zorle_load): on malformed input
/// nothing is made and the result holds the line and the message.
inline loaded load(std::FILE *in) {
    detail::before_operation();
    zorle_loaded raw;
    loaded result;
    if (zorle_load(in, &raw) == 1) {
        for (int32_t i = 0; i < raw.count; ++i) {
            result.functions.emplace_back(raw.functions[i]);
            result.names.emplace_back(raw.names[i]);
        }
    } else {
        result.line = raw.error_line;
        result.error = raw.error;
    }
    zorle_loaded_free(&raw);
    return result;
}

/// @}

} // namespace zorle

// Hashes a function by its edge, consistently with ==.
template <>
struct std::hash<zorle::bdd> {
    size_t operator()(const zorle::bdd &f) const noexcept {
        const auto p = reinterpret_cast<uintptr_t>(f.edge().node);
        return std::hash<uintptr_t>{}(p ^ (p >> 7) ^ f.edge().mark);
    }
};
