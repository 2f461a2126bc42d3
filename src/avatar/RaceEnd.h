#pragma once
/// `RaceEnd`: the finish line of a race map.
///
/// It makes its own collider a trigger when created, and delivers the message "RaceFinish"
/// (no receiver required) to every avatar, local or remote, whose body enters it. Only the
/// owner's copy acts on it (`PlayerDeathHandler.RaceFinish`), so each finish is announced once.

#include "platform/engine.h"

namespace scramble {

class RaceEnd : public Component {
 public:
  void Awake() override;
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace scramble
