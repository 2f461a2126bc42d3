#pragma once
/// `KeptFind<T>`: what `FindObjectOfType<T>()` answers in the current world, asked again only
/// after the world's hierarchy changed. The answer depends on the hierarchy alone (the objects,
/// their components, which are shown, the scenes loaded), and every change of it moves the
/// world's hierarchy version; the match report asks it every frame on every peer, and most
/// frames nothing changed. One instance per world.

#include "platform/engine.h"

#include <cstdint>

namespace scramble::sim {

template <class T>
class KeptFind {
 public:
  T* Get() {
    const std::uint64_t version = World::Current().hierarchyVersion();
    // A kept answer that was destroyed is asked again (it went with a change anyway).
    if (version != version_ || (found_ && !kept_)) {
      T* now = FindObjectOfType<T>();
      kept_ = now;
      found_ = now != nullptr;
      version_ = version;
    }
    return kept_.get();
  }

 private:
  Ref<T> kept_;
  bool found_ = false;
  std::uint64_t version_ = ~std::uint64_t{0};
};

}  // namespace scramble::sim
