/// @file zorle_check.hpp
/// @brief The C++ interface of the model checker: models, reachability
/// with witnesses, and equivalence of two netlists.
///
/// Header-only, C++20, over zorle_tools.hpp and zorle_check.h.  Link
/// zorle_check, zorle_tools, zorle and gmpxx (CMake zorle::check_cxx).
///
/// Each job runs a package run of its own (see zorle_check.h), so none may
/// be called while a zorle::package is alive: that ends the process with a
/// message on standard error, as a second package does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zorle_check.h"
#include "zorle_tools.hpp"

namespace zorle {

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
    std::string engine; ///< safe or unsafe: "bdd", "bmc" or "sweep"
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
    bool ran = false;                                ///< false: the netlists cannot be compared, message says why
    zorle_check_answer answer = ZORLE_CHECK_UNKNOWN; ///< SAFE: equivalent
    bool sequential = false;
    uint32_t output_a = 0, output_b = 0; ///< UNSAFE: the pair that differs
    int32_t depth = -1;
    trace difference; ///< UNSAFE: a's inputs; initial: a's latches, then b's
    double seconds = 0.0;
    std::string message;
    bool compared_properties = false; ///< the bad-state properties stood in for the outputs
    std::string note;                 ///< what was compared beyond the names, or ""
    std::string engine;               ///< what decided: "structure", "simulation", "bdd sweep", "sat", "bdd", "bmc",
                                      ///< "sweep", or those that proved the pairs ("bdd,sweep")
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
        a.properties.push_back({r.properties[p].answer, r.properties[p].depth,
                                detail::trace_of(r.properties[p].witness), r.properties[p].engine});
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
    e.engine = r.engine;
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

} // namespace zorle
