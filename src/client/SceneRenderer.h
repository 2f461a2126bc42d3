#pragma once
/// `SceneRenderer`: draws a world's 3D presentation state with OpenGL 3.3 core.
///
/// It draws through the topmost drawing camera (cameras have no viewport rectangles, so the one
/// drawn last covers the others): the sky (the sky material as a gradient, or the camera's
/// background colour), every visible mesh renderer with its material instance (colour, and a
/// procedural pattern at the texture offset and scale when the material names a texture, so a
/// scrolling texture visibly scrolls), a sun with a shadow map that follows the quality
/// settings in force (none, hard, or filtered; distance and resolution from the level), the
/// fog, the playing particle systems, and a simple animation of the models from their
/// animators' parameters (a bob while running, a lean, a stretch in the air, a spin on "win").
///
/// Call with the world current and a GL context bound.

#include "client/DrawList.h"
#include "client/FrameRecord.h"
#include "platform/rendering.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <optional>
#include <unordered_map>

namespace scramble {
class Animator;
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

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
  };

  void DrawSky(const glm::mat4& inverseViewProj, const Color& top, const Color& horizon);
  void DrawShadowMap(const std::vector<DrawItem>& items, const glm::mat4& lightViewProj, int size);
  void DrawParticles(const glm::mat4& viewProj, int height, FrameRecord& record);
  void RecordAvatarsAndGround(const std::vector<DrawItem>& items, FrameRecord& record);

  std::array<Mesh, 6> meshes_{};
  unsigned litProgram_ = 0, depthProgram_ = 0, skyProgram_ = 0, particleProgram_ = 0;
  int uModel_ = -1, uNormalMatrix_ = -1, uColor_ = -1, uPattern_ = -1, uTexOffset_ = -1, uTexScale_ = -1;
  unsigned skyVao_ = 0;
  unsigned particleVao_ = 0, particleVbo_ = 0;
  unsigned shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 0;

  DrawList list_;
  glm::mat4 viewProj_{1};
  int width_ = 1, height_ = 1;
  Vector3 cameraPosition_{0, 0, 0};
  bool hadCamera_ = false;
  double collectSeconds_ = 0;
  std::optional<ViewPoint> eye_;
};

}  // namespace scramble::client
