#pragma once
/// The unit primitives of the mesh renderers, as vertex lists: positions, normals and texture
/// coordinates, triangles in counter-clockwise order.
///
/// Sizes follow the renderer's contract: a box and a hexagonal prism of 1 x 1 x 1, a sphere of
/// diameter 1, a capsule and a cylinder of diameter 1 and height 2 along Y, a plane of 10 x 10
/// in X and Z facing up, all centred on the origin.

#include "platform/rendering.h"

#include <vector>

namespace scramble::client {

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<unsigned> indices;
};

/// `coarse`: a sphere or capsule of about a quarter of the triangles (a tenth for a capsule),
/// for small parts.
MeshData BuildMesh(MeshShape shape, bool coarse = false);

}  // namespace scramble::client
