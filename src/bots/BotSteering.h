#pragma once
/// The decisions of one bot player: where to steer and when to jump, from what a player would
/// see (its avatar's position and speed, whether it stands on ground, the camera's heading) and
/// the map's route. It answers in the touch controls' terms: the two steering axes, relative to
/// the camera, and whether the jump key is held.
///
/// Bots differ in skill, drawn once from their world's random numbers: how fast they push the
/// stick, how long they take to react, how often they wander off the line, and how early they
/// jump. Everything random comes from the current world, so a bot is reproducible for a seed.

#include "platform/math.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include <vector>

namespace scramble::bots {

struct BotSkill {
  float speed = 1;          ///< stick deflection when running, 0..1
  float reaction = 0.1f;    ///< seconds between two looks at the situation
  float mistakesPerMinute = 2;  ///< how often it runs off the line for a moment
  float jumpLead = 0.6f;    ///< how far before a jump point it takes off, in units
  /// How often it stops for a moment, unsure where to go, and for how long (seconds).
  float hesitationsPerMinute = 0;
  float hesitationSeconds = 0.6f;
  /// Share of the time it watches the moving obstacles ahead and dodges them, 0..1.
  float obstacleAwareness = 1;

  /// How well bots play: easy bots leave a new player places to win, hard ones play as well
  /// as bots can; normal is how they play unless asked.
  enum class Level : std::uint8_t { Easy, Normal, Hard };

  /// A skill drawn from the current world's random numbers.
  static BotSkill Draw();
  /// `drawn` (a normal skill) made into one of `level`, with no further random numbers: a
  /// normal bot is the drawn one, unchanged.
  static BotSkill AtLevel(const BotSkill& drawn, Level level);
  /// "easy", "normal" or "hard"; nullopt for any other text.
  static std::optional<Level> ParseLevel(std::string_view text);
  static const char* LevelName(Level level);
};

/// One point of a route. A jump point asks for a jump when the bot gets there (within its
/// take-off distance); place it just before the edge.
struct RoutePoint {
  Vector3 position{};
  bool jump = false;
  float radius = 1.5f;  ///< how close counts as reached, horizontally
};

/// The way through a map as bots read it.
struct Route {
  std::vector<RoutePoint> points;  ///< race: in order to the finish line
  bool survival = false;
  Vector3 safeCentre{};            ///< survival: middle of the ground that does not give way
  float safeRadius = 5;            ///< survival: how far from the middle is still safe
};

struct BotSense {
  Vector3 position{};
  Vector3 velocity{};
  bool grounded = true;
  float cameraYaw = 0;  ///< degrees about the vertical axis; 0 looks along +Z
  float time = 0;       ///< game clock, seconds
};

struct BotCommand {
  float horizontal = 0;  ///< "Horizontal" axis, -1..1 (right is positive)
  float vertical = 0;    ///< "Vertical" axis, -1..1 (forward is positive)
  bool jump = false;     ///< jump key held
};

class BotSteering {
 public:
  explicit BotSteering(BotSkill skill) : skill_(skill) {}

  /// The command for this frame. Between looks the bot keeps its last command, as a player
  /// with a reaction time would.
  BotCommand Think(const BotSense& sense, const Route& route);

  /// Starts over at the first route point (after a respawn or a new round).
  void Restart();

  const BotSkill& skill() const { return skill_; }
  int nextPoint() const { return next_; }

  /// Camera-relative axes that steer along a world direction (only its horizontal part counts).
  static BotCommand AxesFor(const Vector3& worldDirection, float cameraYaw, float speed);

 private:
  Vector3 RaceTarget(const BotSense& sense, const Route& route, bool& jumpHere);
  Vector3 SurvivalTarget(const BotSense& sense, const Route& route);

  BotSkill skill_;
  BotCommand last_{};
  float nextLook_ = -1;
  int next_ = 0;
  // Progress watch: a bot that stops getting closer jumps, then sidesteps.
  float bestDistance_ = 1e9f;
  float lastProgress_ = 0;
  // A moment off the line.
  float offLineUntil_ = -1;
  float offLineAngle_ = 0;
  float sidestepUntil_ = -1;
  float jumpUntil_ = -1;
  float hesitateUntil_ = -1;
  Vector3 wanderTarget_{};
  bool hasWanderTarget_ = false;
};

}  // namespace scramble::bots
