/*
 * Manages a list of quality levels and, separately, the settings in force, both held in the
 * current world's RenderState. Choosing a level copies it into inForce, and the individual setters
 * change that copy alone, so the list stays as given and a later switch replaces their changes.
 * Numeric input is checked before anything is stored; a refused call logs an error and leaves the
 * state as it was.
 */
#include "platform/rendering/QualitySettings.h"

#include "platform/app.h"
#include "runtime/present/RenderState.h"

#include <cmath>
#include <string>
#include <utility>

namespace scramble {

namespace {

// Sets the fields that the built-in levels specify; others, such as the cascade splits and the
// near-plane offset, keep the defaults of QualityLevel.
QualityLevel Level(std::string name, ShadowQuality shadows, int cascades, float distance,
                   int antiAliasing) {
  QualityLevel l;
  l.name = std::move(name);
  l.shadows = shadows;
  l.shadowCascades = cascades;
  l.shadowDistance = distance;
  l.antiAliasing = antiAliasing;
  return l;
}

// Returns false in every case, so that a check can log and fail in one return statement.
bool Refuse(const std::string& what) {
  Debug::LogError("QualitySettings: " + what);
  return false;
}

bool CheckUnit(float v, const char* name) {
  if (std::isfinite(v) && v >= 0 && v <= 1) return true;
  return Refuse(std::string(name) + " must lie in [0, 1], got " + std::to_string(v) +
                "; the setting keeps its value");
}

bool CheckDistance(float v, const char* name) {
  // Positive infinity would pass v >= 0, so the finite test is what rejects it.
  if (std::isfinite(v) && v >= 0) return true;
  return Refuse(std::string(name) + " must be a finite value >= 0, got " + std::to_string(v) +
                "; the setting keeps its value");
}

bool CheckLevel(const QualityLevel& l) {
  const bool cascadesOk = l.shadowCascades == 0 || l.shadowCascades == 1 ||
                          l.shadowCascades == 2 || l.shadowCascades == 4;
  const bool aaOk = l.antiAliasing == 0 || l.antiAliasing == 2 || l.antiAliasing == 4 ||
                    l.antiAliasing == 8;
  if (!cascadesOk) return Refuse("level \"" + l.name + "\": shadow cascades must be 0, 1, 2 or 4");
  if (!aaOk) return Refuse("level \"" + l.name + "\": anti-aliasing must be 0, 2, 4 or 8");
  // The chain stops at the first failure, so a bad level logs one error rather than several.
  return CheckDistance(l.shadowDistance, "shadow distance") &&
         CheckDistance(l.shadowNearPlaneOffset, "shadow near-plane offset") &&
         CheckUnit(l.shadowCascade2Split, "two-cascade split") &&
         CheckUnit(l.shadowCascade4Split.x, "four-cascade split") &&
         CheckUnit(l.shadowCascade4Split.y, "four-cascade split") &&
         CheckUnit(l.shadowCascade4Split.z, "four-cascade split");
}

}  // namespace

// RenderState starts at index 2 of this list, which is "Medium"; reordering or removing entries
// here changes the starting level.
std::vector<QualityLevel> QualitySettings::DefaultLevels() {
  return {
      Level("Very Low", ShadowQuality::Disable, 1, 15, 0),
      Level("Low", ShadowQuality::Disable, 1, 20, 0),
      Level("Medium", ShadowQuality::HardOnly, 1, 20, 0),
      Level("High", ShadowQuality::All, 2, 40, 2),
      Level("Very High", ShadowQuality::All, 2, 70, 4),
      Level("Ultra", ShadowQuality::All, 4, 150, 8),
  };
}

void QualitySettings::SetLevels(std::vector<QualityLevel> levels, int current) {
  if (levels.empty()) {
    Refuse("the list of quality levels cannot be empty; keeping the current list");
    return;
  }
  if (current < 0 || current >= static_cast<int>(levels.size())) {
    Refuse("level index " + std::to_string(current) + " is outside the new list of " +
           std::to_string(levels.size()) + " levels; keeping the current list");
    return;
  }
  // The whole list is checked before any of it is stored, so one bad level leaves both the list
  // and the current level untouched.
  for (const QualityLevel& l : levels) {
    if (!CheckLevel(l)) return;
  }
  RenderState& s = RenderState::Current();
  s.levels = std::move(levels);
  s.level = current;
  // Read from s.levels because the parameter has been moved from. This replaces all individually
  // changed settings, anti-aliasing included.
  s.inForce = s.levels[current];
}

// Refers to the live list, whose contents SetLevels replaces; copy whatever must outlast such a
// call.
const std::vector<QualityLevel>& QualitySettings::levels() { return RenderState::Current().levels; }

std::vector<std::string> QualitySettings::names() {
  std::vector<std::string> out;
  for (const QualityLevel& l : RenderState::Current().levels) out.push_back(l.name);
  return out;
}

// The index last chosen. The individual setters leave it alone, so the settings in force may
// differ from the level it names.
int QualitySettings::GetQualityLevel() { return RenderState::Current().level; }

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
  RenderState& s = RenderState::Current();
  if (index < 0 || index >= static_cast<int>(s.levels.size())) {
    Refuse("quality level " + std::to_string(index) + " does not exist (there are " +
           std::to_string(s.levels.size()) + "); staying at level " + std::to_string(s.level));
    return;
  }
  // Saved before inForce is overwritten. With the default levels, a cheap switch from "Medium" to
  // "Ultra" takes the 4 cascades and the distance of 150 but stays at 0 samples instead of 8.
  const int antiAliasing = s.inForce.antiAliasing;
  s.level = index;
  s.inForce = s.levels[index];
  // Changing the sample count means recreating the render targets, which stalls a frame; a
  // caller that asks for the cheap switch keeps the samples it has.
  if (!applyExpensiveChanges) s.inForce.antiAliasing = antiAliasing;
}

// The settings with individual changes applied, which is not necessarily the same as
// levels()[GetQualityLevel()].
const QualityLevel& QualitySettings::current() { return RenderState::Current().inForce; }

void QualitySettings::SetShadows(ShadowQuality value) { RenderState::Current().inForce.shadows = value; }

void QualitySettings::SetShadowProjection(ShadowProjection value) {
  RenderState::Current().inForce.shadowProjection = value;
}

void QualitySettings::SetShadowCascades(int count) {
  if (count != 0 && count != 1 && count != 2 && count != 4) {
    Refuse("shadow cascades must be 0, 1, 2 or 4, got " + std::to_string(count) +
           "; the setting keeps its value");
    return;
  }
  RenderState::Current().inForce.shadowCascades = count;
}

void QualitySettings::SetShadowDistance(float metres) {
  if (CheckDistance(metres, "shadow distance")) RenderState::Current().inForce.shadowDistance = metres;
}

void QualitySettings::SetShadowNearPlaneOffset(float offset) {
  if (CheckDistance(offset, "shadow near-plane offset")) {
    RenderState::Current().inForce.shadowNearPlaneOffset = offset;
  }
}

void QualitySettings::SetShadowCascade2Split(float split) {
  if (CheckUnit(split, "two-cascade split")) RenderState::Current().inForce.shadowCascade2Split = split;
}

void QualitySettings::SetShadowCascade4Split(const Vector3& splits) {
  // All three splits must pass before the vector is assigned, so a bad z does not leave new x and
  // y values behind.
  if (CheckUnit(splits.x, "four-cascade split") && CheckUnit(splits.y, "four-cascade split") &&
      CheckUnit(splits.z, "four-cascade split")) {
    RenderState::Current().inForce.shadowCascade4Split = splits;
  }
}

// Changes the sample count in force directly; the applyExpensiveChanges choice exists only when
// switching levels.
void QualitySettings::SetAntiAliasing(int samples) {
  if (samples != 0 && samples != 2 && samples != 4 && samples != 8) {
    Refuse("anti-aliasing must be 0, 2, 4 or 8 samples, got " + std::to_string(samples) +
           "; the setting keeps its value");
    return;
  }
  RenderState::Current().inForce.antiAliasing = samples;
}

}  // namespace scramble
