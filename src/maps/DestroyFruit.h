#pragma once
/// `DestroyFruit`: a kill volume of the fruit-rain map. A fruit (a body carrying `FruitForce`)
/// that enters its trigger is destroyed; anything else passes.

#include "platform/engine.h"

namespace scramble {

class DestroyFruit : public Component {
 public:
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace scramble
