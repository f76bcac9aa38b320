// check.cpp -- the properties the BLIF fuzz target checks on every input.
#include "check.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "support/aiger.hpp"
#include "support/check_models.hpp"
#include "zorle_check.h"

namespace zfuzz {

namespace {

// A missing name array and a missing entry both read as "", so an unnamed signal equals one with
// an empty name.
std::string name(const char *const *names, uint32_t i) {
    return names != nullptr && names[i] != nullptr ? names[i] : "";
}

// Whether a and b (the same sizes) give the same outputs and next states
// for random inputs over a few steps from the same initial values.
std::string simulationDifference(const zorle_aiger &a, const zorle_aiger &b) {
    // The seed comes from the model's sizes alone, so a failing input gives the same simulation
    // again on replay.
    std::mt19937_64 rng(size_t(a.nands) * 31 + a.ninputs);
    zt::Stepper sa(a), sb(b);
    for (int run = 0; run < 16; ++run) {
        std::vector<uint8_t> la(a.nlatches), lb;
        // A reset of 0 or 1 is the start value; anything above 1 leaves the latch free and draws a
        // random bit. Both models then start from this one vector.
        for (uint32_t i = 0; i < a.nlatches; ++i)
            la[i] = a.latches[i].reset <= 1 ? uint8_t(a.latches[i].reset) : uint8_t(rng() & 1);
        lb = la;
        for (int step = 0; step < 4; ++step) {
            std::vector<uint8_t> in(a.ninputs);
            for (auto &x : in) x = rng() & 1;
            sa.evaluate(la, in);
            sb.evaluate(lb, in);
            // Outputs are compared by position under the current state, before the latches
            // advance. The loop uses a's counts to index b, hence the need for equal sizes.
            for (uint32_t k = 0; k < a.noutputs; ++k)
                if (sa.lit(a.outputs[k]) != sb.lit(b.outputs[k])) return "output " + std::to_string(k) + " differs";
            la = sa.next();
            lb = sb.next();
            if (la != lb) return "the next states differ";
        }
    }
    return "";
}

} // namespace

// A refused input is checked only for its message. An accepted one is written as BLIF, read back
// and compared by counts, names, resets and finally behaviour, since the gates themselves may be
// structured differently.
std::string checkBlif(const uint8_t *data, size_t size, BlifOutcome *outcome) {
    zorle_aiger_error error;
    const zt::Aiger m(zorle_model_parse(data, size, "fuzz", &error));
    if (m == nullptr) {
        if (outcome != nullptr) *outcome = BlifOutcome::Refused;
        const std::string place = error.line > 0 ? "fuzz:" + std::to_string(error.line) + ": " : "fuzz";
        if (std::strncmp(error.message, place.c_str(), place.size()) != 0 ||
            std::strlen(error.message) <= place.size() + 2)
            return std::string("a message that does not name its place ") + place + ": " + error.message;
        // Counting starts at 1, so "a\nb" has 2 lines and an error just after a final newline is
        // still in range.
        size_t lines = 1;
        for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
        if (error.line > int64_t(lines))
            return "a refusal at line " + std::to_string(error.line) + " of " + std::to_string(lines);
        return "";
    }
    if (outcome != nullptr) *outcome = m->nlatches > 0 ? BlifOutcome::Sequential : BlifOutcome::Combinational;
    std::string fault = zt::aigerOrderFault(*m);
    if (!fault.empty()) return fault;
    // Models with bad-state literals or constraints get no round trip, only the order check above.
    if (m->nbad > 0 || m->nconstraints > 0) return "";
    char *text = nullptr;
    size_t length = 0;
    std::FILE *f = open_memstream(&text, &length);
    const int wrote = zorle_model_write_blif(f, m.get(), "fuzz", &error);
    // The stream sets text and length for good only when closed, so the copy comes after fclose
    // and before free.
    std::fclose(f);
    const std::string blif(text, length);
    std::free(text);
    if (wrote == 0) {
        // These refusals concern names that BLIF cannot carry and are accepted. They are
        // recognised by wording, so rewording the writer's messages turns them into faults here.
        const std::string why = error.message;
        if (why.find("two outputs are called") != std::string::npos ||
            why.find("has the name of another signal") != std::string::npos ||
            why.find("two signals are called") != std::string::npos ||
            why.find("cannot hold in a name") != std::string::npos)
            return "";
        return "the BLIF writer refused a model read: " + why;
    }
    const zt::Aiger back(zorle_model_parse(blif.data(), blif.size(), "written", &error));
    if (back == nullptr) return std::string("the BLIF written does not read back: ") + error.message + "\n" + blif;
    // The loops below and the simulation index both models with the counts of m, so this test must
    // come first.
    if (back->ninputs != m->ninputs || back->nlatches != m->nlatches || back->noutputs != m->noutputs)
        return "the BLIF written reads back with other counts";
    for (uint32_t i = 0; i < m->ninputs; ++i)
        if (name(back->input_names, i) != name(m->input_names, i)) return "an input's name changed";
    for (uint32_t i = 0; i < m->nlatches; ++i) {
        if (name(back->latch_names, i) != name(m->latch_names, i)) return "a latch's name changed";
        // Free resets need not be the same number: 2 against 6 passes, while 0 against 1 or 0
        // against 6 is a change.
        const bool freeA = m->latches[i].reset > 1, freeB = back->latches[i].reset > 1;
        if (freeA != freeB || (!freeA && m->latches[i].reset != back->latches[i].reset))
            return "a latch's reset changed";
    }
    for (uint32_t k = 0; k < m->noutputs; ++k)
        if (name(back->output_names, k) != name(m->output_names, k)) return "an output's name changed";
    return simulationDifference(*m, *back);
}

} // namespace zfuzz
