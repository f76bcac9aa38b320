// blif_read.cpp -- the BLIF reader: .model, .inputs, .outputs, .names with
// on-set or off-set covers and don't-cares, .latch with its initial value,
// .subckt flattened, .conn, .end, continuation lines and comments; the
// mapped netlist's .gate and .mlatch refused, as are the directives of
// other descriptions (.start_kiss, .search).  Every fault names its line.
//
// Reading goes in three steps: the text into models (one logical line at a
// time, a line ending in '\' continued on the next), the first model
// flattened (each instance's signals named after its path, "u1/x", its
// formal inputs and outputs joined to the parent's signals), then the
// and-inverter graph built from the outputs and latches down, depth first
// without recursion, which finds the combinational cycles.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "aiger/aiger_model.hpp"
#include "blif.hpp"
#include "line_fault.hpp"
#include "shown_name.hpp"
#include "strash.hpp"

namespace zorle::tools::check {

namespace {

using Fault = LineFault;

// Newline is not listed because lines are split there first. Carriage return is, so text with CRLF
// line ends reads the same, even after a continuation backslash.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A .names table, or a .conn turned into one. Each row holds one character per input, 0, 1 or -
// for either, and all rows share the single output value.
struct Cover {
    std::vector<std::string> inputs;
    std::string output;
    std::vector<std::string> rows; // the input part of each row
    char value = '1';              // the output column: '1' on-set, '0' off-set
    int64_t line = 0;
};
// Both init 2 and init 3 end as an uninitialized latch in the graph; only 0 and 1 fix a start
// value.
struct Latch {
    std::string input, output;
    int init = 3; // 0, 1, 2 (don't care) or 3 (unknown)
    int64_t line = 0;
};
struct Subckt {
    std::string model;
    std::vector<std::pair<std::string, std::string>> binds; // formal, actual
    int64_t line = 0;
};
// One model as written, with its names still local to it. The flattener and the graph builder keep
// pointers into covers and latches, so the parsed models must stay in place until the graph is
// built.
struct Model {
    std::string name;
    int64_t line = 0;
    bool blackbox = false;
    std::vector<std::string> inputs, outputs;
    // Runs parallel to outputs, so that an output without a definition can be reported on its own
    // .outputs line.
    std::vector<int64_t> outputLines;
    std::vector<Cover> covers;
    std::vector<Latch> latches;
    std::vector<Subckt> subckts;
};

// ---- the text into models ------------------------------------------------------

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Models come back in file order, and the first is the one to be flattened. The last model may
    // lack its .end; an earlier one may not, because the next .model refuses it.
    std::vector<Model> parse() {
        std::vector<std::string_view> tokens;
        while (nextLine(tokens)) statement(tokens);
        if (models_.empty()) failAtLine(0, "no .model in the file");
        return std::move(models_);
    }

private:
    // The next logical line with tokens, split at blanks, comments cut;
    // false at the end of the text.
    bool nextLine(std::vector<std::string_view> &tokens) {
        tokens.clear();
        joined_.clear();
        bool any = false;
        while (pos_ < text_.size()) {
            size_t end = text_.find('\n', pos_);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            ++number_;
            // A statement spread over several lines is reported at the first of them, while a
            // control character is reported at the physical line that holds it.
            if (!any) start_ = number_;
            // The comment goes first: a backslash inside a comment continues nothing, one before a
            // comment still does, and control characters in comments are not looked at.
            const size_t hash = line.find('#');
            if (hash != std::string_view::npos) line = line.substr(0, hash);
            while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
            for (const char c : line) {
                const auto u = static_cast<unsigned char>(c);
                if ((u < 0x20 && !isBlank(c)) || u == 0x7f)
                    failAtLine(number_, "the line holds the control character 0x%02x", u);
            }
            const bool more = !line.empty() && line.back() == '\\';
            if (more) line.remove_suffix(1);
            joined_.append(line);
            // The space keeps the tokens of two joined lines apart: "a\" followed by "b" gives a
            // and b, not ab.
            joined_ += ' ';
            any = true;
            if (more) continue;
            // Tokens of the joined text.
            std::string_view all(joined_);
            size_t k = 0;
            while (k < all.size()) {
                while (k < all.size() && isBlank(all[k])) ++k;
                size_t j = k;
                while (j < all.size() && !isBlank(all[j])) ++j;
                // The tokens are views into joined_ and last only until the next call, so
                // statement() copies what it keeps.
                if (j > k) tokens.push_back(all.substr(k, j - k));
                k = j;
            }
            if (!tokens.empty()) return true;
            joined_.clear();
            any = false;
        }
        return !tokens.empty();
    }

    // The model being read, whether or not its .end has been seen; open() is the stricter form for
    // directives that add to a model.
    Model &current(std::string_view directive) {
        if (model_ < 0) failAtLine(start_, "%s before any .model", shownName(directive).c_str());
        return models_[size_t(model_)];
    }

    void statement(const std::vector<std::string_view> &t) {
        const std::string_view d = t[0];
        // After .exdc both rows and directives are passed over unread until .end, which closes the
        // model as usual.
        if (exdc_ && d != ".end") return; // the external don't-cares are not read
        if (d[0] != '.') {
            // A row of the cover being read.
            if (cover_ == nullptr)
                failAtLine(start_, "'%s' is neither a directive nor a row of a .names cover", shownName(d).c_str());
            row(t);
            return;
        }
        // A directive ends the cover before it. This also drops the pointer into the covers vector
        // before anything can be added to that vector and move its elements.
        cover_ = nullptr;
        if (d == ".model") {
            if (model_ >= 0 && !ended_)
                failAtLine(start_, ".model inside model '%s' (its .end is missing)",
                           models_[size_t(model_)].name.c_str());
            Model m;
            m.name = t.size() > 1 ? std::string(t[1]) : std::string();
            m.line = start_;
            // Names have to be unique because .subckt finds its model by name. A .model without a
            // name counts as the empty name, so only one of those fits in a file.
            for (const Model &o : models_)
                if (o.name == m.name)
                    failAtLine(start_, "model '%s' is defined twice (first on line %lld)", shownName(m.name).c_str(),
                               static_cast<long long>(o.line));
            models_.push_back(std::move(m));
            model_ = int64_t(models_.size()) - 1;
            ended_ = false;
        } else if (d == ".end") {
            current(d);
            exdc_ = false;
            ended_ = true;
        } else if (d == ".inputs" || d == ".outputs") {
            Model &m = open(d);
            for (size_t k = 1; k < t.size(); ++k) {
                if (d == ".inputs")
                    m.inputs.emplace_back(t[k]);
                else
                    m.outputs.emplace_back(t[k]), m.outputLines.push_back(start_);
            }
        } else if (d == ".names") {
            Model &m = open(d);
            if (t.size() < 2) failAtLine(start_, ".names needs at least its output");
            Cover c;
            for (size_t k = 1; k + 1 < t.size(); ++k) c.inputs.emplace_back(t[k]);
            c.output = std::string(t.back());
            c.line = start_;
            // The value stays 0, which is neither '0' nor '1', if no row follows; such a cover
            // builds to the constant 0.
            c.value = 0; // set by the first row
            m.covers.push_back(std::move(c));
            cover_ = &m.covers.back();
        } else if (d == ".conn") {
            if (t.size() != 3) failAtLine(start_, ".conn takes two signals");
            Model &m = open(d);
            // A .conn is a cover with the single row "1" and the default on-set value: the second
            // signal equals the first.
            Cover c;
            c.inputs.emplace_back(t[1]);
            c.output = std::string(t[2]);
            c.rows.emplace_back("1");
            c.line = start_;
            m.covers.push_back(std::move(c));
        } else if (d == ".latch") {
            latch(open(d), t);
        } else if (d == ".subckt") {
            Model &m = open(d);
            if (t.size() < 2) failAtLine(start_, ".subckt needs the name of a model");
            Subckt s;
            s.model = std::string(t[1]);
            s.line = start_;
            for (size_t k = 2; k < t.size(); ++k) {
                // The split is at the first '=', so a further one belongs to the actual's name.
                // Both sides must be nonempty.
                const size_t eq = t[k].find('=');
                if (eq == std::string_view::npos || eq == 0 || eq + 1 == t[k].size())
                    failAtLine(start_, ".subckt binds formal=actual, not '%s'", shownName(t[k]).c_str());
                s.binds.emplace_back(std::string(t[k].substr(0, eq)), std::string(t[k].substr(eq + 1)));
            }
            m.subckts.push_back(std::move(s));
        } else if (d == ".exdc") {
            open(d);
            exdc_ = true; // the external don't-cares are not read
        } else if (d == ".blackbox") {
            // The mark alone is no fault: it matters only if the model is the first in the file or
            // gets instantiated.
            open(d).blackbox = true;
        } else if (d == ".gate" || d == ".mlatch") {
            failAtLine(start_,
                       "%s belongs to a mapped netlist, which needs its cell library: write the netlist unmapped "
                       "(.names and .latch)",
                       shownName(d).c_str());
        } else if (d == ".start_kiss" || d == ".end_kiss" || d == ".code" || d == ".cycle" || d == ".clock_event") {
            failAtLine(start_, "%s belongs to a state machine or clocking description, which is not read",
                       shownName(d).c_str());
        } else if (d == ".search") {
            failAtLine(start_, ".search names other files, which are not read: put their models in this file");
        } else if (ignored(d)) {
            // The arguments are dropped, but the directive still has to stand inside a model that
            // is not closed.
            open(d);
        } else {
            failAtLine(start_, "unknown directive '%s'", shownName(d).c_str());
        }
    }

    // Timing, area and annotation directives, which say nothing of the
    // logic.
    static bool ignored(std::string_view d) {
        static const char *const kIgnored[] = {".clock",
                                               ".area",
                                               ".delay",
                                               ".wire_load_slope",
                                               ".wire",
                                               ".input_arrival",
                                               ".default_input_arrival",
                                               ".output_required",
                                               ".default_output_required",
                                               ".input_drive",
                                               ".default_input_drive",
                                               ".output_load",
                                               ".default_output_load",
                                               ".max_input_load",
                                               ".default_max_input_load",
                                               ".cname",
                                               ".attr",
                                               ".param",
                                               ".barbuf"};
        for (const char *i : kIgnored)
            if (d == i) return true;
        return false;
    }

    Model &open(std::string_view d) {
        Model &m = current(d);
        if (ended_)
            failAtLine(start_, "%s after the .end of model '%s'", shownName(d).c_str(), shownName(m.name).c_str());
        return m;
    }

    void row(const std::vector<std::string_view> &t) {
        Cover &c = *cover_;
        std::string_view in, out;
        // The tokens of a constant's row are just its value. The input part stays empty, matches
        // the count of zero inputs below and is stored as an empty row, which is true for any
        // input.
        if (c.inputs.empty()) {
            if (t.size() != 1) failAtLine(start_, "a row of a constant's cover is one value, 0 or 1");
            out = t[0];
        } else {
            if (t.size() != 2)
                failAtLine(start_, "a row of the cover of '%s' is its inputs' part and one output value",
                           shownName(c.output).c_str());
            in = t[0];
            out = t[1];
        }
        if (in.size() != c.inputs.size())
            failAtLine(start_, "the row '%s' has %zu input values; the cover of '%s' has %zu inputs",
                       shownName(in).c_str(), in.size(), shownName(c.output).c_str(), c.inputs.size());
        for (const char x : in)
            if (x != '0' && x != '1' && x != '-')
                failAtLine(start_, "the row '%s' holds '%c'; a cover's values are 0, 1 and -", shownName(in).c_str(),
                           x);
        if (out != "0" && out != "1")
            failAtLine(start_, "the output value '%s' is neither 0 nor 1", shownName(out).c_str());
        // The first row decides between on-set and off-set, and later rows must agree, since one
        // value is kept for the whole cover.
        if (c.value == 0)
            c.value = out[0];
        else if (c.value != out[0])
            failAtLine(start_, "the cover of '%s' mixes rows of its on-set and its off-set",
                       shownName(c.output).c_str());
        c.rows.emplace_back(in);
    }

    void latch(Model &m, const std::vector<std::string_view> &t) {
        // .latch in out [type control] [init]
        Latch l;
        l.line = start_;
        if (t.size() < 3 || t.size() > 6)
            failAtLine(
                start_,
                ".latch takes its input, its output, and optionally a type with its control and an initial value");
        l.input = std::string(t[1]);
        l.output = std::string(t[2]);
        size_t k = 3;
        // The count of tokens tells the optional parts apart: four tokens end in an initial value,
        // five in a type with its control, and six have both. The type is checked but neither it
        // nor the control is stored.
        if (t.size() >= 5) {
            static const char *const kTypes[] = {"fe", "re", "ah", "al", "as"};
            bool known = false;
            for (const char *ty : kTypes) known = known || t[3] == ty;
            if (!known) failAtLine(start_, "the latch type '%s' is not fe, re, ah, al or as", shownName(t[3]).c_str());
            k = 5;
        }
        if (k < t.size()) {
            const std::string_view v = t[k];
            if (v.size() != 1 || v[0] < '0' || v[0] > '3')
                failAtLine(start_, "the initial value '%s' of latch '%s' is not 0, 1, 2 or 3", shownName(v).c_str(),
                           shownName(l.output).c_str());
            l.init = v[0] - '0';
            ++k;
        }
        if (k != t.size())
            failAtLine(start_, "unexpected '%s' after the latch's initial value", shownName(t[k]).c_str());
        m.latches.push_back(std::move(l));
    }

    std::string_view text_;
    size_t pos_ = 0;
    int64_t number_ = 0, start_ = 0;
    std::string joined_;
    std::vector<Model> models_;
    int64_t model_ = -1;
    bool ended_ = false, exdc_ = false;
    Cover *cover_ = nullptr;
};

// ---- flattening ------------------------------------------------------------------

// A signal of the flattened netlist and what drives it.
enum class Driver : uint8_t { None, Input, Latch, Cover };
// The number of a signal is its place in Flattener::signals, and index points into the list that
// driver selects. A signal may be used before its definition is met, so it starts with
// Driver::None.
struct Signal {
    std::string name;
    Driver driver = Driver::None;
    uint32_t index = 0; // the input, latch or flattened cover
    int64_t line = 0;   // where it is defined
};
// The rows stay in the parsed cover, which every instance of the model shares; only the input
// signals differ from one instance to the next.
struct FlatCover {
    const Cover *cover;
    std::vector<uint32_t> inputs;
};
struct FlatLatch {
    const Latch *latch;
    uint32_t input, output;
};

class Flattener {
public:
    // Holds the models by reference. Their names are unique after parsing, so none of these
    // insertions is dropped.
    explicit Flattener(const std::vector<Model> &models) : models_(models) {
        for (size_t i = 0; i < models.size(); ++i) byName_.emplace(models[i].name, i);
    }

    void run() {
        const Model &top = models_[0];
        if (top.blackbox) failAtLine(top.line, "the first model, '%s', is a black box", shownName(top.name).c_str());
        Scope scope;
        for (const std::string &in : top.inputs) {
            const uint32_t s = signal(scope, in);
            // Inputs are defined first, so a cover or latch that drives one of them is refused as
            // a second definition. The line kept for them is that of .model.
            define(s, Driver::Input, uint32_t(inputs.size()), top.line);
            inputs.push_back(s);
        }
        // An output may well have no driver at this point. parseBlif() looks for such outputs once
        // the whole hierarchy has been flattened.
        for (size_t k = 0; k < top.outputs.size(); ++k) outputs.push_back(signal(scope, top.outputs[k]));
        std::vector<size_t> path{0};
        instance(top, scope, path);
    }

    std::vector<Signal> signals;
    std::vector<FlatCover> covers;
    std::vector<FlatLatch> latches;
    std::vector<uint32_t> inputs, outputs;

private:
    // The names visible inside one instance. A bound formal is entered beforehand with the number
    // of the parent's signal; other names get a number on first use, under the prefix.
    struct Scope {
        std::string prefix;
        std::unordered_map<std::string, uint32_t> names;
    };

    uint32_t signal(Scope &scope, const std::string &name) {
        const auto it = scope.names.find(name);
        if (it != scope.names.end()) return it->second;
        const std::string flat = scope.prefix + name;
        // The next free number is offered and taken only if the flat name is new, which keeps the
        // numbers equal to the places in signals.
        const auto [g, fresh] = global_.emplace(flat, uint32_t(signals.size()));
        if (fresh) signals.push_back(Signal{flat});
        scope.names.emplace(name, g->second);
        return g->second;
    }

    // Gives a signal its only driver. Through a binding, parent and child share one signal, so a
    // clash between the two is found here as well.
    void define(uint32_t s, Driver d, uint32_t index, int64_t line) {
        Signal &sig = signals[s];
        if (sig.driver != Driver::None)
            failAtLine(line, "signal '%s' is defined twice (first on line %lld)", shownName(sig.name).c_str(),
                       static_cast<long long>(sig.line));
        sig.driver = d;
        sig.index = index;
        sig.line = line;
    }

    // Adds the covers, latches and instances of m to the flat lists under scope. path holds the
    // models being expanded, from the top down to m; as none may appear twice, the recursion is no
    // deeper than the number of models.
    void instance(const Model &m, Scope &scope, std::vector<size_t> &path) {
        for (const Cover &c : m.covers) {
            FlatCover f{&c, {}};
            for (const std::string &in : c.inputs) f.inputs.push_back(signal(scope, in));
            // The index given is the place that f takes with the push just below, so nothing may
            // be added to covers in between.
            define(signal(scope, c.output), Driver::Cover, uint32_t(covers.size()), c.line);
            covers.push_back(std::move(f));
        }
        for (const Latch &l : m.latches) {
            const uint32_t out = signal(scope, l.output);
            define(out, Driver::Latch, uint32_t(latches.size()), l.line);
            latches.push_back(FlatLatch{&l, signal(scope, l.input), out});
        }
        for (size_t k = 0; k < m.subckts.size(); ++k) {
            const Subckt &s = m.subckts[k];
            const auto it = byName_.find(s.model);
            if (it == byName_.end()) failAtLine(s.line, "no model '%s' in the file", shownName(s.model).c_str());
            const Model &child = models_[it->second];
            if (child.blackbox)
                failAtLine(s.line, "model '%s' is a black box, whose logic is not in the file",
                           shownName(s.model).c_str());
            if (std::find(path.begin(), path.end(), it->second) != path.end())
                failAtLine(s.line, "model '%s' holds an instance of itself", shownName(s.model).c_str());
            Scope inner;
            // For ".subckt inv a=x y=z" as the first instance in the top model, the inner signal t
            // becomes "inv:0/t". The number keeps two instances of the same model apart.
            inner.prefix = scope.prefix + s.model + ":" + std::to_string(k) + "/";
            for (const auto &[formal, actual] : s.binds) {
                const bool known = std::find(child.inputs.begin(), child.inputs.end(), formal) != child.inputs.end() ||
                                   std::find(child.outputs.begin(), child.outputs.end(), formal) != child.outputs.end();
                if (!known)
                    failAtLine(s.line, "'%s' is neither an input nor an output of model '%s'",
                               shownName(formal).c_str(), shownName(s.model).c_str());
                // The actual is looked up in the parent's scope and the formal becomes another
                // name for that same signal, so joining the two needs no extra logic. A formal
                // left unbound gets a signal of its own, which fails later if it is read with no
                // driver.
                if (!inner.names.emplace(formal, signal(scope, actual)).second)
                    failAtLine(s.line, "'%s' of model '%s' is bound twice", shownName(formal).c_str(),
                               shownName(s.model).c_str());
            }
            path.push_back(it->second);
            instance(child, inner, path);
            path.pop_back();
        }
    }

    const std::vector<Model> &models_;
    std::unordered_map<std::string, size_t> byName_;
    std::unordered_map<std::string, uint32_t> global_;
};

// ---- the and-inverter graph --------------------------------------------------------

zorle_aiger *build(const Flattener &f) {
    auto *m = new aiger::OwnedModel;
    try {
        Strash g;
        constexpr uint32_t kNotYet = UINT32_MAX;
        std::vector<uint32_t> lit(f.signals.size(), kNotYet);
        for (const uint32_t s : f.inputs) lit[s] = g.leaf();
        // Inputs and latch outputs have literals before any cover is built. The search therefore
        // stops at them, and a loop that passes through a latch is legal.
        for (const FlatLatch &l : f.latches) lit[l.output] = g.leaf();
        // Depth first from each root, a cover after its inputs.
        std::vector<uint8_t> open(f.signals.size(), 0);
        std::vector<std::pair<uint32_t, size_t>> stack; // signal, next input
        // The literal of root, building the covers below it first. Results stay in lit, so a
        // signal shared by several roots is built once; usedAt is the line to blame if root itself
        // has no driver.
        const auto value = [&](uint32_t root, int64_t usedAt) {
            if (lit[root] != kNotYet) return lit[root];
            const auto check = [&](uint32_t s, int64_t at) {
                if (f.signals[s].driver == Driver::None)
                    failAtLine(at, "signal '%s' is used but nothing defines it", shownName(f.signals[s].name).c_str());
            };
            check(root, usedAt);
            stack.push_back({root, 0});
            open[root] = 1;
            while (!stack.empty()) {
                // These are references into the stack, so after a push they must not be used
                // again; the branch that pushes goes straight back to the loop.
                auto &[s, next] = stack.back();
                // Only covers get onto the stack: inputs and latches have their literal already
                // and check() refuses a signal without a driver, so index is the number of a cover
                // here.
                const FlatCover &c = f.covers[f.signals[s].index];
                if (next < c.inputs.size()) {
                    const uint32_t in = c.inputs[next++];
                    if (lit[in] != kNotYet) continue;
                    check(in, c.cover->line);
                    // A signal that is open and still has no literal waits for the present one,
                    // which makes a combinational cycle.
                    if (open[in] != 0)
                        failAtLine(c.cover->line, "signal '%s' depends on itself through '%s'",
                                   shownName(f.signals[in].name).c_str(), shownName(f.signals[s].name).c_str());
                    open[in] = 1;
                    stack.push_back({in, 0});
                    continue;
                }
                // Every input is built: the cover, row by row.
                Strash::Lit sum = 0;
                for (const std::string &r : c.cover->rows) {
                    // Literal 0 is false and 1 is true, so the sum of rows starts at 0 and each
                    // product at 1. With input literals 2, 4 and 6, the row "1-0" is the
                    // conjunction of 2 and 7: the dash adds nothing, and a 0 flips the low bit.
                    Strash::Lit cube = 1;
                    for (size_t k = 0; k < r.size(); ++k)
                        if (r[k] != '-') cube = g.conj(cube, lit[c.inputs[k]] ^ (r[k] == '0' ? 1u : 0u));
                    sum = g.disj(sum, cube);
                }
                // Off-set rows describe where the output is 0, so their sum is inverted. A
                // constant with the row "0" has the sum 1 and becomes 0.
                lit[s] = c.cover->value == '0' ? sum ^ 1u : sum;
                open[s] = 0;
                stack.pop_back();
            }
            return lit[root];
        };
        std::vector<uint32_t> next(f.latches.size()), outputs(f.outputs.size());
        for (size_t k = 0; k < f.latches.size(); ++k) next[k] = value(f.latches[k].input, f.latches[k].latch->line);
        // The outputs' lines are the .outputs lines of the top model.
        for (size_t k = 0; k < f.outputs.size(); ++k) outputs[k] = value(f.outputs[k], 0);

        // The model: leaves and gates numbered as in the graph.
        for (const uint32_t s : f.inputs) m->inputs.push_back(lit[s]);
        for (size_t k = 0; k < f.latches.size(); ++k) {
            const uint32_t l = lit[f.latches[k].output];
            const int init = f.latches[k].latch->init;
            // AIGER marks a latch without a fixed start value by its own literal in the reset
            // field.
            m->latches.push_back(zorle_aiger_latch{l, next[k], init == 0 ? 0u : init == 1 ? 1u : l});
        }
        m->outputs = outputs;
        // Node 0 is the constant and leaves are skipped, so the gates come out in rising order of
        // their variables.
        for (uint32_t n = 1; n < g.size(); ++n)
            if (g.isAnd(n)) m->ands.push_back(zorle_aiger_and{2 * n, g.fanin1(n), g.fanin0(n)});
        m->andOrder.resize(m->ands.size());
        // The order is the identity: a gate is made from literals that exist already, so those it
        // reads have lower numbers.
        for (uint32_t k = 0; k < m->andOrder.size(); ++k) m->andOrder[k] = k;
        std::vector<size_t> inputAt, latchAt, outputAt;
        const auto keep = [&](const std::string &name) {
            // Offsets are kept at first, because nameStore may move as it grows; they become
            // pointers only after the last name is in.
            const size_t at = m->nameStore.size();
            m->nameStore.insert(m->nameStore.end(), name.c_str(), name.c_str() + name.size() + 1);
            return at;
        };
        for (const uint32_t s : f.inputs) inputAt.push_back(keep(f.signals[s].name));
        for (const FlatLatch &l : f.latches) latchAt.push_back(keep(f.signals[l.output].name));
        for (const uint32_t s : f.outputs) outputAt.push_back(keep(f.signals[s].name));
        for (const size_t at : inputAt) m->inputNames.push_back(m->nameStore.data() + at);
        for (const size_t at : latchAt) m->latchNames.push_back(m->nameStore.data() + at);
        for (const size_t at : outputAt) m->outputNames.push_back(m->nameStore.data() + at);
        m->publish();
        // publish() leaves these two fields alone. Numbering starts with the constant at 0, so the
        // largest variable is one less than the number of nodes.
        m->pub.maxvar = g.size() - 1;
        m->pub.form = ZORLE_AIGER_ASCII;
        return &m->pub;
    } catch (...) {
        delete m;
        throw;
    }
}

} // namespace

// Only the first line with content decides, and it need not be .model: any leading '.' is enough.
// Text without such a line is not BLIF.
bool looksLikeBlif(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t k = 0;
        while (k < line.size() && isBlank(line[k])) ++k;
        if (k == line.size() || line[k] == '#') continue;
        return line[k] == '.';
    }
    return false;
}

zorle_aiger *parseBlif(std::string_view text, const char *path, zorle_aiger_error *error) {
    if (path == nullptr) path = "<memory>";
    const auto report = [&](int64_t line, const std::string &message) {
        if (error == nullptr) return;
        error->line = line;
        error->offset = -1;
        if (line > 0)
            std::snprintf(error->message, sizeof error->message, "%s:%lld: %s", path, static_cast<long long>(line),
                          message.c_str());
        else
            std::snprintf(error->message, sizeof error->message, "%s: %s", path, message.c_str());
    };
    try {
        // This vector must outlive f and the call to build(), which both work through references
        // and pointers into it.
        const std::vector<Model> models = Parser(text).parse();
        Flattener f(models);
        f.run();
        // An output nothing defines is named on its .outputs line.
        const Model &top = models[0];
        for (size_t k = 0; k < f.outputs.size(); ++k)
            if (f.signals[f.outputs[k]].driver == Driver::None)
                failAtLine(top.outputLines[k], "output '%s' is never defined", shownName(top.outputs[k]).c_str());
        // build() either returns a complete model or throws, so the error is reset only on
        // success.
        zorle_aiger *m = build(f);
        if (error != nullptr) *error = zorle_aiger_error{0, -1, ""};
        return m;
    } catch (const Fault &fault) {
        report(fault.line, fault.message);
    } catch (const std::bad_alloc &) {
        report(0, "out of memory");
    } catch (const std::length_error &) {
        report(0, "out of memory");
    }
    return nullptr;
}

} // namespace zorle::tools::check
