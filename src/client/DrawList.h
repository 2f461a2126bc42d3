#pragma once
/// `DrawList`: what the 3D view draws in a frame, found and placed without OpenGL: every visible
/// mesh renderer of the current world with its world matrix and material instance. A model
/// root whose animator poses a character moves its renderers with the pose of
/// client/ModelAnimation.h.

#include "platform/rendering.h"

#include <glm/mat4x4.hpp>

#include <unordered_map>
#include <vector>

namespace scramble {
class Animator;
class Object;
}  // namespace scramble

namespace scramble::client {

struct DrawItem {
  glm::mat4 model;
  const Material* material;
  MeshShape shape;
  float largest;  ///< largest horizontal world extent (floors get a grid)
};

/// The object's own translation, rotation and scale.
glm::mat4 LocalMatrix(const Object& object);

/// Small things (under `kAtTheEyeLargest` across) whose centre is within `kAtTheEyeRadius` of
/// the eye are left out of the picture: the avatar a camera stands in, or that stands in front
/// of its lens, fades out of the way instead of filling the screen from inside.
inline constexpr float kAtTheEyeRadius = 0.9f;
inline constexpr float kAtTheEyeLargest = 2.0f;
void LeaveOutWhatIsAtTheEye(std::vector<DrawItem>& items, const glm::vec3& eye);

class DrawList {
 public:
  /// Finds and places the current world's visible renderers; forgets the previous frame's.
  void Collect();
  std::vector<DrawItem>& items() { return items_; }
  /// The object's world matrix this frame (cached until the next Collect).
  glm::mat4 WorldMatrix(Object& object);

 private:
  glm::mat4 AnimatedMatrix(Object& object);

  std::unordered_map<const Object*, glm::mat4> cache_;
  std::vector<DrawItem> items_;
};

}  // namespace scramble::client
