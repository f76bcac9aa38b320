// The reciprocal remainder that replaces the division in the bucket and
// cache indices gives exactly x % d.
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "store.hpp"

namespace {

TEST(Modulus, EqualsTheRemainder) {
    std::mt19937_64 random(3);
    zorle::core::Modulus m;
    for (const uint64_t d : {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{7}, uint64_t{50021}, uint64_t{500057},
                             uint64_t{1048573}, uint64_t{4194301}, uint64_t{65536}, uint64_t{2147483647}}) {
        const uint64_t edges[] = {0,
                                  1,
                                  d - 1,
                                  d,
                                  d + 1,
                                  UINT64_MAX,
                                  UINT64_MAX - 1,
                                  UINT64_MAX / d * d,
                                  UINT64_MAX / d * d - 1,
                                  uint64_t{1} << 63};
        for (const uint64_t x : edges) ASSERT_EQ(m.reduce(x, d), x % d) << x << " % " << d;
        for (int i = 0; i < 20000; ++i) {
            const uint64_t x = random();
            ASSERT_EQ(m.reduce(x, d), x % d) << x << " % " << d;
            // Sums of 64-bit node addresses, as the indices use them.
            const uint64_t address = 0x7f0000000000ull + (random() & 0xffffffffffull) * 8;
            ASSERT_EQ(m.reduce(address << 16, d), (address << 16) % d);
        }
    }
}

} // namespace
