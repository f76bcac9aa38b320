// aiger_model.cpp -- the storage of a model handed out, the checks of
// single literals, and the check of a whole model with the order of its
// AND gates: what the AIGER reader and writer both rely on.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "aiger_model.hpp"

namespace zorle::tools::aiger {

namespace {

// An empty vector gives null rather than whatever data() returns, so a count of zero goes with a
// null pointer. Otherwise the pointer aims into the vector's own storage and lasts only until that
// storage is reallocated or freed.
template <class T>
const T *dataOrNull(const std::vector<T> &v) {
    return v.empty() ? nullptr : v.data();
}

// Declared apart from its definition to carry the attribute, which lets the compiler check each
// call's arguments against its format.
std::string printed(const char *format, ...) __attribute__((format(printf, 1, 2)));

std::string printed(const char *format, ...) {
    // vsnprintf cuts a longer text at 199 characters. failItem sends its whole message through
    // here again, so the limit covers the item's prefix and the reason together.
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Fills fault for item index of section s; the message starts with the
// item, "AND 3: ...".
bool failItem(ItemFault &fault, Section s, uint32_t index, const std::string &what) {
    fault.section = s;
    fault.index = index;
    fault.message = printed("%s %" PRIu32 ": %s", sectionName(s), index, what.c_str());
    // The constant false lets a check end with "return failItem(...)" or stand on the right of
    // "valid || failItem(...)".
    return false;
}

} // namespace

// Copies pointers, not contents, so it has to run after the last change to the vectors and the
// comment; a vector that grows later would leave pub pointing at its old storage.
void OwnedModel::publish() {
    pub.ninputs = uint32_t(inputs.size());
    pub.nlatches = uint32_t(latches.size());
    pub.noutputs = uint32_t(outputs.size());
    pub.nands = uint32_t(ands.size());
    pub.nbad = uint32_t(bad.size());
    pub.nconstraints = uint32_t(constraints.size());
    pub.inputs = dataOrNull(inputs);
    pub.latches = dataOrNull(latches);
    pub.outputs = dataOrNull(outputs);
    pub.bad = dataOrNull(bad);
    pub.constraints = dataOrNull(constraints);
    pub.ands = dataOrNull(ands);
    pub.and_order = dataOrNull(andOrder);
    pub.input_names = dataOrNull(inputNames);
    pub.latch_names = dataOrNull(latchNames);
    pub.output_names = dataOrNull(outputNames);
    pub.bad_names = dataOrNull(badNames);
    pub.constraint_names = dataOrNull(constraintNames);
    // hasComment, not the size, decides: a comment that is present but empty gets a non-null
    // pointer and size 0, while no comment gets null.
    pub.comment = hasComment ? comment.c_str() : nullptr;
    pub.comment_size = hasComment ? comment.size() : 0;
}

const char *sectionName(Section s) {
    switch (s) {
    case Section::Input: return "input";
    case Section::Latch: return "latch";
    case Section::Output: return "output";
    case Section::Bad: return "bad-state property";
    case Section::Constraint: return "invariant constraint";
    case Section::And: return "AND";
    case Section::None: break;
    }
    // Reached for Section::None, the section of faults that belong to no single item.
    return "header";
}

// Returns the first rule that lit breaks, or an empty string if it breaks none. With M = 5,
// literal 12 is out of range (12 / 2 = 6), 11 is in range but odd, so it may be read and not
// defined, and 0 is refused as a definition because it is a constant.
std::string literalFault(uint32_t lit, uint32_t maxvar, bool defines) {
    if (lit / 2 > maxvar)
        return printed("literal %" PRIu32 " is beyond the largest variable, M = %" PRIu32, lit, maxvar);
    if (defines && (lit & 1)) return printed("literal %" PRIu32 " is odd; a definition takes an even literal", lit);
    if (defines && lit < 2) return printed("literal %" PRIu32 " is a constant; a definition takes a variable", lit);
    return "";
}

// Gives every definition a place, counted from 1 through the inputs, then the latches, then the
// ANDs, and maps variables to places. The literals must already be known to lie within M, since
// lit / 2 indexes the table unchecked.
bool Definitions::build(const zorle_aiger &m, ItemFault &fault) {
    // Summed in 64 bits because three 32-bit counts can overflow. The count picks the layout: 100
    // definitions allow a table indexed by variable up to M = 1223 (1224 <= 200 + 1024), and a
    // larger M gets a sorted list, so memory follows the definitions rather than M.
    const uint64_t count = uint64_t(m.ninputs) + m.nlatches + m.nands;
    ninputs_ = m.ninputs;
    nlatches_ = m.nlatches;
    // Each definition justifies a few entries; M alone justifies nothing.
    dense_ = uint64_t(m.maxvar) + 1 <= 2 * count + 1024;
    table_.clear();
    sorted_.clear();
    if (dense_)
        table_.assign(size_t(m.maxvar) + 1, 0);
    else
        sorted_.reserve(size_t(count));

    const auto again = [&](uint32_t v, uint32_t place, uint32_t firstPlace) {
        const Entry e = entry(place), first = entry(firstPlace);
        return failItem(fault, e.section, e.index,
                        printed("variable %" PRIu32 " is defined again (first by %s %" PRIu32 ")", v,
                                sectionName(first.section), first.index));
    };
    // Every variable is at most M, so a repeat comes within the first M + 1
    // definitions and the places counted stay below 2^32.
    uint32_t place = 0;
    // The place is raised before it is stored, so the first is 1 and 0 stays free to mean "not
    // defined". The sparse list takes repeats without complaint; they show only after the sort.
    const auto record = [&](uint32_t v) {
        ++place;
        if (!dense_) {
            sorted_.push_back({v, place});
            return true;
        }
        if (table_[v] != 0) return again(v, place, table_[v]);
        table_[v] = place;
        return true;
    };
    for (uint32_t i = 0; i < m.ninputs; ++i)
        if (!record(m.inputs[i] / 2)) return false;
    for (uint32_t i = 0; i < m.nlatches; ++i)
        if (!record(m.latches[i].lit / 2)) return false;
    for (uint32_t i = 0; i < m.nands; ++i)
        if (!record(m.ands[i].lhs / 2)) return false;
    if (dense_) return true;

    // Sorted by variable, then place: the second of a run is that
    // variable's first repeat, and the repeat that comes first in the file
    // is the one reported.
    std::sort(sorted_.begin(), sorted_.end());
    // Variables 7, 9, 9, 7 at places 1 to 4 sort to (7,1) (7,4) (9,2) (9,3). The repeats are (7,4)
    // and (9,3); place 3 is smaller, so variable 9 is reported, just as the dense table would have
    // stopped at it.
    const std::pair<uint32_t, uint32_t> *repeat = nullptr;
    for (size_t k = 1; k < sorted_.size(); ++k)
        if (sorted_[k].first == sorted_[k - 1].first && (k < 2 || sorted_[k - 2].first != sorted_[k].first) &&
            (repeat == nullptr || sorted_[k].second < repeat->second))
            repeat = &sorted_[k];
    return repeat == nullptr || again(repeat->first, repeat->second, (repeat - 1)->second);
}

// Places start at 1, so {v, 0} sorts before every entry of v and the search lands on its first
// one. Returns 0 when v has no definition.
uint32_t Definitions::findSparse(uint32_t v) const {
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::pair<uint32_t, uint32_t>{v, 0});
    return it != sorted_.end() && it->first == v ? it->second : 0;
}

// The stages build on each other: arrays present, literals in range, definitions unique, every
// read defined, then the order. On success, order holds each AND index once, after the gates it
// reads; after a cycle it may be partly filled, so use it only when the result is true.
bool checkModel(const zorle_aiger &m, Definitions &defs, std::vector<uint32_t> &order, ItemFault &fault) {
    if (m.maxvar > kMaxVar) {
        fault = {Section::None, 0, printed("M = %" PRIu32 " is too large: literals must fit 32 bits", m.maxvar)};
        return false;
    }
    const struct {
        const void *items;
        uint32_t count;
        const char *name;
    } arrays[] = {{m.inputs, m.ninputs, "inputs"},
                  {m.latches, m.nlatches, "latches"},
                  {m.outputs, m.noutputs, "outputs"},
                  {m.bad, m.nbad, "bad"},
                  {m.constraints, m.nconstraints, "constraints"},
                  {m.ands, m.nands, "ands"}};
    // A null array with a count of zero passes, which is the form publish() gives an empty
    // section.
    for (const auto &a : arrays)
        if (a.count > 0 && a.items == nullptr) {
            fault = {Section::None, 0, printed("%s is NULL, but n%s = %" PRIu32, a.name, a.name, a.count)};
            return false;
        }

    // Single literals, in file order.
    const auto literal = [&](Section s, uint32_t i, uint32_t lit, bool defines) {
        // The message is built only once the literal has failed, so valid literals cost no string
        // work.
        return literalIsValid(lit, m.maxvar, defines) || failItem(fault, s, i, literalFault(lit, m.maxvar, defines));
    };
    const auto definition = [&](Section s, uint32_t i, uint32_t lit) { return literal(s, i, lit, true); };
    const auto use = [&](Section s, uint32_t i, uint32_t lit) { return literal(s, i, lit, false); };
    for (uint32_t i = 0; i < m.ninputs; ++i)
        if (!definition(Section::Input, i, m.inputs[i])) return false;
    for (uint32_t i = 0; i < m.nlatches; ++i) {
        const zorle_aiger_latch &l = m.latches[i];
        if (!definition(Section::Latch, i, l.lit) || !use(Section::Latch, i, l.next)) return false;
        if (!resetIsValid(l.reset, l.lit))
            return failItem(fault, Section::Latch, i,
                            printed("reset %" PRIu32 " is not 0, 1 or the latch's literal %" PRIu32, l.reset, l.lit));
    }
    const auto uses = [&](Section s, const uint32_t *lits, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            if (!use(s, i, lits[i])) return false;
        return true;
    };
    if (!uses(Section::Output, m.outputs, m.noutputs) || !uses(Section::Bad, m.bad, m.nbad) ||
        !uses(Section::Constraint, m.constraints, m.nconstraints))
        return false;
    for (uint32_t i = 0; i < m.nands; ++i) {
        const zorle_aiger_and &a = m.ands[i];
        if (!definition(Section::And, i, a.lhs) || !use(Section::And, i, a.rhs0) || !use(Section::And, i, a.rhs1))
            return false;
    }

    // Must follow the literal checks above, which keep every variable within the table that
    // build() indexes.
    if (!defs.build(m, fault)) return false;

    // Every literal read has a definition.
    const auto defined = [&](Section s, uint32_t i, uint32_t lit) {
        // Literals 0 and 1 are the constants and need no definition.
        if (lit < 2 || defs.find(lit / 2).section != Section::None) return true;
        return failItem(fault, s, i,
                        printed("literal %" PRIu32 " reads variable %" PRIu32 ", which no input, latch or AND defines",
                                lit, lit / 2));
    };
    for (uint32_t i = 0; i < m.nlatches; ++i)
        if (!defined(Section::Latch, i, m.latches[i].next)) return false;
    const auto allDefined = [&](Section s, const uint32_t *lits, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            if (!defined(s, i, lits[i])) return false;
        return true;
    };
    if (!allDefined(Section::Output, m.outputs, m.noutputs) || !allDefined(Section::Bad, m.bad, m.nbad) ||
        !allDefined(Section::Constraint, m.constraints, m.nconstraints))
        return false;
    // The AND gates each gate reads (kNone for others), and whether the file
    // lists every gate after them.
    constexpr uint32_t kNone = UINT32_MAX;
    // Gate i keeps its two inputs at 2 * i and 2 * i + 1, computed in size_t so that doubling a
    // 32-bit count cannot wrap.
    std::vector<uint32_t> reads(2 * size_t(m.nands), kNone);
    bool sorted = true;
    for (uint32_t i = 0; i < m.nands; ++i) {
        const uint32_t in[2] = {m.ands[i].rhs0, m.ands[i].rhs1};
        for (int j = 0; j < 2; ++j) {
            if (in[j] < 2) continue;
            const Definitions::Entry e = defs.find(in[j] / 2);
            // Calling defined() here serves to fill in the fault, as the lookup has already
            // failed.
            if (e.section == Section::None && !defined(Section::And, i, in[j])) return false;
            // Inputs and latches put no constraint on the order, so a loop that passes through a
            // latch is not a cycle.
            if (e.section != Section::And) continue;
            reads[2 * size_t(i) + j] = e.index;
            // A gate that reads itself has e.index == i, which also clears sorted and leaves it to
            // the search below to report.
            sorted = sorted && e.index < i;
        }
    }
    order.clear();
    order.reserve(m.nands);
    if (sorted) {
        for (uint32_t i = 0; i < m.nands; ++i) order.push_back(i);
        return true;
    }

    // Depth first from each gate in file order, each gate after the gates
    // it reads.  A gate met again while it is still open closes a cycle.
    enum : uint8_t { kNew, kOpen, kDone };
    std::vector<uint8_t> state(m.nands, kNew);
    struct Frame {
        uint32_t gate;
        uint32_t next; // the next input to visit: 0, 1, or 2 when done
    };
    // An explicit stack keeps a long chain of gates from exhausting the call stack.
    std::vector<Frame> stack;
    // If gate 0 reads gate 1 and gate 1 reads gate 2, root 0 opens all three and they finish as 2,
    // 1, 0; roots 1 and 2 are then skipped as done.
    for (uint32_t root = 0; root < m.nands; ++root) {
        if (state[root] != kNew) continue;
        state[root] = kOpen;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next == 2) {
                state[top.gate] = kDone;
                order.push_back(top.gate);
                stack.pop_back();
                continue;
            }
            // next advances before the push below, because push_back may move the frames and leave
            // top dangling.
            const uint32_t g = reads[2 * size_t(top.gate) + top.next++];
            if (g == kNone || state[g] == kDone) continue;
            if (state[g] == kOpen) {
                std::string path;
                size_t shown = 0;
                bool on = false;
                // The open gates are exactly those on the stack, so the cycle runs from g's frame
                // to the top. If 10 reads 12, 12 reads 14 and 14 reads 12, the frame of 10 is
                // passed over and the path is "12 -> 14 -> 12". At most six gates are listed
                // before the dots, which keeps the message within the limit of printed().
                for (const Frame &f : stack) {
                    on = on || f.gate == g;
                    if (!on) continue;
                    if (++shown > 6) {
                        path += "... -> ";
                        break;
                    }
                    path += std::to_string(m.ands[f.gate].lhs) + " -> ";
                }
                path += std::to_string(m.ands[g].lhs);
                return failItem(fault, Section::And, g, "the AND gates read each other in a cycle: " + path);
            }
            state[g] = kOpen;
            stack.push_back({g, 0});
        }
    }
    return true;
}

} // namespace zorle::tools::aiger
