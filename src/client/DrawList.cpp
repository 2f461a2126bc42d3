/*
 * Builds the frame's draw items, each a visible renderer with its world matrix. Collect empties
 * the matrix cache and the item list, then climbs from each renderer to the nearest object with an
 * animator. If there is one, its posed matrix is multiplied down to the renderer; otherwise the
 * plain parent chain is used. Cached matrices carry no pose, so posed results stay out of the
 * cache.
 */
#include "client/DrawList.h"

#include "platform/animation.h"
#include "platform/engine.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace scramble::client {

namespace {

/// The animator parameter's value without the animator's warnings for undeclared names.
float FloatParameter(const Animator& a, std::string_view name, float otherwise = 0) {
  for (const auto& p : a.parameters()) {
    if (p.name == name) return p.type == AnimatorParameterType::Float ? p.floatValue : (p.boolValue ? 1.0f : 0.0f);
  }
  return otherwise;
}
bool HasParameter(const Animator& a, std::string_view name) {
  return std::any_of(a.parameters().begin(), a.parameters().end(), [&](const auto& p) { return p.name == name; });
}

}  // namespace

glm::mat4 LocalMatrix(const Object& o) {
  glm::mat4 m = glm::translate(glm::mat4(1), o.localPosition());
  m *= glm::toMat4(o.localRotation());
  return glm::scale(m, o.localScale());
}

bool IsPosedModel(const Animator& a) { return HasParameter(a, "ForwardSpeed"); }

// Recurses up to the root and caches each ancestor on the way, so siblings share that work.
glm::mat4 DrawList::WorldMatrix(Object& object) {
  if (auto it = cache_.find(&object); it != cache_.end()) return it->second;
  glm::mat4 m = LocalMatrix(object);
  if (Object* parent = object.parent()) m = WorldMatrix(*parent) * m;
  cache_.emplace(&object, m);
  return m;
}

glm::mat4 DrawList::AnimatedMatrix(Object& object) {
  // A model with an animator moves about its own origin: the renderers below it follow.
  glm::mat4 local = LocalMatrix(object);
  Animator* animator = object.GetComponent<Animator>();
  if (animator && animator->isActiveAndEnabled() && IsPosedModel(*animator)) {
    const float t = static_cast<float>(World::Current().time()) * std::max(animator->speed, 0.0f);
    const float forward = FloatParameter(*animator, "ForwardSpeed");
    const float sideways = FloatParameter(*animator, "HorizontalSpeed");
    // Forward 3 and sideways 4 make a speed of 5, so run is 5 / 7, about 0.71; from 7 upward it
    // stays at 1.
    const float run = std::clamp(std::sqrt(forward * forward + sideways * sideways) / 7.0f, 0.0f, 1.0f);
    const bool grounded = FloatParameter(*animator, "IsGrounded", 1) > 0.5f;
    // Each step multiplies on the right, so a vertex gets the stretch first, then the leans, the
    // bob and last the spin.
    glm::mat4 pose(1);
    if (FloatParameter(*animator, "win") > 0.5f) pose = glm::rotate(pose, t * 6.0f, glm::vec3(0, 1, 0));
    pose = glm::translate(pose, glm::vec3(0, std::abs(std::sin(t * 11.0f)) * 0.14f * run * (grounded ? 1.0f : 0.0f), 0));
    pose = glm::rotate(pose, glm::radians(12.0f * std::clamp(forward / 7.0f, -1.0f, 1.0f)), glm::vec3(1, 0, 0));
    pose = glm::rotate(pose, glm::radians(-8.0f * std::clamp(sideways / 7.0f, -1.0f, 1.0f)), glm::vec3(0, 0, 1));
    if (!grounded) pose = glm::scale(pose, glm::vec3(0.9f, 1.12f, 0.9f));
    local = local * pose;
  }
  glm::mat4 m = local;
  if (Object* parent = object.parent()) m = WorldMatrix(*parent) * m;
  return m;
}

void DrawList::Collect() {
  // The keys are object addresses and transforms change between frames, so no entry may outlive
  // its frame.
  cache_.clear();
  items_.clear();
  for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>()) {
    if (!r->isVisible()) continue;
    Object& o = r->object();
    // The nearest animated model above the renderer poses its whole subtree.
    glm::mat4 model(1);
    std::vector<Object*> chain;
    Object* animatedRoot = nullptr;
    for (Object* p = &o; p; p = p->parent()) {
      if (p->GetComponent<Animator>()) {
        animatedRoot = p;
        break;
      }
      chain.push_back(p);
    }
    if (animatedRoot) {
      model = AnimatedMatrix(*animatedRoot);
      // The chain was gathered from the renderer upward, so it is walked backwards: renderer R
      // under B under animated A gives A * B * R. It is empty when the animator sits on the
      // renderer's own object.
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) model = model * LocalMatrix(**it);
    } else {
      model = WorldMatrix(o);
    }
    const glm::vec3 scale = o.lossyScale();
    // The plane mesh is 10 units wide at scale 1, so a plane scaled (3, 1, 2) yields 30.
    const float extent = std::max({std::abs(scale.x), std::abs(scale.z)}) * (r->shape() == MeshShape::Plane ? 10.0f : 1.0f);
    items_.push_back(DrawItem{model, &r->material(), r->shape(), extent});
  }
}

}  // namespace scramble::client
