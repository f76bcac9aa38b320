// aiger_model.hpp -- what the AIGER reader and writer share: the storage
// behind a zorle_aiger, the checks of single literals, and the check of a
// whole model (definitions, undefined literals, cycles) that also orders
// its AND gates.  Internal to the companion library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "visibility.hpp"
#include "zorle_aiger.h"

namespace zorle::tools::aiger {

// A model handed out by the reader, with the storage behind its pointers.
// The public record comes first so that a zorle_aiger * is also a pointer
// to this.
struct OwnedModel {
    zorle_aiger pub{};
    std::vector<uint32_t> inputs;
    std::vector<zorle_aiger_latch> latches;
    std::vector<uint32_t> outputs;
    std::vector<uint32_t> bad;
    std::vector<uint32_t> constraints;
    std::vector<zorle_aiger_and> ands;
    std::vector<uint32_t> andOrder;
    std::vector<char> nameStore; // every symbol's name, NUL-terminated
    std::vector<const char *> inputNames, latchNames, outputNames, badNames, constraintNames;
    std::string comment;
    bool hasComment = false;

    // Points the public record at the storage.
    ZORLE_TOOLS_INTERNAL void publish();
};
static_assert(offsetof(OwnedModel, pub) == 0);

// The largest M whose literals fit 32 bits.
inline constexpr uint32_t kMaxVar = (UINT32_MAX - 1) / 2;

// The kinds of items, in the order of their sections in a file.
enum class Section : uint8_t { None, Input, Latch, Output, Bad, Constraint, And };

// "input", "latch", "output", "bad-state property", ...
const char *sectionName(Section s);

// What is wrong with the literal that defines an input, latch or AND
// variable (defines), or with a literal that reads one: "literal 7 is
// odd, ...", or "" when nothing is.
std::string literalFault(uint32_t lit, uint32_t maxvar, bool defines);
// The quick test before it.
inline bool literalIsValid(uint32_t lit, uint32_t maxvar, bool defines) {
    return lit / 2 <= maxvar && (!defines || (lit >= 2 && (lit & 1) == 0));
}
// Whether reset is 0, 1 or the latch's own literal.
inline bool resetIsValid(uint32_t reset, uint32_t lit) { return reset <= 1 || reset == lit; }

// A fault of a whole model: the item it belongs to and what is wrong.
struct ItemFault {
    Section section = Section::None;
    uint32_t index = 0;
    std::string message;
};

// Where each variable is defined, sized by the definitions, not by M: a
// table indexed by variable when M is near their number, a sorted list
// otherwise.  A definition is kept as its place among all definitions in
// file order (inputs, latches, ANDs), from 1; 0 is none.  Four bytes a
// variable keep the table small, since the walks over a model look it up
// in no particular order.
class Definitions {
public:
    struct Entry {
        Section section = Section::None;
        uint32_t index = 0;
    };

    // Records every input, latch and AND of m, whose literals must be in
    // range; on a variable defined twice fills fault (for the later
    // definition in file order) and returns false.
    bool build(const zorle_aiger &m, ItemFault &fault);
    // The definition of variable v (section None when there is none).
    Entry find(uint32_t v) const { return entry(dense_ ? (v < table_.size() ? table_[v] : 0) : findSparse(v)); }

private:
    ZORLE_TOOLS_INTERNAL uint32_t findSparse(uint32_t v) const;
    Entry entry(uint32_t place) const {
        if (place == 0) return {};
        --place;
        if (place < ninputs_) return {Section::Input, place};
        place -= ninputs_;
        if (place < nlatches_) return {Section::Latch, place};
        return {Section::And, place - nlatches_};
    }

    uint32_t ninputs_ = 0, nlatches_ = 0;
    bool dense_ = true;
    std::vector<uint32_t> table_;                       // dense: by variable
    std::vector<std::pair<uint32_t, uint32_t>> sorted_; // sparse: (variable, place) by variable
};

// Checks m as the reader checks a file (literal ranges, resets, variables
// defined twice, literals that nothing defines, cycles) and stores in
// order the AND indices in an order where each gate follows the gates it
// reads: depth first in file order, so file order itself when it already
// is one.  On a fault fills fault and returns false.  defs is left built.
ZORLE_TOOLS_INTERNAL bool checkModel(const zorle_aiger &m, Definitions &defs, std::vector<uint32_t> &order,
                                     ItemFault &fault);

} // namespace zorle::tools::aiger
