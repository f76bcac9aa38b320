// parsers.cpp -- the checks of the two readers on arbitrary bytes, for the
// fuzz targets and their replay test.
#include "parsers.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/circuit_truth.hpp"
#include "support/truth.hpp"
#include "zorle_tools.h"

namespace zfuzz {

namespace {

// An edge is a node plus a complement mark, so two edges are equal only when both agree; the same
// node with another mark is the complementary function.
bool same(Zorle_Edge a, Zorle_Edge b) { return a.node == b.node && a.mark == b.mark; }
// A stamp of 0 belongs to a fortified node, and zorleCount to one of the current generation;
// another stamp means that the node is obsolete.
bool alive(const Zorle_Node *n) { return n->count == 0 || n->count == zorleCount; }

// The first fault of f's graph: a node that is not alive, or a successor
// that does not lie below its node.
std::string graphFault(Zorle_Edge f) {
    std::unordered_set<const Zorle_Node *> seen;
    std::vector<const Zorle_Node *> stack{f.node};
    while (!stack.empty()) {
        const Zorle_Node *n = stack.back();
        stack.pop_back();
        // The constant has no successors to check, and a shared node is examined once, so the walk
        // grows with the number of nodes and not with the number of paths.
        if (n->variable == 0 || !seen.insert(n).second) continue;
        if (!alive(n)) return "a loaded node is not alive";
        for (const Zorle_Edge child : {n->elseEdge, n->thenEdge}) {
            // This must come before the order is read, since the next test hands the child to
            // Zorle_GetVariableOrder.
            if (child.node == nullptr) return "a loaded node has a null successor";
            if (Zorle_GetVariableOrder(child) <= Zorle_GetVariableOrder(Zorle_Edge{const_cast<Zorle_Node *>(n), 0}))
                return "a loaded node's successor does not lie below it";
            stack.push_back(child.node);
        }
    }
    return "";
}

// A stream over the bytes (an empty one for no bytes).
FILE *streamOf(const uint8_t *data, size_t size) {
    // fmemopen may refuse a length of 0, which would look like a failure to open the input.
    if (size == 0) return std::fopen("/dev/null", "r");
    // The cast drops const merely to fit fmemopen's signature; mode "r" does not write to the
    // buffer.
    return fmemopen(const_cast<uint8_t *>(data), size, "r");
}

// Needs a running package, which checkLoad() provides. The variables "b" and "a" are made before
// the counts are taken, so that a refusal can be held to leaving those counts unchanged.
std::string loadFault(const uint8_t *data, size_t size) {
    (void)Zorle_FoaTerminal("b");
    (void)Zorle_FoaTerminal("a");
    const int32_t nodes = zorleNodeTable.num, made = zorleNodeTable.add, variables = zorleVariableTable.size;
    FILE *in = streamOf(data, size);
    if (in == nullptr) return "cannot open the input as a stream";
    zorle_loaded loaded;
    const int read = zorle_load(in, &loaded);
    std::fclose(in);
    std::string fault;
    if (read == 0) {
        const std::string prefix = "line " + std::to_string(loaded.error_line) + ": ";
        if (loaded.error_line <= 0)
            fault = "a refusal without a line: " + std::string(loaded.error);
        else if (std::string(loaded.error).rfind(prefix, 0) != 0)
            fault = "the message does not name its line";
        else if (std::strlen(loaded.error) <= prefix.size())
            fault = "the message says nothing";
        else if (loaded.count != 0 || loaded.functions != nullptr || loaded.names != nullptr)
            fault = "a refusal hands out functions";
        else if (zorleNodeTable.num != nodes || zorleNodeTable.add != made)
            fault = "a refusal made nodes";
        else if (zorleVariableTable.size != variables)
            fault = "a refusal made variables";
        // The result is released after a refusal too, once its fields have been checked for
        // leftovers.
        zorle_loaded_free(&loaded);
        return fault;
    }
    if (read != 1 || loaded.error_line != 0 || loaded.error[0] != '\0') fault = "an acceptance with an error";
    for (int32_t i = 0; fault.empty() && i < loaded.count; ++i) {
        if (loaded.names[i] == nullptr)
            fault = "a function without a name";
        else if (loaded.functions[i].node == nullptr)
            fault = "a function without a node";
        else
            fault = graphFault(loaded.functions[i]);
    }
    // Saved and loaded back, the functions come back as the same edges.
    if (fault.empty()) {
        // The round trip runs in the same package while the first result is still held, so a
        // function that comes back must be the identical edge, not merely an equivalent one.
        char *text = nullptr;
        size_t length = 0;
        FILE *out = open_memstream(&text, &length);
        const int saved = zorle_save(out, loaded.functions, loaded.names, loaded.count);
        // open_memstream guarantees text and length only after a flush or close, so the stream is
        // closed before they are read.
        std::fclose(out);
        zorle_loaded again;
        FILE *back = streamOf(reinterpret_cast<const uint8_t *>(text), length);
        const int reread = zorle_load(back, &again);
        std::fclose(back);
        if (saved != 1 || reread != 1)
            fault = "saved again, the functions do not load: " + std::string(again.error);
        else if (again.count != loaded.count)
            fault = "saved again, another number of functions loads";
        for (int32_t i = 0; fault.empty() && i < loaded.count; ++i)
            if (!same(again.functions[i], loaded.functions[i]) || std::strcmp(again.names[i], loaded.names[i]) != 0)
                fault = "saved again, function " + std::to_string(i) + " loads otherwise";
        zorle_loaded_free(&again);
        // The buffer of open_memstream belongs to the caller and is released with free, after the
        // stream that reads it was closed.
        std::free(text);
    }
    zorle_loaded_free(&loaded);
    return fault;
}

// Signals are numbered with the inputs first: signal s below ninputs is an input, and any other is
// gate s - ninputs. The structure is checked before the circuit is built, because building and
// simulating index by these numbers.
std::string circuitFault(const zorle_circuit &c) {
    const int32_t signals = c.ninputs + c.ngates;
    if (c.ninputs < 0 || c.ngates < 0 || c.noutputs < 0) return "a negative count";
    std::unordered_map<std::string, int32_t> names;
    for (int32_t s = 0; s < signals; ++s) {
        if (c.names[s] == nullptr || c.names[s][0] == '\0') return "a signal without a name";
        if (!names.emplace(c.names[s], s).second) return "two signals of one name";
        if (zorle_circuit_find(&c, c.names[s]) != s) return "zorle_circuit_find misses a signal";
    }
    // The inverse of the order: place[g] is gate g's position, or -1 while unseen. The order {2,
    // 0, 1} gives place {1, 2, 0}. As ngates entries are in range and none repeats, each gate has
    // a place.
    std::vector<int32_t> place(size_t(c.ngates), -1);
    for (int32_t k = 0; k < c.ngates; ++k) {
        const int32_t g = c.order[k];
        if (g < 0 || g >= c.ngates || place[size_t(g)] >= 0) return "the order is not a permutation";
        place[size_t(g)] = k;
    }
    for (int32_t g = 0; g < c.ngates; ++g) {
        const zorle_gate &gate = c.gates[g];
        if (gate.line <= 0 || gate.nfanin < 1) return "a gate without a line or inputs";
        if ((gate.kind == ZORLE_GATE_NOT || gate.kind == ZORLE_GATE_BUF) && gate.nfanin != 1)
            return "not or buf with other than one input";
        if (gate.kind < ZORLE_GATE_AND || gate.kind > ZORLE_GATE_BUF) return "an unknown gate kind";
        for (int32_t i = 0; i < gate.nfanin; ++i) {
            const int32_t in = gate.fanin[i];
            if (in < 0 || in >= signals) return "an input outside the signals";
            // With 2 inputs, signal 5 is gate 3, whose place must be smaller than that of the gate
            // it feeds. Equality fails as well, so a gate cannot feed itself.
            if (in >= c.ninputs && place[size_t(in - c.ninputs)] >= place[size_t(g)])
                return "a gate comes before one of its inputs in the order";
        }
    }
    for (int32_t o = 0; o < c.noutputs; ++o)
        if (c.outputs[o] < 0 || c.outputs[o] >= signals) return "an output outside the signals";
    // Truth tables cover at most kMaxVars variables, and the gate limit bounds the work; a larger
    // circuit passes on its structure alone.
    if (c.ninputs > zt::kMaxVars || c.ngates > 400) return "";

    // From here to Zorle_Exit() a mismatch is stored and not returned, so that the package is shut
    // down on this path as well. The built edges point into the package, so their tables are taken
    // before the exit.
    zorleBlockSize = 101;
    zorleIteCacheSize = 101;
    zorleEAxCacheSize = 0;
    Zorle_Init();
    std::vector<Zorle_Edge> built(static_cast<size_t>(signals));
    zorle_circuit_build(&c, built.data());
    const std::vector<zt::Table> expected = zt::simulateCircuit(c);
    std::string fault;
    for (int32_t s = 0; fault.empty() && s < signals; ++s)
        if (zt::tableOf(built[size_t(s)]) != expected[size_t(s)])
            fault = "signal " + std::string(c.names[s]) + " is built otherwise than simulated";
    Zorle_Exit();
    return fault;
}

} // namespace

std::string checkLoad(const uint8_t *data, size_t size) {
    zorleBlockSize = 1021;
    zorleIteCacheSize = 1021;
    zorleEAxCacheSize = 0;
    Zorle_Init();
    // loadFault() returns from several places; starting and stopping the package around it keeps
    // the two calls paired for each of them.
    const std::string fault = loadFault(data, size);
    Zorle_Exit();
    return fault;
}

std::string checkBench(const uint8_t *data, size_t size) {
    // The copy supplies the terminating NUL that the parser's C string needs and that the raw
    // bytes need not have.
    const std::string text(reinterpret_cast<const char *>(data), size);
    zorle_circuit_error error;
    zorle_circuit *c = zorle_circuit_parse(text.c_str(), "fuzz", &error);
    if (c == nullptr) {
        const std::string prefix = "fuzz:" + std::to_string(error.line) + ": ";
        if (error.line <= 0) return "a refusal without a line: " + std::string(error.message);
        if (std::string(error.message).rfind(prefix, 0) != 0) return "the message does not name its line";
        if (std::strlen(error.message) <= prefix.size()) return "the message says nothing";
        return "";
    }
    const std::string fault = circuitFault(*c);
    zorle_circuit_free(c);
    return fault;
}

} // namespace zfuzz
