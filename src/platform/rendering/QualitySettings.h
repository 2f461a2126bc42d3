#pragma once
/// `QualitySettings`: the current world's list of quality levels and the settings in force.
///
/// Choosing a level copies that level's settings into the settings in force, replacing whatever
/// was changed directly before (so shadows switched on by hand are switched back to the level's
/// own value). The direct setters change the settings in force only, never the stored levels.
/// One set per world, kept across scene loads. Invalid values are refused with an error log line
/// that names the accepted range; the setting keeps its value.

#include "platform/math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scramble {

enum class ShadowQuality : std::uint8_t { Disable, HardOnly, All };
enum class ShadowProjection : std::uint8_t { CloseFit, StableFit };

/// One quality level: its name and the settings it puts in force.
struct QualityLevel {
  std::string name;
  ShadowQuality shadows = ShadowQuality::All;
  ShadowProjection shadowProjection = ShadowProjection::StableFit;
  int shadowCascades = 2;               ///< 0, 1, 2 or 4 (0 and 1: a single shadow map)
  float shadowDistance = 40;            ///< metres from the camera, >= 0
  float shadowNearPlaneOffset = 3;      ///< >= 0
  float shadowCascade2Split = 1.0f / 3.0f;                       ///< in [0, 1]
  Vector3 shadowCascade4Split{1.0f / 15, 3.0f / 15, 7.0f / 15};  ///< each in [0, 1]
  int antiAliasing = 0;                 ///< samples: 0, 2, 4 or 8; an expensive change

  friend bool operator==(const QualityLevel&, const QualityLevel&) = default;
};

struct QualitySettings {
  /// The built-in list: "Very Low", "Low", "Medium", "High", "Very High", "Ultra"; a new world
  /// starts at "Medium" (index 2).
  static std::vector<QualityLevel> DefaultLevels();

  /// Replaces the list of levels and puts level `current` in force. An empty list or an index
  /// outside it is refused.
  static void SetLevels(std::vector<QualityLevel> levels, int current);
  static const std::vector<QualityLevel>& levels();
  static std::vector<std::string> names();

  static int GetQualityLevel();
  /// Puts level `index` in force. Without `applyExpensiveChanges` the anti-aliasing of the new
  /// level waits until a later switch that applies them. An index outside the list is refused.
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);

  /// The settings in force (the level's, with direct changes since).
  static const QualityLevel& current();

  static void SetShadows(ShadowQuality value);
  static void SetShadowProjection(ShadowProjection value);
  static void SetShadowCascades(int count);
  static void SetShadowDistance(float metres);
  static void SetShadowNearPlaneOffset(float offset);
  static void SetShadowCascade2Split(float split);
  static void SetShadowCascade4Split(const Vector3& splits);
  static void SetAntiAliasing(int samples);
};

}  // namespace scramble
