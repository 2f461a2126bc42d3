#pragma once
/// `UiEvent<Args...>`: the list of handlers of a widget event (a click, a new value, the end of
/// editing), in the order they were added.
///
/// A handler bound to a component's method holds a `Ref` to it and is skipped once the
/// component is destroyed, so a widget can outlive the components it calls. Handlers added or
/// removed while the event runs take effect from its next run.

#include "platform/bind.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace scramble {

template <class... Args>
class UiEvent {
 public:
  using Handler = std::function<void(Args...)>;

  /// Adds a handler; returns an id for RemoveListener.
  int AddListener(Handler handler) {
    handlers_.push_back(Entry{++lastId_, std::move(handler)});
    return lastId_;
  }
  /// A handler that calls `target.method(args...)` while `target` lives.
  template <class T, class C>
  int AddListener(T& target, void (C::*method)(Args...)) {
    return AddListener(Handler(BindAlive(target, method)));
  }
  /// A handler that calls `target.method()` while `target` lives, ignoring the event's values
  /// (a change handler that reads the widget itself).
  template <class T, class C>
    requires(sizeof...(Args) > 0)
  int AddListener(T& target, void (C::*method)()) {
    auto call = BindAlive(target, method);
    return AddListener(Handler([call](Args...) { call(); }));
  }
  void RemoveListener(int id) {
    std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { handlers_.clear(); }
  std::size_t listenerCount() const { return handlers_.size(); }

  /// Runs every handler in order.
  void Invoke(Args... args) {
    std::vector<Entry> snapshot = handlers_;
    for (Entry& e : snapshot) {
      if (e.handler) e.handler(args...);
    }
  }

 private:
  struct Entry {
    int id;
    Handler handler;
  };
  std::vector<Entry> handlers_;
  int lastId_ = 0;
};

}  // namespace scramble
