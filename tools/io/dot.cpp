// dot.cpp -- drawings of functions in Graphviz DOT: one box per function
// name, one circle per node labelled with its variable's name, the constant
// as a square "1"; then edges solid, else edges dashed, and every
// complemented edge ending in an open circle.  Nodes of one variable share
// a rank.  Nodes are numbered in the order of a depth-first walk (a loop,
// at any depth), so equal functions give equal text.
#include <cstdio>
#include <string>
#include <vector>

#include "callback_walk.hpp"
#include "graph.hpp"
#include "zorle_tools.h"

namespace zorle::tools {

namespace {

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

class Drawing {
public:
    explicit Drawing(FILE *out) : out_(out) {}

    // The number of e's node, drawing it and everything below first: the
    // else successor's graph, then the then successor's, then the node.
    int32_t draw(Zorle_Edge e) {
        if (const int32_t *known = numbers_.find(e.node)) return *known;
        if (isConstant(e)) return drawConstant(e.node);
        stack_.push_back({e.node, 0, 0, 0});
        for (;;) {
            Frame &top = stack_.back();
            if (top.next < 2) {
                const Zorle_Node *child = top.next == 0 ? top.node->elseEdge.node : top.node->thenEdge.node;
                int32_t id = 0;
                if (const int32_t *known = numbers_.find(child)) {
                    id = *known;
                } else if (child->variable == 0) {
                    id = drawConstant(child);
                } else {
                    stack_.push_back({child, 0, 0, 0});
                    continue;
                }
                (top.next++ == 0 ? top.elseId : top.thenId) = id;
                continue;
            }
            const int32_t id = drawNode(top.node, top.elseId, top.thenId);
            stack_.pop_back();
            if (stack_.empty()) return id;
            Frame &parent = stack_.back();
            (parent.next++ == 0 ? parent.elseId : parent.thenId) = id;
        }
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
    struct Frame {
        const Zorle_Node *node;
        int next; // the successor to draw next: 0 else, 1 then, 2 done
        int32_t elseId, thenId;
    };

    int32_t drawConstant(const Zorle_Node *one) {
        const int32_t id = number(one);
        std::fprintf(out_, "  n%d [shape=square, label=\"1\"];\n", id);
        return id;
    }

    int32_t drawNode(const Zorle_Node *n, int32_t elseId, int32_t thenId) {
        const int32_t id = number(n);
        const int32_t level = orderOf(n->variable);
        if (static_cast<size_t>(level) >= ranks_.size()) ranks_.resize(static_cast<size_t>(level) + 1);
        ranks_[static_cast<size_t>(level)].push_back(id);
        std::fprintf(out_, "  n%d [shape=circle, label=%s];\n", id,
                     dotQuoted(Zorle_GetIthVariableName(n->variable)).c_str());
        std::fprintf(out_, "  n%d -> n%d;\n", id, thenId);
        std::fprintf(out_, "  n%d -> n%d [style=dashed%s];\n", id, elseId,
                     n->elseEdge.mark != 0 ? ", arrowhead=odot" : "");
        return id;
    }

    int32_t number(const Zorle_Node *n) {
        numbers_.insert(n, next_);
        return next_++;
    }

    FILE *out_;
    NodeMap<int32_t> numbers_;
    std::vector<std::vector<int32_t>> ranks_;
    std::vector<Frame> stack_;
    int32_t next_ = 0;
};

} // namespace

} // namespace zorle::tools

using namespace zorle::tools;

extern "C" {

ZORLE_TOOLS_API int zorle_dot(FILE *out, const Zorle_Edge *functions, const char *const *names, int32_t n) try {
    // Writing may run the caller's code (a stream of its own).
    const CallbackWalk held("zorle_dot", functions, n);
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
} catch (...) {
    entryFailed("zorle_dot");
}

} // extern "C"
