#include "common/TokenBucket.h"

#include <gtest/gtest.h>

namespace scramble {
namespace {

TEST(TokenBucket, StartsFullRefillsAtItsRateAndHoldsAtMostItsBurst) {
  TokenBucket bucket(2, 3);  // two a second, three at most
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(bucket.Take(10.0)) << i;
  EXPECT_FALSE(bucket.Take(10.0));
  EXPECT_FALSE(bucket.Take(10.25));  // half a token
  EXPECT_TRUE(bucket.Take(10.5));
  EXPECT_FALSE(bucket.Full(10.5));
  EXPECT_DOUBLE_EQ(bucket.Available(100.0), 3);  // a long pause fills it, no more
  EXPECT_TRUE(bucket.Full(100.0));
  EXPECT_DOUBLE_EQ(bucket.lastSeen(), 100.0);
}

TEST(TokenBucket, TakesACostWholeOrNotAtAll) {
  TokenBucket bucket(1, 5);
  EXPECT_TRUE(bucket.Take(0, 4));
  EXPECT_FALSE(bucket.Take(0, 2));  // one left: nothing taken
  EXPECT_DOUBLE_EQ(bucket.Available(0), 1);
}

TEST(TokenBucket, AClockThatStepsBackMintsNothing) {
  TokenBucket bucket(10, 1);
  EXPECT_TRUE(bucket.Take(50));
  EXPECT_FALSE(bucket.Take(20));  // a restarted clock
  EXPECT_FALSE(bucket.Take(50));
  EXPECT_TRUE(bucket.Take(50.1));
}

}  // namespace
}  // namespace scramble
