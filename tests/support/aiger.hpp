// aiger.hpp -- test helpers for AIGER models: ownership, the comparison
// of two models (exactly, or up to the binary form's renumbering), and a
// check of the AND order that a model hands out.  Each check returns ""
// or the first difference it finds; shared by the tests and the fuzz
// target.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zorle_aiger.h"

namespace zt {

struct AigerDeleter {
    void operator()(zorle_aiger *m) const { zorle_aiger_free(m); }
};
using Aiger = std::unique_ptr<zorle_aiger, AigerDeleter>;

inline Aiger parseAiger(const std::string &bytes, zorle_aiger_error *error = nullptr, const char *source = "test") {
    return Aiger(zorle_aiger_parse(bytes.data(), bytes.size(), source, error));
}

// The model in form; "" when the writer refused it, with its message in
// *why.
inline std::string writeAiger(const zorle_aiger &m, zorle_aiger_form form, std::string *why = nullptr) {
    size_t size = 0;
    zorle_aiger_error error;
    char *text = zorle_aiger_write_buffer(&m, form, &size, &error);
    if (text == nullptr) {
        if (why != nullptr) *why = error.message;
        return "";
    }
    std::string out(text, size);
    std::free(text);
    return out;
}

namespace aiger_detail {

inline std::string sameName(const char *a, const char *b, const std::string &what) {
    if ((a == nullptr) != (b == nullptr)) return what + ": a name on one side only";
    if (a != nullptr && std::strcmp(a, b) != 0) return what + ": names '" + a + "' and '" + b + "'";
    return "";
}

// Compares the two models item by item, the literals of the first mapped
// by map first.
template <class Map>
std::string compare(const zorle_aiger &a, const zorle_aiger &b, Map map, bool sameAnds) {
    const auto counts = [](const zorle_aiger &m) {
        return std::vector<uint32_t>{m.ninputs, m.nlatches, m.noutputs, m.nands, m.nbad, m.nconstraints};
    };
    if (counts(a) != counts(b)) return "the counts differ";
    const auto names = [](const char *const *n, uint32_t i) { return n == nullptr ? nullptr : n[i]; };
    const auto lits = [&](const char *what, const uint32_t *x, const uint32_t *y, const char *const *nx,
                          const char *const *ny, uint32_t n) -> std::string {
        for (uint32_t i = 0; i < n; ++i) {
            const std::string item = std::string(what) + " " + std::to_string(i);
            if (map(x[i]) != y[i])
                return item + ": " + std::to_string(x[i]) + " maps to " + std::to_string(map(x[i])) + ", not " +
                       std::to_string(y[i]);
            const std::string d = sameName(names(nx, i), names(ny, i), item);
            if (!d.empty()) return d;
        }
        return "";
    };
    std::string d;
    if (!(d = lits("input", a.inputs, b.inputs, a.input_names, b.input_names, a.ninputs)).empty()) return d;
    for (uint32_t i = 0; i < a.nlatches; ++i) {
        const zorle_aiger_latch &x = a.latches[i], &y = b.latches[i];
        const std::string item = "latch " + std::to_string(i);
        if (map(x.lit) != y.lit || map(x.next) != y.next || map(x.reset) != y.reset) return item + " differs";
        if (!(d = sameName(names(a.latch_names, i), names(b.latch_names, i), item)).empty()) return d;
    }
    if (!(d = lits("output", a.outputs, b.outputs, a.output_names, b.output_names, a.noutputs)).empty()) return d;
    if (!(d = lits("bad", a.bad, b.bad, a.bad_names, b.bad_names, a.nbad)).empty()) return d;
    if (!(d = lits("constraint", a.constraints, b.constraints, a.constraint_names, b.constraint_names, a.nconstraints))
             .empty())
        return d;
    for (uint32_t k = 0; k < a.nands; ++k) {
        // Renumbered, the k-th gate of a's order is b's k-th gate, its
        // inputs in either order.
        const zorle_aiger_and &x = a.ands[sameAnds ? k : a.and_order[k]], &y = b.ands[k];
        const uint32_t r0 = map(x.rhs0), r1 = map(x.rhs1);
        const bool same = map(x.lhs) == y.lhs &&
                          (sameAnds ? r0 == y.rhs0 && r1 == y.rhs1
                                    : (r0 == y.rhs0 && r1 == y.rhs1) || (r0 == y.rhs1 && r1 == y.rhs0));
        if (!same) return "AND " + std::to_string(k) + " differs";
    }
    if (sameAnds)
        for (uint32_t k = 0; k < a.nands; ++k)
            if (a.and_order[k] != b.and_order[k]) return "the AND orders differ at " + std::to_string(k);
    if ((a.comment == nullptr) != (b.comment == nullptr)) return "a comment section on one side only";
    if (a.comment != nullptr && std::string(a.comment, a.comment_size) != std::string(b.comment, b.comment_size))
        return "the comments differ";
    return "";
}

} // namespace aiger_detail

// The same model (the form it was read in aside).
inline std::string aigerDifference(const zorle_aiger &a, const zorle_aiger &b) {
    if (a.maxvar != b.maxvar) return "M differs";
    return aiger_detail::compare(
        a, b, [](uint32_t l) { return l; }, true);
}

// b is a renumbered as the binary form requires: inputs 1 .. I, latches
// I + 1 .. I + L, then the ANDs in a's and_order.
inline std::string aigerRenumberedDifference(const zorle_aiger &a, const zorle_aiger &b) {
    if (b.maxvar != a.ninputs + a.nlatches + a.nands) return "M is not I + L + A";
    // Maps, not arrays by variable: M alone may be huge.
    std::unordered_map<uint32_t, uint32_t> var{{0, 0}};
    uint32_t next = 0;
    for (uint32_t i = 0; i < a.ninputs; ++i) var[a.inputs[i] / 2] = ++next;
    for (uint32_t i = 0; i < a.nlatches; ++i) var[a.latches[i].lit / 2] = ++next;
    for (uint32_t k = 0; k < a.nands; ++k) var[a.ands[a.and_order[k]].lhs / 2] = ++next;
    return aiger_detail::compare(
        a, b,
        [&](uint32_t l) {
            const auto it = var.find(l / 2);
            return it == var.end() ? UINT32_MAX : 2 * it->second | (l & 1);
        },
        false);
}

// Whether and_order holds every gate once, each after the gates it reads.
inline std::string aigerOrderFault(const zorle_aiger &m) {
    std::unordered_map<uint32_t, uint32_t> place; // of each AND variable in the order
    std::vector<bool> seen(m.nands, false);
    for (uint32_t k = 0; k < m.nands; ++k) {
        const uint32_t g = m.and_order[k];
        if (g >= m.nands || seen[g]) return "and_order is not a permutation";
        seen[g] = true;
        place[m.ands[g].lhs / 2] = k;
    }
    for (uint32_t k = 0; k < m.nands; ++k) {
        const zorle_aiger_and &a = m.ands[m.and_order[k]];
        for (const uint32_t r : {a.rhs0, a.rhs1}) {
            const auto it = place.find(r / 2);
            if (it != place.end() && it->second >= k)
                return "AND with lhs " + std::to_string(a.lhs) + " comes before the gate it reads";
        }
    }
    return "";
}

} // namespace zt
