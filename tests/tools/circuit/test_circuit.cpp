// The .bench reader and the circuit builder: the description read from
// well-formed text, every gate kind checked against an evaluation of the
// description that does not go through the package, and malformed input.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/circuit_truth.hpp"
#include "support/package.hpp"
#include "support/truth.hpp"
#include "zorle_tools.h"

namespace {

// The suite of this file, on the package fixture.
class CircuitBuild : public zt::Package {};

// Lets a unique_ptr own a circuit, so that a test which leaves early at a failed ASSERT still
// frees it.
struct CircuitDeleter {
    void operator()(zorle_circuit *c) const { zorle_circuit_free(c); }
};
using Circuit = std::unique_ptr<zorle_circuit, CircuitDeleter>;

// The given file name is what the error messages start with. Malformed text gives an empty
// pointer, with the reason in the error record if the caller passed one.
Circuit parse(const std::string &text, zorle_circuit_error *error = nullptr) {
    return Circuit(zorle_circuit_parse(text.c_str(), "test.bench", error));
}

// Builds the circuit and compares every signal with the simulation.
void expectBuiltAsSimulated(const zorle_circuit &c) {
    // Signals are numbered with the inputs first and then the gates in file order, so gate g is
    // signal ninputs + g. The edges, the simulated tables and the names all use this numbering.
    std::vector<Zorle_Edge> signals(size_t(c.ninputs + c.ngates));
    zorle_circuit_build(&c, signals.data());
    const std::vector<zt::Table> expected = zt::simulateCircuit(c);
    for (size_t s = 0; s < signals.size(); ++s)
        EXPECT_EQ(zt::tableOf(signals[s]), expected[s]) << "signal " << c.names[s];
}

TEST(CircuitRead, DescribesAWellFormedFile) {
    const Circuit c = parse("# a comment line\r\n"
                            "INPUT(a)\n"
                            "  input ( b )  # trailing comment\n"
                            "INPUT(c)\n"
                            "OUTPUT(y)\n"
                            "OUTPUT(a)\n"
                            "\n"
                            "t = NAND(a, b, c)\r\n"
                            "u=buff(t)\n"
                            "y = xnor(u , a)\n");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ninputs, 3);
    EXPECT_EQ(c->ngates, 3);
    ASSERT_EQ(c->noutputs, 2);
    const char *names[] = {"a", "b", "c", "t", "u", "y"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(c->names[i], names[i]);
    // An output is held as the index of its signal. y is the last gate, 3 + 2 = 5, and a shows
    // that an input can be an output directly.
    EXPECT_EQ(c->outputs[0], 5);
    EXPECT_EQ(c->outputs[1], 0);

    // Fan-ins are signal indices too: u reads signal 3, which is t, and y reads 4 and 0, which are
    // u and a, in the order written.
    struct Expected {
        zorle_gate_kind kind;
        std::vector<int32_t> fanin;
        int32_t line;
    } gates[] = {{ZORLE_GATE_NAND, {0, 1, 2}, 8}, {ZORLE_GATE_BUF, {3}, 9}, {ZORLE_GATE_XNOR, {4, 0}, 10}};
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(c->gates[g].kind, gates[g].kind);
        EXPECT_EQ(std::vector<int32_t>(c->gates[g].fanin, c->gates[g].fanin + c->gates[g].nfanin), gates[g].fanin);
        EXPECT_EQ(c->gates[g].line, gates[g].line);
        EXPECT_EQ(c->order[g], g) << "a file in topological order is built in file order";
    }
    // Lookup by name tells case apart, although the keywords and gate kinds do not.
    EXPECT_EQ(zorle_circuit_find(c.get(), "u"), 4);
    EXPECT_EQ(zorle_circuit_find(c.get(), "U"), -1);
    EXPECT_STREQ(zorle_gate_kind_name(ZORLE_GATE_XNOR), "xnor");
}

// The signals are a, b, y, q, p, numbered 0 to 4, so the first input of y is 4, although p is
// defined last. q needs p and y needs both, which leaves a single valid order: gate 2, then 1,
// then 0. The gates themselves stay in file order; order is a separate list.
TEST(CircuitRead, OrdersForwardReferencesAfterTheirInputs) {
    const Circuit c = parse("INPUT(a)\nINPUT(b)\nOUTPUT(y)\n"
                            "y = and(p, q)\n"
                            "q = not(p)\n"
                            "p = or(a, b)\n");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->ngates, 3);
    EXPECT_EQ(c->gates[0].fanin[0], 4);
    EXPECT_EQ(std::vector<int32_t>(c->order, c->order + 3), (std::vector<int32_t>{2, 1, 0}));
}

// The starting input shifts with the fan-in, so that gates of different widths read different
// signals: one input gives b, two give c and d, three give d, a and b, four give a to d. Fan-in 1
// is legal for all six kinds here.
TEST_F(CircuitBuild, BuildsEveryGateKindAtEveryFanIn) {
    std::string text = "INPUT(a)\nINPUT(b)\nINPUT(c)\nINPUT(d)\n";
    const char *kinds[] = {"and", "nand", "or", "nor", "xor", "xnor"};
    const char *inputs[] = {"a", "b", "c", "d"};
    for (const char *kind : kinds)
        for (int n = 1; n <= 4; ++n) {
            text += std::string(kind) + std::to_string(n) + " = " + kind + "(";
            for (int i = 0; i < n; ++i) text += std::string(i ? ", " : "") + inputs[(i + n) % 4];
            text += ")\n";
        }
    // These add the two kinds of one input, applied to gates, and a gate that reads a twice
    // together with its complement, so that it is constant false. not_a is used before its line.
    text += "n = not(xor3)\nm = buf(nand4)\nr = and(a, a, not_a)\nnot_a = not(a)\n";
    const Circuit c = parse(text);
    ASSERT_NE(c, nullptr);
    expectBuiltAsSimulated(*c);
}

// Random circuits over 8 inputs, written with the gates shuffled so that
// most are used before their line, built with a block of a few nodes so
// that the collector runs between gates.
TEST_F(CircuitBuild, BuildsRandomCircuitsAsSimulated) {
    const char *kinds[] = {"and", "nand", "or", "nor", "xor", "xnor", "not", "buf"};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::string> lines;
        for (int g = 0; g < 60; ++g) {
            const int kind = int(random() % 8);
            // The last two kinds, not and buf, take exactly one input; the reader refuses them
            // with more.
            const int fanin = kind >= 6 ? 1 : 1 + int(random() % 4);
            std::string line = "g" + std::to_string(g) + " = " + kinds[kind] + "(";
            for (int i = 0; i < fanin; ++i) {
                // Gate g draws from the 8 inputs and the gates before it, so the netlist has no
                // cycle. With g = 5, s runs from 0 to 12: s = 3 is x3 and s = 10 is g2.
                const auto s = static_cast<unsigned>(random() % unsigned(8 + g));
                line += (i ? "," : "") + (s < 8 ? "x" + std::to_string(s) : "g" + std::to_string(s - 8));
            }
            lines.push_back(line + ")");
        }
        // Shuffling moves the definitions but not what they refer to, so an order still exists and
        // the reader has to find it.
        std::shuffle(lines.begin(), lines.end(), random);
        std::string text;
        for (int i = 0; i < 8; ++i) text += "INPUT(x" + std::to_string(i) + ")\n";
        for (const std::string &line : lines) text += line + "\n";
        text += "OUTPUT(g59)\n";

        zorle_circuit_error error;
        const Circuit c = parse(text, &error);
        ASSERT_NE(c, nullptr) << "seed " << seed << ": " << error.message;
        // The circuit was read before the restart and is built after it: the description does not
        // depend on the package that was running when it was read.
        restart({.block = 5, .ite = 7, .eax = 3});
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectBuiltAsSimulated(*c);
        // Guards the setting itself: if the block were large enough for no garbage to arise, the
        // comparison would pass without testing a build across collections.
        EXPECT_GT(Zorle_NodeTableGarbage(), 0);
    }
}

// Gates of more than 16 inputs fold in rounds, with a generation between
// them: every kind, inputs repeated and complemented, built with a block of
// a few nodes so that collections run between the rounds.
TEST_F(CircuitBuild, BuildsWideGatesAsSimulated) {
    const char *kinds[] = {"and", "nand", "or", "nor", "xor", "xnor"};
    std::mt19937 random(5);
    std::string text;
    // Each input gets a named complement, n0 to n7, for the wide gates to draw from.
    for (int i = 0; i < 8; ++i)
        text += "INPUT(x" + std::to_string(i) + ")\nn" + std::to_string(i) + " = not(x" + std::to_string(i) + ")\n";
    int gates = 0;
    // 16 is the widest gate that needs no rounds and 17 the first that does; the others leave
    // groups of different sizes. The names count on over kinds and widths, so kind k with the j-th
    // width is w(6k + j): w7 is the nand of 17 inputs and w35 the xnor of 64.
    for (const char *kind : kinds)
        for (const int fanin : {16, 17, 18, 31, 33, 64}) {
            std::string line = "w" + std::to_string(gates++) + " = " + kind + "(";
            for (int i = 0; i < fanin; ++i) {
                // Values 0 to 11 give a plain input and 12 to 15 a complement: s = 9 is x1 and s =
                // 13 is n5. With 16 or more draws from so few names, inputs repeat within a gate,
                // and x4 to x7 can meet their own complements.
                const unsigned s = random() % 16;
                // Mostly true literals, so that the and gates are not all false.
                line += (i ? ", " : "") + std::string(s < 12 ? "x" : "n") + std::to_string(s % 8);
            }
            text += line + ")\n";
        }
    // A wide gate over other gates: its 18 inputs are above the limit of 16, so it folds in rounds
    // as well, with operands that are larger than single variables. It takes in all six kinds.
    text += "z = and(w0, w7, w14, w21, w28, w35, w1, w8, w15, w22, w29, w2, w9, w16, w23, w30, w3, w10)\n";
    const Circuit c = parse(text);
    ASSERT_NE(c, nullptr);
    restart({.block = 5, .ite = 7, .eax = 3});
    expectBuiltAsSimulated(*c);
    EXPECT_GT(Zorle_NodeTableGarbage(), 10);
}

// One and gate over n inputs: folded left to right it would make n^2 / 2
// nodes within one generation; in rounds it keeps about 2 n.
TEST_F(CircuitBuild, BuildsAWideAndInLittleRoom) {
    // Large enough to tell the two ways apart: n^2 / 2 is 4,500,000 nodes, while the bound checked
    // at the end is 30,000.
    const int n = 3000;
    std::string text, list;
    for (int i = 0; i < n; ++i) {
        text += "INPUT(x" + std::to_string(i) + ")\n";
        list += (i ? ", x" : "x") + std::to_string(i);
    }
    text += "OUTPUT(y)\ny = and(" + list + ")\n";
    const Circuit c = parse(text);
    ASSERT_NE(c, nullptr);
    std::vector<Zorle_Edge> signals(size_t(n + 1));
    zorle_circuit_build(c.get(), signals.data());
    // The single gate comes after the n inputs, so its signal is the last one.
    const Zorle_Edge y = signals[size_t(n)];
    // One node for each variable and one for the constant.
    EXPECT_EQ(Zorle_NodeNumber(y), n + 1);
    uint64_t count = 0;
    // Of the 2^3000 assignments just the one with all inputs 1 satisfies y, so the count fits the
    // 64-bit result.
    ASSERT_EQ(zorle_sat_count_exact(y, n, &count), 1);
    EXPECT_EQ(count, 1u);
    // The peak of the node table is what counts here, not its final size: a fold from left to
    // right would end with the same small function.
    EXPECT_LT(Zorle_NodeTableMax(), 10 * n);
}

// The watched build tells of each gate once, in the builder's order, when
// the gate's signal is made and the signals before it are final.
TEST_F(CircuitBuild, WatchedBuildTellsOfEveryGateInOrder) {
    const Circuit c = parse("INPUT(a)\nINPUT(b)\nOUTPUT(y)\ny = and(n, b)\nn = nor(a, b)\nz = xor(y, n, a)\n");
    ASSERT_NE(c, nullptr);
    // The callback is a lambda without captures, as it has to convert to a plain function pointer.
    // What it needs therefore travels through the data pointer in this record.
    struct Seen {
        const zorle_circuit *c;
        Zorle_Edge *signals;
        std::vector<int32_t> gates;
        std::vector<zt::Table> tables;
    };
    // Null edges mark the signals that are not built yet, so a gate announced too early has no
    // usable edge to show.
    std::vector<Zorle_Edge> signals(size_t(c->ninputs + c->ngates), Zorle_Edge{nullptr, 0});
    Seen seen{c.get(), signals.data(), {}, {}};
    zorle_circuit_build_watched(
        c.get(), signals.data(),
        [](int32_t gate, void *data) {
            Seen &s = *static_cast<Seen *>(data);
            s.gates.push_back(gate);
            // The table is taken inside the callback, not after the build, because the point is
            // that the signal is ready at that moment. The callback gets a gate number, which
            // becomes a signal index by adding ninputs.
            s.tables.push_back(zt::tableOf(s.signals[size_t(s.c->ninputs + gate)]));
        },
        &seen);
    // The gates stand in the file as y, n, z, but y needs n and z needs both, so the builder's
    // order is 1, 0, 2. This has to hold before the loop below indexes the tables by these gates.
    ASSERT_EQ(seen.gates, std::vector<int32_t>(c->order, c->order + c->ngates));
    const std::vector<zt::Table> expected = zt::simulateCircuit(*c);
    for (size_t k = 0; k < seen.gates.size(); ++k)
        EXPECT_EQ(seen.tables[k], expected[size_t(c->ninputs + seen.gates[k])]) << "gate " << seen.gates[k];
}

// "1" names the package's constant, and numbers are common signal names:
// an input called 1 gets a variable of another name, which no other signal
// of the circuit has.
TEST_F(CircuitBuild, BuildsAnInputNamedOne) {
    // The first choice for a substitute, 1 with a quote added, is taken by the second input, so
    // the variable needs two quotes. The gates read both inputs together, so mixing them up would
    // show in the tables.
    const Circuit c = parse("INPUT(1)\nINPUT(1')\nINPUT(2)\nOUTPUT(3)\n3 = nand(1, 2)\n4 = xor(1', 1)\n5 = not(1)\n");
    ASSERT_NE(c, nullptr);
    expectBuiltAsSimulated(*c);
    EXPECT_STREQ(Zorle_GetIthVariableName(1), "1''");
    EXPECT_STREQ(Zorle_GetIthVariableName(2), "1'");
}

TEST_F(CircuitBuild, ReadsAndBuildsAShippedCircuit) {
    zorle_circuit_error error;
    const Circuit c17(zorle_circuit_read(ZORLE_CIRCUITS_DIR "/c17.bench", &error));
    ASSERT_NE(c17, nullptr) << error.message;
    EXPECT_EQ(c17->ninputs, 5);
    EXPECT_EQ(c17->ngates, 6);
    EXPECT_EQ(c17->noutputs, 2);
    expectBuiltAsSimulated(*c17);

    // With 36 inputs a full table would have 2^36 rows, so this circuit is read and its
    // description checked, but it is not built.
    const Circuit c432(zorle_circuit_read(ZORLE_CIRCUITS_DIR "/c432.bench", &error));
    ASSERT_NE(c432, nullptr) << error.message;
    EXPECT_EQ(c432->ninputs, 36);
    EXPECT_EQ(c432->ngates, 160);
    EXPECT_EQ(c432->noutputs, 7);
    // The file defines each gate before its use, so the order is the file's.
    for (int32_t k = 0; k < c432->ngates; ++k) ASSERT_EQ(c432->order[k], k);
}

TEST(CircuitRead, RefusesMalformedInput) {
    const std::string head = "INPUT(a)\nINPUT(b)\n"; // lines 1 and 2
    struct Case {
        std::string body;
        int32_t line;
        const char *message;
    } cases[] = {
        {"y = dff(a)\n", 3, "DFF makes a latch, which a combinational circuit cannot hold (read it as a model)"},
        {"y = and a, b\n", 3, "missing '(' after 'and'"},
        {"y = and(a, b\n", 3, "missing ')' after 'and('"},
        {"y = and(a, b))\n", 3, "unexpected text ')' after ')'"},
        {"INPUT c\n", 3, "missing '(' after 'INPUT'"},
        {"OUTPUT(a\n", 3, "missing ')' after 'OUTPUT('"},
        {"y = and()\n", 3, "gate 'y' has no inputs"},
        {"y = or(a,,b)\n", 3, "empty signal name in the inputs of a gate"},
        {"y = or(a b)\n", 3, "bad signal name 'a b' in the inputs of a gate"},
        {" = or(a)\n", 3, "empty signal name in gate definition"},
        {"y = (a)\n", 3, "missing gate kind after '='"},
        {"y = not(a, b)\n", 3, "not takes exactly one input, not 2"},
        {"y = buf(a, b, a)\n", 3, "buf takes exactly one input, not 3"},
        {"y = xor(a)\ny = xor(b)\n", 4, "signal 'y' is defined twice (first on line 3)"},
        {"\na = not(b)\n", 4, "signal 'a' is defined twice (first on line 1)"},
        {"INPUT(b)\n", 3, "signal 'b' is defined twice (first on line 2)"},
        {"OUTPUT(a)\nOUTPUT(a)\n", 4, "output 'a' declared twice (first on line 3)"},
        {"y = and(a, c)\nz = or(d, y)\n", 3, "undefined signal 'c'"},
        {"OUTPUT(z)\ny = and(a, b)\n", 3, "undefined signal 'z'"},
        {"p = and(a, q)\nq = or(r, b)\nr = not(p)\n", 3, "signal 'p' depends on itself: p -> q -> r -> p"},
        {"p = and(p, a)\n", 3, "signal 'p' depends on itself: p -> p"},
        {"y = and(a, b)\nhello\n", 4, "expected INPUT(...), OUTPUT(...) or 'signal = gate(...)', not 'hello'"},
        {std::string("y = and(a, b\x01)\n"), 3, "bad signal name 'b\\x01' in the inputs of a gate"},
    };
    for (const Case &k : cases) {
        zorle_circuit_error error;
        // No case expects -1, so a refusal that left the record untouched would fail the line
        // check.
        error.line = -1;
        const Circuit c = parse(head + k.body, &error);
        EXPECT_EQ(c, nullptr) << k.body;
        EXPECT_EQ(error.line, k.line) << k.body;
        const std::string expected = "test.bench:" + std::to_string(k.line) + ": " + k.message;
        EXPECT_EQ(std::string(error.message), expected) << k.body;
    }
    EXPECT_EQ(parse("y = and(a)\n"), nullptr) << "the caller may leave out the error record";
}

// The sequential readers take DFF gates as latches: signals after the
// gates, each with the signal it takes in the next step; a path through a
// latch is no cycle, one without still is.
TEST(CircuitRead, SequentialNetlistsHoldTheirLatches) {
    // Numbered as inputs, gates, latches, the signals are en 0, n0 1, k 2, q0 3 and q1 4. Both
    // latches lie on a loop, q0 through n0 and q1 through k, which is legal because each loop
    // passes a latch.
    const char text[] = "INPUT(en)\nOUTPUT(q1)\n"
                        "q0 = DFF(n0)\n"
                        "n0 = xor(q0, en)\n"
                        "q1 = dff( k )\n"
                        "k = and(q0, q1)\n";
    zorle_circuit_error error;
    const Circuit c(zorle_circuit_parse_sequential(text, "s.bench", &error));
    ASSERT_NE(c, nullptr) << error.message;
    EXPECT_EQ(c->ninputs, 1);
    EXPECT_EQ(c->ngates, 2);
    ASSERT_EQ(c->nlatches, 2);
    const char *names[] = {"en", "n0", "k", "q0", "q1"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(c->names[i], names[i]);
    // Latch i is signal ninputs + ngates + i, and latch_next holds the signal it takes: n0 for q0
    // and k for q1.
    EXPECT_EQ(c->latch_next[0], 1);
    EXPECT_EQ(c->latch_next[1], 2);
    EXPECT_EQ(c->outputs[0], 4);
    EXPECT_EQ(std::vector<int32_t>(c->gates[1].fanin, c->gates[1].fanin + 2), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(zorle_circuit_find(c.get(), "q1"), 4);
    // A combinational reader has no latches to give.
    const Circuit plain = parse("INPUT(a)\nOUTPUT(y)\ny = not(a)\n");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->nlatches, 0);

    // In the last case the latch q reads the cycle but is not on it, so p and r still depend on
    // themselves within one step. The report names the line of p, not that of the latch.
    const std::string head = "INPUT(a)\nINPUT(b)\n";
    const struct {
        const char *body;
        int32_t line;
        const char *message;
    } cases[] = {
        {"q = dff(a, b)\n", 3, "dff takes exactly one input"},
        {"q = dff()\n", 3, "empty signal name in the input of a DFF"},
        {"q = dff(c)\n", 3, "undefined signal 'c'"},
        {"q = dff(a)\nq = not(b)\n", 4, "signal 'q' is defined twice (first on line 3)"},
        {"q = dff(p)\np = and(a, r)\nr = not(p)\n", 4, "signal 'p' depends on itself: p -> r -> p"},
    };
    for (const auto &k : cases) {
        const Circuit bad(zorle_circuit_parse_sequential((head + k.body).c_str(), "s.bench", &error));
        EXPECT_EQ(bad, nullptr) << k.body;
        EXPECT_EQ(error.line, k.line) << k.body;
        EXPECT_EQ(std::string(error.message), "s.bench:" + std::to_string(k.line) + ": " + k.message) << k.body;
    }
}

TEST(CircuitRead, ReportsFilesThatCannotBeRead) {
    zorle_circuit_error error;
    EXPECT_EQ(zorle_circuit_read("/nonexistent/c0.bench", &error), nullptr);
    EXPECT_EQ(error.line, 0);
    EXPECT_EQ(std::string(error.message), "/nonexistent/c0.bench: cannot open: No such file or directory");

    // A directory opens, but reading it fails; so does reading the memory
    // of a process at address 0.
    EXPECT_EQ(zorle_circuit_read(ZORLE_CIRCUITS_DIR, &error), nullptr);
    EXPECT_EQ(error.line, 0);
    EXPECT_EQ(std::string(error.message), ZORLE_CIRCUITS_DIR ": cannot read: Is a directory");
    EXPECT_EQ(zorle_circuit_read("/proc/self/mem", &error), nullptr);
    EXPECT_EQ(std::string(error.message), "/proc/self/mem: read error: Input/output error");
    EXPECT_EQ(zorle_circuit_read(nullptr, &error), nullptr);
    EXPECT_EQ(std::string(error.message), "(null): no file named");

    // A file with a NUL byte inside a name is refused at that line.
    char path[] = "/tmp/zorle-circuit-XXXXXX";
    // mkstemp writes the name it chose into path, so path has to be a writable array, and the
    // message expected below is put together from it.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "INPUT(a)\nINPUT(b\0c)\n";
    // sizeof counts the NUL inside the name, where strlen would stop; the 1 taken off is the
    // terminator of the literal.
    ASSERT_EQ(write(fd, text, sizeof text - 1), ssize_t(sizeof text - 1));
    close(fd);
    EXPECT_EQ(zorle_circuit_read(path, &error), nullptr);
    unlink(path);
    EXPECT_EQ(error.line, 2);
    // The unprintable byte is shown as an escape, so the message stays a plain C string that holds
    // the whole name.
    EXPECT_EQ(std::string(error.message), std::string(path) + ":2: bad signal name 'b\\x00c' in INPUT");
}

} // namespace
