/*
 * Gives mesh shapes readable names as views of string literals, which stay valid for the whole
 * run; a value outside the enumerators gives "unknown".
 */
#include "platform/rendering/MeshRenderer.h"

namespace scramble {

std::string_view ShapeName(MeshShape shape) {
  switch (shape) {
    case MeshShape::Box: return "box";
    case MeshShape::Sphere: return "sphere";
    case MeshShape::Capsule: return "capsule";
    case MeshShape::Cylinder: return "cylinder";
    case MeshShape::HexagonalPrism: return "hexagonal prism";
    case MeshShape::Plane: return "plane";
  }
  return "unknown";
}

}  // namespace scramble
