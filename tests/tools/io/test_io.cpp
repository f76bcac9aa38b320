// Drawings and the saved-function format: the DOT text read back as a graph
// and evaluated, saving and loading across packages whose variables come in
// another order or do not exist yet, and malformed input with its line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/package.hpp"
#include "support/random_function.hpp"
#include "support/truth.hpp"
#include "zorle_tools.hpp"
#include "zorle_tools.h"

namespace {

// The suite of this file, on the package fixture.
class Io : public zt::Package {};
using zt::Table;

// What a function wrote to a FILE.
template <class Write>
std::string captured(Write write) {
    // The stream owns the buffer until it is closed: text and size are settled by fclose, so they
    // are read after it, and the buffer is then freed here. The string is made with the size, so
    // that NUL bytes would be kept.
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    write(out);
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

// The stream is opened for reading, so nothing writes through the cast pointer. The caller owns
// the result and passes it to zorle_loaded_free, also after a failed load.
zorle_loaded loadText(const std::string &text) {
    FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    zorle_loaded result;
    zorle_load(in, &result);
    std::fclose(in);
    return result;
}

// A DOT drawing read back: nodes with their variable names, then and else
// successors with their complement, and the functions' entries.
struct Drawing {
    // The successors stay -1 until their edge lines are read; the constant's node has none and
    // keeps them.
    struct Node {
        std::string label;
        int then = -1, otherwise = -1;
        bool thenComplemented = false, elseComplemented = false;
    };
    std::map<int, Node> nodes;
    // roots holds, for each function, the number of its top node and whether the entry is
    // complemented. names runs parallel to it, as each function has one box line and one entry
    // line.
    std::vector<std::pair<int, bool>> roots;
    std::vector<std::string> names;

    explicit Drawing(const std::string &dot) {
        std::istringstream in(dot);
        std::string line;
        while (std::getline(in, line)) {
            int a = 0, b = 0, used = -1;
            // %n stores how many characters were matched and is not counted in sscanf's result.
            // The caller takes the rest of the line from there, which tells the kinds of edges
            // apart. used is reset on each try, so a count left from an earlier format cannot pass
            // for a match.
            auto edge = [&](const char *format) {
                used = -1;
                return std::sscanf(line.c_str(), format, &a, &b, &used) == 2 && used > 0;
            };
            if (edge("  n%d -> n%d%n")) {
                const std::string tail = line.substr(static_cast<size_t>(used));
                // at() throws for a node that has no line yet, so a drawing has to describe a node
                // before the edges that leave it.
                Node &n = nodes.at(a);
                if (tail == ";") {
                    n.then = b;
                } else {
                    // A solid edge is the then edge and has to be plain; a dashed one is the else
                    // edge, and the odot arrowhead marks it as complemented. A complemented then
                    // edge has no accepted form here and fails the test.
                    EXPECT_TRUE(tail == " [style=dashed];" || tail == " [style=dashed, arrowhead=odot];") << line;
                    n.otherwise = b;
                    n.elseComplemented = tail != " [style=dashed];";
                }
            } else if (edge("  f%d -> n%d%n")) {
                const std::string tail = line.substr(static_cast<size_t>(used));
                EXPECT_TRUE(tail == ";" || tail == " [arrowhead=odot];") << line;
                roots.emplace_back(b, tail != ";");
            } else if (std::sscanf(line.c_str(), "  n%d [%n", &a, &used) == 1 && used > 0) {
                nodes[a].label = labelOf(line);
            } else if (std::sscanf(line.c_str(), "  f%d [%n", &a, &used) == 1 && used > 0) {
                EXPECT_NE(line.find("[shape=box, label=\""), std::string::npos) << line;
                names.push_back(labelOf(line));
            } else {
                // What is left may be the frame of the graph or a rank line; anything else fails,
                // so that new output cannot slip past the reader.
                EXPECT_TRUE(line == "digraph zorle {" || line == "}" || line.rfind("  { rank=", 0) == 0)
                    << "unexpected line: " << line;
            }
        }
    }

    // The quoted label of a node line, as written.
    static std::string labelOf(const std::string &line) {
        // The 7 skips the text up to and including the opening quote. The end is searched from the
        // right, because the label may hold escaped quotes itself; their backslashes are kept.
        const size_t start = line.find("label=\"") + 7, end = line.rfind("\"];");
        EXPECT_NE(end, std::string::npos) << line;
        return line.substr(start, end - start);
    }

    // The value of function i under assignment a (bit v - 1: variable "xv").
    bool evaluate(size_t i, uint32_t a) const {
        // Follows one path to the constant 1 and counts the complements on it modulo 2; an odd
        // number turns the 1 into 0. For the function x3, a = 4 has bit 2 set and takes the then
        // edge to 1, so the value is true; a = 0 takes the complemented else edge, so it is false.
        bool complemented = roots[i].second;
        int id = roots[i].first;
        while (nodes.at(id).label != "1") {
            const Node &n = nodes.at(id);
            const int v = std::stoi(n.label.substr(1));
            const bool one = ((a >> (v - 1)) & 1u) != 0;
            complemented ^= one ? n.thenComplemented : n.elseComplemented;
            id = one ? n.then : n.otherwise;
        }
        return !complemented;
    }
};

TEST_F(Io, DrawingsReadBackAsTheFunctions) {
    zt::makeVariables();
    zt::RandomTables tables(8);
    for (int round = 0; round < 40; ++round) {
        std::vector<Table> t{tables.next(), tables.next(), tables.next()};
        std::vector<Zorle_Edge> f;
        for (const Table &table : t) f.push_back(zt::build(table));
        // The three ways to name a function: a plain name, none, which gives f and the function's
        // position, and one with quotes, which the drawing has to escape.
        const char *names[] = {"first", nullptr, "with \"quotes\""};
        const std::string dot = captured([&](FILE *out) { EXPECT_EQ(zorle_dot(out, f.data(), names, 3), 1); });
        const Drawing d(dot);
        ASSERT_EQ(d.roots.size(), 3u);
        EXPECT_EQ(d.names, (std::vector<std::string>{"first", "f1", R"re(with \"quotes\")re"}));
        // Bit v - 1 of the table index is the value of xv, the same rule that evaluate uses, so
        // the two can be compared over all 256 assignments.
        for (size_t i = 0; i < 3; ++i)
            for (uint32_t a = 0; a < 256; ++a) ASSERT_EQ(d.evaluate(i, a), t[i][a]) << "function " << i;
        // Also covers a call without a list of names. A shared node drawn twice would get two
        // numbers and make the map larger than the function's node count, which includes the
        // constant.
        if (round == 0) {
            const std::string alone = captured([&](FILE *out) { zorle_dot(out, f.data(), nullptr, 1); });
            EXPECT_EQ(static_cast<int32_t>(Drawing(alone).nodes.size()), Zorle_NodeNumber(f[0])) << "each node once";
        }
    }
}

// The text itself: nodes numbered depth first, each after its else and then
// successors' graphs, the constant when it is first met; shared nodes drawn
// once; the functions' boxes after their graphs, then the ranks.
TEST_F(Io, DrawingTextInItsNumberingOrder) {
    const Zorle_Edge a = zt::var("a"), b = zt::var("b"), c = zt::var("c");
    // With a on top, both functions branch to the same nodes for b and c, so the second adds just
    // one node, n4. Its negation sits on the entry edge, which is why f1 points to n4 with the
    // odot arrowhead and the node's own edges are plain. c is numbered before b because it is the
    // else successor of n3, which is visited first.
    const Zorle_Edge functions[] = {Zorle_ITE(a, b, c), Zorle_NOT(Zorle_ITE(a, c, b))};
    const char *names[] = {"f", nullptr};
    EXPECT_EQ(captured([&](FILE *out) { zorle_dot(out, functions, names, 2); }),
              "digraph zorle {\n"
              "  n0 [shape=square, label=\"1\"];\n"
              "  n1 [shape=circle, label=\"c\"];\n"
              "  n1 -> n0;\n"
              "  n1 -> n0 [style=dashed, arrowhead=odot];\n"
              "  n2 [shape=circle, label=\"b\"];\n"
              "  n2 -> n0;\n"
              "  n2 -> n0 [style=dashed, arrowhead=odot];\n"
              "  n3 [shape=circle, label=\"a\"];\n"
              "  n3 -> n2;\n"
              "  n3 -> n1 [style=dashed];\n"
              "  f0 [shape=box, label=\"f\"];\n"
              "  f0 -> n3;\n"
              "  n4 [shape=circle, label=\"a\"];\n"
              "  n4 -> n1;\n"
              "  n4 -> n2 [style=dashed];\n"
              "  f1 [shape=box, label=\"f1\"];\n"
              "  f1 -> n4 [arrowhead=odot];\n"
              "  { rank=source; f0; f1; }\n"
              "  { rank=same; n3; n4; }\n"
              "}\n");
}

TEST_F(Io, SavedFunctionsLoadBackIdentical) {
    zt::makeVariables();
    zt::RandomTables tables(3);
    // The list starts with both constants, which have no node line of their own to refer to, and
    // ends with a function that appears twice, so that one node is saved under two names.
    std::vector<Zorle_Edge> f{zorle_termTrue, zorle_termFalse};
    for (int i = 0; i < 30; ++i) f.push_back(zt::build(tables.next()));
    f.push_back(f.back());
    std::vector<std::string> names;
    std::vector<const char *> pointers;
    for (size_t i = 0; i < f.size(); ++i) names.push_back("g" + std::to_string(i));
    // The pointers are taken in a second loop: while names still grows, its strings may move, and
    // pointers into short ones would then dangle.
    for (const std::string &n : names) pointers.push_back(n.c_str());
    const std::string text = captured(
        [&](FILE *out) { EXPECT_EQ(zorle_save(out, f.data(), pointers.data(), static_cast<int32_t>(f.size())), 1); });
    EXPECT_EQ(text.rfind("zorle-bdd 1\n", 0), 0u);
    // Loading has to find the variables by name and not add any, which the unchanged size shows
    // below.
    const int32_t variables = zorleVariableTable.size;
    zorle_loaded loaded = loadText(text);
    ASSERT_EQ(loaded.error_line, 0) << loaded.error;
    ASSERT_EQ(loaded.count, static_cast<int32_t>(f.size()));
    for (size_t i = 0; i < f.size(); ++i) {
        // Equal edges are a stronger result than equal tables: in the same package and order the
        // loaded function has to be the very same node with the same complement.
        EXPECT_EQ(loaded.functions[i], f[i]) << "function " << i;
        EXPECT_EQ(std::string(loaded.names[i]), names[i]);
    }
    EXPECT_EQ(zorleVariableTable.size, variables);
    zorle_loaded_free(&loaded);
    EXPECT_EQ(captured([&](FILE *out) { zorle_save(out, f.data(), pointers.data(), static_cast<int32_t>(f.size())); }),
              text)
        << "saving is deterministic";
}

// Into a package whose variables come in reverse order, or do not exist:
// the same functions, canonical in the new order.
TEST(SaveLoad, ToAnotherVariableOrder) {
    // The tables are kept outside the package, so they survive its end and can be compared with
    // what the later packages load.
    zt::RandomTables tables(17);
    std::vector<Table> t;
    for (int i = 0; i < 20; ++i) t.push_back(tables.next());
    zt::start();
    zt::makeVariables();
    std::vector<Zorle_Edge> f;
    for (const Table &table : t) f.push_back(zt::build(table));
    const std::string text =
        captured([&](FILE *out) { zorle_save(out, f.data(), nullptr, static_cast<int32_t>(f.size())); });
    // Ends the first package, so the text is the one thing the loads below can take the functions
    // from.
    Zorle_Exit();

    for (const bool reversed : {true, false}) {
        zt::start();
        // In the reversed round x8 is made first and comes on top. In the other round no variable
        // exists, and the loader has to make them itself.
        if (reversed)
            for (int v = zt::kMaxVars; v >= 1; --v) Zorle_FoaTerminal(("x" + std::to_string(v)).c_str());
        zorle_loaded loaded = loadText(text);
        ASSERT_EQ(loaded.error_line, 0) << loaded.error;
        ASSERT_EQ(loaded.count, 20);
        for (int i = 0; i < 20; ++i) {
            // Index bits in the new package: variable "xv" has index 9 - v
            // when reversed.
            Table expected;
            // expected is indexed by the new package's order, t by the old one. Reversed, xv has
            // bit 8 - v in a and goes to bit v - 1 of b, so a = 1, where x8 alone is true, becomes
            // b = 128. When the loader made the variables, both orders agree and b is a.
            for (uint32_t a = 0; a < 256; ++a) {
                uint32_t b = a;
                if (reversed) {
                    b = 0;
                    for (int v = 1; v <= 8; ++v) b |= ((a >> (8 - v)) & 1u) << (v - 1);
                }
                expected[a] = t[static_cast<size_t>(i)][b];
            }
            const Zorle_Edge e = loaded.functions[i];
            ASSERT_EQ(zt::tableOf(e), expected) << "function " << i << (reversed ? " reversed" : " created");
            // Building the expected table in this package gives the canonical edge, so equality
            // shows that the loaded graph is reduced for the new order and not copied from the old
            // one.
            ASSERT_EQ(e, zt::build(expected));
        }
        if (!reversed) {
            // Variables are numbered from 1, so eight of them give a size of 9, and they come in
            // the order of the file.
            EXPECT_EQ(zorleVariableTable.size, 9);
            for (int v = 1; v <= 8; ++v) EXPECT_EQ(std::string(Zorle_GetIthVariableName(v)), "x" + std::to_string(v));
        }
        zorle_loaded_free(&loaded);
        Zorle_Exit();
    }
}

TEST_F(Io, NamesWithAnyCharactersRoundTrip) {
    const char *odd[] = {"a b", "quote\"d", "back\\slash", "new\nline", "tab\there", "#hash", "", "\x01\x7f", "ünï"};
    Zorle_Edge f = zorle_termFalse;
    // The exclusive or depends on every variable, so none of the odd names can drop out of the
    // saved text.
    for (const char *name : odd) f = zt::XOR(f, zt::var(name));
    const char *label = "the \"root\"\n";
    const std::string text = captured([&](FILE *out) { zorle_save(out, &f, &label, 1); });
    // A fresh package knows none of the names, so those found below were read from the text.
    Zorle_Exit();
    zt::start();
    zorle_loaded loaded = loadText(text);
    ASSERT_EQ(loaded.error_line, 0) << loaded.error;
    EXPECT_EQ(std::string(loaded.names[0]), label);
    for (int v = 1; v <= 9; ++v) EXPECT_EQ(std::string(Zorle_GetIthVariableName(v)), odd[v - 1]);
    // An exclusive or of 9 variables is true for half of the 512 assignments.
    EXPECT_EQ(zorle_sat_count(loaded.functions[0], 9), 256.0);
    zorle_loaded_free(&loaded);
}

TEST_F(Io, MalformedInputNamesItsLineAndMakesNothing) {
    // A function held before the failing loads; it has to be found unchanged after all of them.
    const Zorle_Edge keep = zt::var("kept");
    using namespace std::string_literals;
    struct Case {
        std::string text;
        int32_t line;
        const char *message;
    } cases[] = {
        {"", 1, "empty input"},
        {"# only a comment\n", 2, "empty input"},
        {"zorle-bdd 2\nend\n", 1, "format version 2 is not supported"},
        {"zorle-bdd\n", 1, "expected 'zorle-bdd VERSION'"},
        {"bdd 1\n", 1, "not a saved-function file"},
        {"zorle-bdd 1\nvar 1 \"a\"\n", 3, "the input ends without 'end'"},
        {"zorle-bdd 1\nvar 2 \"a\"\nend\n", 2, "variable 2 where variable 1 comes next"},
        {"zorle-bdd 1\nvar 1 a\nend\n", 2, "expected a quoted name"},
        {"zorle-bdd 1\nvar 1 \"a\nend\n", 2, "unterminated name"},
        {"zorle-bdd 1\nvar 1 \"a\\q\"\nend\n", 2, "unknown escape \\q"},
        {"zorle-bdd 1\nvar 1 \"a\"\nvar 2 \"a\"\nend\n", 3, "variable \"a\" declared twice"},
        {"zorle-bdd 1\nvar 1 \"1\"\nend\n", 2, "\"1\" names the constant"},
        {"zorle-bdd 1\nvar 1 \"a\"\nnode 1 2 ~0 0\nend\n", 3, "variable 2 is not declared above"},
        {"zorle-bdd 1\nvar 1 \"a\"\nnode 1 1 ~0 2\nend\n", 3, "the then edge refers to node 2"},
        {"zorle-bdd 1\nvar 1 \"a\"\nnode 1 1 ~0\nend\n", 3, "expected 'node NUMBER VARIABLE ELSE THEN'"},
        {"zorle-bdd 1\nvar 1 \"a\"\nnode 1 1 ~ 0 0\nend\n", 3, "expected 'node NUMBER VARIABLE ELSE THEN'"},
        {"zorle-bdd 1\nvar 1 \"a\"\nnode 2 1 ~0 0\nend\n", 3, "node 2 where node 1 comes next"},
        {"zorle-bdd 1\nvar 1 \"a\"\nnode 1 1 ~0 0\nroot \"f\" ~3\nend\n", 4, "the function refers to node 3"},
        {"zorle-bdd 1\nroot f 0\nend\n", 2, "expected a quoted name"},
        {"zorle-bdd 1\nvar 1 \"a\"\nnode 1 1 ~0 0 junk\nend\n", 3, "expected 'node"},
        {"zorle-bdd 1\nvar 1 \"a\"\nnode 1 1 ~0 99999999999\nend\n", 3, "expected 'node"},
        {"zorle-bdd 1\nnodes 1\nend\n", 2, "unknown line 'nodes'"},
        {"zorle-bdd 1\nend\nroot \"f\" 0\n", 3, "text after 'end'"},
        {"zorle-bdd 1\nend extra\n", 2, "expected 'end' alone"},
        // A raw NUL would cut the name short and merge "a\0b" with "a\0c".
        {"zorle-bdd 1\nvar 1 \"a\0b\"\nvar 2 \"a\0c\"\nend\n"s, 2, "a name cannot hold a NUL byte"},
        {"zorle-bdd 1\nroot \"f\0\" 0\nend\n"s, 2, "a name cannot hold a NUL byte"},
    };
    for (const Case &c : cases) {
        // num alone would miss nodes that were made and collected again; add goes on counting
        // them. Together with the variables they show that a file is refused before anything of it
        // is built.
        const int32_t nodes = zorleNodeTable.num, made = zorleNodeTable.add, variables = zorleVariableTable.size;
        zorle_loaded loaded = loadText(c.text);
        EXPECT_EQ(loaded.error_line, c.line) << c.text;
        EXPECT_NE(std::string(loaded.error).find(c.message), std::string::npos) << loaded.error;
        EXPECT_EQ(std::string(loaded.error).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << loaded.error;
        EXPECT_EQ(loaded.count, 0);
        EXPECT_EQ(loaded.functions, nullptr);
        EXPECT_EQ(zorleNodeTable.num, nodes);
        EXPECT_EQ(zorleNodeTable.add, made);
        EXPECT_EQ(zorleVariableTable.size, variables) << "no variable created";
        // A refused load is released like a successful one.
        zorle_loaded_free(&loaded);
    }
    EXPECT_EQ(Zorle_FindTerminal("kept"), keep);
}

// Comments, blank lines, CRLF endings and nodes that are not reduced are
// accepted; the result is canonical all the same.
TEST_F(Io, ReadsHandWrittenFiles) {
    const std::string text = "# a hand-written file\r\n"
                             "zorle-bdd 1\r\n"
                             "\r\n"
                             "var 1 \"b\"\n"
                             "var 2 \"a\"\n"
                             "  # b above a in the file\n"
                             "node 1 2 ~0 0\n"  // a
                             "node 2 1 1 1\n"   // b ? a : a, redundant
                             "node 3 1 ~0 ~1\n" // b and not a
                             "root \"a\" 2\n"
                             "root \"b and not a\" 3\n"
                             "end\n";
    // A plain 0 in the file is true and ~0 false. Node 2 has the same successor twice, so it
    // reduces to node 1, and the root that names it has to be the variable a itself.
    zorle_loaded loaded = loadText(text);
    ASSERT_EQ(loaded.error_line, 0) << loaded.error;
    const Zorle_Edge b = Zorle_FindTerminal("b"), a = Zorle_FindTerminal("a");
    EXPECT_EQ(loaded.functions[0], a);
    EXPECT_EQ(loaded.functions[1], zt::AND(b, Zorle_NOT(a)));
    EXPECT_EQ(Zorle_GetVariableOrder(b), 0) << "created in the file's order";
    zorle_loaded_free(&loaded);
}

// The conjunction of x0 .. x(n-1), saved from a package with that order.
std::string savedChain(int n) {
    // Starts and ends a package of its own, so callers use it before they start theirs.
    zt::start();
    std::vector<Zorle_Variable> v;
    for (int i = 0; i < n; ++i) v.push_back(Zorle_GetVariable(zt::var(("x" + std::to_string(i)).c_str())));
    Zorle_Edge chain = zorle_termTrue;
    // Goes from the last variable up to x0, so each new node stands above the chain made so far,
    // with false as its else edge. That makes one node per variable, and node k of the saved file
    // is the conjunction of the last k variables.
    for (int i = n - 1; i >= 0; --i) chain = Zorle_FoaNode(v[static_cast<size_t>(i)], zorle_termFalse, chain);
    const std::string text = captured([&](FILE *out) { zorle_save(out, &chain, nullptr, 1); });
    Zorle_Exit();
    return text;
}

} // namespace

// Loaded into the reverse order, every node line of a chain makes a
// function as large as the chain so far, which only the next line needs.
// The loader lets them go: the table's peak stays far below the n^2 / 2
// nodes made, and a function the caller holds fresh stays OK and whole.
TEST(SaveLoad, ReversedChainKeepsOnlyWhatLaterLinesNeed) {
    const int n = 2000;
    const std::string text = savedChain(n);
    zt::start();
    // Now x(n-1) is on top. The variable that each node line adds belongs below all those already
    // in the chain, so the whole chain is made anew for each line.
    for (int i = n - 1; i >= 0; --i) (void)zt::var(("x" + std::to_string(i)).c_str());
    const Zorle_Edge x0 = Zorle_FindTerminal("x0"), x1 = Zorle_FindTerminal("x1"), x5 = Zorle_FindTerminal("x5");
    // A plain edge that nothing protects but the loader's own care: a collection that ignored the
    // caller's fresh nodes would take it away.
    const Zorle_Edge mine = zt::OR(zt::AND(x0, x1), Zorle_NOT(x5));
    const int32_t before = zorleNodeTable.num;
    zorle_loaded loaded = loadText(text);
    ASSERT_EQ(loaded.count, 1) << loaded.error;
    // Chains of 1 to n nodes add up to about 2,000,000; the check asks for 1,980,000. This makes
    // sure that the peak tested next is low because nodes were collected and not because few were
    // made.
    EXPECT_GT(zorleNodeTable.add - before, n * (n / 2 - 10)) << "the reversed order makes n^2 / 2 nodes";
    EXPECT_LT(Zorle_NodeTableMax(), 300000) << "what no later line needs is collected";
    const Zorle_Edge chain = loaded.functions[0];
    EXPECT_EQ(Zorle_NodeNumber(chain), n + 1);
    uint64_t count = 0;
    ASSERT_EQ(zorle_sat_count_exact(chain, n, &count), 1);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(Zorle_isOK(mine));
    // Of the 8 assignments to x0, x1 and x5, the 4 with x5 = 0 and the one with all three 1
    // satisfy the function. The other n - 3 variables are free, which adds n - 3 to the logarithm.
    EXPECT_EQ(zorle_sat_count_log2(mine, n), std::log2(5.0) + (n - 3)) << "the caller's function is whole";
    // Where the chain is true all variables are 1, and both other operands are true there, so each
    // side comes to the chain itself. Computing them also works on the old and the loaded nodes
    // together.
    EXPECT_EQ(zt::AND(mine, chain), zt::AND(chain, zt::OR(x0, Zorle_NOT(x5))));
    zorle_loaded_free(&loaded);
    Zorle_Exit();
}

// A root may stand between node lines: its node lives to the end, also when
// later lines use it and the loader opens generations after them.
TEST(SaveLoad, ARootBeforeTheLinesThatUseItsNode) {
    const int n = 2000;
    std::string text = savedChain(n);
    // Past the loader's first generation, which records what is fresh.
    const int k = 1500;
    // The root line goes right before node line k + 1, after the node it names. The space at the
    // end of the search text keeps a longer number from matching.
    const size_t after = text.find("\nnode " + std::to_string(k + 1) + " ");
    ASSERT_NE(after, std::string::npos);
    text.insert(after + 1, "root \"lowest\" " + std::to_string(k) + "\n");
    zt::start();
    for (int i = n - 1; i >= 0; --i) (void)zt::var(("x" + std::to_string(i)).c_str());
    zorle_loaded loaded = loadText(text);
    ASSERT_EQ(loaded.count, 2) << loaded.error;
    // Without a new generation nothing could have been collected, and the root would have been in
    // no danger.
    EXPECT_GT(zorleCount, 1) << "the load opened generations";
    Zorle_Edge lowest = zorle_termTrue; // x(n-k) and ... and x(n-1), x(n-1) on top
    // Builds x500 to x1999 by hand. In this package later variables stand higher, so counting
    // upwards puts each node above the ones before it.
    for (int i = n - k; i < n; ++i)
        lowest = Zorle_FoaNode(Zorle_GetVariable(Zorle_FindTerminal(("x" + std::to_string(i)).c_str())),
                               zorle_termFalse, lowest);
    EXPECT_EQ(loaded.functions[0], lowest);
    // Functions come in the order of their root lines, so the whole chain is second. It has one
    // satisfying assignment, and log2 of 1 is 0.
    EXPECT_EQ(zorle_sat_count_log2(loaded.functions[1], n), 0.0);
    zorle_loaded_free(&loaded);
    Zorle_Exit();
}

// The C++ load keeps every live object across the loader's generations.
TEST(SaveLoad, CxxObjectsLiveOnAcrossALargeLoad) {
    const int n = 1500;
    const std::string text = savedChain(n);
    // Declared before the handles, so it is destroyed after them, and it is started after
    // savedChain has ended its own package.
    zorle::package pkg;
    for (int i = n - 1; i >= 0; --i) (void)pkg.var("x" + std::to_string(i));
    const zorle::bdd mine = pkg.var("x3") ^ pkg.var("x8");
    FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    // Taken before the load, so that the check below counts the loader's generations and not those
    // opened earlier.
    const int32_t generation = zorleCount;
    const zorle::loaded loaded = zorle::load(in);
    std::fclose(in);
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_GT(zorleCount, generation) << "the load opened generations";
    EXPECT_TRUE(Zorle_isOK(mine.edge()));
    // An exclusive or is true for half of the 2^n assignments.
    EXPECT_EQ(sat_count_log2(mine, n), n - 1.0);
    EXPECT_TRUE((loaded.functions[0] & mine).is_false()) << "x3 ^ x8 is 0 where all are 1";
    // The chain's one assignment lies wholly outside mine, so taking mine away leaves it, and the
    // count stays 1.
    EXPECT_EQ(sat_count_log2((loaded.functions[0] & ~mine), n), 0.0);
}
