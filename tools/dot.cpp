// dot.cpp -- drawings of functions in Graphviz DOT: one box per function
// name, one circle per node labelled with its variable's name, the constant
// as a square "1"; then edges solid, else edges dashed, and every
// complemented edge ending in an open circle.  Nodes of one variable share
// a rank.  Nodes are numbered in the order of a depth-first walk, so equal
// functions give equal text.
#include <cstdio>
#include <string>
#include <vector>

#include "graph.hpp"
#include "zorle_tools.h"

namespace zorle::tools {

// A DOT string literal of text.
std::string dotQuoted(const char *text) {
    std::string out = "\"";
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\') out += '\\';
        if (*p == '\n') {
            out += "\\n";
            continue;
        }
        out += *p;
    }
    return out + "\"";
}

namespace {

class Drawing {
public:
    explicit Drawing(FILE *out) : out_(out) {}

    // The number of e's node, drawing it and everything below first.
    int32_t draw(Zorle_Edge e) {
        if (const int32_t *known = numbers_.find(e.node)) return *known;
        if (isConstant(e)) {
            const int32_t id = number(e.node);
            std::fprintf(out_, "  n%d [shape=square, label=\"1\"];\n", id);
            return id;
        }
        const int32_t elseId = draw(e.node->elseEdge);
        const int32_t thenId = draw(e.node->thenEdge);
        const int32_t id = number(e.node);
        const int32_t level = levelOf(e);
        if (static_cast<size_t>(level) >= ranks_.size()) ranks_.resize(static_cast<size_t>(level) + 1);
        ranks_[static_cast<size_t>(level)].push_back(id);
        std::fprintf(out_, "  n%d [shape=circle, label=%s];\n", id,
                     dotQuoted(Zorle_GetIthVariableName(e.node->variable)).c_str());
        std::fprintf(out_, "  n%d -> n%d;\n", id, thenId);
        std::fprintf(out_, "  n%d -> n%d [style=dashed%s];\n", id, elseId,
                     e.node->elseEdge.mark != 0 ? ", arrowhead=odot" : "");
        return id;
    }

    void ranks() {
        for (const std::vector<int32_t> &rank : ranks_) {
            if (rank.size() < 2) continue;
            std::fputs("  { rank=same;", out_);
            for (const int32_t id : rank) std::fprintf(out_, " n%d;", id);
            std::fputs(" }\n", out_);
        }
    }

private:
    int32_t number(const Zorle_Node *n) {
        numbers_.insert(n, next_);
        return next_++;
    }

    FILE *out_;
    NodeMap<int32_t> numbers_;
    std::vector<std::vector<int32_t>> ranks_;
    int32_t next_ = 0;
};

} // namespace

} // namespace zorle::tools

using namespace zorle::tools;

extern "C" {

ZORLE_TOOLS_API int zorle_dot(FILE *out, const Zorle_Edge *functions, const char *const *names, int32_t n) {
    Drawing drawing(out);
    std::fputs("digraph zorle {\n", out);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id = drawing.draw(functions[i]);
        const std::string name = names != nullptr && names[i] != nullptr ? names[i] : "f" + std::to_string(i);
        std::fprintf(out, "  f%d [shape=box, label=%s];\n", i, dotQuoted(name.c_str()).c_str());
        std::fprintf(out, "  f%d -> n%d%s;\n", i, id, functions[i].mark != 0 ? " [arrowhead=odot]" : "");
    }
    if (n > 1) {
        std::fputs("  { rank=source;", out);
        for (int32_t i = 0; i < n; ++i) std::fprintf(out, " f%d;", i);
        std::fputs(" }\n", out);
    }
    drawing.ranks();
    std::fputs("}\n", out);
    return std::fflush(out) == 0 && std::ferror(out) == 0 ? 1 : 0;
}

} // extern "C"
