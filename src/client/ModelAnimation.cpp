#include "client/ModelAnimation.h"

#include "platform/animation.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace scramble::client {

bool IsPosedModel(const Animator& a) {
  return std::any_of(a.parameters().begin(), a.parameters().end(), [](const auto& p) { return p.name == "ForwardSpeed"; });
}

float ParameterValue(const Animator& a, std::string_view name, float otherwise) {
  for (const auto& p : a.parameters()) {
    if (p.name == name) return p.type == AnimatorParameterType::Float ? p.floatValue : (p.boolValue ? 1.0f : 0.0f);
  }
  return otherwise;
}

glm::mat4 ModelPose(const Animator& animator, double time) {
  const float t = static_cast<float>(time) * std::max(animator.speed, 0.0f);
  const float forward = ParameterValue(animator, "ForwardSpeed");
  const float sideways = ParameterValue(animator, "HorizontalSpeed");
  const float run = std::clamp(std::sqrt(forward * forward + sideways * sideways) / 7.0f, 0.0f, 1.0f);
  const bool grounded = ParameterValue(animator, "IsGrounded", 1) > 0.5f;
  glm::mat4 pose(1);
  if (ParameterValue(animator, "win") > 0.5f) pose = glm::rotate(pose, t * 6.0f, glm::vec3(0, 1, 0));
  pose = glm::translate(pose, glm::vec3(0, std::abs(std::sin(t * 11.0f)) * 0.14f * run * (grounded ? 1.0f : 0.0f), 0));
  pose = glm::rotate(pose, glm::radians(12.0f * std::clamp(forward / 7.0f, -1.0f, 1.0f)), glm::vec3(1, 0, 0));
  pose = glm::rotate(pose, glm::radians(-8.0f * std::clamp(sideways / 7.0f, -1.0f, 1.0f)), glm::vec3(0, 0, 1));
  if (!grounded) pose = glm::scale(pose, glm::vec3(0.9f, 1.12f, 0.9f));
  return pose;
}

}  // namespace scramble::client
