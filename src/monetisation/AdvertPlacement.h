#pragma once
/// What the advert placements share: the log lines of a closed interstitial and of a finished
/// rewarded video. The placements themselves hold no advert logic beyond timing and reward;
/// everything else is the advert service's.

#include <string>

namespace scramble::placements {

/// A closed interstitial: with the service's debug switch on, "Interstitial closed from: "
/// + advertiser + " -> Resume Game " goes to the developer log and the on-screen debug text;
/// otherwise nothing.
void ReportInterstitialClosed(const std::string& advertiser);

/// A rewarded video that carries no reward: "Give reward" when it was watched to the end,
/// else "Ad skipped -> no reward for you".
void ReportRewardLogOnly(bool completed);

inline constexpr const char* kGiveReward = "Give reward";
inline constexpr const char* kSkipped = "Ad skipped -> no reward for you";

}  // namespace scramble::placements
