// strash.hpp -- an and-inverter graph built with structural hashing: each
// AND of two literals is made once, constants and trivial cases folded
// (x & x, x & !x, x & 1), so that identical cones built twice are one.
// Literals as in AIGER (2 * node + complement; node 0 the constant false).
// The hash table is open addressing over flat arrays: no allocation per
// gate.  Internal to the model checker.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace zorle::tools::check {

class Strash {
public:
    using Lit = uint32_t;

    // Leaves (inputs, latches, cut points) and gates share one numbering:
    // node n is a gate when isAnd(n).
    Strash() {
        fanin0_.push_back(0);
        fanin1_.push_back(0);
        table_.assign(1024, kEmpty);
    }

    Lit leaf() {
        fanin0_.push_back(kLeaf);
        fanin1_.push_back(kLeaf);
        return 2 * (size() - 1);
    }
    Lit conj(Lit a, Lit b) {
        if (a > b) std::swap(a, b);
        if (a == 0 || a == (b ^ 1u)) return 0;
        if (a == 1 || a == b) return b;
        uint64_t h = slot(a, b);
        while (table_[h] != kEmpty) {
            const uint32_t n = table_[h];
            if (fanin0_[n] == a && fanin1_[n] == b) return 2 * n;
            h = (h + 1) & (table_.size() - 1);
        }
        const uint32_t n = size();
        fanin0_.push_back(a);
        fanin1_.push_back(b);
        table_[h] = n;
        if (++gates_ * 2 > table_.size()) grow();
        return 2 * n;
    }
    Lit disj(Lit a, Lit b) { return conj(a ^ 1u, b ^ 1u) ^ 1u; }
    Lit exor(Lit a, Lit b) { return disj(conj(a, b ^ 1u), conj(a ^ 1u, b)); }
    Lit mux(Lit s, Lit t, Lit e) { return disj(conj(s, t), conj(s ^ 1u, e)); }

    uint32_t size() const { return static_cast<uint32_t>(fanin0_.size()); }
    bool isAnd(uint32_t n) const { return n > 0 && fanin0_[n] != kLeaf; }
    Lit fanin0(uint32_t n) const { return fanin0_[n]; }
    Lit fanin1(uint32_t n) const { return fanin1_[n]; }
    uint32_t gates() const { return gates_; }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX, kLeaf = UINT32_MAX;
    uint64_t slot(Lit a, Lit b) const {
        const uint64_t k = (uint64_t(a) << 32 | b) * 0x9e3779b97f4a7c15ull;
        return (k >> 17) & (table_.size() - 1);
    }
    void grow() {
        std::vector<uint32_t> old(table_.size() * 2, kEmpty);
        table_.swap(old);
        for (const uint32_t n : old) {
            if (n == kEmpty) continue;
            uint64_t h = slot(fanin0_[n], fanin1_[n]);
            while (table_[h] != kEmpty) h = (h + 1) & (table_.size() - 1);
            table_[h] = n;
        }
    }

    std::vector<Lit> fanin0_, fanin1_;
    std::vector<uint32_t> table_;
    uint32_t gates_ = 0;
};

} // namespace zorle::tools::check
