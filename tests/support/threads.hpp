// threads.hpp -- a thread with a stack of a chosen size, for the tests of
// deep functions: they must hold on a stack as small as a process's usual
// main stack, whatever `ulimit -s` says.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

#include <gtest/gtest.h>

namespace zt {

// Runs body to its end on a thread of its own with an 8 MiB stack.
inline void onEightMiBStack(const std::function<void()> &body) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, size_t{8} << 20), 0);
    pthread_t thread;
    const auto run = [](void *p) -> void * {
        (*static_cast<const std::function<void()> *>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()> *>(&body)), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
}

} // namespace zt
