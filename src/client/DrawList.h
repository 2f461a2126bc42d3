#pragma once
/// `DrawList`: what the 3D view draws in a frame, found and placed without OpenGL: every visible
/// mesh renderer of the current world with its world matrix, colour and surface, and what the
/// renderer adds to the scene's own renderers:
///   - a character model (an animator that declares "ForwardSpeed") is drawn as the figure of
///     client/ModelAnimation.h: its own renderers posed, plus eyes, mouth, arms and legs in its
///     skin's colours;
///   - a door piece of the dash-doors map is drawn as a panelled door with a knob. Every door
///     looks the same whether it gives way or not: nothing here reads which one does.

#include "client/ModelAnimation.h"
#include "platform/rendering.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace scramble {
class Animator;
class Object;
}  // namespace scramble

namespace scramble::client {

/// How a surface is painted beyond its colour and light.
enum class Surface : std::uint8_t {
  Plain = 0,
  Textured = 1,  ///< the material's texture, at its offset and scale
  Grid = 2,      ///< a large floor: a faint grid of metre squares
  Door = 3,      ///< planks and a frame
  Figure = 4,    ///< a character's part: smooth, with a bright rim toward the camera
};

struct DrawItem {
  glm::mat4 model;
  Color color;
  MeshShape shape;
  Surface surface = Surface::Plain;
  glm::vec4 texture{0, 0, 1, 1};  ///< the material's texture offset (xy) and scale (zw)
  float largest = 0;  ///< largest horizontal world extent
  float radius = 0;   ///< of a sphere about the model's origin that holds the whole mesh
  bool coarse = false;  ///< a small part: a sphere or capsule of fewer triangles will do
};

/// The mesh an item is drawn with: its shape's, or for a coarse sphere or capsule one of the two
/// lighter meshes after the shapes' (`kMeshCount` in all).
constexpr int kMeshCount = 8;
int MeshIndex(const DrawItem& item);

/// The object's own translation, rotation and scale.
glm::mat4 LocalMatrix(const Object& object);

/// Small things (under `kAtTheEyeLargest` across) whose centre is within `kAtTheEyeRadius` of
/// the eye are left out of the picture: the avatar a camera stands in, or that stands in front
/// of its lens, fades out of the way instead of filling the screen from inside.
inline constexpr float kAtTheEyeRadius = 0.9f;
inline constexpr float kAtTheEyeLargest = 2.0f;
void LeaveOutWhatIsAtTheEye(std::vector<DrawItem>& items, const glm::vec3& eye);

/// The radius of a sphere about the origin that holds `shape` under `model`.
float BoundingRadius(MeshShape shape, const glm::mat4& model);

class DrawList {
 public:
  /// Finds and places the current world's visible renderers; forgets the previous frame's.
  void Collect();
  /// Places the renderers under `root` instead, as its template builds them (the root at the
  /// origin; objects switched off and disabled renderers left out): an inert prototype, which
  /// no scene holds, drawn as a picture of itself.
  void CollectUnder(Object& root);
  std::vector<DrawItem>& items() { return items_; }
  /// The object's world matrix this frame (cached until the next Collect), without poses.
  glm::mat4 WorldMatrix(Object& object);
  /// The figures drawn this frame and what each does, by model root.
  const std::unordered_map<const Object*, FigureAction>& figures() const { return actions_; }

 private:
  struct Figure {
    glm::mat4 root;  ///< the model root's world matrix
    FigurePose pose;
  };
  Figure& FigureOf(Object& root, const Animator& animator);
  void Add(const glm::mat4& model, const Color& color, MeshShape shape, Surface surface, const glm::vec4& texture = {0, 0, 1, 1});
  void AddDoorKnob(const Object& piece, const glm::mat4& model);
  void AddRenderer(const MeshRenderer& renderer, const glm::mat4& model, bool figure);

  std::unordered_map<const Object*, glm::mat4> cache_;
  std::unordered_map<const Object*, Figure> posed_;
  struct Remembered {
    FigureMemory memory;
    std::uint32_t variation = 0;
    int seen = 0;  ///< the Collect that last saw it
  };
  std::unordered_map<const Object*, Remembered> memories_;
  std::unordered_map<const Object*, FigureAction> actions_;
  std::vector<DrawItem> items_;
  int collects_ = 0;
};

}  // namespace scramble::client
