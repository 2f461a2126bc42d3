/*
 * Forwards preference calls to the current world's store, looked up afresh on each call, so a
 * change of current world takes effect at once. Getters go through Read, which checks the kind,
 * and fall back to the caller's default.
 */
#include <string>
#include <utility>

#include "platform/prefs.h"
#include "runtime/World.h"

namespace scramble {

namespace {

PrefsStore& Store() { return World::Current().Prefs(); }

/// The stored value when it is of kind T; a missing key or one of another kind reads as missing.
template <class T>
std::optional<T> Read(std::string_view key) {
  std::optional<PrefValue> value = Store().Get(key);
  if (!value) return std::nullopt;
  // The kind must match exactly, with no conversion: a key saved with SetInt reads as missing in
  // GetFloat, which then returns its default.
  if (T* held = std::get_if<T>(&*value)) return std::move(*held);
  return std::nullopt;
}

}  // namespace

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
  return Read<int>(key).value_or(defaultValue);
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  return Read<float>(key).value_or(defaultValue);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  if (auto value = Read<std::string>(key)) return std::move(*value);
  return std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int value) { Store().Set(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Store().Set(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  // Copied into a string, since the caller's view may not outlive the call.
  Store().Set(key, std::string(value));
}

bool PlayerPrefs::HasKey(std::string_view key) { return Store().Has(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { Store().Delete(key); }
void PlayerPrefs::DeleteAll() { Store().DeleteAll(); }

}  // namespace scramble
