// reach.hpp -- symbolic forward reachability on a net, within a session,
// and the replay of a trace by simulation: the engine behind
// zorle_check_reach and the sequential side of zorle_check_equiv.
// Internal to the companion library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.hpp"
#include "session.hpp"
#include "zorle_check.h"

namespace zorle::tools::check {

struct Trace {
    uint32_t length = 0;
    std::vector<uint8_t> initial; // per latch
    std::vector<uint8_t> inputs;  // length * ninputs, step by step
};

struct PropertyOutcome {
    zorle_check_answer answer = ZORLE_CHECK_UNKNOWN;
    int32_t depth = -1;
    Trace trace;
};

struct ReachOutcome {
    std::vector<PropertyOutcome> properties;
    int32_t steps = 0;
    bool complete = false;
    double states = 0.0;
    double statesLog2 = 0.0;
    std::string message; // why the open properties are unknown
};

// Reachability of net's properties in session, the variables made in
// order (input and latch nodes, the first level first; a latch gets its
// present- and then its next-state variable).  With stopAtFirst the job
// ends at the first step where a property is violated.  Limits end it with
// the open properties unknown and the reason in message.  Every witness
// is replayed before it is handed out.
void reach(Session &session, const Net &net, const std::vector<uint32_t> &order, bool stopAtFirst, ReachOutcome &out);

// The inputs, then the latches, in the net's order.
std::vector<uint32_t> plainOrder(const Net &net);

// "" when the trace violates property p of net in its last step, every
// step valid and the initial values agreeing with the resets; else why
// not.
std::string replay(const Net &net, uint32_t property, const Trace &trace);

} // namespace zorle::tools::check
