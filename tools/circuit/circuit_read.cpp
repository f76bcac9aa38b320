// circuit_read.cpp -- the .bench reader: text to a zorle_circuit, or a
// message naming the line of the first fault; the sequential entries also
// take DFF gates, as latches.
//
// Reading goes in three passes: each line on its own (syntax, kinds, fan-in
// sizes, signals defined twice), then every name used is resolved to its
// signal, then the gates are put in an order where each follows its inputs,
// which finds the cycles.  Only a circuit that passed all three is handed
// out; every failure unwinds the storage it made.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "circuit_parse.hpp"
#include "line_fault.hpp"
#include "shown_name.hpp"
#include "zorle_tools.h"

namespace {

using zorle::tools::shownName;

// The circuit handed out, with the storage behind its pointers.  The public
// record comes first so that a zorle_circuit * is also a pointer to this.
struct OwnedCircuit {
    // Its pointers lead into the vectors below and are set by publish(), so they hold only while
    // this object lives and those vectors stay unchanged. Copying the struct would leave the
    // copy's pointers aimed at the original's storage.
    zorle_circuit pub{};
    // Indexed by signal number: inputs first, then gates, then latches.
    std::vector<std::string> names;
    std::vector<const char *> namePointers;
    std::vector<zorle_gate> gates;
    // The fan-ins of all gates end to end, in gate order; each gate's own fanin pointer leads to
    // its stretch of this.
    std::vector<int32_t> fanin;
    std::vector<int32_t> outputs;
    // Gate indices, not signal numbers: add ninputs to get the gate's signal.
    std::vector<int32_t> order;
    // For each latch, the signal number of its DFF's input.
    std::vector<int32_t> latchNext;
};
// zorle_circuit_free casts the public pointer back to OwnedCircuit and deletes it, which needs pub
// at offset 0.
static_assert(offsetof(OwnedCircuit, pub) == 0);

// A fault found while reading; carries the line it belongs to.
using Fault = zorle::tools::LineFault;
using zorle::tools::failAtLine;

struct GateName {
    const char *name;
    zorle_gate_kind kind;
};
// zorle_gate_kind_name returns the first entry of a kind, so "buf" must stay ahead of "buff" to
// remain the name shown. DFF is absent because readGate handles it before it searches this table.
constexpr GateName kGateNames[] = {
    {"and", ZORLE_GATE_AND}, {"nand", ZORLE_GATE_NAND}, {"or", ZORLE_GATE_OR},
    {"nor", ZORLE_GATE_NOR}, {"xor", ZORLE_GATE_XOR},   {"xnor", ZORLE_GATE_XNOR},
    {"not", ZORLE_GATE_NOT}, {"buf", ZORLE_GATE_BUF},   {"buff", ZORLE_GATE_BUF},
};

// No '\n', since read() has already split the text there; '\r' is what lets lines ending in CR LF
// through.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only A to Z, so the result does not depend on the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A signal name: not empty, no blank, no character of the syntax, nothing
// unprintable.
void checkName(std::string_view name, int32_t line, const char *what) {
    if (name.empty()) failAtLine(line, "empty signal name in %s", what);
    for (const char c : name) {
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, compare above 0x20 and are
        // accepted; as a signed char they would be negative and refused.
        const auto u = static_cast<unsigned char>(c);
        if (isBlank(c) || c == '(' || c == ')' || c == ',' || c == '=' || u < 0x20 || u == 0x7f)
            failAtLine(line, "bad signal name '%s' in %s", shownName(name).c_str(), what);
    }
}

// The text between "(" and ")" of "word(...)", with nothing after ")".
std::string_view parenthesised(std::string_view s, int32_t line, std::string_view keyword) {
    // Takes the first '(' and the first ')' after it, so parentheses do not nest: "AND(a, (b))"
    // closes after b and the second ')' is refused as unexpected text. The result is an untrimmed
    // view into s.
    const size_t open = s.find('(');
    const std::string word = shownName(keyword);
    if (open == std::string_view::npos) failAtLine(line, "missing '(' after '%s'", word.c_str());
    const size_t close = s.find(')', open + 1);
    if (close == std::string_view::npos) failAtLine(line, "missing ')' after '%s('", word.c_str());
    if (!trim(s.substr(close + 1)).empty())
        failAtLine(line, "unexpected text '%s' after ')'", shownName(trim(s.substr(close + 1))).c_str());
    return s.substr(open + 1, close - open - 1);
}

// Serves for one circuit: read() collects the lines into the pending lists, and the later passes
// fill c_ from them. What is kept is copied out of the text, so the circuit does not need the text
// afterwards.
class Reader {
public:
    // sequential: DFF gates make latches; otherwise they are refused.
    Reader(OwnedCircuit &c, bool sequential) : c_(c), sequential_(sequential) {}

    void read(std::string_view text) {
        int32_t line = 0;
        size_t start = 0;
        // With <=, the piece after the last newline counts as a line even when empty. For "a\nb",
        // of size 3, the lines start at 0 and 2, and then start becomes 4 and ends the loop.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            // Tested before the increment, which would otherwise overflow a signed integer.
            if (line == INT32_MAX) failAtLine(line, "too many lines");
            ++line;
            readLine(text.substr(start, end - start), line);
            start = end + 1;
        }
        // The order matters: sort() walks the numbered fan-ins that resolve() stores, and
        // publish() takes pointers into vectors that must have stopped growing.
        resolve();
        sort();
        publish();
    }

private:
    // Fan-ins stay names until resolve(), because a line may use a signal that a later line
    // defines.
    struct PendingGate {
        std::string name;
        zorle_gate_kind kind;
        std::vector<std::string> fanin;
        int32_t line;
    };
    struct PendingOutput {
        std::string name;
        int32_t line;
    };

    void readLine(std::string_view raw, int32_t line) {
        // Without a '#', find gives npos and substr keeps the whole line.
        std::string_view s = raw.substr(0, raw.find('#'));
        s = trim(s);
        if (s.empty()) return;
        // An '=' anywhere makes the line a gate definition, whatever word it starts with:
        // "INPUT(a) = NOT(b)" fails in checkName on the name "INPUT(a)".
        const size_t equals = s.find('=');
        if (equals != std::string_view::npos) {
            readGate(trim(s.substr(0, equals)), trim(s.substr(equals + 1)), line);
            return;
        }
        // "INPUT x" without its parenthesis still reads as the keyword.
        const std::string_view word = trim(s.substr(0, s.find_first_of("( \t")));
        if (equalsIgnoringCase(word, "INPUT")) {
            const std::string_view name = trim(parenthesised(s, line, word));
            checkName(name, line, "INPUT");
            define(name, line);
            inputs_.emplace_back(name);
        } else if (equalsIgnoringCase(word, "OUTPUT")) {
            const std::string_view name = trim(parenthesised(s, line, word));
            checkName(name, line, "OUTPUT");
            // An output only uses a signal, so it goes into a table of its own rather than through
            // define(); its signal may be defined on a later line or not at all, which resolve()
            // finds out.
            const auto [it, fresh] = outputLines_.emplace(std::string(name), line);
            if (!fresh)
                failAtLine(line, "output '%s' declared twice (first on line %d)", shownName(name).c_str(), it->second);
            outputs_.push_back({std::string(name), line});
        } else {
            failAtLine(line, "expected INPUT(...), OUTPUT(...) or 'signal = gate(...)', not '%s'",
                       shownName(s).c_str());
        }
    }

    void readGate(std::string_view name, std::string_view rhs, int32_t line) {
        checkName(name, line, "gate definition");
        const std::string_view kindName = trim(rhs.substr(0, rhs.find_first_of("( \t")));
        if (kindName.empty()) failAtLine(line, "missing gate kind after '='");
        // A DFF becomes a latch and not a gate, so it is taken before the table of kinds is
        // searched.
        if (equalsIgnoringCase(kindName, "DFF")) {
            if (!sequential_)
                failAtLine(line, "DFF makes a latch, which a combinational circuit cannot hold (read it as a model)");
            const std::string_view d = trim(parenthesised(rhs, line, kindName));
            if (d.find(',') != std::string_view::npos) failAtLine(line, "dff takes exactly one input");
            checkName(d, line, "the input of a DFF");
            define(name, line);
            // The gate record is reused for its name, line and single input; the kind given here
            // is not read for latches.
            latches_.push_back({std::string(name), ZORLE_GATE_BUF, {std::string(d)}, line});
            return;
        }
        const GateName *kind = nullptr;
        for (const GateName &g : kGateNames)
            if (equalsIgnoringCase(kindName, g.name)) kind = &g;
        if (kind == nullptr) failAtLine(line, "unknown gate kind '%s'", shownName(kindName).c_str());
        const std::string_view list = parenthesised(rhs, line, kindName);

        PendingGate gate{std::string(name), kind->kind, {}, line};
        // Checked ahead of the loop for a clearer message: the loop would report "AND()" as an
        // empty signal name, as it does for the missing second input of "AND(a,)".
        if (trim(list).empty()) failAtLine(line, "gate '%s' has no inputs", shownName(name).c_str());
        size_t start = 0;
        while (true) {
            const size_t comma = list.find(',', start);
            // At the last input comma is npos, and substr cuts the huge length to what is left.
            // For "a, b" the first turn takes [0, 1), the second starts at 2 and takes " b",
            // trimmed to "b".
            const std::string_view input = trim(list.substr(start, comma - start));
            checkName(input, line, "the inputs of a gate");
            gate.fanin.emplace_back(input);
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        // Only NOT and BUF have a fixed size; the other kinds take one input or more, so "AND(a)"
        // is accepted.
        const bool single = kind->kind == ZORLE_GATE_NOT || kind->kind == ZORLE_GATE_BUF;
        if (single && gate.fanin.size() != 1)
            failAtLine(line, "%s takes exactly one input, not %zu", zorle_gate_kind_name(kind->kind),
                       gate.fanin.size());
        if (gate.fanin.size() > size_t(INT32_MAX)) failAtLine(line, "too many inputs");
        // Defined only once the rest of the line has passed, so a fault in the inputs is reported
        // before a second definition of the name.
        define(name, line);
        gates_.push_back(std::move(gate));
    }

    // Records that line defines name; refuses a second definition.
    void define(std::string_view name, int32_t line) {
        // Keeps the count of inputs, gates and latches together within int32_t, so numbering them
        // and adding up the three counts cannot overflow.
        if (signals_.size() >= size_t(INT32_MAX)) failAtLine(line, "too many signals");
        // Inputs, gates and latches share this table, so a name may belong to only one of them.
        // emplace leaves an existing entry alone, which keeps the first line for the message; -1
        // stands until resolve() assigns the number.
        const auto [it, fresh] = signals_.emplace(std::string(name), Definition{line, -1});
        if (!fresh)
            failAtLine(line, "signal '%s' is defined twice (first on line %d)", shownName(name).c_str(),
                       it->second.line);
    }

    // The number is meaningful only after resolve() has numbered the signals.
    int32_t signalOf(const std::string &name, int32_t line) const {
        const auto it = signals_.find(name);
        if (it == signals_.end()) failAtLine(line, "undefined signal '%s'", shownName(name).c_str());
        return it->second.number;
    }

    // Numbers the signals and turns every name used into its number; the
    // first undefined name in file order is reported.
    void resolve() {
        // With 2 inputs, 3 gates and 1 latch, the inputs get 0 and 1, the gates 2 to 4 and the
        // latch 5. sort(), reportCycle() and the order of c_.names rely on this layout.
        int32_t number = 0;
        for (const std::string &name : inputs_) signals_.at(name).number = number++;
        for (const PendingGate &g : gates_) signals_.at(g.name).number = number++;
        for (const PendingGate &l : latches_) signals_.at(l.name).number = number++;

        struct Use {
            int32_t line;
            const std::string *name;
        };
        // The three lists are each in line order but interleave in the file, so their uses are
        // merged by line. The sort must be stable to keep the inputs of one gate from left to
        // right.
        std::vector<Use> uses;
        for (const PendingGate &g : gates_)
            for (const std::string &input : g.fanin) uses.push_back({g.line, &input});
        for (const PendingOutput &o : outputs_) uses.push_back({o.line, &o.name});
        for (const PendingGate &l : latches_) uses.push_back({l.line, &l.fanin[0]});
        std::stable_sort(uses.begin(), uses.end(), [](const Use &a, const Use &b) { return a.line < b.line; });
        // Called only for its failure; the numbers are looked up again below.
        for (const Use &u : uses) signalOf(*u.name, u.line);

        c_.fanin.reserve(std::accumulate(gates_.begin(), gates_.end(), size_t{0},
                                         [](size_t n, const PendingGate &g) { return n + g.fanin.size(); }));
        for (const PendingGate &g : gates_) {
            // The fan-in pointer stays null until publish(), when c_.fanin is complete.
            zorle_gate gate{g.kind, int32_t(g.fanin.size()), nullptr, g.line};
            for (const std::string &input : g.fanin) c_.fanin.push_back(signalOf(input, g.line));
            c_.gates.push_back(gate);
        }
        for (const PendingOutput &o : outputs_) c_.outputs.push_back(signalOf(o.name, o.line));
        for (const PendingGate &l : latches_) c_.latchNext.push_back(signalOf(l.fanin[0], l.line));
        // Copied and not moved, because sort(), reportCycle() and publish() still take the number
        // of inputs from inputs_. The names of gates and latches can be moved, since nothing reads
        // them from the pending lists after this.
        c_.names = inputs_;
        for (PendingGate &g : gates_) c_.names.push_back(std::move(g.name));
        for (PendingGate &l : latches_) c_.names.push_back(std::move(l.name));
    }

    // Depth-first, in file order, each gate after its inputs: file order
    // itself when every signal is defined before its use.  A gate met again
    // while it is still open closes a cycle.
    void sort() {
        const int32_t ninputs = int32_t(inputs_.size());
        const size_t ngates = c_.gates.size();
        std::vector<size_t> first(ngates + 1, 0);
        // Running sums of the fan-in sizes: sizes 2, 3, 1 give 0, 2, 5, 6, so the inputs of gate 1
        // lie at 2 to 4 in c_.fanin. Needed here because the gates' own pointers are not set yet.
        for (size_t i = 0; i < ngates; ++i) first[i + 1] = first[i] + size_t(c_.gates[i].nfanin);
        enum : unsigned char { kNew, kOpen, kDone };
        // Open gates are exactly those on the stack; done gates are already in c_.order. The
        // explicit stack keeps a deep circuit from exhausting the call stack.
        std::vector<unsigned char> state(ngates, kNew);
        struct Frame {
            size_t gate;
            size_t next; // the next input to visit
        };
        std::vector<Frame> stack;
        c_.order.reserve(ngates);
        // Starts from every gate, not just from the outputs, so gates that no output reaches are
        // ordered and checked for cycles too.
        for (size_t root = 0; root < ngates; ++root) {
            if (state[root] != kNew) continue;
            stack.push_back({root, 0});
            state[root] = kOpen;
            while (!stack.empty()) {
                // The push_back at the end of this loop may move the frames, so top must not be
                // used after it.
                Frame &top = stack.back();
                const size_t g = top.gate;
                if (top.next == size_t(c_.gates[g].nfanin)) {
                    state[g] = kDone;
                    c_.order.push_back(int32_t(g));
                    stack.pop_back();
                    continue;
                }
                // next moves on before any push, so the walk resumes at the following input when
                // this gate is on top again. A latch is not followed to its own input, so feedback
                // through one is no cycle: q = DFF(d) with d = NOT(q) passes.
                const int32_t input = c_.fanin[first[g] + top.next++];
                // Inputs and latches start every path.
                if (input < ninputs || input >= ninputs + int32_t(ngates)) continue;
                const size_t h = size_t(input - ninputs);
                if (state[h] == kOpen) reportCycle(stack, h);
                if (state[h] == kNew) {
                    state[h] = kOpen;
                    stack.push_back({h, 0});
                }
            }
        }
    }

    // Names the signals of the cycle that closes at gate again, the first
    // few of them when it is long.
    template <class Stack>
    [[noreturn]] void reportCycle(const Stack &stack, size_t again) const {
        // Gate names start after the inputs in c_.names, which resolve() has filled by now.
        const auto name = [&](size_t gate) { return shownName(c_.names[inputs_.size() + gate]); };
        std::string path;
        size_t shownGates = 0;
        bool on = false;
        for (const auto &frame : stack) {
            // Frames below the gate met again only lead into the cycle and are left out. For a =
            // AND(b, x) and b = NOT(a), the walk from a opens b, meets a again and gives "a -> b
            // -> a".
            on = on || frame.gate == again;
            if (!on) continue;
            // Six gates are named; a seventh turns into "..." and ends the list, and the closing
            // name still follows.
            if (++shownGates > 6) {
                path += "... -> ";
                break;
            }
            path += name(frame.gate) + " -> ";
        }
        path += name(again);
        failAtLine(c_.gates[again].line, "signal '%s' depends on itself: %s", name(again).c_str(), path.c_str());
    }

    // Runs last, as any later growth of these vectors or change to a name could leave the pointers
    // dangling.
    void publish() {
        size_t offset = 0;
        for (zorle_gate &g : c_.gates) {
            // resolve() appended the fan-ins gate by gate in this same order, so a running offset
            // finds each gate's stretch.
            g.fanin = c_.fanin.data() + offset;
            offset += size_t(g.nfanin);
        }
        for (const std::string &name : c_.names) c_.namePointers.push_back(name.c_str());
        c_.pub.ninputs = int32_t(inputs_.size());
        c_.pub.ngates = int32_t(c_.gates.size());
        c_.pub.noutputs = int32_t(c_.outputs.size());
        c_.pub.names = c_.namePointers.data();
        c_.pub.gates = c_.gates.data();
        c_.pub.outputs = c_.outputs.data();
        c_.pub.order = c_.order.data();
        c_.pub.nlatches = int32_t(c_.latchNext.size());
        c_.pub.latch_next = c_.latchNext.data();
    }

    // line serves the message about a second definition, number is the signal's index in the
    // finished circuit.
    struct Definition {
        int32_t line;
        int32_t number;
    };

    // Owned by the caller, which also deletes it when read() throws.
    OwnedCircuit &c_;
    std::vector<std::string> inputs_;
    std::vector<PendingGate> gates_;
    std::vector<PendingGate> latches_; // DFFs: the latch and its one input
    bool sequential_;
    std::vector<PendingOutput> outputs_;
    std::unordered_map<std::string, Definition> signals_;
    std::unordered_map<std::string, int32_t> outputLines_;
};

void report(zorle_circuit_error *error, const char *source, int32_t line, const char *message) noexcept {
    if (error == nullptr) return;
    error->line = line;
    if (line > 0)
        std::snprintf(error->message, sizeof error->message, "%s:%d: %s", source, line, message);
    else
        std::snprintf(error->message, sizeof error->message, "%s: %s", source, message);
}

zorle_circuit *parseView(std::string_view text, const char *source, zorle_circuit_error *error, bool sequential) {
    if (source == nullptr) source = "<string>";
    // Declared outside the try so that the handlers can delete it; it is still null if the
    // allocation itself failed, and deleting null does nothing.
    OwnedCircuit *c = nullptr;
    try {
        c = new OwnedCircuit;
        Reader(*c, sequential).read(text);
        // Success clears the caller's record, so nothing from an earlier failure stays in it.
        if (error != nullptr) *error = zorle_circuit_error{};
        return &c->pub;
    } catch (const Fault &fault) {
        delete c;
        report(error, source, static_cast<int32_t>(fault.line), fault.message.c_str());
    } catch (const std::bad_alloc &) {
        delete c;
        report(error, source, 0, "out of memory");
    } catch (const std::length_error &) {
        // A container asked to grow past its maximum size throws this instead of bad_alloc; the
        // caller gets the same message for both.
        delete c;
        report(error, source, 0, "out of memory");
    }
    return nullptr;
}

// Reads the whole file at path into text; returns false with what went
// wrong in why.  Plain system calls: a directory, a file that fails to read
// or memory that runs out is a message, never an exception.
bool readFile(const char *path, std::string &text, char (&why)[160]) noexcept {
    // Reads errno, so it must run before another call can change it. It returns false so that
    // callers can assign or return the result directly.
    const auto failed = [&why](const char *what) {
        std::snprintf(why, sizeof why, "%s: %s", what, std::strerror(errno));
        return false;
    };
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed("cannot open");
    struct stat status {};
    bool whole = true;
    if (fstat(fd, &status) != 0) {
        whole = failed("cannot read");
    } else if (S_ISDIR(status.st_mode)) {
        // Opening a directory for reading succeeds and so does fstat, so errno has to be set by
        // hand for the message.
        errno = EISDIR;
        whole = failed("cannot read");
    } else {
        try {
            // The size only saves reallocations. The loop reads until read() returns 0, so a pipe,
            // or a file whose size changes meanwhile, is still taken to its end.
            if (S_ISREG(status.st_mode) && status.st_size > 0) text.reserve(static_cast<size_t>(status.st_size));
            char buffer[16384];
            for (;;) {
                const ssize_t n = read(fd, buffer, sizeof buffer);
                if (n == 0) break;
                if (n < 0) {
                    // A signal interrupted the call before any data came; reading simply goes on.
                    if (errno == EINTR) continue;
                    whole = failed("read error");
                    break;
                }
                text.append(buffer, static_cast<size_t>(n));
            }
        } catch (const std::exception &) {
            // Written without failed(), since errno need not describe an exception. Catching it
            // here also lets the descriptor be closed below.
            std::snprintf(why, sizeof why, "out of memory");
            whole = false;
        }
    }
    // Every path after a successful open comes through here; why is already filled, so a change of
    // errno by close does no harm.
    close(fd);
    return whole;
}

// The file at path, parsed.
zorle_circuit *readPath(const char *path, zorle_circuit_error *error, bool sequential) {
    if (path == nullptr) {
        report(error, "(null)", 0, "no file named");
        return nullptr;
    }
    std::string text;
    char why[160];
    if (!readFile(path, text, why)) {
        report(error, path, 0, why);
        return nullptr;
    }
    // The path doubles as the source named in messages. text may go at the return, as the circuit
    // holds copies of its names.
    return parseView(text, path, error, sequential);
}

} // namespace

namespace zorle::tools::circuit {

zorle_circuit *parseText(std::string_view text, const char *source, zorle_circuit_error *error, bool sequential) {
    return parseView(text, source, error, sequential);
}

} // namespace zorle::tools::circuit

extern "C" {

// The text ends at its first NUL here, unlike in parseText, which takes the length from the view.
// A null text reads as an empty one and gives a circuit without signals.
ZORLE_TOOLS_API zorle_circuit *zorle_circuit_parse(const char *text, const char *source, zorle_circuit_error *error) {
    return parseView(text == nullptr ? std::string_view() : std::string_view(text), source, error, false);
}

ZORLE_TOOLS_API zorle_circuit *zorle_circuit_parse_sequential(const char *text, const char *source,
                                                              zorle_circuit_error *error) {
    return parseView(text == nullptr ? std::string_view() : std::string_view(text), source, error, true);
}

ZORLE_TOOLS_API zorle_circuit *zorle_circuit_read(const char *path, zorle_circuit_error *error) {
    return readPath(path, error, false);
}

ZORLE_TOOLS_API zorle_circuit *zorle_circuit_read_sequential(const char *path, zorle_circuit_error *error) {
    return readPath(path, error, true);
}

// Takes only circuits made by the functions above, since it deletes the OwnedCircuit around the
// record; null is allowed and does nothing.
ZORLE_TOOLS_API void zorle_circuit_free(zorle_circuit *circuit) { delete reinterpret_cast<OwnedCircuit *>(circuit); }

ZORLE_TOOLS_API const char *zorle_gate_kind_name(zorle_gate_kind kind) {
    for (const GateName &g : kGateNames)
        if (g.kind == kind) return g.name;
    return "?";
}

// Returns the signal number, with latches counted after the gates, or -1. Names are unique within
// a circuit, so the first match is the only one; each call scans the names one by one.
ZORLE_TOOLS_API int32_t zorle_circuit_find(const zorle_circuit *circuit, const char *name) {
    const int32_t n = circuit->ninputs + circuit->ngates + circuit->nlatches;
    for (int32_t i = 0; i < n; ++i)
        if (std::strcmp(circuit->names[i], name) == 0) return i;
    return -1;
}

} // extern "C"
