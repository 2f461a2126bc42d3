#pragma once
/// `CameraCollision`: keeps the avatar's camera out of walls.
///
/// It sits on the camera, a child of the camera rig, whose editor-set local position is where
/// the camera rests behind the avatar. After the frame's updates have turned the rig, it casts
/// rays from the rig's pivot toward that resting place, along the camera's line and around it
/// as wide as the camera (`kRadius`), and pulls the camera in along the line to just before the
/// nearest piece of the map's static geometry in the way. Bodies (moving obstacles, avatars,
/// fruit) do not stop it: the rays pass through them, and an avatar the camera stands in is
/// left out of the picture by the renderer instead of pulling the camera onto the player's back
/// in a crowd. It never comes nearer than `kNearest` to the pivot. Pulled in, it goes back out gently (`kReturnRate`) once the
/// way is clear, so it does not pump in and out at an edge.
///
/// It only reads the physics and moves the camera; nothing of the game reads the camera's
/// place, so a match plays the same with or without it.

#include "platform/engine.h"

namespace scramble {

class CameraCollision : public Component {
 public:
  /// The camera's half-width: rays run this far to the sides of its line, and it stops this
  /// far before what is in the way.
  static constexpr float kRadius = 0.3f;
  /// The nearest the camera comes to the pivot.
  static constexpr float kNearest = 1.0f;
  /// Metres per second at which it eases back out.
  static constexpr float kReturnRate = 5.0f;

  void Awake() override;
  void LateUpdate() override;

  /// The camera's distance from the pivot now, and at rest.
  float distance() const { return distance_; }
  float restDistance() const { return glm::length(rest_); }

 private:
  /// How far along `direction` from `origin` is clear (up to `length`) of what stops the camera.
  float Clear(Vector3 origin, const Vector3& direction, float length) const;

  Vector3 rest_{0, 0, 0};
  float distance_ = -1;
};

}  // namespace scramble
