#include "client/ModelAnimation.h"

#include "platform/animation.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace scramble::client {

namespace {

constexpr float kRunSpeed = 7;        // m/s at which the stride is full
constexpr float kStrideRate = 10;     // radians of the step cycle per second
constexpr float kJumpPoseSeconds = 0.35f;
constexpr float kFallingSpeed = -3;   // m/s downwards from which a figure in the air flails
// The bean stands on its legs: its 2 m body keeps the top 1.58 m.
constexpr float kHips = 0.42f;
constexpr float kBodyShrink = 0.79f;

/// A point of the bean's own (unshrunk) space in the shrunk body.
glm::vec3 OnBody(const glm::vec3& p) { return {p.x, kHips + kBodyShrink * p.y, p.z}; }

float Fraction(std::uint32_t variation, int shift) {
  return static_cast<float>((variation >> shift) & 0xff) / 255.0f;
}

/// What hangs `along` metres down a limb from `pivot`, the limb turned `spread` about Z
/// (outwards) then `swing` about X (forwards), scaled by `scale`: the limb's middle for the limb,
/// its end for a hand or foot.
glm::mat4 Limb(const glm::mat4& space, const glm::vec3& pivot, float spread, float swing, float along, const glm::vec3& scale) {
  glm::mat4 m = glm::translate(space, pivot);
  m = glm::rotate(m, spread, glm::vec3(0, 0, 1));
  m = glm::rotate(m, swing, glm::vec3(1, 0, 0));
  m = glm::translate(m, glm::vec3(0, -along, 0));
  return glm::scale(m, scale);
}

}  // namespace

bool IsPosedModel(const Animator& a) {
  return std::any_of(a.parameters().begin(), a.parameters().end(), [](const auto& p) { return p.name == "ForwardSpeed"; });
}

float ParameterValue(const Animator& a, std::string_view name, float otherwise) {
  for (const auto& p : a.parameters()) {
    if (p.name == name) return p.type == AnimatorParameterType::Float ? p.floatValue : (p.boolValue ? 1.0f : 0.0f);
  }
  return otherwise;
}

FigureInput ReadFigureInput(const Animator& animator) {
  FigureInput in;
  in.forwardSpeed = ParameterValue(animator, "ForwardSpeed");
  in.sidewaysSpeed = ParameterValue(animator, "HorizontalSpeed");
  in.grounded = ParameterValue(animator, "IsGrounded", 1) > 0.5f;
  in.celebrating = ParameterValue(animator, "win") > 0.5f;
  in.clipSpeed = animator.speed;
  return in;
}

FigurePose PoseFigure(const FigureInput& in, double time, float height, std::uint32_t variation, FigureMemory& memory) {
  // How it moves vertically, from where it stood in earlier frames.
  if (memory.lastTime >= 0 && time > memory.lastTime) {
    const float measured = (height - memory.lastHeight) / static_cast<float>(time - memory.lastTime);
    if (std::isfinite(measured)) memory.verticalSpeed = 0.5f * memory.verticalSpeed + 0.5f * std::clamp(measured, -60.0f, 60.0f);
  }
  if (memory.lastTime < 0 || time < memory.lastTime) memory.verticalSpeed = 0;
  memory.lastTime = time;
  memory.lastHeight = height;
  if (in.grounded) {
    memory.airborneSince = -1;
  } else if (memory.airborneSince < 0 || memory.airborneSince > time) {
    memory.airborneSince = time;
  }

  const float forward = std::isfinite(in.forwardSpeed) ? in.forwardSpeed : 0;
  const float sideways = std::isfinite(in.sidewaysSpeed) ? in.sidewaysSpeed : 0;
  const float run = std::clamp(std::sqrt(forward * forward + sideways * sideways) / kRunSpeed, 0.0f, 1.0f);
  const float t = static_cast<float>(std::fmod(time * std::clamp(in.clipSpeed, 0.0f, 4.0f), 3600.0));
  const float airborne = memory.airborneSince >= 0 ? static_cast<float>(time - memory.airborneSince) : 0;

  FigurePose pose;
  if (in.celebrating) {
    pose.action = FigureAction::Celebrate;
  } else if (!in.grounded) {
    pose.action = airborne > kJumpPoseSeconds && memory.verticalSpeed < kFallingSpeed ? FigureAction::Fall : FigureAction::Jump;
  } else {
    pose.action = run > 0.08f ? FigureAction::Run : FigureAction::Idle;
  }

  // Limb angles (radians): arms spread outwards and swing forwards, legs swing forwards.
  const float phase = t * kStrideRate + Fraction(variation, 0) * 6.2832f;
  float armSpread = 0.3f, armSwingL = 0, armSwingR = 0, legL = 0, legR = 0;
  float lift = 0, turn = 0, lean = 0, roll = 0;
  glm::vec3 stretch(1);
  switch (pose.action) {
    case FigureAction::Idle:
      armSpread = 0.3f + 0.05f * std::sin(t * 2.2f + Fraction(variation, 8) * 6.2832f);
      lift = 0.012f * std::sin(t * 2.2f);
      break;
    case FigureAction::Run: {
      const float s = std::sin(phase);
      legL = 0.75f * run * s;
      legR = -legL;
      armSwingL = -0.9f * run * s;
      armSwingR = -armSwingL;
      armSpread = 0.35f;
      lift = std::abs(std::sin(phase)) * 0.09f * run;
      lean = glm::radians(12.0f) * std::clamp(forward / kRunSpeed, -1.0f, 1.0f);
      roll = glm::radians(-8.0f) * std::clamp(sideways / kRunSpeed, -1.0f, 1.0f);
      break;
    }
    case FigureAction::Jump:
      legL = 0.9f;
      legR = 0.35f;
      armSpread = 2.4f;
      armSwingL = armSwingR = -0.3f;
      stretch = glm::vec3(0.92f, 1.08f, 0.92f);
      lean = glm::radians(8.0f) * std::clamp(forward / kRunSpeed, -1.0f, 1.0f);
      break;
    case FigureAction::Fall:
      armSpread = 2.1f + 0.5f * std::sin(t * 18.0f);
      armSwingL = 0.6f * std::sin(t * 15.0f);
      armSwingR = 0.6f * std::sin(t * 15.0f + 2.0f);
      legL = 0.6f * std::sin(t * 16.0f);
      legR = -legL;
      stretch = glm::vec3(0.9f, 1.12f, 0.9f);
      break;
    case FigureAction::Celebrate:
      lift = std::abs(std::sin(t * 7.0f)) * 0.35f;
      turn = t * 2.5f;
      armSpread = 2.6f + 0.25f * std::sin(t * 14.0f);
      armSwingL = armSwingR = 0.2f * std::sin(t * 7.0f);
      legL = legR = 0.25f * std::abs(std::sin(t * 7.0f));
      break;
  }

  const glm::mat4 root = glm::rotate(glm::translate(glm::mat4(1), glm::vec3(0, lift, 0)), turn, glm::vec3(0, 1, 0));
  // The body leans about the hips and stretches in the air; its own renderers fill it.
  glm::mat4 body = glm::translate(root, glm::vec3(0, kHips, 0));
  body = glm::rotate(body, lean, glm::vec3(1, 0, 0));
  body = glm::rotate(body, roll, glm::vec3(0, 0, 1));
  body = glm::scale(body, stretch);
  body = glm::translate(body, glm::vec3(0, -kHips, 0));
  pose.body = body * glm::translate(glm::mat4(1), glm::vec3(0, kHips, 0)) * glm::scale(glm::mat4(1), glm::vec3(1, kBodyShrink, 1));

  std::size_t n = 0;
  auto add = [&](FigureMesh mesh, FigurePaint paint, const glm::mat4& m) { pose.parts[n++] = FigurePart{mesh, paint, m}; };

  // Eyes on the visor, looking a little where it goes; a blink every few seconds.
  const float blinkAt = std::fmod(t + Fraction(variation, 16) * 3.3f, 3.3f);
  const float open = blinkAt < 0.12f ? 0.15f : 1.0f;
  const float look = 0.03f * std::clamp(sideways / kRunSpeed, -1.0f, 1.0f);
  for (float side : {-1.0f, 1.0f}) {
    const glm::vec3 eye = OnBody(glm::vec3(0.15f * side, 1.47f, 0.535f));
    add(FigureMesh::Sphere, FigurePaint::EyeWhite, glm::scale(glm::translate(body, eye), glm::vec3(0.17f, 0.22f * open, 0.07f)));
    add(FigureMesh::Sphere, FigurePaint::Pupil,
        glm::scale(glm::translate(body, eye + glm::vec3(look, -0.015f, 0.03f)), glm::vec3(0.085f, 0.12f * open, 0.04f)));
  }
  // Arms from the shoulders, hands at their ends.
  const glm::vec3 armScale(0.18f, 0.27f, 0.18f);
  for (float side : {-1.0f, 1.0f}) {
    const glm::vec3 shoulder = OnBody(glm::vec3(0.5f * side, 1.25f, 0));
    const float swing = side < 0 ? armSwingL : armSwingR;
    add(FigureMesh::Capsule, FigurePaint::Body, Limb(body, shoulder, armSpread * side, swing, 0.26f, armScale));
    add(FigureMesh::Sphere, FigurePaint::Accent, Limb(body, shoulder, armSpread * side, swing, 0.52f, glm::vec3(0.2f)));
  }
  // Legs from the hips, shoes at their ends.
  for (float side : {-1.0f, 1.0f}) {
    const glm::vec3 hip(0.2f * side, kHips + 0.08f, 0);
    const float swing = side < 0 ? legL : legR;
    add(FigureMesh::Capsule, FigurePaint::BodyShade, Limb(root, hip, 0, swing, 0.25f, glm::vec3(0.24f, 0.25f, 0.24f)));
    glm::mat4 shoe = Limb(root, hip, 0, swing, 0.46f, glm::vec3(1));
    shoe = glm::scale(glm::translate(shoe, glm::vec3(0, 0, 0.06f)), glm::vec3(0.25f, 0.1f, 0.36f));
    add(FigureMesh::Box, FigurePaint::Accent, shoe);
  }
  // A small mouth under the visor.
  add(FigureMesh::Sphere, FigurePaint::Pupil,
      glm::scale(glm::translate(body, OnBody(glm::vec3(0, 1.18f, 0.49f))), glm::vec3(0.16f, 0.05f, 0.04f)));
  return pose;
}

}  // namespace scramble::client
