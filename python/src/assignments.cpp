// assignments.cpp -- exact counts as Python ints, one satisfying
// assignment, the iterator over all of them, and the support, all by
// variable name.  The companion library counts over the first levels of
// the order; the counts here are over a set of variables, the support or
// a number of them, so the count over the levels is shifted accordingly:
// down to the support in GMP, and up to nvars variables as a Python int,
// whose shift allocates the answer and nothing more.
#include <algorithm>

#include <gmp.h>

#include "manager.hpp"

namespace zorle::python {

namespace {

// The variables f depends on, in the order.
std::vector<Zorle_Variable> support_of(const Function &f) { return zorle::support(f.f); }

// The levels that hold every variable of vars: the deepest one's level + 1.
int32_t levels_covering(const std::vector<Zorle_Variable> &vars) {
    int32_t levels = 0;
    for (const Zorle_Variable v : vars) levels = std::max(levels, level_of(v) + 1);
    return levels;
}

py::object int_of(const mpz_class &n) {
    if (mpz_fits_ulong_p(n.get_mpz_t()) != 0)
        return py::reinterpret_steal<py::object>(PyLong_FromUnsignedLong(mpz_get_ui(n.get_mpz_t())));
    const std::string hex = n.get_str(16);
    PyObject *value = PyLong_FromString(hex.c_str(), nullptr, 16);
    if (value == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(value);
}

// The care set of pick and pick_iter: care_vars, or the support, sorted by
// level.  A support variable that care_vars lacks is added to it, and
// logged as a warning on the logger "zorle", as dd does.
std::vector<Zorle_Variable> care_set(const Function &f, py::handle care_vars, const char *who) {
    Manager &m = owner_of(f);
    std::vector<Zorle_Variable> support = support_of(f);
    if (care_vars.is_none()) return support;
    std::vector<Zorle_Variable> care = m.variables(care_vars, who);
    const auto by_level = [](Zorle_Variable a, Zorle_Variable b) { return level_of(a) < level_of(b); };
    std::sort(care.begin(), care.end(), by_level);
    care.erase(std::unique(care.begin(), care.end()), care.end());
    std::vector<Zorle_Variable> missing;
    for (const Zorle_Variable v : support)
        if (!std::binary_search(care.begin(), care.end(), v, by_level)) missing.push_back(v);
    if (!missing.empty()) {
        py::list names;
        for (const Zorle_Variable v : missing) names.append(name_to_python(variable_name(v)));
        const std::string text = std::string(who) +
                                 ": care_vars lacks variables of the support, which are "
                                 "enumerated too: " +
                                 std::string(py::repr(names));
        py::module_::import("logging").attr("getLogger")("zorle").attr("warning")(text_to_python(text));
        m.check_open();
        care.insert(care.end(), missing.begin(), missing.end());
        std::sort(care.begin(), care.end(), by_level);
    }
    return care;
}

// Every satisfying assignment over a care set: a walk over the function
// with a stack of residual functions, each beside the assignment that led
// to it, and for each path to true a binary counter over the care
// variables the path leaves free.  The stack holds its functions as
// zorle::bdd objects, so a collection or a reordering between two steps
// changes nothing: every entry is a function and the variables assigned to
// reach it, whatever the order.
class PickIterator {
public:
    PickIterator(const Function &f, std::vector<Zorle_Variable> care)
        : owner_(f.owner), keep_(py::reinterpret_borrow<py::object>(f.bdd)), care_(std::move(care)) {
        position_.assign(static_cast<size_t>(zorleVariableTable.size), -1);
        for (size_t i = 0; i < care_.size(); ++i) position_[static_cast<size_t>(care_[i])] = static_cast<int32_t>(i);
        values_.assign(care_.size(), -1);
        stack_.push_back(Frame{f.f, 0, 0, 0});
    }

    py::dict next() {
        owner_->check_open();
        for (;;) {
            if (counting_) {
                py::dict d = assignment();
                if (!advance()) counting_ = false;
                return d;
            }
            if (stack_.empty()) throw py::stop_iteration();
            Frame frame = std::move(stack_.back());
            stack_.pop_back();
            // Undo what the frames taken since this one's parent assigned.
            while (trail_.size() > frame.depth) {
                values_[static_cast<size_t>(trail_.back())] = -1;
                trail_.pop_back();
            }
            if (frame.var != 0) {
                const int32_t i = position_[static_cast<size_t>(frame.var)];
                values_[static_cast<size_t>(i)] = frame.value;
                trail_.push_back(i);
            }
            const zorle::bdd &g = frame.f;
            if (g.is_false()) continue;
            if (g.is_true()) {
                free_.clear();
                for (size_t i = 0; i < care_.size(); ++i)
                    if (values_[i] < 0) free_.push_back(static_cast<int32_t>(i));
                for (const int32_t i : free_) values_[static_cast<size_t>(i)] = 0;
                counting_ = true;
                continue;
            }
            const size_t depth = trail_.size();
            stack_.push_back(Frame{g.high(), depth, g.top(), 1});
            stack_.push_back(Frame{g.low(), depth, g.top(), 0});
        }
    }

private:
    struct Frame {
        zorle::bdd f;
        size_t depth;       // the trail's length at the parent
        Zorle_Variable var; // assigned on the way here, 0 for the root
        signed char value;
    };

    py::dict assignment() const {
        py::dict d;
        for (size_t i = 0; i < care_.size(); ++i)
            d[name_to_python(variable_name(care_[i]))] = py::bool_(values_[i] == 1);
        return d;
    }

    // The next values of the free variables, last one fastest; false
    // after the last, with the free variables unassigned again.
    bool advance() {
        for (size_t k = free_.size(); k-- > 0;) {
            signed char &value = values_[static_cast<size_t>(free_[k])];
            if (value == 0) {
                value = 1;
                return true;
            }
            value = 0;
        }
        for (const int32_t i : free_) values_[static_cast<size_t>(i)] = -1;
        return false;
    }

    Manager *owner_;
    py::object keep_;
    std::vector<Zorle_Variable> care_; // by level
    std::vector<int32_t> position_;    // by variable: its place in care_, or -1
    std::vector<signed char> values_;  // by place in care_: 1, 0, or -1 unassigned
    std::vector<int32_t> trail_;       // places assigned along the path
    std::vector<Frame> stack_;
    std::vector<int32_t> free_; // places the current path leaves free
    bool counting_ = false;
};

} // namespace

py::object count(const Function &f, py::handle nvars) {
    owner_of(f);
    const std::vector<Zorle_Variable> support = support_of(f);
    const auto size = static_cast<int64_t>(support.size());
    int64_t over = size;
    if (!nvars.is_none()) {
        if (!py::isinstance<py::int_>(nvars) || py::isinstance<py::bool_>(nvars))
            throw py::type_error("count: nvars must be an int or None");
        over = saturated(nvars);
        if (over < size)
            out_of_range(nvars, "count: nvars = " + int_text(nvars) + " is less than the " + std::to_string(size) +
                                    (size == 1 ? " variable" : " variables") + " the function depends on");
        if (over > kMostVariables)
            out_of_range(nvars, "count: nvars = " + int_text(nvars) + " is more than the " +
                                    std::to_string(kMostVariables) + " variables a BDD can have");
    }
    // The count over the levels down to the deepest variable of the
    // support, then over the support alone, then over nvars variables.
    const int32_t levels = levels_covering(support);
    mpz_class n;
    zorle_sat_count_mpz(n.get_mpz_t(), f.f.edge(), levels);
    mpz_tdiv_q_2exp(n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(levels - size));
    const py::object over_support = int_of(n);
    if (over == size || n == 0) return over_support;
    PyObject *shifted = PyNumber_Lshift(over_support.ptr(), py::int_(over - size).ptr());
    if (shifted == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(shifted);
}

py::object pick(const Function &f, py::handle care_vars) {
    const std::vector<Zorle_Variable> care = care_set(f, care_vars, "pick");
    if (f.f.is_false()) return py::none();
    const int32_t levels = levels_covering(support_of(f));
    const std::optional<zorle::assignment> path = zorle::sat_one(f.f, levels);
    std::vector<Zorle_Variable> at_level(static_cast<size_t>(levels));
    zorle_order_get(at_level.data(), levels);
    std::vector<signed char> value(static_cast<size_t>(zorleVariableTable.size), -1);
    for (int32_t k = 0; k < levels; ++k)
        value[static_cast<size_t>(at_level[static_cast<size_t>(k)])] = (*path)[static_cast<size_t>(k)];
    py::dict d;
    for (const Zorle_Variable v : care)
        d[name_to_python(variable_name(v))] = py::bool_(value[static_cast<size_t>(v)] == 1);
    return d;
}

py::object pick_iter(const Function &f, py::handle care_vars) {
    return py::cast(PickIterator(f, care_set(f, care_vars, "pick_iter")));
}

py::set support(const Function &f) {
    owner_of(f);
    py::set names;
    for (const Zorle_Variable v : support_of(f)) names.add(name_to_python(variable_name(v)));
    return names;
}

void bind_assignments(py::module_ &m) {
    py::class_<PickIterator>(m, "_PickIterator")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &PickIterator::next);
}

} // namespace zorle::python
