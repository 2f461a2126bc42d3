#pragma once
/// `BindAlive`: a callback bound to a method of an object that may be gone when it runs.
///
/// Callbacks that arrive later (advert results, widget events) must not call into a component
/// that was destroyed in the meantime. `BindAlive(*this, &Shop::OnReward)` holds a `Ref` to the
/// target and does nothing once the target is destroyed, so such callbacks can be handed to a
/// service without any bookkeeping by the caller.

#include "platform/engine/Ref.h"

#include <type_traits>
#include <utility>

namespace scramble {

/// A callable that forwards its arguments to `(target.*method)(...)` while `target` lives, and
/// does nothing afterwards. Converts to any `std::function` with matching arguments.
template <class T, class C, class... P>
auto BindAlive(T& target, void (C::*method)(P...)) {
  static_assert(std::is_base_of_v<C, T>, "the method must belong to the target's class");
  return [ref = Ref<T>(target), method](auto&&... args) {
    if (T* t = ref.get()) (t->*method)(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace scramble
