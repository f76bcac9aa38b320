/// @file zorle_tools.hpp
/// @brief The C++ interface's side of the companion library: the members
/// of zorle.hpp that need it, its computed tables, substitutions, drawing,
/// saving and loading, model checking and equivalence checking.
///
/// Header-only, C++20, over zorle.hpp and zorle_tools.h.  Link zorle_tools,
/// zorle and gmpxx (CMake zorle::tools_cxx).  With this header included,
/// the members that zorle.hpp declares for the companion library work as
/// members (f.sat_count(n), f.exists(v), pkg.reorder(), ...), and so does
/// options::automatic_reordering.
///
/// One-variable operations.  bdd::restrict, exists(v), forall(v) and
/// compose(v, g) use the companion library's cached paths (zorle_restrict,
/// zorle_exists, zorle_forall, zorle_compose), in time linear in the nodes
/// above the variable, not the package's Zorle_Restrict, Zorle_E, Zorle_A
/// and Zorle_Compose, which walk every path.
///
/// The package object's tools table (options::tool_cache_size entries) is
/// made at the first member that needs it and released with the package.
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

namespace detail {

// Automatic sifting waits while a walk calls back into the caller (the cube
// walk; drawing and saving into a stream of the caller's), who may compute
// meanwhile: &, | and ^ take the plain path, and the sifting that came due
// runs at the first operation after the walk.
class sifting_put_off {
public:
    sifting_put_off() noexcept : due_at_(state.reorder_at) { state.reorder_at = INT32_MAX; }
    ~sifting_put_off() { state.reorder_at = due_at_; }
    sifting_put_off(const sifting_put_off &) = delete;
    sifting_put_off &operator=(const sifting_put_off &) = delete;

private:
    int32_t due_at_;
};

// The members that zorle.hpp declares for the companion library.
template <>
struct tools<void> {
    // The package object's tools table, made at its first use.
    static zorle_cache *table() noexcept {
        zorle_cache *t = state.tool_cache;
        if (t == nullptr) [[unlikely]]
            t = make_table();
        return t;
    }
    static zorle_cache *table(const cache *given) noexcept { return given != nullptr ? given->get() : table(); }

    [[gnu::cold, gnu::noinline]] static zorle_cache *make_table() noexcept {
        if (state.current == nullptr) no_package();
        state.tool_cache = zorle_cache_new(state.tool_cache_size);
        state.tools_exit = &release;
        return state.tool_cache;
    }
    // At shutdown: automatic sifting off, the table released.
    static void release() noexcept {
        if (state.sift != nullptr) zorle_reorder_automatic(0, nullptr);
        if (state.tool_cache != nullptr) zorle_cache_free(state.tool_cache);
    }

    static bdd restrict(const bdd &f, variable v, bool value) noexcept {
        check_variable(v, "zorle::bdd::restrict");
        before_operation();
        return bdd(zorle_restrict(table(), f.edge(), v, value ? 1 : 0));
    }
    static bdd exists(const bdd &f, variable v) noexcept {
        check_variable(v, "zorle::bdd::exists");
        before_operation();
        return bdd(zorle_exists(table(), f.edge(), zorleVariableTable.table[v].term));
    }
    static bdd forall(const bdd &f, variable v) noexcept {
        check_variable(v, "zorle::bdd::forall");
        before_operation();
        return bdd(zorle_forall(table(), f.edge(), zorleVariableTable.table[v].term));
    }
    static bdd compose(const bdd &f, variable v, const bdd &g) noexcept {
        check_variable(v, "zorle::bdd::compose");
        before_operation();
        return bdd(zorle_compose(table(), f.edge(), v, g.edge()));
    }
    static bdd exists_set(const bdd &f, const bdd &vars, const cache *given) noexcept {
        before_operation();
        return bdd(zorle_exists(table(given), f.edge(), vars.edge()));
    }
    static bdd forall_set(const bdd &f, const bdd &vars, const cache *given) noexcept {
        before_operation();
        return bdd(zorle_forall(table(given), f.edge(), vars.edge()));
    }
    static bdd and_exists(const bdd &f, const bdd &g, const bdd &vars, const cache *given) noexcept {
        before_operation();
        return bdd(zorle_relprod(table(given), f.edge(), g.edge(), vars.edge()));
    }
    static bdd compose_all(const bdd &f, const substitution &s, const cache *given) noexcept {
        before_operation();
        return bdd(zorle_compose_vector(table(given), f.edge(), s.handle()));
    }

    static double sat_count(const bdd &f, int32_t nvars) noexcept { return zorle_sat_count(f.edge(), nvars); }
    static double sat_count_log2(const bdd &f, int32_t nvars) noexcept {
        return zorle_sat_count_log2(f.edge(), nvars);
    }
    static std::optional<mpz_class> sat_count_exact(const bdd &f, int32_t nvars) {
        mpz_class count;
        if (zorle_sat_count_mpz(count.get_mpz_t(), f.edge(), nvars) == 0) return std::nullopt;
        return count;
    }
    static std::optional<assignment> sat_one(const bdd &f, int32_t nvars) {
        assignment values(static_cast<size_t>(nvars > 0 ? nvars : 0));
        if (zorle_sat_one(f.edge(), nvars, values.data()) != 1) return std::nullopt;
        return values;
    }
    static std::optional<assignment> sat_random(const bdd &f, int32_t nvars, uint64_t seed) {
        std::vector<unsigned char> values(static_cast<size_t>(nvars > 0 ? nvars : 0));
        if (zorle_sat_random(f.edge(), nvars, seed, values.data()) != 1) return std::nullopt;
        assignment drawn(values.size());
        std::transform(values.begin(), values.end(), drawn.begin(),
                       [](unsigned char b) { return static_cast<signed char>(b); });
        return drawn;
    }
    template <class Visitor>
    static int64_t for_each_cube(const bdd &f, int32_t nvars, Visitor &visit) {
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
        const sifting_put_off walking;
        return zorle_for_each_cube(f.edge(), nvars, call, static_cast<void *>(&visit));
    }
    static std::vector<variable> support(const bdd &f) {
        std::vector<variable> vars(static_cast<size_t>(zorle_support(f.edge(), nullptr, 0)));
        zorle_support(f.edge(), vars.data(), static_cast<int32_t>(vars.size()));
        return vars;
    }
    static bdd support_cube(const bdd &f) noexcept {
        before_operation();
        return bdd(zorle_support_cube(f.edge()));
    }

    static bdd cube(std::span<const variable> vars) noexcept {
        before_operation();
        return bdd(zorle_cube(vars.data(), static_cast<int32_t>(vars.size())));
    }
    static std::vector<variable> order() {
        std::vector<variable> vars(static_cast<size_t>(zorleVariableTable.size - 1));
        zorle_order_get(vars.data(), static_cast<int32_t>(vars.size()));
        return vars;
    }
    static int32_t level_of(variable v) noexcept {
        check_variable(v, "zorle::package::level_of");
        return zorleVariableTable.table[v].order;
    }
    static void set_order(std::span<const variable> vars) noexcept {
        new_generation();
        const std::vector<Zorle_Edge> held = root_edges();
        zorle_order_set(vars.data(), static_cast<int32_t>(vars.size()), held.data(), static_cast<int32_t>(held.size()),
                        nullptr);
    }
    static void group(std::span<const variable> vars) noexcept {
        zorle_reorder_group(vars.data(), static_cast<int32_t>(vars.size()));
    }
    // The method of that name; an unknown one ends the process.
    static zorle_reorder_method method_named(const char *name, const char *member) noexcept {
        zorle_reorder_method m = ZORLE_REORDER_SIFT;
        if (zorle_reorder_method_parse(name, &m) == 0) {
            std::string message = std::string(member) + ": no reordering method \"" + (name != nullptr ? name : "(null)") +
                                  "\"; the methods:";
            for (int i = 0; i < ZORLE_REORDER_METHODS; ++i)
                message += std::string(" ") + zorle_reorder_method_name(static_cast<zorle_reorder_method>(i));
            fatal((message + "\n").c_str());
        }
        return m;
    }
    static int64_t reorder(const char *method, double max_growth) noexcept {
        const zorle_reorder_method m = method_named(method, "zorle::package::reorder");
        new_generation();
        const std::vector<Zorle_Edge> held = root_edges();
        zorle_reorder_options o;
        zorle_reorder_defaults(&o);
        o.max_growth = max_growth;
        return zorle_reorder(m, held.data(), static_cast<int32_t>(held.size()), &o);
    }

    // Automatic sifting, through options::automatic_reordering.
    static void start_sifting(int32_t threshold, double max_growth, const char *method) {
        const zorle_reorder_method m = method_named(method, "zorle::options::reorder_method");
        zorle_reorder_options r;
        zorle_reorder_defaults(&r);
        r.max_growth = max_growth;
        zorle_reorder_automatic_method(m, threshold, &r);
        state.reorder_at = threshold;
        state.tools_exit = &release;
    }
    // The safe point, with every bdd object as a root: sifted when the live
    // nodes fill the table to the threshold, else collected.  Due then at
    // twice what the sifting left, or at the builder's threshold.  A
    // sifting that is still due after the collection was put off by a walk
    // of the C interface that calls back (zorle_for_each_cube called
    // directly): it is tried again once the table has doubled, not before
    // every operation.
    static void sift_at_safe_point() {
        new_generation();
        const std::vector<Zorle_Edge> roots = root_edges();
        if (zorle_reorder_checkpoint(roots.data(), static_cast<int32_t>(roots.size())) == 0) Zorle_Garbage();
        zorle_reorder_stats stats;
        zorle_reorder_statistics(&stats);
        int64_t next = stats.next_threshold;
        if (next > 0 && zorleNodeTable.num >= next) next = 2 * static_cast<int64_t>(zorleNodeTable.num);
        state.reorder_at = next > 0 ? static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX)) : INT32_MAX;
        if (state.threshold != INT32_MAX) set_collection_threshold();
    }
    // &, | and ^ with automatic sifting: an operation that outgrows the
    // next sifting's threshold gives up, the package sifts, and the
    // operation starts again, with twice the room on every try.
    static Zorle_Edge apply_sifting(binary_op op, Zorle_Edge f, Zorle_Edge g) {
        const zorle_binary_op c = op == binary_op::conjunction   ? ZORLE_OP_AND
                                  : op == binary_op::disjunction ? ZORLE_OP_OR
                                                                 : ZORLE_OP_XOR;
        before_operation();
        int32_t limit = state.reorder_at;
        for (;;) {
            const Zorle_Edge r = zorle_apply_limited(table(), c, f, g, limit);
            if (r.node != nullptr) return r;
            sift_at_safe_point();
            limit = std::max(state.reorder_at, limit > INT32_MAX / 2 ? INT32_MAX : 2 * limit);
        }
    }
    static constexpr sifting automatic_sifting{&start_sifting, &sift_at_safe_point, &apply_sifting};
};

} // namespace detail

/// There exist the variables of vars: f and g (the relational product).
inline bdd and_exists(const bdd &f, const bdd &g, const bdd &vars) noexcept { return f.and_exists(g, vars); }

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
/// of bdd::for_each_cube may.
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

/// @name Model checking and equivalence checking (tools)
/// Each job runs a package run of its own (see zorle_check.h), so none may
/// be called while a zorle::package is alive: that ends the process with a
/// message on standard error, as a second package does.
/// @{

/// A model: an and-inverter graph with latches and properties, read from an
/// AIGER file or a .bench netlist (zorle_model_read).
class model {
public:
    /// Reads the model at path; on failure the model is empty and error()
    /// says why (with the line or byte offset of the fault).
    static model read(const std::string &path) {
        model m;
        zorle_aiger_error error;
        m.model_.reset(zorle_model_read(path.c_str(), &error));
        if (!m.model_) m.error_ = error.message;
        return m;
    }
    /// As read, within the timeout and memory_mb of limits
    /// (zorle_model_read_limited): stopped() says whether a limit ended it.
    static model read(const std::string &path, const zorle_check_options &limits) {
        model m;
        zorle_aiger_error error;
        int stopped = 0;
        m.model_.reset(zorle_model_read_limited(path.c_str(), &limits, &stopped, &error));
        if (!m.model_) m.error_ = error.message;
        m.stopped_ = stopped != 0;
        return m;
    }
    /// Takes over a model from the AIGER reader or zorle_model_read.
    explicit model(zorle_aiger *owned = nullptr) noexcept : model_(owned) {}

    explicit operator bool() const noexcept { return model_ != nullptr; }
    const zorle_aiger *get() const noexcept { return model_.get(); }
    const std::string &error() const noexcept { return error_; }
    /// Whether a limit of read's ended the reading (the model is then empty).
    bool stopped() const noexcept { return stopped_; }
    /// The properties: the bad-state properties, else the outputs.
    uint32_t property_count() const noexcept {
        return model_ ? zorle_aiger_properties(model_.get(), nullptr, nullptr) : 0;
    }

private:
    struct release {
        void operator()(zorle_aiger *m) const noexcept { zorle_aiger_free(m); }
    };
    std::unique_ptr<zorle_aiger, release> model_;
    std::string error_;
    bool stopped_ = false;
};

/// The options of a job, with the defaults of zorle_check_defaults.
struct check_options : zorle_check_options {
    check_options() noexcept { zorle_check_defaults(this); }
};

/// A trace: every latch's initial value, and per step every input's value.
struct trace {
    std::vector<unsigned char> initial;
    std::vector<std::vector<unsigned char>> steps;
};

/// One property's answer.
struct property_answer {
    zorle_check_answer answer = ZORLE_CHECK_UNKNOWN;
    int32_t depth = -1; ///< unsafe: the step of the violation
    trace witness;      ///< unsafe: replayed on the model
};

/// What reach found (see zorle_reach_result).
struct reach_answer {
    bool ran = false; ///< false: the model was refused, message says why
    std::vector<property_answer> properties;
    int32_t steps = 0;
    bool complete = false;
    double states = 0.0;
    double states_log2 = 0.0;
    int64_t peak_nodes = 0;
    double seconds = 0.0;
    std::string message;
};

/// What equivalent found (see zorle_equiv_result).
struct equiv_answer {
    bool ran = false; ///< false: the netlists cannot be compared, message says why
    zorle_check_answer answer = ZORLE_CHECK_UNKNOWN; ///< SAFE: equivalent
    bool sequential = false;
    uint32_t output_a = 0, output_b = 0; ///< UNSAFE: the pair that differs
    int32_t depth = -1;
    trace difference; ///< UNSAFE: a's inputs; initial: a's latches, then b's
    double seconds = 0.0;
    std::string message;
    bool compared_properties = false; ///< the bad-state properties stood in for the outputs
    std::string note;                 ///< what was compared beyond the names, or ""
};

namespace detail {
inline void refuse_beside_package(const char *job) {
    if (state.current != nullptr) {
        std::fprintf(stderr, "%s: a zorle::package is alive; a checking job runs a package of its own\n", job);
        std::exit(1);
    }
}
inline trace trace_of(const zorle_trace &t) {
    trace out;
    if (t.length == 0) return out;
    out.initial.assign(t.initial, t.initial + t.nlatches);
    for (uint32_t s = 0; s < t.length; ++s)
        out.steps.emplace_back(t.inputs + size_t(s) * t.ninputs, t.inputs + size_t(s + 1) * t.ninputs);
    return out;
}
} // namespace detail

/// Checks every property of m by reachability (zorle_check_reach).
inline reach_answer reach(const model &m, const check_options &o = check_options()) {
    detail::refuse_beside_package("zorle::reach");
    reach_answer a;
    if (!m) {
        a.message = "no model";
        return a;
    }
    zorle_reach_result r;
    a.ran = zorle_check_reach(m.get(), &o, &r) == 1;
    for (uint32_t p = 0; p < r.nproperties; ++p)
        a.properties.push_back({r.properties[p].answer, r.properties[p].depth, detail::trace_of(r.properties[p].witness)});
    a.steps = r.steps;
    a.complete = r.complete != 0;
    a.states = r.states;
    a.states_log2 = r.states_log2;
    a.peak_nodes = r.peak_nodes;
    a.seconds = r.seconds;
    a.message = r.message;
    zorle_reach_result_free(&r);
    return a;
}

/// Whether a and b compute the same outputs (zorle_check_equiv).
inline equiv_answer equivalent(const model &a, const model &b, bool by_position = false,
                               const check_options &o = check_options()) {
    detail::refuse_beside_package("zorle::equivalent");
    equiv_answer e;
    if (!a || !b) {
        e.message = "no model";
        return e;
    }
    zorle_equiv_result r;
    e.ran = zorle_check_equiv(a.get(), b.get(), by_position ? 1 : 0, &o, &r) == 1;
    e.answer = r.answer;
    e.sequential = r.sequential != 0;
    e.output_a = r.output_a;
    e.output_b = r.output_b;
    e.depth = r.depth;
    e.difference = detail::trace_of(r.trace);
    e.seconds = r.seconds;
    e.compared_properties = r.compared_properties != 0;
    e.note = r.note;
    e.message = r.message;
    zorle_equiv_result_free(&r);
    return e;
}

namespace detail {
// The C view of a trace; nlatches and ninputs from its own sizes.
struct trace_view {
    std::vector<unsigned char> inputs;
    zorle_trace c{};
    explicit trace_view(const trace &t) {
        for (const auto &s : t.steps) inputs.insert(inputs.end(), s.begin(), s.end());
        c.nlatches = static_cast<uint32_t>(t.initial.size());
        c.ninputs = t.steps.empty() ? 0 : static_cast<uint32_t>(t.steps[0].size());
        c.length = static_cast<uint32_t>(t.steps.size());
        c.initial = const_cast<unsigned char *>(t.initial.data());
        c.inputs = inputs.data();
    }
};
} // namespace detail

/// Writes t as the witness of property p in the competitions' format
/// (zorle_trace_write); false when writing failed.
inline bool write_witness(std::FILE *out, uint32_t p, const trace &t) {
    const detail::trace_view v(t);
    return zorle_trace_write(out, p, &v.c) == 1;
}

/// "" when t violates property p of m by simulation (zorle_trace_check),
/// else why not.  Steps of different lengths do not make a trace.
inline std::string check_witness(const model &m, uint32_t p, const trace &t) {
    if (!m) return "no model";
    for (const auto &s : t.steps)
        if (s.size() != t.steps[0].size()) return "the steps have different numbers of inputs";
    const detail::trace_view v(t);
    char why[256];
    return zorle_trace_check(m.get(), p, &v.c, why, sizeof why) == 1 ? std::string() : std::string(why);
}

/// @}

} // namespace zorle
