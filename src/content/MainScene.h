#pragma once
#include "platform/engine.h"

namespace scramble::content {

/// Build index 1, the lobby: the networking manager, the banner and in-room panel, the nickname
/// panel, the skin shop with one preview per skin of the skin order, and the region choice.
///
/// Objects that players (and bots) operate, by name:
///   "FindMatchButton", "ChangeNicknameButton", "SelectRegionButton", "NextSkinButton",
///   "PreviousSkinButton", "WatchAdButton", "BackButton", "NicknameInput",
///   "EnterNicknameButton", "RegionUSButton", "RegionEUButton", "RegionAsiaButton".
void AddMainScene(Content& content);

}  // namespace scramble::content
