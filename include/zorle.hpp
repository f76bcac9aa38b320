/// @file zorle.hpp
/// @brief The C++ interface of libzorle: functions as values, a package
/// object, and generations that keep what is alive.
///
/// Header-only, C++20, over zorle.h alone: a client links libzorle and
/// nothing else (-lzorle; CMake zorle::cxx).  Libraries built on this
/// header add free functions beside its classes, found by argument-
/// dependent lookup (zorle_tools.hpp: exists(f, v), sat_count(f, n),
/// reorder(pkg), ...), and may take the runtime's one hook
/// (detail::hook_table) for what runs beside the package.
///
/// Deprecated: the members of the form f.exists(v), f.sat_count(n) and
/// pkg.reorder() of the first release, and the options
/// automatic_reordering, reorder_threshold, reorder_max_growth and
/// tool_cache_size.  They still compile, with a warning, and forward to
/// the free functions where those are declared; they go in the next major
/// release (see CHANGELOG.md for the new spellings).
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
/// One runtime per process.  The list of roots and the state of collection
/// and the hook are one object, zorle::detail::state, an inline variable of
/// default visibility: every module of a program, shared objects built with
/// -fvisibility=hidden included, resolves it to the same copy, so a bdd
/// held in any of them is a root of the one package.  A module loaded with
/// dlopen by a program that uses this header but does not export its
/// symbols (link it with -rdynamic; CMake ENABLE_EXPORTS) gets a copy of
/// its own, in which no package is alive: its first operation ends the
/// process with a message on standard error, as an operation does when no
/// package object is alive at all.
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
/// Threads: one package per process, used from one thread at a time.
#pragma once

#if __cplusplus < 202002L
#error "zorle.hpp needs C++20 (-std=c++20)"
#endif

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

#include "zorle.h"
#include "zorle_growth.h"

extern "C" {
/// The program's growth settings (zorle_growth.h), shared by every module
/// of the program; package sets them from its options.
[[gnu::visibility("default")]] inline zorle_growth_settings zorle_growth{};
}

namespace zorle {

/// A variable: its index in the package's variable table (1, 2, ... in
/// the order of creation, which starts as the variable order).
using variable = Zorle_Variable;

/// An assignment or cube over the first nvars variables of the order:
/// entry k is the value of the variable of order k, 1, 0, or -1 where the
/// value does not matter.
using assignment = std::vector<signed char>;

class bdd;
class package;
struct options;

namespace detail {

struct root_links {
    root_links *prev;
    root_links *next;
};

// The list of roots: its sentinel, linked to itself when empty.
struct root_list : root_links {
    constexpr root_list() noexcept : root_links{this, this} {}
};

enum class binary_op { conjunction, disjunction, exclusive_or };

// The runtime's hook: what a library built on this header runs beside the
// package, installed by that library while the package runs (at most one
// at a time).
struct hook_table {
    void (*safe_point)();                                           // before an operation, once due (hook_at)
    Zorle_Edge (*binary)(binary_op op, Zorle_Edge f, Zorle_Edge g); // &, | and ^ while hook_at is set
    void (*shutdown)();                                             // as the package ends, before Zorle_Exit
};

// The companion library's side of options::workers, which zorle_tools.hpp
// supplies: zorle_workers, zorle_ite and zorle_fresh.
struct parallel_hooks {
    int32_t (*set)(int32_t n);
    Zorle_Edge (*ite)(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h);
    void (*fresh)(Zorle_Edge f);
};

// The C++ runtime of the process.  Without a package object the collection
// threshold is 0, so that every operation comes to the check that one is
// alive.
struct [[gnu::visibility("default")]] runtime {
    root_list roots;                          // every live bdd object
    package *current = nullptr;               // the live package object, if any
    int32_t threshold = 0;                    // collect automatically from this node count on
    int32_t hook_at = INT32_MAX;              // the hook's safe point is due from this node count on
    const hook_table *hook = nullptr;         // the installed hook, if any
    int32_t extension_cache_size = 0;         // options::extension_cache_size as sized
    const parallel_hooks *parallel = nullptr; // set while the operations run on several workers
};
[[gnu::visibility("default")]] constinit inline runtime state{};

template <class T>
inline constexpr bool companion_missing = false;

// The deprecated members' way to the free functions that a library built on
// this header declares: an unqualified call, dependent on the member's
// parameter T, so that argument-dependent lookup finds the function where
// the member is used and this header names none of them.  Without the
// header that declares it, the call does not compile, and the message
// names the header.
#define ZORLE_DETAIL_FORWARD(name)                                                                                    \
    template <class T, class... A>                                                                                    \
    decltype(auto) forward_##name(A &&...a) {                                                                         \
        if constexpr (requires { name(std::declval<A>()...); })                                                       \
            return name(std::forward<A>(a)...);                                                                       \
        else                                                                                                          \
            static_assert(companion_missing<T>, "zorle::" #name " needs the companion library: #include "             \
                                                "\"zorle_tools.hpp\" and link zorle_tools (CMake zorle::tools_cxx)"); \
    }
ZORLE_DETAIL_FORWARD(restrict)
ZORLE_DETAIL_FORWARD(exists)
ZORLE_DETAIL_FORWARD(forall)
ZORLE_DETAIL_FORWARD(compose)
ZORLE_DETAIL_FORWARD(and_exists)
ZORLE_DETAIL_FORWARD(sat_count)
ZORLE_DETAIL_FORWARD(sat_count_log2)
ZORLE_DETAIL_FORWARD(sat_count_exact)
ZORLE_DETAIL_FORWARD(sat_one)
ZORLE_DETAIL_FORWARD(sat_random)
ZORLE_DETAIL_FORWARD(for_each_cube)
ZORLE_DETAIL_FORWARD(support)
ZORLE_DETAIL_FORWARD(support_cube)
ZORLE_DETAIL_FORWARD(cube)
ZORLE_DETAIL_FORWARD(order)
ZORLE_DETAIL_FORWARD(level_of)
ZORLE_DETAIL_FORWARD(set_order)
ZORLE_DETAIL_FORWARD(group)
ZORLE_DETAIL_FORWARD(reorder)
ZORLE_DETAIL_FORWARD(tool_cache)
#undef ZORLE_DETAIL_FORWARD

// A type of this namespace, for the lookups of the deprecated options.
template <class T>
struct lookup_tag {};

[[noreturn]] inline void fatal(const char *message) {
    std::fputs(message, stderr);
    std::exit(1);
}

[[noreturn, gnu::cold, gnu::noinline]] inline void no_package() {
    fatal("zorle: an operation with no zorle::package alive in this module's C++ runtime (a module loaded "
          "with dlopen shares the program's only when the program exports its symbols: link it with -rdynamic)\n");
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

// Run before every operation that makes nodes.
inline void before_operation() noexcept {
    if (zorleNodeTable.num >= state.hook_at) [[unlikely]]
        state.hook->safe_point();
    if (zorleNodeTable.num >= state.threshold) [[unlikely]]
        collect_automatically();
}

// Collect again once the table holds the records there are, or twice what
// survived if that is more: the refreshing then costs a constant per node
// made.
// With growth on, a little before the records run out, so that an
// operation seldom needs a further block only to go past them; at the
// memory limit, whatever survived.
inline void set_collection_threshold() noexcept {
    const int32_t kept = zorleNodeTable.num, records = zorleNodeTable.generated;
    const int32_t room = zorle_growth.on != 0 ? records - records / 4 : records;
    state.threshold = zorle_growth.at_limit != 0 ? room : std::max(room, kept > INT32_MAX / 2 ? INT32_MAX : 2 * kept);
}

// The edges of every bdd object that holds a function.
inline std::vector<Zorle_Edge> root_edges();

// options::automatic_reordering, deprecated: off, or the starter that a
// library built on this header gives for it (legacy_reordering, found by
// argument-dependent lookup where the option is set), called with the
// options by the package's constructor.  Reading it is a bool.
class reordering_switch {
public:
    using starter = void (*)(const options &);
    constexpr reordering_switch() noexcept = default;
    template <class B>
        requires std::is_same_v<B, bool>
    [[deprecated("call zorle::reorder_automatically(pkg, threshold, max_growth) (zorle_tools.hpp) after "
                 "constructing the package")]] constexpr reordering_switch(B on) noexcept
        : start_(on ? find_starter<B>() : nullptr) {}
    constexpr operator bool() const noexcept { return start_ != nullptr; }
    constexpr starter start() const noexcept { return start_; }

private:
    template <class B>
    static constexpr starter find_starter() noexcept {
        if constexpr (requires { legacy_reordering(lookup_tag<B>{}); })
            return legacy_reordering(lookup_tag<B>{});
        else
            static_assert(companion_missing<B>, "options::automatic_reordering needs the companion library: #include "
                                                "\"zorle_tools.hpp\" and link zorle_tools (CMake zorle::tools_cxx)");
    }
    starter start_ = nullptr;
};

// options::workers: a number of workers; any but 1 names zorle_tools.hpp's
// side, so it compiles only with that header; reading it is the number.
class workers_setting {
public:
    constexpr workers_setting() noexcept = default;
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    constexpr workers_setting(I n) noexcept : n_(static_cast<int32_t>(n)), hooks_(n == 1 ? nullptr : find_hooks<I>()) {}
    constexpr operator int32_t() const noexcept { return n_; }
    constexpr const parallel_hooks *hooks() const noexcept { return hooks_; }

private:
    // The library's hooks (parallel_hooks_of, found by argument-dependent
    // lookup where the option is set), as for automatic_reordering.
    template <class I>
    static constexpr const parallel_hooks *find_hooks() noexcept {
        if constexpr (requires { parallel_hooks_of(lookup_tag<I>{}); })
            return parallel_hooks_of(lookup_tag<I>{});
        else
            static_assert(companion_missing<I>, "options::workers needs the companion library: #include "
                                                "\"zorle_tools.hpp\" and link zorle_tools (CMake zorle::tools_cxx)");
    }
    int32_t n_ = 1;
    const parallel_hooks *hooks_ = nullptr;
};

} // namespace detail

/// Opens a new generation and refreshes every root: what no bdd object
/// holds and nothing fortified, and no raw edge, becomes collectable.
inline void new_generation() noexcept;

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
    bdd high() const noexcept {
        return is_constant() ? *this : bdd(Zorle_TransferMark(Zorle_GetThen(edge_), edge_.mark));
    }
    /// The cofactor where the top variable is 0; a constant itself.
    bdd low() const noexcept {
        return is_constant() ? *this : bdd(Zorle_TransferMark(Zorle_GetElse(edge_), edge_.mark));
    }
    /// Distinct nodes of the graph, the constant included; 0 when null.
    int32_t node_count() const noexcept { return Zorle_NodeNumber(edge_); }

    /// Makes the function permanent: no generation ends it.
    void fortify() const noexcept { Zorle_Fortify(edge_); }

    friend bdd operator~(const bdd &f) noexcept { return bdd(Zorle_NOT(f.edge_)); }
    friend bdd operator&(const bdd &f, const bdd &g) noexcept {
        return binary(detail::binary_op::conjunction, f.edge_, g.edge_);
    }
    friend bdd operator|(const bdd &f, const bdd &g) noexcept {
        return binary(detail::binary_op::disjunction, f.edge_, g.edge_);
    }
    friend bdd operator^(const bdd &f, const bdd &g) noexcept {
        return binary(detail::binary_op::exclusive_or, f.edge_, g.edge_);
    }
    bdd &operator&=(const bdd &g) noexcept { return *this = *this & g; }
    bdd &operator|=(const bdd &g) noexcept { return *this = *this | g; }
    bdd &operator^=(const bdd &g) noexcept { return *this = *this ^ g; }
    friend bool operator==(const bdd &f, const bdd &g) noexcept {
        return f.edge_.node == g.edge_.node && f.edge_.mark == g.edge_.mark;
    }

    /// if f then g else h.
    friend bdd ite(const bdd &f, const bdd &g, const bdd &h) noexcept { return ite_edges(f.edge_, g.edge_, h.edge_); }

    /// @name Deprecated members: the free functions of zorle_tools.hpp
    /// f.name(args...) is zorle::name(f, args...); each warns and goes in
    /// the next major release.
    /// @{
    template <class T = void>
    [[deprecated("use zorle::restrict(f, v, value) (zorle_tools.hpp)")]] bdd restrict(variable v, bool value) const {
        return detail::forward_restrict<T>(*this, v, value);
    }
    template <class T = void>
    [[deprecated("use zorle::exists(f, v) (zorle_tools.hpp)")]] bdd exists(variable v) const {
        return detail::forward_exists<T>(*this, v);
    }
    template <class T = void>
    [[deprecated("use zorle::forall(f, v) (zorle_tools.hpp)")]] bdd forall(variable v) const {
        return detail::forward_forall<T>(*this, v);
    }
    template <class T = void>
    [[deprecated("use zorle::compose(f, v, g) (zorle_tools.hpp)")]] bdd compose(variable v, const bdd &g) const {
        return detail::forward_compose<T>(*this, v, g);
    }
    template <class T = void>
    [[deprecated("use zorle::exists(f, vars) (zorle_tools.hpp)")]] bdd exists(const bdd &vars) const {
        return detail::forward_exists<T>(*this, vars);
    }
    template <class Cache, class T = void>
    [[deprecated("use zorle::exists(f, vars, table) (zorle_tools.hpp)")]] bdd exists(const bdd &vars,
                                                                                     const Cache &table) const {
        return detail::forward_exists<T>(*this, vars, table);
    }
    template <class T = void>
    [[deprecated("use zorle::forall(f, vars) (zorle_tools.hpp)")]] bdd forall(const bdd &vars) const {
        return detail::forward_forall<T>(*this, vars);
    }
    template <class Cache, class T = void>
    [[deprecated("use zorle::forall(f, vars, table) (zorle_tools.hpp)")]] bdd forall(const bdd &vars,
                                                                                     const Cache &table) const {
        return detail::forward_forall<T>(*this, vars, table);
    }
    template <class T = void>
    [[deprecated("use zorle::and_exists(f, g, vars) (zorle_tools.hpp)")]] bdd and_exists(const bdd &g,
                                                                                         const bdd &vars) const {
        return detail::forward_and_exists<T>(*this, g, vars);
    }
    template <class Cache, class T = void>
    [[deprecated("use zorle::and_exists(f, g, vars, table) (zorle_tools.hpp)")]] bdd
    and_exists(const bdd &g, const bdd &vars, const Cache &table) const {
        return detail::forward_and_exists<T>(*this, g, vars, table);
    }
    template <class Substitution, class T = void>
        requires(!std::is_convertible_v<Substitution, variable>)
    [[deprecated("use zorle::compose(f, s) (zorle_tools.hpp)")]] bdd compose(const Substitution &s) const {
        return detail::forward_compose<T>(*this, s);
    }
    template <class Substitution, class Cache, class T = void>
        requires(!std::is_convertible_v<Substitution, variable>)
    [[deprecated("use zorle::compose(f, s, table) (zorle_tools.hpp)")]] bdd compose(const Substitution &s,
                                                                                    const Cache &table) const {
        return detail::forward_compose<T>(*this, s, table);
    }
    template <class T = void>
    [[deprecated("use zorle::sat_count(f, nvars) (zorle_tools.hpp)")]] double sat_count(int32_t nvars) const {
        return detail::forward_sat_count<T>(*this, nvars);
    }
    template <class T = void>
    [[deprecated("use zorle::sat_count_log2(f, nvars) (zorle_tools.hpp)")]] double sat_count_log2(int32_t nvars) const {
        return detail::forward_sat_count_log2<T>(*this, nvars);
    }
    template <class T = void>
    [[deprecated("use zorle::sat_count_exact(f, nvars) (zorle_tools.hpp)")]] auto sat_count_exact(int32_t nvars) const {
        return detail::forward_sat_count_exact<T>(*this, nvars);
    }
    template <class T = void>
    [[deprecated("use zorle::sat_one(f, nvars) (zorle_tools.hpp)")]] std::optional<assignment>
    sat_one(int32_t nvars) const {
        return detail::forward_sat_one<T>(*this, nvars);
    }
    template <class T = void>
    [[deprecated("use zorle::sat_random(f, nvars, seed) (zorle_tools.hpp)")]] std::optional<assignment>
    sat_random(int32_t nvars, uint64_t seed) const {
        return detail::forward_sat_random<T>(*this, nvars, seed);
    }
    template <class Visitor, class T = void>
    [[deprecated("use zorle::for_each_cube(f, nvars, visit) (zorle_tools.hpp)")]] int64_t
    for_each_cube(int32_t nvars, Visitor &&visit) const {
        return detail::forward_for_each_cube<T>(*this, nvars, std::forward<Visitor>(visit));
    }
    template <class T = void>
    [[deprecated("use zorle::support(f) (zorle_tools.hpp)")]] std::vector<variable> support() const {
        return detail::forward_support<T>(*this);
    }
    template <class T = void>
    [[deprecated("use zorle::support_cube(f) (zorle_tools.hpp)")]] bdd support_cube() const {
        return detail::forward_support_cube<T>(*this);
    }
    /// @}

private:
    friend class package;
    friend void new_generation() noexcept;
    friend std::vector<Zorle_Edge> detail::root_edges();

    // With the hook's safe point due at a node count (automatic sifting, in
    // zorle_tools.hpp), &, | and ^ go through the hook: an operation that
    // outgrows that count gives up, the hook sifts, and it starts again.
    static bdd binary(detail::binary_op op, Zorle_Edge f, Zorle_Edge g) noexcept {
        if (detail::state.hook_at == INT32_MAX) [[likely]] {
            switch (op) {
            case detail::binary_op::conjunction: return ite_edges(f, g, zorle_termFalse);
            case detail::binary_op::disjunction: return ite_edges(f, zorle_termTrue, g);
            case detail::binary_op::exclusive_or: return ite_edges(f, Zorle_NOT(g), g);
            }
        }
        return bdd(detail::state.hook->binary(op, f, g));
    }
    static bdd ite_edges(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h) noexcept {
        detail::before_operation();
        if (const detail::parallel_hooks *p = detail::state.parallel) [[unlikely]]
            return bdd(p->ite(f, g, h));
        return bdd(Zorle_ITE(f, g, h));
    }

    void link() noexcept {
        prev = &detail::state.roots;
        next = detail::state.roots.next;
        next->prev = this;
        detail::state.roots.next = this;
    }
    void unlink() noexcept {
        prev->next = next;
        next->prev = prev;
    }

    // Applies act to the edge of every root.
    template <class Act>
    static void each_root(Act act) noexcept {
        for (root_links *r = detail::state.roots.next; r != &detail::state.roots; r = r->next)
            act(static_cast<bdd *>(r)->edge_);
    }

    Zorle_Edge edge_;
};

/// if f then g else h.
bdd ite(const bdd &f, const bdd &g, const bdd &h) noexcept;

inline std::vector<Zorle_Edge> detail::root_edges() {
    std::vector<Zorle_Edge> held;
    bdd::each_root([&](Zorle_Edge e) {
        if (e.node != nullptr) held.push_back(e);
    });
    return held;
}

inline void new_generation() noexcept {
    if (detail::state.current == nullptr) [[unlikely]]
        detail::no_package();
    Zorle_IncCounter();
    const detail::parallel_hooks *parallel = detail::state.parallel;
    bdd::each_root([parallel](Zorle_Edge e) {
        if (e.node == nullptr) return;
        if (parallel != nullptr)
            parallel->fresh(e);
        else
            Zorle_Fresh(e);
    });
}

inline void detail::collect_automatically() {
    if (state.current == nullptr) no_package();
    new_generation();
    Zorle_Garbage();
    set_collection_threshold();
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
///
/// Set nothing: the tables start small (10007 buckets and node records,
/// 3001 ITE entries, 4096 in the computed table of a library built on this
/// header) and grow with the work (growth, zorle_growth.h) within
/// memory_limit.  The sizes are hints for those who know their problem,
/// starting points from which the tables grow.  Sizes left at 0 then follow
/// from expected_nodes, the number of nodes the problem is expected to hold
/// at once: the buckets and the node records of each block are the listed
/// prime at or above it; the ITE computed table and the extension's table
/// (extension_cache_size) have the prime at or above the smaller of
/// expected_nodes and expected_nodes / 4 bounded to 50021 .. 5000011; the
/// quantification cache, which the package never fills, is left out.  A
/// block_size given alone stands for expected_nodes.  With growth off the
/// sizes hold for the whole run, as in C, and with nothing given they are
/// 200003 buckets and records and 500057 entries.  See sizes_for().
// (The deprecated fields warn where a client names them, not where the
// special members that copy them are made.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct options {
    int64_t expected_nodes = 0; ///< nodes alive at once; 0: 200003
    int32_t block_size = 0;     ///< zorleBlockSize; 0: from expected_nodes
    int32_t ite_cache_size = 0; ///< zorleIteCacheSize; 0: from expected_nodes
    int32_t eax_cache_size = 0; ///< zorleEAxCacheSize; 0: none
    /// Deprecated: extension_cache_size; when given, it is taken in its place.
    [[deprecated("use options::extension_cache_size")]] int32_t tool_cache_size = 0;
    bool automatic_collection = true; ///< collect when the nodes run out
    /// The tables grow with the work (zorle_growth.h); off: they keep
    /// their start-up sizes, as the C interface has them.
    bool growth = true;
    /// Bytes the package's tables may take in all while they grow; 0:
    /// three quarters of the machine's memory; below 0: no limit.  At the
    /// limit the package collects, and ends with its out-of-memory message
    /// when what is alive does not fit.
    int64_t memory_limit = 0;
    /// Deprecated: zorle::reorder_automatically(pkg, threshold, max_growth)
    /// of zorle_tools.hpp, called after the constructor, does the same.
    detail::reordering_switch automatic_reordering{};
    /// Deprecated, with automatic_reordering: its threshold and growth.
    [[deprecated("pass the threshold to zorle::reorder_automatically")]] int32_t reorder_threshold = 4004;
    [[deprecated("pass the growth to zorle::reorder_automatically")]] double reorder_max_growth = 1.2;
    /// Entries of the computed table that a library built on this header
    /// makes for the package run (zorle_tools.hpp's tools table, made when
    /// a tool first needs it); 0: from expected_nodes.  (After the first
    /// release's members, so that their designated initializers keep their
    /// order; later members follow.)
    int32_t extension_cache_size = 0;
    /// Workers of the operations (zorle_tools.hpp's zorle_workers): 1 runs
    /// everything on the calling thread; 0 takes one per core.  &, |, ^,
    /// ite and the companion library's members then run on the calling
    /// thread and threads of the library's own, and return the edge one
    /// worker gives.  The program keeps one client thread: nothing may use
    /// the package while an operation runs.
    detail::workers_setting workers{};
};
#pragma GCC diagnostic pop

namespace detail {

// The sizes the policy picks from: primes, roughly doubling from 10007 to
// 2e9, none of them near a power of two.  The computed table's index is
// fixed by the interface (shifted node addresses summed, modulo the size),
// and a size just below a power of two maps many triples to few entries:
// c2670 in the weight order builds in 3.5-5 s with 500057, 750019 or
// 1000003 entries and does not finish in 40 s with 262139, 524287 or
// 1048573.
inline constexpr int32_t size_primes[] = {10007,     50021,     100043,     200003,    500057,   1000003,
                                          2000003,   5000011,   10000019,   20000003,  50000017, 100000007,
                                          200000033, 500000003, 1000000007, 2000000011};

// The listed prime at or above n, the largest for n beyond it.
constexpr int32_t prime_at_or_above(int64_t n) noexcept {
    for (const int32_t p : size_primes)
        if (p >= n) return p;
    return size_primes[std::size(size_primes) - 1];
}

} // namespace detail

/// The options with every size that was left at 0 chosen by the policy
/// described at options; the sizes given are kept as they are, and so is
/// a negative one, which Zorle_Init refuses.  A negative expected_nodes
/// ends the process with a message on standard error.
inline options sizes_for(options o) {
    if (o.expected_nodes < 0) detail::fatal("zorle::package: options::expected_nodes must be at least 0\n");
    const bool known = o.expected_nodes > 0 || o.block_size > 0;
    if (o.growth && !known) {
        // Small starts that the growth takes from there.
        if (o.block_size == 0) o.block_size = 10007;
        if (o.ite_cache_size == 0) o.ite_cache_size = 3001;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (o.extension_cache_size == 0) o.extension_cache_size = o.tool_cache_size;
        o.tool_cache_size = 0;
#pragma GCC diagnostic pop
        if (o.extension_cache_size == 0) o.extension_cache_size = 4096;
        return o;
    }
    const int64_t nodes = o.expected_nodes > 0 ? o.expected_nodes : o.block_size > 0 ? o.block_size : 200003;
    // An ITE table far smaller than the problem makes the recursion
    // recompute what it has lost, which can cost orders of magnitude; so
    // the tables grow with the problem, and with nothing known they have
    // the C interface's default size.
    const int64_t cached = known ? std::min<int64_t>(nodes, std::clamp<int64_t>(nodes / 4, 50021, 5000011))
                                 : ZORLE_DEFAULT_ITE_CACHE_SIZE;
    if (o.block_size == 0) o.block_size = detail::prime_at_or_above(nodes);
    if (o.ite_cache_size == 0) o.ite_cache_size = detail::prime_at_or_above(cached);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (o.extension_cache_size == 0) o.extension_cache_size = o.tool_cache_size;
    o.tool_cache_size = 0;
#pragma GCC diagnostic pop
    if (o.extension_cache_size == 0) o.extension_cache_size = detail::prime_at_or_above(cached);
    return o;
}

/// The package: started by the constructor, shut down by the destructor.
/// At most one is alive in a process; constructing a second one ends the
/// process with a message on standard error.  The destructor turns every
/// bdd object still alive into a null bdd.
class package {
public:
    package() : package(options{}) {}
    explicit package(const options &given) {
        if (detail::state.current != nullptr)
            detail::fatal("zorle::package: a package is already running in this process; only one may be alive\n");
        const options o = sizes_for(given);
        zorle_growth.on = o.growth ? 1 : 0;
        zorle_growth.at_limit = 0;
        zorle_growth.memory_limit = o.memory_limit;
        zorleBlockSize = o.block_size;
        zorleIteCacheSize = o.ite_cache_size;
        zorleEAxCacheSize = o.eax_cache_size;
        Zorle_Init();
        detail::state.current = this;
        detail::state.threshold = INT32_MAX;
        if (o.automatic_collection) detail::set_collection_threshold();
        detail::state.hook_at = INT32_MAX;
        detail::state.extension_cache_size = o.extension_cache_size;
        if (const detail::reordering_switch::starter start = o.automatic_reordering.start()) start(o);
        if (const detail::parallel_hooks *parallel = o.workers.hooks()) {
            detail::state.parallel = parallel;
            parallel->set(o.workers);
        }
    }
    ~package() {
        detail::runtime &s = detail::state;
        if (s.parallel != nullptr) s.parallel->set(1);
        if (s.hook != nullptr) s.hook->shutdown();
        bdd::each_root([](Zorle_Edge &e) { e = Zorle_Edge{nullptr, 0}; });
        s.current = nullptr;
        s.threshold = 0;
        s.hook_at = INT32_MAX;
        s.hook = nullptr;
        s.parallel = nullptr;
        Zorle_Exit();
        zorle_growth.on = 0;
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

    /// Opens a new generation and refreshes every bdd object.
    void new_generation() noexcept { zorle::new_generation(); }
    /// Opens a new generation and collects everything that no bdd object
    /// holds and nothing fortified.
    void collect() noexcept {
        zorle::new_generation();
        Zorle_Garbage();
    }
    /// Nodes in the table now, the constant included.
    int32_t nodes() const noexcept { return Zorle_NodeTableNum(); }

    /// @name Deprecated members: the free functions of zorle_tools.hpp
    /// pkg.name(args...) is zorle::name(pkg, args...); each warns and goes
    /// in the next major release.
    /// @{
    template <class T = void>
    [[deprecated("use zorle::cube(pkg, vars) (zorle_tools.hpp)")]] bdd cube(std::span<const variable> vars) const {
        return detail::forward_cube<T>(*this, vars);
    }
    template <class T = void>
    [[deprecated("use zorle::cube(pkg, vars) (zorle_tools.hpp)")]] bdd
    cube(std::initializer_list<variable> vars) const {
        return detail::forward_cube<T>(*this, std::span<const variable>(vars.begin(), vars.size()));
    }
    template <class T = void>
    [[deprecated("use zorle::cube(pkg, vars) (zorle_tools.hpp)")]] bdd cube(std::span<const bdd> vars) const {
        return detail::forward_cube<T>(*this, vars);
    }
    template <class T = void>
    [[deprecated("use zorle::order(pkg) (zorle_tools.hpp)")]] std::vector<variable> order() const {
        return detail::forward_order<T>(*this);
    }
    template <class T = void>
    [[deprecated("use zorle::level_of(pkg, v) (zorle_tools.hpp)")]] int32_t level_of(variable v) const {
        return detail::forward_level_of<T>(*this, v);
    }
    template <class T = void>
    [[deprecated("use zorle::set_order(pkg, vars) (zorle_tools.hpp)")]] void set_order(std::span<const variable> vars) {
        detail::forward_set_order<T>(*this, vars);
    }
    template <class T = void>
    [[deprecated("use zorle::set_order(pkg, vars) (zorle_tools.hpp)")]] void
    set_order(std::initializer_list<variable> vars) {
        detail::forward_set_order<T>(*this, std::span<const variable>(vars.begin(), vars.size()));
    }
    template <class T = void>
    [[deprecated("use zorle::group(pkg, vars) (zorle_tools.hpp)")]] void group(std::span<const variable> vars) {
        detail::forward_group<T>(*this, vars);
    }
    template <class T = void>
    [[deprecated("use zorle::group(pkg, vars) (zorle_tools.hpp)")]] void group(std::initializer_list<variable> vars) {
        detail::forward_group<T>(*this, std::span<const variable>(vars.begin(), vars.size()));
    }
    template <class T = void>
    [[deprecated("use zorle::reorder(pkg, max_growth) (zorle_tools.hpp)")]] int64_t reorder(double max_growth = 1.2) {
        return detail::forward_reorder<T>(*this, max_growth);
    }
    template <class T = void>
    [[deprecated("use zorle::tool_cache(pkg) (zorle_tools.hpp)")]] auto tool_cache() const {
        return detail::forward_tool_cache<T>(*this);
    }
    /// @}
};

} // namespace zorle

/// @cond
// Hashes a function by its edge, consistently with ==.  (Out of the
// reference pages: Doxygen has no scope for a specialization in std.)
template <>
struct std::hash<zorle::bdd> {
    size_t operator()(const zorle::bdd &f) const noexcept {
        const auto p = reinterpret_cast<uintptr_t>(f.edge().node);
        return std::hash<uintptr_t>{}(p ^ (p >> 7) ^ f.edge().mark);
    }
};
/// @endcond
