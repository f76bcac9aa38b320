// save.cpp -- writes functions in the saved-function text format
// (format.hpp): the variables they depend on in the package's order, then
// their nodes, each after its successors, then the functions.  The nodes
// are numbered by a loop, at any depth.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "callback_walk.hpp"
#include "format.hpp"
#include "graph.hpp"
#include "zorle_tools.h"

namespace zorle::tools {

namespace {

class Writer {
public:
    // Numbers the variables and nodes below f, each node after its else
    // and then successors' graphs, in that order.
    void number(Zorle_Edge f) {
        if (!unnumbered(f.node)) return;
        stack_.push_back({f.node, 0});
        while (!stack_.empty()) {
            Frame &top = stack_.back();
            if (top.next < 2) {
                const Zorle_Node *child = top.next++ == 0 ? top.node->elseEdge.node : top.node->thenEdge.node;
                if (unnumbered(child)) stack_.push_back({child, 0});
                continue;
            }
            const Zorle_Node *n = top.node;
            stack_.pop_back();
            nodes_.insert(n, static_cast<int32_t>(order_.size()) + 1);
            order_.push_back(n);
            const auto v = static_cast<size_t>(n->variable);
            if (variables_.size() <= v) variables_.resize(v + 1, 0);
            variables_[v] = 1;
        }
    }

    void write(FILE *out, const Zorle_Edge *functions, const char *const *names, int32_t n) {
        std::fprintf(out, "%s %d\n", format::magic, format::version);
        // Variables in the package's order, numbered in the file from 1.
        std::vector<Zorle_Variable> used;
        for (size_t v = 1; v < variables_.size(); ++v)
            if (variables_[v] != 0) used.push_back(static_cast<Zorle_Variable>(v));
        std::sort(used.begin(), used.end(), [](Zorle_Variable a, Zorle_Variable b) { return orderOf(a) < orderOf(b); });
        for (size_t i = 0; i < used.size(); ++i) {
            variables_[static_cast<size_t>(used[i])] = static_cast<int32_t>(i) + 1;
            std::fprintf(out, "var %zu %s\n", i + 1, format::quoted(Zorle_GetIthVariableName(used[i])).c_str());
        }
        for (size_t i = 0; i < order_.size(); ++i) {
            const Zorle_Node *node = order_[i];
            std::fprintf(out, "node %zu %d %s %s\n", i + 1, variables_[static_cast<size_t>(node->variable)],
                         edge(node->elseEdge).c_str(), edge(node->thenEdge).c_str());
        }
        for (int32_t i = 0; i < n; ++i) {
            const char *name = names != nullptr && names[i] != nullptr ? names[i] : "";
            std::fprintf(out, "root %s %s\n", format::quoted(name).c_str(), edge(functions[i]).c_str());
        }
        std::fputs("end\n", out);
    }

private:
    struct Frame {
        const Zorle_Node *node;
        int next; // the successor to look at next: 0 else, 1 then, 2 done
    };

    bool unnumbered(const Zorle_Node *n) { return n->variable != 0 && nodes_.find(n) == nullptr; }

    std::string edge(Zorle_Edge e) {
        const int32_t id = isConstant(e) ? 0 : *nodes_.find(e.node);
        return (e.mark != 0 ? "~" : "") + std::to_string(id);
    }

    NodeMap<int32_t> nodes_;
    std::vector<const Zorle_Node *> order_;
    std::vector<int32_t> variables_; // used (1), then the number in the file
    std::vector<Frame> stack_;
};

} // namespace

} // namespace zorle::tools

extern "C" {

ZORLE_TOOLS_API int zorle_save(FILE *out, const Zorle_Edge *functions, const char *const *names, int32_t n) try {
    // Writing may run the caller's code (a stream of its own).
    const zorle::tools::CallbackWalk held("zorle_save", functions, n);
    zorle::tools::Writer writer;
    for (int32_t i = 0; i < n; ++i) writer.number(functions[i]);
    writer.write(out, functions, names, n);
    return std::fflush(out) == 0 && std::ferror(out) == 0 ? 1 : 0;
} catch (...) {
    zorle::tools::entryFailed("zorle_save");
}

} // extern "C"
