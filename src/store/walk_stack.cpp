// walk_stack.cpp -- the storage of the graph walks' explicit stack and its
// growth.
#include "walk_stack.hpp"

#include <cstdlib>
#include <cstring>

namespace zorle::core {

// Moves the graph walks' stack from its static buffer to a heap buffer when it fills, and back
// when it is released. Whether frames_ points at staticFrames_ is the sole record of which buffer
// is in use, and so of whether it may be freed.
WalkFrame WalkStack::staticFrames_[WalkStack::kStatic];
WalkStack walkStack;

void WalkStack::grow(const char *outOfMemory) noexcept {
    const size_t capacity = 2 * capacity_;
    if (capacity > SIZE_MAX / sizeof(WalkFrame)) memoryError(outOfMemory);
    WalkFrame *frames;
    if (frames_ == staticFrames_) {
        // Static storage cannot go through realloc, so the first growth, from 4096 to 8192 frames,
        // copies the size_ live frames itself.
        frames = static_cast<WalkFrame *>(std::malloc(capacity * sizeof(WalkFrame)));
        if (frames != nullptr) std::memcpy(frames, frames_, size_ * sizeof(WalkFrame));
    } else {
        frames = static_cast<WalkFrame *>(std::realloc(frames_, capacity * sizeof(WalkFrame)));
    }
    if (frames == nullptr) memoryError(outOfMemory);
    frames_ = frames;
    capacity_ = capacity;
}

void WalkStack::release() noexcept {
    if (frames_ != staticFrames_) std::free(frames_);
    frames_ = staticFrames_;
    capacity_ = kStatic;
    size_ = 0;
}

} // namespace zorle::core
