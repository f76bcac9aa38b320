// miter.cpp -- the structurally hashed miter of two combinational nets.
#include "miter.hpp"

namespace zorle::tools::check {

std::vector<Strash::Lit> hashNet(Strash &g, const Net &net, const std::vector<Strash::Lit> &inputs) {
    // Node 0 keeps literal 0, so its complemented literal maps to 1.
    std::vector<Strash::Lit> lit(net.size(), 0);
    for (uint32_t i = 0; i < net.ninputs; ++i) lit[1 + i] = inputs[i];
    // The low bit carries the complement over: if a node maps to 9, its complemented literal gives
    // 9 ^ 1 = 8.
    const auto of = [&](Lit l) { return lit[nodeOf(l)] ^ (l & 1); };
    // A gate's operands must come before it, since a later node would still read as 0.
    for (uint32_t k = 0; k < net.gates(); ++k) lit[net.firstAnd() + k] = g.conj(of(net.and0[k]), of(net.and1[k]));
    return lit;
}

Miter buildMiter(const Net &a, const Net &b, const std::vector<uint32_t> &inputOfB,
                 const std::vector<uint32_t> &outputOfA) {
    Miter m;
    m.ninputs = a.ninputs;
    std::vector<Strash::Lit> in(a.ninputs);
    // The leaves are made before any gate, which gives them the first nodes.
    for (uint32_t i = 0; i < a.ninputs; ++i) in[i] = m.graph.leaf();
    std::vector<Strash::Lit> inB(b.ninputs);
    for (uint32_t j = 0; j < b.ninputs; ++j) inB[j] = in[inputOfB[j]];
    const std::vector<Strash::Lit> la = hashNet(m.graph, a, in), lb = hashNet(m.graph, b, inB);
    const auto of = [](const std::vector<Strash::Lit> &lit, Lit l) { return lit[nodeOf(l)] ^ (l & 1); };
    // An output of b that outputOfA doesn't name gets no pair.
    for (uint32_t k = 0; k < a.outputs.size(); ++k)
        m.outputs.emplace_back(of(la, a.outputs[k]), of(lb, b.outputs[outputOfA[k]]));
    // Without constraints care stays at its initial 1.
    for (const Lit c : a.constraints) m.care = m.graph.conj(m.care, of(la, c));
    for (const Lit c : b.constraints) m.care = m.graph.conj(m.care, of(lb, c));
    return m;
}

} // namespace zorle::tools::check
