/*
 * Turns the current world's mesh renderers into a flat list of DrawItems. Collect walks up from
 * each visible renderer to the nearest animator: under a posed character model the matrix is built
 * from the figure's pose, elsewhere from the plain chain of parents. AddRenderer then picks the
 * surface, and FigureOf and AddDoorKnob append parts that no renderer in the scene has. World
 * matrices and poses are kept for one Collect, while each figure's memory lasts across frames so
 * that its motion can continue. CollectUnder fills the same list from a single subtree, without
 * poses.
 */
#include "client/DrawList.h"

#include "maps/DashDoor.h"
#include "platform/animation.h"
#include "platform/engine.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace scramble::client {

namespace {

// Scrambles the bits so that neighbouring inputs give unrelated results. Each step can be undone,
// so two different inputs do not collide.
std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352d;
  x ^= x >> 15;
  x *= 0x846ca68b;
  x ^= x >> 16;
  return x;
}

Color Shade(const Color& c, float f) { return Color{c.r * f, c.g * f, c.b * f, c.a}; }

MeshShape ShapeOf(FigureMesh mesh) {
  switch (mesh) {
    case FigureMesh::Sphere: return MeshShape::Sphere;
    case FigureMesh::Capsule: return MeshShape::Capsule;
    case FigureMesh::Box: return MeshShape::Box;
  }
  return MeshShape::Sphere;
}

}  // namespace

// Scale applies first, then rotation, then translation; another order would shear or displace the
// object.
glm::mat4 LocalMatrix(const Object& o) {
  glm::mat4 m = glm::translate(glm::mat4(1), o.localPosition());
  m *= glm::toMat4(o.localRotation());
  return glm::scale(m, o.localScale());
}

float BoundingRadius(MeshShape shape, const glm::mat4& model) {
  // The lengths of the first three columns are the scales along the model's axes.
  const float sx = glm::length(glm::vec3(model[0])), sy = glm::length(glm::vec3(model[1])), sz = glm::length(glm::vec3(model[2]));
  switch (shape) {
    case MeshShape::Box:
    // Half the diagonal: scales 3, 4 and 12 give half of 13, or 6.5.
    case MeshShape::HexagonalPrism: return 0.5f * std::sqrt(sx * sx + sy * sy + sz * sz);
    case MeshShape::Sphere: return 0.5f * std::max({sx, sy, sz});
    case MeshShape::Capsule:
    // Reaches the rim of a cylinder of radius 0.5 and half height 1, which also holds the capsule.
    case MeshShape::Cylinder: return std::sqrt(0.25f * sx * sx + sy * sy + 0.25f * sz * sz);
    // The plane mesh is 10 units wide, so its corners lie 5 units out along each axis; the small
    // extra keeps the radius above zero.
    case MeshShape::Plane: return 5.0f * std::sqrt(sx * sx + sz * sz) + 0.01f;
  }
  return std::max({sx, sy, sz});
}

// The indices 6 and 7 follow six shapes numbered from 0. A new shape must move them and raise
// `kMeshCount`.
int MeshIndex(const DrawItem& item) {
  if (item.coarse && item.shape == MeshShape::Sphere) return 6;
  if (item.coarse && item.shape == MeshShape::Capsule) return 7;
  return static_cast<int>(item.shape);
}

// Recurses up to the root and caches each ancestor on the way, so siblings share the work. An
// object moved after its first lookup keeps the old matrix until the cache is cleared.
glm::mat4 DrawList::WorldMatrix(Object& object) {
  if (auto it = cache_.find(&object); it != cache_.end()) return it->second;
  glm::mat4 m = LocalMatrix(object);
  if (Object* parent = object.parent()) m = WorldMatrix(*parent) * m;
  cache_.emplace(&object, m);
  return m;
}

void DrawList::Add(const glm::mat4& model, const Color& color, MeshShape shape, Surface surface, const glm::vec4& texture) {
  DrawItem item{model, color, shape, surface, texture, 0, BoundingRadius(shape, model)};
  const float sx = glm::length(glm::vec3(model[0])), sz = glm::length(glm::vec3(model[2]));
  // A plane is 10 units wide at scale 1, so one scaled to 0.5 counts as 5 across. Height is left
  // out.
  item.largest = std::max(sx, sz) * (shape == MeshShape::Plane ? 10.0f : 1.0f);
  items_.push_back(item);
}

// Poses a model once per Collect, at its first visible renderer, and adds the figure's extra parts
// then; later renderers of the same model get the stored pose. The returned reference stays valid
// while other figures are added, as unordered_map does not move its elements.
DrawList::Figure& DrawList::FigureOf(Object& root, const Animator& animator) {
  if (auto it = posed_.find(&root); it != posed_.end()) return it->second;
  Remembered& r = memories_[&root];
  // Zero marks a new entry, because Collect raises its counter to at least 1 before it gets here.
  if (r.seen == 0) {
    // Out of step with the others from the first sight on, the same way in every run.
    r.variation = Mix(static_cast<std::uint32_t>(memories_.size()) * 0x9e3779b9u + static_cast<std::uint32_t>(collects_));
  }
  // Collect drops entries more than 120 rounds old: a model last seen in round 10 is forgotten in
  // round 131 and would start afresh.
  r.seen = collects_;
  Figure f;
  f.root = (root.parent() ? WorldMatrix(*root.parent()) : glm::mat4(1)) * LocalMatrix(root);
  f.pose = PoseFigure(ReadFigureInput(animator), World::Current().time(), f.root[3].y, r.variation, r.memory);
  actions_[&root] = f.pose.action;

  // The added parts, in the skin's colours: the body's, and its accent (the first other
  // renderer, the visor).
  Color body{0.8f, 0.8f, 0.8f, 1}, accent{0.3f, 0.3f, 0.3f, 1};
  bool haveBody = false, haveAccent = false;
  for (MeshRenderer* r2 : root.GetComponentsInChildren<MeshRenderer>()) {
    if (!haveBody) {
      body = r2->material().color;
      haveBody = true;
    } else if (!haveAccent) {
      accent = r2->material().color;
      haveAccent = true;
    }
  }
  // A model with a single renderer gets a darker shade of its body as accent.
  if (!haveAccent) accent = Shade(body, 0.6f);
  for (const FigurePart& part : f.pose.parts) {
    Color c = body;
    switch (part.paint) {
      case FigurePaint::Body: c = body; break;
      case FigurePaint::BodyShade: c = Shade(body, 0.78f); break;
      case FigurePaint::Accent: c = accent; break;
      case FigurePaint::EyeWhite: c = Color{0.97f, 0.97f, 0.97f, 1}; break;
      case FigurePaint::Pupil: c = Color{0.06f, 0.06f, 0.08f, 1}; break;
    }
    // The added parts are opaque even when the skin's material is not.
    c.a = 1;
    Add(f.root * part.local, c, ShapeOf(part.mesh), Surface::Figure);
    items_.back().coarse = true;
  }
  return posed_.emplace(&root, f).first->second;
}

void DrawList::AddDoorKnob(const Object& piece, const glm::mat4& model) {
  // The lower piece on a door's right carries the knob, near the door's middle, on both faces.
  const Vector3 at = piece.localPosition();
  // Keeps a piece right of the middle whose centre lies below its own height. With a height of 2,
  // a centre at 1 passes and one at 3 does not.
  if (at.x <= 0 || at.y >= std::abs(piece.localScale().y)) return;
  // Keeps the piece's directions but drops its scale, so the knob stays a round ball of 0.18 on a
  // stretched door.
  const glm::mat4 unscaled(glm::normalize(model[0]), glm::normalize(model[1]), glm::normalize(model[2]), glm::vec4(0, 0, 0, 1));
  for (float face : {-0.5f, 0.5f}) {
    const glm::vec3 p = glm::vec3(model * glm::vec4(-0.32f, 0.3f, face, 1));
    glm::mat4 knob = glm::translate(glm::mat4(1), p) * unscaled;
    Add(glm::scale(knob, glm::vec3(0.18f)), Color{0.98f, 0.82f, 0.3f, 1}, MeshShape::Sphere, Surface::Figure);
    items_.back().coarse = true;
  }
}

// The first match decides the surface: a figure's part before a texture, a texture before a door.
void DrawList::AddRenderer(const MeshRenderer& r, const glm::mat4& model, bool figure) {
  const Object& o = r.object();
  const Material& m = r.material();
  Surface surface = Surface::Plain;
  if (figure) {
    surface = Surface::Figure;
  } else if (!m.mainTexture.empty()) {
    surface = Surface::Textured;
  } else if (o.GetComponent<DashDoor>()) {
    surface = Surface::Door;
  }
  Add(model, m.color, r.shape(), surface,
      glm::vec4(m.mainTextureOffset.x, m.mainTextureOffset.y, m.mainTextureScale.x, m.mainTextureScale.y));
  DrawItem& added = items_.back();
  // Only plain surfaces turn into grids: an untextured plane scaled to 0.5 is 5 across and becomes
  // one.
  if (surface == Surface::Plain && added.largest >= 4) added.surface = Surface::Grid;
  // Must stay last: adding the knobs can reallocate `items_`, after which `added` no longer refers
  // to the item.
  if (surface == Surface::Door) AddDoorKnob(o, model);
}

void DrawList::CollectUnder(Object& root) {
  cache_.clear();
  posed_.clear();
  actions_.clear();
  items_.clear();
  struct Walk {
    DrawList& list;
    void operator()(Object& o, const glm::mat4& parent) {
      // Stops at a switched-off object, so its whole subtree is left out and each object's own
      // flag is enough.
      if (!o.activeSelf()) return;
      const glm::mat4 m = parent * LocalMatrix(o);
      if (MeshRenderer* r = o.GetComponent<MeshRenderer>(); r && r->enabled()) list.AddRenderer(*r, m, false);
      for (std::size_t i = 0; i < o.childCount(); ++i) (*this)(*o.GetChild(i), m);
    }
  };
  Walk{*this}(root, glm::mat4(1));
}

void LeaveOutWhatIsAtTheEye(std::vector<DrawItem>& items, const glm::vec3& eye) {
  std::erase_if(items, [&](const DrawItem& i) {
    // Both tests must hold, so a wide floor centred at the eye stays in the picture.
    return i.largest < kAtTheEyeLargest && glm::distance(glm::vec3(i.model[3]), eye) < kAtTheEyeRadius;
  });
}

void DrawList::Collect() {
  ++collects_;
  cache_.clear();
  posed_.clear();
  actions_.clear();
  items_.clear();
  std::vector<Object*> chain;
  for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>()) {
    if (!r->isVisible()) continue;
    Object& o = r->object();
    // The nearest character model above the renderer poses its whole subtree.
    chain.clear();
    Object* root = nullptr;
    Animator* animator = nullptr;
    for (Object* p = &o; p; p = p->parent()) {
      // The search ends at the nearest animator even if that one is not a posed model; the
      // renderer then takes its plain world matrix.
      if (Animator* a = p->GetComponent<Animator>()) {
        root = p;
        animator = a;
        break;
      }
      chain.push_back(p);
    }
    glm::mat4 model;
    bool figure = false;
    if (root && animator->isActiveAndEnabled() && IsPosedModel(*animator)) {
      const Figure& f = FigureOf(*root, *animator);
      model = f.root * f.pose.body;
      // `chain` runs from the renderer upwards and leaves out the model root, so it is applied
      // backwards, outermost first. A renderer on the root itself has an empty chain and gets the
      // body pose alone.
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) model = model * LocalMatrix(**it);
      figure = true;
    } else {
      model = WorldMatrix(o);
    }
    AddRenderer(*r, model, figure);
  }
  // Models not seen for a while are gone: forget them.
  std::erase_if(memories_, [&](const auto& entry) { return collects_ - entry.second.seen > 120; });
}

}  // namespace scramble::client
