// model.cpp -- models for the checking jobs: loading one from an AIGER file,
// a BLIF file or a .bench netlist (zorle_model_read, within limits
// zorle_model_read_limited, from memory zorle_model_parse), the dense and-inverter graph the
// jobs walk, the gates that form an exclusive or, simulation, and the
// static variable orders.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "aiger/aiger_model.hpp"
#include "blif.hpp"
#include "circuit/circuit_parse.hpp"
#include "clock.hpp"
#include "model.hpp"
#include "read_file.hpp"
#include "resident.hpp"
#include "zorle_check.h"

namespace zorle::tools::check {

// Fills net only once the model has passed checkModel, so on false net keeps what it held and why
// has the reason. On success the old contents are dropped before anything is added.
bool netOf(const zorle_aiger &m, Net &net, std::string &why) {
    aiger::Definitions defs;
    std::vector<uint32_t> order;
    aiger::ItemFault fault;
    if (!aiger::checkModel(m, defs, order, fault)) {
        why = fault.message;
        return false;
    }
    net = Net{};
    net.ninputs = m.ninputs;
    net.nlatches = m.nlatches;
    // The place of each gate in the order: its node is firstAnd() + place.
    std::vector<uint32_t> place(m.nands);
    // Turns order around: order[k] is the gate at place k, place[g] the place of gate g. With
    // order {2, 0, 1}, place becomes {1, 2, 0}.
    for (uint32_t k = 0; k < m.nands; ++k) place[order[k]] = k;
    const auto lit = [&](uint32_t l) -> Lit {
        // The constants have the same codes in both numberings and no definition to look up.
        if (l < 2) return l;
        const aiger::Definitions::Entry e = defs.find(l / 2);
        uint32_t node = 0;
        switch (e.section) {
        case aiger::Section::Input: node = 1 + e.index; break;
        case aiger::Section::Latch: node = net.firstLatch() + e.index; break;
        default: node = net.firstAnd() + place[e.index]; break;
        }
        // The complement bit carries over unchanged. With 2 inputs and 1 latch, firstAnd() is 4,
        // so the inverted gate at place 0 becomes literal 9.
        return 2 * node | (l & 1);
    };
    net.and0.resize(m.nands);
    net.and1.resize(m.nands);
    // Gates are stored by place, not by their index in the model, so the inputs of gate k have
    // lower node numbers than its own. The single upward passes over the gates elsewhere depend on
    // this.
    for (uint32_t k = 0; k < m.nands; ++k) {
        const zorle_aiger_and &a = m.ands[order[k]];
        net.and0[k] = lit(a.rhs0);
        net.and1[k] = lit(a.rhs1);
    }
    for (uint32_t i = 0; i < m.nlatches; ++i) {
        const zorle_aiger_latch &l = m.latches[i];
        net.next.push_back(lit(l.next));
        // AIGER writes an uninitialised latch with its own literal as the reset value, so whatever
        // is neither 0 nor 1 becomes kResetFree.
        net.reset.push_back(l.reset == 0 ? kResetZero : l.reset == 1 ? kResetOne : kResetFree);
    }
    const uint32_t *props = nullptr;
    const uint32_t nprops = zorle_aiger_properties(&m, &props, nullptr);
    for (uint32_t i = 0; i < nprops; ++i) net.properties.push_back(lit(props[i]));
    for (uint32_t i = 0; i < m.nconstraints; ++i) net.constraints.push_back(lit(m.constraints[i]));
    for (uint32_t i = 0; i < m.noutputs; ++i) net.outputs.push_back(lit(m.outputs[i]));
    const auto names = [](const char *const *from, uint32_t n, std::vector<std::string> &to) {
        // Each list gets its full length first, so it can be indexed by signal even when the model
        // has no name table or a null entry in it.
        to.assign(n, std::string());
        if (from != nullptr)
            for (uint32_t i = 0; i < n; ++i)
                if (from[i] != nullptr) to[i] = from[i];
    };
    names(m.input_names, m.ninputs, net.inputNames);
    names(m.latch_names, m.nlatches, net.latchNames);
    names(m.output_names, m.noutputs, net.outputNames);
    return true;
}

// With p = x and y, and q = not x and not y, the gate (not p and not q) is true when exactly one
// of x and y is, so its form is the exclusive or of x and y. With p = x and not y, the form is
// that of x and not y, an equivalence of x and y. The inner gates p and q keep entries of their
// own.
std::vector<GateForm> gateForms(const Net &net) {
    std::vector<GateForm> forms(net.gates());
    const uint32_t first = net.firstAnd();
    for (uint32_t g = 0; g < net.gates(); ++g) {
        const Lit a = net.and0[g], b = net.and1[g];
        forms[g] = GateForm{false, a, b};
        // Both inputs must be inverted gates; this also keeps the subtractions below from wrapping
        // and the indices within and0 and and1.
        if ((a & 1) == 0 || (b & 1) == 0 || !net.isAnd(nodeOf(a)) || !net.isAnd(nodeOf(b))) continue;
        const uint32_t p = nodeOf(a) - first, q = nodeOf(b) - first;
        const Lit p0 = net.and0[p], p1 = net.and1[p], q0 = net.and0[q], q1 = net.and1[q];
        // The second gate may list its inputs in either order, so both pairings are tried.
        if ((q0 == negated(p0) && q1 == negated(p1)) || (q0 == negated(p1) && q1 == negated(p0)))
            forms[g] = GateForm{true, p0, p1};
    }
    return forms;
}

// One upward pass is enough, since each gate reads lower nodes whose words are already final.
void Simulator::evaluate() {
    const uint32_t first = net_.firstAnd();
    for (uint32_t g = 0; g < net_.gates(); ++g) values_[first + g] = value(net_.and0[g]) & value(net_.and1[g]);
}

void Simulator::step() {
    // All next states are read before any latch is written. In a chain where latch 1 takes latch
    // 0, writing in place would let a new value pass through both in one step. The gate words
    // still belong to the old state until evaluate runs again.
    std::vector<uint64_t> next(net_.nlatches);
    for (uint32_t i = 0; i < net_.nlatches; ++i) next[i] = value(net_.next[i]);
    for (uint32_t i = 0; i < net_.nlatches; ++i) latch(i) = next[i];
}

namespace {

// The depth of every node: 0 for the leaves, one more than the deeper input
// for a gate.
std::vector<uint32_t> depths(const Net &net) {
    std::vector<uint32_t> depth(net.size(), 0);
    // Going upward, the depths of both inputs are final before a gate reads them; a gate of two
    // leaves gets 1.
    for (uint32_t g = 0; g < net.gates(); ++g)
        depth[net.firstAnd() + g] = 1 + std::max(depth[nodeOf(net.and0[g])], depth[nodeOf(net.and1[g])]);
    return depth;
}

} // namespace

// The roots serve as a work list: a latch met in one walk adds its next state at the end, to be
// walked after the roots already waiting. Gates are passed through but never listed, so the result
// holds each input and latch once.
std::vector<uint32_t> reachOrder(const Net &net) {
    const std::vector<uint32_t> depth = depths(net);
    std::vector<char> seen(net.size(), 0);
    std::vector<uint32_t> order;
    std::vector<Lit> roots(net.properties);
    roots.insert(roots.end(), net.constraints.begin(), net.constraints.end());
    std::vector<uint32_t> stack;
    // The root is taken by value because the walk may append to roots, which can move the element
    // it came from.
    const auto walk = [&](Lit root) {
        stack.push_back(nodeOf(root));
        while (!stack.empty()) {
            const uint32_t n = stack.back();
            stack.pop_back();
            // A node can be on the stack several times before it is first taken, so the test is
            // made here and not when pushing. The constant is no variable and is dropped.
            if (seen[n] != 0 || n == 0) continue;
            seen[n] = 1;
            if (!net.isAnd(n)) {
                order.push_back(n);
                if (net.isLatch(n)) roots.push_back(net.next[n - net.firstLatch()]);
                continue;
            }
            // The deeper input is walked first: it goes on the stack last.
            uint32_t a = nodeOf(net.and0[n - net.firstAnd()]), b = nodeOf(net.and1[n - net.firstAnd()]);
            // At equal depth nothing is swapped, and the second input is walked first.
            if (depth[a] > depth[b]) std::swap(a, b);
            stack.push_back(a);
            stack.push_back(b);
        }
    };
    // The size is read anew each time, as walk makes the list longer; iterators would not survive
    // that.
    for (size_t k = 0; k < roots.size(); ++k) walk(roots[k]);
    for (uint32_t i = 0; i < net.nlatches; ++i) {
        const uint32_t n = net.firstLatch() + i;
        if (seen[n] != 0) continue;
        roots.push_back(2 * n);
        // Starts at the root just added and goes on through those it brings in, so the latches
        // behind this one are placed before the next unreached latch is tried.
        for (size_t k = roots.size() - 1; k < roots.size(); ++k) walk(roots[k]);
    }
    // Inputs that no walk reached go last, so that the order is complete.
    for (uint32_t i = 0; i < net.ninputs; ++i)
        if (seen[1 + i] == 0) order.push_back(1 + i);
    return order;
}

std::vector<uint32_t> weightOrder(const Net &net, const std::vector<Lit> &roots) {
    const uint32_t size = net.size(), first = net.firstAnd();
    // Each input costs a sweep over the net, so the work grows with this product, taken in 64 bits
    // to avoid overflow. 2000 inputs and 200000 nodes are just within the limit.
    if (uint64_t(net.ninputs) * size > 400000000u) {
        Net inputsOnly = net;
        // The walk starts from the properties and constraints, so the given roots take the place
        // of both. It still crosses latches, which are filtered out below.
        inputsOnly.properties = roots;
        inputsOnly.constraints.clear();
        std::vector<uint32_t> order;
        for (const uint32_t n : reachOrder(inputsOnly))
            if (net.isInput(n)) order.push_back(n);
        return order;
    }
    // Latches and the constant hand nothing on and are never taken.
    std::vector<char> gone(size, 0);
    for (uint32_t n = 0; n < first; ++n) gone[n] = !net.isInput(n);
    // A gate is gone once both of its inputs are. One upward pass carries this through the whole
    // net, because inputs come before their readers.
    const auto updateGates = [&] {
        for (uint32_t g = 0; g < net.gates(); ++g)
            gone[first + g] = gone[nodeOf(net.and0[g])] != 0 && gone[nodeOf(net.and1[g])] != 0;
    };
    updateGates();
    std::vector<double> weight(size);
    std::vector<uint32_t> order;
    for (uint32_t k = 0; k < net.ninputs; ++k) {
        // The weights are handed down afresh for every choice, since taking an input out changes
        // how the gates above it split theirs.
        std::fill(weight.begin(), weight.end(), 0.0);
        for (const Lit r : roots) weight[nodeOf(r)] += 1.0;
        // Going downward, a gate has received the shares of all its readers before it passes its
        // own weight on.
        for (uint32_t n = size; n-- > first;) {
            if (gone[n] != 0 || weight[n] == 0.0) continue;
            const uint32_t a = nodeOf(net.and0[n - first]), b = nodeOf(net.and1[n - first]);
            // At least 1 here, because a gate with no input left is marked gone and was skipped. A
            // weight of 1 gives 0.5 to each of two present inputs, or the whole 1 to the only one
            // left.
            const int present = (gone[a] == 0) + (gone[b] == 0);
            const double share = weight[n] / present;
            if (gone[a] == 0) weight[a] += share;
            if (gone[b] == 0) weight[b] += share;
        }
        // Node 0 is never an input, so 0 can mean that none is chosen yet. Ties go to the lowest
        // input, and inputs of weight 0 are still taken in the end, so each appears once.
        uint32_t best = 0;
        for (uint32_t i = 0; i < net.ninputs; ++i)
            if (gone[1 + i] == 0 && (best == 0 || weight[1 + i] > weight[best])) best = 1 + i;
        order.push_back(best);
        gone[best] = 1;
        updateGates();
    }
    return order;
}

// A netlist as an and-inverter graph: the inputs are variables 1 .. I in
// the order of their lines, then the DFF latches (reset 0), then the
// gates, each wide gate folded from left to right, an exclusive or as
// three ANDs.
static zorle_aiger *modelOfCircuit(const zorle_circuit &c) {
    auto *m = new aiger::OwnedModel;
    try {
        // Signals of the circuit are numbered inputs, gates, latches, while the variables run
        // inputs, latches, gates; lit maps the first to the second. With 2 inputs, 3 gates and 1
        // latch, the latch is signal 5 but variable 3, literal 6.
        const int32_t nsignals = c.ninputs + c.ngates + c.nlatches;
        std::vector<uint32_t> lit(static_cast<size_t>(nsignals), 0);
        uint32_t var = 0;
        for (int32_t i = 0; i < c.ninputs; ++i) {
            lit[static_cast<size_t>(i)] = 2 * ++var;
            m->inputs.push_back(lit[static_cast<size_t>(i)]);
        }
        for (int32_t k = 0; k < c.nlatches; ++k) {
            const uint32_t l = 2 * ++var;
            lit[static_cast<size_t>(c.ninputs + c.ngates + k)] = l;
            // The next state stays 0 until the gates are built, as it may come from one of them.
            m->latches.push_back(zorle_aiger_latch{l, 0, 0});
        }
        // Every AND takes the next free variable, so its left side is greater than the operands
        // made before it.
        const auto conj = [&](uint32_t a, uint32_t b) {
            const uint32_t lhs = 2 * ++var;
            m->ands.push_back(zorle_aiger_and{lhs, a, b});
            return lhs;
        };
        // Computes not(a and b) and not(not a and not b), the shape that gateForms recognises as
        // an exclusive or.
        const auto exor = [&](uint32_t a, uint32_t b) { return conj(conj(a, b) ^ 1u, conj(a ^ 1u, b ^ 1u) ^ 1u); };
        for (int32_t k = 0; k < c.ngates; ++k) {
            // The gates are taken in the circuit's order, not by index: a fanin whose literal is
            // not set yet would read as 0, constant false.
            const int32_t g = c.order[k];
            const zorle_gate &gate = c.gates[g];
            const auto in = [&](int32_t i) { return lit[static_cast<size_t>(gate.fanin[i])]; };
            uint32_t f = in(0);
            switch (gate.kind) {
            case ZORLE_GATE_AND:
            case ZORLE_GATE_NAND:
                for (int32_t i = 1; i < gate.nfanin; ++i) f = conj(f, in(i));
                if (gate.kind == ZORLE_GATE_NAND) f ^= 1u;
                break;
            case ZORLE_GATE_OR:
            case ZORLE_GATE_NOR:
                // An or is built from inverted inputs: OR(a, b, c) is not((not a and not b) and
                // not c). The fold itself gives the NOR, so only OR is inverted at the end.
                f ^= 1u;
                for (int32_t i = 1; i < gate.nfanin; ++i) f = conj(f, in(i) ^ 1u);
                if (gate.kind == ZORLE_GATE_OR) f ^= 1u;
                break;
            case ZORLE_GATE_XOR:
            case ZORLE_GATE_XNOR:
                for (int32_t i = 1; i < gate.nfanin; ++i) f = exor(f, in(i));
                // The inversion is applied once to the parity of all inputs, not at each step of
                // the fold.
                if (gate.kind == ZORLE_GATE_XNOR) f ^= 1u;
                break;
            // An inverter or buffer adds no AND; its signal just shares the literal of its input,
            // inverted or not.
            case ZORLE_GATE_NOT: f ^= 1u; break;
            case ZORLE_GATE_BUF: break;
            }
            lit[static_cast<size_t>(c.ninputs + g)] = f;
        }
        for (int32_t k = 0; k < c.nlatches; ++k)
            m->latches[static_cast<size_t>(k)].next = lit[static_cast<size_t>(c.latch_next[k])];
        for (int32_t o = 0; o < c.noutputs; ++o) m->outputs.push_back(lit[static_cast<size_t>(c.outputs[o])]);
        m->andOrder.resize(m->ands.size());
        // The ANDs were appended after the ones they read, so their own sequence is already a
        // valid order.
        for (uint32_t k = 0; k < m->andOrder.size(); ++k) m->andOrder[k] = k;

        // The names, each NUL-terminated in one store, pointed at once it
        // no longer moves.
        std::vector<size_t> inputAt, latchAt, outputAt;
        const auto keep = [&](const char *name) {
            const size_t at = m->nameStore.size();
            m->nameStore.insert(m->nameStore.end(), name, name + std::strlen(name) + 1);
            return at;
        };
        for (int32_t i = 0; i < c.ninputs; ++i) inputAt.push_back(keep(c.names[i]));
        for (int32_t k = 0; k < c.nlatches; ++k) latchAt.push_back(keep(c.names[c.ninputs + c.ngates + k]));
        // An output takes the name of the signal it lists.
        for (int32_t o = 0; o < c.noutputs; ++o) outputAt.push_back(keep(c.names[c.outputs[o]]));
        for (const size_t at : inputAt) m->inputNames.push_back(m->nameStore.data() + at);
        for (const size_t at : latchAt) m->latchNames.push_back(m->nameStore.data() + at);
        for (const size_t at : outputAt) m->outputNames.push_back(m->nameStore.data() + at);
        m->publish();
        // var has counted every input, latch and AND, so it is the highest variable in use.
        m->pub.maxvar = var;
        m->pub.form = ZORLE_AIGER_ASCII;
        return &m->pub;
    } catch (const std::bad_alloc &) {
        delete m;
        return nullptr;
    }
}

} // namespace zorle::tools::check

using namespace zorle::tools::check;

namespace {

// An AIGER file starts with its header: "aag" or "aig", a space and the
// counts.  A first line that starts with those letters but holds no '=' is
// no netlist's (a gate's line holds one, and no keyword starts so), so it
// goes to the AIGER reader, whose message names the header.
bool aigerHeader(const unsigned char *b, size_t size) {
    if (size < 3 || b[0] != 'a' || (b[1] != 'a' && b[1] != 'i') || b[2] != 'g') return false;
    const unsigned char *end = std::find(b, b + size, '\n');
    // A netlist line such as "aag = AND(x, y)" is thereby left to the netlist reader. Without a
    // newline, the whole buffer counts as the first line.
    return std::find(b, end, '=') == end;
}

void fillError(zorle_aiger_error *error, const char *path, const char *what) {
    if (error == nullptr) return;
    error->line = 0;
    error->offset = -1;
    std::snprintf(error->message, sizeof error->message, "%s: %s", path, what);
}

// The model of a file's bytes: AIGER when the header says so, else a
// netlist with at least one INPUT, OUTPUT or gate line.
zorle_aiger *modelOfBytes(const unsigned char *data, size_t size, const char *path, zorle_aiger_error *error) {
    if (size == 0) {
        fillError(error, path, "an empty file is neither an AIGER model, a BLIF model nor a .bench netlist");
        return nullptr;
    }
    if (aigerHeader(data, size)) return zorle_aiger_parse(data, size, path, error);
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (looksLikeBlif(text)) return parseBlif(text, path, error);
    zorle_circuit_error why;
    // The netlist reader comes last, after the two formats that can be told by their looks. It has
    // an error type of its own, without a byte offset, so its line and message are copied over.
    zorle_circuit *c = zorle::tools::circuit::parseText(text, path, &why, true);
    if (c == nullptr) {
        if (error != nullptr) {
            error->line = why.line;
            error->offset = -1;
            std::snprintf(error->message, sizeof error->message, "%s", why.message);
        }
        return nullptr;
    }
    // The parser can accept a text in which it found nothing, so that case is refused here.
    if (c->ninputs == 0 && c->noutputs == 0 && c->ngates == 0 && c->nlatches == 0) {
        zorle_circuit_free(c);
        fillError(
            error, path,
            "neither an AIGER model, a BLIF model nor a .bench netlist: no directive, INPUT, OUTPUT or gate line");
        return nullptr;
    }
    zorle_aiger *m = modelOfCircuit(*c);
    // The circuit can go before the model is used, since modelOfCircuit copies the names into the
    // model's own store.
    zorle_circuit_free(c);
    if (m == nullptr) fillError(error, path, "out of memory");
    return m;
}

// A timeout or memory limit of 0 or less means none. stopped, where given, becomes 1 only when a
// limit ended the reading; any other failure leaves it at 0.
zorle_aiger *readModel(const char *path, double timeout, double memoryMb, int *stopped, zorle_aiger_error *error) {
    if (stopped != nullptr) *stopped = 0;
    if (path == nullptr) {
        fillError(error, "<no path>", "no file named");
        return nullptr;
    }
    const auto stop = [&](const char *why) -> zorle_aiger * {
        if (stopped != nullptr) *stopped = 1;
        fillError(error, path, why);
        return nullptr;
    };
    const double deadline = timeout > 0 ? zorle::tools::now() + timeout : 0.0;
    size_t maxBytes = 0;
    const double limit = memoryMb * 1048576.0;
    if (memoryMb > 0) {
        // What the process already holds counts against the limit: with a limit of 100 MB and 60
        // MB resident, the file may take 40 MB.
        const double room = limit - double(zorle::tools::residentBytes());
        // Less than one byte of room would be cut to 0, the value maxBytes has when there is no
        // limit.
        if (room < 1) return stop("memory limit while reading");
        // The bound keeps the conversion within the range of a 64-bit size_t, however large the
        // limit given.
        maxBytes = static_cast<size_t>(std::min(room, 1e18));
    }
    zorle::tools::FileBytes bytes;
    std::string why;
    switch (zorle::tools::readWholeFile(path, deadline, maxBytes, bytes, why)) {
    case zorle::tools::ReadEnd::Whole: break;
    case zorle::tools::ReadEnd::Failed: fillError(error, path, why.c_str()); return nullptr;
    case zorle::tools::ReadEnd::TimeLimit: return stop("time limit while reading");
    case zorle::tools::ReadEnd::MemoryLimit: return stop("memory limit while reading");
    }
    zorle_aiger *m = modelOfBytes(bytes.data(), bytes.size(), path, error);
    // The model takes memory beyond the file's bytes, so the limit is tested again once it is
    // built. The bytes are still held here and count too.
    if (m != nullptr && memoryMb > 0 && double(zorle::tools::residentBytes()) > limit) {
        zorle_aiger_free(m);
        return stop("memory limit while reading");
    }
    return m;
}

} // namespace

extern "C" {

ZORLE_CHECK_API zorle_aiger *zorle_model_read(const char *path, zorle_aiger_error *error) {
    return readModel(path, 0.0, 0.0, nullptr, error);
}

ZORLE_CHECK_API zorle_aiger *zorle_model_parse(const void *data, size_t size, const char *source,
                                               zorle_aiger_error *error) {
    // The source name goes into messages, so a null one is replaced.
    return modelOfBytes(static_cast<const unsigned char *>(data), size, source != nullptr ? source : "<memory>", error);
}

ZORLE_CHECK_API zorle_aiger *zorle_model_read_limited(const char *path, const zorle_check_options *options,
                                                      int *stopped, zorle_aiger_error *error) {
    // Null options mean no limits, yet stopped is still set to 0.
    return options == nullptr ? readModel(path, 0.0, 0.0, stopped, error)
                              : readModel(path, options->timeout, options->memory_mb, stopped, error);
}

} // extern "C"
