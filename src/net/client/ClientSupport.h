#pragma once
/// What every part of the room client uses: its lines in the developer log and the delivery of
/// the room notifications to the components that implement `RoomCallbacks`.

#include "platform/room.h"

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace scramble::net {

/// The client's developer-log lines, each starting "[room] ".
class ClientLog {
 public:
  explicit ClientLog(World& world) : world_(world) {}
  void Error(std::string text) const;
  void Info(std::string text) const;
  /// Logs "<operation> refused: <why>" unless `condition` holds; returns `condition`.
  bool Require(bool condition, std::string_view operation, std::string_view why) const;

 private:
  World& world_;
};

/// Calls `call(RoomCallbacks&)` on every enabled component of the current world that implements
/// the notifications. The receivers are those of this moment; one that a callback destroys or
/// disables is skipped.
template <class F>
void NotifyRoomCallbacks(F&& call) {
  std::vector<Ref<Component>> targets;
  for (Component* c : detail::ActiveComponentsWhere(typeid(RoomCallbacks), &detail::IsA<RoomCallbacks>)) {
    if (c->isActiveAndEnabled()) targets.emplace_back(c);
  }
  for (auto& ref : targets) {
    Component* c = ref.get();
    if (c && c->isActiveAndEnabled()) call(*dynamic_cast<RoomCallbacks*>(c));
  }
}

}  // namespace scramble::net
