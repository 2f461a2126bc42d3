#pragma once
/// `SpawnFruits`: the launcher of the fruit-rain map.
///
/// The master client decides the launches: on its first frame with the map, and then every
/// `timeToSpawn` ± 0.5 s, it picks `sameTimeSpawnCount` different launch points and a fruit
/// kind for each (one frame apart) and sends them to every peer through the round view
/// ("SpawnFruit", relayed by the server in one order to all, itself included). Every peer then
/// creates the same fruits, with the same initial push, at the named points, plays a launch
/// sound and the launch effect. Other peers only count down, so a peer that becomes master
/// client launches at once.
///
/// Launch data from the master is checked before use: lists of unequal lengths, more fruits
/// than launch points, or indices outside the map's kinds or points are ignored with a log
/// line (the first `kLoggedRefusals` of a round). At most `kMaxLiveFruits` fruits exist at once on a peer; further launches wait until
/// kill volumes have removed some.

#include "match/RoundMapHooks.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/room.h"

#include <string>
#include <vector>

namespace scramble {

class SpawnFruits : public Component, public FruitLauncher {
 public:
  static constexpr std::size_t kMaxLiveFruits = 160;
  /// Refused launches logged per round; the rest are refused silently.
  static constexpr int kLoggedRefusals = 20;

  // --- editor values -----------------------------------------------------------------------
  std::vector<Template> fruitTemplates;        ///< the kinds of fruit (at most 256)
  std::vector<Ref<Object>> spawnFruitPositions;  ///< launch points (at most 256)
  std::vector<AudioClip> shootClips;           ///< launch sounds
  Template particles;                          ///< launch effect; expected to remove itself
  float timeToSpawn = 2;                       ///< mean seconds between launches
  int sameTimeSpawnCount = 1;                  ///< fruits per launch, each from its own point

  // --- state -------------------------------------------------------------------------------
  Ref<NetView> view;           ///< the round view of `RoomHandler`
  Ref<AudioSource> source;     ///< the launcher's own sound source
  float waitT = 0;             ///< seconds until the next launch

  void Start() override;
  void Update() override;

  /// Creates fruit kind `kinds[i]` at launch point `points[i]` for every i (every peer, in
  /// the server's relay order).
  void SpawnFruit(const ByteArray& kinds, const ByteArray& points) override;

  /// The fruits this peer has created that still exist.
  std::vector<Object*> LiveFruits();

 private:
  Routine Launch();
  bool Acceptable(const ByteArray& kinds, const ByteArray& points);
  void Refused(const std::string& line);

  std::vector<Ref<Object>> fruits_;
  int refused_ = 0;
};

}  // namespace scramble
