#pragma once
/// The persistent per-device preference store: int, float and string values by key.
///
/// Game code uses the `PlayerPrefs` facade, which reaches the store of the current world.
/// A missing int reads 0, a missing float the default given by the caller, a missing string "".
/// A key holds one kind at a time; reading it as another kind reads as missing.
/// Every write is durable once the call returns (the device store commits each write).

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace scramble {

using PrefValue = std::variant<int, float, std::string>;

/// A store behind `PlayerPrefs`. One per world; not shared between threads.
class PrefsStore {
 public:
  virtual ~PrefsStore() = default;
  virtual std::optional<PrefValue> Get(std::string_view key) const = 0;
  virtual void Set(std::string_view key, PrefValue value) = 0;
  virtual bool Has(std::string_view key) const = 0;
  virtual void Delete(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
};

/// The preference store of the current world (`World::Current()`).
class PlayerPrefs {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  /// Writes are already durable; kept for callers that save explicitly.
  static void Save() {}
};

}  // namespace scramble
