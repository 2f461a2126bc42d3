#pragma once
/// `SceneRenderer`: draws a world's 3D presentation state with OpenGL 3.3 core.
///
/// It draws through the topmost drawing camera (cameras have no viewport rectangles, so the one
/// drawn last covers the others): every visible mesh renderer of the `DrawList` (characters as
/// animated figures, doors as doors) with its colour and surface, lit by a sun and the sky with a
/// darker rim along every edge; a sun's shadow map that follows the quality settings in force
/// (none, hard, or filtered; distance from the level, resolution from its cascades); the sky's
/// gradient of client/SkyLook.h where nothing stands; the fog; the playing particle systems
/// (confetti as pieces of paper in many colours).
///
/// What it costs: one instanced draw per mesh shape and pass; objects outside the view (or, for
/// the shadow map, outside the sun's box) are left out before they reach the GPU; opaque objects
/// go front to back and the sky last, so hidden pixels are not shaded.
///
/// Call with the world current and a GL context bound.

#include "client/DrawList.h"
#include "client/FrameRecord.h"
#include "client/SkyLook.h"
#include "platform/rendering.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace scramble {
class Object;
}

namespace scramble::client {

/// A viewpoint of the window's own (a spectator's free camera), in world space.
struct ViewPoint {
  Vector3 position{0, 0, 0};
  Quaternion rotation = IdentityRotation();
  float fieldOfView = 60;
};

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Draws the current world into the bound framebuffer of `width` x `height` pixels and notes
  /// in `record` what it drew.
  void Draw(int width, int height, FrameRecord& record);

  /// Draws through `eye` instead of the world's cameras from now on; none: the world's again.
  void SetViewPoint(std::optional<ViewPoint> eye) { eye_ = eye; }

  /// The pixel (from the top-left corner) where a world point shows through the camera of the
  /// last Draw, or none when it is behind the camera.
  std::optional<Vector2> Project(const Vector3& world) const;
  /// The camera's world position of the last Draw.
  const Vector3& cameraPosition() const { return cameraPosition_; }
  bool hadCamera() const { return hadCamera_; }
  /// Seconds the last Draw spent finding what to draw and placing it (CPU only, no GL calls).
  double collectSeconds() const { return collectSeconds_; }
  /// What the last Draw sent to the GPU: objects in view and instanced draw calls.
  int drawnObjects() const { return drawnObjects_; }
  int drawCalls() const { return drawCalls_; }

  /// The picture of the map whose round rules name `sprite` as theirs ("Maps/DoorDash"), for a
  /// frame `aspect` times as wide as high: its template drawn from above into a texture (rows
  /// bottom-up), made on first use and kept; 0 when no map has that picture. Leaves the
  /// window's framebuffer bound.
  unsigned MapPicture(const std::string& sprite, float aspect);

  /// The shadow map's side in texels for a quality level (0: no shadows).
  static int ShadowMapSize(const QualityLevel& level);

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
  };
  /// A run of instances of one mesh in the instance buffer.
  struct Batch {
    int mesh;
    int first = 0, count = 0;
    bool seeThrough = false;
  };

  void DrawSky(const glm::mat4& inverseViewProj, const SkyGradient& sky);
  void PrepareShadowMap(int size);
  void DrawBatches(const std::vector<Batch>& batches, bool blend);
  void DrawParticles(const glm::mat4& viewProj, int height, FrameRecord& record);
  void RecordAvatarsAndGround(const std::vector<DrawItem>& items, FrameRecord& record);
  /// Appends `items[order[i]]` to the instance data as batches of equal meshes.
  void AppendInstances(const std::vector<DrawItem>& items, const std::vector<int>& order, bool seeThrough,
                       std::vector<Batch>& batches);

  std::array<Mesh, kMeshCount> meshes_{};
  unsigned litProgram_ = 0, depthProgram_ = 0, skyProgram_ = 0, particleProgram_ = 0;
  unsigned instanceVbo_ = 0;
  std::size_t instanceCapacity_ = 0;
  std::vector<float> instances_;
  unsigned skyVao_ = 0;
  unsigned particleVao_ = 0, particleVbo_ = 0;
  unsigned shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 0;

  std::unordered_map<std::string, unsigned> pictures_;  ///< by sprite name; 0: no such map
  unsigned pictureFbo_ = 0, pictureDepth_ = 0;

  DrawList list_;
  const Object* tintedMap_ = nullptr;  ///< the map whose colours tint the horizon
  std::string tintedMapName_;
  std::optional<Color> mapTint_;
  glm::mat4 viewProj_{1};
  int width_ = 1, height_ = 1;
  Vector3 cameraPosition_{0, 0, 0};
  glm::vec3 cameraForward_{0, 0, 1};
  bool hadCamera_ = false;
  double collectSeconds_ = 0;
  std::optional<ViewPoint> eye_;
  int drawnObjects_ = 0, drawCalls_ = 0;
};

}  // namespace scramble::client
