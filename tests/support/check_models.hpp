// check_models.hpp -- what the tests of the checking jobs need beside the
// library: a builder of small and-inverter graphs as AIGER text, a
// simulator of traces written here (not the library's), and an explicit
// search of every reachable state for models of a few latches.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "zorle_check.h"

namespace zt {

// An and-inverter graph made by hand, written out in the ASCII form.
// Literals as in AIGER: 0 false, 1 true, 2v and 2v+1.
class Aig {
public:
    uint32_t input(const std::string &name = "") {
        inputs_.push_back(2 * ++var_);
        inputNames_.push_back(name);
        return inputs_.back();
    }
    // A latch with reset 0, 1, or -1 for uninitialised; its next state is
    // set later.
    uint32_t latch(int reset = 0, const std::string &name = "") {
        latches_.push_back({2 * ++var_, 0, reset});
        latchNames_.push_back(name);
        return latches_.back().lit;
    }
    void next(uint32_t latchLit, uint32_t next) {
        for (auto &l : latches_)
            if (l.lit == latchLit) l.next = next;
    }
    uint32_t conj(uint32_t a, uint32_t b) {
        if (a == 0 || b == 0) return 0;
        if (a == 1) return b;
        if (b == 1) return a;
        ands_.push_back({2 * ++var_, a, b});
        return ands_.back()[0];
    }
    uint32_t disj(uint32_t a, uint32_t b) { return conj(a ^ 1, b ^ 1) ^ 1; }
    uint32_t exor(uint32_t a, uint32_t b) { return conj(conj(a, b) ^ 1, conj(a ^ 1, b ^ 1) ^ 1); }
    uint32_t all(const std::vector<uint32_t> &lits) {
        uint32_t r = 1;
        for (const uint32_t l : lits) r = conj(r, l);
        return r;
    }
    void bad(uint32_t lit, const std::string &name = "") { bad_.push_back(lit), badNames_.push_back(name); }
    void output(uint32_t lit, const std::string &name = "") { outputs_.push_back(lit), outputNames_.push_back(name); }
    void constraint(uint32_t lit) { constraints_.push_back(lit); }

    std::string text() const {
        std::string t = "aag " + std::to_string(var_) + " " + std::to_string(inputs_.size()) + " " +
                        std::to_string(latches_.size()) + " " + std::to_string(outputs_.size()) + " " +
                        std::to_string(ands_.size());
        if (!bad_.empty() || !constraints_.empty())
            t += " " + std::to_string(bad_.size()) + " " + std::to_string(constraints_.size());
        t += "\n";
        for (const uint32_t i : inputs_) t += std::to_string(i) + "\n";
        for (const auto &l : latches_) {
            t += std::to_string(l.lit) + " " + std::to_string(l.next);
            if (l.reset != 0) t += " " + std::to_string(l.reset < 0 ? l.lit : 1u);
            t += "\n";
        }
        for (const auto *section : {&outputs_, &bad_, &constraints_})
            for (const uint32_t l : *section) t += std::to_string(l) + "\n";
        for (const auto &a : ands_)
            t += std::to_string(a[0]) + " " + std::to_string(a[1]) + " " + std::to_string(a[2]) + "\n";
        const auto symbols = [&](char kind, const std::vector<std::string> &names) {
            for (size_t i = 0; i < names.size(); ++i)
                if (!names[i].empty()) t += kind + std::to_string(i) + " " + names[i] + "\n";
        };
        symbols('i', inputNames_);
        symbols('l', latchNames_);
        symbols('o', outputNames_);
        symbols('b', badNames_);
        return t;
    }

private:
    struct Latch {
        uint32_t lit, next;
        int reset;
    };
    uint32_t var_ = 0;
    std::vector<uint32_t> inputs_, outputs_, bad_, constraints_;
    std::vector<Latch> latches_;
    std::vector<std::array<uint32_t, 3>> ands_;
    std::vector<std::string> inputNames_, latchNames_, outputNames_, badNames_;
};

// One step of a model: the values of every variable from the latches'
// and inputs' values, gate by gate in the model's AND order.
class Stepper {
public:
    explicit Stepper(const zorle_aiger &m) : m_(m) {
        for (uint32_t i = 0; i < m.ninputs; ++i) index_[m.inputs[i] / 2] = 0;
        for (uint32_t i = 0; i < m.nlatches; ++i) index_[m.latches[i].lit / 2] = 0;
        for (uint32_t k = 0; k < m.nands; ++k) index_[m.ands[k].lhs / 2] = 0;
        uint32_t next = 1;
        for (auto &[var, at] : index_) at = next++;
        value_.assign(next, 0);
    }
    void evaluate(const std::vector<uint8_t> &latches, const std::vector<uint8_t> &inputs) {
        for (uint32_t i = 0; i < m_.nlatches; ++i) value_[index_.at(m_.latches[i].lit / 2)] = latches[i];
        for (uint32_t i = 0; i < m_.ninputs; ++i) value_[index_.at(m_.inputs[i] / 2)] = inputs[i];
        for (uint32_t k = 0; k < m_.nands; ++k) {
            const zorle_aiger_and &a = m_.ands[m_.and_order[k]];
            value_[index_.at(a.lhs / 2)] = lit(a.rhs0) & lit(a.rhs1);
        }
    }
    uint8_t lit(uint32_t l) const { return static_cast<uint8_t>((l < 2 ? 0 : value_[index_.at(l / 2)]) ^ (l & 1)); }
    std::vector<uint8_t> next() const {
        std::vector<uint8_t> n;
        for (uint32_t i = 0; i < m_.nlatches; ++i) n.push_back(lit(m_.latches[i].next));
        return n;
    }
    bool valid() const {
        for (uint32_t c = 0; c < m_.nconstraints; ++c)
            if (lit(m_.constraints[c]) == 0) return false;
        return true;
    }

private:
    const zorle_aiger &m_;
    std::unordered_map<uint32_t, uint32_t> index_;
    std::vector<uint8_t> value_;
};

// "" when the trace violates property p of m: initial values that agree
// with the resets, every step valid, the property true in the last step.
inline std::string traceFault(const zorle_aiger &m, uint32_t p, const zorle_trace &t) {
    const uint32_t *props = nullptr;
    const uint32_t np = zorle_aiger_properties(&m, &props, nullptr);
    if (p >= np) return "no such property";
    if (t.nlatches != m.nlatches || t.ninputs != m.ninputs || t.length == 0) return "the trace's sizes are wrong";
    std::vector<uint8_t> state(t.initial, t.initial + t.nlatches);
    for (uint32_t i = 0; i < m.nlatches; ++i) {
        const uint32_t r = m.latches[i].reset;
        if (r <= 1 && state[i] != r) return "latch " + std::to_string(i) + " does not start at its reset";
    }
    Stepper s(m);
    for (uint32_t k = 0; k < t.length; ++k) {
        s.evaluate(state, std::vector<uint8_t>(t.inputs + size_t(k) * t.ninputs, t.inputs + size_t(k + 1) * t.ninputs));
        if (!s.valid()) return "step " + std::to_string(k) + " breaks a constraint";
        if (k + 1 == t.length && s.lit(props[p]) == 0) return "the property is false in the last step";
        state = s.next();
    }
    return "";
}

// Every state reachable from the initial states, breadth first, with the
// first depth at which each property can be made true in a valid step
// (-1 where it never can).  For models of a few latches and inputs.
struct Explicit {
    std::vector<int> depth;
    uint64_t states = 0;
};

inline Explicit explicitSearch(const zorle_aiger &m) {
    const uint32_t *props = nullptr;
    const uint32_t np = zorle_aiger_properties(&m, &props, nullptr);
    Explicit e;
    e.depth.assign(np, -1);
    const uint32_t nl = m.nlatches, ni = m.ninputs;
    const auto bits = [](uint64_t word, uint32_t n) {
        std::vector<uint8_t> v(n);
        for (uint32_t i = 0; i < n; ++i) v[i] = (word >> i) & 1;
        return v;
    };
    std::unordered_map<uint64_t, int> seen;
    std::deque<uint64_t> queue;
    std::vector<uint32_t> free;
    uint64_t fixed = 0;
    for (uint32_t i = 0; i < nl; ++i) {
        if (m.latches[i].reset > 1)
            free.push_back(i);
        else
            fixed |= uint64_t(m.latches[i].reset) << i;
    }
    for (uint64_t c = 0; c < (uint64_t(1) << free.size()); ++c) {
        uint64_t s = fixed;
        for (size_t k = 0; k < free.size(); ++k) s |= ((c >> k) & 1) << free[k];
        if (seen.emplace(s, 0).second) queue.push_back(s);
    }
    Stepper st(m);
    while (!queue.empty()) {
        const uint64_t s = queue.front();
        queue.pop_front();
        const int d = seen[s];
        const std::vector<uint8_t> state = bits(s, nl);
        for (uint64_t x = 0; x < (uint64_t(1) << ni); ++x) {
            st.evaluate(state, bits(x, ni));
            if (!st.valid()) continue;
            for (uint32_t p = 0; p < np; ++p)
                if (e.depth[p] < 0 && st.lit(props[p]) != 0) e.depth[p] = d;
            uint64_t n = 0;
            const std::vector<uint8_t> next = st.next();
            for (uint32_t i = 0; i < nl; ++i) n |= uint64_t(next[i]) << i;
            if (seen.emplace(n, d + 1).second) queue.push_back(n);
        }
    }
    e.states = seen.size();
    return e;
}

} // namespace zt
