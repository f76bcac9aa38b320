// manager.hpp -- the objects behind the Python package: Manager (the
// Python BDD, one package object of zorle.hpp, with zorle_tools.hpp's members) and Function (one zorle::bdd
// with the manager it belongs to), and the checks that turn what would be
// fatal in C into Python exceptions before any call of the package.
//
// Lifetime.  A Function holds its zorle::bdd, which is a root of the C++
// interface as long as the Function lives, and a strong reference to the
// Python BDD, so the package runs as long as any of its functions does.
// close() ends the package at once: zorle::package's destructor makes every
// zorle::bdd null, and every later use of a Function of that manager
// raises RuntimeError before it reaches the package.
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

// What BDD(...) and configure(...) accept.
struct Settings {
    int32_t block_size = ZORLE_DEFAULT_BLOCK_SIZE;
    int32_t ite_cache_size = ZORLE_DEFAULT_ITE_CACHE_SIZE;
    int32_t eax_cache_size = ZORLE_DEFAULT_EAX_CACHE_SIZE;
    int32_t tool_cache_size = zorle::options{}.extension_cache_size;
    bool reordering = false;
    int32_t reorder_threshold = 4004; // zorle::reorder_automatically's defaults
    double max_growth = 1.2;
};

// The most variables a package can have: the variable table's size, an
// int32_t, counts the constant's entry too.
constexpr int64_t kMostVariables = INT32_MAX - 1;

class Manager {
public:
    // Starts the package; RuntimeError when another manager is open.
    explicit Manager(const Settings &settings);
    // The manager of every zorle.BDD whose __init__ never ran (an object of
    // BDD.__new__ alone): one that was never opened, so that it is closed,
    // close() does nothing and everything else raises RuntimeError.
    static Manager &never_opened();
    ~Manager() { close(); }
    Manager(const Manager &) = delete;
    Manager &operator=(const Manager &) = delete;

    // Shuts the package down; every function of this manager becomes
    // unusable.  Does nothing the second time.
    void close() noexcept;
    bool open() const noexcept { return package_ != nullptr; }
    // RuntimeError unless open.
    void check_open() const;
    zorle::package &package() const { return *package_; }

    // This manager's Python object (a new reference).
    py::object handle();
    // f as a Function of this manager.
    py::object wrap(zorle::bdd f) { return make_function(this, handle().ptr(), std::move(f)); }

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

    const Settings &settings() const noexcept { return settings_; }
    // Turns automatic sifting on or off, with the threshold and growth of
    // settings; the sizes are not read.
    void configure(const Settings &settings);

private:
    Manager() = default; // never opened
    Settings settings_;
    std::unique_ptr<zorle::package> package_;
    PyObject *self_ = nullptr; // borrowed: this manager's Python object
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

// The name of variable v.
inline const char *variable_name(Zorle_Variable v) { return zorleVariableTable.table[v].name; }
// The level of variable v, 0 nearest the root.
inline int32_t level_of(Zorle_Variable v) { return zorleVariableTable.table[v].order; }

// ---- expressions (expression.cpp) ----

// The function of text, in the syntax of BDD.add_expr; SyntaxError with
// the position of the first fault, ValueError for an unknown variable.
zorle::bdd parse_expression(Manager &m, std::string_view text);
// Text that parse_expression reads back as f.
std::string format_expression(const zorle::bdd &f);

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
