// module.cpp -- the extension module zorle._zorle: the classes BDD and
// Function and what they do, checked here so that no Python argument
// reaches a fatal path of the package.  The package zorle (__init__.py)
// re-exports them and adds the Graphviz output.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <pybind11/stl.h>

#include "manager.hpp"

namespace zorle::python {

namespace {

// ---- settings ----

int32_t size_setting(py::handle value, const char *key, int64_t least) {
    // Python's bool is a subclass of int, so True would pass the first test as 1; the second test
    // turns it away.
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
        throw py::type_error(std::string(key) + " must be an int");
    // The int is brought into an int64_t first, so the range test below works on a plain machine
    // number however large the Python int is.
    const int64_t n = saturated(value);
    // The lower bound comes from the caller: 2 for block_size, 1 for most caches and the
    // threshold, 0 for eax_cache_size and workers. The line after this test relies on out_of_range
    // throwing.
    if (n < least || n > INT32_MAX)
        out_of_range(value, std::string(key) + " must be from " + std::to_string(least) + " to 2147483647, not " +
                                int_text(value));
    // The cast loses nothing, because n has just been held to least .. INT32_MAX.
    return static_cast<int32_t>(n);
}

// A reordering method by its name; ValueError names the methods.
zorle_reorder_method method_of(py::handle value, const char *who) {
    // The type is tested before the cast, so that a wrong type gives a TypeError with the caller's
    // own wording. The caller passes in who the text that opens the message, such as "reorder:
    // method".
    if (!py::isinstance<py::str>(value)) throw py::type_error(std::string(who) + " must be a method's name, a str");
    const std::string name = value.cast<std::string>();
    zorle_reorder_method m = ZORLE_REORDER_SIFT;
    // The parser reports success with a nonzero result and then m holds the method found. The sift
    // that m starts with is a mere initial value; on failure m is not returned.
    if (zorle_reorder_method_parse(name.c_str(), &m) != 0) return m;
    std::string names;
    for (int i = 0; i < ZORLE_REORDER_METHODS; ++i)
        names += std::string(i == 0 ? "" : ", ") + zorle_reorder_method_name(static_cast<zorle_reorder_method>(i));
    // The names come from the package's own table, so the message follows the methods that the
    // package has. The user's value is shown by its repr, quotes included.
    throw py::value_error(std::string(who) + ": no method " + std::string(py::repr(value)) + "; the methods: " + names);
}

// Reads the keywords of BDD(...) (sizes allowed) or configure(...) of m
// (dd's keys too) into s.
void read_settings(Settings &s, const py::kwargs &kwargs, bool sizes, const char *who, Manager *m = nullptr) {
    // Each accepted keyword is stored in s at once, so an exception in the middle leaves s partly
    // filled. Both callers pass a Settings of their own and hand it to the manager after this loop
    // has ended without an exception.
    for (const auto &[key_handle, value] : kwargs) {
        const std::string key = key_handle.cast<std::string>();
        // The size keys are tested together with the flag, so in configure() they fall through the
        // whole chain to dd_setting, and to the unknown setting error if that does not take them.
        if (sizes && key == "block_size")
            s.block_size = size_setting(value, "block_size", 2);
        else if (sizes && key == "ite_cache_size")
            s.ite_cache_size = size_setting(value, "ite_cache_size", 1);
        else if (sizes && key == "eax_cache_size")
            s.eax_cache_size = size_setting(value, "eax_cache_size", 0);
        else if (sizes && key == "tool_cache_size")
            s.tool_cache_size = size_setting(value, "tool_cache_size", 1);
        else if (sizes && key == "workers")
            s.workers = size_setting(value, "workers", 0);
        else if (sizes && key == "growth") {
            // Only a real bool is accepted here. An int such as 1 or 0 is refused and not read as
            // a truth value.
            if (!py::isinstance<py::bool_>(value)) throw py::type_error("growth must be a bool");
            s.growth = value.cast<bool>();
        } else if (sizes && key == "memory") {
            if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
                throw py::type_error("memory must be an int (bytes)");
            const int64_t n = saturated(value);
            // INT64_MAX itself is refused, since it is also what a clamped conversion yields for
            // every larger int. The largest value accepted is therefore 9223372036854775806, the
            // one the message names.
            if (n < 0 || n == INT64_MAX)
                out_of_range(value, "memory must be from 0 (the default limit) to 9223372036854775806 bytes, not " +
                                        int_text(value));
            s.memory = n;
        } else if (key == "reordering") {
            if (!py::isinstance<py::bool_>(value)) throw py::type_error("reordering must be a bool");
            s.reordering = value.cast<bool>();
        } else if (key == "reorder_threshold")
            s.reorder_threshold = size_setting(value, "reorder_threshold", 1);
        else if (key == "reorder_method")
            s.reorder_method = method_of(value, "reorder_method");
        else if (key == "max_growth") {
            // Ints are welcome here as well as floats, so max_growth=2 works like 2.0.
            if (!py::isinstance<py::float_>(value) && !py::isinstance<py::int_>(value))
                throw py::type_error("max_growth must be a number");
            // One text serves both as the message handed to double_of and as the one thrown below,
            // so the rule reads the same whichever step refuses the value.
            static const char rule[] = "max_growth must be a finite number of at least 1";
            const double g = double_of(value, rule);
            // The comparison is written as a negation because NaN compares false with everything:
            // !(NaN >= 1.0) is true and NaN is refused. Infinity passes that half and is caught by
            // isfinite. Exactly 1.0 is allowed.
            if (!(g >= 1.0) || !std::isfinite(g)) throw py::value_error(rule);
            s.max_growth = g;
        } else if (m == nullptr || !dd_setting(*m, s, key, value))
            throw py::type_error(std::string(who) + ": unknown setting " + std::string(py::repr(key_handle)));
    }
}

// Builds a snapshot: the values are converted to Python objects here, so later changes to the
// manager's settings do not show in a dict already returned. configure() depends on this to give
// back the settings as they were.
py::dict settings_dict(Manager &m) {
    const Settings &s = m.settings();
    py::dict d;
    d["block_size"] = s.block_size;
    d["ite_cache_size"] = s.ite_cache_size;
    d["eax_cache_size"] = s.eax_cache_size;
    d["tool_cache_size"] = s.tool_cache_size;
    d["growth"] = s.growth;
    d["memory"] = s.memory;
    d["reordering"] = s.reordering;
    d["reorder_threshold"] = s.reorder_threshold;
    d["max_growth"] = s.max_growth;
    d["workers"] = s.workers;
    // The method goes out under its name, the same form that method_of reads, so the value can be
    // given back as reorder_method.
    d["reorder_method"] = zorle_reorder_method_name(s.reorder_method);
    dd_settings(m, d);
    return d;
}

// ---- functions ----

const Function &as_function(py::handle h, const char *who) {
    // This test is what makes the cast below valid: the Python object itself is read as a
    // Function, so an object of another type must not get past here.
    if (!is_function(h))
        throw py::type_error(std::string(who) + ": expected a Function, not " +
                             std::string(py::str(py::type::handle_of(h).attr("__name__"))));
    // The result refers into the Python object and lives no longer than it does. Callers that keep
    // the function beyond the current item copy its f.
    return *reinterpret_cast<const Function *>(h.ptr());
}

// The cofactor of u itself (complement applied), None for a constant.
py::object cofactor(const Function &u, bool high) {
    // The owner is fetched before u.f is looked at, for a constant too, so whatever owner_of
    // refuses is refused in both cases.
    Manager &m = owner_of(u);
    if (u.f.is_constant()) return py::none();
    // For u = not x, the high cofactor is the constant false and the low one the constant true.
    return m.wrap(high ? u.f.high() : u.f.low());
}

// ---- quantification and substitution ----

zorle::bdd cube_of(Manager &m, const std::vector<Zorle_Variable> &vars) {
    return zorle::cube(m.package(), std::span<const Zorle_Variable>(vars));
}

py::object quantify(Manager &m, py::handle names, const Function &u, bool exists, const char *who) {
    // Membership is settled before the names are looked up, so a function that does not belong to
    // m is reported ahead of any trouble with the names.
    check_member(m, u, who);
    const std::vector<Zorle_Variable> vars = m.variables(names, who);
    // The set of variables is passed to the package as their conjunction. It stays in a named bdd
    // until the operation has returned.
    const zorle::bdd set = cube_of(m, vars);
    // With u = x and y and the name x, exists gives y, since x may be chosen true, and forall
    // gives the constant false, since u fails where x is false.
    return m.wrap(exists ? zorle::exists(u.f, set) : zorle::forall(u.f, set));
}

// let: bools restrict (one cached pass over a cube of literals), then
// functions and names are put in place of their variables at once (a
// single one through composition, several through vector composition).
py::object let(Manager &m, py::handle mapping, const Function &u) {
    static const char who[] = "let";
    check_member(m, u, who);
    // Anything with an items attribute is taken as a mapping, not just a dict, so that users' own
    // mapping types work.
    if (!py::isinstance<py::dict>(mapping) && !py::hasattr(mapping, "items"))
        throw py::type_error("let: expected a mapping of variable names to bools, functions or names");
    std::vector<std::pair<Zorle_Variable, bool>> fixed;
    std::vector<std::pair<Zorle_Variable, zorle::bdd>> put;
    // The items are sorted into two lists before any operation starts, so an error in a late item
    // leaves no half-done work. Fetching items can run the user's own code, and so each function
    // is kept as a copy of its bdd and not as a reference into the item.
    m.for_each_item(mapping.attr("items")(), [&](py::handle item) {
        const auto [name, value] = pair_of(item, who);
        const Zorle_Variable v = m.variable(name, who);
        // The value's type chooses the route: a bool goes to the restriction, a str is looked up
        // as a variable and becomes that variable's function, and a Function must belong to this
        // same BDD.
        if (py::isinstance<py::bool_>(value))
            fixed.emplace_back(v, value.cast<bool>());
        else if (py::isinstance<py::str>(value))
            put.emplace_back(v, m.package().var(m.variable(value, who)));
        else if (is_function(value)) {
            const Function &g = as_function(value, who);
            check_member(m, g, who);
            put.emplace_back(v, g.f);
        } else
            throw py::type_error("let: the value for " + std::string(py::repr(name)) +
                                 " must be a bool, a Function or a variable name, not " +
                                 std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    });
    zorle::bdd f = u.f;
    // Restriction comes first and touches u alone, not the functions put in afterwards. With u = x
    // and y and {x: True, y: "x"}, restricting leaves y, and the substitution then gives x. In the
    // other order x would be put in for y and then fixed to true as well, giving the constant
    // true.
    if (!fixed.empty()) {
        const zorle::bdd cube = m.literals(fixed);
        // The restriction is called through the C interface on bare edges, so this step is made by
        // hand here; the calls to zorle::compose below go without it. f and cube hold their
        // functions while the call runs.
        zorle::detail::before_operation();
        f = zorle::bdd(zorle_restrict_cube(zorle::tool_cache(m.package()), f.edge(), cube.edge()));
    }
    // With no functions to put in, neither branch runs and f goes out as restricted, or as u
    // itself when the mapping was empty.
    if (put.size() == 1) {
        f = zorle::compose(f, put[0].first, put[0].second);
    } else if (!put.empty()) {
        // All replacements take effect together, which matters when they mention each other's
        // variables. For u = x and not y, {x: "y", y: "x"} gives y and not x, whereas composing
        // one after the other would first make y and not y, which is false.
        zorle::substitution s;
        for (const auto &[v, g] : put) s.set(v, g);
        f = zorle::compose(f, s);
    }
    return m.wrap(std::move(f));
}

// ---- the order ----

void reorder(Manager &m, py::handle order, py::handle method) {
    m.check_open();
    // None stands for "not given" in both arguments, so giving neither is allowed and leads to
    // sifting below.
    if (!method.is_none() && !order.is_none()) throw py::type_error("reorder: an order or a method, not both");
    if (order.is_none()) {
        // Despite its name, sift runs whatever method it is passed; ZORLE_REORDER_SIFT is the
        // choice when none was named.
        m.sift(method.is_none() ? ZORLE_REORDER_SIFT : method_of(method, "reorder: method"));
        return;
    }
    const int32_t n = m.var_count();
    // at_level[k] is the variable wanted at level k, with 0 marking a level still free. This rests
    // on no variable having the number 0.
    std::vector<Zorle_Variable> at_level(static_cast<size_t>(n), 0);
    // By package variable.
    std::vector<int64_t> level_of_variable(static_cast<size_t>(zorleVariableTable.size), -1);
    // Records one variable at one level and refuses a level outside 0 .. n - 1, a variable placed
    // twice and a level given twice. Everything is written to local vectors, so a throw leaves the
    // present order as it was.
    const auto place = [&](Zorle_Variable v, py::handle level_handle, py::handle name) {
        if (!py::isinstance<py::int_>(level_handle) || py::isinstance<py::bool_>(level_handle))
            throw py::type_error("reorder: the level of " + std::string(py::repr(name)) + " must be an int");
        const int64_t level = saturated(level_handle);
        if (level < 0 || level >= n)
            out_of_range(level_handle, "reorder: level " + int_text(level_handle) + " of " +
                                           std::string(py::repr(name)) + " is not one of 0 .. " +
                                           std::to_string(n - 1));
        // A dict cannot repeat a key, but a sequence can repeat a name. For ["a", "b", "a"] the
        // third call finds a at level 0 and reports levels 0 and 2.
        int64_t &placed = level_of_variable[static_cast<size_t>(v)];
        if (placed >= 0)
            throw py::value_error("reorder: " + std::string(py::repr(name)) + " is placed twice, at levels " +
                                  std::to_string(placed) + " and " + std::to_string(level));
        placed = level;
        Zorle_Variable &slot = at_level[static_cast<size_t>(level)];
        // Two names for one level can come from a dict alone; in a sequence the running count
        // gives each name a level of its own.
        if (slot != 0) {
            // The package's name first: the repr of the user's may run code.
            const std::string first = py::repr(name_to_python(variable_name(slot)));
            throw py::value_error("reorder: level " + std::to_string(level) + " is given to both " + first + " and " +
                                  std::string(py::repr(name)));
        }
        slot = v;
    };
    // Counts the successful placements. In the sequence form it is also the level of the next
    // name.
    int64_t given = 0;
    if (py::isinstance<py::dict>(order)) {
        // With three variables, {"a": 2, "b": 0, "c": 1} leaves at_level holding b, c, a.
        for (const auto &[name, level] : py::reinterpret_borrow<py::dict>(order)) {
            place(m.variable(name, "reorder"), level, name);
            ++given;
        }
    } else {
        // A str is itself a sequence of strs, so "ab" would be read as the names a and b if it
        // were not refused.
        if (py::isinstance<py::str>(order))
            throw py::type_error("reorder: the order is a dict of names to levels or a sequence of names");
        m.for_each_item(order, [&](py::handle name) {
            // Tested before placing, so a surplus name gets this message and not one about a level
            // out of range. It also ends the loop for an iterator that would go on without end.
            if (given >= n) throw py::value_error("reorder: the order names more variables than the BDD has");
            place(m.variable(name, "reorder"), py::int_(given), name);
            ++given;
        });
    }
    // Comparing the count is enough. No variable and no level was accepted twice, so n placements
    // within 0 .. n - 1 fill every slot of at_level.
    if (given != n) {
        py::list missing;
        // Walks this view's variables alone; those of other views also stand at -1 but are not
        // missing.
        for (const Zorle_Variable v : m.vars())
            if (level_of_variable[static_cast<size_t>(v)] < 0) missing.append(name_to_python(variable_name(v)));
        throw py::value_error("reorder: the order must place every variable; missing " +
                              std::string(py::repr(missing)));
    }
    // Reached with a complete order and nothing less: each level holds exactly one variable and no
    // slot is still 0.
    m.set_order(at_level);
}

// ---- files ----

[[noreturn]] void os_error(const std::string &path) {
    const int error = errno;
    // Python picks the subclass of OSError from errno and attaches the path, so ENOENT becomes
    // FileNotFoundError and EISDIR becomes IsADirectoryError.
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, py::str(path).ptr());
    (void)error;
    // Takes up the Python error set above and carries it through the C++ frames, which is why this
    // function does not return.
    throw py::error_already_set();
}

// The functions and names of roots: a sequence of functions or a mapping
// of names to functions.
void roots_of(Manager &m, py::handle roots, std::vector<zorle::bdd> &functions, std::vector<std::string> &names,
              const char *who) {
    // Fills functions and names in step: names[i] belongs to functions[i], and an empty string
    // means that the root has no name. A lone function counts as a list of one unnamed root.
    if (is_function(roots)) {
        const Function &f = as_function(roots, who);
        check_member(m, f, who);
        functions.push_back(f.f);
        names.emplace_back();
        return;
    }
    const bool named = py::isinstance<py::dict>(roots) ||
                       (py::hasattr(roots, "items") && !py::isinstance<py::str>(roots));
    // The mapping form is tried before the sequence form, because iterating over a dict would
    // yield its keys and lose the functions.
    if (named) {
        m.for_each_item(roots.attr("items")(), [&](py::handle item) {
            const auto [name, root] = pair_of(item, who);
            // Checked here so that the message speaks of roots, before the name is converted.
            if (!py::isinstance<py::str>(name))
                throw py::type_error(std::string(who) + ": the names of roots are strs");
            const Function &f = as_function(root, who);
            check_member(m, f, who);
            functions.push_back(f.f);
            names.push_back(name_from_python(name, who));
        });
        if (functions.empty()) throw py::value_error(std::string(who) + ": no roots given; give at least one function");
        return;
    }
    // A str can be iterated, so without this test the complaint would be about its first letter,
    // or for an empty str about missing roots.
    if (py::isinstance<py::str>(roots)) throw py::type_error(std::string(who) + ": roots must be functions");
    m.for_each_item(roots, [&](py::handle item) {
        const Function &f = as_function(item, who);
        check_member(m, f, who);
        functions.push_back(f.f);
        names.emplace_back();
    });
    // Emptiness is tested after the loop because an iterator need not tell its length beforehand.
    if (functions.empty()) throw py::value_error(std::string(who) + ": no roots given; give at least one function");
}

void save(Manager &m, py::handle path_handle, py::handle roots) {
    m.check_open();
    const std::string path = m.path_of(path_handle);
    std::vector<zorle::bdd> functions;
    std::vector<std::string> names;
    // The roots are gathered before the file is opened, so a wrong argument does not cost the user
    // the file already at that path.
    roots_of(m, roots, functions, names, "dump");
    std::string text;
    // The package writes its own names for the variables, which differ from this view's once the
    // view is renamed. The text is then built in memory, where the names can be exchanged before
    // anything reaches the file.
    if (m.renamed()) {
        // Written with the package's names, then given the view's.
        char *buffer = nullptr;
        size_t size = 0;
        std::FILE *memory = open_memstream(&buffer, &size);
        if (memory == nullptr) throw std::bad_alloc();
        const bool saved = zorle::save(memory, functions, names);
        // A memory stream sets buffer and size when it is flushed or closed, so they must not be
        // read before this call. The buffer then belongs to the caller and is released by free.
        std::fclose(memory);
        text = m.with_view_names(std::string(buffer, size));
        std::free(buffer);
        // Tested after the buffer has been freed, so this way out does not leak it. The stream
        // writes to memory, and a failure is therefore reported as a lack of memory.
        if (!saved) throw std::bad_alloc();
    }
    // Mode "w" empties an existing file at once, so all the work that can be done beforehand
    // stands above this line.
    std::FILE *out = std::fopen(path.c_str(), "w");
    if (out == nullptr) os_error(path);
    // Without renaming, the package writes straight to the file and no copy of the whole text is
    // made.
    const bool written = m.renamed() ? std::fwrite(text.data(), 1, text.size(), out) == text.size()
                                     : zorle::save(out, functions, names);
    // Closing flushes what is still buffered, so an error such as a full disk may first appear
    // here. It is a statement of its own so that the file is closed even when writing has failed.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) os_error(path);
}

std::string dot_text(Manager &m, py::handle roots) {
    m.check_open();
    std::vector<zorle::bdd> functions;
    std::vector<std::string> names;
    roots_of(m, roots, functions, names, "dump");
    // Unnamed roots are drawn under the names the tools give them.
    char *buffer = nullptr;
    size_t size = 0;
    std::FILE *out = open_memstream(&buffer, &size);
    if (out == nullptr) throw std::bad_alloc();
    std::vector<Zorle_Edge> edges;
    std::vector<const char *> labels;
    // edges and labels borrow from functions and names: the bdds keep the nodes held and the
    // strings own the characters. Neither vector may change until zorle_dot has returned.
    for (size_t i = 0; i < functions.size(); ++i) {
        edges.push_back(functions[i].edge());
        labels.push_back(names[i].empty() ? nullptr : names[i].c_str());
    }
    const int written = zorle_dot(out, edges.data(), labels.data(), static_cast<int32_t>(edges.size()));
    // The stream is closed before the text is copied, since buffer and size are not settled until
    // then.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    // Any result but 1 is a failure. It is tested after the buffer is freed, so the exception
    // leaves nothing behind.
    if (written != 1) throw std::bad_alloc();
    // The names are exchanged in the finished text, as in save(), because zorle_dot draws the
    // package's names.
    return m.dot_with_view_names(text);
}

// A list of the functions, or a dict when every root has a name of its
// own: the form that dump was given.
py::object load(Manager &m, py::handle path_handle) {
    m.check_open();
    const std::string path = m.path_of(path_handle);
    struct stat st;
    // Opening a directory for reading can succeed on POSIX systems and fail later at the first
    // read, so it is refused up front as EISDIR. If stat itself fails, fopen below is left to
    // report the reason.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        os_error(path);
    }
    std::FILE *in = std::fopen(path.c_str(), "r");
    if (in == nullptr) os_error(path);
    std::string text;
    char chunk[65536];
    // fread returns 0 both at the end of the file and on an error; the ferror test after the loop
    // tells them apart. n bytes are appended and not a C string, so NUL bytes are kept.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
    // Saved before the stream is closed, since it cannot be asked afterwards.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) os_error(path);
    // The file names the view's variables; the package knows them by its own names.
    std::vector<std::pair<std::string, std::string>> fresh;
    // fresh is filled on the way with pairs of names that the view has yet to take up, which
    // adopt() does further down.
    std::string renamed = m.with_package_names(text, fresh);
    // fmemopen may refuse a size of 0, so for an empty text an empty temporary file takes its
    // place and the loader itself judges the content. The memory stream reads from the string's
    // own bytes, so renamed must stay unchanged until the stream is closed.
    std::FILE *memory = renamed.empty() ? std::tmpfile() : fmemopen(renamed.data(), renamed.size(), "r");
    if (memory == nullptr) throw std::bad_alloc();
    zorle::loaded result = zorle::load(memory);
    std::fclose(memory);
    // The stream is already closed when the result is judged, so a malformed file leaves nothing
    // open.
    if (!result) throw py::value_error(path + ": " + result.error);
    // Comes after the error test, so a file that fails to load adds no names to the view.
    m.adopt(fresh);
    bool named = !result.names.empty();
    // A name counts if it is not empty and its first occurrence is at i. For f, g, f the search
    // before index 2 finds f at 0, so named turns false and a list is returned; a dict would have
    // kept two of the three functions.
    for (size_t i = 0; i < result.names.size() && named; ++i)
        named = !result.names[i].empty() &&
                std::find(result.names.begin(), result.names.begin() + static_cast<std::ptrdiff_t>(i),
                          result.names[i]) == result.names.begin() + static_cast<std::ptrdiff_t>(i);
    if (named) {
        py::dict d;
        for (size_t i = 0; i < result.functions.size(); ++i)
            d[name_to_python(result.names[i].c_str())] = m.wrap(result.functions[i]);
        return d;
    }
    py::list l;
    for (const zorle::bdd &f : result.functions) l.append(m.wrap(f));
    return l;
}

// ---- circuits ----

// A .bench file as plain data: the inputs, the outputs and the gates (name,
// kind, input names) in an order where each gate follows its inputs.
py::dict read_bench(py::handle path_handle) {
    // No manager takes part: a circuit is read without any BDD being open.
    const std::string path = path_from_python(path_handle);
    zorle_circuit_error error;
    zorle_circuit *c = zorle_circuit_read(path.c_str(), &error);
    if (c == nullptr) throw py::value_error(error.message);
    py::list inputs, outputs, gates;
    for (int32_t i = 0; i < c->ninputs; ++i) inputs.append(name_to_python(c->names[i]));
    // Outputs are stored as indices into names, not as names, so the same signal may also be an
    // input or feed other gates.
    for (int32_t i = 0; i < c->noutputs; ++i) outputs.append(name_to_python(c->names[c->outputs[i]]));
    for (int32_t k = 0; k < c->ngates; ++k) {
        // The position k in the list and the gate's own number g differ: order[k] says which gate
        // comes k-th. Going by k is what puts each gate after its inputs.
        const int32_t g = c->order[k];
        const zorle_gate &gate = c->gates[g];
        py::list fanin;
        for (int32_t j = 0; j < gate.nfanin; ++j) fanin.append(name_to_python(c->names[gate.fanin[j]]));
        // Signals are numbered with the inputs first and the gates after them, so gate g is named
        // by names[ninputs + g]. With 3 inputs, gate 0 has the name at index 3. The fanin indices
        // use the same numbering.
        gates.append(py::make_tuple(name_to_python(c->names[c->ninputs + g]), zorle_gate_kind_name(gate.kind), fanin));
    }
    // By now the lists hold Python objects made from the circuit's strings and none of its
    // pointers, so it can go. Nothing below may use c.
    zorle_circuit_free(c);
    py::dict d;
    d["inputs"] = inputs;
    d["outputs"] = outputs;
    d["gates"] = gates;
    return d;
}

// ---- statistics ----

py::dict statistics(Manager &m) {
    // Must come first, as most figures below are read from the package's global state and not
    // through m, which therefore could not object.
    m.check_open();
    py::dict d;
    // The number of this view's variables. The table and cache figures that follow belong to the
    // one package and so include the work of the other BDDs in the process.
    d["variables"] = m.var_count();
    d["generation"] = zorleCount;
    d["node_table_size"] = Zorle_NodeTableSize();
    d["nodes"] = Zorle_NodeTableNum();
    d["peak_nodes"] = Zorle_NodeTableMax();
    d["fortified"] = Zorle_NodeTableNumF();
    d["find_or_add"] = Zorle_NodeTableFOA();
    d["compares"] = Zorle_NodeTableCompare();
    d["nodes_made"] = Zorle_NodeTableAdd();
    d["collections"] = Zorle_NodeTableGarbage();
    d["records"] = Zorle_NodeTableGenerated();
    d["blocks"] = Zorle_NodeTableBlockNumber();
    d["buckets_used"] = Zorle_ListUsed();
    d["longest_chain"] = Zorle_ListMaxLength();
    d["average_chain"] = static_cast<double>(Zorle_ListAvgLength());
    d["ite_cache_size"] = zorleIteCache.size;
    d["ite_cache_lookups"] = zorleIteCache.search;
    d["ite_cache_hits"] = Zorle_IteCacheFind();
    d["ite_cache_overwrites"] = Zorle_IteCacheOverwrite();
    d["eax_cache_size"] = zorleEAxCache.size;
    d["tool_cache_size"] = zorle_cache_size(zorle::tool_cache(m.package()));
    d["tool_cache_lookups"] = zorle_cache_lookups(zorle::tool_cache(m.package()));
    d["tool_cache_hits"] = zorle_cache_hits(zorle::tool_cache(m.package()));
    zorle_reorder_stats r;
    // Fills r completely from the package's counters; the five entries below are read from it.
    zorle_reorder_statistics(&r);
    d["reorderings"] = r.reorderings;
    d["reorder_swaps"] = r.swaps;
    d["reorder_seconds"] = r.seconds;
    d["next_reordering"] = r.next_threshold;
    d["fortified_freed"] = r.fortified_freed;
    dd_statistics(m, d);
    return d;
}

// ---- names ----

// BDD(levels): the names of a dict of names to levels 0, 1, ..., in the
// order of their levels; none for None.
std::vector<std::string> names_by_level(py::handle levels) {
    std::vector<std::string> names;
    if (levels.is_none()) return names;
    if (!py::isinstance<py::dict>(levels)) throw py::type_error("BDD: levels is a dict of names to levels");
    const auto d = py::reinterpret_borrow<py::dict>(levels);
    // One slot for each entry of the dict, with an empty string marking a level not yet taken.
    // That relies on checked_name not letting an empty name through.
    names.resize(d.size());
    for (const auto &[name, level] : d) {
        const std::string text = checked_name(name, "BDD");
        if (!py::isinstance<py::int_>(level) || py::isinstance<py::bool_>(level))
            throw py::type_error("BDD: the level of " + std::string(py::repr(name)) + " must be an int");
        const int64_t k = saturated(level);
        // For {"x": 1, "y": 0} the result is y, x. {"x": 0, "y": 2} is refused, because two names
        // allow levels 0 and 1 alone. As no level is taken twice, as many entries as slots leave
        // no gap.
        if (k < 0 || k >= static_cast<int64_t>(names.size()) || !names[static_cast<size_t>(k)].empty())
            out_of_range(level, "BDD: the levels must be 0 .. " + std::to_string(names.size() - 1) +
                                    ", each once; not " + int_text(level) + " for " + std::string(py::repr(name)));
        names[static_cast<size_t>(k)] = text;
    }
    return names;
}

void declare(Manager &m, const py::args &names) {
    m.check_open();
    std::vector<std::string> texts;
    for (py::handle name : names) texts.push_back(checked_name(name, "declare"));
    // Every name is checked before the first variable is made.
    m.declare(texts);
}

} // namespace

} // namespace zorle::python

using namespace zorle::python;

namespace {

// zorle.BDD: the package, its settings, variables, the operations on
// names, files and statistics.
void bind_manager(py::module_ &module) {
    // A closed BDD is still a live Python object, so the members below must expect to be called on
    // one. Those that need the package ask for the open state themselves; closed and __repr__
    // answer either way.
    py::class_<Manager> bdd(
        module, "BDD",
        "A BDD manager: a view, with variables of its own, on the process's one package.  "
        "BDD(levels=None, **settings), settings growth (True: the package's tables grow with the work), "
        "memory (bytes they may take; 0: three quarters of the machine's), block_size, ite_cache_size, "
        "eax_cache_size, tool_cache_size (where they start; 0: the package's choice), reordering, "
        "reorder_threshold, max_growth, reorder_method, and workers (the package's operations' workers, the "
        "calling thread among them: 1, the default, runs them on that thread alone; 0 takes one per core).");

    bdd.def(py::init([](py::handle levels, const py::kwargs &kwargs) {
                Settings s;
                // Sizes are put in before the keywords are read, so a keyword given by the user
                // has the last word.
                take_running_sizes(s);
                read_settings(s, kwargs, true, "BDD");
                // Settings and names are both checked in full before the Manager exists, so a bad
                // argument does not start anything.
                std::vector<std::string> names = names_by_level(levels);
                // If declare() throws, the unique_ptr destroys the new manager. Otherwise it
                // passes to the Python object, which owns it from then on.
                auto m = std::make_unique<Manager>(s);
                m->declare(names);
                return m;
            }),
            py::arg("levels") = py::none())
        .def("close", &Manager::close,
             "Closes this BDD; its functions can no longer be used.  The package ends with the last open BDD.")
        .def_property_readonly("closed", [](const Manager &m) { return !m.open(); })
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Manager &m, const py::args &) { m.close(); })
        .def("__repr__",
             [](const Manager &m) {
                 // Answers before any count is asked for, so that printing a closed BDD in a
                 // debugger or traceback does not raise.
                 if (!m.open()) return std::string("<zorle.BDD, closed>");
                 return "<zorle.BDD, " + std::to_string(m.var_count()) + " variables, " + std::to_string(nodes_of(m)) +
                        " nodes>";
             })
        .def(
            "__len__",
            [](const Manager &m) {
                m.check_open();
                return nodes_of(m);
            },
            "The nodes of this BDD's variables in the table, and the constant (obsolete ones until they are "
            "collected).")
        .def("declare", &declare, "Creates the variables not yet declared, last in the order, in turn.")
        .def(
            "var",
            [](Manager &m, py::handle name) {
                // variable() checks that the package is open before package() is reached.
                const Zorle_Variable v = m.variable(name, "var");
                return m.wrap(m.package().var(v));
            },
            py::arg("name"))
        .def_property_readonly("true",
                               [](Manager &m) {
                                   // one() is a static function that knows nothing of m, so the
                                   // check has to be made here.
                                   m.check_open();
                                   return m.wrap(zorle::bdd::one());
                               })
        .def_property_readonly("false",
                               [](Manager &m) {
                                   m.check_open();
                                   return m.wrap(zorle::bdd::zero());
                               })
        .def_property_readonly(
            "vars",
            [](const Manager &m) {
                m.check_open();
                py::dict d;
                // The levels are those of this moment; a later reordering does not change a dict
                // already returned.
                for (const Zorle_Variable v : m.vars()) d[name_to_python(variable_name(v))] = m.level(v);
                return d;
            },
            "A dict of the variables' names to their levels.")
        .def(
            "level_of_var", [](const Manager &m, py::handle name) { return m.level(m.variable(name, "level_of_var")); },
            py::arg("name"))
        .def(
            "var_at_level",
            [](const Manager &m, py::handle level_handle) {
                // Any object with __index__ is accepted, NumPy's integers for example, while
                // floats are turned away without rounding.
                if (PyIndex_Check(level_handle.ptr()) == 0)
                    throw py::type_error("var_at_level: the level must be an int, not " +
                                         std::string(py::str(py::type::handle_of(level_handle).attr("__name__"))));
                // PyNumber_Index gives a new reference, so it is stolen and not borrowed. A null
                // result means that a Python error is already set, which the next line passes on.
                const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(level_handle.ptr()));
                if (!index) throw py::error_already_set();
                // Stands after the conversion on purpose: __index__ may run the user's code, which
                // could close this BDD. The number of variables is read after it for the same
                // reason.
                m.check_open();
                const int32_t n = m.var_count();
                const int64_t level = saturated(index);
                if (level < 0 || level >= n)
                    out_of_range(index, "var_at_level: level " + int_text(index) + " is not one of 0 .. " +
                                            std::to_string(n - 1));
                return name_to_python(variable_name(m.at_level(static_cast<int32_t>(level))));
            },
            py::arg("level"))
        .def(
            "ite",
            [](Manager &m, const Function &f, const Function &g, const Function &h) {
                // All three operands are checked before the operation, so a function of another
                // BDD is named as the error whichever place it is in.
                for (const Function *x : {&f, &g, &h}) check_member(m, *x, "ite");
                return m.wrap(zorle::ite(f.f, g.f, h.f));
            },
            py::arg("f"), py::arg("g"), py::arg("h"))
        .def(
            "add_expr",
            [](Manager &m, py::handle text) {
                // Checked here because the conversion to text that follows expects a str.
                if (!py::isinstance<py::str>(text)) throw py::type_error("add_expr: the expression must be a str");
                return m.wrap(parse_expression(m, text_from_python(text)));
            },
            py::arg("expr"))
        .def(
            "to_expr",
            [](const Manager &m, const Function &u, bool infix) {
                check_member(m, u, "to_expr");
                return text_to_python(format_expression(u.f, infix));
            },
            py::arg("u"), py::arg("infix") = false)
        .def(
            "exist",
            [](Manager &m, py::handle names, const Function &u) { return quantify(m, names, u, true, "exist"); },
            py::arg("names"), py::arg("u"))
        .def(
            "forall",
            [](Manager &m, py::handle names, const Function &u) { return quantify(m, names, u, false, "forall"); },
            py::arg("names"), py::arg("u"))
        .def("let", &let, py::arg("definitions"), py::arg("u"))
        .def(
            "cube",
            [](Manager &m, py::handle literals) {
                m.check_open();
                std::vector<std::pair<Zorle_Variable, bool>> cube;
                // A dict gives each variable its sign, a plain iterable makes all of them
                // positive: {"x": True, "y": False} is x and not y, while ["x", "y"] is x and y.
                if (py::isinstance<py::dict>(literals)) {
                    for (const auto &[name, value] : py::reinterpret_borrow<py::dict>(literals)) {
                        if (!py::isinstance<py::bool_>(value)) throw py::type_error("cube: the values are bools");
                        cube.emplace_back(m.variable(name, "cube"), value.cast<bool>());
                    }
                } else {
                    for (const Zorle_Variable v : m.variables(literals, "cube")) cube.emplace_back(v, true);
                }
                return m.wrap(m.literals(std::move(cube)));
            },
            py::arg("literals"), "The conjunction of a dict of names to bools, or of an iterable of names.")
        .def(
            "count",
            [](const Manager &m, const Function &u, py::handle nvars) {
                check_member(m, u, "count");
                return count(u, nvars);
            },
            py::arg("u"), py::arg("nvars") = py::none())
        .def(
            "pick",
            [](const Manager &m, const Function &u, py::handle care_vars) {
                check_member(m, u, "pick");
                return pick(u, care_vars);
            },
            py::arg("u"), py::arg("care_vars") = py::none())
        .def(
            "pick_iter",
            [](const Manager &m, const Function &u, py::handle care_vars) {
                check_member(m, u, "pick_iter");
                return pick_iter(u, care_vars);
            },
            py::arg("u"), py::arg("care_vars") = py::none())
        .def(
            "support",
            [](const Manager &m, const Function &u, bool as_levels) -> py::object {
                check_member(m, u, "support");
                if (!as_levels) return support(u);
                py::set levels;
                // Levels are taken from the present order, so the set goes stale when the
                // variables are reordered, unlike the names returned above.
                for (const Zorle_Variable v : zorle::support(u.f)) levels.add(py::int_(m.level(v)));
                return levels;
            },
            py::arg("u"), py::arg("as_levels") = false)
        .def("collect_garbage",
             [](Manager &m) {
                 m.check_open();
                 m.package().collect();
             })
        .def(
            "statistics", [](Manager &m, bool) { return statistics(m); }, py::arg("exact_node_count") = false,
            "Every table, cache and reordering figure, and dd's keys (exact_node_count is dd's; the counts are "
            "exact).")
        .def(
            "configure",
            [](Manager &m, const py::kwargs &kwargs) {
                m.check_open();
                // Has to be taken before the change, since it is the return value. It allows a
                // caller to see, and put back, the settings that were in force.
                const py::dict before = settings_dict(m);
                // A copy: read_settings works on it, and the manager receives it in one step when
                // every keyword has been accepted.
                Settings s = m.settings();
                read_settings(s, kwargs, false, "configure", &m);
                m.configure(s);
                return before;
            },
            "Sets reordering, reorder_threshold, max_growth, reorder_method; returns every setting as it was.")
        .def("reorder", &reorder, py::arg("var_order") = py::none(), py::kw_only(), py::arg("method") = py::none(),
             "Reorders with the method of that name (sift when neither is given: sift, symmetric, group, window2 .. "
             "window4, their -converge forms, exact), or sets the order: a dict of names to levels or a sequence of "
             "names.")
        .def("_check_open", [](const Manager &m) { m.check_open(); })
        .def("_save", &save)
        .def("_dot", &dot_text)
        .def("_load_saved", &load, py::arg("path"),
             "Reads a file in the saved-function format: a dict of names to functions when every root has a "
             "name of its own, else a list.");
    bind_dd_manager(bdd);
}

// zorle.Function's members, on the type that function.cpp makes.
void bind_function_members() {
    function_property(
        "bdd", [](const Function &u) { return py::reinterpret_borrow<py::object>(u.bdd); }, "The BDD of u.");
    // Copying gives u itself, so a copy is the same object and no second handle is made. The deep
    // copy ignores the memo it is handed.
    function_method("__copy__", [](py::object self) { return self; });
    function_method("__deepcopy__", [](py::object self, py::handle) { return self; });
    function_property(
        "var",
        [](const Function &u) -> py::object {
            // Called for its check alone, as the result is dropped. It stands before the first
            // look at u.f, here and in the properties below.
            owner_of(u);
            if (u.f.is_constant()) return py::none();
            return name_to_python(variable_name(u.f.top()));
        },
        "The name of the top variable; None for a constant.");
    function_property(
        "level",
        [](const Function &u) {
            Manager &m = owner_of(u);
            // Levels run from 0 to one less than the number of variables, so a constant lies below
            // them all: with three variables it has level 3. Comparing levels therefore needs no
            // special case for constants.
            return u.f.is_constant() ? m.var_count() : m.level(u.f.top());
        },
        "The level of the top variable, 0 nearest the root; the number of variables for a constant.");
    function_property(
        "low_cofactor", [](const Function &u) { return cofactor(u, false); },
        "The cofactor of u where the top variable is false; None for a constant.");
    function_property(
        "high_cofactor", [](const Function &u) { return cofactor(u, true); },
        "The cofactor of u where the top variable is true; None for a constant.");
    function_property(
        "negated",
        [](const Function &u) {
            owner_of(u);
            return u.f.edge().mark != 0;
        },
        "True when u is the complement of the function of its node.");
    function_property(
        "dag_size",
        [](const Function &u) {
            owner_of(u);
            return u.f.node_count();
        },
        "The nodes of u's graph, the constant included.");
    function_property(
        "support", [](const Function &u) { return support(u); }, "The names u depends on.");
    function_method(
        "to_expr",
        [](const Function &u, bool infix) {
            owner_of(u);
            return text_to_python(format_expression(u.f, infix));
        },
        py::arg("infix") = false);
    function_method(
        "count", [](const Function &u, py::handle nvars) { return count(u, nvars); }, py::arg("nvars") = py::none());
    function_method(
        "pick", [](const Function &u, py::handle care_vars) { return pick(u, care_vars); },
        py::arg("care_vars") = py::none());
    function_method(
        "pick_iter", [](const Function &u, py::handle care_vars) { return pick_iter(u, care_vars); },
        py::arg("care_vars") = py::none());
    // u.exist(names) or, as dd writes it, u.exist(*names).
    function_method("exist", [](const Function &u, const py::args &names) {
        // A single argument is passed on as it is, so it may be one name or an iterable of names;
        // several are passed as the tuple they came in. exist("x", "y") and exist(["x", "y"]) thus
        // mean the same.
        return quantify(owner_of(u), names.size() == 1 ? py::object(names[0]) : py::object(names), u, true, "exist");
    });
    function_method("forall", [](const Function &u, const py::args &names) {
        return quantify(owner_of(u), names.size() == 1 ? py::object(names[0]) : py::object(names), u, false, "forall");
    });
    // u.let(mapping) or, as dd writes it, u.let(**definitions).
    function_method("let", [](const Function &u, const py::args &mapping, const py::kwargs &definitions) {
        // Keywords beside a mapping are refused, and so is a second positional argument. With
        // neither, definitions is an empty dict and let() returns u's function unchanged.
        if (mapping.size() > 1 || (mapping.size() == 1 && definitions.size() > 0))
            throw py::type_error("let: give a mapping or keywords, not both");
        return let(owner_of(u), mapping.size() == 1 ? py::object(mapping[0]) : py::object(definitions), u);
    });
}

} // namespace

// One binder per class: the manager, the function type and its members,
// the assignments' iterators, the checking jobs; then the module's own
// functions.
PYBIND11_MODULE(_zorle, module) {
    module.doc() = "libzorle's BDDs with complement edges (the extension module of the package zorle)";
    module.attr("__version__") = ZORLE_PYTHON_VERSION;
    bind_manager(module);
    // Must run before the two binders that follow it, because they add members to the function
    // type that is made here.
    bind_function(module);
    bind_function_members();
    bind_dd_function();
    bind_assignments(module);
    bind_check(module);
    module.def("read_bench", &read_bench, py::arg("path"),
               "Reads a .bench circuit: a dict with 'inputs', 'outputs' (names) and 'gates', tuples (name, kind, "
               "input names) in an order where every gate follows its inputs.");
}
