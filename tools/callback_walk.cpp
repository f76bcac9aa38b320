// callback_walk.cpp -- what the walks that call back into the caller hold
// while they run: their functions, refreshed by every collection, and the
// innermost walk, whose presence keeps the order from changing.
#include "callback_walk.hpp"

#include "ops/cache.hpp"

namespace zorle::tools {

namespace {

const CallbackWalk *innermost = nullptr; // the walks in progress, innermost first

} // namespace

CallbackWalk::CallbackWalk(const char *tool, const Zorle_Edge *functions, int32_t n)
    : tool_(tool), functions_(functions), n_(n), outer_(innermost) {
    // The collection callback that refreshes them is in this run.
    (void)packageRun();
    innermost = this;
}

CallbackWalk::~CallbackWalk() { innermost = outer_; }

void CallbackWalk::refresh() const noexcept {
    for (const CallbackWalk *w = this; w != nullptr; w = w->outer_)
        for (int32_t i = 0; i < w->n_; ++i)
            if (w->functions_[i].node != nullptr) Zorle_Fresh(w->functions_[i]);
}

const char *walkInProgress() noexcept { return innermost != nullptr ? innermost->tool() : nullptr; }

void refreshWalked() noexcept {
    if (innermost != nullptr) innermost->refresh();
}

} // namespace zorle::tools
