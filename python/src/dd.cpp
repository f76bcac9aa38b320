// dd.cpp -- the names and conventions of dd's BDD managers, so that a
// script written for dd runs on zorle.BDD: apply with every operator name
// and its unary and ternary forms, add_var, var_levels, membership, succ,
// find_or_add, quantify, the integer ids of nodes (int(u), str(u),
// _add_int), the reference count u.ref, the successors u.low and u.high of
// the node itself, copy into another BDD, and refusing pickle.  The keys of
// configure and statistics that dd knows are in module.cpp's settings and
// statistics, through dd_setting and dd_statistics here.
#include <cmath>
#include <unordered_set>

#include "manager.hpp"

namespace zorle::python {

namespace {

// Gives a reference into the Python object itself, without taking a count, so it holds only while
// the caller keeps h alive. The cast is unchecked, which is why is_function has to come first.
const Function &function_argument(py::handle h, const char *who) {
    if (!is_function(h))
        throw py::type_error(std::string(who) + ": expected a Function, not " +
                             std::string(py::str(py::type::handle_of(h).attr("__name__"))));
    return *reinterpret_cast<const Function *>(h.ptr());
}

std::string type_name(py::handle h) { return py::str(py::type::handle_of(h).attr("__name__")); }

// ---- apply ----

enum class Op { Not, And, Or, Xor, Implies, Equiv, Diff, Ite };

struct OpName {
    const char *name;
    Op op;
};
// Spellings map many to one onto Op. The lookup in apply runs through the whole table without
// stopping, so each spelling must stay unique: of two equal ones the later would win.
constexpr OpName kOps[] = {
    {"not", Op::Not},         {"!", Op::Not},      {"~", Op::Not},      {"and", Op::And},
    {"&", Op::And},           {"/\\", Op::And},    {"or", Op::Or},      {"|", Op::Or},
    {"\\/", Op::Or},          {"xor", Op::Xor},    {"^", Op::Xor},      {"#", Op::Xor},
    {"implies", Op::Implies}, {"=>", Op::Implies}, {"->", Op::Implies}, {"equiv", Op::Equiv},
    {"<=>", Op::Equiv},       {"<->", Op::Equiv},  {"diff", Op::Diff},  {"-", Op::Diff},
    {"ite", Op::Ite},
};

// The number of functions an operator takes: 1 for Not, 3 for Ite and 2 for the rest. apply both
// requires and limits its arguments by it.
int arity(Op op) { return op == Op::Not ? 1 : op == Op::Ite ? 3 : 2; }

// Checks in a fixed order: the operator's type, its name, the number of arguments, then each
// argument's type and BDD. Only then is anything computed, so a bad call raises before a node is
// made.
py::object apply(Manager &m, py::handle op_handle, py::handle u, py::handle v, py::handle w) {
    static const char who[] = "apply";
    if (!py::isinstance<py::str>(op_handle))
        throw py::type_error("apply: the operator is a str, not " + type_name(op_handle));
    const std::string name = op_handle.cast<std::string>();
    const OpName *found = nullptr;
    for (const OpName &o : kOps)
        if (name == o.name) found = &o;
    if (found == nullptr)
        throw py::value_error("apply: unknown operator " + std::string(py::repr(op_handle)) +
                              "; the operators are not (!, ~), and (&, /\\), or (|, \\/), xor (^, #), implies "
                              "(=>, ->), equiv (<=>, <->), diff (-) and ite");
    const int n = arity(found->op);
    const py::handle args[3] = {u, v, w};
    // Slots below n must be filled and slots from n on must be None. For "and" with v left out, i
    // = 1 gives "takes 2 functions, given 1"; for "not" with v present, i = 1 gives "takes 1
    // function, given more".
    for (int i = 0; i < 3; ++i) {
        if (i < n && args[i].is_none())
            throw py::type_error("apply: " + name + " takes " + std::to_string(n) +
                                 (n == 1 ? " function" : " functions") + ", given " + std::to_string(i));
        if (i >= n && !args[i].is_none())
            throw py::type_error("apply: " + name + " takes " + std::to_string(n) +
                                 (n == 1 ? " function" : " functions") + ", given more");
    }
    // These pointers borrow from the caller's argument objects, which outlive the call; slots past
    // n stay null, and the cases below read no more than arity(op) of them.
    const Function *f[3] = {};
    for (int i = 0; i < n; ++i) {
        f[i] = &function_argument(args[i], who);
        check_member(m, *f[i], who);
    }
    // Operators without a direct counterpart are built from complement and the basic ones: implies
    // as ~f | g, equiv as the complement of xor, diff as f & ~g. A new Op needs a case here, an
    // arity and its names in kOps.
    switch (found->op) {
    case Op::Not: return m.wrap(~f[0]->f);
    case Op::And: return m.wrap(f[0]->f & f[1]->f);
    case Op::Or: return m.wrap(f[0]->f | f[1]->f);
    case Op::Xor: return m.wrap(f[0]->f ^ f[1]->f);
    case Op::Implies: return m.wrap(~f[0]->f | f[1]->f);
    case Op::Equiv: return m.wrap(~(f[0]->f ^ f[1]->f));
    case Op::Diff: return m.wrap(f[0]->f & ~f[1]->f);
    case Op::Ite: return m.wrap(zorle::ite(f[0]->f, f[1]->f, f[2]->f));
    }
    throw std::logic_error("unknown operator");
}

// ---- node ids ----
// A node's id is its address over 8, which no other live node shares and
// which stays while the node lives (a reordering keeps the nodes that
// functions hold in place); the constant's is 1.  A complement is the
// negative id.

int64_t node_id(const Zorle_Node *n) {
    // Variable 0 marks the constant node. Its id is fixed at 1 instead of following from its
    // address, so from_id has to treat 1 apart.
    if (n->variable == 0) return 1;
    // The shift drops three address bits, which are zero for nodes aligned to 8 bytes, so from_id
    // can shift back without loss: address 4096 gives id 512, and 512 << 3 is 4096 again.
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(n) >> 3);
}

// The sign carries the complement mark, so u and ~u differ only in sign: with a node id of 512
// they are 512 and -512. The constants are 1 for TRUE and -1 for FALSE.
int64_t id_of(Zorle_Edge e) {
    const int64_t id = node_id(e.node);
    return e.mark != 0 ? -id : id;
}

// The nodes in the unique table, gathered when it may have changed since
// the last time: a node made, a collection or a reordering since then.
class TableNodes {
public:
    // Tells whether n is the address of a node in the table. n is only hashed and compared, never
    // dereferenced, so from_id can ask about an address made from any integer. A rebuild walks the
    // whole table; while the key is unchanged, a call costs one lookup.
    bool contains(const Zorle_Node *n) {
        zorle_reorder_stats r;
        zorle_reorder_statistics(&r);
        // The counters catch nodes added, collected or moved by a reordering; the size and the
        // table's address catch a table that was replaced.
        const Key now{Zorle_NodeTableAdd(), Zorle_NodeTableGarbage(), r.reorderings, Zorle_NodeTableSize(),
                      zorleNodeTable.table};
        if (!(now == key_)) {
            nodes_.clear();
            for (int32_t b = 1; b < zorleNodeTable.size; ++b)
                for (const Zorle_Node *p = zorleNodeTable.table[b]; p != nullptr; p = p->next) nodes_.insert(p);
            // Set only after the set is filled: if an insertion throws, the old key stays and the
            // half-filled set is not taken for a complete one.
            key_ = now;
        }
        return nodes_.count(n) != 0;
    }

private:
    // No table has a size of -1, so the default key differs from the first real one and the first
    // call fills the set.
    struct Key {
        int32_t made = -1, collections = -1;
        int64_t reorderings = -1;
        int32_t size = -1;
        Zorle_Node **table = nullptr;
        bool operator==(const Key &) const = default;
    };
    Key key_;
    std::unordered_set<const Zorle_Node *> nodes_;
};
// One cache serves the whole process, since the node table is global and shared by all managers.
// Being in it therefore does not show which BDD a node belongs to; from_id checks that by the
// variable's level.
TableNodes table_nodes;

// The inverse of id_of: splits the id into sign and magnitude, turns the magnitude back into an
// address, and reads the node there only once the table is known to hold it. Bools are refused
// explicitly because Python's bool is a subclass of int.
py::object from_id(Manager &m, py::handle id_handle) {
    if (!py::isinstance<py::int_>(id_handle) || py::isinstance<py::bool_>(id_handle))
        throw py::type_error("_add_int: the id is an int, not " + type_name(id_handle));
    m.check_open();
    const int64_t id = saturated(id_handle);
    // The code after each none() relies on out_of_range throwing; if it returned, the lines below
    // would go on with an id already refused.
    const auto none = [&] {
        out_of_range(id_handle, "_add_int: no node of this BDD has the id " + int_text(id_handle));
    };
    // Zero is no node's id, and the two extremes are refused as ids beyond the range. Excluding
    // INT64_MIN also keeps the negation on the next line from overflowing.
    if (id == 0 || id == INT64_MIN || id == INT64_MAX) none();
    const uint64_t magnitude = static_cast<uint64_t>(id < 0 ? -id : id);
    const unsigned char mark = id < 0 ? 1 : 0;
    // The constant's id does not come from its address, so it must be answered before the shift: 1
    // gives TRUE and -1, with the mark set, gives FALSE.
    if (magnitude == 1) return m.wrap(zorle::bdd(Zorle_Edge{zorle::bdd::one().edge().node, mark}));
    // Without this bound the shift could lose high bits and land on a different address: with
    // 64-bit pointers 2^61 << 3 wraps to 0.
    if (magnitude > (UINTPTR_MAX >> 3)) none();
    const auto *n = reinterpret_cast<const Zorle_Node *>(static_cast<uintptr_t>(magnitude << 3));
    // Must come before the first read through n, which until here is just a number from the
    // caller.
    if (!table_nodes.contains(n)) none();
    const Zorle_Variable v = n->variable;
    // The node exists, but its variable has no level within this BDD's order, so wrapping it here
    // would tie it to the wrong manager.
    if (m.level(v) < 0 || m.level(v) >= m.var_count())
        throw py::value_error("_add_int: the node of id " + int_text(id_handle) + " belongs to another BDD");
    const Zorle_Edge e{const_cast<Zorle_Node *>(n), mark};
    // A node in the table that no function holds may be obsolete until the
    // next collection: it is made fresh again, with the nodes below it.
    if (Zorle_isOK(e) == 0) Zorle_Fresh(e);
    return m.wrap(zorle::bdd(e));
}

// ---- the graph, as dd gives it ----

// The successors of u's node itself, without u's complement: dd's low and
// high.
py::object successor(const Function &u, bool high) {
    Manager &m = owner_of(u);
    // A constant node has no successors; this also keeps the edges below from being read on it.
    if (u.f.is_constant()) return py::none();
    const Zorle_Node *n = u.f.edge().node;
    // Each edge keeps its own mark, while u's mark is ignored, so u and ~u give the same low and
    // high. To get the real cofactors of a complemented u, the caller must complement both.
    return m.wrap(zorle::bdd(high ? n->thenEdge : n->elseEdge));
}

py::tuple succ(Manager &m, const Function &u) {
    check_member(m, u, "succ");
    // Constants count as lying one level below the last variable: with 3 variables the result is
    // (3, None, None). find_or_add uses the same convention.
    if (u.f.is_constant()) return py::make_tuple(m.var_count(), py::none(), py::none());
    return py::make_tuple(m.level(u.f.top()), successor(u, false), successor(u, true));
}

// At a level, or at the level of a variable named.
py::object find_or_add(Manager &m, py::handle level_handle, const Function &low, const Function &high) {
    static const char who[] = "find_or_add";
    const bool named = py::isinstance<py::str>(level_handle);
    if (!named && (!py::isinstance<py::int_>(level_handle) || py::isinstance<py::bool_>(level_handle)))
        throw py::type_error("find_or_add: the level is an int or a variable's name, not " + type_name(level_handle));
    check_member(m, low, who);
    check_member(m, high, who);
    const int32_t n = m.var_count();
    // An int beyond 64 bits is clamped rather than wrapped, so it fails the range check below
    // instead of passing as some small level.
    const int64_t level = named ? m.level(m.variable(level_handle, who)) : saturated(level_handle);
    if (level < 0 || level >= n)
        out_of_range(level_handle,
                     "find_or_add: level " + int_text(level_handle) + " is not one of 0 .. " + std::to_string(n - 1));
    // Both successors must start strictly below the new node, or x would not be the top variable
    // of the result. With n = 3 and level 1, a function whose top is at level 1 is refused, one at
    // level 2 is accepted, and a constant counts as level 3 and passes.
    for (const Function *f : {&low, &high}) {
        const int32_t below = f->f.is_constant() ? n : m.level(f->f.top());
        if (below <= level)
            throw py::value_error("find_or_add: the " + std::string(f == &low ? "low" : "high") +
                                  " function lies at level " + std::to_string(below) + ", not below level " +
                                  std::to_string(level));
    }
    const zorle::bdd x = m.package().var(m.at_level(static_cast<int32_t>(level)));
    // Building through ite keeps the diagram reduced: when low and high are the same function the
    // result is that function, with no node at the level asked for.
    return m.wrap(zorle::ite(x, high.f, low.f));
}

// The Function objects of the process that hold u's node.
int64_t references(const Function &u) {
    owner_of(u);
    int64_t count = 0;
    // Compares nodes and not marks, so holders of u and of ~u are counted together. The scan
    // covers all root edges, so the cost grows with the number of functions held in the process.
    for (const Zorle_Edge e : zorle::detail::root_edges()) count += e.node == u.f.edge().node ? 1 : 0;
    return count;
}

// ---- between BDDs ----

// u, a function of any open BDD (this one, other, or a third), as a
// function of other: each variable put in place of the variable of its
// name, which other gets, last in its order, when it lacks it.
py::object copy(Manager &m, const Function &u, Manager &other) {
    m.check_open();
    other.check_open();
    Manager &source = owner_of(u);
    // With the same manager on both sides no renaming is needed, and the function is wrapped again
    // as it is.
    if (&source == &other) return other.wrap(u.f);
    const std::vector<Zorle_Variable> support = zorle::support(u.f);
    std::vector<std::string> names;
    // names[i] belongs to support[i], and the substitution loop below relies on that pairing. The
    // strings are copies, independent of the variable table that declare may extend.
    for (const Zorle_Variable v : support) names.emplace_back(variable_name(v));
    // Has to run before the loop, where find must know every name. For u = a & b and an other that
    // has only b, a is declared after b, and compose then builds the result in the order b, a.
    other.declare(names);
    if (support.empty()) return other.wrap(u.f);
    zorle::substitution s;
    for (size_t i = 0; i < support.size(); ++i) s.set(support[i], other.package().var(other.find(names[i])));
    return other.wrap(zorle::compose(u.f, s));
}

} // namespace

// ---- settings and figures of dd's keys ----

namespace {
// The keys of dd's configure that change nothing here: kept and returned.
constexpr const char *kKeptKeys[] = {"garbage_collection", "max_memory",     "loose_up_to",
                                     "max_cache_soft",     "max_cache_hard", "min_hit"};

// Accepts an int from 0 to most and throws otherwise, so a caller's assignment happens only with a
// value in range. Bools are refused although Python counts them as ints.
int64_t count_setting(py::handle value, const char *key, int64_t most) {
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
        throw py::type_error(std::string(key) + " must be an int");
    const int64_t n = saturated(value);
    if (n < 0 || n > most)
        out_of_range(value,
                     std::string(key) + " must be from 0 to " + std::to_string(most) + ", not " + int_text(value));
    return n;
}
} // namespace

// Returns true when the key was taken and false when it is none of these, leaving the unknown key
// to the caller. A bad value throws before anything is stored.
bool dd_setting(Manager &m, Settings &s, const std::string &key, py::handle value) {
    if (key == "max_swaps") {
        s.max_swaps = count_setting(value, "max_swaps", INT64_MAX);
        return true;
    }
    if (key == "max_vars") {
        // The bound INT32_MAX makes the narrowing lossless: 2147483647 is stored as it is, and
        // 2147483648 is refused by count_setting.
        s.max_vars = static_cast<int32_t>(count_setting(value, "max_vars", INT32_MAX));
        return true;
    }
    for (const char *kept : kKeptKeys)
        if (key == kept) {
            // The only kept key whose value is checked; the others are stored with whatever object
            // they are given.
            if (key == "garbage_collection" && !py::isinstance<py::bool_>(value))
                throw py::type_error("garbage_collection must be a bool");
            // Goes into m directly and not into s, unlike max_swaps and max_vars above.
            m.kept_settings()[py::str(key)] = value;
            return true;
        }
    return false;
}

void dd_settings(Manager &m, py::dict &d) {
    zorle_reorder_options defaults;
    zorle_reorder_defaults(&defaults);
    // A negative value means not set, and the library's default is reported in its place; 0 is a
    // setting of its own and is reported as 0.
    d["max_swaps"] = m.settings().max_swaps >= 0 ? m.settings().max_swaps : defaults.max_swaps;
    d["max_vars"] = m.settings().max_vars >= 0 ? m.settings().max_vars : defaults.max_variables;
    const py::dict kept = m.kept_settings();
    for (const char *name : kKeptKeys) {
        const py::str key(name);
        // A key that was never configured is still listed, as True for garbage_collection and None
        // for the rest, so the dict has the same keys whatever was set.
        if (kept.contains(key))
            d[key] = kept[key];
        else
            d[key] = std::string(name) == "garbage_collection" ? py::object(py::bool_(true)) : py::object(py::none());
    }
}

// Mixes two scopes: variables, nodes and reorderings are those of m, while the peaks, memory,
// unique table and cache figures come from global tables that all managers of the process share.
void dd_statistics(Manager &m, py::dict &d) {
    const int64_t nodes = nodes_of(m);
    d["n_vars"] = m.var_count();
    d["n_nodes"] = nodes;
    d["peak_nodes"] = Zorle_NodeTableMax();
    d["peak_live_nodes"] = Zorle_NodeTableMax();
    d["reordering_time"] = m.reordering_seconds();
    d["n_reorderings"] = m.reorderings();
    const int64_t size = Zorle_NodeTableSize();
    // An estimate summed from entry counts and struct sizes: nodes generated, bucket pointers, the
    // two operation caches and the variable table. The counts are widened to 64 bits before
    // multiplying, so large tables do not overflow 32 bits.
    const auto bytes =
        static_cast<int64_t>(zorleNodeTable.generated) * static_cast<int64_t>(sizeof(Zorle_Node)) +
        (size + 1) * static_cast<int64_t>(sizeof(Zorle_Node *)) +
        static_cast<int64_t>(zorleIteCache.size) * static_cast<int64_t>(sizeof(Zorle_IteEntry)) +
        static_cast<int64_t>(zorleEAxCache.size) * static_cast<int64_t>(sizeof(Zorle_EAxEntry)) +
        static_cast<int64_t>(zorleVariableTable.size) * static_cast<int64_t>(sizeof(Zorle_VariableEntry));
    d["mem"] = bytes;
    d["unique_size"] = size;
    d["unique_used_fraction"] = static_cast<double>(Zorle_ListUsed()) / static_cast<double>(size);
    // The share of buckets in use if N nodes were spread at random over S buckets, where about
    // e^(-N/S) stay empty. For N = S that is 1 - 1/e, about 0.63; a unique_used_fraction well
    // below it points to uneven hashing.
    d["expected_unique_used_fraction"] =
        1.0 - std::exp(-static_cast<double>(Zorle_NodeTableNum()) / static_cast<double>(size));
    int64_t used = 0;
    const auto *entries = static_cast<const Zorle_IteEntry *>(zorleIteCache.table);
    // Reads each cache entry, so asking for statistics takes time in proportion to the cache size.
    for (int32_t i = 0; i < zorleIteCache.size; ++i) used += entries[i].ok != 0 ? 1 : 0;
    const int64_t lookups = zorleIteCache.search, hits = Zorle_IteCacheFind(), collisions = Zorle_IteCacheOverwrite();
    // Each lookup that missed is counted as one insertion; insertions are derived here and not
    // counted by themselves.
    const int64_t insertions = lookups - hits;
    d["cache_size"] = zorleIteCache.size;
    d["cache_used_fraction"] = static_cast<double>(used) / static_cast<double>(zorleIteCache.size);
    d["cache_lookups"] = lookups;
    d["cache_hits"] = hits;
    d["cache_insertions"] = insertions;
    d["cache_collisions"] = collisions;
    // Entries put in that were neither overwritten nor are still there. With 100 lookups, 60 hits,
    // 10 collisions and 25 entries in use: 40 insertions, less 10, less 25, gives 5. The clamp
    // keeps the figure from going negative when the counters do not line up.
    d["cache_deletions"] = std::max<int64_t>(0, insertions - collisions - used);
}

// ---- registration ----

void bind_dd_manager(py::class_<Manager> &bdd) {
    // The arguments are taken as plain handles, so that a wrong type reaches apply and gets its
    // message instead of pybind11's overload error.
    bdd.def(
           "apply",
           [](Manager &m, py::handle op, py::handle u, py::handle v, py::handle w) { return apply(m, op, u, v, w); },
           py::arg("op"), py::arg("u"), py::arg("v") = py::none(), py::arg("w") = py::none(),
           "apply(op, u), apply(op, u, v) or apply('ite', f, g, h), with dd's operator names.")
        .def(
            "add_var",
            [](Manager &m, py::handle name, py::handle level) {
                m.check_open();
                const std::string text = checked_name(name, "add_var");
                // -1 tells Manager::add_var to put the variable last.
                int64_t at = -1;
                if (!level.is_none()) {
                    if (!py::isinstance<py::int_>(level) || py::isinstance<py::bool_>(level))
                        throw py::type_error("add_var: the level is an int or None, not " + type_name(level));
                    at = saturated(level);
                    // The upper bound is included, unlike in find_or_add: with 3 variables, levels
                    // 0 to 3 are valid and 3 places the new one after the last.
                    if (at < 0 || at > m.var_count())
                        out_of_range(level, "add_var: level " + int_text(level) + " is not one of 0 .. " +
                                                std::to_string(m.var_count()));
                }
                return m.add_var(text, at);
            },
            py::arg("var"), py::arg("level") = py::none(),
            "Declares a variable (at level, else last) and returns its index, in the order of declaration.")
        .def_property_readonly(
            "var_levels",
            [](const Manager &m) {
                m.check_open();
                py::dict d;
                for (const Zorle_Variable v : m.vars()) d[name_to_python(variable_name(v))] = m.level(v);
                return d;
            },
            "A dict of the variables' names to their levels.")
        .def("__contains__",
             [](const Manager &m, py::handle item) {
                 m.check_open();
                 // find gives 0 for a name that is not declared, so an unknown name is simply
                 // False.
                 if (py::isinstance<py::str>(item)) return m.find(name_from_python(item, "in")) != 0;
                 if (is_function(item)) {
                     // A Function of another BDD does not give False: check_member raises, and the
                     // line after it is reached only by a member.
                     check_member(m, function_argument(item, "in"), "in");
                     return true;
                 }
                 throw py::type_error("in: a BDD holds variable names and Functions, not " + type_name(item));
             })
        .def("succ", &succ, py::arg("u"), "(level, low, high) of u's node, as u.level, u.low and u.high.")
        .def("find_or_add", &find_or_add, py::arg("level"), py::arg("low"), py::arg("high"),
             "The function of the node at level with successors low and high.")
        .def(
            "quantify",
            [](Manager &m, const Function &u, py::handle qvars, bool forall) {
                check_member(m, u, "quantify");
                const std::vector<Zorle_Variable> vars = m.variables(qvars, "quantify");
                // The quantified variables are passed as one cube, so they are all removed in a
                // single operation; without forall the quantifier is existential.
                const zorle::bdd set = zorle::cube(m.package(), std::span<const Zorle_Variable>(vars));
                return m.wrap(forall ? zorle::forall(u.f, set) : zorle::exists(u.f, set));
            },
            py::arg("u"), py::arg("qvars"), py::arg("forall") = false)
        .def("_add_int", &from_id, py::arg("i"), "The function of a node id, as int(u) gives it.")
        .def("copy", &copy, py::arg("u"), py::arg("other"),
             "u as a function of other, by the names of its variables (other declares those it lacks).")
        .def("__reduce__", [](const Manager &) -> py::object {
            // pickle gets here through object.__reduce_ex__, which calls an overridden __reduce__,
            // so the attempt ends with this advice.
            throw py::type_error("a zorle.BDD cannot be pickled: dump its functions to a file (bdd.dump) and load "
                                 "them into another BDD (bdd.load)");
        });
}

void bind_dd_function() {
    function_property(
        "low", [](const Function &u) { return successor(u, false); },
        "dd's low: the else successor of u's node, without u's complement; None for a constant.");
    function_property(
        "high", [](const Function &u) { return successor(u, true); },
        "dd's high: the then successor of u's node, without u's complement; None for a constant.");
    function_property("ref", &references, "The Function objects that hold u's node.");
    function_property(
        "node",
        [](const Function &u) {
            owner_of(u);
            return function_id(u);
        },
        "int(u), as dd names it.");
    // u.bdd is the reference the Function itself holds; borrowing adds one for the caller, where
    // stealing would give away the Function's own.
    function_property(
        "manager", [](const Function &u) { return py::reinterpret_borrow<py::object>(u.bdd); },
        "u.bdd, as dd names it too.");
    function_method("__reduce__", [](const Function &) -> py::object {
        throw py::type_error("a zorle.Function cannot be pickled: dump it to a file (bdd.dump) and load it into "
                             "a BDD (bdd.load)");
    });
}

// Lies outside the unnamed namespace so that other sources can use the same id that from_id reads
// back.
int64_t function_id(const Function &u) { return id_of(u.f.edge()); }

} // namespace zorle::python
