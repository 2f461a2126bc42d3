/*
 * Awake collects the children and sets up the per-child lists, and Update then advances each phase
 * and poses the child of the same index.
 */
#include "obstacles/BallsRotating.h"

#include "platform/app.h"

#include <string>

namespace scramble {

void BallsRotating::Awake() {
  balls.clear();
  for (std::size_t i = 0; i < object().childCount(); ++i) balls.emplace_back(object().GetChild(i));
  ballDir.assign(balls.size(), 1);
  // Update indexes all three lists by the length of `ballProgress`, so it must not exceed the
  // number of children.
  if (ballProgress.size() > balls.size()) {
    Debug::LogError("BallsRotating on \"" + object().name() + "\" has " + std::to_string(ballProgress.size()) +
                    " phases for " + std::to_string(balls.size()) + " children; the extra phases are ignored");
    ballProgress.resize(balls.size());
  }
}

void BallsRotating::Update() {
  for (std::size_t i = 0; i < ballProgress.size(); ++i) {
    float& phase = ballProgress[i];
    phase += Time::deltaTime() * static_cast<float>(ballDir[i]) * kRate;
    // Overshoot is dropped, so the next step starts at the limit and heads inwards: 0.99 plus a
    // 0.05 s step gives 1.02, is held at 1, then falls to 0.97.
    if (phase < -1) {
      ballDir[i] = -ballDir[i];
      phase = -1;
    } else if (phase > 1) {
      ballDir[i] = -ballDir[i];
      phase = 1;
    }
    if (Object* ball = balls[i].get()) ball->SetEulerAngles(Vector3(0, 0, kMaxAngle * phase));
  }
}

}  // namespace scramble
