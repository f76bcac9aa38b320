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
    PyObject_HEAD
    zorle::bdd f;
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

class Manager {
public:
    // Starts the package; RuntimeError when another manager is open.
    explicit Manager(const Settings &settings);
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
    // The conjunction of literals: each variable at the value given (1 or 0).
    zorle::bdd literals(std::vector<std::pair<Zorle_Variable, bool>> cube) const;

    const Settings &settings() const noexcept { return settings_; }
    // Turns automatic sifting on or off, with the threshold and growth of
    // settings; the sizes are not read.
    void configure(const Settings &settings);

private:
    Settings settings_;
    std::unique_ptr<zorle::package> package_;
    PyObject *self_ = nullptr; // borrowed: this manager's Python object
};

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

// Function arguments of pybind11's functions: a reference to the object
// itself, for an object of exactly that type.
namespace pybind11::detail {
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
