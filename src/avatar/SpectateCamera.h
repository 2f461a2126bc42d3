#pragma once
/// `SpectateCamera`: lets an eliminated player follow the avatars still in the round.
///
/// It sits on the avatar's camera rig (so it starts following `timeToLoadUI` seconds after the
/// rig is detached from a destroyed avatar) or on the spectator camera made for a player who
/// starts the round eliminated (no parent: it follows at once). While it has a parent it stays
/// idle. It follows the round's list of registered avatars, `GameModeHandler.playersGO`, which
/// it shares rather than copies: an avatar found destroyed or hidden is removed from that list,
/// one per frame. It only moves the camera; the orientation stays as it is.

#include "platform/engine.h"

#include <string>
#include <vector>

namespace scramble {

class GameModeHandler;
class Text;

class SpectateCamera : public Component {
 public:
  /// Index of the watched avatar in `players()`.
  int current = 0;
  /// Label that names the watched player; looked up in the round scene before the first frame.
  Ref<Text> spectatorUI;
  /// Root of the watch-next controls, shown once following starts; looked up before the first
  /// frame (the first child of the HUD's button group).
  Ref<Object> spectatorBtns;
  /// Seconds to wait, once the camera has no parent, before following starts.
  float timeToLoadUI = 3.7f;
  /// Fallback pose, taken before the first frame; used while waiting below `kLowestWaitHeight`.
  Vector3 defPos{0, 0, 0};
  Quaternion defRot{1, 0, 0, 0};
  /// The round rules of the current map, found lazily.
  Ref<GameModeHandler> gmh;

  /// Height units the followed avatar's position is raised by.
  static constexpr float kViewHeight = 2.14f;
  /// Below this height a waiting camera returns to its fallback pose.
  static constexpr float kLowestWaitHeight = -15;
  /// Smoothing rate of the follow, per second.
  static constexpr float kFollowRate = 8;

  /// The avatars that can be watched: the round's shared list (empty before a map exists).
  std::vector<Ref<Object>>& players();

  void Start() override;
  void Update() override;
  /// Watches the next avatar; past the last one it goes back to the first.
  void OnSpectateNext();

  const MethodTable* Methods() const override;

 private:
  void SetText(const std::string& text);
  std::vector<Ref<Object>> none_;
};

}  // namespace scramble
