// manager.hpp -- the objects behind the Python package: Manager (the
// Python BDD: a view on the process's one package object of zorle.hpp, with
// zorle_tools.hpp's members) and Function (one zorle::bdd with the manager
// it belongs to), and the checks that turn what would be fatal in C into
// Python exceptions before any call of the package.
//
// Views (views.cpp).  The package is one per process; every BDD is a view
// on it with variables of its own.  A variable belongs to one view, which
// names it: the package's own name for it is only unique.  The views'
// variables lie in regions of the order, one region per view and each at
// adjacent levels, so that a view's levels are the package's less the
// levels of the regions above it.  Sifting keeps every region together
// through the reordering's groups (see views.cpp).  A function of one view
// depends on that view's variables alone, and its nodes are its view's
// (the constants are everyone's).
//
// Lifetime.  A Function holds its zorle::bdd, which is a root of the C++
// interface as long as the Function lives, and a strong reference to the
// Python BDD, so the view stays open as long as any of its functions does.
// close() closes the view at once: every later use of a Function of it
// raises RuntimeError before it reaches the package.  The package itself
// ends with the last open view: zorle::package's destructor makes every
// zorle::bdd null.
//
// The user's code.  Iterating an object of the user's, asking it for its
// items() or its path, runs code of the user's (a generator, __iter__,
// __next__, __fspath__, the __del__ of what it lets go), which may close
// the manager, or let another thread close it while it runs.  Every such
// object is taken through for_each_item or path_of, which check that the
// manager is still open once the user's code has run; what an entry point
// does after them runs none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pybind11/pybind11.h>

#include "zorle.hpp"
#include "zorle_tools.hpp"

namespace zorle::python {

namespace py = pybind11;

class Manager;

// A function of a manager: the Python object itself (type zorle.Function,
// made in function.cpp, whose operators are the type's own slots, so that
// they bypass pybind11's dispatch).
struct Function {
    PyObject_HEAD zorle::bdd f;
    Manager *owner;
    PyObject *bdd; // a strong reference to the Python BDD that owner is
};

// The type zorle.Function, once the module has made it.
extern PyTypeObject *function_type;
inline bool is_function(py::handle h) { return Py_TYPE(h.ptr()) == function_type; }
// A new Function of m, whose Python object is bdd.
py::object make_function(Manager *m, PyObject *bdd, zorle::bdd f);
// Makes the type and adds it to the module.
void bind_function(py::module_ &module);

// Attaches f to Function as the method name, or as a read-only property.
template <class F, class... Extra>
void function_method(const char *name, F &&f, const Extra &...extra) {
    const py::handle type(reinterpret_cast<PyObject *>(function_type));
    py::setattr(type, name, py::cpp_function(std::forward<F>(f), py::name(name), py::is_method(type), extra...));
}
template <class F>
void function_property(const char *name, F &&f, const char *doc = "") {
    const py::handle type(reinterpret_cast<PyObject *>(function_type));
    const py::handle builtin_property(reinterpret_cast<PyObject *>(&PyProperty_Type));
    py::setattr(type, name, builtin_property(py::cpp_function(std::forward<F>(f)), py::none(), py::none(), doc));
}

// What BDD(...) and configure(...) accept.  The sizes, growth, memory and
// workers are the package's (PackageSettings), read when the first view
// starts it; the rest are the view's own.  Sizes left at 0 are the C++
// package's choice: small starts from which the tables grow (growth),
// within memory bytes (0: the package's default limit).
struct PackageSettings {
    int32_t block_size = 0;
    int32_t ite_cache_size = 0;
    int32_t eax_cache_size = 0;
    int32_t tool_cache_size = 0;
    bool growth = zorle::options{}.growth;
    int64_t memory = zorle::options{}.memory_limit;
    int32_t workers = 1; // of the operations; 0: one per core
    bool operator==(const PackageSettings &) const = default;
};
struct Settings : PackageSettings {
    bool reordering = false;
    int32_t reorder_threshold = 4004; // zorle::reorder_automatically's defaults
    double max_growth = 1.2;
    zorle_reorder_method reorder_method = ZORLE_REORDER_SIFT; // of automatic reordering
    int64_t max_swaps = -1; // a sifting's swaps, 0: no limit; -1: the companion library's default
    int32_t max_vars = -1;  // variables sifted per pass, 0: all; -1: the companion library's default
};

// The most variables a package can have: the variable table's size, an
// int32_t, counts the constant's entry too.
constexpr int64_t kMostVariables = INT32_MAX - 1;

class Manager {
public:
    // Opens a view, starting the package when no view is open; ValueError
    // when the sizes differ from those of the running package.
    explicit Manager(const Settings &settings);
    // The manager of every zorle.BDD whose __init__ never ran (an object of
    // BDD.__new__ alone): one that was never opened, so that it is closed,
    // close() does nothing and everything else raises RuntimeError.
    static Manager &never_opened();
    ~Manager() { close(); }
    Manager(const Manager &) = delete;
    Manager &operator=(const Manager &) = delete;

    // Closes the view; every function of it becomes unusable, and the
    // package ends when no view is open.  Does nothing the second time.
    void close() noexcept;
    bool open() const noexcept { return open_; }
    // RuntimeError unless open.
    void check_open() const;
    zorle::package &package() const;

    // This manager's Python object (a new reference).
    py::object handle();
    // f as a Function of this manager.
    py::object wrap(zorle::bdd f) { return make_function(this, handle().ptr(), std::move(f)); }

    // ---- the view's variables ----
    int32_t var_count() const noexcept { return static_cast<int32_t>(vars_.size()); }
    // The global level of the view's level 0.
    int32_t base() const noexcept { return base_; }
    // The view's variables in the order of their creation (dd's indices).
    const std::vector<Zorle_Variable> &vars() const noexcept { return vars_; }
    // The variable called name, or 0.
    Zorle_Variable find(const std::string &name) const;
    // The level of v, one of this view's variables, within the view.
    int32_t level(Zorle_Variable v) const {
        settle();
        return level_of_global(v) - base_;
    }
    // The view's variable at level (0 .. var_count() - 1, checked by the caller).
    Zorle_Variable at_level(int32_t level) const;
    // Creates the variables of names that the view lacks, last in its order
    // and in turn (names checked by the caller).
    void declare(const std::vector<std::string> &names);
    // add_var: the variable called name, created at level (the view's last
    // when negative) when new; its index.  ValueError for an existing one
    // asked at another level.
    int32_t add_var(const std::string &name, int64_t level);
    // ---- the view's names in files (package name, view name) ----
    // True when a variable's package name is not its name in the view.
    bool renamed() const;
    // A saved-function text of the package's, with the view's names.
    std::string with_view_names(const std::string &saved) const;
    // A drawing of the package's, with the view's names.
    std::string dot_with_view_names(const std::string &dot) const;
    // A saved-function text with the package's names for the view's: a
    // name the view lacks gets a new package name, added to fresh as
    // (package name, name).
    std::string with_package_names(const std::string &saved,
                                   std::vector<std::pair<std::string, std::string>> &fresh) const;
    // Takes the variables that a load made for fresh as the view's, last
    // in its order.
    void adopt(const std::vector<std::pair<std::string, std::string>> &fresh);
    // The package's name for a new variable of this view called name.
    std::string package_name(const std::string &name) const;

    // The variable called name (a str), or ValueError naming who.
    Zorle_Variable variable(py::handle name, const char *who) const;
    // The variables of names: a str is one name, anything else an
    // iterable of names.
    std::vector<Zorle_Variable> variables(py::handle names, const char *who) const;
    // Calls each(item) for every item of iterable, an object of the user's,
    // taken one at a time, with the manager checked to be open before each
    // call and once the iterable is let go (RuntimeError otherwise).  each
    // must run no code of the user's but to word an error it raises.
    template <class Each>
    void for_each_item(py::handle iterable, Each &&each) const;
    // The path of an object of the user's (str, bytes or os.PathLike), with
    // the manager checked to be open after its __fspath__ has run.
    std::string path_of(py::handle path) const;

    // The conjunction of literals: each variable at the value given (1 or 0).
    zorle::bdd literals(std::vector<std::pair<Zorle_Variable, bool>> cube) const;

    // ---- the order ----
    // Puts every view back in its region, and the order of each view that
    // did not reorder back as it was, after a sifting that moved them (one
    // with unused variables in a group): a look at the reorderings' count
    // when none ran since the last call.
    static void settle();
    // Sifts the view's variables; the other views' stay as they are.
    void sift(zorle_reorder_method method = ZORLE_REORDER_SIFT);
    // Makes at_level[k] the view's variable at its level k: a permutation
    // of the view's variables.
    void set_order(const std::vector<Zorle_Variable> &at_level);
    // The reorderings of this view and their time: called ones, and the
    // automatic ones while its reordering was on.
    int64_t reorderings() const;
    double reordering_seconds() const;

    const Settings &settings() const noexcept { return settings_; }
    // Turns automatic sifting on or off, with the threshold and growth of
    // settings; the sizes are not read.
    void configure(const Settings &settings);
    // The keys of configure that are accepted and kept but change nothing.
    py::dict kept_settings() {
        if (!kept_) kept_ = py::dict();
        return py::reinterpret_borrow<py::dict>(kept_);
    }

    // The global level of v, 0 nearest the root.
    static int32_t level_of_global(Zorle_Variable v) { return zorleVariableTable.table[v].order; }

private:
    friend struct Views;
    Manager() = default; // never opened
    Settings settings_;
    bool open_ = false;
    PyObject *self_ = nullptr;         // borrowed: this manager's Python object
    std::vector<Zorle_Variable> vars_; // by index
    std::unordered_map<std::string, Zorle_Variable> by_name_;
    int32_t base_ = 0; // the global level of the view's level 0
    int64_t called_reorderings_ = 0;
    double called_seconds_ = 0.0;
    int64_t automatic_since_ = 0; // the automatic reorderings when reordering went on
    double automatic_seconds_since_ = 0.0;
    int64_t automatic_before_ = 0; // those of earlier periods of reordering on
    double automatic_seconds_before_ = 0.0;
    py::object kept_; // a dict, made at its first use: never_opened() is destroyed after the interpreter
};

template <class Each>
void Manager::for_each_item(py::handle iterable, Each &&each) const {
    {
        const py::object iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(iterable.ptr()));
        if (!iterator) throw py::error_already_set();
        for (;;) {
            // The item before is let go here, and the next one made.
            const py::object item = py::reinterpret_steal<py::object>(PyIter_Next(iterator.ptr()));
            if (!item) {
                if (PyErr_Occurred() != nullptr) throw py::error_already_set();
                break;
            }
            check_open();
            each(py::handle(item));
        }
    }
    check_open();
}

// The (key, value) pair of an item of a mapping's items(); TypeError
// naming who for anything but a tuple of two.
std::pair<py::handle, py::handle> pair_of(py::handle item, const char *who);

// ---- numbers of the user's ----
// A Python int read whole: an int beyond 64 bits is refused with
// OverflowError, as Python refuses an int that a C integer cannot hold, and
// one that fits but lies outside its range with ValueError; a message
// names the argument either way.

// The value of value, a Python int (checked by the caller), when it fits 64
// bits; else INT64_MIN or INT64_MAX by its sign, which the caller's range
// refuses through out_of_range.
int64_t saturated(py::handle value);
// OverflowError with message when the int value does not fit 64 bits,
// ValueError otherwise.
[[noreturn]] void out_of_range(py::handle value, const std::string &message);
// The int value written out: its digits, or its size in bits when it is
// longer than 128 bits.  Runs no code of the user's.
std::string int_text(py::handle value);
// The value of value, a Python float or int (checked by the caller), as a
// double; OverflowError "<message>, not <the int>" for an int beyond a
// double's range.
double double_of(py::handle value, const std::string &message);

// The manager of f, which must be open (RuntimeError otherwise).
Manager &owner_of(const Function &f);
// The manager of f and g, which must be the same open one.
Manager &owner_of(const Function &f, const Function &g);
// f must belong to m, which is open.
void check_member(const Manager &m, const Function &f, const char *who);

// Names between Python and the package: UTF-8, with any byte that is not
// UTF-8 kept through surrogate escapes, so that every name round-trips.
py::str name_to_python(const char *name);
std::string name_from_python(py::handle name, const char *who);
py::str text_to_python(const std::string &text);
std::string text_from_python(py::handle text);

// A path as the file system takes it (str, bytes or os.PathLike).
std::string path_from_python(py::handle path);

// The name of variable v in its view (views.cpp).
const char *variable_name(Zorle_Variable v);
// The sizes, growth, memory and workers of the running package into s, when
// one runs: a BDD opened beside another takes them unless it gives its own.
void take_running_sizes(Settings &s);
// The global level of variable v, 0 nearest the root: for comparing
// the levels of one view's variables.
inline int32_t level_of(Zorle_Variable v) { return zorleVariableTable.table[v].order; }

// The nodes of m's variables in the table, and the constant.
int64_t nodes_of(const Manager &m);
// A new variable's name: a str, not empty, not "1" (the constant's), with
// no NUL; TypeError or ValueError naming who.
std::string checked_name(py::handle name, const char *who);

// ---- dd's names and conventions (dd.cpp) ----

// BDD.apply, add_var, var_levels, in, succ, find_or_add, quantify,
// _add_int, copy, pickle refused; then, once the type Function is made,
// Function.low, high, ref, node, manager, pickle refused.
void bind_dd_manager(py::class_<Manager> &bdd);
void bind_dd_function();
// Reads one of dd's configure keys into s (or m's kept settings); false
// for a key that is not dd's.
bool dd_setting(Manager &m, Settings &s, const std::string &key, py::handle value);
// dd's configure keys and their values, into d.
void dd_settings(Manager &m, py::dict &d);
// dd's statistics keys, into d.
void dd_statistics(Manager &m, py::dict &d);
// int(u): the id of u's node, negative for a complement.
int64_t function_id(const Function &u);

// ---- expressions (expression.cpp) ----

// The function of text, in the syntax of BDD.add_expr; SyntaxError with
// the position of the first fault, ValueError for an unknown variable.
zorle::bdd parse_expression(Manager &m, std::string_view text);
// Text that parse_expression reads back as f: in dd's form, ite(x, H, L),
// or with the infix operators.
std::string format_expression(const zorle::bdd &f, bool infix);

// ---- counts and assignments (assignments.cpp) ----

// The satisfying assignments of f over its support, and over nvars
// variables when nvars is not None (at least the support's size).
py::object count(const Function &f, py::handle nvars);
// One satisfying assignment over care_vars (default: the support), a dict
// of names to bools, or None.
py::object pick(const Function &f, py::handle care_vars);
// An iterator over every satisfying assignment over care_vars, once each.
py::object pick_iter(const Function &f, py::handle care_vars);
// The names f depends on, as a set.
py::set support(const Function &f);
void bind_assignments(py::module_ &m);

// ---- checking jobs (check.cpp) ----

// zorle.check and zorle.equivalent.
void bind_check(py::module_ &module);

} // namespace zorle::python

namespace pybind11::detail {
// The manager of a zorle.BDD: that of its holder, or Manager::never_opened()
// for an object whose __init__ never ran, where pybind11 would hand every
// method memory that no constructor has touched.
template <>
class type_caster<zorle::python::Manager> : public type_caster_base<zorle::python::Manager> {
public:
    bool load(handle src, bool convert) {
        if (src && typeinfo != nullptr && PyObject_TypeCheck(src.ptr(), typeinfo->type) != 0 &&
            !reinterpret_cast<instance *>(src.ptr())->get_value_and_holder(typeinfo).holder_constructed()) {
            value = &zorle::python::Manager::never_opened();
            return true;
        }
        return type_caster_base<zorle::python::Manager>::load(src, convert);
    }
};

// Function arguments of pybind11's functions: a reference to the object
// itself, for an object of exactly that type.
template <>
class type_caster<zorle::python::Function> {
public:
    bool load(handle src, bool) {
        if (!zorle::python::is_function(src)) return false;
        value_ = reinterpret_cast<zorle::python::Function *>(src.ptr());
        return true;
    }
    static handle cast(const zorle::python::Function &f, return_value_policy, handle) {
        return handle(reinterpret_cast<PyObject *>(const_cast<zorle::python::Function *>(&f))).inc_ref();
    }
    static constexpr auto name = const_name("Function");
    template <typename T>
    using cast_op_type = zorle::python::Function &;
    operator zorle::python::Function &() { return *value_; }

private:
    zorle::python::Function *value_ = nullptr;
};
} // namespace pybind11::detail
