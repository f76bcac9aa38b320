// check_jobs.hpp -- what the tests of the checking jobs share: the C
// jobs' results released by their destructors, a parser that reports its
// refusal, the replay of every witness of a result, a netlist's outputs
// under given inputs, the counter models, a job's progress captured and
// the figures read from it, and a fixture with a folder of its own for
// model files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/aiger.hpp"
#include "support/check_models.hpp"
#include "zorle_check.h"

namespace zt {

struct Reach {
    zorle_reach_result r{};
    int ran = 0;
    Reach(const zorle_aiger &m, const zorle_check_options *o = nullptr) { ran = zorle_check_reach(&m, o, &r); }
    ~Reach() { zorle_reach_result_free(&r); }
    Reach(const Reach &) = delete;
    Reach &operator=(const Reach &) = delete;
    const zorle_property_result &operator[](uint32_t p) const { return r.properties[p]; }
};

inline zt::Aiger parse(const std::string &text) {
    zorle_aiger_error error;
    zt::Aiger m = zt::parseAiger(text, &error);
    EXPECT_NE(m, nullptr) << error.message << "\n" << text;
    return m;
}

// Every unsafe answer's witness replays on the model by the test's own
// simulation, and has the length its depth says.
inline void expectWitnessesReplay(const zorle_aiger &m, const Reach &r) {
    for (uint32_t p = 0; p < r.r.nproperties; ++p) {
        if (r[p].answer != ZORLE_CHECK_UNSAFE) continue;
        EXPECT_EQ(r[p].witness.length, uint32_t(r[p].depth) + 1) << "property " << p;
        EXPECT_EQ(zt::traceFault(m, p, r[p].witness), "") << "property " << p;
    }
}

struct Equiv {
    zorle_equiv_result r{};
    int ran = 0;
    Equiv(const zorle_aiger &a, const zorle_aiger &b, bool byPosition = false, const zorle_check_options *o = nullptr) {
        ran = zorle_check_equiv(&a, &b, byPosition ? 1 : 0, o, &r);
    }
    ~Equiv() { zorle_equiv_result_free(&r); }
    Equiv(const Equiv &) = delete;
    Equiv &operator=(const Equiv &) = delete;
};

// A counter of n bits from 0, counting up when its enable input is 1 (or
// always, without one) and wrapping to 0 after modulus - 1 (0: after
// 2^n - 1); one property per target value: the counter holds it.
// A combinational netlist's outputs under the inputs.
inline std::vector<uint8_t> outputsOf(const zorle_aiger &m, const std::vector<uint8_t> &inputs) {
    Stepper s(m);
    s.evaluate({}, inputs);
    std::vector<uint8_t> out;
    for (uint32_t k = 0; k < m.noutputs; ++k) out.push_back(s.lit(m.outputs[k]));
    return out;
}

// What a job printed as progress.
struct Captured {
    char *text = nullptr;
    size_t size = 0;
    std::FILE *f = open_memstream(&text, &size);
    ~Captured() {
        if (f != nullptr) std::fclose(f);
        std::free(text);
    }
    Captured() = default;
    Captured(const Captured &) = delete;
    Captured &operator=(const Captured &) = delete;
    std::string str() {
        std::fflush(f);
        return std::string(text, size);
    }
    // A job's defaults, its progress written here, within timeout seconds
    // when given.
    zorle_check_options options(double timeout = 0) const {
        zorle_check_options o;
        zorle_check_defaults(&o);
        o.progress = f;
        if (timeout > 0) o.timeout = timeout;
        return o;
    }
};

// The number printed before word in text ("12 cut points"), or -1.
inline long countBefore(const std::string &text, const std::string &word) {
    for (size_t at = text.find(" " + word); at != std::string::npos; at = text.find(" " + word, at + 1)) {
        size_t from = at;
        while (from > 0 && text[from - 1] >= '0' && text[from - 1] <= '9') --from;
        if (from < at) return std::stol(text.substr(from, at - from));
    }
    return -1;
}

inline std::string counter(int n, uint64_t modulus, const std::vector<uint64_t> &targets, bool enable) {
    Aig a;
    const uint32_t en = enable ? a.input("en") : 1;
    std::vector<uint32_t> bits;
    for (int i = 0; i < n; ++i) bits.push_back(a.latch(0, "c" + std::to_string(i)));
    const auto equals = [&](uint64_t value) {
        std::vector<uint32_t> lits;
        for (int i = 0; i < n; ++i) lits.push_back(bits[size_t(i)] ^ ((value >> i) & 1 ? 0u : 1u));
        return a.all(lits);
    };
    // Without a modulus below 2^n the counter wraps by itself.
    const uint32_t wrap = modulus == 0 || modulus >> n != 0 ? 0 : a.conj(en, equals(modulus - 1));
    uint32_t carry = en;
    for (int i = 0; i < n; ++i) {
        a.next(bits[size_t(i)], a.conj(wrap ^ 1, a.exor(bits[size_t(i)], carry)));
        carry = a.conj(carry, bits[size_t(i)]);
    }
    for (const uint64_t t : targets) a.bad(equals(t));
    return a.text();
}

// An ISCAS-85 circuit shipped in data/circuits/ (ZORLE_CIRCUITS_DIR).
inline std::string circuitPath(const std::string &name) {
    return std::string(ZORLE_CIRCUITS_DIR) + "/" + name + ".bench";
}

// A folder of its own for the model files a test writes.
class TempFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zorle-check-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string file(const std::string &name, const std::string &text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir_;
};

} // namespace zt
