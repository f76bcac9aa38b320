// netlist_write.cpp -- models written as netlists: BLIF
// (zorle_model_write_blif) and .bench (zorle_model_write_bench).  Both
// name the signals alike: a symbol's name where there is one, else "i3",
// "l0", "o1", "n12" (the AND gate of node 12), made unique with '_'; an
// inverted literal gets a signal of its own, "NAME_not", where a format
// needs one.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model.hpp"
#include "shown_name.hpp"
#include "zorle_check.h"

namespace zorle::tools::check {

namespace {

// Thrown from wherever a model turns out not to fit the format, and turned into the caller's error
// message by writeWith.
struct Refused {
    std::string why;
};

// The names of a net's signals, and of the outputs' sources.
class Names {
public:
    // forbidden: the characters besides blanks and control characters that
    // a name of the format cannot hold.
    Names(const Net &net, const std::vector<std::string> &outputNames, const char *forbidden)
        : net_(net), forbidden_(forbidden), node_(net.size()) {
        // Names are claimed in sequence: inputs, latches, named outputs, unnamed outputs, gates.
        // Names from symbols are kept exactly or the model is refused; generated ones give way to
        // whatever was claimed before them.
        for (uint32_t i = 0; i < net.ninputs; ++i)
            node_[1 + i] = fresh(net.inputNames[i].empty() ? "i" + std::to_string(i) : net.inputNames[i],
                                 !net.inputNames[i].empty());
        for (uint32_t i = 0; i < net.nlatches; ++i)
            node_[net.firstLatch() + i] = fresh(net.latchNames[i].empty() ? "l" + std::to_string(i) : net.latchNames[i],
                                                !net.latchNames[i].empty());
        // An output named after its own source needs no signal; any other
        // takes its name, which must then be free.
        outputs_.resize(outputNames.size());
        // Kept apart from taken_, because an output that shares the name of its source never
        // enters taken_ a second time, and a repeated output name must still be caught.
        std::unordered_set<std::string> seen;
        for (size_t k = 0; k < outputNames.size(); ++k) {
            const std::string &o = outputNames[k];
            if (o.empty()) continue;
            check(o);
            if (!seen.insert(o).second) throw Refused{"two outputs are called \"" + shownName(o) + "\""};
            const Lit l = net.outputs[k];
            // Only an uninverted input or latch can share its name with an output. Gates have no
            // names yet at this point, and the constant never gets one.
            if ((l & 1) == 0 && nodeOf(l) != 0 && !net.isAnd(nodeOf(l)) && node_[nodeOf(l)] == o) {
                outputs_[k] = o;
                continue;
            }
            if (taken_.count(o) != 0) throw Refused{"output \"" + shownName(o) + "\" has the name of another signal"};
            taken_.insert(o);
            outputs_[k] = o;
        }
        // A second pass, so that a generated "o1" cannot take a name that a later output carries
        // as its symbol.
        for (size_t k = 0; k < outputNames.size(); ++k)
            if (outputs_[k].empty()) outputs_[k] = fresh("o" + std::to_string(k), false);
        // Gates come last and yield to every symbol: if an output is called "n5", the gate of node
        // 5 becomes "n5_".
        for (uint32_t g = 0; g < net.gates(); ++g)
            node_[net.firstAnd() + g] = fresh("n" + std::to_string(net.firstAnd() + g), false);
    }

    const std::string &node(uint32_t n) const { return node_[n]; }
    const std::string &output(size_t k) const { return outputs_[k]; }
    // A new name for a signal made by the writer (an inverter, a constant).
    std::string made(const std::string &base) { return fresh(base, false); }

private:
    void check(const std::string &name) const {
        // Characters are compared as unsigned, so bytes from 0x80 up, as in UTF-8 names, pass. The
        // test for control characters comes first because strchr would also find a NUL, at the end
        // of forbidden_.
        for (const char c : name) {
            const auto u = static_cast<unsigned char>(c);
            if (u <= 0x20 || u == 0x7f || std::strchr(forbidden_, c) != nullptr)
                throw Refused{"the name \"" + shownName(name) +
                              "\" holds a character that the format cannot hold in a name"};
        }
    }
    // symbol tells a name taken from the model, which is checked and must be unique, from a
    // generated one, which gets '_' added until it is free: "zero", "zero_", "zero__".
    std::string fresh(std::string name, bool symbol) {
        if (symbol) check(name);
        if (symbol && taken_.count(name) != 0) throw Refused{"two signals are called \"" + shownName(name) + "\""};
        while (taken_.count(name) != 0) name += '_';
        taken_.insert(name);
        return name;
    }

    // Held by reference, so the net has to outlive the names.
    const Net &net_;
    const char *forbidden_;
    // Indexed by node and by output. node_[0] stays empty, so the writers have to handle constants
    // before they ask for a name.
    std::vector<std::string> node_, outputs_;
    std::unordered_set<std::string> taken_;
};

// The net of a model to write, its outputs (or bad-state properties) with
// their names.
void prepare(const zorle_aiger &m, Net &net, std::vector<std::string> &outputNames) {
    std::string why;
    if (!netOf(m, net, why)) throw Refused{"the model is refused: " + why};
    if (m.nconstraints > 0) throw Refused{"the model has invariant constraints, which a netlist cannot hold"};
    if (m.noutputs > 0 && m.nbad > 0)
        throw Refused{"the model has both outputs and bad-state properties; a netlist holds one list"};
    outputNames = net.outputNames;
    // Without outputs, the bad-state properties are written as the netlist's outputs, under their
    // own names. The latter are not part of the net and come from the model.
    if (m.noutputs == 0) {
        net.outputs = net.properties;
        outputNames.assign(m.nbad, std::string());
        if (m.bad_names != nullptr)
            for (uint32_t i = 0; i < m.nbad; ++i)
                if (m.bad_names[i] != nullptr) outputNames[i] = m.bad_names[i];
    }
}

void fill(zorle_aiger_error *error, const std::string &why) {
    if (error == nullptr) return;
    error->line = 0;
    error->offset = -1;
    std::snprintf(error->message, sizeof error->message, "%s", why.c_str());
}

std::string blif(const zorle_aiger &m, const char *modelName) {
    Net net;
    std::vector<std::string> outputNames;
    prepare(m, net, outputNames);
    Names names(net, outputNames, "#\\");
    std::string t = ".model " + std::string(modelName != nullptr && *modelName != '\0' ? modelName : "model") + "\n";
    // Writes a directive with its names, or nothing for an empty list. A line that would grow too
    // long ends in a backslash, which continues it in BLIF; a name is never split, even if it is
    // longer than a line.
    const auto list = [&](const char *directive, const std::vector<std::string> &items) {
        if (items.empty()) return;
        std::string line = directive;
        for (const std::string &i : items) {
            if (line.size() + i.size() > 78) {
                t += line + " \\\n";
                line.clear();
            }
            line += " " + i;
        }
        t += line + "\n";
    };
    std::vector<std::string> ins, outs;
    for (uint32_t i = 0; i < net.ninputs; ++i) ins.push_back(names.node(1 + i));
    for (size_t k = 0; k < net.outputs.size(); ++k) outs.push_back(names.output(k));
    list(".inputs", ins);
    list(".outputs", outs);
    // Signals for inverted and constant literals, made once each.
    std::unordered_map<Lit, std::string> made;
    // Collects the tables of helper signals, because signal is called while a line of t is still
    // being put together. It is moved to t between complete tables.
    std::string body;
    const auto signal = [&](Lit l) -> std::string {
        if (l > 1 && (l & 1) == 0) return names.node(nodeOf(l));
        const auto it = made.find(l);
        if (it != made.end()) return it->second;
        std::string s;
        if (l <= 1) {
            // In BLIF a .names table without rows is constant 0, and one with the single row "1"
            // is constant 1.
            s = names.made(l == 0 ? "zero" : "one");
            body += ".names " + s + "\n" + (l == 1 ? "1\n" : "");
        } else {
            s = names.made(names.node(nodeOf(l)) + "_not");
            body += ".names " + names.node(nodeOf(l)) + " " + s + "\n0 1\n";
        }
        made.emplace(l, s);
        return s;
    };
    for (uint32_t i = 0; i < net.nlatches; ++i) {
        // BLIF has 2 for a latch that may start with either value.
        const int init = net.reset[i] == kResetZero ? 0 : net.reset[i] == kResetOne ? 1 : 2;
        t += ".latch " + signal(net.next[i]) + " " + names.node(net.firstLatch() + i) + " " + std::to_string(init) +
             "\n";
    }
    t += body;
    body.clear();
    // The input column of a row holds the value the signal must have, so an inverted literal needs
    // no inverter: the AND of not a and b has the row "01 1".
    const auto bit = [](Lit l) { return (l & 1) != 0 ? '0' : '1'; };
    for (uint32_t g = 0; g < net.gates(); ++g) {
        const Lit a = net.and0[g], b = net.and1[g];
        // Both constants read the signal for 0, and the row decides between them. Literal 1 asks
        // for a 0 there, which always matches; literal 0 asks for a 1, which never does.
        const auto leaf = [&](Lit l) { return l <= 1 ? signal(l & ~1u) : names.node(nodeOf(l)); };
        t += ".names " + leaf(a) + " " + leaf(b) + " " + names.node(net.firstAnd() + g) + "\n";
        t += std::string(1, a <= 1 ? (a == 1 ? '0' : '1') : bit(a)) + (b <= 1 ? (b == 1 ? '0' : '1') : bit(b)) + " 1\n";
        t += body;
        body.clear();
    }
    for (size_t k = 0; k < net.outputs.size(); ++k) {
        const Lit l = net.outputs[k];
        const std::string &o = names.output(k);
        // The output is its source, already defined under that name; a table here would define it
        // twice.
        if (l > 1 && (l & 1) == 0 && names.node(nodeOf(l)) == o) continue;
        // Other outputs get a table of their own: a constant, an inverter ("0 1") or a buffer ("1
        // 1").
        if (l <= 1)
            t += ".names " + o + "\n" + (l == 1 ? "1\n" : "");
        else
            t += ".names " + names.node(nodeOf(l)) + " " + o + "\n" + ((l & 1) != 0 ? "0 1\n" : "1 1\n");
    }
    t += ".end\n";
    return t;
}

std::string bench(const zorle_aiger &m) {
    Net net;
    std::vector<std::string> outputNames;
    prepare(m, net, outputNames);
    // Tested before any text is made, since the format has no way to state another start value.
    for (uint32_t i = 0; i < net.nlatches; ++i)
        if (net.reset[i] != kResetZero)
            throw Refused{"latch " + std::to_string(i) + " does not reset to 0, and a DFF of a .bench netlist does"};
    Names names(net, outputNames, "#(),=");
    std::string t = "# written by zorle_model_write_bench\n";
    for (uint32_t i = 0; i < net.ninputs; ++i) t += "INPUT(" + names.node(1 + i) + ")\n";
    for (size_t k = 0; k < net.outputs.size(); ++k) t += "OUTPUT(" + names.output(k) + ")\n";
    std::unordered_map<Lit, std::string> made;
    std::string body;
    const auto signal = [&](Lit l) -> std::string {
        if (l > 1 && (l & 1) == 0) return names.node(nodeOf(l));
        const auto it = made.find(l);
        if (it != made.end()) return it->second;
        std::string s;
        // The format gets its constants from a signal combined with itself: XOR(x, x) is 0 and
        // XNOR(x, x) is 1, whatever x is. Node 1 is the first input, or the first latch if there
        // are no inputs; firstAnd() is 1 when there is neither.
        if (l <= 1) {
            if (net.firstAnd() == 1) throw Refused{"a constant in a netlist without inputs or latches to make it from"};
            const std::string &leaf = names.node(1);
            s = names.made(l == 0 ? "zero" : "one");
            body += s + " = " + (l == 0 ? "XOR(" : "XNOR(") + leaf + ", " + leaf + ")\n";
        } else {
            s = names.made(names.node(nodeOf(l)) + "_not");
            body += s + " = NOT(" + names.node(nodeOf(l)) + ")\n";
        }
        made.emplace(l, s);
        return s;
    };
    for (uint32_t i = 0; i < net.nlatches; ++i)
        t += names.node(net.firstLatch() + i) + " = DFF(" + signal(net.next[i]) + ")\n";
    for (uint32_t g = 0; g < net.gates(); ++g) {
        // An AND line cannot invert its inputs, so inverted ones need a NOT signal. Both operands
        // are named first, so that any new helper lines stand above the gate that reads them.
        const std::string a = signal(net.and0[g]), b = signal(net.and1[g]);
        t += body;
        body.clear();
        t += names.node(net.firstAnd() + g) + " = AND(" + a + ", " + b + ")\n";
    }
    for (size_t k = 0; k < net.outputs.size(); ++k) {
        const Lit l = net.outputs[k];
        const std::string &o = names.output(k);
        if (l > 1 && (l & 1) == 0 && names.node(nodeOf(l)) == o) continue;
        // An inverted output becomes a NOT of its source directly, without a "_not" signal: "o =
        // NOT(n5)". A constant goes through signal and a BUFF.
        const std::string s = l <= 1 ? signal(l) : names.node(nodeOf(l));
        t += body;
        body.clear();
        t += o + " = " + (l > 1 && (l & 1) != 0 ? "NOT(" : "BUFF(") + s + ")\n";
    }
    return t;
}

int write(FILE *out, const std::string &text, zorle_aiger_error *error) {
    // The flush makes errors of buffered output show up here, while they can still be reported.
    // The stream stays open for the caller.
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        fill(error, "write error");
        return 0;
    }
    return 1;
}

template <class Make>
int writeWith(FILE *out, zorle_aiger_error *error, Make make) {
    try {
        // make builds the whole text before the first byte is written, so a refused model leaves
        // the stream untouched. No Refused or bad_alloc gets past this point to the C callers.
        return write(out, make(), error);
    } catch (const Refused &r) {
        fill(error, r.why);
    } catch (const std::bad_alloc &) {
        fill(error, "out of memory");
    }
    return 0;
}

} // namespace

} // namespace zorle::tools::check

using namespace zorle::tools::check;

extern "C" {

ZORLE_CHECK_API int zorle_model_write_blif(FILE *out, const zorle_aiger *model, const char *name,
                                           zorle_aiger_error *error) {
    // A null or empty name becomes "model" in the .model line; the model itself must not be null.
    return writeWith(out, error, [&] { return blif(*model, name); });
}

ZORLE_CHECK_API int zorle_model_write_bench(FILE *out, const zorle_aiger *model, zorle_aiger_error *error) {
    return writeWith(out, error, [&] { return bench(*model); });
}

} // extern "C"
