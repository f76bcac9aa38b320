// reduce.cpp -- the preprocessing of a model before reachability: ternary
// simulation from the initial states with every input unknown until the
// latches' values stop changing (a latch that keeps one value throughout
// is that constant), structural hashing with those constants, merging of
// latches of one reset whose next states hash alike (repeated, as one
// merge can make other next states alike), and the cone of influence of
// the properties and constraints.  Its work is bounded: the simulation
// gives up after a number of node evaluations, leaving every latch as it
// is.
#include "reduce.hpp"

#include <algorithm>
#include <unordered_map>

#include "strash.hpp"

namespace zorle::tools::check {

namespace {

// Ternary values: 0, 1 and unknown.
constexpr uint8_t kZero = 0, kOne = 1, kX = 2;

uint8_t tand(uint8_t a, uint8_t b) {
    if (a == kZero || b == kZero) return kZero;
    if (a == kOne && b == kOne) return kOne;
    return kX;
}
uint8_t tlit(const std::vector<uint8_t> &v, Lit l) {
    const uint8_t x = v[nodeOf(l)];
    return x == kX ? kX : static_cast<uint8_t>(x ^ (l & 1));
}

// Per latch: kZero or kOne when it is constant from its reset on, else kX.
std::vector<uint8_t> constantLatches(const Net &net) {
    std::vector<uint8_t> v(net.size(), kX);
    v[0] = kZero;
    for (uint32_t i = 0; i < net.nlatches; ++i)
        v[net.firstLatch() + i] = net.reset[i] == kResetFree ? kX : net.reset[i];
    const uint64_t work = uint64_t(net.size()) + 1;
    const uint64_t rounds = std::min<uint64_t>(net.nlatches + 2, std::max<uint64_t>(4, 50000000 / work));
    for (uint64_t r = 0; r < rounds; ++r) {
        for (uint32_t g = 0; g < net.gates(); ++g)
            v[net.firstAnd() + g] = tand(tlit(v, net.and0[g]), tlit(v, net.and1[g]));
        bool changed = false;
        for (uint32_t i = 0; i < net.nlatches; ++i) {
            uint8_t &x = v[net.firstLatch() + i];
            const uint8_t n = tlit(v, net.next[i]);
            if (x != kX && n != x) {
                x = kX;
                changed = true;
            }
        }
        if (!changed) {
            std::vector<uint8_t> out(net.nlatches);
            for (uint32_t i = 0; i < net.nlatches; ++i) out[i] = v[net.firstLatch() + i];
            return out;
        }
    }
    return std::vector<uint8_t>(net.nlatches, kX);
}

// The net hashed into g with each latch leaf replaced by sub[latch]: the
// literals of every node.
std::vector<Lit> hashed(Strash &g, const Net &net, const std::vector<Lit> &leaves) {
    std::vector<Lit> lit(net.size(), 0);
    for (uint32_t n = 1; n < net.firstAnd(); ++n) lit[n] = leaves[n];
    const auto of = [&](Lit l) { return lit[nodeOf(l)] ^ (l & 1); };
    for (uint32_t k = 0; k < net.gates(); ++k) lit[net.firstAnd() + k] = g.conj(of(net.and0[k]), of(net.and1[k]));
    return lit;
}

// The latches (as indices) in the cone of roots, sorted.
std::vector<uint32_t> coneLatches(const Net &net, const std::vector<Lit> &roots, std::vector<uint8_t> &seen,
                                  std::vector<uint32_t> &stack) {
    std::fill(seen.begin(), seen.end(), 0);
    std::vector<uint32_t> latches;
    for (const Lit r : roots) stack.push_back(nodeOf(r));
    while (!stack.empty()) {
        const uint32_t n = stack.back();
        stack.pop_back();
        if (n == 0 || seen[n] != 0) continue;
        seen[n] = 1;
        if (net.isAnd(n)) {
            stack.push_back(nodeOf(net.and0[n - net.firstAnd()]));
            stack.push_back(nodeOf(net.and1[n - net.firstAnd()]));
        } else if (net.isLatch(n)) {
            latches.push_back(n - net.firstLatch());
            stack.push_back(nodeOf(net.next[n - net.firstLatch()]));
        }
    }
    std::sort(latches.begin(), latches.end());
    return latches;
}

} // namespace

std::vector<std::vector<uint32_t>> latchCones(const Net &net) {
    std::vector<uint8_t> seen(net.size(), 0);
    std::vector<uint32_t> stack;
    std::vector<std::vector<uint32_t>> cones;
    for (const Lit p : net.properties) {
        std::vector<Lit> roots(net.constraints);
        roots.push_back(p);
        cones.push_back(coneLatches(net, roots, seen, stack));
    }
    return cones;
}

Reduced reduce(const Net &net, const std::vector<uint32_t> &properties) {
    Reduced r;
    r.fate.assign(net.nlatches, kKept);
    // Constant latches.
    const std::vector<uint8_t> constant = constantLatches(net);
    std::vector<Lit> leaves(net.firstAnd(), 0);
    for (uint32_t n = 1; n < net.firstAnd(); ++n) leaves[n] = 2 * n;
    for (uint32_t i = 0; i < net.nlatches; ++i) {
        if (constant[i] == kX) continue;
        leaves[net.firstLatch() + i] = constant[i];
        r.fate[i] = constant[i] == kOne ? kConstant1 : kConstant0;
        ++r.constants;
    }
    // Duplicates: same reset, same next state once hashed; the first of
    // each group stays.  Latches that start with a partner stay apart.
    std::vector<uint8_t> paired(net.nlatches, 0);
    for (const auto &[i, j] : net.sameStart) paired[i] = paired[j] = 1;
    std::vector<Lit> lit;
    for (int pass = 0; pass < 16; ++pass) {
        Strash g;
        for (uint32_t n = 1; n < net.firstAnd(); ++n) g.leaf();
        lit = hashed(g, net, leaves);
        std::unordered_map<uint64_t, uint32_t> first;
        bool merged = false;
        for (uint32_t i = 0; i < net.nlatches; ++i) {
            if (r.fate[i] != kKept || net.reset[i] == kResetFree || paired[i] != 0) continue;
            const Lit next = lit[nodeOf(net.next[i])] ^ (net.next[i] & 1);
            const auto [it, fresh] = first.emplace(uint64_t(next) << 2 | net.reset[i], i);
            if (fresh) continue;
            r.fate[i] = it->second;
            leaves[net.firstLatch() + i] = 2 * (net.firstLatch() + it->second);
            ++r.duplicates;
            merged = true;
        }
        if (!merged) break;
    }
    // The hashed graph once more, and the cone of the properties.
    Strash g;
    for (uint32_t n = 1; n < net.firstAnd(); ++n) g.leaf();
    lit = hashed(g, net, leaves);
    const auto of = [&](Lit l) { return lit[nodeOf(l)] ^ (l & 1); };
    std::vector<uint8_t> seen(g.size(), 0);
    std::vector<uint32_t> stack;
    for (const uint32_t p : properties) stack.push_back(of(net.properties[p]) >> 1);
    for (const Lit c : net.constraints) stack.push_back(of(c) >> 1);
    while (!stack.empty()) {
        const uint32_t n = stack.back();
        stack.pop_back();
        if (n == 0 || seen[n] != 0) continue;
        seen[n] = 1;
        if (g.isAnd(n)) {
            stack.push_back(g.fanin0(n) >> 1);
            stack.push_back(g.fanin1(n) >> 1);
        } else if (n >= net.firstLatch()) {
            stack.push_back(of(net.next[n - net.firstLatch()]) >> 1);
        }
    }
    // The smaller net: the inputs and latches met, then the gates met, in
    // the graph's order (each after its inputs).
    Net &s = r.net;
    std::vector<uint32_t> node(g.size(), 0);
    for (uint32_t i = 0; i < net.ninputs; ++i)
        if (seen[1 + i] != 0) {
            r.inputOf.push_back(i);
            s.inputNames.push_back(i < net.inputNames.size() ? net.inputNames[i] : std::string());
        }
    s.ninputs = static_cast<uint32_t>(r.inputOf.size());
    for (uint32_t k = 0; k < s.ninputs; ++k) node[1 + r.inputOf[k]] = 1 + k;
    for (uint32_t i = 0; i < net.nlatches; ++i) {
        if (r.fate[i] != kKept) continue;
        if (seen[net.firstLatch() + i] == 0) {
            r.fate[i] = kOutside;
            ++r.outside;
            continue;
        }
        node[net.firstLatch() + i] = s.firstLatch() + static_cast<uint32_t>(r.latchOf.size());
        r.latchOf.push_back(i);
    }
    s.nlatches = static_cast<uint32_t>(r.latchOf.size());
    const auto to = [&](Lit l) { return 2 * node[l >> 1] | (l & 1); };
    for (uint32_t n = 1; n < g.size(); ++n) {
        if (!g.isAnd(n) || seen[n] == 0) continue;
        node[n] = s.firstAnd() + s.gates();
        s.and0.push_back(to(g.fanin0(n)));
        s.and1.push_back(to(g.fanin1(n)));
    }
    for (const uint32_t i : r.latchOf) {
        s.next.push_back(to(of(net.next[i])));
        s.reset.push_back(net.reset[i]);
        s.latchNames.push_back(i < net.latchNames.size() ? net.latchNames[i] : std::string());
    }
    std::vector<uint32_t> placeOf(net.nlatches, UINT32_MAX);
    for (uint32_t k = 0; k < r.latchOf.size(); ++k) placeOf[r.latchOf[k]] = k;
    for (const auto &[i, j] : net.sameStart)
        if (placeOf[i] != UINT32_MAX && placeOf[j] != UINT32_MAX) s.sameStart.push_back({placeOf[i], placeOf[j]});
    for (const uint32_t p : properties) s.properties.push_back(to(of(net.properties[p])));
    for (const Lit c : net.constraints) s.constraints.push_back(to(of(c)));
    return r;
}

Trace expand(const Net &original, const Reduced &r, const Trace &t) {
    Trace o;
    o.length = t.length;
    o.initial.assign(original.nlatches, 0);
    std::vector<uint8_t> known(original.nlatches, 0);
    for (uint32_t k = 0; k < r.latchOf.size(); ++k) o.initial[r.latchOf[k]] = t.initial[k], known[r.latchOf[k]] = 1;
    for (uint32_t i = 0; i < original.nlatches; ++i) {
        if (known[i] != 0) continue;
        if (r.fate[i] == kConstant0 || r.fate[i] == kConstant1)
            o.initial[i] = r.fate[i] == kConstant1 ? 1 : 0;
        else if (original.reset[i] != kResetFree)
            o.initial[i] = original.reset[i];
    }
    // Duplicates start with the latch they follow (whose reset they share).
    for (uint32_t i = 0; i < original.nlatches; ++i)
        if (r.fate[i] < original.nlatches) o.initial[i] = o.initial[r.fate[i]];
    // Latches outside the cone that start with a partner take its value.
    for (const auto &[i, j] : original.sameStart) {
        if (known[i] == 0 && original.reset[i] == kResetFree)
            o.initial[i] = o.initial[j];
        else if (known[j] == 0 && original.reset[j] == kResetFree)
            o.initial[j] = o.initial[i];
    }
    o.inputs.assign(size_t(t.length) * original.ninputs, 0);
    const size_t ni = r.inputOf.size();
    for (uint32_t s = 0; s < t.length; ++s)
        for (size_t k = 0; k < ni; ++k) o.inputs[size_t(s) * original.ninputs + r.inputOf[k]] = t.inputs[s * ni + k];
    return o;
}

} // namespace zorle::tools::check
