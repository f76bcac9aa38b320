// check.cpp -- the checking jobs from Python: zorle.check(path, ...) for
// reachability of a model's bad states and zorle.equivalent(a, b, ...) for
// two netlists, over zorle_tools.hpp's reach and equivalent.  A job runs a
// package of its own, so it raises RuntimeError while a BDD is open (the C++
// call would end the process); every argument is checked before the job,
// and whether a BDD is open once every argument has been read, since a
// path's __fspath__ may open one.
#include <algorithm>
#include <chrono>
#include <cmath>

#include <pybind11/stl.h>

#include "manager.hpp"
#include "zorle_check.hpp"

namespace zorle::python {

namespace {

// The default branch takes in each value other than the two named ones, so the function returns a
// string for whatever the enum holds. The strings are literals and need no freeing.
const char *answer_name(zorle_check_answer a) {
    switch (a) {
    case ZORLE_CHECK_SAFE: return "safe";
    case ZORLE_CHECK_UNSAFE: return "unsafe";
    default: return "unknown";
    }
}

// The options of a job; ValueError or TypeError for a bad one.
zorle::check_options job_options(py::handle timeout, py::handle memory, const char *who) {
    // Both limits go through the same lambda, timeout first, so when both arguments are bad the
    // error names the timeout.
    zorle::check_options o;
    const auto limit = [who](py::handle value, const char *name) {
        // None becomes 0.0, which stands for no limit. A caller's own 0 is refused below, so 0.0
        // leaves this lambda only for None.
        if (value.is_none()) return 0.0;
        // bool is a subclass of int in Python, so it is ruled out first; otherwise True would pass
        // as a limit of 1.
        if (py::isinstance<py::bool_>(value) || !(py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value)))
            throw py::type_error(std::string(who) + ": " + name + " must be a number or None");
        const std::string rule = std::string(who) + ": " + name + " must be a positive finite number or None";
        const double x = double_of(value, rule);
        // Written as a negated comparison so that NaN fails too: NaN > 0.0 is false. Infinity
        // passes the first test and is caught by isfinite.
        if (!(x > 0.0) || !std::isfinite(x)) throw py::value_error(rule);
        return x;
    };
    o.timeout = limit(timeout, "timeout");
    o.memory_mb = limit(memory, "memory");
    return o;
}

// Call this after the paths have been converted and before any model is read. pybind11 turns the
// std::runtime_error into Python's RuntimeError.
void refuse_while_open(const char *who) {
    if (zorle::detail::state.current != nullptr)
        throw std::runtime_error(std::string(who) +
                                 ": a zorle.BDD is open; a checking job runs a package of its own, so close it first");
}

// Seconds on the steady clock, which setting the system time does not move. Only the difference of
// two readings means anything.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The model at path, read within the job's time and memory; the time the
// reading took comes off the job's timeout.  ValueError for a file that
// cannot be read; a limit that ends the reading leaves the model empty and
// stopped().
zorle::model read_model(const std::string &path, zorle::check_options &o, const char *who) {
    const double started = now();
    // The read gets the options as they stand, so it may use up the whole of the remaining
    // timeout.
    zorle::model m = zorle::model::read(path, o);
    if (!m && !m.stopped()) throw py::value_error(std::string(who) + ": " + m.error());
    // The remainder is kept above zero because 0 means no limit. With a timeout of 5, a read of 2
    // seconds leaves 3, and one of 5.2 seconds leaves 1e-6 rather than -0.2. The change is made in
    // the caller's options, so the next read or the job itself starts from what is left.
    if (m && o.timeout > 0) o.timeout = std::max(o.timeout - (now() - started), 1e-6);
    return m;
}

// Turns each byte of a trace into a Python bool, nonzero being True. 'initial' is one flat list,
// 'steps' a list with one inner list per step, in the trace's order.
py::dict trace_dict(const zorle::trace &t) {
    py::dict d;
    py::list initial, steps;
    for (const unsigned char b : t.initial) initial.append(py::bool_(b != 0));
    for (const auto &step : t.steps) {
        py::list values;
        for (const unsigned char b : step) values.append(py::bool_(b != 0));
        steps.append(values);
    }
    d["initial"] = initial;
    d["steps"] = steps;
    return d;
}

py::dict check(py::handle path, py::handle timeout, py::handle memory) {
    zorle::check_options o = job_options(timeout, memory, "check");
    const double started = now();
    const std::string file = path_from_python(path);
    refuse_while_open("check");
    const zorle::model m = read_model(file, o, "check");
    // A read cut short by a limit is an ordinary result, not an exception. The dict has the same
    // keys as a full answer, so callers can read either without a test.
    if (m.stopped()) {
        // A limit ended the reading: nothing is known, not even the properties.
        py::dict d;
        d["properties"] = py::list();
        d["steps"] = 0;
        d["complete"] = false;
        d["states"] = 0.0;
        // Measured here since no job ran to report its own time; it includes converting the path.
        d["seconds"] = now() - started;
        d["message"] = m.error();
        return d;
    }
    const zorle::reach_answer a = zorle::reach(m, o);
    if (!a.ran) throw py::value_error("check: " + a.message);
    py::list properties;
    for (const zorle::property_answer &p : a.properties) {
        py::dict d;
        d["answer"] = answer_name(p.answer);
        // Both arms are cast to py::object because the conditional operator needs one common type,
        // and py::int_ and py::none are unrelated to it otherwise.
        d["depth"] = p.answer == ZORLE_CHECK_UNSAFE ? py::object(py::int_(p.depth)) : py::object(py::none());
        d["witness"] = p.answer == ZORLE_CHECK_UNSAFE ? py::object(trace_dict(p.witness)) : py::object(py::none());
        d["engine"] = p.engine.empty() ? py::object(py::none()) : py::object(py::str(p.engine));
        properties.append(d);
    }
    py::dict d;
    d["properties"] = properties;
    d["steps"] = a.steps;
    d["complete"] = a.complete;
    d["states"] = a.states;
    d["seconds"] = a.seconds;
    d["message"] = a.message;
    return d;
}

py::dict equivalent(py::handle path_a, py::handle path_b, bool by_position, py::handle timeout, py::handle memory) {
    zorle::check_options o = job_options(timeout, memory, "equivalent");
    const double started = now();
    // Both paths are converted before the open check, as either one's __fspath__ can run Python
    // code.
    const std::string file_a = path_from_python(path_a), file_b = path_from_python(path_b);
    refuse_while_open("equivalent");
    const zorle::model a = read_model(file_a, o, "equivalent");
    // Once a limit has stopped the first read, the second file is not opened and an empty model
    // takes its place. Otherwise b gets what a left of the timeout: of 10 seconds, a read of 4
    // leaves 6.
    const zorle::model b = a.stopped() ? zorle::model() : read_model(file_b, o, "equivalent");
    if (a.stopped() || b.stopped()) {
        py::dict d;
        d["answer"] = "unknown";
        d["sequential"] = py::none();
        for (const char *key : {"outputs", "depth", "difference", "engine"}) d[key] = py::none();
        d["seconds"] = now() - started;
        // The reason comes from a when a was stopped, since b is then only the empty placeholder.
        d["message"] = a.stopped() ? a.error() : b.error();
        return d;
    }
    const zorle::equiv_answer e = zorle::equivalent(a, b, by_position, o);
    if (!e.ran) throw py::value_error("equivalent: " + e.message);
    py::dict d;
    // The property answers are reused for netlists: SAFE means no difference can occur, UNSAFE
    // that one was found.
    d["answer"] = e.answer == ZORLE_CHECK_SAFE     ? "equivalent"
                  : e.answer == ZORLE_CHECK_UNSAFE ? "different"
                                                   : "unknown";
    d["sequential"] = e.sequential;
    // The outputs, depth and difference are filled in together or are all None, so a caller need
    // test only 'answer'.
    const bool differ = e.answer == ZORLE_CHECK_UNSAFE;
    d["outputs"] = differ ? py::object(py::make_tuple(e.output_a, e.output_b)) : py::object(py::none());
    d["depth"] = differ ? py::object(py::int_(e.depth)) : py::object(py::none());
    d["difference"] = differ ? py::object(trace_dict(e.difference)) : py::object(py::none());
    d["engine"] = e.engine.empty() ? py::object(py::none()) : py::object(py::str(e.engine));
    d["seconds"] = e.seconds;
    d["message"] = e.message;
    return d;
}

} // namespace

// Everything after kw_only must be passed by name, so check(path, 5) raises TypeError rather than
// taking 5 as the timeout.
void bind_check(py::module_ &module) {
    module.def("check", &check, py::arg("path"), py::kw_only(), py::arg("timeout") = py::none(),
               py::arg("memory") = py::none(),
               "Checks every property of the model at path (AIGER, BLIF or .bench) by reachability: a dict with "
               "'properties' (per property 'answer' 'safe', 'unsafe' or 'unknown', the 'engine' that "
               "answered ('bdd', 'bmc', 'sweep', or None), and for 'unsafe' the "
               "'depth' and a replayed 'witness' of 'initial' latch values and per-step input values), "
               "'steps', 'complete', 'states', 'seconds', 'message'.  timeout in seconds and memory in MiB "
               "turn into 'unknown' answers; they hold while the model is read too, and a limit that ends the "
               "reading gives an empty 'properties' list and says so in 'message'.  RuntimeError while a BDD "
               "is open.");
    module.def("equivalent", &equivalent, py::arg("a"), py::arg("b"), py::kw_only(), py::arg("by_position") = false,
               py::arg("timeout") = py::none(), py::arg("memory") = py::none(),
               "Whether the netlists at a and b compute the same outputs (inputs and outputs matched by name, or "
               "by position): a dict with 'answer' 'equivalent', 'different' or 'unknown', 'sequential', and "
               "for 'different' the pair of 'outputs' that differ, the 'depth' and the 'difference' (a's "
               "inputs per step; initial: a's latches, then b's), checked by simulating both, and the "
               "'engine' that decided ('structure', 'simulation', 'bdd sweep', 'sat', 'bdd', 'bmc', 'sweep', or "
               "those that proved the pairs, comma separated).  timeout and memory hold while the netlists "
               "are read too ('unknown', with the reason in 'message').  RuntimeError while a BDD is open.");
}

} // namespace zorle::python
