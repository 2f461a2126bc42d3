#pragma once
/// A preference store that lives in memory only: for simulated peers, tests, and as the
/// fallback of a device store whose file cannot be written.

#include "platform/prefs.h"

#include <functional>
#include <map>
#include <string>

namespace scramble {

class MemoryPrefsStore final : public PrefsStore {
 public:
  MemoryPrefsStore() = default;
  /// Starts with the given values (e.g. what a read-only file held).
  explicit MemoryPrefsStore(std::map<std::string, PrefValue, std::less<>> values);

  std::optional<PrefValue> Get(std::string_view key) const override;
  void Set(std::string_view key, PrefValue value) override;
  bool Has(std::string_view key) const override;
  void Delete(std::string_view key) override;
  void DeleteAll() override;

 private:
  std::map<std::string, PrefValue, std::less<>> values_;
};

}  // namespace scramble
