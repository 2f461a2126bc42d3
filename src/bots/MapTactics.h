#pragma once
/// `MapTactics`: how a bot plays the maps with rules of their own, from what a player sees.
///
///   hex floors   keep moving at a walking pace, from plate to plate, to intact plates of the
///                floor it stands on (never to one that is stepped on or away), towards the
///                middle;
///   tile fields  cross row by row, preferring tiles seen holding (lit under somebody, or
///                remembered lit), never tiles seen shattering, and jump a hole (onto the
///                tile beyond it, or across a corner between holes) where walking round it
///                is not possible; it remembers on its own peer which tiles broke and which
///                held;
///   dash doors   line up with a door of the next wall and jump into it: a door already open
///                first, then doors it has not been thrown back from; a throw-back marks the
///                door as solid;
///   fruit rain   keep away from fruit rolling or flying at it, and from the edges.
/// Elsewhere it has no opinion and the bot follows the map's bot path. Answers in the touch
/// controls' terms, at the bot's reaction time; everything random comes from the world.

#include "bots/BotSteering.h"
#include "platform/engine.h"

#include <map>
#include <optional>
#include <set>
#include <utility>

namespace scramble::bots {

class MapTactics {
 public:
  explicit MapTactics(const BotSkill& skill) : skill_(skill) {}

  /// The command for this frame on a map with rules of its own, or nothing.
  std::optional<BotCommand> Think(const BotSense& sense);
  /// After a respawn or a new round: a fresh look (memories of the map's pieces stay for the
  /// round they belong to).
  void Restart();

  /// What it learnt about tiles (indices in the floor's `childs`).
  const std::set<int>& brokenTiles() const { return brokenTiles_; }
  const std::set<int>& heldTiles() const { return heldTiles_; }

 private:
  struct Aim {
    Vector3 target{};
    float speed = 1;
    bool jump = false;
  };
  std::optional<Aim> Hex(const BotSense& sense);
  std::optional<Aim> Tiles(const BotSense& sense);
  std::optional<Aim> Doors(const BotSense& sense);
  std::optional<Aim> Fruit(const BotSense& sense);
  void ForgetOtherRounds(const void* map);

  BotSkill skill_;
  float nextLook_ = -1;
  std::optional<BotCommand> last_;
  float jumpUntil_ = -1;
  const void* round_ = nullptr;  // the map piece the memories belong to
  // Hex floor
  int hexTarget_ = -1;
  float hexSince_ = 0;
  // Tile field
  std::set<int> brokenTiles_, heldTiles_;
  int tileTarget_ = -1;
  bool tileJump_ = false;     // the way to the target tile is a jump over a hole
  bool tileJumping_ = false;  // took off for it and is still in the air
  std::map<int, float> tileBias_;  // its own hunch about each untried tile
  std::map<int, Vector3> tileTops_;  // where each tile it saw was
  // Dash doors: (wall, door) pairs it was thrown back from, the door it aims at per wall
  std::set<std::pair<int, int>> solidDoors_;
  std::map<int, int> doorChoice_;
  int doorWall_ = -1;
  bool backingOff_ = false;
  bool charging_ = false;  // jumped at a closed door, waiting to see what it does
  int chargeDoor_ = -1;
  float chargedAt_ = 0;
  // progress at the current wall; a door it gives up on for a while when stuck there
  int progressWall_ = -1;
  float bestWallZ_ = -1e9f, progressAt_ = 0;
  int avoidDoor_ = -1;
  float avoidUntil_ = -1;
};

}  // namespace scramble::bots
