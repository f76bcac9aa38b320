// walk_stack.hpp -- the explicit stack of the package's graph walks
// (refreshing, fortifying, selection and the graph measures), so that their
// depth is bounded by memory rather than by the caller's stack.  One buffer
// serves every walk, since no walk runs inside another; it starts in static
// storage, grows on the heap by doubling and is kept between calls, so that
// a walk allocates nothing per node and usually nothing at all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store.hpp"

namespace zorle::core {

// A node still to be walked, and the level of the node it hangs from.
struct WalkFrame {
    Zorle_Node *node;
    int32_t level;
};

class WalkStack {
public:
    size_t size() const noexcept { return size_; }
    // outOfMemory: the walk's message for a failed growth.
    void push(Zorle_Node *n, int32_t level, const char *outOfMemory) noexcept {
        if (ZORLE_UNLIKELY(size_ == capacity_)) grow(outOfMemory);
        frames_[size_++] = WalkFrame{n, level};
    }
    void push(Zorle_Node *n, const char *outOfMemory) noexcept { push(n, 0, outOfMemory); }
    WalkFrame pop() noexcept { return frames_[--size_]; }
    // Back to the static storage; shutdown calls it.
    void release() noexcept;

private:
    ZORLE_COLD void grow(const char *outOfMemory) noexcept;

    static constexpr size_t kStatic = 4096;
    static WalkFrame staticFrames_[kStatic];
    WalkFrame *frames_ = staticFrames_;
    size_t size_ = 0;
    size_t capacity_ = kStatic;
};

extern WalkStack walkStack;

} // namespace zorle::core
