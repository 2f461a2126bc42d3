/*
 * Each lookup searches an ordered map whose comparator accepts a string_view directly, so a key
 * string is built only when Set inserts a new entry.
 */
#include "runtime/prefs/MemoryPrefsStore.h"

#include <utility>

namespace scramble {

MemoryPrefsStore::MemoryPrefsStore(std::map<std::string, PrefValue, std::less<>> values)
    : values_(std::move(values)) {}

std::optional<PrefValue> MemoryPrefsStore::Get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryPrefsStore::Set(std::string_view key, PrefValue value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    // The whole variant is replaced, so a key may change kind, for example from int to string.
    it->second = std::move(value);
  }
}

bool MemoryPrefsStore::Has(std::string_view key) const { return values_.find(key) != values_.end(); }

void MemoryPrefsStore::Delete(std::string_view key) {
  auto it = values_.find(key);
  // Deleting a missing key does nothing.
  if (it != values_.end()) values_.erase(it);
}

void MemoryPrefsStore::DeleteAll() { values_.clear(); }

}  // namespace scramble
