#pragma once
/// `MeshRenderer`: draws its object as one of a few primitive shapes with a material.
///
/// The shape is a unit primitive centred on the object and sized by the object's scale: a box
/// and a hexagonal prism of 1 x 1 x 1, a sphere of diameter 1, a capsule and a cylinder of
/// diameter 1 and height 2 along Y, a plane of 10 x 10 in X and Z facing up. The renderer draws
/// while it is enabled and its object is active; switching it off hides the object without
/// touching its colliders.

#include "platform/engine/Component.h"
#include "platform/rendering/Material.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace scramble {

enum class MeshShape : std::uint8_t { Box, Sphere, Capsule, Cylinder, HexagonalPrism, Plane };

/// "box", "sphere", "capsule", "cylinder", "hexagonal prism", "plane".
std::string_view ShapeName(MeshShape shape);

class MeshRenderer : public Component {
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(MeshShape shape, Material material = {})
      : shape_(shape), material_(std::move(material)) {}

  MeshShape shape() const { return shape_; }
  void SetShape(MeshShape shape) { shape_ = shape; }

  /// This renderer's own material instance; edits affect this renderer only.
  Material& material() { return material_; }
  const Material& material() const { return material_; }
  /// Replaces the material instance with a copy of `material` (an asset or another's).
  void SetMaterial(const Material& material) { material_ = material; }

  /// Whether the renderer draws: enabled, object active in the hierarchy, not destroyed.
  bool isVisible() const { return isActiveAndEnabled(); }

 private:
  MeshShape shape_ = MeshShape::Box;
  Material material_;
};

}  // namespace scramble
