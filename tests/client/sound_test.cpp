// The clips the content names are synthesised: audible, bounded, the same every time, and each
// kind sounds like itself (a step is short, a win is long, a jump rises).
#include "client/SoundDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scramble::client {
namespace {

float Peak(const std::vector<float>& s) {
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  return peak;
}

TEST(SynthesisedClips, EveryNamedClipIsAudibleBoundedAndRepeatable) {
  for (const char* name : {"Footstep_01", "Jump_02", "Land_01", "Hit_03", "Smoke", "Pop", "Break", "Launch",
                           "Countdown", "Win", "SomethingNew"}) {
    const std::vector<float> a = SynthesiseClip(name, 1);
    ASSERT_FALSE(a.empty()) << name;
    EXPECT_GT(Peak(a), 0.05f) << name << " is silent";
    EXPECT_LE(Peak(a), 1.0f) << name;
    for (float v : a) ASSERT_TRUE(std::isfinite(v)) << name;
    EXPECT_EQ(a, SynthesiseClip(name, 1)) << name;
    EXPECT_LT(std::abs(a.front()), 0.01f) << name << " starts with a click";
    EXPECT_LT(std::abs(a.back()), 0.01f) << name << " ends with a click";
  }
}

TEST(SynthesisedClips, KindsDiffer) {
  const auto step = SynthesiseClip("Footstep_01", 0.25f);
  const auto otherStep = SynthesiseClip("Footstep_02", 0.25f);
  const auto win = SynthesiseClip("Win", 0.5f);
  EXPECT_LT(step.size(), win.size());
  EXPECT_GE(win.size(), static_cast<std::size_t>(SoundDevice::kSampleRate));  // a win lasts
  EXPECT_NE(step, otherStep);  // footsteps vary
}

}  // namespace
}  // namespace scramble::client
