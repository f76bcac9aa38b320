// simulation.hpp -- random simulation of a structurally hashed graph, many
// 64-pattern words at once: the values of every node under random input
// words, and a few words of counterexample patterns that grow one pattern
// at a time; the signatures that propose candidate pairs of equivalent
// signals, each up to complement.  Internal to the model checker.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "strash.hpp"

namespace zorle::tools::check {

class PatternSimulation {
public:
    // The graph's inputs are its nodes 1 .. ninputs.  random: words of
    // random patterns; counterexamples: words kept for patterns added.
    PatternSimulation(const Strash &g, uint32_t ninputs, uint32_t random, uint32_t counterexamples)
        : g_(g), ninputs_(ninputs), random_(random), words_(random + counterexamples),
          values_(size_t(g.size()) * words_, 0) {
        std::mt19937_64 rng(0x5eed5eedull);
        for (uint32_t i = 1; i <= ninputs; ++i)
            for (uint32_t w = 0; w < random_; ++w) values_[size_t(i) * words_ + w] = rng();
        for (uint32_t w = 0; w < words_; ++w) evaluateWord(w);
    }

    uint32_t words() const { return words_; }
    uint32_t randomWords() const { return random_; }
    // The value of literal l in word w.
    uint64_t value(Strash::Lit l, uint32_t w) const {
        return values_[size_t(l >> 1) * words_ + w] ^ ((l & 1) != 0 ? ~uint64_t{0} : 0);
    }
    // Whether two literals agree on every pattern so far.
    bool agree(Strash::Lit a, Strash::Lit b) const {
        for (uint32_t w = 0; w < words_; ++w)
            if (value(a, w) != value(b, w)) return false;
        return true;
    }
    // The input values of pattern bit of word w.
    std::vector<uint8_t> pattern(uint32_t w, int bit) const {
        std::vector<uint8_t> v(ninputs_);
        for (uint32_t i = 0; i < ninputs_; ++i)
            v[i] = static_cast<uint8_t>((values_[size_t(1 + i) * words_ + w] >> bit) & 1);
        return v;
    }
    // Adds a pattern (one value per input) in the next counterexample slot,
    // the oldest one given up when all are taken; returns its word, whose
    // values are then up to date.
    uint32_t add(const std::vector<uint8_t> &inputs) {
        const uint32_t slots = (words_ - random_) * 64;
        if (slots == 0) return 0;
        const auto at = static_cast<uint32_t>(added_++ % slots);
        const uint32_t w = random_ + at / 64, bit = at % 64;
        for (uint32_t i = 0; i < ninputs_; ++i) {
            uint64_t &x = values_[size_t(1 + i) * words_ + w];
            x = (x & ~(uint64_t{1} << bit)) | (uint64_t(inputs[i] & 1) << bit);
        }
        evaluateWord(w);
        return w;
    }
    uint64_t added() const { return added_; }

    // A hash of node n's random words, up to complement: the words as they
    // are when the first pattern gives 0, complemented otherwise; phase
    // says which.
    uint64_t signature(uint32_t n, bool &phase) const {
        phase = (values_[size_t(n) * words_] & 1) != 0;
        const uint64_t flip = phase ? ~uint64_t{0} : 0;
        uint64_t h = 0x84222325cbf29ce4ull;
        for (uint32_t w = 0; w < random_; ++w) h = (h ^ (values_[size_t(n) * words_ + w] ^ flip)) * 0x100000001b3ull;
        return h;
    }

private:
    void evaluateWord(uint32_t w) {
        for (uint32_t n = 1; n < g_.size(); ++n)
            if (g_.isAnd(n)) values_[size_t(n) * words_ + w] = value(g_.fanin0(n), w) & value(g_.fanin1(n), w);
    }

    const Strash &g_;
    uint32_t ninputs_, random_, words_;
    std::vector<uint64_t> values_; // by node, then word
    uint64_t added_ = 0;
};

} // namespace zorle::tools::check
