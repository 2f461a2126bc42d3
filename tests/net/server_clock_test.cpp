// The client's estimate of the server clock from round trips.

#include "net/client/ServerClock.h"

#include <gtest/gtest.h>

namespace scramble::net {
namespace {

// The server clock runs 100 s ahead of the client's; one-way delays vary per sample.
double Server(double clientTime) { return clientTime + 100; }

TEST(ServerClock, TheShortestRoundTripWinsOverJitteredOnes) {
  ServerClock clock;
  // A fast, symmetric round trip: 10 ms each way.
  clock.AddSample(1.00, 1.02, Server(1.01));
  // Slow, lopsided ones: 10 ms out, 90 ms back; 80 ms out, 10 ms back.
  clock.AddSample(2.00, 2.10, Server(2.01));
  clock.AddSample(3.00, 3.09, Server(3.08));
  EXPECT_NEAR(clock.Now(5.0), Server(5.0), 1e-9);
  EXPECT_NEAR(clock.roundTrip(), 0.02, 1e-9);
}

TEST(ServerClock, ReadingsNeverGoBackwardsWhenABetterSampleLowersTheOffset) {
  ServerClock clock;
  clock.AddSample(1.00, 1.10, Server(1.09));  // lopsided: reads 40 ms fast
  double before = clock.Now(2.0);
  clock.AddSample(2.00, 2.02, Server(2.01));  // exact
  EXPECT_GE(clock.Now(2.0), before);
  EXPECT_NEAR(clock.Now(3.0), Server(3.0), 1e-9) << "and it catches up with the better estimate";
}

TEST(ServerClock, ReadsZeroUntilSeededAndTheSeedServesUntilTheFirstSample) {
  ServerClock clock;
  EXPECT_EQ(clock.Now(1.0), 0);
  clock.Seed(1.0, Server(0.97));  // the welcome took 30 ms to arrive
  EXPECT_NEAR(clock.Now(2.0), Server(1.97), 1e-9);
  EXPECT_FALSE(clock.synchronized());
  clock.AddSample(3.0, 3.02, Server(3.01));
  EXPECT_TRUE(clock.synchronized());
  EXPECT_NEAR(clock.Now(4.0), Server(4.0), 1e-9);
}

TEST(ServerClock, OnlyTheRecentSamplesCount) {
  ServerClock clock;
  clock.AddSample(0.00, 0.002, Server(0.001) + 0.5);  // a very fast sample from before a jump
  for (std::size_t i = 0; i < ServerClock::kWindow; ++i) {
    double t = 1.0 + static_cast<double>(i);
    clock.AddSample(t, t + 0.02, Server(t + 0.01));
  }
  EXPECT_NEAR(clock.Now(100.0), Server(100.0), 1e-9);
}

}  // namespace
}  // namespace scramble::net
