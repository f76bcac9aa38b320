// manager.cpp -- the checks of managers, functions and names, and the
// user's objects and numbers read with those checks.
#include <algorithm>
#include <climits>

#include "manager.hpp"

namespace zorle::python {

namespace {

[[noreturn]] void closed() {
    throw std::runtime_error("this BDD has been closed; its functions can no longer be used");
}

} // namespace

// The private default constructor leaves open_ false, and nothing here sets it, so this one shared
// object fails every check_open(). It is made at the first call and recognised by its address.
Manager &Manager::never_opened() {
    static Manager m;
    return m;
}

void Manager::check_open() const {
    if (open_) return;
    if (this == &never_opened())
        throw std::runtime_error("this BDD was never opened (zorle.BDD.__new__ without __init__): "
                                 "make one with zorle.BDD()");
    closed();
}

// The conversion may run the user's __fspath__, which can close this manager, so the check comes
// after it; checking first would let a closed view through.
std::string Manager::path_of(py::handle path) const {
    std::string p = path_from_python(path);
    check_open();
    return p;
}

std::pair<py::handle, py::handle> pair_of(py::handle item, const char *who) {
    if (!PyTuple_Check(item.ptr()) || PyTuple_GET_SIZE(item.ptr()) != 2)
        throw py::type_error(std::string(who) + ": items() must give (key, value) pairs, not " +
                             std::string(py::str(py::type::handle_of(item).attr("__name__"))));
    // Both handles are borrowed from the tuple, so they are good only while the caller keeps item
    // alive.
    return {PyTuple_GET_ITEM(item.ptr(), 0), PyTuple_GET_ITEM(item.ptr(), 1)};
}

int64_t saturated(py::handle value) {
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    // -1 is also a legitimate value, so only a pending exception marks a failure. An int too large
    // sets overflow and no exception: 2**70 gives INT64_MAX, -2**70 gives INT64_MIN.
    if (n == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
    if (overflow != 0) return overflow > 0 ? INT64_MAX : INT64_MIN;
    return n;
}

// Converts value again only to learn which exception fits: 2**70 raises OverflowError, while a 5
// outside the caller's range raises ValueError.
void out_of_range(py::handle value, const std::string &message) {
    int overflow = 0;
    (void)PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    PyErr_Clear();
    if (overflow == 0) throw py::value_error(message);
    PyErr_SetString(PyExc_OverflowError, message.c_str());
    throw py::error_already_set();
}

std::string int_text(py::handle value) {
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow == 0 && !(n == -1 && PyErr_Occurred() != nullptr)) return std::to_string(n);
    // Clears a possible pending error, since the Python calls below must not start with one set.
    PyErr_Clear();
    // int's own methods, not those of a subclass.
    const py::handle int_type(reinterpret_cast<PyObject *>(&PyLong_Type));
    const auto bits = int_type.attr("bit_length")(value).cast<int64_t>();
    // Keeps messages short: 2**127 has 128 bits and is written in digits, 2**128 has 129 and is
    // given by its size.
    if (bits > 128) return "an int of " + std::to_string(bits) + " bits";
    return int_type.attr("__repr__")(value).cast<std::string>();
}

double double_of(py::handle value, const std::string &message) {
    if (PyFloat_Check(value.ptr())) return PyFloat_AS_DOUBLE(value.ptr());
    const double x = PyLong_AsDouble(value.ptr());
    if (x == -1.0 && PyErr_Occurred() != nullptr) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw py::error_already_set();
        // int_text calls into Python, so the first OverflowError is dropped before the message is
        // built. An int that overflows a double has at least 1024 bits, so the message gives its
        // size: 10**400 reads "an int of 1329 bits".
        PyErr_Clear();
        PyErr_SetString(PyExc_OverflowError, (message + ", not " + int_text(value)).c_str());
        throw py::error_already_set();
    }
    return x;
}

// The first call asks pybind11 for the object and caches its pointer without owning it; a counted
// reference here would keep the Python BDD alive through its own manager. Callers get a reference
// of their own either way.
py::object Manager::handle() {
    if (self_ == nullptr) {
        py::object self = py::cast(this, py::return_value_policy::reference);
        self_ = self.ptr();
        return self;
    }
    return py::reinterpret_borrow<py::object>(self_);
}

Zorle_Variable Manager::variable(py::handle name, const char *who) const {
    check_open();
    if (!py::isinstance<py::str>(name))
        throw py::type_error(std::string(who) + ": a variable is named by a str, not " +
                             std::string(py::str(py::type::handle_of(name).attr("__name__"))));
    const Zorle_Variable v = find(name_from_python(name, who));
    // find() returns 0 for an unknown name, so 0 can never stand for a variable here.
    if (v == 0) throw py::value_error(std::string(who) + ": no variable is called " + std::string(py::repr(name)));
    return v;
}

std::string checked_name(py::handle name, const char *who) {
    if (!py::isinstance<py::str>(name))
        throw py::type_error(std::string(who) + ": a variable is named by a str, not " +
                             std::string(py::str(py::type::handle_of(name).attr("__name__"))));
    std::string text = name_from_python(name, who);
    if (text.empty()) throw py::value_error(std::string(who) + ": a variable name cannot be empty");
    if (text == "1") throw py::value_error(std::string(who) + ": '1' is the name of the package's constant");
    return text;
}

std::vector<Zorle_Variable> Manager::variables(py::handle names, const char *who) const {
    std::vector<Zorle_Variable> vars;
    // A str is itself iterable, so without this case "abc" would be read as the three names a, b
    // and c.
    if (py::isinstance<py::str>(names)) {
        vars.push_back(variable(names, who));
        return vars;
    }
    for_each_item(names, [&](py::handle name) { vars.push_back(variable(name, who)); });
    return vars;
}

zorle::bdd Manager::literals(std::vector<std::pair<Zorle_Variable, bool>> cube) const {
    // From the last level up, each step puts a literal above the cube below
    // it, a node made at once.
    std::sort(cube.begin(), cube.end(),
              [](const auto &a, const auto &b) { return level_of(a.first) > level_of(b.first); });
    zorle::bdd result = zorle::bdd::one();
    for (const auto &[v, value] : cube) {
        const zorle::bdd x = package().var(v);
        result = value ? (x & result) : (~x & result);
    }
    return result;
}

Manager &owner_of(const Function &f) {
    if (!f.owner->open()) closed();
    return *f.owner;
}

Manager &owner_of(const Function &f, const Function &g) {
    Manager &m = owner_of(f);
    // f's manager is known to be open by now, so g's is tested only when it differs; a closed one
    // is reported before the mismatch.
    if (g.owner != &m) {
        if (!g.owner->open()) closed();
        throw py::value_error("the functions belong to different BDDs");
    }
    return m;
}

void check_member(const Manager &m, const Function &f, const char *who) {
    if (f.owner != &m) {
        if (!f.owner->open()) closed();
        throw py::value_error(std::string(who) + ": the function belongs to another BDD");
    }
    // Reached only when f belongs to m, so this one check covers them both.
    m.check_open();
}

py::str text_to_python(const std::string &text) {
    // A byte that is not valid UTF-8 becomes a lone surrogate, 0xff turning into U+DCFF, and
    // text_from_python turns it back into the same byte.
    PyObject *s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (s == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

std::string text_from_python(py::handle text) {
    PyObject *bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
    if (bytes == nullptr) throw py::error_already_set();
    const py::bytes owned = py::reinterpret_steal<py::bytes>(bytes);
    return owned;
}

py::str name_to_python(const char *name) { return text_to_python(name); }

std::string name_from_python(py::handle name, const char *who) {
    std::string text = text_from_python(name);
    // A name passed on as a C string would end at the NUL, so two different names could become
    // one.
    if (text.find('\0') != std::string::npos)
        throw py::value_error(std::string(who) + ": a variable name cannot hold a NUL character");
    return text;
}

std::string path_from_python(py::handle path) {
    // os.fsencode accepts str, bytes and os.PathLike and returns bytes, which the cast copies
    // unchanged.
    const py::object encoded = py::module_::import("os").attr("fsencode")(path);
    return encoded.cast<std::string>();
}

} // namespace zorle::python
