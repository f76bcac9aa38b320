// views.cpp -- many BDDs over the process's one package: the package that
// the first open view starts and the last one ends, the regions of the
// order that hold each view's variables, the names of the variables in
// their views and in files, the reorderings of one view, and automatic
// sifting switched at run time.
//
// Regions.  The views' variables lie in regions of the order, one per view
// in the order the views were opened, each at adjacent levels: a view's
// level k is the package's level base + k.  A new variable is made last in
// the order and then moved to the end of its view's region (or to the
// level add_var asks for).  A closed view's region stays, without a view,
// until the package ends.
//
// Sifting and the regions.  A function of one view has no node of
// another's variables, so a variable of one view never interacts with
// another view's: swapping the two levels changes no node and leaves the
// table's size as it is.  Sifting leaves a variable where the table was
// smallest, the first place of that size that its moves reached; any place
// outside its region has the size of the region's end that the move passed
// first, so every variable comes back inside its region.  What must not
// move at all is put in a group, which sifting moves as one block and
// keeps in its order, and which comes back to its place for the same
// reason: the regions of closed views and of views whose reordering is
// off, for automatic sifting, which sifts the whole package; every region
// but the view's own for bdd.reorder().  Whatever a sifting did, the next
// look at a view's levels settles the order first (Views::settle): each
// region back at its levels, and the views that do not reorder in the
// order they had, by one permutation when anything moved.
//
// Names.  A variable's name in the package is unique there: the view's
// name, or the name and "@N" when another view has it.  Files and drawings
// show the views' names (the lines that name variables rewritten), and a
// file read in finds the view's variables by their names.
#include <algorithm>
#include <memory>

#include "manager.hpp"

namespace zorle::python {

namespace {

struct Region {
    Manager *view; // nullptr once closed
    int32_t size;
    std::vector<Zorle_Variable> order; // its variables by level, when the order was last settled
};

struct Shared {
    std::unique_ptr<zorle::package> package;
    PackageSettings sizes;          // of the running package
    std::vector<Region> regions;    // in the order of their levels
    std::vector<std::string> names; // by package variable: its name in its view
    int64_t called = 0;             // reorderings that this module called (not automatic)
    double called_seconds = 0.0;
    uint64_t serial = 0; // makes package names unique
    int64_t settled = 0; // the reorderings when the order was last settled
};
Shared shared;

zorle_reorder_stats reorder_figures() {
    zorle_reorder_stats r;
    zorle_reorder_statistics(&r);
    return r;
}

int64_t automatic_total() { return reorder_figures().reorderings - shared.called; }
double automatic_seconds() { return reorder_figures().seconds - shared.called_seconds; }

// The package's order, level 0 first.
std::vector<Zorle_Variable> package_order() {
    std::vector<Zorle_Variable> order(static_cast<size_t>(zorleVariableTable.size - 1));
    zorle_order_get(order.data(), static_cast<int32_t>(order.size()));
    return order;
}

// Runs act, a reordering that this module calls, and counts it as called.
template <class Act>
void called_reordering(Manager *view, int64_t &count, double &seconds, Act act) {
    const zorle_reorder_stats before = reorder_figures();
    act();
    const zorle_reorder_stats after = reorder_figures();
    shared.called += after.reorderings - before.reorderings;
    shared.called_seconds += after.seconds - before.seconds;
    if (view != nullptr) {
        count += after.reorderings - before.reorderings;
        seconds += after.seconds - before.seconds;
    }
}

} // namespace

// The helpers that reach into the views.
struct Views {
    static Region &region_of(const Manager *m) {
        for (Region &r : shared.regions)
            if (r.view == m) return r;
        throw std::logic_error("a view without a region");
    }

    static void relayout() {
        int32_t base = 0;
        for (const Region &r : shared.regions) {
            if (r.view != nullptr) r.view->base_ = base;
            base += r.size;
        }
        snapshot();
    }

    // Takes the order as settled.
    static void snapshot() {
        const std::vector<Zorle_Variable> order = package_order();
        int32_t base = 0;
        for (Region &r : shared.regions) {
            r.order.assign(order.begin() + base, order.begin() + base + r.size);
            base += r.size;
        }
        shared.settled = reorder_figures().reorderings;
    }

    // The order as it must be: each region at its levels, with its
    // variables in the order they have now when its view reorders, else in
    // the order they had; then the variables made since, not yet in a
    // region, in the order they have now.
    static void settle() {
        if (shared.package == nullptr || reorder_figures().reorderings == shared.settled) return;
        const std::vector<Zorle_Variable> now = package_order();
        std::vector<int32_t> at(now.size() + 1);
        for (size_t level = 0; level < now.size(); ++level)
            at[static_cast<size_t>(now[level])] = static_cast<int32_t>(level);
        std::vector<Zorle_Variable> order;
        order.reserve(now.size());
        for (const Region &r : shared.regions) {
            const auto first = static_cast<std::ptrdiff_t>(order.size());
            order.insert(order.end(), r.order.begin(), r.order.end());
            if (r.view != nullptr && r.view->settings_.reordering)
                std::sort(order.begin() + first, order.end(), [&](Zorle_Variable a, Zorle_Variable b) {
                    return at[static_cast<size_t>(a)] < at[static_cast<size_t>(b)];
                });
        }
        std::vector<char> placed(now.size() + 1, 0);
        for (const Zorle_Variable v : order) placed[static_cast<size_t>(v)] = 1;
        for (const Zorle_Variable v : now)
            if (placed[static_cast<size_t>(v)] == 0) order.push_back(v);
        if (order != now) {
            int64_t unused = 0;
            double unused_seconds = 0.0;
            zorle_reorder_ungroup();
            called_reordering(nullptr, unused, unused_seconds,
                              [&] { zorle::set_order(*shared.package, std::span<const Zorle_Variable>(order)); });
            snapshot();
            group_regions();
        }
        snapshot();
    }

    // The groups of automatic sifting: every region that must not move.
    static void regroup() {
        settle();
        group_regions();
    }

    // The groups of regroup, on an order that is settled.
    static void group_regions() {
        zorle_reorder_ungroup();
        bool on = false;
        for (const Region &r : shared.regions) on = on || (r.view != nullptr && r.view->settings_.reordering);
        if (!on || shared.regions.size() < 2) return;
        group_all_but([](const Region &r) { return r.view != nullptr && r.view->settings_.reordering; });
    }

    // Groups every region that stays_free(region) is false for.
    template <class Free>
    static void group_all_but(Free stays_free) {
        const std::vector<Zorle_Variable> order = package_order();
        int32_t base = 0;
        for (const Region &r : shared.regions) {
            if (r.size > 0 && !stays_free(r)) zorle_reorder_group(order.data() + base, r.size);
            base += r.size;
        }
    }

    // Moves the variables made last in the order, from index first of m's
    // variables on, to the end of m's region (or before its level at, when
    // at is at least 0 and a single variable was made).
    static void place(Manager &m, size_t first, int64_t at) {
        settle();
        Region &region = region_of(&m);
        const auto made = static_cast<int32_t>(m.vars_.size() - first);
        region.size += made;
        int32_t below = 0; // the variables of the regions after m's
        bool after = false;
        for (const Region &r : shared.regions) {
            if (after) below += r.size;
            after = after || &r == &region;
        }
        const int32_t old_size = region.size - made;
        const int32_t level = at < 0 ? old_size : static_cast<int32_t>(at);
        if (below > 0 || level != old_size) {
            std::vector<Zorle_Variable> order = package_order();
            // The new variables are the last made, at the last levels.
            const auto end = order.end() - made;
            std::vector<Zorle_Variable> fresh(end, order.end());
            order.erase(end, order.end());
            order.insert(order.begin() + m.base_ + level, fresh.begin(), fresh.end());
            int64_t unused = 0;
            double unused_seconds = 0.0;
            zorle_reorder_ungroup();
            called_reordering(nullptr, unused, unused_seconds,
                              [&] { zorle::set_order(m.package(), std::span<const Zorle_Variable>(order)); });
        }
        relayout();
        regroup();
    }

    static void name(Manager &m, Zorle_Variable v, const std::string &name) {
        m.vars_.push_back(v);
        m.by_name_.emplace(name, v);
        if (shared.names.size() <= static_cast<size_t>(v)) shared.names.resize(static_cast<size_t>(v) + 1);
        shared.names[static_cast<size_t>(v)] = name;
    }

    // Turns the package's automatic sifting on while a view has it on, with
    // the threshold and growth of preferred when it has it on, else those
    // of the first such view.
    static void switch_automatic(const Manager *preferred) {
        const Settings *on = preferred != nullptr && preferred->settings_.reordering ? &preferred->settings_ : nullptr;
        for (const Region &r : shared.regions)
            if (on == nullptr && r.view != nullptr && r.view->settings_.reordering) on = &r.view->settings_;
        if (on != nullptr) {
            const Settings &s = *on;
            zorle::reorder_automatically(*shared.package, s.reorder_method, std::max(s.reorder_threshold, 1),
                                         s.max_growth);
            if (s.max_swaps >= 0 || s.max_vars >= 0) {
                // The bounds too: the same start, with every option.
                zorle_reorder_options o;
                zorle_reorder_defaults(&o);
                o.max_growth = s.max_growth;
                if (s.max_swaps >= 0) o.max_swaps = s.max_swaps;
                if (s.max_vars >= 0) o.max_variables = s.max_vars;
                zorle_reorder_automatic_method(s.reorder_method, std::max(s.reorder_threshold, 1), &o);
            }
        } else {
            zorle::stop_reordering_automatically(*shared.package);
        }
    }
};

void take_running_sizes(Settings &s) {
    if (shared.package != nullptr) static_cast<PackageSettings &>(s) = shared.sizes;
}

const char *variable_name(Zorle_Variable v) { return shared.names[static_cast<size_t>(v)].c_str(); }

Manager::Manager(const Settings &s) : settings_(s) {
    if (shared.package != nullptr && static_cast<const PackageSettings &>(s) != shared.sizes)
        throw py::value_error("BDD: the sizes (block_size, ite_cache_size, eax_cache_size, tool_cache_size), "
                              "growth, memory and workers are the package's, which another open BDD started with other "
                              "ones; give the same ones or leave them out");
    if (shared.package == nullptr) {
        zorle::options o;
        o.block_size = s.block_size;
        o.ite_cache_size = s.ite_cache_size;
        o.eax_cache_size = s.eax_cache_size;
        o.extension_cache_size = s.tool_cache_size;
        o.growth = s.growth;
        o.memory_limit = s.memory;
        o.workers = s.workers;
        shared = Shared{};
        shared.package = std::make_unique<zorle::package>(o);
        shared.sizes = s;
        shared.names.assign(1, "1");
    }
    Views::settle();
    shared.regions.push_back(Region{this, 0, {}});
    open_ = true;
    Views::relayout();
    settings_.reordering = false;
    if (s.reordering) configure(s);
}

void Manager::close() noexcept {
    if (!open_) return;
    if (settings_.reordering) {
        automatic_before_ += automatic_total() - automatic_since_;
        automatic_seconds_before_ += automatic_seconds() - automatic_seconds_since_;
    }
    open_ = false;
    bool any = false;
    for (Region &r : shared.regions) {
        if (r.view == this) r.view = nullptr;
        any = any || r.view != nullptr;
    }
    if (!any) {
        shared.package.reset();
        shared = Shared{};
        return;
    }
    Views::switch_automatic(nullptr);
    Views::regroup();
}

zorle::package &Manager::package() const { return *shared.package; }

Zorle_Variable Manager::find(const std::string &name) const {
    const auto it = by_name_.find(name);
    return it == by_name_.end() ? 0 : it->second;
}

Zorle_Variable Manager::at_level(int32_t level) const {
    settle();
    return zorle_variable_at(base_ + level);
}

void Manager::settle() { Views::settle(); }

std::string Manager::package_name(const std::string &name) const {
    std::string candidate = name;
    while (Zorle_FindTerminal(candidate.c_str()).node != nullptr)
        candidate = name + "@" + std::to_string(++shared.serial);
    return candidate;
}

void Manager::declare(const std::vector<std::string> &names) {
    const size_t first = vars_.size();
    for (const std::string &name : names) {
        if (find(name) != 0) continue;
        const zorle::bdd x = package().var(package_name(name).c_str());
        Views::name(*this, x.top(), name);
    }
    if (vars_.size() > first) Views::place(*this, first, -1);
}

int32_t Manager::add_var(const std::string &name, int64_t level) {
    if (const Zorle_Variable v = find(name)) {
        if (level >= 0 && level != this->level(v))
            throw py::value_error("add_var: " + std::string(py::repr(name_to_python(name.c_str()))) + " is at level " +
                                  std::to_string(this->level(v)) + ", not " + std::to_string(level));
        return static_cast<int32_t>(std::find(vars_.begin(), vars_.end(), v) - vars_.begin());
    }
    if (level > var_count())
        throw py::value_error("add_var: level " + std::to_string(level) + " is past the " +
                              std::to_string(var_count()) + " levels of the BDD");
    const size_t first = vars_.size();
    const zorle::bdd x = package().var(package_name(name).c_str());
    Views::name(*this, x.top(), name);
    Views::place(*this, first, level);
    return static_cast<int32_t>(first);
}

void Manager::sift(zorle_reorder_method method) {
    settle();
    called_reordering(this, called_reorderings_, called_seconds_, [&] {
        zorle_reorder_ungroup();
        if (shared.regions.size() > 1) Views::group_all_but([&](const Region &r) { return r.view == this; });
        zorle::new_generation();
        const std::vector<Zorle_Edge> held = zorle::detail::root_edges();
        zorle_reorder_options o;
        zorle_reorder_defaults(&o);
        o.max_growth = settings_.max_growth;
        if (settings_.max_swaps >= 0) o.max_swaps = settings_.max_swaps;
        if (settings_.max_vars >= 0) o.max_variables = settings_.max_vars;
        (void)zorle_reorder(method, held.data(), static_cast<int32_t>(held.size()), &o);
    });
    // The other views' orders as they were, should a group have moved.
    const bool was = settings_.reordering;
    settings_.reordering = true;
    shared.settled = -1;
    Views::settle();
    settings_.reordering = was;
    Views::regroup();
}

void Manager::set_order(const std::vector<Zorle_Variable> &at_level) {
    settle();
    std::vector<Zorle_Variable> order = package_order();
    std::copy(at_level.begin(), at_level.end(), order.begin() + base_);
    zorle_reorder_ungroup();
    called_reordering(this, called_reorderings_, called_seconds_,
                      [&] { zorle::set_order(package(), std::span<const Zorle_Variable>(order)); });
    Views::snapshot();
    Views::regroup();
}

int64_t nodes_of(const Manager &m) {
    if (shared.regions.size() == 1) return Zorle_NodeTableNum();
    Manager::settle();
    const int32_t first = m.base(), end = m.base() + m.var_count();
    int64_t count = 1; // the constant
    for (int32_t b = 1; b < zorleNodeTable.size; ++b)
        for (const Zorle_Node *p = zorleNodeTable.table[b]; p != nullptr; p = p->next) {
            const int32_t level = Manager::level_of_global(p->variable);
            count += level >= first && level < end ? 1 : 0;
        }
    return count;
}

int64_t Manager::reorderings() const {
    return called_reorderings_ + automatic_before_ + (settings_.reordering ? automatic_total() - automatic_since_ : 0);
}

double Manager::reordering_seconds() const {
    return called_seconds_ + automatic_seconds_before_ +
           (settings_.reordering ? automatic_seconds() - automatic_seconds_since_ : 0.0);
}

void Manager::configure(const Settings &s) {
    check_open();
    if (s.reordering && !settings_.reordering) {
        automatic_since_ = automatic_total();
        automatic_seconds_since_ = automatic_seconds();
    } else if (!s.reordering && settings_.reordering) {
        automatic_before_ += automatic_total() - automatic_since_;
        automatic_seconds_before_ += automatic_seconds() - automatic_seconds_since_;
    }
    const bool was_on = settings_.reordering;
    settings_.reordering = s.reordering;
    settings_.reorder_threshold = s.reorder_threshold;
    settings_.max_growth = s.max_growth;
    settings_.reorder_method = s.reorder_method;
    settings_.max_swaps = s.max_swaps;
    settings_.max_vars = s.max_vars;
    if (s.reordering || was_on) Views::switch_automatic(this);
    Views::regroup();
}

// ---- names in files ----
// The package's names of a view's variables are unique in the package and
// may differ from the view's (another view has taken the name): written
// out, a file shows the view's names, and a file read in names the view's
// variables, through the lines that name variables.

namespace {

// The name quoted as the saved-function format quotes names.
std::string quoted(const std::string &name) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (b < 0x20 || b == 0x7f) {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else
            out += c;
    }
    return out + "\"";
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A line "var K NAME" of the saved-function format: where the quoted name
// begins and ends in line, and the name.  False for any other line, and
// for a malformed one, which the loader reports.
bool variable_line(std::string_view line, size_t &begin, size_t &end, std::string &name) {
    size_t i = 0;
    const auto blanks = [&] {
        const size_t from = i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        return i > from;
    };
    blanks();
    if (line.substr(i, 3) != "var") return false;
    i += 3;
    if (!blanks()) return false;
    const size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i == digits || !blanks() || i >= line.size() || line[i] != '"') return false;
    begin = i++;
    name.clear();
    for (; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] != '\\') {
            name += line[i];
            continue;
        }
        if (++i >= line.size()) return false;
        switch (line[i]) {
        case '"':
        case '\\': name += line[i]; break;
        case 'n': name += '\n'; break;
        case 't': name += '\t'; break;
        case 'r': name += '\r'; break;
        case 'x': {
            if (i + 2 >= line.size()) return false;
            const int hi = hex_digit(line[i + 1]), lo = hex_digit(line[i + 2]);
            if (hi < 0 || lo < 0) return false;
            name += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    if (i >= line.size()) return false;
    end = i + 1;
    return true;
}

// text with the quoted name of every variable line replaced by what
// rename gives for the name.
template <class Rename>
std::string rename_variable_lines(const std::string &text, Rename rename) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t stop = text.find('\n', at);
        stop = stop == std::string::npos ? text.size() : stop + 1;
        const std::string_view line(text.data() + at, stop - at);
        size_t begin = 0, end = 0;
        std::string name;
        if (variable_line(line, begin, end, name)) {
            out.append(line.substr(0, begin));
            out += quoted(rename(name));
            out.append(line.substr(end));
        } else {
            out.append(line);
        }
        at = stop;
    }
    return out;
}

// The view's name of the package's variable called name (a name written
// by the package).
std::string view_name(const std::string &name) {
    const Zorle_Edge e = Zorle_FindTerminal(name.c_str());
    return e.node == nullptr ? name : std::string(variable_name(e.node->variable));
}

// Graphviz's quoting, as the drawing writes labels.
std::string dot_quoted(const std::string &text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

} // namespace

bool Manager::renamed() const {
    for (const Zorle_Variable v : vars_)
        if (shared.names[static_cast<size_t>(v)] != Zorle_GetIthVariableName(v)) return true;
    return false;
}

std::string Manager::with_view_names(const std::string &saved) const {
    if (!renamed()) return saved;
    return rename_variable_lines(saved, view_name);
}

std::string Manager::dot_with_view_names(const std::string &dot) const {
    if (!renamed()) return dot;
    std::unordered_map<std::string, std::string> labels;
    for (const Zorle_Variable v : vars_) {
        const std::string own = Zorle_GetIthVariableName(v);
        if (own != shared.names[static_cast<size_t>(v)])
            labels.emplace("label=" + dot_quoted(own) + "];",
                           "label=" + dot_quoted(shared.names[static_cast<size_t>(v)]) + "];");
    }
    std::string out;
    size_t at = 0;
    static const std::string circle = "[shape=circle, ";
    while (at < dot.size()) {
        size_t stop = dot.find('\n', at);
        stop = stop == std::string::npos ? dot.size() : stop + 1;
        std::string line = dot.substr(at, stop - at);
        const size_t shape = line.find(circle);
        if (shape != std::string::npos) {
            const size_t label = shape + circle.size();
            const size_t close = line.rfind("];");
            if (close != std::string::npos && close > label) {
                const auto it = labels.find(line.substr(label, close + 2 - label));
                if (it != labels.end()) line = line.substr(0, label) + it->second + line.substr(close + 2);
            }
        }
        out += line;
        at = stop;
    }
    return out;
}

std::string Manager::with_package_names(const std::string &saved,
                                        std::vector<std::pair<std::string, std::string>> &fresh) const {
    std::unordered_map<std::string, std::string> chosen; // the view's name to the package's, for new ones
    return rename_variable_lines(saved, [&](const std::string &name) -> std::string {
        if (const Zorle_Variable v = find(name)) return Zorle_GetIthVariableName(v);
        const auto it = chosen.find(name);
        if (it != chosen.end()) return it->second;
        std::string candidate = package_name(name);
        while (std::any_of(fresh.begin(), fresh.end(), [&](const auto &f) { return f.first == candidate; }))
            candidate = name + "@" + std::to_string(++shared.serial);
        fresh.emplace_back(candidate, name);
        chosen.emplace(name, candidate);
        return candidate;
    });
}

void Manager::adopt(const std::vector<std::pair<std::string, std::string>> &fresh) {
    std::vector<std::pair<Zorle_Variable, std::string>> made;
    for (const auto &[package_name, name] : fresh) {
        const Zorle_Edge e = Zorle_FindTerminal(package_name.c_str());
        if (e.node != nullptr) made.emplace_back(e.node->variable, name);
    }
    std::sort(made.begin(), made.end());
    const size_t index = vars_.size();
    for (const auto &[v, name] : made) Views::name(*this, v, name);
    if (!made.empty()) Views::place(*this, index, -1);
}

} // namespace zorle::python
