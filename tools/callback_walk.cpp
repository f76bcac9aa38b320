// callback_walk.cpp -- what the walks that call back into the caller hold
// while they run: their functions, refreshed by every collection, and the
// name of the innermost walk, which keeps the order from changing.
#include "callback_walk.hpp"

#include <vector>

#include "cache.hpp"

namespace zorle::tools {

namespace {

std::vector<Zorle_Edge> walked;  // the functions of every walk in progress, outermost first
const char *innermost = nullptr; // the tool of the innermost walk

} // namespace

CallbackWalk::CallbackWalk(const char *tool, const Zorle_Edge *functions, int32_t n)
    : outer_(innermost), held_(walked.size()) {
    // The collection callback that refreshes them is in this run.
    (void)packageRun();
    for (int32_t i = 0; i < n; ++i)
        if (functions[i].node != nullptr) walked.push_back(functions[i]);
    innermost = tool;
}

CallbackWalk::~CallbackWalk() {
    walked.resize(held_);
    innermost = outer_;
}

const char *walkInProgress() noexcept { return innermost; }

void refreshWalked() noexcept {
    for (const Zorle_Edge f : walked) Zorle_Fresh(f);
}

} // namespace zorle::tools
