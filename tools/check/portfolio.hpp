// portfolio.hpp -- the checking of a net's properties as a job runs it:
// the properties grouped by their cones of influence, each group's model
// made smaller (reduce.hpp), then the BDD reachability in this thread and
// bounded model checking in another, side by side, the first answer taken
// and the other engine stopped.  Every witness is carried back to the
// original net and replayed there.  Internal to the model checker.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reach.hpp"
#include "reduce.hpp"
#include "zorle_check.h"

namespace zorle::tools::check {

struct CheckOutcome {
    std::vector<PropertyOutcome> properties; // witnesses in terms of the original net
    std::vector<std::string> engines;        // per property: "bdd", "bmc", "sweep" or ""
    int32_t steps = 0;                       // images of the BDD engine, the most of any group
    bool complete = false;                   // every group's reachable states found
    double states = 0.0, statesLog2 = 0.0;   // the reached states of the largest group's model
    int64_t peakNodes = 0;
    std::string message; // why answers are unknown
    uint32_t groups = 0, constants = 0, duplicates = 0, outside = 0;
};

// The variable order of a group's smaller model for the BDD engine.
using OrderOf = std::function<std::vector<uint32_t>(const Reduced &)>;

// Checks every property of net within o's limits (the job started at
// start) with o's engines and preprocessing.
void checkNet(const Net &net, const zorle_check_options &o, double start, bool stopAtFirst, const OrderOf &orderOf,
              CheckOutcome &out);

} // namespace zorle::tools::check
