// check_designs.cpp -- the model-checking benchmark's generated designs:
// arithmetic circuits as BLIF (array multipliers, restoring dividers,
// majority voters) with one-gate mutants whose difference is known by
// construction, and large models (many latches and wide inputs, most of
// them outside the property's cone, with duplicate and constant latches
// inside it) as binary AIGER with their answers.  Writes DIR/designs.txt,
// one line per instance:
//   circuit NAME FILE                 (checked against ABC's restructured copy: equivalent)
//   mutant NAME ORIGINAL MUTANT       (the mutant against the restructured original: different)
//   pair NAME A B                     (two architectures of one function: equivalent)
//   differ NAME A B                   (A against B, one gate of B changed: different)
//   model NAME FILE ANSWER DEPTH      (ANSWER 0 safe, 1 unsafe; DEPTH -1 when safe)
//
//   zorle-bench-check-designs DIR
#include <cstdint>
#include <cstdio>
#include <random>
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

    // The outputs under 64 input patterns at once (one word per input, in
    // the order of the inputs); combinational designs only.
    std::vector<uint64_t> evaluate(const std::vector<uint64_t> &in) const {
        std::vector<uint64_t> v(var_ + 1, 0);
        for (size_t i = 0; i < inputs_.size(); ++i) v[inputs_[i] >> 1] = in[i];
        const auto lit = [&](uint32_t l) { return (l & 1) != 0 ? ~v[l >> 1] : v[l >> 1]; };
        for (const auto &a : ands_) v[a.lhs >> 1] = lit(a.rhs0) & lit(a.rhs1);
        std::vector<uint64_t> out;
        for (const uint32_t o : outputs_) out.push_back(lit(o));
        return out;
    }
    size_t gates() const { return ands_.size(); }
    size_t ninputs() const { return inputs_.size(); }
    // One gate changed: gate k reads its second input complemented.
    void mutate(size_t k) { ands_[k].rhs1 ^= 1; }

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

// ---- Second architectures: the same functions built another way ----------

// a + b (+ carry in) by a Kogge-Stone prefix network, as wide as the
// wider word plus a carry.
Word addPrefix(Graph &g, Word a, Word b, uint32_t carry = 0) {
    while (a.size() < b.size()) a.push_back(0);
    while (b.size() < a.size()) b.push_back(0);
    const size_t n = a.size();
    Word gen(n), prop(n), half(n);
    for (size_t i = 0; i < n; ++i) {
        gen[i] = g.conj(a[i], b[i]);
        prop[i] = half[i] = g.exor(a[i], b[i]);
    }
    if (n > 0) gen[0] = g.disj(gen[0], g.conj(prop[0], carry));
    for (size_t d = 1; d < n; d *= 2)
        for (size_t i = n - 1; i >= d; --i) {
            gen[i] = g.disj(gen[i], g.conj(prop[i], gen[i - d]));
            prop[i] = g.conj(prop[i], prop[i - d]);
        }
    Word s;
    for (size_t i = 0; i < n; ++i) s.push_back(g.exor(half[i], i == 0 ? carry : gen[i - 1]));
    s.push_back(n > 0 ? gen[n - 1] : carry);
    return s;
}

// The columns of bits (column k weighs 2^k) reduced by full and half
// adders to two rows, Wallace's way, then added by the prefix adder; as
// many bits as columns.
Word compress(Graph &g, std::vector<Word> col) {
    for (;;) {
        bool done = true;
        for (const Word &c : col) done = done && c.size() <= 2;
        if (done) break;
        std::vector<Word> next(col.size() + 1);
        for (size_t k = 0; k < col.size(); ++k) {
            const Word &c = col[k];
            size_t i = 0;
            for (; i + 3 <= c.size(); i += 3) {
                const uint32_t t = g.exor(c[i], c[i + 1]);
                next[k].push_back(g.exor(t, c[i + 2]));
                next[k + 1].push_back(g.disj(g.conj(c[i], c[i + 1]), g.conj(t, c[i + 2])));
            }
            if (c.size() - i == 2 && c.size() > 2) {
                next[k].push_back(g.exor(c[i], c[i + 1]));
                next[k + 1].push_back(g.conj(c[i], c[i + 1]));
            } else {
                for (; i < c.size(); ++i) next[k].push_back(c[i]);
            }
        }
        while (!next.empty() && next.back().empty() && next.size() > col.size()) next.pop_back();
        col = next;
    }
    Word x, y;
    for (const Word &c : col) {
        x.push_back(c.size() > 0 ? c[0] : 0);
        y.push_back(c.size() > 1 ? c[1] : 0);
    }
    Word s = addPrefix(g, x, y);
    s.resize(col.size());
    return s;
}

Word arrayProduct(Graph &g, const Word &a, const Word &b) {
    Word acc;
    for (size_t j = 0; j < b.size(); ++j) {
        Word row(j, 0);
        for (size_t i = 0; i < a.size(); ++i) row.push_back(g.conj(a[i], b[j]));
        acc = j == 0 ? row : add(g, acc, row);
    }
    acc.resize(a.size() + b.size(), 0);
    return acc;
}

Word wallaceProduct(Graph &g, const Word &a, const Word &b) {
    std::vector<Word> col(a.size() + b.size());
    for (size_t j = 0; j < b.size(); ++j)
        for (size_t i = 0; i < a.size(); ++i) col[i + j].push_back(g.conj(a[i], b[j]));
    return compress(g, col);
}

// x * x with the partial products folded: x_i at 2^(2i), x_i x_j (i < j)
// once at 2^(i+j+1).
Word foldedSquare(Graph &g, const Word &x) {
    std::vector<Word> col(2 * x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        col[2 * i].push_back(x[i]);
        for (size_t j = i + 1; j < x.size(); ++j) col[i + j + 1].push_back(g.conj(x[i], x[j]));
    }
    return compress(g, col);
}

void outputs(Graph &g, const Word &w, const std::string &name) {
    for (size_t k = 0; k < w.size(); ++k) g.output(w[k], name + std::to_string(k));
}

// The architecture pairs take (n, which): which 0 the first architecture,
// 1 the second.
Graph multiplierPair(int n, int which) {
    Graph g;
    const Word a = inputs(g, "a", n), b = inputs(g, "b", n);
    outputs(g, which == 0 ? arrayProduct(g, a, b) : wallaceProduct(g, a, b), "p");
    return g;
}

Graph squarerPair(int n, int which) {
    Graph g;
    const Word x = inputs(g, "x", n);
    outputs(g, which == 0 ? arrayProduct(g, x, x) : foldedSquare(g, x), "p");
    return g;
}

Graph adderPair(int n, int which) {
    Graph g;
    const Word a = inputs(g, "a", n), b = inputs(g, "b", n);
    outputs(g, which == 0 ? add(g, a, b) : addPrefix(g, a, b), "s");
    return g;
}

// Two's complement words of a fixed width: a + b and a - b truncated.
Word addW(Graph &g, const Word &a, const Word &b, size_t w, uint32_t carry = 0) {
    Word s = addPrefix(g, a, b, carry);
    s.resize(w);
    return s;
}
Word subW(Graph &g, const Word &a, Word b, size_t w) {
    b.resize(w, 0);
    for (uint32_t &x : b) x ^= 1;
    Word a2 = a;
    a2.resize(w, 0);
    return addW(g, a2, b, w, 1);
}
Word muxW(Graph &g, uint32_t s, const Word &t, const Word &e) {
    Word r;
    for (size_t i = 0; i < t.size(); ++i) r.push_back(g.mux(s, t[i], e[i]));
    return r;
}

// A non-restoring divider of n-bit words: the partial remainder signed,
// d subtracted after a non-negative one and added after a negative one,
// the last remainder corrected.  Same quotient and remainder as the
// restoring divider, a divisor of 0 included.
Word nonRestoringDivide(Graph &g, const Word &x, const Word &d, Word &rem) {
    const size_t n = x.size(), w = n + 2;
    Word r(w, 0), q(n, 0), dw = d;
    dw.resize(w, 0);
    uint32_t negative = 0;
    for (size_t step = n; step-- > 0;) {
        Word s{x[step]};
        s.insert(s.end(), r.begin(), r.end() - 1);
        const Word minus = subW(g, s, dw, w), plus = addW(g, s, dw, w);
        r = muxW(g, negative, plus, minus);
        negative = r[w - 1];
        q[step] = negative ^ 1;
    }
    const Word fixed = addW(g, r, dw, w);
    rem = muxW(g, negative, fixed, r);
    rem.resize(n);
    return q;
}

Graph dividerPair(int n, int which) {
    if (which == 0) return divider(n, false);
    Graph g;
    const Word x = inputs(g, "x", n), d = inputs(g, "d", n);
    Word r;
    const Word q = nonRestoringDivide(g, x, d, r);
    outputs(g, q, "q");
    outputs(g, r, "r");
    return g;
}

// The integer square root of a 2n-bit word and its remainder (n + 1
// bits), two bits a step: restoring (which 0) or non-restoring (1).
Graph sqrtPair(int n, int which) {
    Graph g;
    const Word x = inputs(g, "x", 2 * n);
    const size_t w = size_t(n) + 4;
    Word r(w, 0), q;
    uint32_t negative = 0;
    for (int i = n - 1; i >= 0; --i) {
        Word s{x[size_t(2 * i)], x[size_t(2 * i + 1)]};
        s.insert(s.end(), r.begin(), r.end() - 2); // 4r + the two bits
        Word t{1, 0};                              // 4q + 1
        t.insert(t.end(), q.begin(), q.end());
        if (which == 0) {
            const Word diff = subW(g, s, t, w);
            const uint32_t fits = diff[w - 1] ^ 1;
            r = muxW(g, fits, diff, s);
            q.insert(q.begin(), fits);
        } else {
            Word u{1, 1}; // 4q + 3
            u.insert(u.end(), q.begin(), q.end());
            u.resize(w, 0);
            const Word minus = subW(g, s, t, w), plus = addW(g, s, u, w);
            r = muxW(g, negative, plus, minus);
            negative = r[w - 1];
            q.insert(q.begin(), negative ^ 1);
        }
    }
    if (which == 1) {
        Word t{1}; // 2q + 1
        t.insert(t.end(), q.begin(), q.end());
        t.resize(w, 0);
        r = muxW(g, negative, addW(g, r, t, w), r);
    }
    r.resize(size_t(n) + 1);
    outputs(g, q, "q");
    outputs(g, r, "r");
    return g;
}

// Majority of n inputs: which 0 the adder tree of voter(); 1 the inputs
// counted by a tree of full adders (carry save) and the count compared
// with the threshold most significant bit first.
Graph voterPair(int n, int which) {
    if (which == 0) return voter(n, false);
    Graph g;
    const Word x = inputs(g, "x", n);
    std::vector<Word> columns(12); // room for a count of up to 4095
    columns[0] = x;
    Word c = compress(g, columns);
    while (!c.empty() && (size_t(1) << (c.size() - 1)) > size_t(n)) c.pop_back();
    const uint64_t t = uint64_t(n + 1) / 2;
    // count >= t, from the top bit: greater so far, or equal so far.
    uint32_t greater = 0, equal = 1;
    for (size_t i = c.size(); i-- > 0;) {
        const bool bit = ((t >> i) & 1) != 0;
        if (bit)
            equal = g.conj(equal, c[i]);
        else {
            greater = g.disj(greater, g.conj(equal, c[i]));
            equal = g.conj(equal, c[i] ^ 1);
        }
    }
    g.output(g.disj(greater, equal), "maj");
    return g;
}

// Whether b > a: which 0 by the carry of a - b, 1 by a tree over halves
// (greater, equal) from the top.
uint32_t greaterBySubtraction(Graph &g, const Word &a, const Word &b) {
    Word nb;
    for (const uint32_t x : b) nb.push_back(x ^ 1);
    return add(g, a, nb, 1).back() ^ 1; // a - b borrows
}
std::pair<uint32_t, uint32_t> greaterTree(Graph &g, const Word &a, const Word &b, size_t from, size_t to) {
    if (to - from == 1) return {g.conj(b[from], a[from] ^ 1), g.exor(a[from], b[from]) ^ 1};
    const size_t mid = (from + to) / 2;
    const auto [gl, el] = greaterTree(g, a, b, from, mid);
    const auto [gh, eh] = greaterTree(g, a, b, mid, to);
    return {g.disj(gh, g.conj(eh, gl)), g.conj(eh, el)};
}

// The largest of four n-bit words and its index (the first on ties), by
// a tournament of two rounds.
Graph maxPair(int n, int which) {
    Graph g;
    std::vector<Word> w;
    for (int k = 0; k < 4; ++k) w.push_back(inputs(g, std::string(1, char('a' + k)), n));
    const auto bigger = [&](const Word &a, const Word &b) {
        return which == 0 ? greaterBySubtraction(g, a, b) : greaterTree(g, a, b, 0, a.size()).first;
    };
    const uint32_t s01 = bigger(w[0], w[1]), s23 = bigger(w[2], w[3]);
    const Word m01 = muxW(g, s01, w[1], w[0]), m23 = muxW(g, s23, w[3], w[2]);
    const uint32_t s = bigger(m01, m23);
    outputs(g, muxW(g, s, m23, m01), "m");
    g.output(g.mux(s, s23, s01), "i0");
    g.output(s, "i1");
    return g;
}

// ---- Checks of the generator's own circuits against integer arithmetic ----

uint64_t lane(const std::vector<uint64_t> &words, size_t from, size_t count, int bit) {
    uint64_t v = 0;
    for (size_t k = 0; k < count; ++k) v |= ((words[from + k] >> bit) & 1) << k;
    return v;
}

// Whether a circuit of ninputs inputs computes what f says on 64 random
// patterns ×  rounds: f(inputs as words, outputs as words, bit) true when
// that pattern is right.
template <typename F>
bool agrees(const Graph &g, F f, std::mt19937_64 &rng, int rounds = 4) {
    for (int r = 0; r < rounds; ++r) {
        std::vector<uint64_t> in(g.ninputs());
        for (uint64_t &x : in) x = rng();
        const std::vector<uint64_t> out = g.evaluate(in);
        for (int bit = 0; bit < 64; ++bit)
            if (!f(in, out, bit)) return false;
    }
    return true;
}

// The first gates (from a seeded random start) whose change shows on some
// of many random patterns: mutants that differ, found without a proof.
std::vector<size_t> visibleMutations(const Graph &g, size_t count, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<size_t> found;
    for (int tries = 0; tries < 200 && found.size() < count; ++tries) {
        const size_t k = rng() % g.gates();
        Graph m = g;
        m.mutate(k);
        std::mt19937_64 patterns(seed + 1);
        for (int r = 0; r < 1024; ++r) {
            std::vector<uint64_t> in(g.ninputs());
            for (uint64_t &x : in) x = patterns();
            if (g.evaluate(in) != m.evaluate(in)) {
                found.push_back(k);
                break;
            }
        }
    }
    return found;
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
    // Architecture pairs: each side against the other (equivalent), the
    // second against ABC's restructured form, and the second with one gate
    // changed against the first (different).  Each second architecture is
    // checked here on random patterns against the first, and the first of
    // the square root and the maximum against integer arithmetic.
    std::mt19937_64 rng(0xc3c3);
    const auto pair = [&](const std::string &name, Graph (*make)(int, int), int n) {
        const Graph first = make(n, 0), second = make(n, 1);
        const std::string a = dir + "/" + name + ".a.blif", b = dir + "/" + name + ".b.blif";
        bool same = true;
        for (int r = 0; r < 16 && same; ++r) {
            std::vector<uint64_t> in(first.ninputs());
            for (uint64_t &x : in) x = rng();
            same = first.evaluate(in) == second.evaluate(in);
        }
        if (!same) {
            std::fprintf(stderr, "zorle-bench-check-designs: %s: the architectures differ\n", name.c_str());
            ++failures;
            return;
        }
        if (!first.write(a, true) || !second.write(b, true)) ++failures;
        std::fprintf(list, "pair %s %s %s\n", name.c_str(), a.c_str(), b.c_str());
        std::fprintf(list, "circuit %s-b %s\n", name.c_str(), b.c_str());
        for (const size_t k : visibleMutations(second, 1, 0x77 + uint64_t(n))) {
            Graph m = second;
            m.mutate(k);
            const std::string file = dir + "/" + name + ".b.gate" + std::to_string(k) + ".blif";
            if (!m.write(file, true)) ++failures;
            std::fprintf(list, "differ %s-b-gate%zu %s %s\n", name.c_str(), k, a.c_str(), file.c_str());
        }
    };
    {
        const Graph s = sqrtPair(8, 0);
        const bool right = agrees(
            s,
            [](const std::vector<uint64_t> &in, const std::vector<uint64_t> &out, int bit) {
                const uint64_t x = lane(in, 0, 16, bit), q = lane(out, 0, 8, bit), r = lane(out, 8, 9, bit);
                return q * q + r == x && (q + 1) * (q + 1) > x;
            },
            rng);
        const Graph m = maxPair(32, 0);
        const bool rightMax = agrees(
            m,
            [](const std::vector<uint64_t> &in, const std::vector<uint64_t> &out, int bit) {
                uint64_t best = 0, at = 0;
                for (size_t k = 0; k < 4; ++k) {
                    const uint64_t v = lane(in, 32 * k, 32, bit);
                    if (k == 0 || v > best) best = v, at = k;
                }
                return lane(out, 0, 32, bit) == best && lane(out, 32, 2, bit) == at;
            },
            rng);
        if (!right || !rightMax) {
            std::fprintf(stderr, "zorle-bench-check-designs: the %s is wrong\n", right ? "maximum" : "square root");
            ++failures;
        }
    }
    for (const int n : {6, 8, 10, 12, 16}) pair("mulpair" + std::to_string(n), multiplierPair, n);
    for (const int n : {8, 12, 16}) pair("square" + std::to_string(n), squarerPair, n);
    for (const int n : {64, 256}) pair("adder" + std::to_string(n), adderPair, n);
    for (const int n : {8, 12, 16}) pair("divpair" + std::to_string(n), dividerPair, n);
    for (const int n : {8, 16}) pair("sqrt" + std::to_string(2 * n), sqrtPair, n);
    for (const int n : {101, 1001}) pair("voterpair" + std::to_string(n), voterPair, n);
    for (const int n : {32, 128}) pair("max" + std::to_string(n), maxPair, n);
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
