#pragma once
/// `activeObject`: shows `timerobject` `time` seconds after its first frame (the routine
/// `startToShow`). Hiding or destroying this object first stops it.

#include "platform/engine.h"

namespace scramble {

class activeObject : public Component {
 public:
  Ref<Object> timerobject;
  float time = 1.001f;

  void Start() override;

 private:
  Routine startToShow();
};

}  // namespace scramble
