// check_models.cpp -- the model-checking benchmark's own models: families
// that grow from trivial to hard with a parameter, each in a safe and an
// unsafe variant whose answer (and, when unsafe, the depth of the shortest
// witness) is known by construction.  Writes every model in the binary
// AIGER form through the companion library's writer, and a manifest line
// per model: "NAME ANSWER DEPTH" (ANSWER 0 safe, 1 unsafe; DEPTH -1 when
// safe).
//
//   zorle-bench-check-models DIR
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "zorle_tools.h"

namespace {

// An and-inverter graph made in code; literals as in AIGER.
class Aig {
public:
    uint32_t input() { return inputs_.emplace_back(2 * ++var_); }
    uint32_t latch(uint32_t reset = 0) {
        latches_.push_back({2 * ++var_, 0, reset == 0 ? 0u : 1u});
        latchAt_[latches_.back().lit] = latches_.size() - 1;
        return latches_.back().lit;
    }
    void next(uint32_t lit, uint32_t next) { latches_[latchAt_.at(lit)].next = next; }
    uint32_t conj(uint32_t a, uint32_t b) {
        if (a == 0 || b == 0 || a == (b ^ 1)) return 0;
        if (a == 1 || a == b) return b;
        if (b == 1) return a;
        ands_.push_back({2 * ++var_, a, b});
        return ands_.back().lhs;
    }
    uint32_t disj(uint32_t a, uint32_t b) { return conj(a ^ 1, b ^ 1) ^ 1; }
    uint32_t exor(uint32_t a, uint32_t b) { return conj(conj(a, b) ^ 1, conj(a ^ 1, b ^ 1) ^ 1); }
    uint32_t mux(uint32_t s, uint32_t t, uint32_t e) { return disj(conj(s, t), conj(s ^ 1, e)); }
    uint32_t all(const std::vector<uint32_t> &l) {
        uint32_t r = 1;
        for (const uint32_t x : l) r = conj(r, x);
        return r;
    }
    uint32_t any(const std::vector<uint32_t> &l) {
        uint32_t r = 0;
        for (const uint32_t x : l) r = disj(r, x);
        return r;
    }
    // Two or more of the literals.
    uint32_t twoOrMore(const std::vector<uint32_t> &l) {
        uint32_t one = 0, two = 0;
        for (const uint32_t x : l) {
            two = disj(two, conj(one, x));
            one = disj(one, x);
        }
        return two;
    }
    void bad(uint32_t lit) { bad_.push_back(lit); }

    // Writes the binary form; false when the writer refuses.
    bool write(const std::string &path) const {
        zorle_aiger m{};
        m.maxvar = var_;
        m.ninputs = uint32_t(inputs_.size()), m.inputs = inputs_.data();
        m.nlatches = uint32_t(latches_.size()), m.latches = latches_.data();
        m.nands = uint32_t(ands_.size()), m.ands = ands_.data();
        m.nbad = uint32_t(bad_.size()), m.bad = bad_.data();
        // Outputs as well as bad states, for readers of the first version.
        m.noutputs = m.nbad, m.outputs = bad_.data();
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return false;
        zorle_aiger_error error;
        const bool ok = zorle_aiger_write(f, &m, ZORLE_AIGER_BINARY, &error) == 1;
        if (!ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message);
        return std::fclose(f) == 0 && ok;
    }

private:
    uint32_t var_ = 0;
    std::vector<uint32_t> inputs_;
    std::vector<zorle_aiger_latch> latches_;
    std::unordered_map<uint32_t, size_t> latchAt_;
    std::vector<zorle_aiger_and> ands_;
    std::vector<uint32_t> bad_;
};

// The literals of a word that equals value.
uint32_t equals(Aig &a, const std::vector<uint32_t> &w, uint64_t value) {
    std::vector<uint32_t> l;
    for (size_t i = 0; i < w.size(); ++i) l.push_back(w[i] ^ ((value >> i) & 1 ? 0u : 1u));
    return a.all(l);
}

// w + 1 where inc, w otherwise.
std::vector<uint32_t> increment(Aig &a, const std::vector<uint32_t> &w, uint32_t inc) {
    std::vector<uint32_t> r;
    uint32_t carry = inc;
    for (const uint32_t b : w) {
        r.push_back(a.exor(b, carry));
        carry = a.conj(carry, b);
    }
    return r;
}

// An n-bit counter that counts when its enable input is 1; unsafe: it
// reaches 2^n - 1 (depth 2^n - 1); safe: it wraps after 2^n - 2.
Aig counter(int n, bool safe) {
    Aig a;
    const uint32_t en = a.input();
    std::vector<uint32_t> c;
    for (int i = 0; i < n; ++i) c.push_back(a.latch());
    const std::vector<uint32_t> up = increment(a, c, en);
    const uint32_t wrap = safe ? a.conj(en, equals(a, c, (uint64_t(1) << n) - 2)) : 0;
    for (int i = 0; i < n; ++i) a.next(c[size_t(i)], a.conj(wrap ^ 1, up[size_t(i)]));
    a.bad(equals(a, c, (uint64_t(1) << n) - 1));
    return a;
}

// Shift registers of n bits fed by an input; unsafe: one fills with ones
// (depth n); safe: two fed alike never differ.
Aig shift(int n, bool safe) {
    Aig a;
    const uint32_t in = a.input();
    std::vector<uint32_t> r, q;
    for (int i = 0; i < n; ++i) r.push_back(a.latch()), q.push_back(safe ? a.latch() : 0);
    for (int i = 0; i < n; ++i) {
        a.next(r[size_t(i)], i == 0 ? in : r[size_t(i) - 1]);
        if (safe) a.next(q[size_t(i)], i == 0 ? in : q[size_t(i) - 1]);
    }
    if (safe) {
        std::vector<uint32_t> differ;
        for (int i = 0; i < n; ++i) differ.push_back(a.exor(r[size_t(i)], q[size_t(i)]));
        a.bad(a.any(differ));
    } else {
        a.bad(a.all(r));
    }
    return a;
}

// A round-robin arbiter of n clients: a one-hot token turns every step,
// and a client that requests while it holds the token is granted (the
// grant registered).  Safe: never two grants.  Unsafe: client 0 also takes
// the grant while the token is with client n - 1 (first at depth n).
Aig arbiter(int n, bool safe) {
    Aig a;
    std::vector<uint32_t> req, token, grant;
    for (int i = 0; i < n; ++i) req.push_back(a.input());
    for (int i = 0; i < n; ++i) token.push_back(a.latch(i == 0 ? 1 : 0));
    for (int i = 0; i < n; ++i) grant.push_back(a.latch());
    for (int i = 0; i < n; ++i) {
        a.next(token[size_t(i)], token[size_t((i + n - 1) % n)]);
        uint32_t mine = token[size_t(i)];
        if (!safe && i == 0) mine = a.disj(mine, token[size_t(n - 1)]);
        a.next(grant[size_t(i)], a.conj(mine, req[size_t(i)]));
    }
    a.bad(a.twoOrMore(grant));
    return a;
}

// A token ring of n stations: a one-hot token moves on when the pass input
// is 1.  Safe: always exactly one token.  Unsafe: station n/2 keeps a copy
// when the copy input is 1 (first two tokens at depth n/2 + 1).
Aig ring(int n, bool safe) {
    Aig a;
    const uint32_t pass = a.input(), copy = a.input();
    std::vector<uint32_t> t;
    for (int i = 0; i < n; ++i) t.push_back(a.latch(i == 0 ? 1 : 0));
    const int k = n / 2;
    for (int i = 0; i < n; ++i) {
        const uint32_t from = t[size_t((i + n - 1) % n)];
        uint32_t keep = a.conj(pass ^ 1, t[size_t(i)]);
        if (!safe && i == k) keep = a.disj(keep, a.all({pass, copy, t[size_t(i)]}));
        a.next(t[size_t(i)], a.disj(keep, a.conj(pass, from)));
    }
    a.bad(a.disj(a.any(t) ^ 1, a.twoOrMore(t)));
    return a;
}

// A FIFO of 2^k entries of w bits: write and read pointers, a count, and
// the entries; push (with data) and pop as inputs.  Safe: a push while
// full is refused, and the count never passes 2^k.  Unsafe: a push while
// full is taken (first past capacity at depth 2^k + 1).
Aig fifo(int k, int w, bool safe) {
    Aig a;
    const uint32_t push = a.input(), pop = a.input();
    std::vector<uint32_t> data;
    for (int j = 0; j < w; ++j) data.push_back(a.input());
    std::vector<uint32_t> wr, rd, count;
    for (int i = 0; i < k; ++i) wr.push_back(a.latch()), rd.push_back(a.latch());
    for (int i = 0; i <= k; ++i) count.push_back(a.latch());
    const int entries = 1 << k;
    std::vector<std::vector<uint32_t>> mem(static_cast<size_t>(entries));
    for (auto &e : mem)
        for (int j = 0; j < w; ++j) e.push_back(a.latch());
    const uint32_t full = equals(a, count, uint64_t(entries)), empty = equals(a, count, 0);
    const uint32_t doPush = safe ? a.conj(push, full ^ 1) : push;
    const uint32_t doPop = a.all({pop, empty ^ 1, doPush ^ 1});
    const std::vector<uint32_t> wr1 = increment(a, wr, doPush), rd1 = increment(a, rd, doPop);
    const std::vector<uint32_t> up = increment(a, count, doPush);
    // count - 1 as count + (all ones).
    std::vector<uint32_t> down;
    uint32_t carry = 0;
    for (const uint32_t b : count) {
        down.push_back(a.exor(a.exor(b, 1), carry));
        carry = a.disj(b, carry);
    }
    for (int i = 0; i < k; ++i) a.next(wr[size_t(i)], wr1[size_t(i)]), a.next(rd[size_t(i)], rd1[size_t(i)]);
    for (int i = 0; i <= k; ++i) a.next(count[size_t(i)], a.mux(doPop, down[size_t(i)], up[size_t(i)]));
    for (int e = 0; e < entries; ++e) {
        const uint32_t here = a.conj(doPush, equals(a, wr, uint64_t(e)));
        for (int j = 0; j < w; ++j)
            a.next(mem[size_t(e)][size_t(j)], a.mux(here, data[size_t(j)], mem[size_t(e)][size_t(j)]));
    }
    // Past capacity: above 2^k.
    std::vector<uint32_t> above;
    for (int i = 0; i <= k; ++i)
        if (i < k) above.push_back(a.conj(count[size_t(k)], count[size_t(i)]));
    a.bad(a.any(above));
    return a;
}

// Combinational: n-bit products a * b and b * a (safe: equal), or a + b
// against b + a with the carry into bit n/2 dropped on one side (unsafe).
std::vector<uint32_t> multiply(Aig &g, const std::vector<uint32_t> &x, const std::vector<uint32_t> &y) {
    const size_t n = x.size();
    std::vector<uint32_t> sum(2 * n, 0);
    for (size_t i = 0; i < n; ++i) {
        uint32_t carry = 0;
        for (size_t j = 0; j < n; ++j) {
            const uint32_t p = g.conj(x[i], y[j]), s = sum[i + j];
            sum[i + j] = g.exor(g.exor(s, p), carry);
            carry = g.disj(g.conj(s, p), g.conj(carry, g.exor(s, p)));
        }
        sum[i + n] = carry;
    }
    return sum;
}

std::vector<uint32_t> add(Aig &g, const std::vector<uint32_t> &x, const std::vector<uint32_t> &y, int drop) {
    std::vector<uint32_t> s;
    uint32_t carry = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (int(i) == drop) carry = 0;
        s.push_back(g.exor(g.exor(x[i], y[i]), carry));
        carry = g.disj(g.conj(x[i], y[i]), g.conj(carry, g.exor(x[i], y[i])));
    }
    return s;
}

Aig arithmetic(int n, bool multiplier, bool safe) {
    Aig g;
    std::vector<uint32_t> x, y;
    for (int i = 0; i < n; ++i) x.push_back(g.input());
    for (int i = 0; i < n; ++i) y.push_back(g.input());
    const std::vector<uint32_t> p = multiplier ? multiply(g, x, y) : add(g, x, y, -1);
    const std::vector<uint32_t> q = multiplier ? multiply(g, y, x) : add(g, y, x, safe ? -1 : n / 2);
    std::vector<uint32_t> differ;
    for (size_t i = 0; i < p.size(); ++i) differ.push_back(g.exor(p[i], q[i]));
    g.bad(g.any(differ));
    return g;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorle-bench-check-models DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::FILE *manifest = std::fopen((dir + "/manifest.txt").c_str(), "w");
    if (manifest == nullptr) {
        std::perror(dir.c_str());
        return 1;
    }
    int failures = 0;
    const auto emit = [&](const std::string &name, const Aig &a, bool safe, long depth) {
        if (!a.write(dir + "/" + name + ".aig")) ++failures;
        std::fprintf(manifest, "%s %d %ld\n", name.c_str(), safe ? 0 : 1, safe ? -1L : depth);
    };
    for (const int n : {4, 8, 10, 12, 14, 16, 20}) {
        emit("counter-" + std::to_string(n), counter(n, false), false, (1L << n) - 1);
        emit("counter-safe-" + std::to_string(n), counter(n, true), true, -1);
    }
    for (const int n : {8, 32, 128, 512}) {
        emit("shift-" + std::to_string(n), shift(n, false), false, n);
        emit("shift-pair-" + std::to_string(n), shift(n, true), true, -1);
    }
    for (const int n : {4, 8, 16, 32, 64, 128}) {
        emit("arbiter-" + std::to_string(n), arbiter(n, true), true, -1);
        emit("arbiter-bug-" + std::to_string(n), arbiter(n, false), false, n);
    }
    for (const int n : {4, 16, 64, 256}) {
        emit("ring-" + std::to_string(n), ring(n, true), true, -1);
        emit("ring-bug-" + std::to_string(n), ring(n, false), false, n / 2 + 1);
    }
    for (const auto &[k, w] : std::vector<std::pair<int, int>>{{2, 2}, {3, 4}, {4, 4}, {5, 8}, {6, 8}}) {
        const std::string size = std::to_string(k) + "-" + std::to_string(w);
        emit("fifo-" + size, fifo(k, w, true), true, -1);
        emit("fifo-bug-" + size, fifo(k, w, false), false, (1L << k) + 1);
    }
    for (const int n : {4, 8, 10, 12}) emit("mult-" + std::to_string(n), arithmetic(n, true, true), true, -1);
    for (const int n : {8, 32, 128}) {
        emit("adder-" + std::to_string(n), arithmetic(n, false, true), true, -1);
        emit("adder-bug-" + std::to_string(n), arithmetic(n, false, false), false, 0);
    }
    std::fclose(manifest);
    return failures == 0 ? 0 : 1;
}
