// package.hpp -- test fixture and helpers: a started package per test, the
// Boolean connectives over ITE, and edge comparison for GoogleTest.
#pragma once

#include <cstdint>
#include <ostream>

#include <gtest/gtest.h>

#include "zorle.h"

inline bool operator==(Zorle_Edge a, Zorle_Edge b) { return a.node == b.node && a.mark == b.mark; }
inline bool operator!=(Zorle_Edge a, Zorle_Edge b) { return !(a == b); }
inline void PrintTo(Zorle_Edge e, std::ostream *os) {
    *os << "{" << static_cast<const void *>(e.node) << ", " << static_cast<int>(e.mark) << "}";
}

namespace zt {

struct Sizes {
    int32_t block = ZORLE_DEFAULT_BLOCK_SIZE;
    int32_t ite = ZORLE_DEFAULT_ITE_CACHE_SIZE;
    int32_t eax = ZORLE_DEFAULT_EAX_CACHE_SIZE;
};

inline void start(Sizes sizes = {}) {
    zorleBlockSize = sizes.block;
    zorleIteCacheSize = sizes.ite;
    zorleEAxCacheSize = sizes.eax;
    Zorle_Init();
}

inline void restoreDefaults() {
    zorleBlockSize = ZORLE_DEFAULT_BLOCK_SIZE;
    zorleIteCacheSize = ZORLE_DEFAULT_ITE_CACHE_SIZE;
    zorleEAxCacheSize = ZORLE_DEFAULT_EAX_CACHE_SIZE;
}

// A started package for every test; restart() starts it anew with other
// sizes.
class Package : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override {
        Zorle_Exit();
        restoreDefaults();
    }
    static void restart(Sizes sizes) {
        Zorle_Exit();
        start(sizes);
    }
};

inline Zorle_Edge var(const char *name) { return Zorle_FoaTerminal(name); }
inline Zorle_Edge NOT(Zorle_Edge a) { return Zorle_NOT(a); }
inline Zorle_Edge AND(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, b, zorle_termFalse); }
inline Zorle_Edge OR(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, zorle_termTrue, b); }
inline Zorle_Edge XOR(Zorle_Edge a, Zorle_Edge b) { return Zorle_ITE(a, Zorle_NOT(b), b); }

// Nodes on the free list.
inline int32_t freeCount() {
    int32_t n = 0;
    for (Zorle_Node *p = zorleFreeNodes; p != nullptr; p = p->list) ++n;
    return n;
}

} // namespace zt
