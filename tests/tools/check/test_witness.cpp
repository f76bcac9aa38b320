// test_witness.cpp -- traces (zorle_trace_check, zorle_trace_write): wrong
// traces are refused with their reason, and the witness format.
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
using zt::parse;

// ---- the trace check -------------------------------------------------------------------------

TEST(CheckWitness, WrongTracesAreRefusedWithTheirReason) {
    // The latch resets to 0 and takes the input, so the bad signal l is 1 in a step when the input
    // was 1 in the step before.
    Aig a;
    const uint32_t in = a.input();
    const uint32_t l = a.latch(0);
    a.next(l, in);
    a.bad(l);
    a.constraint(a.disj(in, l)); // in must be 1 while l is 0
    const zt::Aiger m = parse(a.text());
    const auto check = [&](std::vector<uint8_t> initial, std::vector<uint8_t> inputs) {
        // With one input in the model, a trace has as many steps as it has input values. An
        // accepted trace gives the empty string, a refused one its reason.
        zorle_trace t{1, 1, uint32_t(inputs.size()), initial.data(), inputs.data()};
        char why[200];
        const int ok = zorle_trace_check(m.get(), 0, &t, why, sizeof why);
        return ok == 1 ? std::string() : std::string(why);
    };
    // Step 0 has in = 1 and l = 0; step 1 has l = 1, which meets the constraint without the input
    // and makes the property bad.
    EXPECT_EQ(check({0}, {1, 0}), "");
    EXPECT_NE(check({1}, {1, 0}).find("not at its reset"), std::string::npos);
    EXPECT_NE(check({0}, {1}).find("not true in the last step"), std::string::npos);
    // The property is not bad in the last step here either, but the reason given is the
    // constraint.
    EXPECT_NE(check({0}, {0, 0}).find("constraint 0 fails in step 0"), std::string::npos);
    // Traces that are not one for this model, and a property it lacks.
    uint8_t zero[] = {0, 0};
    // Two zero bytes are enough for the largest counts in the table: two steps of one input, or
    // two latches.
    const struct {
        zorle_trace t;
        uint32_t property;
        const char *why;
    } wrong[] = {
        {{1, 1, 0, zero, zero}, 0, "the trace has no step"},
        {{1, 1, 2, nullptr, zero}, 0, "the trace's values are missing (NULL)"},
        {{1, 1, 2, zero, nullptr}, 0, "the trace's values are missing (NULL)"},
        {{2, 1, 1, zero, zero}, 0, "the trace is for a model of 2 latches and 1 input"},
        {{1, 1, 1, zero, zero}, 1, "there is no property 1"},
    };
    for (const auto &w : wrong) {
        char why[200];
        EXPECT_EQ(zorle_trace_check(m.get(), w.property, &w.t, why, sizeof why), 0);
        EXPECT_STREQ(why, w.why);
    }

    // The witness format.
    uint8_t initial[] = {0}, inputs[] = {1, 0};
    const zorle_trace t{1, 1, 2, initial, inputs};
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    ASSERT_EQ(zorle_trace_write(out, 0, &t), 1);
    std::fclose(out);
    // In order: the status 1, the property b0, the latch's initial value, the input of step 0,
    // that of step 1, and the closing dot.
    EXPECT_EQ(std::string(text, size), "1\nb0\n0\n1\n0\n.\n");
    std::free(text);
}
} // namespace
