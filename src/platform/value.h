#pragma once
/// The values that room and player properties, RPC arguments and state-stream entries carry.
///
/// A `Value` holds exactly one of a closed set of kinds. Conversions are strict: reading an int
/// from a byte, or a float from a double, fails; the receiver of a message decides what it
/// accepts, and a value of the wrong kind is refused rather than coerced.

#include "platform/math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace scramble {

/// A player of a room, by the actor number that the room service gave it. Zero is "no player".
struct PlayerHandle {
  int actorNumber = 0;
  explicit operator bool() const { return actorNumber != 0; }
  friend bool operator==(const PlayerHandle&, const PlayerHandle&) = default;
  friend auto operator<=>(const PlayerHandle&, const PlayerHandle&) = default;
};

using ByteArray = std::vector<std::uint8_t>;
using IntArray = std::vector<std::int32_t>;

enum class ValueKind : std::uint8_t {
  Null = 0,
  Bool,
  Byte,
  Int,
  Float,
  Double,
  String,
  ByteArray,
  IntArray,
  Vector3,
  Quaternion,
  Player,
  Table,
};

/// Name of a kind for error messages ("int", "byte array", ...).
std::string_view KindName(ValueKind kind);

class Value;

/// A table of string keys to values, kept sorted by key. Setting a key to a Null value removes it
/// (that is how a property is deleted). A table of changes keeps its Null entries (`Put`, or the
/// list constructor) so that merging it deletes those keys.
class Table {
 public:
  Table() = default;
  /// Keeps Null entries: a change set.
  Table(std::initializer_list<std::pair<std::string, Value>> entries);

  /// The value of a key, or nullptr.
  const Value* Find(std::string_view key) const;
  bool Has(std::string_view key) const { return Find(key) != nullptr; }
  /// Sets (or with a Null value removes) a key.
  void Set(std::string key, Value value);
  /// Sets a key, keeping a Null value as an entry (for change sets).
  void Put(std::string key, Value value);
  bool Erase(std::string_view key);
  /// Applies every entry of `changes` (Null entries remove keys).
  void Merge(const Table& changes);

  // Defined after Value: clang instantiates them here, where Value is still incomplete.
  std::size_t size() const;
  bool empty() const;
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  friend bool operator==(const Table& a, const Table& b);

 private:
  std::vector<std::pair<std::string, Value>> entries_;
};

class Value {
 public:
  using Storage = std::variant<std::monostate, bool, std::uint8_t, std::int32_t, float, double,
                               std::string, ByteArray, IntArray, Vector3, Quaternion,
                               PlayerHandle, Table>;

  Value() = default;
  Value(bool v) : v_(v) {}
  Value(std::uint8_t v) : v_(v) {}
  Value(std::int32_t v) : v_(v) {}
  Value(float v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(std::string_view v) : v_(std::string(v)) {}
  Value(ByteArray v) : v_(std::move(v)) {}
  Value(IntArray v) : v_(std::move(v)) {}
  Value(const Vector3& v) : v_(v) {}
  Value(const Quaternion& v) : v_(v) {}
  Value(PlayerHandle v) : v_(v) {}
  Value(Table v) : v_(std::move(v)) {}

  ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
  bool IsNull() const { return kind() == ValueKind::Null; }

  /// The held value if it is exactly of type T, else nullptr.
  template <class T>
  const T* As() const {
    return std::get_if<T>(&v_);
  }
  /// The held value if it is exactly of type T.
  template <class T>
  std::optional<T> Get() const {
    if (auto* p = std::get_if<T>(&v_)) return *p;
    return std::nullopt;
  }

  const Storage& storage() const { return v_; }

  /// Human-readable form for logs: `int 3`, `string "abc"`, `byte array [1, 2]`.
  std::string ToString() const;

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  Storage v_;
};

/// The kind that a C++ type maps to; used by method tables to check arguments.
template <class T>
struct ValueKindOf;
template <> struct ValueKindOf<bool> { static constexpr ValueKind kind = ValueKind::Bool; };
template <> struct ValueKindOf<std::uint8_t> { static constexpr ValueKind kind = ValueKind::Byte; };
template <> struct ValueKindOf<std::int32_t> { static constexpr ValueKind kind = ValueKind::Int; };
template <> struct ValueKindOf<float> { static constexpr ValueKind kind = ValueKind::Float; };
template <> struct ValueKindOf<double> { static constexpr ValueKind kind = ValueKind::Double; };
template <> struct ValueKindOf<std::string> { static constexpr ValueKind kind = ValueKind::String; };
template <> struct ValueKindOf<ByteArray> { static constexpr ValueKind kind = ValueKind::ByteArray; };
template <> struct ValueKindOf<IntArray> { static constexpr ValueKind kind = ValueKind::IntArray; };
template <> struct ValueKindOf<Vector3> { static constexpr ValueKind kind = ValueKind::Vector3; };
template <> struct ValueKindOf<Quaternion> { static constexpr ValueKind kind = ValueKind::Quaternion; };
template <> struct ValueKindOf<PlayerHandle> { static constexpr ValueKind kind = ValueKind::Player; };
template <> struct ValueKindOf<Table> { static constexpr ValueKind kind = ValueKind::Table; };

inline std::size_t Table::size() const { return entries_.size(); }
inline bool Table::empty() const { return entries_.empty(); }

using ValueList = std::vector<Value>;

}  // namespace scramble
