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

// data() of an empty vector need not be null, so the empty case is mapped to NULL explicitly.
template <class T> const T *dataOrNull(const std::vector<T> &v) { return v.empty() ? nullptr : v.data(); }

// The first entry of a section in file order; a (section, index) pair
// compares as the items' places in a file.
bool before(const Definitions::Entry &a, const Definitions::Entry &b) {
    return a.section != b.section ? a.section < b.section : a.index < b.index;
}

std::string printed(const char *format, ...) __attribute__((format(printf, 1, 2)));

std::string printed(const char *format, ...) {
    // Longer messages are cut to 199 characters.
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
    // The result is always false, so that a check can fill in the fault and fail in one return or
    // || expression.
    fault.section = s;
    fault.index = index;
    fault.message = printed("%s %" PRIu32 ": %s", sectionName(s), index, what.c_str());
    return false;
}

} // namespace

// Points pub at the storage of the vectors, so it has to run after their last change: a later
// insertion could move the elements and leave pub with stale pointers. It does not set maxvar or
// form, which the builder of the model sets itself.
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
    // The flag keeps an empty comment, a valid pointer with size 0, apart from no comment at all.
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
    // Faults that belong to no item carry Section::None and are told as the header's.
    return "header";
}

std::string literalFault(uint32_t lit, uint32_t maxvar, bool defines) {
    // With M = 3, literal 7 is variable 3 negated and may be read, but not defined; literal 8 is
    // variable 4 and is refused either way. An empty string means that there is no fault.
    if (lit / 2 > maxvar)
        return printed("literal %" PRIu32 " is beyond the largest variable, M = %" PRIu32, lit, maxvar);
    if (defines && (lit & 1)) return printed("literal %" PRIu32 " is odd; a definition takes an even literal", lit);
    if (defines && lit < 2) return printed("literal %" PRIu32 " is a constant; a definition takes a variable", lit);
    return "";
}

// Maps each variable to the item that defines it, and refuses a second definition. The literals
// must have been checked against maxvar already, since the dense table is indexed by variable
// without a test.
bool Definitions::build(const zorle_aiger &m, ItemFault &fault) {
    const uint64_t count = uint64_t(m.ninputs) + m.nlatches + m.nands;
    // Each definition of m's arrays justifies a few entries; M alone
    // justifies nothing.
    dense_ = uint64_t(m.maxvar) + 1 <= 2 * count + 1024;
    table_.clear();
    sorted_.clear();
    if (dense_) table_.assign(size_t(m.maxvar) + 1, Entry{});
    else sorted_.reserve(size_t(count));

    const auto record = [&](uint32_t v, Entry e) {
        // The sorted form cannot see a repeat while it collects; that check waits until after the
        // sort.
        if (!dense_) {
            sorted_.push_back({v, e});
            return true;
        }
        Entry &slot = table_[v];
        // Items are recorded in file order, so the first clash met here is also the first in the
        // file, the same one that the sorted form picks out below.
        if (slot.section != Section::None)
            return failItem(fault, e.section, e.index,
                            printed("variable %" PRIu32 " is defined again (first by %s %" PRIu32 ")", v,
                                    sectionName(slot.section), slot.index));
        slot = e;
        return true;
    };
    for (uint32_t i = 0; i < m.ninputs; ++i)
        if (!record(m.inputs[i] / 2, {Section::Input, i})) return false;
    for (uint32_t i = 0; i < m.nlatches; ++i)
        if (!record(m.latches[i].lit / 2, {Section::Latch, i})) return false;
    for (uint32_t i = 0; i < m.nands; ++i)
        if (!record(m.ands[i].lhs / 2, {Section::And, i})) return false;
    if (dense_) return true;

    // Sorted by variable, each variable's definitions stay in file order:
    // the second of a run is its first repeat, and the repeat that comes
    // first in the file is the one reported.
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const std::pair<uint32_t, Entry> *repeat = nullptr, *first = nullptr;
    // Take variable 3 defined by inputs 1 and 4, and variable 5 by input 0, latch 2 and AND 1. The
    // seconds of the two runs are input 4 and latch 2; input 4 comes first in the file and is
    // reported, with input 1 as the earlier definition. AND 1 is the third of its run and is
    // passed over.
    for (size_t k = 1; k < sorted_.size(); ++k)
        if (sorted_[k].first == sorted_[k - 1].first && (k < 2 || sorted_[k - 2].first != sorted_[k].first) &&
            (repeat == nullptr || before(sorted_[k].second, repeat->second))) {
            repeat = &sorted_[k];
            first = &sorted_[k - 1];
        }
    if (repeat != nullptr)
        return failItem(fault, repeat->second.section, repeat->second.index,
                        printed("variable %" PRIu32 " is defined again (first by %s %" PRIu32 ")", repeat->first,
                                sectionName(first->second.section), first->second.index));
    return true;
}

// An undefined variable gives an entry with Section::None. So does variable 0, the constant,
// because checkModel() accepts no definition below literal 2.
Definitions::Entry Definitions::find(uint32_t v) const {
    if (dense_) return v < table_.size() ? table_[v] : Entry{};
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), v,
                                     [](const auto &entry, uint32_t key) { return entry.first < key; });
    return it != sorted_.end() && it->first == v ? it->second : Entry{};
}

// The checks build on one another: counts and pointers before any array is read, single literals
// before defs.build() indexes by variable, definitions before reads are looked up, and defined
// reads before the gates are ordered. The first fault ends the check; order is complete only when
// the result is true.
bool checkModel(const zorle_aiger &m, Definitions &defs, std::vector<uint32_t> &order, ItemFault &fault) {
    if (m.maxvar > kMaxVar) {
        fault = {Section::None, 0, printed("M = %" PRIu32 " is too large: literals must fit 32 bits", m.maxvar)};
        return false;
    }
    const struct {
        const void *items;
        uint32_t count;
        const char *name;
    } arrays[] = {{m.inputs, m.ninputs, "inputs"},   {m.latches, m.nlatches, "latches"},
                  {m.outputs, m.noutputs, "outputs"}, {m.bad, m.nbad, "bad"},
                  {m.constraints, m.nconstraints, "constraints"}, {m.ands, m.nands, "ands"}};
    for (const auto &a : arrays)
        if (a.count > 0 && a.items == nullptr) {
            fault = {Section::None, 0, printed("%s is NULL, but n%s = %" PRIu32, a.name, a.name, a.count)};
            return false;
        }

    // Single literals, in file order.
    const auto literal = [&](Section s, uint32_t i, uint32_t lit, bool defines) {
        // The message is put together only when the literal fails.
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

    if (!defs.build(m, fault)) return false;

    // Every literal read has a definition.
    const auto defined = [&](Section s, uint32_t i, uint32_t lit) {
        // Literals 0 and 1 are constants and need no definition. Latch resets are not looked up
        // here, since a valid one is a constant or the latch's own literal.
        if (lit < 2 || defs.find(lit / 2).section != Section::None) return true;
        return failItem(fault, s, i,
                        printed("literal %" PRIu32 " reads variable %" PRIu32
                                ", which no input, latch or AND defines",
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
    for (uint32_t i = 0; i < m.nands; ++i)
        if (!defined(Section::And, i, m.ands[i].rhs0) || !defined(Section::And, i, m.ands[i].rhs1)) return false;

    // Depth first from each gate in file order, each gate after the gates
    // it reads.  A gate met again while it is still open closes a cycle.
    enum : uint8_t { kNew, kOpen, kDone };
    std::vector<uint8_t> state(m.nands, kNew);
    struct Frame {
        uint32_t gate;
        uint32_t next; // the next input to visit: 0, 1, or 2 when done
    };
    // The stack is kept by hand, so a long chain of gates cannot exhaust the call stack. If gate 0
    // reads gate 1, gate 1 is finished first and order becomes {1, 0}.
    std::vector<Frame> stack;
    order.clear();
    order.reserve(m.nands);
    for (uint32_t root = 0; root < m.nands; ++root) {
        if (state[root] != kNew) continue;
        state[root] = kOpen;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            // This reference lasts for one turn of the loop at most: pushing a frame may move the
            // stack, so the top is fetched again each time.
            Frame &top = stack.back();
            const zorle_aiger_and &a = m.ands[top.gate];
            if (top.next == 2) {
                state[top.gate] = kDone;
                order.push_back(top.gate);
                stack.pop_back();
                continue;
            }
            // The count moves on before the operand is followed, so when this frame is on top
            // again it goes on with the other operand.
            const uint32_t lit = top.next++ == 0 ? a.rhs0 : a.rhs1;
            const Definitions::Entry e = defs.find(lit / 2);
            // Only AND gates are followed. A read of a latch ends the path, which is why feedback
            // through a latch is no cycle.
            if (lit < 2 || e.section != Section::And || state[e.index] == kDone) continue;
            if (state[e.index] == kOpen) {
                std::string path;
                size_t shown = 0;
                bool on = false;
                // The open gates on the stack form the current path, so the cycle starts at the
                // frame of the gate met again. Gates 10 and 12 that read each other print as "10
                // -> 12 -> 10"; after six gates the rest is shortened to dots.
                for (const Frame &f : stack) {
                    on = on || f.gate == e.index;
                    if (!on) continue;
                    if (++shown > 6) {
                        path += "... -> ";
                        break;
                    }
                    path += std::to_string(m.ands[f.gate].lhs) + " -> ";
                }
                path += std::to_string(m.ands[e.index].lhs);
                return failItem(fault, Section::And, e.index, "the AND gates read each other in a cycle: " + path);
            }
            state[e.index] = kOpen;
            stack.push_back({e.index, 0});
        }
    }
    return true;
}

} // namespace zorle::tools::aiger
