#pragma once
/// `NetViewAccess`: what only the room client sets or reads on a view: the number and creator
/// a networked object's view is built with.

#include "platform/room.h"

namespace scramble {

struct NetViewAccess {
  static void AssignNetworked(NetView& view, int viewId, PlayerHandle creator) {
    view.AssignNetworked(viewId, creator);
  }
  static PlayerHandle Creator(const NetView& view) { return view.creator_; }
};

}  // namespace scramble
