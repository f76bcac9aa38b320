/// @file zorle.hpp
/// @brief The C++ interface of libzorle: functions as values, a package
/// object, and generations that keep what is alive.
///
/// Header-only, C++20, over zorle.h alone: a client links libzorle and
/// nothing else (-lzorle; CMake zorle::cxx).  The members that need the
/// companion library (the cached one-variable operations, counts,
/// assignments, sets of variables, relational product, composition,
/// reordering) are declared here and defined in zorle_tools.hpp; a client
/// that uses one includes that header too and links zorle_tools (CMake
/// zorle::tools_cxx).  Without it such a call does not compile, and the
/// compiler's message names the header.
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
/// and sifting are one object, zorle::detail::state, an inline variable of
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

// The companion library's computed table (zorle_tools.h).
struct zorle_cache;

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
class cache;        // zorle_tools.hpp
class substitution; // zorle_tools.hpp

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

// The companion library's side of automatic sifting, which zorle_tools.hpp
// supplies through options::automatic_reordering.
struct sifting {
    void (*start)(int32_t threshold, double max_growth, const char *method); // at start-up
    void (*safe_point)();                                // before an operation, once due
    Zorle_Edge (*apply)(binary_op op, Zorle_Edge f, Zorle_Edge g); // &, | and ^
};

// The C++ runtime of the process.  Without a package object the collection
// threshold is 0, so that every operation comes to the check that one is
// alive.
struct [[gnu::visibility("default")]] runtime {
    root_list roots;                    // every live bdd object
    package *current = nullptr;         // the live package object, if any
    int32_t threshold = 0;              // collect automatically from this node count on
    int32_t reorder_at = INT32_MAX;     // sift automatically from this node count on
    const sifting *sift = nullptr;      // set while automatic sifting is on
    zorle_cache *tool_cache = nullptr;  // the tools' table, made at its first use
    int32_t tool_cache_size = 0;        // and its size
    void (*tools_exit)() = nullptr;     // releases what the tools took, at shutdown
};
[[gnu::visibility("default")]] constinit inline runtime state{};

// The companion library's side of the members below: zorle_tools.hpp
// specializes tools<void>.  Only a call of such a member instantiates this.
// A further member of the companion library is a template with a defaulted
// parameter T here that calls tools<T>::name, and name is defined in
// tools<void>; free functions and classes of it live in zorle_tools.hpp.
template <class T>
inline constexpr bool tools_header_included = false;
template <class T>
struct tools {
    static_assert(tools_header_included<T>,
                  "this member of zorle.hpp needs the companion library: #include \"zorle_tools.hpp\" "
                  "and link zorle_tools (CMake zorle::tools_cxx)");
};
template <class T>
struct as_void {
    using type = void;
};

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
    if (zorleNodeTable.num >= state.reorder_at) [[unlikely]]
        state.sift->safe_point();
    if (zorleNodeTable.num >= state.threshold) [[unlikely]]
        collect_automatically();
}

// Collect again once the table holds the records there are, or twice what
// survived if that is more: the refreshing then costs a constant per node
// made.
inline void set_collection_threshold() noexcept {
    const int32_t kept = zorleNodeTable.num;
    state.threshold = std::max(zorleNodeTable.generated, kept > INT32_MAX / 2 ? INT32_MAX : 2 * kept);
}

// The edges of every bdd object that holds a function.
inline std::vector<Zorle_Edge> root_edges();

// options::automatic_reordering: off, or the companion library's sifting.
// Turning it on names zorle_tools.hpp's side, so it compiles only with that
// header; reading it is a bool.
class reordering_switch {
public:
    constexpr reordering_switch() noexcept = default;
    template <class B>
        requires std::is_same_v<B, bool>
    constexpr reordering_switch(B on) noexcept
        : sifting_(on ? &tools<typename as_void<B>::type>::automatic_sifting : nullptr) {}
    constexpr operator bool() const noexcept { return sifting_ != nullptr; }
    constexpr const sifting *hooks() const noexcept { return sifting_; }

private:
    const sifting *sifting_ = nullptr;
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
    bdd high() const noexcept { return is_constant() ? *this : bdd(Zorle_TransferMark(Zorle_GetThen(edge_), edge_.mark)); }
    /// The cofactor where the top variable is 0; a constant itself.
    bdd low() const noexcept { return is_constant() ? *this : bdd(Zorle_TransferMark(Zorle_GetElse(edge_), edge_.mark)); }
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

    /// @name Members of the companion library (zorle_tools.hpp)
    /// @{

    /// The function with v fixed to value (zorle_restrict, with the
    /// package's tools table; linear in the nodes above v).
    template <class T = void>
    bdd restrict(variable v, bool value) const noexcept {
        return detail::tools<T>::restrict(*this, v, value);
    }
    /// There exists v: f (zorle_exists over v alone).
    template <class T = void>
    bdd exists(variable v) const noexcept {
        return detail::tools<T>::exists(*this, v);
    }
    /// For all v: f (zorle_forall over v alone).
    template <class T = void>
    bdd forall(variable v) const noexcept {
        return detail::tools<T>::forall(*this, v);
    }
    /// The function with g put in place of v (zorle_compose).
    template <class T = void>
    bdd compose(variable v, const bdd &g) const noexcept {
        return detail::tools<T>::compose(*this, v, g);
    }

    /// There exist the variables of vars (a positive cube, see
    /// package::cube): f, in one pass, with the package's tools table or
    /// with table.
    template <class T = void>
    bdd exists(const bdd &vars) const noexcept {
        return detail::tools<T>::exists_set(*this, vars, nullptr);
    }
    template <class T = void>
    bdd exists(const bdd &vars, const cache &table) const noexcept {
        return detail::tools<T>::exists_set(*this, vars, &table);
    }
    /// For all the variables of vars: f, in one pass.
    template <class T = void>
    bdd forall(const bdd &vars) const noexcept {
        return detail::tools<T>::forall_set(*this, vars, nullptr);
    }
    template <class T = void>
    bdd forall(const bdd &vars, const cache &table) const noexcept {
        return detail::tools<T>::forall_set(*this, vars, &table);
    }
    /// There exist the variables of vars: f and g (the relational product).
    template <class T = void>
    bdd and_exists(const bdd &g, const bdd &vars) const noexcept {
        return detail::tools<T>::and_exists(*this, g, vars, nullptr);
    }
    template <class T = void>
    bdd and_exists(const bdd &g, const bdd &vars, const cache &table) const noexcept {
        return detail::tools<T>::and_exists(*this, g, vars, &table);
    }
    /// Every variable of s replaced by its function at once.
    template <class T = void>
    bdd compose(const substitution &s) const noexcept {
        return detail::tools<T>::compose_all(*this, s, nullptr);
    }
    template <class T = void>
    bdd compose(const substitution &s, const cache &table) const noexcept {
        return detail::tools<T>::compose_all(*this, s, &table);
    }

    /// Satisfying assignments of the first nvars variables of the order, as
    /// a double (rounded beyond 2^53); -1.0 when the function depends on a
    /// later variable.
    template <class T = void>
    double sat_count(int32_t nvars) const noexcept {
        return detail::tools<T>::sat_count(*this, nvars);
    }
    /// Their base-2 logarithm, without overflow; -infinity for false, NaN
    /// when the function depends on a later variable.
    template <class T = void>
    double sat_count_log2(int32_t nvars) const noexcept {
        return detail::tools<T>::sat_count_log2(*this, nvars);
    }
    /// Their exact number, a std::optional<mpz_class>; none when the
    /// function depends on a later variable.
    template <class T = void>
    auto sat_count_exact(int32_t nvars) const {
        return detail::tools<T>::sat_count_exact(*this, nvars);
    }
    /// One satisfying assignment (-1 off its path); none for false or when
    /// the path meets a variable beyond the first nvars.
    template <class T = void>
    std::optional<assignment> sat_one(int32_t nvars) const {
        return detail::tools<T>::sat_one(*this, nvars);
    }
    /// A satisfying assignment drawn uniformly from the caller's seed, every
    /// value 0 or 1; none when there is none or the function depends on a
    /// later variable.
    template <class T = void>
    std::optional<assignment> sat_random(int32_t nvars, uint64_t seed) const {
        return detail::tools<T>::sat_random(*this, nvars, seed);
    }
    /// Calls visit(std::span<const signed char>) for every path to true
    /// (disjoint cubes whose union is the function); a visitor that returns
    /// a bool stops the walk by returning false.  Returns the number of
    /// cubes visited, or -1 when the function depends on a later variable.
    /// The visitor may use the package as anywhere else (operations, new
    /// generations, collections): the walk keeps the function's nodes, and
    /// automatic sifting waits until it has returned, so the order, and
    /// with it the levels of the cubes, stay as they were at the call.
    /// package::reorder and set_order inside it end the process with the
    /// companion library's message.  The visitor must not throw, nor end
    /// the package.
    template <class Visitor, class T = void>
    int64_t for_each_cube(int32_t nvars, Visitor &&visit) const {
        return detail::tools<T>::for_each_cube(*this, nvars, visit);
    }
    /// The variables the function depends on, in the order.
    template <class T = void>
    std::vector<variable> support() const {
        return detail::tools<T>::support(*this);
    }
    /// The positive cube of those variables.
    template <class T = void>
    bdd support_cube() const noexcept {
        return detail::tools<T>::support_cube(*this);
    }
    /// @}

private:
    friend class package;
    friend void new_generation() noexcept;
    friend std::vector<Zorle_Edge> detail::root_edges();

    // With automatic sifting on, the companion library's path: an operation
    // that outgrows the next sifting's threshold gives up, the package
    // sifts, and the operation starts again.
    static bdd binary(detail::binary_op op, Zorle_Edge f, Zorle_Edge g) noexcept {
        if (detail::state.reorder_at == INT32_MAX) [[likely]] {
            switch (op) {
            case detail::binary_op::conjunction: return ite_edges(f, g, zorle_termFalse);
            case detail::binary_op::disjunction: return ite_edges(f, zorle_termTrue, g);
            case detail::binary_op::exclusive_or: return ite_edges(f, Zorle_NOT(g), g);
            }
        }
        return bdd(detail::state.sift->apply(op, f, g));
    }
    static bdd ite_edges(Zorle_Edge f, Zorle_Edge g, Zorle_Edge h) noexcept {
        detail::before_operation();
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
    bdd::each_root([](Zorle_Edge e) {
        if (e.node != nullptr) Zorle_Fresh(e);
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
/// Sizes left at 0 follow from expected_nodes, the number of nodes the
/// problem is expected to hold at once (200003 when it is 0): the buckets,
/// which never grow, and the node records of each block are the listed
/// prime at or above it; the ITE computed table and the tools' table have
/// the prime at or above the smaller of expected_nodes and
/// expected_nodes / 4 bounded to 50021 .. 5000011, and with neither
/// expected_nodes nor block_size given the C default, 500057 entries; the
/// quantification cache, which the package never fills, is left out.  A
/// block_size given alone stands for expected_nodes.  See sizes_for().
struct options {
    int64_t expected_nodes = 0;  ///< nodes alive at once; 0: 200003
    int32_t block_size = 0;      ///< zorleBlockSize; 0: from expected_nodes
    int32_t ite_cache_size = 0;  ///< zorleIteCacheSize; 0: from expected_nodes
    int32_t eax_cache_size = 0;  ///< zorleEAxCacheSize; 0: none
    /// Entries of the tools' table (zorle_tools.hpp), made when a member
    /// first needs it; 0: from expected_nodes.
    int32_t tool_cache_size = 0;
    bool automatic_collection = true; ///< collect when the nodes run out
    /// Sift automatically (zorle_tools.hpp; off by default): before an
    /// operation once the table holds reorder_threshold nodes, then at twice
    /// what the sifting left; and inside &, | and ^, which give up and start
    /// again when they outgrow that size.  The companion library's
    /// zorle_circuit_build sifts between gates meanwhile.  Never while
    /// bdd::for_each_cube, write_dot or save calls back: a sifting due then
    /// runs at the first operation after the walk.
    detail::reordering_switch automatic_reordering{};
    int32_t reorder_threshold = 4004; ///< the table size of the first sifting
    double reorder_max_growth = 1.2;  ///< see zorle_reorder_options
    /// The method of automatic reordering, by its name in
    /// zorle_reorder_method_name ("sift", "group-converge", "window3", ...).
    const char *reorder_method = "sift";
};

namespace detail {

// The sizes the policy picks from: primes, roughly doubling from 10007 to
// 2e9, none of them near a power of two.  The computed table's index is
// fixed by the interface (shifted node addresses summed, modulo the size),
// and a size just below a power of two maps many triples to few entries:
// c2670 in the weight order builds in 3.5-5 s with 500057, 750019 or
// 1000003 entries and does not finish in 40 s with 262139, 524287 or
// 1048573.
inline constexpr int32_t size_primes[] = {10007,    50021,     100043,    200003,    500057,     1000003,
                                          2000003,  5000011,   10000019,  20000003,  50000017,   100000007,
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
    const int64_t nodes = o.expected_nodes > 0 ? o.expected_nodes : o.block_size > 0 ? o.block_size : 200003;
    // An ITE table far smaller than the problem makes the recursion
    // recompute what it has lost, which can cost orders of magnitude; so
    // the tables grow with the problem, and with nothing known they have
    // the C interface's default size.
    const int64_t cached = known ? std::min<int64_t>(nodes, std::clamp<int64_t>(nodes / 4, 50021, 5000011))
                                 : ZORLE_DEFAULT_ITE_CACHE_SIZE;
    if (o.block_size == 0) o.block_size = detail::prime_at_or_above(nodes);
    if (o.ite_cache_size == 0) o.ite_cache_size = detail::prime_at_or_above(cached);
    if (o.tool_cache_size == 0) o.tool_cache_size = detail::prime_at_or_above(cached);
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
        zorleBlockSize = o.block_size;
        zorleIteCacheSize = o.ite_cache_size;
        zorleEAxCacheSize = o.eax_cache_size;
        Zorle_Init();
        detail::state.current = this;
        detail::state.threshold = o.automatic_collection ? zorleNodeTable.generated : INT32_MAX;
        detail::state.reorder_at = INT32_MAX;
        detail::state.tool_cache_size = o.tool_cache_size;
        if (const detail::sifting *sifting = o.automatic_reordering.hooks()) {
            detail::state.sift = sifting;
            sifting->start(std::max(o.reorder_threshold, 1), o.reorder_max_growth, o.reorder_method);
        }
    }
    ~package() {
        if (detail::state.tools_exit != nullptr) detail::state.tools_exit();
        bdd::each_root([](Zorle_Edge &e) { e = Zorle_Edge{nullptr, 0}; });
        detail::runtime &s = detail::state;
        s.current = nullptr;
        s.threshold = 0;
        s.reorder_at = INT32_MAX;
        s.sift = nullptr;
        s.tool_cache = nullptr;
        s.tools_exit = nullptr;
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

    /// @name Members of the companion library (zorle_tools.hpp)
    /// @{

    /// The positive cube of vars: the set of variables for exists, forall
    /// and and_exists.
    template <class T = void>
    bdd cube(std::span<const variable> vars) const noexcept {
        return detail::tools<T>::cube(vars);
    }
    template <class T = void>
    bdd cube(std::initializer_list<variable> vars) const noexcept {
        return detail::tools<T>::cube(std::span<const variable>(vars.begin(), vars.size()));
    }
    /// The positive cube of the top variables of vars (variables' functions).
    template <class T = void>
    bdd cube(std::span<const bdd> vars) const {
        std::vector<variable> list;
        for (const bdd &v : vars) list.push_back(v.top());
        return detail::tools<T>::cube(std::span<const variable>(list));
    }
    /// The variable order: the variable at each level, level 0 first.
    template <class T = void>
    std::vector<variable> order() const {
        return detail::tools<T>::order();
    }
    /// The level of variable v, 1 .. var_count().
    template <class T = void>
    int32_t level_of(variable v) const noexcept {
        return detail::tools<T>::level_of(v);
    }
    /// Sets the order: vars[k] at level k, a permutation of all variables
    /// (anything else ends the process with the companion library's
    /// message).  Every bdd object keeps its function and its edge.
    template <class T = void>
    void set_order(std::span<const variable> vars) noexcept {
        detail::tools<T>::set_order(vars);
    }
    template <class T = void>
    void set_order(std::initializer_list<variable> vars) noexcept {
        detail::tools<T>::set_order(std::span<const variable>(vars.begin(), vars.size()));
    }
    /// Makes the variables a group that sifting keeps together, in their
    /// order; they must lie at adjacent levels now (see zorle_reorder_group).
    template <class T = void>
    void group(std::span<const variable> vars) noexcept {
        detail::tools<T>::group(vars);
    }
    template <class T = void>
    void group(std::initializer_list<variable> vars) noexcept {
        detail::tools<T>::group(std::span<const variable>(vars.begin(), vars.size()));
    }
    /// Sifts now, within the default bounds of zorle_reorder_defaults;
    /// returns the nodes in the table afterwards, the constant not counted.
    /// Every bdd object keeps its function and its edge.
    template <class T = void>
    int64_t reorder(double max_growth = 1.2) noexcept {
        return detail::tools<T>::reorder("sift", max_growth);
    }
    /// Reorders now with the method of that name (zorle_reorder_method_name:
    /// "sift", "symmetric", "window4-converge", "exact", ...); an unknown
    /// name ends the process with a message that lists the names.
    template <class T = void>
    int64_t reorder(const char *method, double max_growth = 1.2) noexcept {
        return detail::tools<T>::reorder(method, max_growth);
    }
    /// The tools' computed table that the members use by default (a
    /// zorle_cache *), made now if no member has needed it yet.
    template <class T = void>
    zorle_cache *tool_cache() const noexcept {
        return detail::tools<T>::table();
    }
    /// @}
};

} // namespace zorle

// Hashes a function by its edge, consistently with ==.
template <>
struct std::hash<zorle::bdd> {
    size_t operator()(const zorle::bdd &f) const noexcept {
        const auto p = reinterpret_cast<uintptr_t>(f.edge().node);
        return std::hash<uintptr_t>{}(p ^ (p >> 7) ^ f.edge().mark);
    }
};
