// check_designs.cpp -- the model-checking benchmark's generated designs:
// arithmetic circuits as BLIF (array multipliers, restoring dividers,
// majority voters) with one-gate mutants whose difference is known by
// construction, and large models (many latches and wide inputs, most of
// them outside the property's cone, with duplicate and constant latches
// inside it) as binary AIGER with their answers.  Writes DIR/designs.txt,
// one line per instance:
//   circuit NAME FILE                 (checked against ABC's restructured copy: equivalent)
//   mutant NAME ORIGINAL MUTANT       (the mutant against the restructured original: different)
//   model NAME FILE ANSWER DEPTH      (ANSWER 0 safe, 1 unsafe; DEPTH -1 when safe)
//
//   zorle-bench-check-designs DIR
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "zorle_check.h"

namespace {

// An and-inverter graph with named inputs, latches and outputs.
class Graph {
public:
    uint32_t input(const std::string &name) {
        inputs_.push_back(2 * ++var_);
        inputNames_.push_back(name);
        return inputs_.back();
    }
    uint32_t latch(uint32_t reset, const std::string &name) {
        latches_.push_back({2 * ++var_, 0, reset});
        latchNames_.push_back(name);
        latchAt_[latches_.back().lit] = latches_.size() - 1;
        return latches_.back().lit;
    }
    void next(uint32_t l, uint32_t n) { latches_[latchAt_.at(l)].next = n; }
    uint32_t conj(uint32_t a, uint32_t b) {
        if (a == 0 || b == 0 || a == (b ^ 1)) return 0;
        if (a == 1 || a == b) return b;
        if (b == 1) return a;
        ands_.push_back({2 * ++var_, a, b});
        return ands_.back().lhs;
    }
    uint32_t disj(uint32_t a, uint32_t b) { return conj(a ^ 1, b ^ 1) ^ 1; }
    uint32_t exor(uint32_t a, uint32_t b) { return disj(conj(a, b ^ 1), conj(a ^ 1, b)); }
    uint32_t mux(uint32_t s, uint32_t t, uint32_t e) { return disj(conj(s, t), conj(s ^ 1, e)); }
    void output(uint32_t l, const std::string &name) {
        outputs_.push_back(l);
        outputNames_.push_back(name);
    }
    void bad(uint32_t l) { bad_.push_back(l); }

    // BLIF (combinational designs) or binary AIGER.
    bool write(const std::string &path, bool blif) const {
        std::vector<const char *> in, la, out;
        for (const auto &n : inputNames_) in.push_back(n.c_str());
        for (const auto &n : latchNames_) la.push_back(n.c_str());
        for (const auto &n : outputNames_) out.push_back(n.c_str());
        std::vector<uint32_t> order(ands_.size());
        for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
        zorle_aiger m{};
        m.maxvar = var_;
        m.ninputs = uint32_t(inputs_.size()), m.inputs = inputs_.data(), m.input_names = in.data();
        m.nlatches = uint32_t(latches_.size()), m.latches = latches_.data(), m.latch_names = la.data();
        m.noutputs = uint32_t(outputs_.size()), m.outputs = outputs_.data(), m.output_names = out.data();
        m.nbad = uint32_t(bad_.size()), m.bad = bad_.data();
        m.nands = uint32_t(ands_.size()), m.ands = ands_.data(), m.and_order = order.data();
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return false;
        zorle_aiger_error error;
        const bool ok = blif ? zorle_model_write_blif(f, &m, "design", &error) == 1
                             : zorle_aiger_write(f, &m, ZORLE_AIGER_BINARY, &error) == 1;
        if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message);
        return std::fclose(f) == 0 && ok;
    }

private:
    uint32_t var_ = 0;
    std::vector<uint32_t> inputs_, outputs_, bad_;
    std::vector<std::string> inputNames_, latchNames_, outputNames_;
    std::vector<zorle_aiger_latch> latches_;
    std::unordered_map<uint32_t, size_t> latchAt_;
    std::vector<zorle_aiger_and> ands_;
};

using Word = std::vector<uint32_t>;

Word inputs(Graph &g, const std::string &name, int n) {
    Word w;
    for (int i = 0; i < n; ++i) w.push_back(g.input(name + std::to_string(i)));
    return w;
}

// a + b (+ carry in), as wide as the wider word plus a carry.
Word add(Graph &g, Word a, Word b, uint32_t carry = 0) {
    while (a.size() < b.size()) a.push_back(0);
    while (b.size() < a.size()) b.push_back(0);
    Word s;
    for (size_t i = 0; i < a.size(); ++i) {
        const uint32_t t = g.exor(a[i], b[i]);
        s.push_back(g.exor(t, carry));
        carry = g.disj(g.conj(a[i], b[i]), g.conj(carry, t));
    }
    s.push_back(carry);
    return s;
}

// An n-by-n array multiplier; with mutant, the partial product of a0 and
// b0 an OR in place of its AND (the product then differs by one wherever
// exactly one of a0 and b0 is 1).
Graph multiplier(int n, bool mutant) {
    Graph g;
    const Word a = inputs(g, "a", n), b = inputs(g, "b", n);
    Word acc;
    for (int j = 0; j < n; ++j) {
        Word row(size_t(j), 0);
        for (int i = 0; i < n; ++i)
            row.push_back(mutant && i == 0 && j == 0 ? g.disj(a[size_t(i)], b[size_t(j)])
                                                     : g.conj(a[size_t(i)], b[size_t(j)]));
        acc = j == 0 ? row : add(g, acc, row);
    }
    for (int k = 0; k < 2 * n; ++k) g.output(size_t(k) < acc.size() ? acc[size_t(k)] : 0, "p" + std::to_string(k));
    return g;
}

// A restoring divider of n-bit words: quotient and remainder (a divisor
// of 0 gives all ones and the dividend, as the array computes it).  With
// mutant, the last step's decision is inverted where the shifted
// remainder's bit n - 1 and the divisor's bit 0 are both 1.
Graph divider(int n, bool mutant) {
    Graph g;
    const Word x = inputs(g, "x", n), d = inputs(g, "d", n);
    Word r(size_t(n), 0), q(size_t(n), 0);
    for (int step = n - 1; step >= 0; --step) {
        // r = 2r + x[step], then subtract d when it fits.
        Word s{x[size_t(step)]};
        s.insert(s.end(), r.begin(), r.end()); // n + 1 bits
        Word nd;
        for (int i = 0; i < n; ++i) nd.push_back(d[size_t(i)] ^ 1);
        nd.push_back(1);
        Word diff = add(g, s, nd, 1); // s - d in n + 1 bits, carry out: s >= d
        uint32_t fits = diff[size_t(n) + 1];
        if (mutant && step == 0) fits = g.exor(fits, g.conj(s[size_t(n) - 1], d[0]));
        q[size_t(step)] = fits;
        Word next;
        for (int i = 0; i < n; ++i) next.push_back(g.mux(fits, diff[size_t(i)], s[size_t(i)]));
        r = next;
    }
    for (int i = 0; i < n; ++i) g.output(q[size_t(i)], "q" + std::to_string(i));
    for (int i = 0; i < n; ++i) g.output(r[size_t(i)], "r" + std::to_string(i));
    return g;
}

// The count of the bits of w, an adder tree.
Word count(Graph &g, const Word &w, size_t from, size_t to) {
    if (to - from == 1) return Word{w[from]};
    const size_t mid = (from + to) / 2;
    return add(g, count(g, w, from, mid), count(g, w, mid, to));
}

// Majority of n inputs (n odd): the count of each half, their sum, and
// whether it reaches (n + 1) / 2.  With rare, the first half's count also
// gets its bit k + 1 where it counts 2^k + 2^(k-1) or more (k its top
// bit): a difference only where most of that half is 1 and the other
// half nearly 0, which random vectors practically never meet.
Graph voter(int n, bool rare) {
    Graph g;
    const Word x = inputs(g, "x", n);
    const size_t half = size_t(n) / 2;
    Word c0 = count(g, x, 0, half), c1 = count(g, x, half, size_t(n));
    int k = 0;
    while ((size_t(1) << (k + 1)) <= half) ++k;
    while (c0.size() < size_t(k) + 2) c0.push_back(0);
    if (rare) c0[size_t(k) + 1] = g.disj(c0[size_t(k) + 1], g.conj(c0[size_t(k)], c0[size_t(k) - 1]));
    const Word total = add(g, c0, c1);
    // total >= t: total + (2^w - t) carries out, w the width.
    const uint64_t t = uint64_t(n + 1) / 2, w = total.size();
    Word minus;
    for (uint64_t i = 0; i < w; ++i) minus.push_back(((((uint64_t(1) << w) - t) >> i) & 1) != 0 ? 1 : 0);
    const Word s = add(g, total, minus);
    g.output(s[w], "maj");
    return g;
}

// A large model: bank latches that toggle with wide data inputs and that
// no property reads; a 4-bit counter with its enable (unsafe: it reaches
// 15 at depth 15; safe: it wraps after 14) in several copies that the
// property compares (duplicates, merged); latches stuck at 0 that the
// property reads.
Graph bank(int latches, int copies, bool safe) {
    Graph g;
    const uint32_t en = g.input("en");
    std::vector<Word> counters(static_cast<size_t>(copies));
    for (int c = 0; c < copies; ++c)
        for (int i = 0; i < 4; ++i)
            counters[size_t(c)].push_back(g.latch(0, "c" + std::to_string(c) + "_" + std::to_string(i)));
    Word stuck;
    for (int i = 0; i < 16; ++i) stuck.push_back(g.latch(0, "stuck" + std::to_string(i)));
    for (int i = 0; i < latches; ++i) {
        const uint32_t d = g.input("d" + std::to_string(i));
        const uint32_t r = g.latch(0, "bank" + std::to_string(i));
        g.next(r, g.exor(r, d));
    }
    for (const Word &c : counters) {
        uint32_t carry = en, fourteen = 1;
        for (int i = 0; i < 4; ++i) fourteen = g.conj(fourteen, i == 0 ? c[size_t(i)] ^ 1 : c[size_t(i)]);
        const uint32_t wrap = safe ? g.conj(en, fourteen) : 0;
        for (int i = 0; i < 4; ++i) {
            g.next(c[size_t(i)], g.conj(wrap ^ 1, g.exor(c[size_t(i)], carry)));
            carry = g.conj(carry, c[size_t(i)]);
        }
    }
    for (size_t i = 0; i < stuck.size(); ++i) g.next(stuck[i], g.conj(stuck[i], en));
    uint32_t full = 1, same = 1, any = 0;
    for (int i = 0; i < 4; ++i) full = g.conj(full, counters[0][size_t(i)]);
    for (size_t c = 1; c < counters.size(); ++c)
        for (int i = 0; i < 4; ++i) same = g.conj(same, g.exor(counters[0][size_t(i)], counters[c][size_t(i)]) ^ 1);
    for (const uint32_t s : stuck) any = g.disj(any, s);
    g.bad(g.disj(g.conj(full, same), any));
    return g;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorle-bench-check-designs DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::FILE *list = std::fopen((dir + "/designs.txt").c_str(), "w");
    if (list == nullptr) {
        std::fprintf(stderr, "zorle-bench-check-designs: cannot write %s/designs.txt\n", dir.c_str());
        return 1;
    }
    int failures = 0;
    const auto design = [&](const std::string &name, Graph (*make)(int, bool), int n) {
        const std::string original = dir + "/" + name + ".blif", mutant = dir + "/" + name + ".mutant.blif";
        if (!make(n, false).write(original, true) || !make(n, true).write(mutant, true)) ++failures;
        std::fprintf(list, "circuit %s %s\n", name.c_str(), original.c_str());
        std::fprintf(list, "mutant %s-mutant %s %s\n", name.c_str(), original.c_str(), mutant.c_str());
    };
    for (const int n : {8, 12, 16}) design("mult" + std::to_string(n), multiplier, n);
    for (const int n : {8, 12, 16}) design("div" + std::to_string(n), divider, n);
    for (const int n : {101, 1001}) design("voter" + std::to_string(n), voter, n);
    for (const int latches : {20000, 50000})
        for (const bool safe : {true, false}) {
            const std::string name = "bank" + std::to_string(latches) + (safe ? "-safe" : "-unsafe");
            if (!bank(latches, 4, safe).write(dir + "/" + name + ".aig", false)) ++failures;
            std::fprintf(list, "model %s %s/%s.aig %d %d\n", name.c_str(), dir.c_str(), name.c_str(), safe ? 0 : 1,
                         safe ? -1 : 15);
        }
    std::fclose(list);
    return failures == 0 ? 0 : 1;
}
