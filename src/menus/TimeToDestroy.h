#pragma once
/// `TimeToDestroy`: at its first frame schedules "DestroyGO" after `timeToLive` seconds, which
/// destroys its own object (dropped if the object is gone first).

#include "platform/engine.h"

namespace scramble {

class TimeToDestroy : public Component {
 public:
  float timeToLive = 3;

  void DestroyGO() { Destroy(&object()); }

  void Start() override { Invoke("DestroyGO", timeToLive); }
  const MethodTable* Methods() const override {
    static const MethodTable table = MethodTable::Of<TimeToDestroy>().Invokable("DestroyGO", &TimeToDestroy::DestroyGO);
    return &table;
  }
};

}  // namespace scramble
