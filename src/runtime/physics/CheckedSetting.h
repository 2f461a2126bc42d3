#pragma once
// The check behind the physics setters that take a number or a vector: the value must be
// finite (and for numbers not below a lowest value); a refused value is logged as
// "<setter>: <what> must be <rule>; the old one was kept" and the setting keeps its old value.
//
//   if (detail::SetChecked(world(), radius_, radius, detail::kAboveZero, "SphereCollider.SetRadius", "the radius"))
//     ShapeChanged();

#include "platform/engine.h"
#include "platform/math.h"

#include <string_view>

namespace scramble::detail {

/// The lowest value a number setting accepts.
struct Lowest {
  float value;
  bool inclusive;  ///< the value itself is accepted
};
inline constexpr Lowest kAnyValue{-3.4e38f, true};
inline constexpr Lowest kZeroOrMore{0, true};
inline constexpr Lowest kAboveZero{0, false};

/// Whether `value` is acceptable; logs the refusal in `world` if not.
bool Acceptable(World& world, float value, Lowest lowest, std::string_view setter, std::string_view what);
bool Acceptable(World& world, const Vector3& value, std::string_view setter, std::string_view what);

/// Stores an acceptable `value` in `field`; whether it did.
template <class T, class... Rule>
bool SetChecked(World& world, T& field, const T& value, Rule&&... rule) {
  if (!Acceptable(world, value, std::forward<Rule>(rule)...)) return false;
  field = value;
  return true;
}

}  // namespace scramble::detail
