/// @file zorle_tools.hpp
/// @brief The C++ interface's side of the companion library: the members
/// of zorle.hpp that need it, its computed tables, substitutions, drawing,
/// saving and loading (model checking is zorle_check.hpp's).
///
/// Header-only, C++20, over zorle.hpp and zorle_tools.h.  Link zorle_tools,
/// zorle and gmpxx (CMake zorle::tools_cxx).  Every tool is a free function
/// of namespace zorle, found by argument-dependent lookup: exists(f, v),
/// sat_count(f, n), reorder(pkg), reorder_automatically(pkg).  With this
/// header, zorle.hpp's deprecated members (f.exists(v), pkg.reorder()) and
/// options::automatic_reordering forward to them.
///
/// One-variable operations.  restrict(f, v, value), exists(f, v),
/// forall(f, v) and compose(f, v, g) use the companion library's cached paths (zorle_restrict,
/// zorle_exists, zorle_forall, zorle_compose), in time linear in the nodes
/// above the variable, not the package's Zorle_Restrict, Zorle_E, Zorle_A
/// and Zorle_Compose, which walk every path.
///
/// The package run's tools table (options::extension_cache_size entries) is
/// made at the first operation that needs it and released with the package.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "zorle.hpp"
#include "zorle_tools.h"

namespace zorle {

/// A computed table for the tools that make nodes (set quantification,
/// relational product, vector composition), of a size the caller chooses;
/// sound across collections (see zorle_tools.h).  The package run has one
/// that the operations use by default (tool_cache(pkg)).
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

/// A set of functions to put in place of variables, all at once, for
/// compose(f, s).  It holds its functions as bdd objects, so they live as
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

namespace detail {

// What the tools keep for a package run, beside the core's runtime and for
// the same reason of default visibility: one copy for every module.
struct tools_runtime {
    zorle_cache *table = nullptr; // the package run's tools table, made at its first use
    bool sifting = false;         // automatic sifting is on
};
[[gnu::visibility("default")]] constinit inline tools_runtime tools_state{};

void install_tools_hook() noexcept;

// Automatic sifting waits while a walk calls back into the caller (the cube
// walk; drawing and saving into a stream of the caller's), who may compute
// meanwhile: &, | and ^ take the plain path, and the sifting that came due
// runs at the first operation after the walk.
class sifting_put_off {
public:
    sifting_put_off() noexcept : due_at_(state.hook_at) { state.hook_at = INT32_MAX; }
    ~sifting_put_off() { state.hook_at = due_at_; }
    sifting_put_off(const sifting_put_off &) = delete;
    sifting_put_off &operator=(const sifting_put_off &) = delete;

private:
    int32_t due_at_;
};

[[gnu::cold, gnu::noinline]] inline zorle_cache *make_table() noexcept {
    if (state.current == nullptr) no_package();
    tools_state.table = zorle_cache_new(state.extension_cache_size);
    install_tools_hook();
    return tools_state.table;
}
// The package run's tools table, made at its first use.
inline zorle_cache *table() noexcept {
    zorle_cache *t = tools_state.table;
    if (t == nullptr) [[unlikely]]
        t = make_table();
    return t;
}
inline zorle_cache *table(const cache *given) noexcept { return given != nullptr ? given->get() : table(); }

// The safe point, with every bdd object as a root: sifted when the live
// nodes fill the table to the threshold, else collected.  Due then at
// twice what the sifting left, or at the builder's threshold.  A sifting
// that is still due after the collection was put off by a walk of the C
// interface that calls back (zorle_for_each_cube called directly): it is
// tried again once the table has doubled, not before every operation.
inline void sift_at_safe_point() {
    new_generation();
    const std::vector<Zorle_Edge> roots = root_edges();
    if (zorle_reorder_checkpoint(roots.data(), static_cast<int32_t>(roots.size())) == 0) zorle_garbage();
    zorle_reorder_stats stats;
    zorle_reorder_statistics(&stats);
    int64_t next = stats.next_threshold;
    if (next > 0 && zorleNodeTable.num >= next) next = 2 * static_cast<int64_t>(zorleNodeTable.num);
    state.hook_at = next > 0 ? static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX)) : INT32_MAX;
    if (state.threshold != INT32_MAX) set_collection_threshold();
}
// &, | and ^ with automatic sifting: an operation that outgrows the next
// sifting's threshold gives up, the package sifts, and the operation
// starts again, with twice the room on every try.
inline Zorle_Edge apply_sifting(binary_op op, Zorle_Edge f, Zorle_Edge g) {
    const zorle_binary_op c = op == binary_op::conjunction   ? ZORLE_OP_AND
                              : op == binary_op::disjunction ? ZORLE_OP_OR
                                                             : ZORLE_OP_XOR;
    before_operation();
    int32_t limit = state.hook_at;
    for (;;) {
        const Zorle_Edge r = zorle_apply_limited(table(), c, f, g, limit);
        if (r.node != nullptr) return r;
        sift_at_safe_point();
        limit = std::max(state.hook_at, limit > INT32_MAX / 2 ? INT32_MAX : 2 * limit);
    }
}
// At shutdown: automatic sifting off, the table released.
inline void release_tools() noexcept {
    if (tools_state.sifting) zorle_reorder_automatic(0, nullptr);
    if (tools_state.table != nullptr) zorle_cache_free(tools_state.table);
    tools_state = tools_runtime{};
}
inline constexpr hook_table tools_hook{&sift_at_safe_point, &apply_sifting, &release_tools};
inline void install_tools_hook() noexcept { state.hook = &tools_hook; }

inline void start_sifting(int32_t threshold, double max_growth, zorle_reorder_method method = ZORLE_REORDER_SIFT) {
    if (state.current == nullptr) no_package();
    zorle_reorder_options r;
    zorle_reorder_defaults(&r);
    r.max_growth = max_growth;
    zorle_reorder_automatic_method(method, threshold, &r);
    tools_state.sifting = true;
    state.hook_at = threshold;
    install_tools_hook();
}

// The deprecated options::automatic_reordering, reorder_threshold and
// reorder_max_growth, which zorle.hpp's package constructor hands here.
inline void start_legacy_reordering(const options &o) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    start_sifting(std::max(o.reorder_threshold, 1), o.reorder_max_growth);
#pragma GCC diagnostic pop
}
template <class T>
constexpr reordering_switch::starter legacy_reordering(lookup_tag<T>) noexcept {
    return &start_legacy_reordering;
}

// options::workers, which zorle.hpp's package constructor sets through
// these: the workers, and ite and refreshing on them.
inline constexpr parallel_hooks parallel_on_workers{&zorle_workers, &zorle_ite, &zorle_fresh};
template <class T>
constexpr const parallel_hooks *parallel_hooks_of(lookup_tag<T>) noexcept {
    return &parallel_on_workers;
}

} // namespace detail

/// @name Operations on functions
/// Each is found by argument-dependent lookup on its bdd arguments:
/// exists(f, v) needs no zorle:: in front.
/// @{

/// The function with v fixed to value (zorle_restrict, with the package's
/// tools table; linear in the nodes above v).
inline bdd restrict(const bdd &f, variable v, bool value) noexcept {
    detail::check_variable(v, "zorle::restrict");
    detail::before_operation();
    return bdd(zorle_restrict(detail::table(), f.edge(), v, value ? 1 : 0));
}
/// There exists v: f (zorle_exists over v alone).
inline bdd exists(const bdd &f, variable v) noexcept {
    detail::check_variable(v, "zorle::exists");
    detail::before_operation();
    return bdd(zorle_exists(detail::table(), f.edge(), zorleVariableTable.table[v].term));
}
/// For all v: f (zorle_forall over v alone).
inline bdd forall(const bdd &f, variable v) noexcept {
    detail::check_variable(v, "zorle::forall");
    detail::before_operation();
    return bdd(zorle_forall(detail::table(), f.edge(), zorleVariableTable.table[v].term));
}
/// The function with g put in place of v (zorle_compose).
inline bdd compose(const bdd &f, variable v, const bdd &g) noexcept {
    detail::check_variable(v, "zorle::compose");
    detail::before_operation();
    return bdd(zorle_compose(detail::table(), f.edge(), v, g.edge()));
}

/// There exist the variables of vars (a positive cube, see cube()): f, in
/// one pass, with the package's tools table or with table.
inline bdd exists(const bdd &f, const bdd &vars) noexcept {
    detail::before_operation();
    return bdd(zorle_exists(detail::table(), f.edge(), vars.edge()));
}
inline bdd exists(const bdd &f, const bdd &vars, const cache &table) noexcept {
    detail::before_operation();
    return bdd(zorle_exists(table.get(), f.edge(), vars.edge()));
}
/// For all the variables of vars: f, in one pass.
inline bdd forall(const bdd &f, const bdd &vars) noexcept {
    detail::before_operation();
    return bdd(zorle_forall(detail::table(), f.edge(), vars.edge()));
}
inline bdd forall(const bdd &f, const bdd &vars, const cache &table) noexcept {
    detail::before_operation();
    return bdd(zorle_forall(table.get(), f.edge(), vars.edge()));
}
/// There exist the variables of vars: f and g (the relational product).
inline bdd and_exists(const bdd &f, const bdd &g, const bdd &vars) noexcept {
    detail::before_operation();
    return bdd(zorle_relprod(detail::table(), f.edge(), g.edge(), vars.edge()));
}
inline bdd and_exists(const bdd &f, const bdd &g, const bdd &vars, const cache &table) noexcept {
    detail::before_operation();
    return bdd(zorle_relprod(table.get(), f.edge(), g.edge(), vars.edge()));
}
/// Every variable of s replaced by its function at once.
inline bdd compose(const bdd &f, const substitution &s) noexcept {
    detail::before_operation();
    return bdd(zorle_compose_vector(detail::table(), f.edge(), s.handle()));
}
inline bdd compose(const bdd &f, const substitution &s, const cache &table) noexcept {
    detail::before_operation();
    return bdd(zorle_compose_vector(table.get(), f.edge(), s.handle()));
}

/// Satisfying assignments of the first nvars variables of the order, as a
/// double (rounded beyond 2^53); -1.0 when the function depends on a later
/// variable.
inline double sat_count(const bdd &f, int32_t nvars) noexcept { return zorle_sat_count(f.edge(), nvars); }
/// Their base-2 logarithm, without overflow; -infinity for false, NaN when
/// the function depends on a later variable.
inline double sat_count_log2(const bdd &f, int32_t nvars) noexcept { return zorle_sat_count_log2(f.edge(), nvars); }
/// Their exact number; none when the function depends on a later variable.
inline std::optional<mpz_class> sat_count_exact(const bdd &f, int32_t nvars) {
    mpz_class count;
    if (zorle_sat_count_mpz(count.get_mpz_t(), f.edge(), nvars) == 0) return std::nullopt;
    return count;
}
/// One satisfying assignment (-1 off its path); none for false or when the
/// path meets a variable beyond the first nvars.
inline std::optional<assignment> sat_one(const bdd &f, int32_t nvars) {
    assignment values(static_cast<size_t>(nvars > 0 ? nvars : 0));
    if (zorle_sat_one(f.edge(), nvars, values.data()) != 1) return std::nullopt;
    return values;
}
/// A satisfying assignment drawn uniformly from the caller's seed, every
/// value 0 or 1; none when there is none or the function depends on a
/// later variable.
inline std::optional<assignment> sat_random(const bdd &f, int32_t nvars, uint64_t seed) {
    std::vector<unsigned char> values(static_cast<size_t>(nvars > 0 ? nvars : 0));
    if (zorle_sat_random(f.edge(), nvars, seed, values.data()) != 1) return std::nullopt;
    assignment drawn(values.size());
    std::transform(values.begin(), values.end(), drawn.begin(),
                   [](unsigned char b) { return static_cast<signed char>(b); });
    return drawn;
}
/// Calls visit(std::span<const signed char>) for every path to true
/// (disjoint cubes whose union is the function); a visitor that returns a
/// bool stops the walk by returning false.  Returns the number of cubes
/// visited, or -1 when the function depends on a later variable.  The
/// visitor may use the package as anywhere else (operations, new
/// generations, collections): the walk keeps the function's nodes, and
/// automatic sifting waits until it has returned, so the order, and with it
/// the levels of the cubes, stay as they were at the call.  reorder(pkg)
/// and set_order inside it end the process with the companion library's
/// message.  The visitor must not throw, nor end the package.
template <class Visitor>
int64_t for_each_cube(const bdd &f, int32_t nvars, Visitor &&visit) {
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
    const detail::sifting_put_off walking;
    // V may be const (a const visitor); call casts back to the same V.
    return zorle_for_each_cube(f.edge(), nvars, call,
                               const_cast<void *>(static_cast<const void *>(std::addressof(visit))));
}
/// The variables the function depends on, in the order.
inline std::vector<variable> support(const bdd &f) {
    std::vector<variable> vars(static_cast<size_t>(zorle_support(f.edge(), nullptr, 0)));
    zorle_support(f.edge(), vars.data(), static_cast<int32_t>(vars.size()));
    return vars;
}
/// The positive cube of those variables.
inline bdd support_cube(const bdd &f) noexcept {
    detail::before_operation();
    return bdd(zorle_support_cube(f.edge()));
}
/// @}

/// @name Sets of variables, the order and reordering
/// Each takes the package object, by which argument-dependent lookup finds
/// it: reorder(pkg).
/// @{

/// The positive cube of vars: the set of variables for exists, forall and
/// and_exists.
inline bdd cube(const package &, std::span<const variable> vars) noexcept {
    detail::before_operation();
    return bdd(zorle_cube(vars.data(), static_cast<int32_t>(vars.size())));
}
inline bdd cube(const package &pkg, std::initializer_list<variable> vars) noexcept {
    return cube(pkg, std::span<const variable>(vars.begin(), vars.size()));
}
/// The positive cube of the top variables of vars (variables' functions).
inline bdd cube(const package &pkg, std::span<const bdd> vars) {
    std::vector<variable> list;
    for (const bdd &v : vars) list.push_back(v.top());
    return cube(pkg, std::span<const variable>(list));
}
/// The variable order: the variable at each level, level 0 first.
inline std::vector<variable> order(const package &) {
    std::vector<variable> vars(static_cast<size_t>(zorleVariableTable.size - 1));
    zorle_order_get(vars.data(), static_cast<int32_t>(vars.size()));
    return vars;
}
/// The level of variable v, 1 .. var_count().
inline int32_t level_of(const package &, variable v) noexcept {
    detail::check_variable(v, "zorle::level_of");
    return zorleVariableTable.table[v].order;
}
/// Sets the order: vars[k] at level k, a permutation of all variables
/// (anything else ends the process with the companion library's message).
/// Every bdd object keeps its function and its edge.
inline void set_order(package &, std::span<const variable> vars) noexcept {
    new_generation();
    const std::vector<Zorle_Edge> held = detail::root_edges();
    zorle_order_set(vars.data(), static_cast<int32_t>(vars.size()), held.data(), static_cast<int32_t>(held.size()),
                    nullptr);
}
inline void set_order(package &pkg, std::initializer_list<variable> vars) noexcept {
    set_order(pkg, std::span<const variable>(vars.begin(), vars.size()));
}
/// Makes the variables a group that sifting keeps together, in their
/// order; they must lie at adjacent levels now (see zorle_reorder_group).
inline void group(package &, std::span<const variable> vars) noexcept {
    zorle_reorder_group(vars.data(), static_cast<int32_t>(vars.size()));
}
inline void group(package &pkg, std::initializer_list<variable> vars) noexcept {
    group(pkg, std::span<const variable>(vars.begin(), vars.size()));
}
/// Sifts now, within the default bounds of zorle_reorder_defaults; returns
/// the nodes in the table afterwards, the constant not counted.  Every bdd
/// object keeps its function and its edge.
inline int64_t reorder(package &, double max_growth = 1.2) noexcept {
    new_generation();
    const std::vector<Zorle_Edge> held = detail::root_edges();
    zorle_reorder_options o;
    zorle_reorder_defaults(&o);
    o.max_growth = max_growth;
    return zorle_sift(held.data(), static_cast<int32_t>(held.size()), &o);
}
/// Reorders now with the method: reorder(pkg, ZORLE_REORDER_WINDOW3); the
/// bounds and the result as above.
inline int64_t reorder(package &, zorle_reorder_method method, double max_growth = 1.2) noexcept {
    new_generation();
    const std::vector<Zorle_Edge> held = detail::root_edges();
    zorle_reorder_options o;
    zorle_reorder_defaults(&o);
    o.max_growth = max_growth;
    return zorle_reorder(method, held.data(), static_cast<int32_t>(held.size()), &o);
}
/// The method of that name (zorle_reorder_method_name: "sift", "symmetric",
/// "window4-converge", "exact", ...); an unknown name ends the process
/// with a message that lists the names.
inline zorle_reorder_method reorder_method(const char *name) noexcept {
    zorle_reorder_method m = ZORLE_REORDER_SIFT;
    if (zorle_reorder_method_parse(name, &m) == 0) {
        std::string message = std::string("zorle::reorder_method: no method \"") + (name != nullptr ? name : "(null)") +
                              "\"; the methods:";
        for (int i = 0; i < ZORLE_REORDER_METHODS; ++i)
            message += std::string(" ") + zorle_reorder_method_name(static_cast<zorle_reorder_method>(i));
        detail::fatal((message + "\n").c_str());
    }
    return m;
}
/// Sifts automatically from now until the package ends or
/// stop_reordering_automatically: before an operation once the table
/// holds threshold nodes (at least 1), then at twice what the sifting
/// left; and inside &, | and ^, which give up and start again when they
/// outgrow that size.  zorle_circuit_build sifts between gates meanwhile.
/// Never while for_each_cube, write_dot or save calls back: a sifting due
/// then runs at the first operation after the walk.  Called right after
/// the package's constructor, it sifts the whole run.
inline void reorder_automatically(package &, int32_t threshold = 4004, double max_growth = 1.2) {
    detail::start_sifting(std::max(threshold, 1), max_growth);
}
/// Automatic reordering with a method (zorle_reorder_method) instead of
/// sifting, at the same points.
inline void reorder_automatically(package &, zorle_reorder_method method, int32_t threshold = 4004,
                                  double max_growth = 1.2) {
    detail::start_sifting(std::max(threshold, 1), max_growth, method);
}
/// Turns automatic sifting off.
inline void stop_reordering_automatically(package &) noexcept {
    if (!detail::tools_state.sifting) return;
    zorle_reorder_automatic(0, nullptr);
    detail::tools_state.sifting = false;
    detail::state.hook_at = INT32_MAX;
}
/// Whether automatic sifting is on.
inline bool reordering_automatically(const package &) noexcept { return detail::tools_state.sifting; }
/// The tools' computed table that the operations use by default (a
/// zorle_cache *, of options::extension_cache_size entries), made now if
/// no operation has needed it yet; released with the package.
inline zorle_cache *tool_cache(const package &) noexcept { return detail::table(); }
/// @}

/// @name Drawing, saving and loading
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
/// out may be a stream of the caller's whose writes compute, as a visitor
/// of for_each_cube may.
inline bool write_dot(std::FILE *out, std::span<const bdd> functions, std::span<const std::string> names = {}) {
    const auto edges = detail::edges_of(functions);
    const auto labels = detail::names_of(names, edges.size());
    const detail::sifting_put_off walking;
    return zorle_dot(out, edges.data(), labels.data(), static_cast<int32_t>(edges.size())) == 1;
}
inline bool write_dot(std::FILE *out, const bdd &f, const std::string &name = "f") {
    return write_dot(out, std::span<const bdd>(&f, 1), std::span<const std::string>(&name, 1));
}

/// Writes the functions to out in the saved-function format (README.md),
/// named by names ("" beyond them); false when writing failed.  out may be
/// a stream of the caller's whose writes compute, as for write_dot.
inline bool save(std::FILE *out, std::span<const bdd> functions, std::span<const std::string> names = {}) {
    const auto edges = detail::edges_of(functions);
    const auto labels = detail::names_of(names, edges.size());
    const detail::sifting_put_off walking;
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
