// callback_walk.hpp -- the walks that call back into the caller (the cube
// walk, and drawing and saving into a stream of the caller's) while the
// caller may use the package: what such a walk holds for as long as it
// runs.  Internal to the companion library.
#pragma once

#include <cstdint>

#include "zorle.h"

namespace zorle::tools {

// For as long as it lives, a walk over the n functions given (which must
// stay where they are meanwhile) that calls back into its caller: every
// collection first refreshes the functions, so that none of their nodes is
// freed whatever generations the caller opens; automatic sifting waits
// (zorle_reorder_checkpoint sifts nothing); and a reordering ends the
// process with a message naming tool.  Walks nest; nothing is allocated.
class CallbackWalk {
public:
    CallbackWalk(const char *tool, const Zorle_Edge *functions, int32_t n);
    ~CallbackWalk();
    CallbackWalk(const CallbackWalk &) = delete;
    CallbackWalk &operator=(const CallbackWalk &) = delete;

    const char *tool() const noexcept { return tool_; }
    // Refreshes this walk's functions and those of the walks around it.
    void refresh() const noexcept;

private:
    const char *tool_;
    const Zorle_Edge *functions_;
    int32_t n_;
    const CallbackWalk *outer_; // the walk around this one, if any
};

// The tool of the innermost walk in progress, or nullptr.
const char *walkInProgress() noexcept;

// Refreshes the functions of every walk in progress; the tools' collection
// callback runs it before anything else.
void refreshWalked() noexcept;

} // namespace zorle::tools
