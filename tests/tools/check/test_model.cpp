// test_model.cpp -- models for the checking jobs (zorle_model_read):
// netlists and AIGER files load as models, loading failures name their
// place, and netlists with DFF gates load with their latches.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/aiger.hpp"
#include "support/check_jobs.hpp"
#include "support/check_models.hpp"
#include "zorle_check.hpp"
#include "zorle_tools.h"

namespace {

using zt::Aig;
using zt::counter;
using zt::Equiv;
using zt::expectWitnessesReplay;
using zt::parse;
using zt::Reach;

class CheckModel : public zt::TempFiles {};

TEST_F(CheckModel, NetlistsAndAigerFilesLoadAsModels) {
    const std::string bench = file("m.bench", "INPUT(a)\nINPUT(b)\nOUTPUT(y)\nOUTPUT(z)\n"
                                              "y = xor(a, b)\nz = and(a, b, y)\n");
    zorle_aiger_error error;
    const zt::Aiger m(zorle_model_read(bench.c_str(), &error));
    ASSERT_NE(m, nullptr) << error.message;
    EXPECT_EQ(m->ninputs, 2u);
    EXPECT_EQ(m->nlatches, 0u);
    ASSERT_EQ(m->noutputs, 2u);
    EXPECT_STREQ(m->input_names[1], "b");
    EXPECT_STREQ(m->output_names[0], "y");
    // The outputs are the properties: y can be 1, z (a and b and a xor b)
    // cannot.
    const Reach r(*m);
    EXPECT_EQ(r[0].answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(r[1].answer, ZORLE_CHECK_SAFE);
    expectWitnessesReplay(*m, r);
    // The model writes as AIGER and reads back.
    EXPECT_NE(zt::parseAiger(zt::writeAiger(*m, ZORLE_AIGER_BINARY)), nullptr);

    const std::string aag = file("m.aag", counter(3, 8, {5}, false));
    const zt::Aiger c(zorle_model_read(aag.c_str(), &error));
    ASSERT_NE(c, nullptr) << error.message;
    EXPECT_EQ(c->nlatches, 3u);
}

TEST_F(CheckModel, LoadingFailuresNameTheirPlace) {
    zorle_aiger_error error;
    const std::string bench = file("bad.bench", "INPUT(a)\nOUTPUT(y)\ny = frob(a)\n");
    EXPECT_EQ(zorle_model_read(bench.c_str(), &error), nullptr);
    EXPECT_EQ(error.line, 3);
    EXPECT_NE(std::string(error.message).find("bad.bench:3:"), std::string::npos) << error.message;
    const std::string aag = file("bad.aag", "aag 1 1 0 1 0\n2\n4\n");
    EXPECT_EQ(zorle_model_read(aag.c_str(), &error), nullptr);
    EXPECT_NE(std::string(error.message).find("bad.aag:3:"), std::string::npos) << error.message;
    EXPECT_EQ(zorle_model_read(dir_.c_str(), &error), nullptr);
    EXPECT_NE(std::string(error.message).find("is a directory"), std::string::npos) << error.message;
    EXPECT_EQ(zorle_model_read((dir_ + "/none").c_str(), &error), nullptr);
    EXPECT_NE(std::string(error.message).find("cannot open"), std::string::npos) << error.message;
}

// A netlist with DFF gates is a model with latches (reset 0), its outputs
// the properties: a three-bit counter with an enable raises its output at
// five.
TEST_F(CheckModel, SequentialNetlistsLoadWithTheirLatches) {
    const std::string bench = file("count.bench", "INPUT(en)\nOUTPUT(five)\n"
                                                  "c0 = DFF(n0)\nc1 = DFF(n1)\nc2 = DFF(n2)\n"
                                                  "n0 = xor(c0, en)\nk0 = and(c0, en)\n"
                                                  "n1 = xor(c1, k0)\nk1 = and(c1, k0)\n"
                                                  "n2 = xor(c2, k1)\nnc1 = not(c1)\n"
                                                  "five = and(c0, nc1, c2)\n");
    zorle_aiger_error error;
    const zt::Aiger m(zorle_model_read(bench.c_str(), &error));
    ASSERT_NE(m, nullptr) << error.message;
    ASSERT_EQ(m->nlatches, 3u);
    EXPECT_STREQ(m->latch_names[2], "c2");
    EXPECT_EQ(m->latches[0].reset, 0u);
    const Reach r(*m);
    ASSERT_EQ(r.ran, 1) << r.r.message;
    EXPECT_EQ(r[0].answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(r[0].depth, 5);
    EXPECT_EQ(zt::explicitSearch(*m).depth[0], 5);
    expectWitnessesReplay(*m, r);
    // The same counter made as an AIGER model is sequentially equivalent
    // to it; one whose output rises at six first differs at step 5.
    const auto aigerCounter = [](uint32_t at) {
        Aig a;
        const uint32_t en = a.input("en");
        std::vector<uint32_t> c;
        for (int i = 0; i < 3; ++i) c.push_back(a.latch(0));
        uint32_t carry = en;
        for (int i = 0; i < 3; ++i) {
            a.next(c[size_t(i)], a.exor(c[size_t(i)], carry));
            carry = a.conj(carry, c[size_t(i)]);
        }
        a.output(a.all({c[0] ^ (at & 1 ? 0u : 1u), c[1] ^ (at & 2 ? 0u : 1u), c[2] ^ (at & 4 ? 0u : 1u)}), "five");
        return a.text();
    };
    const zt::Aiger same = parse(aigerCounter(5)), six = parse(aigerCounter(6));
    const Equiv e(*m, *same);
    ASSERT_EQ(e.ran, 1) << e.r.message;
    EXPECT_EQ(e.r.answer, ZORLE_CHECK_SAFE);
    const Equiv f(*m, *six);
    ASSERT_EQ(f.ran, 1) << f.r.message;
    EXPECT_EQ(f.r.answer, ZORLE_CHECK_UNSAFE);
    EXPECT_EQ(f.r.depth, 5);
}
} // namespace
