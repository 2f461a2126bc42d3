/*
 * Times fruit launches on the peer that owns the round view and creates the fruits on each peer
 * that receives one. Update starts the Launch coroutine, which draws kinds and points and sends
 * them as two parallel byte lists. SpawnFruit checks those lists and the number of live fruits
 * before it creates anything, so a launch is refused whole, not in part.
 */
#include "maps/SpawnFruits.h"

#include "match/RoomHandler.h"
#include "platform/app.h"

#include <algorithm>
#include <string>

namespace scramble {

void SpawnFruits::Start() {
  if (RoomHandler* round = FindObjectOfType<RoomHandler>()) view = round->pView;
  source = GetComponent<AudioSource>();
}

void SpawnFruits::Update() {
  if (waitT > 0) {
    waitT -= Time::deltaTime();
    return;
  }
  const NetView* channel = view.get();
  if (!channel || !channel->isMine()) return;
  StartCoroutine(Launch());
  // With the default of 2 s the next wait lies between 1.5 and 2.5 s.
  waitT = timeToSpawn + Random::Range(-0.5f, 0.5f);
}

Routine SpawnFruits::Launch() {
  // Indices travel as single bytes, so entries past 255 cannot be named and are left out of the
  // draw.
  const std::size_t pointCount = std::min<std::size_t>(spawnFruitPositions.size(), 256);
  const std::size_t kindCount = std::min<std::size_t>(fruitTemplates.size(), 256);
  if (pointCount == 0 || kindCount == 0) co_return;
  std::vector<std::uint8_t> free;
  for (std::size_t i = 0; i < pointCount; ++i) free.push_back(static_cast<std::uint8_t>(i));
  ByteArray kinds;
  ByteArray points;
  for (int n = 0; n < sameTimeSpawnCount && !free.empty(); ++n) {
    const int at = Random::Range(0, static_cast<int>(free.size()));
    kinds.push_back(static_cast<std::uint8_t>(Random::Range(0, static_cast<int>(kindCount))));
    points.push_back(free[at]);
    // Removing the drawn point keeps the points distinct: from {0, 1, 2}, position 1 gives point 1
    // and leaves {0, 2}.
    free.erase(free.begin() + at);
    co_await NextFrame();
  }
  // The view is looked up again, as it may have gone during the frames spent drawing.
  if (NetView* channel = view.get()) {
    channel->RPC("SpawnFruit", RpcTarget::AllViaServer, {Value(kinds), Value(points)});
  }
}

void SpawnFruits::Refused(const std::string& line) {
  // A master that keeps sending bad launches must not flood the log either.
  ++refused_;
  if (refused_ <= kLoggedRefusals) Debug::LogError(line);
  // The 20th refusal logs its own line and then this notice; later ones only count.
  if (refused_ == kLoggedRefusals) Debug::LogError("SpawnFruit: further refused launches of this round are not logged");
}

bool SpawnFruits::Acceptable(const ByteArray& kinds, const ByteArray& points) {
  std::string fault;
  // Lengths are compared first because the loop below indexes both lists by the size of `kinds`.
  if (kinds.size() != points.size()) {
    fault = std::to_string(kinds.size()) + " kinds for " + std::to_string(points.size()) + " launch points";
  } else if (kinds.size() > spawnFruitPositions.size()) {
    fault = std::to_string(kinds.size()) + " fruits at once from " +
            std::to_string(spawnFruitPositions.size()) + " launch points";
  } else {
    for (std::size_t i = 0; i < kinds.size() && fault.empty(); ++i) {
      if (kinds[i] >= fruitTemplates.size() || !fruitTemplates[kinds[i]]) {
        fault = "fruit kind " + std::to_string(kinds[i]) + " of " + std::to_string(fruitTemplates.size());
      } else if (points[i] >= spawnFruitPositions.size() || !spawnFruitPositions[points[i]]) {
        fault = "launch point " + std::to_string(points[i]) + " of " + std::to_string(spawnFruitPositions.size());
      }
    }
  }
  if (fault.empty()) return true;
  Refused("SpawnFruit: " + fault + " on this map: launch ignored");
  return false;
}

std::vector<Object*> SpawnFruits::LiveFruits() {
  // References to destroyed fruits read as null; dropping them here makes room for new launches.
  std::erase_if(fruits_, [](const Ref<Object>& f) { return !f; });
  std::vector<Object*> live;
  for (const Ref<Object>& f : fruits_) live.push_back(f.get());
  return live;
}

void SpawnFruits::SpawnFruit(const ByteArray& kinds, const ByteArray& points) {
  if (!Acceptable(kinds, points)) return;
  // With 158 fruits alive, a launch of 2 fits the limit of 160 and a launch of 3 is refused. The
  // call also prunes `fruits_`, so the size logged below counts live fruits only.
  if (LiveFruits().size() + kinds.size() > kMaxLiveFruits) {
    Refused("SpawnFruit: " + std::to_string(fruits_.size()) +
            " fruits are still flying, the most this peer keeps: launch ignored");
    return;
  }
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // Acceptable has already ruled out a null or out-of-range point.
    const Object& point = *spawnFruitPositions[points[i]];
    if (AudioSource* sound = source.get(); sound && !shootClips.empty()) {
      sound->SetClip(shootClips[Random::Range(0, static_cast<int>(shootClips.size()))]);
      sound->Play();
    }
    if (Object* fruit = Instantiate(fruitTemplates[kinds[i]], point.position(), point.rotation())) {
      fruits_.emplace_back(fruit);
    }
    if (particles) Instantiate(particles, point.position(), Quaternion{1, 0, 0, 0});
  }
}

}  // namespace scramble
