// load.cpp -- reads functions in the saved-function text format
// (format.hpp).  The whole input is read and checked before anything is
// made, so malformed input creates no variable and no node.  Variables are
// found by name, and created in the file's order when the package does not
// have them yet; every node is built as ITE on its variable, which gives
// the right function in any variable order.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "format.hpp"
#include "graph.hpp"
#include "zorle_tools.h"

namespace zorle::tools {

namespace {

struct Ref {
    int32_t node; // 0: the constant
    bool complemented;
};

struct NodeLine {
    int32_t variable;
    Ref low, high;
};

struct Root {
    std::string name;
    Ref edge;
};

// One line split into words, with quoted names unescaped.
class Line {
public:
    Line(const std::string &text, int32_t number) : text_(text), number_(number) {}

    bool blank() {
        skipBlanks();
        return at_ == text_.size() || text_[at_] == '#';
    }
    bool done() {
        skipBlanks();
        return at_ == text_.size();
    }

    // The next bare word, or "" at the end of the line.
    std::string word() {
        skipBlanks();
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\t') ++at_;
        return text_.substr(start, at_ - start);
    }

    // A decimal number from 0 to INT32_MAX; false otherwise.
    bool number(int32_t &value) {
        const std::string w = word();
        if (w.empty() || w.size() > 10 || w.find_first_not_of("0123456789") != std::string::npos) return false;
        const long long v = std::stoll(w);
        if (v > INT32_MAX) return false;
        value = static_cast<int32_t>(v);
        return true;
    }

    bool ref(Ref &r) {
        skipBlanks();
        r.complemented = at_ < text_.size() && text_[at_] == '~';
        if (r.complemented) ++at_;
        if (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) return false;
        return number(r.node);
    }

    // A quoted name; sets the error and returns false when malformed.
    bool name(std::string &out, std::string &error) {
        skipBlanks();
        if (at_ == text_.size() || text_[at_] != '"') {
            error = "expected a quoted name";
            return false;
        }
        out.clear();
        for (++at_; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                if (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\t') {
                    error = "no space after the quoted name";
                    return false;
                }
                return true;
            }
            if (c == '\0') {
                error = "a name cannot hold a NUL byte";
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (++at_ == text_.size()) break;
            switch (text_[at_]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'x': {
                const std::string hex = text_.substr(at_ + 1, 2);
                if (hex.size() != 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                    error = "bad \\x escape in a name";
                    return false;
                }
                const char byte = static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
                if (byte == '\0') {
                    error = "a name cannot hold \\x00";
                    return false;
                }
                out += byte;
                at_ += 2;
                break;
            }
            default: error = std::string("unknown escape \\") + text_[at_] + " in a name"; return false;
            }
        }
        error = "unterminated name";
        return false;
    }

    int32_t numberOfLine() const { return number_; }

private:
    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }

    const std::string &text_;
    int32_t number_;
    size_t at_ = 0;
};

// When the loader opens generations of its own, and what it keeps across
// them.  A load that makes few nodes opens none; a larger one opens one
// whenever it has made twice as many nodes since the last as the table
// held after that one's collection (at least kMinimum), so the work of
// refreshing and collecting stays a fraction of the work of building.
// Before its first generation it records the nodes that are fresh at that
// moment (the caller's fresh functions among them, which must stay OK
// across the load) and refreshes them at every generation.
class LoadGenerations {
public:
    static constexpr uint32_t kMinimum = uint32_t{1} << 16;

    void start() { opened(); }

    // Whether the nodes made since the last generation call for another.
    bool due() const { return static_cast<uint32_t>(zorleNodeTable.add) - madeAt_ >= threshold_; }

    bool recorded() const { return recorded_; }

    // The fresh nodes on the node list, which holds every node that is not
    // known to be fortified, oldest first: every node comes after its
    // successors, so each refresh finds them refreshed already.
    void record() {
        recorded_ = true;
        for (Zorle_Node *n = zorleFirstNewNode;; n = n->list) {
            if (n->count == zorleCount) fresh_.push_back(n);
            if (n == zorleNewNodes) break;
        }
    }

    void refresh() const {
        for (Zorle_Node *n : fresh_) Zorle_Fresh(Zorle_Edge{n, 0});
    }

    void opened() {
        madeAt_ = static_cast<uint32_t>(zorleNodeTable.add);
        threshold_ = std::max(kMinimum, 2 * static_cast<uint32_t>(zorleNodeTable.num));
    }

private:
    bool recorded_ = false;
    std::vector<Zorle_Node *> fresh_;
    uint32_t madeAt_ = 0;
    uint32_t threshold_ = kMinimum;
};

class Reader {
public:
    // Reads and checks all of in; false with the error set when malformed.
    bool read(FILE *in) {
        std::string text;
        int32_t number = 0;
        bool header = false, ended = false;
        while (readLine(in, text)) {
            ++number;
            Line line(text, number);
            if (line.blank()) continue;
            if (ended) return fail(number, "text after 'end'");
            const std::string keyword = line.word();
            if (!header) {
                int32_t version = 0;
                if (keyword != format::magic) return fail(number, "not a saved-function file (no 'zorle-bdd' line)");
                if (!line.number(version) || !line.done()) return fail(number, "expected 'zorle-bdd VERSION'");
                if (version != format::version)
                    return fail(number, "format version %d is not supported (this reader knows version %d)", version,
                                format::version);
                header = true;
            } else if (keyword == "var") {
                if (!variableLine(line)) return false;
            } else if (keyword == "node") {
                if (!nodeLine(line)) return false;
            } else if (keyword == "root") {
                if (!rootLine(line)) return false;
            } else if (keyword == "end") {
                if (!line.done()) return fail(number, "expected 'end' alone");
                ended = true;
            } else {
                return fail(number, "unknown line '%s'", keyword.c_str());
            }
        }
        if (std::ferror(in)) return fail(number, "read error");
        if (!header) return fail(number + 1, "empty input (no 'zorle-bdd' line)");
        if (!ended) return fail(number + 1, "the input ends without 'end'");
        return true;
    }

    // Makes the variables and nodes; returns the roots' functions.
    std::vector<Zorle_Edge> build() {
        std::vector<Zorle_Edge> terms;
        for (const std::string &name : variables_) terms.push_back(Zorle_FindTerminal(name.c_str()));
        for (size_t i = 0; i < terms.size(); ++i)
            if (terms[i].node == nullptr) terms[i] = Zorle_FoaTerminal(variables_[i].c_str());
        made_.assign(1, zorle_termTrue);
        made_.reserve(nodes_.size() + 1);
        generations_.start();
        for (const NodeLine &n : nodes_) {
            const Zorle_Edge term = terms[static_cast<size_t>(n.variable) - 1];
            const Zorle_Edge e = edgeOf(made_, n.low), t = edgeOf(made_, n.high);
            const auto k = static_cast<int32_t>(made_.size());
            made_.push_back(join(term.node->variable, t, e));
            if (lastUse_[static_cast<size_t>(k)] > k) live_.push_back(k);
            if (generations_.due()) newGeneration(k);
        }
        std::vector<Zorle_Edge> roots;
        for (const Root &r : roots_) roots.push_back(edgeOf(made_, r.edge));
        return roots;
    }

    const std::vector<Root> &roots() const { return roots_; }
    int32_t errorLine() const { return errorLine_; }
    const std::string &error() const { return error_; }

private:
    static Zorle_Edge edgeOf(const std::vector<Zorle_Edge> &made, Ref r) {
        const Zorle_Edge e = made[static_cast<size_t>(r.node)];
        return r.complemented ? complement(e) : e;
    }

    static bool readLine(FILE *in, std::string &text) {
        text.clear();
        int c;
        while ((c = std::getc(in)) != EOF && c != '\n') text += static_cast<char>(c);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return c != EOF || !text.empty();
    }

    bool variableLine(Line &line) {
        int32_t k = 0;
        std::string name, why;
        if (!line.number(k)) return fail(line.numberOfLine(), "expected 'var NUMBER \"NAME\"'");
        if (k != static_cast<int32_t>(variables_.size()) + 1)
            return fail(line.numberOfLine(), "variable %d where variable %zu comes next", k, variables_.size() + 1);
        if (!line.name(name, why)) return fail(line.numberOfLine(), "%s", why.c_str());
        if (!line.done()) return fail(line.numberOfLine(), "text after the variable's name");
        if (name == "1") return fail(line.numberOfLine(), "\"1\" names the constant, not a variable");
        if (!declared_.insert(name).second)
            return fail(line.numberOfLine(), "variable \"%s\" declared twice", name.c_str());
        variables_.push_back(name);
        return true;
    }

    bool checkRef(Ref r, int32_t lineNumber, const char *what) {
        if (r.node > static_cast<int32_t>(nodes_.size()))
            return fail(lineNumber, "%s refers to node %d, which no line above defines", what, r.node);
        return true;
    }

    bool nodeLine(Line &line) {
        int32_t k = 0;
        NodeLine n{};
        const int32_t at = line.numberOfLine();
        if (!line.number(k) || !line.number(n.variable) || !line.ref(n.low) || !line.ref(n.high) || !line.done())
            return fail(at, "expected 'node NUMBER VARIABLE ELSE THEN'");
        if (k != static_cast<int32_t>(nodes_.size()) + 1)
            return fail(at, "node %d where node %zu comes next", k, nodes_.size() + 1);
        if (n.variable < 1 || n.variable > static_cast<int32_t>(variables_.size()))
            return fail(at, "variable %d is not declared above", n.variable);
        if (!checkRef(n.low, at, "the else edge") || !checkRef(n.high, at, "the then edge")) return false;
        nodes_.push_back(n);
        lastUse_.push_back(0);
        usedBy(n.low, k);
        usedBy(n.high, k);
        return true;
    }

    bool rootLine(Line &line) {
        Root r;
        std::string why;
        const int32_t at = line.numberOfLine();
        if (!line.name(r.name, why)) return fail(at, "%s", why.c_str());
        if (!line.ref(r.edge) || !line.done()) return fail(at, "expected 'root \"NAME\" EDGE'");
        if (!checkRef(r.edge, at, "the function")) return false;
        usedBy(r.edge, kForever);
        roots_.push_back(std::move(r));
        return true;
    }

    [[gnu::format(printf, 3, 4)]] bool fail(int32_t line, const char *format, ...) {
        char text[200];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        errorLine_ = line;
        error_ = text;
        return false;
    }

    // Records that line (a node line's number, or kForever for a root)
    // uses r; a root may come before the node lines that use its node too.
    void usedBy(Ref r, int32_t line) {
        int32_t &last = lastUse_[static_cast<size_t>(r.node)];
        last = std::max(last, line);
    }

    // Opens a generation after node line k: refreshes the functions that
    // were fresh when the load opened its first one, and the node lines
    // that a later line or a root still uses, so that everything else the
    // load has made may go; then collects.
    void newGeneration(int32_t k) {
        if (!generations_.recorded()) generations_.record();
        Zorle_IncCounter();
        generations_.refresh();
        size_t kept = 0;
        for (const int32_t j : live_)
            if (lastUse_[static_cast<size_t>(j)] > k) live_[kept++] = j;
        live_.resize(kept);
        for (const int32_t j : live_) Zorle_Fresh(made_[static_cast<size_t>(j)]);
        Zorle_Garbage();
        generations_.opened();
    }

    static constexpr int32_t kForever = INT32_MAX;

    std::vector<std::string> variables_;
    std::unordered_set<std::string> declared_;
    std::vector<NodeLine> nodes_;
    std::vector<Root> roots_;
    std::vector<int32_t> lastUse_{0}; // by node: the last node line that uses it, kForever for a root
    std::vector<Zorle_Edge> made_;    // by node: its function, while it is in use
    std::vector<int32_t> live_;       // the node lines made and still in use (or not yet checked)
    LoadGenerations generations_;
    int32_t errorLine_ = 0;
    std::string error_;
};

} // namespace

} // namespace zorle::tools

extern "C" {

ZORLE_TOOLS_API int zorle_load(FILE *in, zorle_loaded *result) try {
    *result = zorle_loaded{};
    zorle::tools::Reader reader;
    if (!reader.read(in)) {
        result->error_line = reader.errorLine();
        std::snprintf(result->error, sizeof result->error, "line %d: %s", reader.errorLine(), reader.error().c_str());
        return 0;
    }
    const std::vector<Zorle_Edge> roots = reader.build();
    const auto n = roots.size();
    result->count = static_cast<int32_t>(n);
    result->functions = static_cast<Zorle_Edge *>(std::calloc(n + 1, sizeof(Zorle_Edge)));
    result->names = static_cast<char **>(std::calloc(n + 1, sizeof(char *)));
    if (result->functions == nullptr || result->names == nullptr) zorle::tools::outOfMemory("zorle_load");
    for (size_t i = 0; i < n; ++i) {
        result->functions[i] = roots[i];
        result->names[i] = strdup(reader.roots()[i].name.c_str());
        if (result->names[i] == nullptr) zorle::tools::outOfMemory("zorle_load");
    }
    return 1;
} catch (...) {
    zorle::tools::entryFailed("zorle_load");
}

ZORLE_TOOLS_API void zorle_loaded_free(zorle_loaded *result) {
    if (result->names != nullptr)
        for (int32_t i = 0; i < result->count; ++i) std::free(result->names[i]);
    std::free(result->names);
    std::free(result->functions);
    result->count = 0;
    result->functions = nullptr;
    result->names = nullptr;
}

} // extern "C"
