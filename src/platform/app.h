#pragma once
/// Application services of the current world: developer log, clocks, random numbers, GUIDs,
/// opening addresses and quitting. Everything reads the world's own clock and generator, so a
/// match is reproducible from its seed.

#include <string>
#include <string_view>

namespace scramble {

struct Debug {
  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
};

struct Time {
  static float time();               ///< game time in seconds (scaled)
  static float deltaTime();          ///< scaled frame time; the fixed step inside fixed steps
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float realtimeSinceStartup();
  static int frameCount();
};

struct Random {
  /// Int from `min` up to, not including, `maxExclusive`.
  static int Range(int min, int maxExclusive);
  /// Float within [min, max].
  static float Range(float min, float max);
  /// Float within [0, 1].
  static float value();
};

struct Guid {
  /// A random version-4 GUID in its 36-character lowercase text form.
  static std::string NewGuid();
};

struct Application {
  /// Opens a web or store address on the device.
  static void OpenURL(std::string_view url);
  static void Quit();
  /// Loads a scene by build index at the next frame.
  static void LoadLevel(int buildIndex);
};

}  // namespace scramble
