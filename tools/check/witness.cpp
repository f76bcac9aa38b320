// witness.cpp -- traces: their replay on a model by simulation, their
// output in the competitions' witness format, and their release.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "counted.hpp"
#include "reach.hpp"

namespace zorle::tools::check {

// Returns an empty string when the trace holds, else a sentence naming the first fault found. The
// sizes are checked before anything is indexed, so the loops below can read initial and inputs
// without further bounds checks.
std::string replay(const Net &net, uint32_t property, const Trace &trace) {
    if (property >= net.properties.size()) return "there is no property " + std::to_string(property);
    if (trace.length == 0) return "the trace has no step";
    if (trace.initial.size() != net.nlatches) return "the trace's initial values are not one per latch";
    // Widened to size_t before multiplying, so that a long trace with many inputs does not wrap
    // around in 32 bits and match a wrong size.
    if (trace.inputs.size() != size_t(trace.length) * net.ninputs)
        return "the trace's inputs are not one per input and step";
    Simulator sim(net);
    for (uint32_t i = 0; i < net.nlatches; ++i) {
        const uint8_t v = trace.initial[i];
        if (v > 1) return "latch " + std::to_string(i) + " starts at a value other than 0 or 1";
        // A latch marked kResetFree may start at either 0 or 1; any other must start exactly at
        // its reset.
        if (net.reset[i] != kResetFree && v != net.reset[i])
            return "latch " + std::to_string(i) + " starts at " + std::to_string(v) + ", not at its reset";
        sim.latch(i) = v;
    }
    for (const auto &[i, j] : net.sameStart)
        if (trace.initial[i] != trace.initial[j])
            return "latches " + std::to_string(i) + " and " + std::to_string(j) + " start apart, not with one value";
    for (uint32_t step = 0; step < trace.length; ++step) {
        for (uint32_t i = 0; i < net.ninputs; ++i) {
            const uint8_t v = trace.inputs[size_t(step) * net.ninputs + i];
            if (v > 1) return "input " + std::to_string(i) + " has a value other than 0 or 1";
            sim.input(i) = v;
        }
        sim.evaluate();
        // Constraints are tested in every step, the last one included, and before the property, so
        // a trace that breaks one there is refused even if it reaches the property.
        for (size_t c = 0; c < net.constraints.size(); ++c)
            if ((sim.value(net.constraints[c]) & 1) == 0)
                return "invariant constraint " + std::to_string(c) + " fails in step " + std::to_string(step);
        // The property is tested in the last step only, and the simulator is not advanced past it:
        // with length 3, step() runs after steps 0 and 1, and the property is read in step 2.
        if (step + 1 == trace.length) {
            if ((sim.value(net.properties[property]) & 1) == 0)
                return "property " + std::to_string(property) + " is not true in the last step";
        } else {
            sim.step();
        }
    }
    return "";
}

} // namespace zorle::tools::check

using namespace zorle::tools::check;

extern "C" {

// Returns 1 if every write succeeded, else 0. For property 0, two latches at 0 and 1, and one
// input that is 1 then 0, the lines are "1", "b0", "01", "1", "0" and ".". The stream is left open
// and unflushed, so errors that show only on flushing are the caller's to catch.
ZORLE_CHECK_API int zorle_trace_write(FILE *out, uint32_t property, const zorle_trace *trace) {
    bool ok = std::fprintf(out, "1\nb%u\n", property) > 0;
    std::string line;
    line.reserve(std::max(trace->nlatches, trace->ninputs) + 1);
    for (uint32_t i = 0; i < trace->nlatches; ++i) line += trace->initial[i] != 0 ? '1' : '0';
    line += '\n';
    ok = ok && std::fputs(line.c_str(), out) >= 0;
    for (uint32_t s = 0; s < trace->length && ok; ++s) {
        line.clear();
        for (uint32_t i = 0; i < trace->ninputs; ++i)
            line += trace->inputs[size_t(s) * trace->ninputs + i] != 0 ? '1' : '0';
        line += '\n';
        ok = std::fputs(line.c_str(), out) >= 0;
    }
    ok = ok && std::fputs(".\n", out) >= 0;
    return ok && std::ferror(out) == 0 ? 1 : 0;
}

ZORLE_CHECK_API int zorle_trace_check(const zorle_aiger *model, uint32_t property, const zorle_trace *trace, char *why,
                                      size_t size) {
    std::string fault;
    try {
        Net net;
        if (!netOf(*model, net, fault)) {
            // The prefix also keeps fault from being empty, which would count as success below.
            fault = "the model is refused: " + fault;
        } else if (trace->nlatches != net.nlatches || trace->ninputs != net.ninputs) {
            fault = "the trace is for a model of " + zorle::tools::counted(trace->nlatches, "latch", "latches") +
                    " and " + zorle::tools::counted(trace->ninputs, "input");
        } else if ((trace->nlatches > 0 && trace->initial == nullptr) ||
                   (size_t(trace->length) * trace->ninputs > 0 && trace->inputs == nullptr)) {
            // NULL is accepted for an array that would hold no values, as for a model without
            // latches.
            fault = "the trace's values are missing (NULL)";
        } else {
            Trace t;
            t.length = trace->length;
            t.initial.assign(trace->initial, trace->initial + trace->nlatches);
            t.inputs.assign(trace->inputs, trace->inputs + size_t(trace->length) * trace->ninputs);
            fault = replay(net, property, t);
        }
    } catch (const std::bad_alloc &) {
        fault = "out of memory";
    }
    // A reason longer than the buffer is cut to fit and still terminated; on success the caller
    // gets an empty string.
    if (why != nullptr && size > 0) std::snprintf(why, size, "%s", fault.c_str());
    return fault.empty() ? 1 : 0;
}

// Frees the arrays but not the struct itself, which stays the caller's. Clearing it makes a second
// call harmless, as free ignores NULL.
ZORLE_CHECK_API void zorle_trace_free(zorle_trace *trace) {
    std::free(trace->initial);
    std::free(trace->inputs);
    *trace = zorle_trace{};
}

} // extern "C"
