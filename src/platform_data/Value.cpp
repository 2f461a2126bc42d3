/*
 * Keeps a table's entries sorted by key and renders values as text for people to read. Lookups,
 * inserts and erasures find their place by binary search, so code that writes entries_ must leave
 * it ordered and free of duplicate keys. Put and Set differ in how they treat null, and Merge
 * builds on Set. ToString names the kind first, then appends the content, calling itself for the
 * values of a nested table.
 */
#include "platform/value.h"

#include <algorithm>
#include <cstdio>

namespace scramble {

std::string_view KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Null: return "null";
    case ValueKind::Bool: return "bool";
    case ValueKind::Byte: return "byte";
    case ValueKind::Int: return "int";
    case ValueKind::Float: return "float";
    case ValueKind::Double: return "double";
    case ValueKind::String: return "string";
    case ValueKind::ByteArray: return "byte array";
    case ValueKind::IntArray: return "int array";
    case ValueKind::Vector3: return "vector";
    case ValueKind::Quaternion: return "quaternion";
    case ValueKind::Player: return "player";
    case ValueKind::Table: return "table";
  }
  // Reached only by a value outside the listed kinds. With no default label, compilers can warn
  // when a new kind has no case.
  return "unknown";
}

Table::Table(std::initializer_list<std::pair<std::string, Value>> entries) {
  // Entries go in one by one, so the later of two equal keys wins.
  for (auto& [k, v] : entries) Put(k, v);
}

// Stores a null like any other value, where Set would remove the key.
void Table::Put(std::string key, Value value) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const auto& e, const std::string& k) { return e.first < k; });
  if (it != entries_.end() && it->first == key) {
    it->second = std::move(value);
  } else {
    entries_.emplace(it, std::move(key), std::move(value));
  }
}

// The result points into entries_, so don't hold it across a change to the table.
const Value* Table::Find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const auto& e, std::string_view k) { return e.first < k; });
  // The search stops at the first key not less than the wanted one: with "a" and "c", looking for
  // "b" lands on "c", hence the equality test.
  if (it != entries_.end() && it->first == key) return &it->second;
  return nullptr;
}

void Table::Set(std::string key, Value value) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const auto& e, const std::string& k) { return e.first < k; });
  bool present = it != entries_.end() && it->first == key;
  // Null means "remove", and removing an absent key does nothing.
  if (value.IsNull()) {
    if (present) entries_.erase(it);
    return;
  }
  if (present) {
    it->second = std::move(value);
  } else {
    entries_.emplace(it, std::move(key), std::move(value));
  }
}

bool Table::Erase(std::string_view key) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const auto& e, std::string_view k) { return e.first < k; });
  if (it == entries_.end() || it->first != key) return false;
  entries_.erase(it);
  return true;
}

// Nulls in the changes delete keys: {a: 1, b: 2} merged with {b: null, c: 3} gives {a: 1, c: 3}.
void Table::Merge(const Table& changes) {
  for (const auto& [k, v] : changes.entries_) Set(k, v);
}

// Sorted entries make this independent of insertion order.
bool operator==(const Table& a, const Table& b) { return a.entries_ == b.entries_; }

namespace {
std::string Num(double v) {
  char buf[64];
  // %g keeps six significant digits, so 1234567 prints as 1.23457e+06; the text can't restore the
  // exact number.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
}  // namespace

namespace {
template <class L>
std::string ListText(const L& v) {
  std::string out = " [";
  // to_string promotes bytes to int, so byte 65 prints as 65 and not as "A".
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + std::to_string(v[i]);
  return out + "]";
}
}  // namespace

std::string Value::ToString() const {
  std::string out(KindName(kind()));
  struct Visitor {
    std::string& out;
    void operator()(std::monostate) {}
    void operator()(bool v) { out += v ? " true" : " false"; }
    void operator()(std::uint8_t v) { out += " " + std::to_string(v); }
    void operator()(std::int32_t v) { out += " " + std::to_string(v); }
    void operator()(float v) { out += " " + Num(v); }
    void operator()(double v) { out += " " + Num(v); }
    void operator()(const std::string& v) { out += " \"" + v + "\""; }
    void operator()(const ByteArray& v) { out += ListText(v); }
    void operator()(const IntArray& v) { out += ListText(v); }
    void operator()(const Vector3& v) {
      out += " (" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + ")";
    }
    void operator()(const Quaternion& v) {
      out += " (" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + ", " + Num(v.w) + ")";
    }
    void operator()(PlayerHandle v) { out += " #" + std::to_string(v.actorNumber); }
    void operator()(const Table& v) {
      out += " {";
      bool first = true;
      for (const auto& [k, e] : v) {
        out += first ? "" : ", ";
        first = false;
        out += "\"" + k + "\": " + e.ToString();
      }
      out += "}";
    }
  };
  // Each alternative of v_ needs an overload that accepts it, or this won't compile.
  std::visit(Visitor{out}, v_);
  return out;
}

}  // namespace scramble
