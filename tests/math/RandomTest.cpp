/*
 * Pins the seeded generator: one test fixes the first ten values after seed 1 and the restart on
 * reseeding, the other holds 100000 draws to 0..kRandMax.
 */
#include <gtest/gtest.h>

#include "math/Random.h"

TEST(Random, SequenceFromSeedOneMatchesTheOriginalRuntime) {
    SeedRand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) EXPECT_EQ(Rand(), value);
    SeedRand(1);
    EXPECT_EQ(Rand(), 41) << "reseeding restarts the sequence";
}

TEST(Random, ValuesStayWithinRange) {
    SeedRand(12345);
    for (int i = 0; i < 100000; ++i) {
        int v = Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandMax);
    }
    SeedRand(1);
}
