#include "client/DrawList.h"

#include "client/ModelAnimation.h"
#include "platform/animation.h"
#include "platform/engine.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace scramble::client {

glm::mat4 LocalMatrix(const Object& o) {
  glm::mat4 m = glm::translate(glm::mat4(1), o.localPosition());
  m *= glm::toMat4(o.localRotation());
  return glm::scale(m, o.localScale());
}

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
    local = local * ModelPose(*animator, World::Current().time());
  }
  glm::mat4 m = local;
  if (Object* parent = object.parent()) m = WorldMatrix(*parent) * m;
  return m;
}

void LeaveOutWhatIsAtTheEye(std::vector<DrawItem>& items, const glm::vec3& eye) {
  std::erase_if(items, [&](const DrawItem& i) {
    return i.largest < kAtTheEyeLargest && glm::distance(glm::vec3(i.model[3]), eye) < kAtTheEyeRadius;
  });
}

void DrawList::Collect() {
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
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) model = model * LocalMatrix(**it);
    } else {
      model = WorldMatrix(o);
    }
    const glm::vec3 scale = o.lossyScale();
    const float extent = std::max({std::abs(scale.x), std::abs(scale.z)}) * (r->shape() == MeshShape::Plane ? 10.0f : 1.0f);
    items_.push_back(DrawItem{model, &r->material(), r->shape(), extent});
  }
}

}  // namespace scramble::client
