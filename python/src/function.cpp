// function.cpp -- the type zorle.Function: a Python object that holds one
// zorle::bdd.  Its operators (&, |, ^, ~, the comparisons, hash, len) are
// slots of the type, written against the C API, because they are what a
// Python client calls most: an operation costs the package's work, one
// object and a few checks.  The other methods are pybind11's, attached in
// module.cpp.
#include <new>

#include "manager.hpp"

namespace zorle::python {

// Null until bind_function has run, and every creation and exact-type test reads it. It keeps the
// reference that PyType_FromSpec returned; the module takes one of its own.
PyTypeObject *function_type = nullptr;

namespace {

Function *as_function(PyObject *o) { return reinterpret_cast<Function *>(o); }

// Sets the exception for u and v, of different managers or a closed one;
// returns nullptr.
PyObject *refuse(const Function *u, const Function *v) {
    // Callers come here after usable() has failed. A closed owner is looked for first, u's before
    // v's; if none is closed, the owners must differ. The unary slots pass a null v, and then u is
    // the closed one.
    const Function *closed = !u->owner->open() ? u : (v != nullptr && !v->owner->open() ? v : nullptr);
    if (closed != nullptr)
        PyErr_SetString(PyExc_RuntimeError, "this BDD has been closed; its functions can no longer be used");
    else
        PyErr_SetString(PyExc_ValueError, "the functions belong to different BDDs");
    return nullptr;
}

bool usable(const Function *u) { return u->owner->open(); }
// With one owner for both, a single open() test covers u and v. The owner pointer can be read even
// after close(), because each Function's reference to the Python BDD keeps the Manager alive.
bool usable(const Function *u, const Function *v) { return u->owner == v->owner && u->owner->open(); }

// A new object beside u (same manager) holding f.
PyObject *result(const Function *u, zorle::bdd &&f) {
    // tp_alloc gives zeroed memory with one reference and, for a heap type like this one, also
    // takes a reference to the type, which dealloc gives back.
    PyObject *o = function_type->tp_alloc(function_type, 0);
    if (o == nullptr) return nullptr;
    Function *r = as_function(o);
    // No C++ constructor has run on this memory, so f must be constructed in place; an assignment
    // would treat raw bytes as a live zorle::bdd.
    new (&r->f) zorle::bdd(std::move(f));
    r->owner = u->owner;
    r->bdd = u->bdd;
    Py_INCREF(r->bdd);
    return o;
}

// The order matters. f goes first, because dropping the reference to the Python BDD may destroy
// the Manager and with it the package. The type is read before tp_free, since self is gone
// afterwards, and released last.
void dealloc(PyObject *self) {
    Function *u = as_function(self);
    u->f.~bdd();
    Py_XDECREF(u->bdd);
    PyTypeObject *type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyObject *refuse_new(PyTypeObject *, PyObject *, PyObject *) {
    PyErr_SetString(
        PyExc_TypeError,
        "Functions come from a BDD (bdd.var, bdd.add_expr, bdd.true, operators), not from zorle.Function()");
    return nullptr;
}

// Python also calls these slots when only the right operand is a Function, so both types are
// tested before either cast. NotImplemented lets Python try the other operand's type and then
// raise TypeError itself.
template <class Op>
PyObject *binary(PyObject *a, PyObject *b, Op op) {
    if (Py_TYPE(a) != function_type || Py_TYPE(b) != function_type) Py_RETURN_NOTIMPLEMENTED;
    const Function *u = as_function(a), *v = as_function(b);
    if (!usable(u, v)) return refuse(u, v);
    return result(u, op(u->f, v->f));
}

PyObject *nb_and(PyObject *a, PyObject *b) {
    return binary(a, b, [](const zorle::bdd &f, const zorle::bdd &g) { return f & g; });
}
PyObject *nb_or(PyObject *a, PyObject *b) {
    return binary(a, b, [](const zorle::bdd &f, const zorle::bdd &g) { return f | g; });
}
PyObject *nb_xor(PyObject *a, PyObject *b) {
    return binary(a, b, [](const zorle::bdd &f, const zorle::bdd &g) { return f ^ g; });
}

// u.implies(v) and u.equiv(v), as fast as the operators.
PyObject *method_implies(PyObject *a, PyObject *b) {
    // NotImplemented has its special meaning only for operators; from a method it would reach the
    // caller as an ordinary value. So a wrong argument is refused here, before binary can return
    // it.
    if (Py_TYPE(b) != function_type) {
        PyErr_Format(PyExc_TypeError, "implies: expected a Function, not %s", Py_TYPE(b)->tp_name);
        return nullptr;
    }
    // Implication fails only where f is 1 and g is 0: ~1 | 0 = 0, while f = 0 gives 1 whatever g
    // is.
    return binary(a, b, [](const zorle::bdd &f, const zorle::bdd &g) { return ~f | g; });
}
PyObject *method_equiv(PyObject *a, PyObject *b) {
    if (Py_TYPE(b) != function_type) {
        PyErr_Format(PyExc_TypeError, "equiv: expected a Function, not %s", Py_TYPE(b)->tp_name);
        return nullptr;
    }
    // f ^ g is 1 where the two differ, so its complement is 1 where they agree: ~(1 ^ 1) = 1 and
    // ~(1 ^ 0) = 0.
    return binary(a, b, [](const zorle::bdd &f, const zorle::bdd &g) { return ~(f ^ g); });
}

PyObject *nb_invert(PyObject *a) {
    const Function *u = as_function(a);
    if (!usable(u)) return refuse(u, nullptr);
    return result(u, ~u->f);
}

// Without this slot Python would take the truth value from len, which counts the constant, so even
// FALSE would be true. As it stands, "if u", "not u" and "u and v" raise.
int nb_bool(PyObject *) {
    PyErr_SetString(PyExc_TypeError, "the truth value of a Function is ambiguous: compare it with bdd.true or "
                                     "bdd.false, and use &, | and ~ for and, or and not");
    return -1;
}

// ==, != are function equality; <=, <, >=, > are implication and strict
// implication (u <= v: every assignment that satisfies u satisfies v).
PyObject *richcompare(PyObject *a, PyObject *b, int op) {
    // For == and != against another type, Python falls back to identity, so u == 3 is False and
    // raises nothing. Functions of different BDDs do raise, even for ==.
    if (Py_TYPE(a) != function_type || Py_TYPE(b) != function_type) Py_RETURN_NOTIMPLEMENTED;
    const Function *u = as_function(a), *v = as_function(b);
    if (!usable(u, v)) return refuse(u, v);
    const bool equal = u->f == v->f;
    bool answer = false;
    switch (op) {
    case Py_EQ: answer = equal; break;
    case Py_NE: answer = !equal; break;
    // u implies v when no assignment satisfies u and not v. With u = x & y and v = x, u & ~v is
    // false, so u <= v; the other way x & ~(x & y) leaves x & ~y, so v <= u fails. The order is
    // partial: for two separate variables neither <= nor >= holds. Testing equal first saves
    // building a function.
    case Py_LE: answer = equal || (u->f & ~v->f).is_false(); break;
    case Py_LT: answer = !equal && (u->f & ~v->f).is_false(); break;
    case Py_GE: answer = equal || (v->f & ~u->f).is_false(); break;
    case Py_GT: answer = !equal && (v->f & ~u->f).is_false(); break;
    default: Py_RETURN_NOTIMPLEMENTED;
    }
    return PyBool_FromLong(answer ? 1 : 0);
}

Py_hash_t hash(PyObject *a) {
    const Function *u = as_function(a);
    if (!usable(u)) {
        refuse(u, nullptr);
        return -1;
    }
    // The BDD's address mixed in: the constants of two BDDs are the same
    // edges, and a dict of both would otherwise compare them.
    const auto h = static_cast<Py_hash_t>(std::hash<zorle::bdd>{}(u->f) ^
                                          (reinterpret_cast<uintptr_t>(u->owner) >> 4) * 0x9e3779b97f4a7c15ULL);
    return h == -1 ? -2 : h;
}

// len(u): the nodes of u's graph, the constant included.
Py_ssize_t length(PyObject *a) {
    const Function *u = as_function(a);
    if (!usable(u)) {
        refuse(u, nullptr);
        return -1;
    }
    return u->f.node_count();
}

PyObject *repr(PyObject *a) {
    const Function *u = as_function(a);
    // Unlike the other slots, repr answers for a closed BDD instead of raising. The constants are
    // dealt with next, as they have no top variable to name.
    if (!usable(u)) return PyUnicode_FromString("<zorle.Function of a closed BDD>");
    if (u->f.is_true()) return PyUnicode_FromString("<zorle.Function TRUE>");
    if (u->f.is_false()) return PyUnicode_FromString("<zorle.Function FALSE>");
    // Python calls this slot directly, without pybind11's translation of exceptions, so a Python
    // error thrown here must be put back as the current one. py::repr quotes the name and escapes
    // lone surrogates, which lets the text convert to UTF-8.
    try {
        const std::string text = "<zorle.Function on " +
                                 std::string(py::repr(name_to_python(variable_name(u->f.top())))) + ", " +
                                 std::to_string(u->f.node_count()) + " nodes>";
        return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    } catch (py::error_already_set &e) {
        e.restore();
        return nullptr;
    }
}

// int(u): the id of u's node, negative for a complement (dd's ids); str(u)
// is '@' and the id.
PyObject *nb_int(PyObject *a) {
    const Function *u = as_function(a);
    if (!usable(u)) return refuse(u, nullptr);
    return PyLong_FromLongLong(function_id(*u));
}

PyObject *str(PyObject *a) {
    const Function *u = as_function(a);
    if (!usable(u)) return refuse(u, nullptr);
    const std::string text = "@" + std::to_string(function_id(*u));
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

} // namespace

// Does the work of result for C++ callers, with no Function at hand to copy the owner from, and
// throws where result returns nullptr. The caller keeps its own reference to bdd; the new object
// takes another.
py::object make_function(Manager *m, PyObject *bdd, zorle::bdd f) {
    PyObject *o = function_type->tp_alloc(function_type, 0);
    if (o == nullptr) throw py::error_already_set();
    Function *r = as_function(o);
    new (&r->f) zorle::bdd(std::move(f));
    r->owner = m;
    r->bdd = bdd;
    Py_INCREF(bdd);
    return py::reinterpret_steal<py::object>(o);
}

void bind_function(py::module_ &module) {
    static PyMethodDef methods[] = {
        {"implies", method_implies, METH_O, "u.implies(v): the function u -> v."},
        {"equiv", method_equiv, METH_O, "u.equiv(v): the function u <-> v."},
        {nullptr, nullptr, 0, nullptr},
    };
    static PyType_Slot slots[] = {
        {Py_tp_methods, methods},
        {Py_tp_dealloc, reinterpret_cast<void *>(dealloc)},
        {Py_tp_new, reinterpret_cast<void *>(refuse_new)},
        {Py_tp_repr, reinterpret_cast<void *>(repr)},
        {Py_tp_str, reinterpret_cast<void *>(str)},
        {Py_nb_int, reinterpret_cast<void *>(nb_int)},
        {Py_tp_hash, reinterpret_cast<void *>(hash)},
        {Py_tp_richcompare, reinterpret_cast<void *>(richcompare)},
        {Py_nb_and, reinterpret_cast<void *>(nb_and)},
        {Py_nb_or, reinterpret_cast<void *>(nb_or)},
        {Py_nb_xor, reinterpret_cast<void *>(nb_xor)},
        {Py_nb_invert, reinterpret_cast<void *>(nb_invert)},
        {Py_nb_bool, reinterpret_cast<void *>(nb_bool)},
        {Py_mp_length, reinterpret_cast<void *>(length)},
        {Py_tp_doc, const_cast<char *>("A Boolean function of a BDD.  == is function equality (the package is "
                                       "canonical) and hash agrees with it; <= is implication.")},
        {0, nullptr},
    };
    static PyType_Spec spec = {"zorle.Function", static_cast<int>(sizeof(Function)), 0, Py_TPFLAGS_DEFAULT, slots};
    PyObject *type = PyType_FromSpec(&spec);
    if (type == nullptr) throw py::error_already_set();
    function_type = reinterpret_cast<PyTypeObject *>(type);
    module.add_object("Function", type);
}

} // namespace zorle::python
