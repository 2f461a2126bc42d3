#pragma once
/// The online services in the scenes: the account, friends and leaderboard clients with the
/// deployment's base addresses, the friends screen and the leaderboard screen.
///
/// Objects that players (and bots) operate, by name:
///   "FriendsButton", "FriendsPanel", "FriendNameInput", "AddFriendButton", "FriendsContent",
///   "FriendsCloseButton", "LeaderboardButton", "LeaderboardPanel", "LeaderboardContent",
///   "LocalWinsText", "Top10Button", "Top100Button", "Top500Button", "Top1000Button",
///   "LeaderboardCloseButton".

#include "platform/engine.h"

namespace scramble::content {

/// The object "OnlineServices": account client, friend manager and facade, highscore client.
Object& AddOnlineServices();
/// The highscore client alone (the results scene reports wins through it).
Object& AddHighscoreService();
/// The two screens under `canvas`, opened by buttons placed in `menu`.
void AddOnlineScreens(Object& canvas, Object& menu);

/// The templates of one friends row and one leaderboard row.
Template FriendRowTemplate();
Template StatsRowTemplate();

}  // namespace scramble::content
