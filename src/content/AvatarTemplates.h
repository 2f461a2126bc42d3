#pragma once
/// The avatar and what goes with it: the networked avatar "ThirdPersonWalker_A_Animated", the
/// spectator camera "SpectatorCamera" for players who start a round eliminated, the skin models
/// "CharacterModels/<name>" and the jump-dust effects "Effects/JumpDust" (the owner's pooled
/// dust) and "Effects/JumpDustRemote" (made per jump of a remote avatar; removes itself).
///
/// The avatar's layout, which the avatar components rely on:
///   ThirdPersonWalker_A_Animated   view, body, capsule, ground sensor, walker, input, audio,
///                                  net manager, death handler, skin loader, jump dust
///     0 ModelPivot                 turned by the walker, synchronised yaw; the skin goes here
///     1 CameraRig                  look control, spectator; detached when the avatar goes
///         AvatarCamera             the player's camera
///         CameraParticles          0 WinEffect, 1 Confetti
///     2 NameLabel                  the owner's nickname over remote copies

#include "platform/engine.h"

namespace scramble::content {

inline constexpr const char* kAvatarPath = "ThirdPersonWalker_A_Animated";
inline constexpr const char* kSpectatorCameraPath = "SpectatorCamera";
inline constexpr const char* kJumpDustPath = "Effects/JumpDust";
inline constexpr const char* kJumpDustRemotePath = "Effects/JumpDustRemote";

void AddAvatarTemplates(Content& content);

}  // namespace scramble::content
